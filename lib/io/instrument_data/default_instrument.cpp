// Built-in default diffractometers: a Laue instrument with a large flat
// detector and a four-circle instrument with a small one.
#include "lib/io/instrument_data/instrument_data.h"

namespace TELK_Instrument_Data {

void Set_Default_Instrm(const bool* Laue, const std::array<float, 2>* Wave_Limits) {
  auto& I = Current_Instrm;
  I.E1 = {1, 0, 0};
  I.E2 = {0, 1, 0};
  I.E3 = {0, 0, 1};
  for (auto& n : I.Ang_Names) n.clear();
  for (auto& l : I.Ang_Limits) l = {0, 0};
  for (auto& n : I.Disp_Names) n.clear();
  for (auto& l : I.Disp_Limits) l = {0, 0};
  I.Disp_Offsets.fill(0.0f);
  I.Num_Disp = 0;
  I.Det_Offsets = {0, 0, 0};

  float wave = 0.0f;
  if (Laue) {
    I.Instrm_Info = "Default Laue diffractrometer";
    I.Name = "LaueDiff";
    I.Geom = "Laue";
    I.Wave_Min = Wave_Limits ? (*Wave_Limits)[0] : 0.7f;
    I.Wave_Max = Wave_Limits ? (*Wave_Limits)[1] : 5.5f;
    I.Geom_Code = 3;
    I.Horiz_Pixels = 2560;
    I.Vert_Pixels = 1980;
    I.Horiz_Size = 256.0f;
    I.Vert_Size = 198.0f;
    I.Anode_Gap = 0.0f;
    I.Cathode_Gap = 0.0f;
    I.Ang_Names[0] = "Gamma";
    I.Ang_Limits[0] = {2.0f, 175.0f};
    wave = 2.0f;
  } else {
    I.Instrm_Info = "Default 4-cercles diffractrometer";
    I.Name = "4C-Diff";
    I.Geom = std::string("4C-Diff High-Chi, Eulerian cradle").substr(0, 15);
    I.Geom_Code = 2;
    I.Horiz_Pixels = 32;
    I.Vert_Pixels = 32;
    I.Horiz_Size = 64.0f;
    I.Vert_Size = 64.0f;
    I.Anode_Gap = 2.0f;
    I.Cathode_Gap = 2.0f;
    I.Ang_Names[0] = "2Theta";
    I.Ang_Limits[0] = {2.0f, 130.0f};
    wave = 0.71f;
  }
  I.Bl_Frame = "z-up";
  I.Dist_Units = "mm";
  I.Angl_Units = "deg";
  I.Det_Type = "Flat_rect";
  I.Det_Kind = 2;
  I.Dist_Det = 488.0f;
  I.Num_Ang = 4;
  I.Ang_Names[1] = "Omega";
  I.Ang_Limits[1] = {1.0f, 49.0f};
  I.Ang_Names[2] = "Chi";
  I.Ang_Limits[2] = {77.0f, 202.0f};
  I.Ang_Names[3] = "Phi";
  I.Ang_Limits[3] = {-180.0f, 180.0f};
  I.Alphas = Matrix<float>();
  I.Alphas.assign(I.Horiz_Pixels, I.Vert_Pixels, 1.0f);

  const Mat3 ub{{{-0.0989455f, 0.0045075f, -0.1588914f},
                 {0.0671905f, -0.1487497f, -0.0460609f},
                 {-0.1005396f, -0.0642365f, 0.0607861f}}};
  Set_Instrm_UB(wave, ub);
  Current_Instrm_Set = true;
}

}  // namespace TELK_Instrument_Data
