// HKL Gen: the reflection positions of a trial cell and space group in the
// present x space, from the library's space groups and reflection generator;
// the settings dialog 157 and the modeless dialog 156 with its trackbars.
#include <algorithm>
#include <cmath>

#include "kits/wkit/wkit.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/io/pattern_files/x_space.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "plot/fit/plot_fit.h"
#include "plot/calc/plot_ops.h"
#include "plot/calc/plot_ops_ids.h"

namespace cardomex {

namespace {

namespace CS = TELK_Crystallographic_Symmetry;
namespace CM = TELK_Crystal_Metrics;
namespace RU = TELK_Reflections_Utilities;
namespace XS = TELK_X_Space;

using Hklgen_Dialog::Bar;
using Hklgen_Dialog::Fine;
using Hklgen_Dialog::Left;
using Hklgen_Dialog::Right;
// Bar, Fine, Left, Right and Field share one index k: 0 to 2 are the lengths a, b, c and 3 to 5
// the angles. The code below relies on this order when it uses k for the cell arrays too.
constexpr const int (&Field)[6] = Hklgen_Dialog::Cell;

// The match is exact, case and blanks included, so callers strip the library's name first. A
// system that fails here gets its cell neither constrained nor read from the dialog.
bool is_system(const std::string& s) {
  for (const char* n : {"Triclinic", "Monoclinic", "Orthorhombic", "Tetragonal", "Trigonal", "Hexagonal", "Cubic"})
    if (s == n) return true;
  return false;
}

// The free cell parameters (a b c alpha beta gamma) of a crystal system.
std::array<bool, 6> free_parameters(const std::string& sys) {
  if (sys == "Triclinic") return {true, true, true, true, true, true};
  // The unique axis is b: beta is free, while alpha and gamma are left to constrain().
  if (sys == "Monoclinic") return {true, true, true, false, true, false};
  if (sys == "Orthorhombic") return {true, true, true, false, false, false};
  // Here b follows a, so a and c are the free pair. Trigonal cells are handled on hexagonal axes,
  // not rhombohedral ones.
  if (sys == "Tetragonal" || sys == "Trigonal" || sys == "Hexagonal") return {true, false, true, false, false, false};
  if (sys == "Cubic") return {true, false, false, false, false, false};
  return {true, false, false, false, false, false};
}

// The cell made to obey the crystal system.
void constrain(const std::string& sys, std::array<float, 6>& c) {
  // The library works in place on separate vectors of lengths and angles, so the six values are
  // split, constrained and joined again in the same order.
  CM::Vec3 len{c[0], c[1], c[2]}, ang{c[3], c[4], c[5]};
  CM::Constrain_Cell_To_System(sys, len, ang);
  c = {len[0], len[1], len[2], ang[0], ang[1], ang[2]};
}

// Every index gets a leading blank, so the label itself starts with one: (1, 0, -2) becomes " 1 0
// -2". The width of 8 serves the conversion and is stripped away again.
std::string hkl_label(const RU::IVec3& h) {
  std::string t;
  for (int v : h) t += " " + text::strip(fortran_io::write_I(v, 8));
  return t;
}

// sin(theta)/lambda of a time of flight: the positive root d of
// dtt1 d + dtt2 d^2 = t, else the other one, whatever its sign.
float tof_stl(float t, float dtt1, float dtt2) {
  // Without the quadratic term d = t / dtt1, and 1/(2d) becomes dtt1/(2t); the general formula
  // below would divide by zero. With dtt1 = 5000 and t = 10000, d is 2 and the result 0.25.
  if (std::fabs(dtt2) <= 1e-20f) return static_cast<float>(dtt1 / (2.0 * t));
  // For dtt1 = 3, dtt2 = 1 and t = 4 the root r is 5, d is (5 - 3)/2 = 1 and the result 0.5. A
  // negative radicand gives NaN, which passes through to the checks in stl_window.
  const double r = std::sqrt(4.0 * dtt2 * t + static_cast<double>(dtt1) * dtt1);
  double m = (r - dtt1) / (2.0 * dtt2);
  if (!(m > 0)) m = -(r + dtt1) / (2.0 * dtt2);
  return static_cast<float>(1.0 / (2.0 * m));
}

// The x window of the plot as limits of sin(theta)/lambda.
bool stl_window(const Plot_State& S, const std::string& xs, float& s1, float& s2, std::string& message) {
  // Needs at least one profile; both callers test nperfiles before they come here. The first
  // profile's constants stand for the whole plot.
  const auto& p = S.ProfilePat.front();
  // The first slot holds the wavelength or dtt1, depending on the x space, and the second holds
  // dtt2. Both readings are passed on and xs decides which one counts.
  const float lambda = p.wavelengths[0], dtt1 = p.wavelengths[0], dtt2 = p.wavelengths[1];
  if (xs != "2theta" && xs != "TOF" && xs != "d-space" && xs != "q-space" && xs != "s-space") {
    message = "xspace not permited";
    return false;
  }
  // Time and d fall as sin(theta)/lambda grows: the window's ends swap.
  const bool falling = xs == "TOF" || xs == "d-space";
  // A d window from 1 to 4 gives x1 = 4 and x2 = 1, hence s1 = 0.125 and s2 = 0.5, in rising order
  // as the reflection generator gets them.
  const float x1 = falling ? S.Plot_Xmax : S.Plot_Xmin, x2 = falling ? S.Plot_Xmin : S.Plot_Xmax;
  s1 = xs == "TOF" ? tof_stl(x1, dtt1, dtt2) : XS::Xspace_To_Stl(xs, x1, lambda, dtt1, dtt2);
  s2 = xs == "TOF" ? tof_stl(x2, dtt1, dtt2) : XS::Xspace_To_Stl(xs, x2, lambda, dtt1, dtt2);
  // One limit that is not positive may still pass, such as the lower end of a 2theta window that
  // starts at or below zero. Written as !(s > 0), the test also counts NaN as not positive.
  if (!(s1 > 0) && !(s2 > 0)) return message = "Bad window limits", false;
  // A zero wavelength or time constant has no finite limit.
  if (!std::isfinite(s2) || !std::isfinite(s1)) return message = "Bad window limits", false;
  // The lower limit is lifted off zero, so a window starting at the origin can still go on to the
  // product test.
  if (s1 <= 0.0001f) s1 = 0.0002f;
  // This also refuses an s2 of zero or less. With s1 lifted to 0.0002, s2 has to reach about 0.5
  // for the product to pass.
  if (!(s1 * s2 >= 0.0001f)) return message = "Error liminf*limsup < 0.0001", false;
  return true;
}

// Takes the tool from stopped to running. The positions are generated first, so a refused cell or
// window leaves the buttons as they were and the user can correct the fields and press Start
// again.
void start(Plot_State& S) {
  int status = 0;
  std::string message;
  Generate_HKL_Positions(S, status, message);
  if (status != 0) {
    Error_Message(S, message);
    return;
  }
  // The trackbars and Fine boxes report through FieldChanged messages, which are enabled just for
  // the time the tool runs; Stop and close() turn them off.
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, true);
  Plot_Refresh(S);
  wkit::WDialogSelect(Hklgen_Dialog::Id);
  // The bars measure relative to this copy: position 0 means the cell as it was at Start. It
  // therefore has to be taken together with setting the bars to 0 below.
  S.Ops.Hkl_Ref_Cell = S.Ops.Hkl_Cell;
  const auto free = free_parameters(S.Ops.Hkl_System);
  for (int k = 0; k < 6; ++k) {
    wkit::WDialogPutTrackbar(Bar[k], 0);
    const bool f = free[static_cast<std::size_t>(k)];
    wkit::WDialogFieldState(Bar[k], f ? wkit::FieldState::Enabled : wkit::FieldState::ReadOnly);
    wkit::WDialogFieldState(Fine[k], f ? wkit::FieldState::Enabled : wkit::FieldState::ReadOnly);
    // While running, the values are driven by the bars and the fields merely show them, including
    // those of the free parameters.
    wkit::WDialogFieldState(Field[k], wkit::FieldState::ReadOnly);
  }
  wkit::WDialogFieldState(Hklgen_Dialog::Start, wkit::FieldState::Disabled);
  wkit::WDialogFieldState(Hklgen_Dialog::Change, wkit::FieldState::Disabled);
  wkit::WDialogFieldState(Hklgen_Dialog::Stop, wkit::FieldState::Enabled);
  // The fields are rewritten because generating may have constrained the cell: a tied b or a fixed
  // angle can differ from what stood there.
  Put_HKLGen_Trackbars(S);
  S.Ops.Hkl_Running = true;
}

// Undoes Hkl_Gen_Command: messages off, dialog gone, both flags down and menu mode 4 back to 0.
// HklGen_List is not emptied here; the next opening clears it.
void close(Plot_State& S) {
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, false);
  wkit::WDialogUnload(Hklgen_Dialog::Id);
  S.Ops.Hkl_Open = S.Ops.Hkl_Running = false;
  Set_Menus_Edit_Mode(S, 0);
  if (S.nperfiles >= 1) Set_Menus_Profiles(S);
  Plot_Refresh(S);
}

// One step of bar k: new cell value, its field, any tied axes, then new positions and a redraw. A
// bar whose parameter is not free changes no value.
void trackbar(Plot_State& S, int k) {
  const std::string& sys = S.Ops.Hkl_System;
  auto& cell = S.Ops.Hkl_Cell;
  const auto free = free_parameters(sys);
  int pos = 0;
  wkit::WDialogGetTrackbar(Bar[k], pos);
  if (free[static_cast<std::size_t>(k)]) {
    const auto i = static_cast<std::size_t>(k);
    // The offset is relative to the reference cell, so steps do not accumulate. With scale 200,
    // position 100 and a reference of 4, the value is (0.5 + 1) * 4 = 6.
    cell[i] = (static_cast<float>(pos) / S.Ops.Hkl_Scales[i] + 1) * S.Ops.Hkl_Ref_Cell[i];
    // The field must be written before Generate_HKL_Positions, which reads the free parameters
    // back from the dialog and would otherwise put the former value back.
    Put_Real_Exact(Field[k], cell[i]);
    // Other axes depend on a alone: b in the tetragonal, trigonal and hexagonal systems, b and c
    // in the cubic one. Their fields and bars are moved along with it.
    if (k == 0) {
      std::vector<int> tied;
      if (sys == "Tetragonal" || sys == "Trigonal" || sys == "Hexagonal") tied = {1};
      if (sys == "Cubic") tied = {1, 2};
      for (int t : tied) {
        cell[static_cast<std::size_t>(t)] = cell[0];
        Put_Real_Exact(Field[t], cell[0]);
        wkit::WDialogPutTrackbar(Bar[t], pos);
      }
    }
  }
  // A refusal during dragging shows no message box. HklGen_List then keeps the positions of the
  // last step that worked, because it is replaced only on success.
  int status = 0;
  std::string message;
  Generate_HKL_Positions(S, status, message);
  Plot_Refresh(S);
}

// Switches bar k between coarse and fine steps without moving the parameter. The present value
// becomes the new reference and the bar returns to 0, so the formula in trackbar() still yields
// the same value under the new scale.
void fine(Plot_State& S, int k) {
  const auto i = static_cast<std::size_t>(k);
  int on = 0;
  wkit::WDialogGetCheckBox(Fine[k], on);
  S.Ops.Hkl_Ref_Cell[i] = S.Ops.Hkl_Cell[i];
  wkit::WDialogPutTrackbar(Bar[k], 0);
  const bool length = k < 3;
  // The scale is the bar position that would mean 100 %. At position 100 a scale of 200 gives 50
  // %, 10000 gives 1 % and 2000 gives 5 %; the end labels below must agree with these numbers.
  S.Ops.Hkl_Scales[i] = on == 1 ? (length ? 10000.0f : 2000.0f) : 200.0f;
  wkit::WDialogPutString(Left[k], on == 1 ? (length ? "-1%" : "-5%") : "-50%");
  wkit::WDialogPutString(Right[k], on == 1 ? (length ? "+1%" : "+5%") : "+50%");
}

}  // namespace

// Writes the six value fields, not the bars. The HKL Gen dialog has to be loaded and selected,
// which start() and Put_HKLGen_Cell see to beforehand.
void Put_HKLGen_Trackbars(const Plot_State& S) {
  // In full: Start and every trackbar step read the cell back from the fields.
  for (int k = 0; k < 6; ++k) Put_Real_Exact(Field[k], S.Ops.Hkl_Cell[static_cast<std::size_t>(k)]);
}

// Puts the dialog into its stopped state and makes the stored cell obey the crystal system. It
// does not write the cell values, so its callers follow it with Put_HKLGen_Trackbars.
void Put_HKLGen_Cell(Plot_State& S) {
  wkit::WDialogSelect(Hklgen_Dialog::Id);
  wkit::WDialogPutString(Hklgen_Dialog::Space_Group, S.Ops.Hkl_Spg);
  wkit::WDialogPutString(Hklgen_Dialog::Crystal_System, S.Ops.Hkl_System);
  wkit::WDialogFieldState(Hklgen_Dialog::Start, wkit::FieldState::Enabled);
  wkit::WDialogFieldState(Hklgen_Dialog::Stop, wkit::FieldState::Disabled);
  wkit::WDialogFieldState(Hklgen_Dialog::Change, wkit::FieldState::Enabled);
  for (int k = 0; k < 6; ++k) {
    wkit::WDialogFieldState(Bar[k], wkit::FieldState::Disabled);
    wkit::WDialogFieldState(Fine[k], wkit::FieldState::ReadOnly);
  }
  const std::string& sys = S.Ops.Hkl_System;
  if (!is_system(sys)) return;
  constrain(sys, S.Ops.Hkl_Cell);
  const auto free = free_parameters(sys);
  // While stopped, the free parameters can be typed in; the others are read-only because
  // constrain() determines them.
  for (int k = 0; k < 6; ++k)
    wkit::WDialogFieldState(Field[k], free[static_cast<std::size_t>(k)] ? wkit::FieldState::Enabled : wkit::FieldState::ReadOnly);
}

// Boxes, labels and scales must start out consistent: Fine off, 50 % either way, scale 200. The
// scales have to be set before any bar moves, since trackbar() divides by them.
void Init_HKLGen_Dialog(Plot_State& S) {
  for (int k = 0; k < 6; ++k) {
    wkit::WDialogPutString(Left[k], "-50%");
    wkit::WDialogPutString(Right[k], "+50%");
    wkit::WDialogPutCheckBox(Fine[k], 0);
    S.Ops.Hkl_Scales[static_cast<std::size_t>(k)] = 200;
  }
}

void Change_HKLGen_Settings(Plot_State& S, int& status, std::string& message) {
  // Early returns leave status at -1; it becomes 0 only after the space group has been accepted
  // and stored.
  status = -1;
  if (S.nperfiles < 1) {
    message = "No profile loaded: HKL Gen needs a profile";
    return;
  }
  Register_Ops_Tables();
  const std::string xs = Present_Xspace(S);
  auto& p = S.ProfilePat.front();
  // The x space shown may differ from the one the profile is stored in. For d, q and s the
  // profile's own variable decides which constants are displayed.
  const std::string own = text::rtrim(p.scat_var);
  if (!wkit::WDialogLoad(Hkl_Space_Dialog::Id)) return;
  wkit::WDialogPutString(Hkl_Space_Dialog::Space_Group, S.Ops.Hkl_Spg);
  using FS = wkit::FieldState;
  if (xs == "2theta") {
    wkit::WDialogPutRadioButton(Hkl_Space_Dialog::Two_Theta);
    Put_Real_Exact(Hkl_Space_Dialog::Wavelength, p.wavelengths[0]);
    for (int f : {Hkl_Space_Dialog::Tof, Hkl_Space_Dialog::Dtt1, Hkl_Space_Dialog::Dtt2})
      wkit::WDialogFieldState(f, FS::Disabled);
  } else if (xs == "TOF") {
    wkit::WDialogPutRadioButton(Hkl_Space_Dialog::Tof);
    Put_Real_Exact(Hkl_Space_Dialog::Dtt1, p.wavelengths[0]);
    Put_Real_Exact(Hkl_Space_Dialog::Dtt2, p.wavelengths[1]);
    for (int f : {Hkl_Space_Dialog::Two_Theta, Hkl_Space_Dialog::Wavelength}) wkit::WDialogFieldState(f, FS::Disabled);
  } else if (xs == "d-space" || xs == "q-space" || xs == "s-space") {
    if (own == "2theta") Put_Real_Exact(Hkl_Space_Dialog::Wavelength, p.wavelengths[0]);
    if (own == "TOF") {
      Put_Real_Exact(Hkl_Space_Dialog::Dtt1, p.wavelengths[0]);
      Put_Real_Exact(Hkl_Space_Dialog::Dtt2, p.wavelengths[1]);
    }
    // In these spaces the constants are shown for information and cannot be edited; the space
    // group is what remains to be chosen.
    for (int f : {Hkl_Space_Dialog::Two_Theta, Hkl_Space_Dialog::Tof, Hkl_Space_Dialog::Wavelength,
                  Hkl_Space_Dialog::Dtt1, Hkl_Space_Dialog::Dtt2})
      wkit::WDialogFieldState(f, FS::Disabled);
  } else {
    message = "xspace not permitted for this operation";
    wkit::WDialogUnload(Hkl_Space_Dialog::Id);
    return;
  }
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  if (wkit::dialog_exit_button() != Ok_Button) {
    message = "Cancelled";
    wkit::WDialogUnload(Hkl_Space_Dialog::Id);
    return;
  }
  std::string spg;
  wkit::WDialogGetString(Hkl_Space_Dialog::Space_Group, spg);
  if (xs == "2theta") {
    double l = 0;
    wkit::WDialogGetReal(Hkl_Space_Dialog::Wavelength, l);
    if (!(l > 0)) {
      message = "Bad wavelength";
      wkit::WDialogUnload(Hkl_Space_Dialog::Id);
      return;
    }
    // The value goes into the first profile itself, where stl_window and Generate_HKL_From_Cell
    // pick it up.
    p.wavelengths[0] = static_cast<float>(l);
  } else if (xs == "TOF") {
    double d1 = 0, d2 = 0;
    wkit::WDialogGetReal(Hkl_Space_Dialog::Dtt1, d1);
    wkit::WDialogGetReal(Hkl_Space_Dialog::Dtt2, d2);
    // With dtt2 zero the time is dtt1 * d, so a dtt1 of zero or less would give no positive d.
    if (std::fabs(d2) <= 1e-20 && d1 <= 0) {
      message = "Error: if dtt2=0 then dtt1 must be > 0";
      wkit::WDialogUnload(Hkl_Space_Dialog::Id);
      return;
    }
    p.wavelengths[0] = static_cast<float>(d1), p.wavelengths[1] = static_cast<float>(d2);
  }
  wkit::WDialogUnload(Hkl_Space_Dialog::Id);
  if (text::strip(spg).empty()) {
    message = "Empty SPGR field";
    return;
  }
  CS::Space_Group_Type sg;
  CS::Set_SpaceGroup(text::strip(spg), sg);
  const std::string sys = text::strip(sg.Crystal_Sys);
  // The system name is checked as well as the library's flag, so a stored system is one that
  // free_parameters() knows by name.
  if (CS::Symm_Error_Flag || !is_system(sys)) {
    message = "Bad SPGR, unknow CrystalSys";
    return;
  }
  S.Ops.Hkl_System = sys;
  // The library's own symbol is kept rather than the typed text. Generate_HKL_From_Cell builds the
  // group again from it, and the dialogs show it.
  S.Ops.Hkl_Spg = text::strip(sg.HM_Symbol);
  status = 0;
}

// Works from the stored cell and space group without touching a dialog. HklGen_List is replaced at
// the very end, so a refusal leaves the former list in place.
void Generate_HKL_From_Cell(Plot_State& S, int& status, std::string& message) {
  status = -1;
  message = " ";
  if (S.nperfiles < 1) {
    message = "No profile loaded: HKL Gen needs a profile";
    return;
  }
  const std::string xs = Present_Xspace(S);
  float s1 = 0, s2 = 0;
  if (!stl_window(S, xs, s1, s2, message)) return;
  const auto& c = S.Ops.Hkl_Cell;
  if (std::any_of(c.begin(), c.end(), [](float v) { return !(v > 0); })) {
    message = "Wrong cell parameters";
    return;
  }
  CS::Space_Group_Type sg;
  CS::Set_SpaceGroup(S.Ops.Hkl_Spg, sg);
  if (is_system(text::strip(sg.Crystal_Sys))) S.Ops.Hkl_System = text::strip(sg.Crystal_Sys);
  CM::Cell_Type cell;
  CM::Set_Crystal_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell);
  if (CM::Crys_Err_Flag) {
    message = "Wrong cell parameters";
    return;
  }
  // The buffer is sized from an estimate with 0.2 added to the upper limit as margin, and has at
  // least one element. The cap below is tested before the memory is taken.
  const int most = std::max(1, RU::Get_MaxNumRef(s2 + 0.2f, cell.Cell_Vol, std::nullopt, sg.General_Multip));
  constexpr int Most_Reflections = 2000000;
  if (most > Most_Reflections) {
    message = "Too many reflections in the window (more than " + std::to_string(Most_Reflections) + "): narrow the window or the cell";
    return;
  }
  std::vector<RU::Reflect_Type> refl(static_cast<std::size_t>(most));
  int num = 0;
  RU::Hkl_Uni_Reflect(cell, sg, true, s1, s2, "s", num, refl);
  const auto& p = S.ProfilePat.front();
  const float lambda = p.wavelengths[0], dtt1 = p.wavelengths[0], dtt2 = p.wavelengths[1];
  std::vector<Generated_Reflection> out;
  // The point count is held to the shorter of the two arrays, so neither the span over x nor the
  // access to y can run past its data.
  const int n = std::min<int>(p.npts, static_cast<int>(std::min(p.x.size(), p.y.size())));
  for (int j = 0; j < num && j < most; ++j) {
    const auto& r = refl[static_cast<std::size_t>(j)];
    Generated_Reflection g;
    g.label = hkl_label(r.H);
    g.position = XS::Stl_To_Xspace(xs, r.S, lambda, dtt1, dtt2);
    if (n > 0) {
      const int i = TELK_Math_General::Locate_R(std::span<const float>(p.x.data(), static_cast<std::size_t>(n)), n, g.position);
      // Locate_R counts from 1. Clamping keeps a position outside the profile on its first or last
      // point: for n = 100 an index of 0 reads y[0] and one of 101 reads y[99].
      g.height = p.y[static_cast<std::size_t>(std::clamp(i, 1, n) - 1)];
    }
    out.push_back(std::move(g));
  }
  S.Ops.HklGen_List = std::move(out);
  status = 0;
}

// Takes the cell from the dialog, then hands over to Generate_HKL_From_Cell. Without a profile the
// window test is skipped and that method supplies the refusal.
void Generate_HKL_Positions(Plot_State& S, int& status, std::string& message) {
  // A window that gives no limits refuses before the cell is read.
  if (S.nperfiles >= 1) {
    float s1 = 0, s2 = 0;
    if (!stl_window(S, Present_Xspace(S), s1, s2, message)) {
      status = -1;
      return;
    }
  }
  // The cell of dialog Hklgen_Dialog::Id by crystal system.
  wkit::WDialogSelect(Hklgen_Dialog::Id);
  // Starting from the stored cell keeps the former values wherever no field is read, as for an
  // unknown crystal system.
  std::array<float, 6> c = S.Ops.Hkl_Cell;
  const std::string& sys = S.Ops.Hkl_System;
  if (is_system(sys)) {
    const auto free = free_parameters(sys);
    for (int k = 0; k < 6; ++k) {
      // Fields of tied or fixed parameters are not read; constrain() derives them afterwards from
      // the free ones.
      if (!free[static_cast<std::size_t>(k)]) continue;
      double v = 0;
      wkit::WDialogGetReal(Field[k], v);
      c[static_cast<std::size_t>(k)] = static_cast<float>(v);
    }
    constrain(sys, c);
  }
  // The cell read is the tool's cell, also when it is refused.
  S.Ops.Hkl_Cell = c;
  Generate_HKL_From_Cell(S, status, message);
}

// Returns true when the message belonged to this tool and is dealt with, false to leave it to
// others. value2 holds the dialog and value1 the control.
bool ihand_hklgen(Plot_State& S, const wkit::Message& m) {
  if (!S.Ops.Hkl_Open || m.value2 != Hklgen_Dialog::Id) return false;
  if (m.kind != wkit::MessageKind::PushButton && m.kind != wkit::MessageKind::FieldChanged &&
      m.kind != wkit::MessageKind::CloseRequest)
    return false;
  wkit::WDialogSelect(Hklgen_Dialog::Id);
  if (m.kind == wkit::MessageKind::CloseRequest ||
      (m.kind == wkit::MessageKind::PushButton && m.value1 == Cancel_Button)) {
    close(S);
    return true;
  }
  if (m.kind == wkit::MessageKind::PushButton) {
    if (m.value1 == Hklgen_Dialog::Start) {
      start(S);
    } else if (m.value1 == Hklgen_Dialog::Stop) {
      // The dialog's state is set first because this also constrains the cell, which the next call
      // then shows. The positions already generated stay in the list.
      Put_HKLGen_Cell(S);
      Put_HKLGen_Trackbars(S);
      S.Ops.Hkl_Running = false;
      wkit::WMessageEnable(wkit::MessageKind::FieldChanged, false);
      Plot_Refresh(S);
    } else if (m.value1 == Hklgen_Dialog::Change) {
      int status = 0;
      std::string message;
      Change_HKLGen_Settings(S, status, message);
      if (status != 0 && text::strip(message) != "Cancelled") Error_Message(S, message);
      if (status == 0) {
        Put_HKLGen_Cell(S);
        Put_HKLGen_Trackbars(S);
      }
    }
    return true;
  }
  // Field changes that arrive while the tool is stopped are swallowed: the reference cell the bars
  // rely on is taken at Start.
  if (!S.Ops.Hkl_Running) return true;
  for (int k = 0; k < 6; ++k) {
    if (m.value1 == Bar[k]) trackbar(S, k);
    else if (m.value1 == Fine[k]) fine(S, k);
  }
  return true;
}

// Menu command 40154.
void Hkl_Gen_Command(Plot_State& S) {
  int status = 0;
  std::string message;
  Change_HKLGen_Settings(S, status, message);
  if (status != 0) {
    if (text::strip(message) != "Cancelled") Error_Message(S, message);
    return;
  }
  // With the dialog already open a second one must not be loaded; the command then ends with the
  // settings just stored.
  if (S.Ops.Hkl_Open) return;
  S.Ops.HklGen_List.clear();
  Set_Menus_Edit_Mode(S, 4);
  if (!wkit::WDialogLoad(Hklgen_Dialog::Id)) return;
  Init_HKLGen_Dialog(S);
  Put_HKLGen_Cell(S);
  Put_HKLGen_Trackbars(S);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless);
  S.Ops.Hkl_Open = true;
}

}  // namespace cardomex
