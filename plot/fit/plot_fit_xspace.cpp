// The "X space" menu: conversion of every loaded profile between 2theta,
// TOF, d, Q and s (the library's converters), and the grids of the
// wavelengths and d-to-TOF constants (dialogs 129 and 135).
#include <algorithm>
#include <cmath>

#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/io/pattern_files/x_space.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot/fit/plot_fit.h"
#include "plot/shell/plot_table_fields.h"

namespace cardomex {

namespace XS = TELK_X_Space;
using XS::Xspace_Step;

namespace {

// The grid of the constants (dialog 129 or 135); false after Cancel.
bool constants_grid(Plot_State& S, bool tof) {
  Register_Fit_Tables();
  // The two dialogs share one code path because both pairs of constants live in the same
  // wavelengths array: Lambda1 and Lambda2 for 129, Dtt1 and Dtt2 for 135.
  const int dialog = tof ? 135 : 129, grid = tof ? 1318 : 1305;
  if (!wkit::WDialogLoad(dialog)) return false;
  wkit::WGridRows(grid, std::max(S.nperfiles, 1));
  // Row i belongs to profile i - 1 in both ProfilePat and ProfilePRF, which must each hold
  // nperfiles entries. Column 1 is the file name, and columns 2 and 3 are elements 0 and 1 of the
  // constants.
  for (int i = 1; i <= S.nperfiles; ++i) {
    const auto& p = S.ProfilePat[static_cast<std::size_t>(i - 1)];
    wkit::WGridLabelRow(grid, i, fortran_io::write_I(i, 4));
    wkit::WGridPutCellString(grid, 1, i, text::rtrim(S.ProfilePRF[static_cast<std::size_t>(i - 1)].File_Name));
    Put_Cell_Exact(grid, 2, i, static_cast<float>(p.wavelengths[0]), "(f12.6)");
    Put_Cell_Exact(grid, 3, i, static_cast<float>(p.wavelengths[1]), "(f12.6)");
  }
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  bool ok = false;
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::CloseRequest) break;
    // This loop takes the messages while the dialog is open, so the redraw of window 0 has to be
    // done from here.
    if (m.kind == wkit::MessageKind::Expose && m.window == 0) {
      Repaint_Window(S);
      continue;
    }
    if (m.kind != wkit::MessageKind::PushButton || m.value2 != dialog) continue;
    wkit::WDialogSelect(dialog);
    if (m.value1 == 2) break;
    // "Set all" fills the grid only; the profiles change on OK. For wavelengths there is one entry
    // field, so column 2 is set and the Lambda2 column keeps its values.
    if (m.value1 == 1328) {
      double a = 0, b = 0;
      wkit::WDialogGetReal(tof ? 1306 : 1327, a);
      if (tof) wkit::WDialogGetReal(1307, b);
      for (int i = 1; i <= S.nperfiles; ++i) {
        Put_Cell_Exact(grid, 2, i, static_cast<float>(a), "(f12.6)");
        if (tof) Put_Cell_Exact(grid, 3, i, static_cast<float>(b), "(f12.6)");
      }
    } else if (m.value1 == 1) {
      // Takes over all rows without judging them; check_constants() does that when a conversion
      // needs the constants. Both variables restart at 0 for each row, so a value cannot carry
      // over from the row above.
      for (int i = 1; i <= S.nperfiles; ++i) {
        double a = 0, b = 0;
        wkit::WGridGetCellReal(grid, 2, i, a);
        wkit::WGridGetCellReal(grid, 3, i, b);
        auto& w = S.ProfilePat[static_cast<std::size_t>(i - 1)].wavelengths;
        w[0] = static_cast<float>(a), w[1] = static_cast<float>(b);
      }
      ok = true;
      break;
    }
  }
  wkit::WDialogUnload(dialog);
  return ok;
}

// The first constant of every profile above zero, the grid shown once
// otherwise; 0 when all are valid afterwards.
int check_constants(Plot_State& S, bool tof, std::string& message) {
  // Written as !(x > 0) rather than x <= 0, so that a NaN counts as invalid too.
  auto bad = [&S] {
    for (int i = 0; i < S.nperfiles; ++i)
      if (!(S.ProfilePat[static_cast<std::size_t>(i)].wavelengths[0] > 0)) return true;
    return false;
  };
  // With valid constants everywhere the user is not asked at all.
  if (!bad()) return 0;
  if (!constants_grid(S, tof)) {
    message = "Conversion of xspace cancelled";
    return -1;
  }
  // The heading is composed before the second test, so message holds text even when 0 is returned.
  // Callers should show it only for a nonzero code.
  message = std::string(tof ? "Invalid values of ddt1/dtt2 found for:" : "Invalid value of wavelength found in:") + "\r";
  int code = 0;
  for (int i = 0; i < S.nperfiles; ++i)
    if (!(S.ProfilePat[static_cast<std::size_t>(i)].wavelengths[0] > 0)) {
      message += text::rtrim(S.ProfilePRF[static_cast<std::size_t>(i)].File_Name) + "\r";
      code = -1;
    }
  return code;
}

// Applies one chain to the whole list, pairing each pattern with the reflections of the same
// index.
void convert_all(Plot_State& S, const std::vector<Xspace_Step>& chain) {
  for (int i = 0; i < S.nperfiles; ++i)
    Convert_Profile_Xspace(S, S.ProfilePat[static_cast<std::size_t>(i)], S.ProfilePRF[static_cast<std::size_t>(i)], chain);
}

}  // namespace

// Gives the two variables the exact spelling that the comparisons in this file expect, whatever
// their case and outer blanks: " tof " becomes "TOF". Other words come back stripped but with
// their case kept.
std::string Scattering_Word(const Diffraction_Pattern& p) {
  const std::string w = text::strip(p.scat_var);
  const std::string l = text::lower(w);
  if (l == "2theta") return "2theta";
  if (l == "tof") return "TOF";
  return w;
}

// Runs the steps in order on the pattern, and on the reflection positions and excluded regions
// with it, so that they stay on the same scale. One report is passed to all steps and the messages
// come after the last, when the profile is already converted.
void Convert_Profile_Xspace(Plot_State& S, Diffraction_Pattern& p, PRF_Reflections& r,
                            const std::vector<Xspace_Step>& chain) {
  XS::Xspace_Report rep;
  for (const auto step : chain)
    XS::Convert_Pattern_Xspace(p, step, {&r.ref_pos, &r.Excluded_Low, &r.Excluded_High, &r.Num_Excluded}, rep);
  const std::string name = text::rtrim(r.File_Name);
  // The regions are visited from the last to the first: their boxes too.
  for (auto k = rep.deleted_regions.rbegin(); k != rep.deleted_regions.rend(); ++k)
    Error_Message(S, "The excluded region No. " + fortran_io::write_I(*k, 3) + " of\r" + name +
                         " contains an invalid value.\rThis excluded region will be deleted");
  if (rep.left_out > 0)
    Info_Box(S, "Information Message",
             std::to_string(rep.left_out) + " point(s) of " + name +
                 " have no image in the new x-space (a zero or negative abscissa) and were left out");
}

// This and the functions after it are one-step conversions of a single profile. They neither check
// the constants nor change the axis legends; Convert_Profiles_Xspace() does both for the whole
// list.
void Xspace_2theta_To_D(Plot_State& S, Diffraction_Pattern& p, PRF_Reflections& r) {
  Convert_Profile_Xspace(S, p, r, {Xspace_Step::Two_Theta_To_D});
}
void Xspace_D_To_2theta(Plot_State& S, Diffraction_Pattern& p, PRF_Reflections& r) {
  Convert_Profile_Xspace(S, p, r, {Xspace_Step::D_To_Two_Theta});
}
void Xspace_Tof_To_D(Plot_State& S, Diffraction_Pattern& p, PRF_Reflections& r) {
  Convert_Profile_Xspace(S, p, r, {Xspace_Step::Tof_To_D});
}
void Xspace_D_To_Tof(Plot_State& S, Diffraction_Pattern& p, PRF_Reflections& r) {
  Convert_Profile_Xspace(S, p, r, {Xspace_Step::D_To_Tof});
}
void Xspace_D_To_S(Plot_State& S, Diffraction_Pattern& p, PRF_Reflections& r) {
  Convert_Profile_Xspace(S, p, r, {Xspace_Step::D_To_S});
}
void Xspace_S_To_D(Plot_State& S, Diffraction_Pattern& p, PRF_Reflections& r) {
  Convert_Profile_Xspace(S, p, r, {Xspace_Step::S_To_D});
}
void Xspace_D_To_Q(Plot_State& S, Diffraction_Pattern& p, PRF_Reflections& r) {
  Convert_Profile_Xspace(S, p, r, {Xspace_Step::D_To_Q});
}
void Xspace_Q_To_D(Plot_State& S, Diffraction_Pattern& p, PRF_Reflections& r) {
  Convert_Profile_Xspace(S, p, r, {Xspace_Step::Q_To_D});
}
void Xspace_S_To_Q(Plot_State& S, Diffraction_Pattern& p, PRF_Reflections& r) {
  Convert_Profile_Xspace(S, p, r, {Xspace_Step::S_To_Q});
}
void Xspace_Q_To_S(Plot_State& S, Diffraction_Pattern& p, PRF_Reflections& r) {
  Convert_Profile_Xspace(S, p, r, {Xspace_Step::Q_To_S});
}

// Sets code to 0 when each profile has a usable first constant, if need be after the user has
// filled in the grid, and to -1 otherwise with the reason in message.
void Check_Profiles_Wavelength(Plot_State& S, int& code, std::string& message) {
  code = check_constants(S, false, message);
}
void Check_Profiles_Dtt(Plot_State& S, int& code, std::string& message) { code = check_constants(S, true, message); }

// The result is the word that the conversions and the menu compare with. It need not be one of the
// five x spaces: "----" stands for an empty list, and the first profile's own word is passed on as
// it is.
std::string Present_Xspace(const Plot_State& S) {
  if (S.nperfiles < 1) return "----";
  // A list filled by a path that sets no x space is in its first profile's.
  if (S.Xspace.Present == "----") return Scattering_Word(S.ProfilePat.front());
  return S.Xspace.Present;
}

// Returns 0 after converting, or -1 with the reason in message. All refusals come before
// convert_all(), so a refused request leaves the points of each profile as they were, although
// constants accepted in the grid stay changed.
int Convert_Profiles_Xspace(Plot_State& S, const std::string& target_in, std::string& message) {
  const std::string target = text::strip(target_in);
  const std::string present = Present_Xspace(S);
  message.clear();
  // Later branches rely on target and present being different from here on.
  if (target == present) {
    message = "Same xspace...";
    return -1;
  }
  // Loaded profiles of different kinds have no single 2theta or TOF scale to return to.
  if ((target == "2theta" || target == "TOF") && S.XSpace_Mixed) {
    message = Mixed_Scat_Var_Message;
    return -1;
  }
  using St = Xspace_Step;
  std::vector<St> chain;
  if (target != "2theta" && target != "TOF" && target != "d-space" && target != "q-space" && target != "s-space") {
    message = "Unknown Xspace target";
    return -1;
  }
  // "mono" counts as known here so that it passes the next tests and gets its own message further
  // down.
  const bool known = present == "2theta" || present == "TOF" || present == "d-space" || present == "q-space" ||
                     present == "s-space" || present == "mono";
  const std::string unknown = "Cardomex in unknown xspace : " + present;
  if (!known && (target == "2theta" || target == "TOF" || target == "d-space" || target == "s-space")) {
    message = unknown;
    return -1;
  }
  if (!known && target == "q-space") {
    message = "Cardomex in unknown xspace  : " + present;
    return -1;
  }
  if (present == "mono") {
    message = target == "s-space" ? "Conversion not posible" : "Conversion not possible";
    return -1;
  }
  // To d first (from 2theta or TOF with their checks), then to the target.
  if (target == "2theta" || target == "TOF") {
    // As the two words differ, this is one of the crossings between 2theta and TOF, which are
    // refused even though both have steps to and from d.
    if (present == "2theta" || present == "TOF") {
      message = present == "TOF" ? "Fault in Cardomex: Impossible to convert TOF -> 2theta"
                                 : "Fault in Cardomex: Impossible to convert 2theta -> TOF";
      return -1;
    }
    // From d itself neither line applies and the chain has a single step. From Q to TOF it becomes
    // Q_To_D, D_To_Tof.
    if (present == "q-space") chain.push_back(St::Q_To_D);
    if (present == "s-space") chain.push_back(St::S_To_D);
    chain.push_back(target == "2theta" ? St::D_To_Two_Theta : St::D_To_Tof);
  } else {  // d, Q or s
    // Leaving 2theta or TOF needs the constants of each profile, so they are checked, and asked
    // for if necessary, before a step is queued. TOF to Q then gives Tof_To_D, D_To_Q, while a
    // target of d stops after the first step.
    if (present == "2theta" || present == "TOF") {
      int code = -1;
      if (present == "TOF") Check_Profiles_Dtt(S, code, message);
      else Check_Profiles_Wavelength(S, code, message);
      if (code != 0) return -1;
      chain.push_back(present == "TOF" ? St::Tof_To_D : St::Two_Theta_To_D);
      if (target == "q-space") chain.push_back(St::D_To_Q);
      if (target == "s-space") chain.push_back(St::D_To_S);
    } else if (present == "d-space") {
      // The target cannot be d here, so whatever is not Q is s. The two branches below use the
      // same reasoning, and between Q and s a direct step avoids the way through d.
      chain.push_back(target == "q-space" ? St::D_To_Q : St::D_To_S);
    } else if (present == "q-space") {
      chain.push_back(target == "d-space" ? St::Q_To_D : St::Q_To_S);
    } else {  // s-space
      chain.push_back(target == "d-space" ? St::S_To_D : St::S_To_Q);
    }
  }
  // The first line that alters the points. The legends follow once the whole list is on the new
  // scale.
  convert_all(S, chain);
  Set_Axis_Legends(S, target);
  return 0;
}

// Opens the grid on request, valid constants or not, and converts nothing. The code is 0 after OK
// and -1 if the dialog was left otherwise or did not load.
void Change_Wavelength(Plot_State& S, int& code) { code = constants_grid(S, false) ? 0 : -1; }

void Change_Dtt1_Dtt2(Plot_State& S, int& code) { code = constants_grid(S, true) ? 0 : -1; }

void Set_Xspace_Menu(const Plot_State& S) {
  const std::string w = Present_Xspace(S);
  // The five items act as alternatives, so all ticks are cleared before the present one is set.
  for (int item : {40042, 40043, 40017, 40089, 40081}) wkit::WMenuSetState(item, wkit::MenuState::Checked, 0);
  const int checked = w == "2theta" ? 40042 : w == "TOF" ? 40043 : w == "d-space" ? 40017 : w == "q-space" ? 40089
                      : w == "s-space" ? 40081 : 0;
  if (checked) wkit::WMenuSetState(checked, wkit::MenuState::Checked, 1);
  // d, Q and s are offered from any of the five x spaces; for any other word checked is 0 and they
  // are greyed.
  const bool reciprocal = checked != 0 && w != "mono";
  for (int item : {40017, 40089, 40081}) wkit::WMenuSetState(item, wkit::MenuState::Enabled, reciprocal ? 1 : 0);
  wkit::WMenuSetState(40087, wkit::MenuState::Enabled, w == "2theta" ? 1 : 0);
  wkit::WMenuSetState(40088, wkit::MenuState::Enabled, w == "TOF" ? 1 : 0);
  // The profiles' own variable, when they share one: "2theta" enables 2theta
  // and "TOF" Time (TOF), the other item keeping its state; different
  // variables, or any other word, grey both.
  const std::string origin = S.nperfiles > 0 ? Scattering_Word(S.ProfilePat.front()) : std::string();
  bool mixed = S.XSpace_Mixed;
  // The stored flag can only be added to: one profile whose word differs from the first is enough
  // to count as mixed. The loop starts at the second profile because the first supplies origin.
  for (int i = 1; i < S.nperfiles; ++i)
    mixed = mixed || Scattering_Word(S.ProfilePat[static_cast<std::size_t>(i)]) != origin;
  if (!mixed && origin == "2theta") {
    wkit::WMenuSetState(40042, wkit::MenuState::Enabled, 1);
  } else if (!mixed && origin == "TOF") {
    wkit::WMenuSetState(40043, wkit::MenuState::Enabled, 1);
  } else {
    // An empty list also ends here, since origin is then empty and matches neither word.
    wkit::WMenuSetState(40042, wkit::MenuState::Enabled, 0);
    wkit::WMenuSetState(40043, wkit::MenuState::Enabled, 0);
  }
}

}  // namespace cardomex
