// Built-in default diffractometers: a Laue instrument with a large flat
// detector and a four-circle instrument with a small one.
#include "lib/io/instrument_data/instrument_data.h"

namespace TELK_Instrument_Data {

namespace {

// What the two defaults do not share.
struct Kind {
  const char* info;
  const char* name;
  const char* geom;
  int geom_code;
  std::array<int, 2> pixels;   // horizontal, vertical
  std::array<float, 2> size;   // horizontal, vertical
  float gap;                   // anode and cathode
  const char* motor;           // angular motor 1
  // Lower limit first, then upper, as Ang_Limits expects.
  std::array<float, 2> limits;
  float wave;                  // of the orientation
};

// Pixels and sizes must fit together: 256 mm over 2560 pixels is 0.1 mm a pixel, against 64 / 32 =
// 2 mm for the four-circle detector.
constexpr Kind kLaue{"Default Laue diffractrometer", "LaueDiff", "Laue", 3, {2560, 1980}, {256.0f, 198.0f},
                     0.0f, "Gamma", {2.0f, 175.0f}, 2.0f};
constexpr Kind kFourCircle{"Default 4-cercles diffractrometer", "4C-Diff", "4C-Diff High-Chi, Eulerian cradle", 2,
                           {32, 32}, {64.0f, 64.0f}, 2.0f, "2Theta", {2.0f, 130.0f}, 0.71f};

}  // namespace

void Set_Default_Instrm(const bool* Laue, const std::array<float, 2>* Wave_Limits) {
  auto& I = Current_Instrm;
  I.E1 = {1, 0, 0};
  I.E2 = {0, 1, 0};
  I.E3 = {0, 0, 1};
  // All slots are emptied, not just the four set below, so no motor of an earlier instrument
  // survives.
  for (auto& n : I.Ang_Names) n.clear();
  for (auto& l : I.Ang_Limits) l = {0, 0};
  for (auto& n : I.Disp_Names) n.clear();
  for (auto& l : I.Disp_Limits) l = {0, 0};
  I.Disp_Offsets.fill(0.0f);
  I.Num_Disp = 0;
  I.Det_Offsets = {0, 0, 0};

  // Only the presence of the pointer counts; a pointer to false also selects the Laue instrument.
  const Kind& k = Laue ? kLaue : kFourCircle;
  I.Instrm_Info = k.info;
  I.Name = k.name;
  // Cut to the width of the field: the four-circle text becomes "4C-Diff High-Ch".
  I.Geom = std::string(k.geom).substr(0, 15);
  if (Laue) {
    I.Wave_Min = Wave_Limits ? (*Wave_Limits)[0] : 0.7f;
    I.Wave_Max = Wave_Limits ? (*Wave_Limits)[1] : 5.5f;
  }
  I.Geom_Code = k.geom_code;
  I.Horiz_Pixels = k.pixels[0];
  I.Vert_Pixels = k.pixels[1];
  I.Horiz_Size = k.size[0];
  I.Vert_Size = k.size[1];
  I.Anode_Gap = I.Cathode_Gap = k.gap;
  I.Ang_Names[0] = k.motor;
  I.Ang_Limits[0] = k.limits;
  I.Bl_Frame = "z-up";
  I.Dist_Units = "mm";
  I.Angl_Units = "deg";
  I.Det_Type = "Flat_rect";
  I.Det_Kind = 2;
  I.Dist_Det = 488.0f;
  // Must match the motors named: slot 0 comes from the chosen kind, slots 1 to 3 are common to
  // both.
  I.Num_Ang = 4;
  I.Ang_Names[1] = "Omega";
  I.Ang_Limits[1] = {1.0f, 49.0f};
  I.Ang_Names[2] = "Chi";
  I.Ang_Limits[2] = {77.0f, 202.0f};
  I.Ang_Names[3] = "Phi";
  I.Ang_Limits[3] = {-180.0f, 180.0f};
  I.Alphas = Matrix<float>();
  // Needs the pixel counts set above; every pixel gets the neutral efficiency 1.
  I.Alphas.assign(I.Horiz_Pixels, I.Vert_Pixels, 1.0f);

  const Mat3 ub{{{-0.0989455f, 0.0045075f, -0.1588914f},
                 {0.0671905f, -0.1487497f, -0.0460609f},
                 {-0.1005396f, -0.0642365f, 0.0607861f}}};
  // Also resets the setting matrix to identity. The determinant of ub is about 0.0043, well above
  // the 1e-5 limit, so the orientation is accepted.
  Set_Instrm_UB(k.wave, ub);
  Current_Instrm_Set = true;
}

}  // namespace TELK_Instrument_Data
