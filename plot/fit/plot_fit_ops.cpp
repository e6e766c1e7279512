// Calculations > Profiles > Difference (dialog 139): profile A less profile B
// appended as a new profile of kind "DIFF".
#include <algorithm>

#include "kits/wkit/wkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot/fit/plot_fit.h"

namespace cardomex {

// Positions a and b count from 0 and must lie inside the loaded list, as they are not checked
// here. Every refusal comes before the append, so a refused pair leaves the list as it was;
// message is written only on failure.
bool Difference_Of_Profiles(Plot_State& S, int a, int b, std::string& message) {
  const auto& A = S.ProfilePat[static_cast<std::size_t>(a)];
  const auto& B = S.ProfilePat[static_cast<std::size_t>(b)];
  const auto& RA = S.ProfilePRF[static_cast<std::size_t>(a)];
  const auto& RB = S.ProfilePRF[static_cast<std::size_t>(b)];
  for (const std::string& k : {text::rtrim(RA.Kind), text::rtrim(RB.Kind)})
    if (k == "PRF" || k == "MONO") {
      message = "Difference operation in PRF file is not permitted";
      return false;
    }
  if (A.npts != B.npts) {
    message = "Size of selected profiles must be the same";
    return false;
  }
  // Points are subtracted index by index with no interpolation, so the x values must match
  // exactly, without tolerance.
  for (int i = 0; i < A.npts; ++i)
    if (A.x[static_cast<std::size_t>(i)] != B.x[static_cast<std::size_t>(i)]) {
      message = "X arrays of each profiles are diferents";
      return false;
    }
  if (S.nperfiles >= MaxProfiles) {
    message = "The maximum number of profiles has been attained!";
    return false;
  }
  // The result starts as a copy of profile A and its reflection data, so whatever is not
  // overwritten below comes from A.
  Diffraction_Pattern d = A;
  PRF_Reflections r = RA;
  // Opposite float extremes let the first difference set both limits: with 5 - 8, y_min and y_max
  // both become -3.
  d.y_min = 3.4028235e38f, d.y_max = -3.4028235e38f;
  for (int i = 0; i < d.npts; ++i) {
    auto& v = d.y[static_cast<std::size_t>(i)];
    v = A.y[static_cast<std::size_t>(i)] - B.y[static_cast<std::size_t>(i)];
    d.y_min = std::min(d.y_min, v), d.y_max = std::max(d.y_max, v);
  }
  r.Kind = "DIFF";
  d.title = ("Difference of profiles: " + text::rtrim(RA.File_Name) + " - " + text::rtrim(RB.File_Name)).substr(0, 180);
  r.File_Name = "<difference>";
  if (!Append_Profile(S, std::move(d), std::move(r))) {
    message = "The maximum number of profiles has been attained!";
    return false;
  }
  return true;
}

// The preset "Cancelled" covers every return before OK, including an empty list;
// Difference_Command shows no box for it.
bool Difference_Profiles(Plot_State& S, std::string& message) {
  message = "Cancelled";
  if (S.nperfiles < 1) return false;
  Register_Fit_Tables();
  std::vector<std::string> items;
  for (int i = 0; i < S.nperfiles; ++i)
    items.push_back((text::rtrim(fortran_io::write_I(i + 1, 5)) + ". " +
                     text::rtrim(S.ProfilePRF[static_cast<std::size_t>(i)].File_Name))
                        .substr(0, 20));
  if (!wkit::WDialogLoad(139)) return false;
  wkit::WDialogPutMenu(1226, items, 1);
  wkit::WDialogPutMenu(1227, items, 1);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  if (wkit::dialog_exit_button() != 1) {
    wkit::WDialogUnload(139);
    return false;
  }
  int a = 1, b = 1;
  std::string t;
  wkit::WDialogGetMenu(1226, a, t);
  wkit::WDialogGetMenu(1227, b, t);
  wkit::WDialogUnload(139);
  message.clear();
  // Menu choices count from 1 and list positions from 0, so choice 3 becomes index 2. The early
  // return on an empty list keeps the clamp's upper bound at least 1.
  a = std::clamp(a, 1, S.nperfiles), b = std::clamp(b, 1, S.nperfiles);
  return Difference_Of_Profiles(S, a - 1, b - 1, message);
}

void Difference_Command(Plot_State& S) {
  std::string message;
  if (!Difference_Profiles(S, message)) {
    if (message != "Cancelled") Error_Message(S, message);
    return;
  }
  Plot_ReMake(S);
}

}  // namespace cardomex
