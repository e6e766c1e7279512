// The automatic detections on the first profile within the plot's x limits
// (dialogs 148 and 149), the peaks to fit made from the detected ones, and
// the menu commands of the fit.
#include <algorithm>
#include <cmath>

#include "kits/wkit/windowed_messages.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/messages.h"
#include "plot/fit/plot_fit.h"
#include "plot/shell/plot_table_fields.h"

namespace cardomex {

namespace PF = TELK_Peak_Fitting;

namespace {

// Upper bound shared by the detections and the fit list. A detection that finds more than 300
// entries is refused and the old list stays, while Auto_Peaks_To_Fit cuts a longer peak list down
// to its first 300.
constexpr int Max_Table = 300;

void status1(const std::string& t) { wkit::status_bar_text(0, 1, t.empty() ? " " : t); }

// The doublet the peak search assumes, from the peak type.
void set_doublet(const Plot_State& S) {
  Fit_Session& F = Fit_State();
  const int t = PF::Search_Pars.peak_type;
  // Raised in both branches below; Auto_Peaks_To_Fit copies the doublet into S.Pik only when this
  // flag is set.
  F.Doublet_Set = true;
  if (t >= 1 && t <= 4) {
    Peak_Type_Wavelengths(S, F.Doublet_Lambda1, F.Doublet_Lambda2, F.Doublet_Ratio);
    if (t == 1 && S.nperfiles < 1) F.Doublet_Lambda1 = F.Doublet_Lambda2 = 1.540599f;
  } else {
    F.Doublet_Lambda1 = F.Doublet_Lambda2 = 1.540599f, F.Doublet_Ratio = 1.0f;
  }
}

// Dialog 148 (peaks) or 149 (background); false when cancelled.
bool ask_conditions(int dialog) {
  Register_Fit_Tables();
  if (!wkit::WDialogLoad(dialog)) return false;
  auto& P = PF::Search_Pars;
  // In full, so that OK on the untouched fields keeps the thresholds.
  if (dialog == 148) {
    Put_Real_Exact(1356, P.peak_threshold, "(F10.4)");
    Put_Real_Exact(1357, P.shoulder_threshold, "(F10.4)");
    // A stored type outside 1 to 4 is shown as type 1. The radio buttons run from 1020 to 1023, so
    // type 3 presses button 1022.
    const int t = P.peak_type >= 1 && P.peak_type <= 4 ? P.peak_type : 1;
    wkit::WDialogPutRadioButton(1019 + t);
  }
  // These two fields exist in both dialogs, so they are filled and read outside the peak-only
  // branches.
  Put_Real_Exact(1358, P.bkg_threshold, "(F10.4)");
  wkit::WDialogPutInteger(1359, P.Iterations);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  const bool ok = wkit::dialog_exit_button() == 1;
  // Search_Pars changes only after OK, and the fields are read before the dialog is unloaded. A
  // field whose read reports failure leaves its parameter as it was.
  if (ok) {
    double v = 0;
    if (dialog == 148) {
      if (wkit::WDialogGetReal(1356, v)) P.peak_threshold = static_cast<float>(v);
      if (wkit::WDialogGetReal(1357, v)) P.shoulder_threshold = static_cast<float>(v);
      int on = 1020;
      wkit::WDialogGetRadioButton(1020, on);
      // The inverse of the button numbering used when filling: 1022 gives type 3, and the clamp
      // keeps the result within 1 to 4.
      P.peak_type = std::clamp(on - 1019, 1, 4);
    }
    if (wkit::WDialogGetReal(1358, v)) P.bkg_threshold = static_cast<float>(v);
    int it = P.Iterations;
    // A negative number of iterations is stored as 0.
    if (wkit::WDialogGetInteger(1359, it)) P.Iterations = std::max(0, it);
  }
  wkit::WDialogUnload(dialog);
  return ok;
}

// Needs at least one loaded profile, because it takes the front one, and x and y must hold npts
// values. The calculated curve and the background are passed only when they also cover npts
// points; otherwise the library gets an empty span. Failure is reported through PF::Search_Error,
// which the callers test right after this call.
void search(const Plot_State& S, const std::string& mode, PF::Search_Result& r) {
  const auto& p = S.ProfilePat.front();
  const auto n = static_cast<std::size_t>(p.npts);
  const std::span<const float> none;
  PF::Automatic_Peak_Search(std::span(p.x).first(n), std::span(p.y).first(n),
                            p.y_calc.size() >= n ? std::span<const float>(p.y_calc).first(n) : none,
                            p.background.size() >= n ? std::span<const float>(p.background).first(n) : none,
                            S.Plot_Xmin, S.Plot_Xmax, mode, r, text::rtrim(p.file_name), text::rtrim(p.instrument));
}

}  // namespace

// Turns the chosen peak type into two wavelengths and the intensity ratio of the second line to
// the first. Type 1 takes the first profile's own wavelength for both lines with ratio 1, types 2
// to 4 are fixed doublets with ratio 0.5, and an unknown type gives three zeros.
void Peak_Type_Wavelengths(const Plot_State& S, float& lambda1, float& lambda2, float& ratio) {
  switch (PF::Search_Pars.peak_type) {
    case 1:
      lambda1 = lambda2 = S.nperfiles > 0 ? S.ProfilePat.front().wavelengths[0] : 0.0f, ratio = 1.0f;
      break;
    case 2: lambda1 = 1.540599f, lambda2 = 1.54439f, ratio = 0.5f; break;
    case 3: lambda1 = 0.70926f, lambda2 = 0.71354f, ratio = 0.5f; break;
    case 4: lambda1 = 1.78892f, lambda2 = 1.79285f, ratio = 0.5f; break;
    default: lambda1 = lambda2 = ratio = 0.0f; break;
  }
}

int Detection_Peak_Type() { return PF::Search_Pars.peak_type; }

bool Satellite_Peak_Detection(Plot_State& S, std::string& message) {
  return Auto_Peak_Detection(S, "satellites", message);
}

// Asks for the conditions, searches the first profile and replaces S.Peak_List. The old list
// survives a cancel, a failed search and too many peaks, because it is cleared only after those
// checks. False comes with the reason in message.
bool Auto_Peak_Detection(Plot_State& S, const std::string& mode, std::string& message) {
  message.clear();
  if (S.nperfiles < 1) {
    message = "No profile is loaded";
    return false;
  }
  if (!ask_conditions(148)) {
    // Callers compare the message with this exact word to tell a cancel from an error and to skip
    // the error box, so the text must stay the same in all of them.
    message = "Cancelled";
    return false;
  }
  Fit_Session& F = Fit_State();
  if (mode != "satellites") {
    // The fit's wavelengths follow the peak type.
    set_doublet(S);
    // Copied before the search runs, so the new wavelengths stay in S.Pik even if the search then
    // fails. The satellite mode leaves them alone.
    S.Pik.Lambda1 = F.Doublet_Lambda1, S.Pik.Lambda2 = F.Doublet_Lambda2, S.Pik.Ka_Ratio = F.Doublet_Ratio;
  }
  PF::Search_Result r;
  search(S, mode, r);
  if (PF::Search_Error) {
    message = PF::Search_Message;
    return false;
  }
  if (r.count > Max_Table) {
    message = "Maximum number of peaks reached!";
    return false;
  }
  // Every peak rejected by the search: the list is left empty.
  S.Peak_List.clear();
  for (int k = 0; k < r.count; ++k) {
    const auto i = static_cast<std::size_t>(k);
    // The width goes in as 0 and is filled by the next loop.
    S.Peak_List.push_back({r.position[i], r.intensity[i], 0.0f, r.background[i]});
  }
  // Widths of the marks: the estimate at each peak.
  const auto& p = S.ProfilePat.front();
  for (std::size_t k = 0; k < S.Peak_List.size(); ++k) {
    auto& d = S.Peak_List[k];
    const float w = TELK_Pattern_Files::Calculate_Peak_FWHM(p, d.position, d.height, d.background);
    // An estimate that is not positive is stored as 0, which stands for no width.
    d.width = w > 0 ? w : 0.0f;
  }
  F.New_Auto_Peaks = true;
  return true;
}

// Follows the same steps as the peak detection, but with dialog 149 and without touching the
// doublet or S.Pik. The existing background points are replaced only once the search has succeeded
// with at most 300 points.
bool Auto_Background_Detection(Plot_State& S, std::string& message) {
  message.clear();
  if (S.nperfiles < 1) {
    message = "No profile is loaded";
    return false;
  }
  if (!ask_conditions(149)) {
    message = "Cancelled";
    return false;
  }
  PF::Search_Result r;
  search(S, "background", r);
  if (PF::Search_Error) {
    message = PF::Search_Message;
    return false;
  }
  if (r.count > Max_Table) {
    message = "Max num. points for background";
    return false;
  }
  S.Background_Points.clear();
  for (int k = 0; k < r.count; ++k)
    S.Background_Points.push_back({r.position[static_cast<std::size_t>(k)], r.intensity[static_cast<std::size_t>(k)]});
  return true;
}

// Builds S.Fit_Peak_List in stages: the range and background line first, then the detected peaks,
// then a width for those lacking one. Picked background points and an existing peak list are used
// as they stand; the search dialog opens only when the peak list is empty. If that search is
// cancelled or fails, the range set here remains and the fit peaks are not rebuilt.
void Auto_Peaks_To_Fit(Plot_State& S) {
  if (S.nperfiles < 1) return;
  Fit_Session& F = Fit_State();
  const auto& pat = S.ProfilePat.front();
  // The fit's background line.
  if (S.Background_Points.empty()) {
    auto at = [&](float x) {
      // Locate_R counts from 1, so its result is clamped to 1..npts and then lowered by one for
      // the vector. With 500 points, a result of 0 reads y[0] and one of 500 reads y[499].
      int i = TELK_Math_General::Locate_R(std::span(pat.x).first(static_cast<std::size_t>(pat.npts)), pat.npts, x);
      i = std::clamp(i, 1, pat.npts);
      return pat.y[static_cast<std::size_t>(i - 1)];
    };
    const float x1 = S.Plot_Xmin, x2 = S.Plot_Xmax;
    S.Fit_Range = {x1, at(x1), x2, at(x2), true, true};
    S.Background_Points = {{x1, S.Fit_Range.Bac_Left}, {x2, S.Fit_Range.Bac_Right}};
  } else {
    // The first and last entries serve as the left and right ends of the range; the list is not
    // sorted here.
    const auto& a = S.Background_Points.front();
    const auto& b = S.Background_Points.back();
    S.Fit_Range = {a.x, a.y, b.x, b.y, true, true};
  }
  if (S.Peak_List.empty()) {
    std::string message;
    if (!Auto_Peak_Detection(S, " ", message)) {
      if (text::strip(message) != "Cancelled") Error_Message(S, message);
      return;
    }
  }
  if (!S.Peak_List.empty()) {
    if (S.Peak_List.size() > Max_Table) {
      Info_Box(S, "Information Message", "The maximum number of peaks to fit was reached!");
      S.Peak_List.resize(Max_Table);
    }
    // Width handed to the estimate along with the peak: ten steps, so a step of 0.02 gives 0.2.
    // Without a positive step the spacing of the first two points is used, and a single point
    // gives 1.0.
    const float w0 = pat.step > 0 ? 10 * pat.step : pat.npts > 1 ? 10 * (pat.x[1] - pat.x[0]) : 1.0f;
    const std::string v = text::lower(text::strip(pat.scat_var));
    S.Fit_Peak_List.clear();
    for (std::size_t k = 0; k < S.Peak_List.size(); ++k) {
      const auto& d = S.Peak_List[k];
      const float b = d.background;
      Fit_Peak p;
      p.position = d.position, p.height = d.height, p.Selected = true;
      // Widths are estimated only for these two scattering variables, compared in lower case so
      // that "TOF" matches. In other x spaces the peak keeps its default width until the averaging
      // below.
      if (v == "2theta" || v == "tof") {
        const float f = TELK_Pattern_Files::Calculate_Peak_FWHM(pat, d.position, d.height, b, w0);
        p.fwhm = f, p.Half_Set = true;
        // The height includes the background, so the half level lies midway between the two.
        // Position 30, width 0.2, height 1100 and background 100 give a left half point at 29.9
        // and a level of 600.
        if (v != "tof") p.left_half = d.position - f / 2, p.half_level = b + (d.height - b) / 2;
      }
      S.Fit_Peak_List.push_back(p);
    }
  }
  // Peaks without a width take the mean of the others.
  float sum = 0;
  int n = 0;
  for (const auto& p : S.Fit_Peak_List)
    if (p.fwhm > 0) sum += p.fwhm, ++n;
  // The divisor falls back to 1 so that no widths at all gives 0 rather than a division by zero.
  // Widths 0.1, 0.3 and 0 give a mean of 0.2, which the third peak then takes.
  const float mean = sum / static_cast<float>(n >= 2 ? n : 1);
  for (auto& p : S.Fit_Peak_List)
    if (p.fwhm <= 0) p.fwhm = mean;
  F.Auto_Peaks_Done = true;
  F.New_Auto_Peaks = true;
  // The doublet of the search is the fit's wavelength.
  if (F.Doublet_Set) S.Pik.Lambda1 = F.Doublet_Lambda1, S.Pik.Lambda2 = F.Doublet_Lambda2, S.Pik.Ka_Ratio = F.Doublet_Ratio;
}

// Returns true when the command was recognised, even if it was cancelled or ended in an error box;
// commands not listed here go on to Run_Command.
bool Fit_Command(Plot_State& S, int c) {
  // Static because the message service receives its address and goes on using it after this call
  // returns.
  static Windowed_Messages::Kit_Messages messages;
  static bool installed = false;
  auto install = [&] {
    // The scroll window of the fit is the kit's "Info Window".
    if (!installed) platform::set_message_service(&messages), installed = true;
  };
  std::string message;
  switch (c) {
    case Cmd_Start_Refinement:
      install();
      Start_Refinement(S);
      return true;
    case Cmd_Load_Pik: {
      // The file's range, background points and peaks, then the set-up and the fit.
      const auto before = S.Pik.Pik_Read;
      // Lowered first so that a true value afterwards can only come from this load. If the load
      // did not happen, the earlier value is put back and no fit starts.
      S.Pik.Pik_Read = false;
      Edit_Command(S, Cmd_Load_Pik);
      if (!S.Pik.Pik_Read) {
        S.Pik.Pik_Read = before;
        return true;
      }
      Fit_Session& F = Fit_State();
      // The session's copy of positions and limits is made to match the loaded file before
      // Start_Refinement runs.
      F.Synced_Positions.clear();
      for (const auto& m : S.Fit_Peak_List) F.Synced_Positions.push_back(m.position);
      F.Synced_Low = S.Fit_Range.Ang_init, F.Synced_High = S.Fit_Range.Ang_fin;
      F.Intensities_Integrated = true;
      F.Auto_Peaks_Done = true;  // the file's peaks are the ones chosen

      install();
      Start_Refinement(S);
      return true;
    }
    case Cmd_Peaks_Auto_Detection:
    case Cmd_Satellites_Detection: {
      const bool ok = c == Cmd_Peaks_Auto_Detection ? Auto_Peak_Detection(S, " ", message)
                                                     : Satellite_Peak_Detection(S, message);
      if (c == Cmd_Peaks_Auto_Detection) S.Peaks_Shown = true;  // also after a cancel
      if (!ok) {
        // A refused or cancelled search ends the command without a redraw.
        if (text::strip(message) != "Cancelled") Error_Message(S, message);
        return true;
      }
      Plot_Refresh(S);
      return true;
    }
    case Cmd_Background_Auto_Detection:
      if (!Auto_Background_Detection(S, message)) {
        if (text::strip(message) != "Cancelled") Error_Message(S, message);
        return true;
      }
      Plot_Refresh(S);
      return true;
    case Cmd_Fit_Auto_Detection:
      wkit::WMenuSetState(Cmd_Fit_Auto_Detection, wkit::MenuState::Checked, 1);
      status1("Insert or delete peaks can be done before fitting procedure");
      Auto_Peaks_To_Fit(S);
      // Prepared, also after a cancelled or failed search.
      Fit_State().Auto_Peaks_Done = true;
      S.Peaks_Shown = true;
      Plot_Refresh(S);
      return true;
    case Cmd_Fit_Clear_All:
      // The parameter set is emptied with the picked peaks and range.
      Edit_Command(S, Cmd_Fit_Clear_All);
      {
        Fit_Session& F = Fit_State();
        auto& P = S.Pik;
        for (auto& p : P.Fit_Peaks) p.Active = 1, p.Flags = {1, 1, 1, 0, 0, 0};
        P.Fit_Peaks.clear();
        P.Npeak = 0;
        P.Glb_Par = {}, P.Glb_Flags = {}, P.S_L = P.D_L = 0, P.Asym_Flags = {}, P.d2tof = 0;
        // The number of cycles returns to 30, and the flags for prepared peaks and a finished fit
        // are lowered.
        F.Fit_Cycles = 30, F.Peak_Fit_Done = false, F.Auto_Peaks_Done = false;
        F.Synced_Positions.clear();
        F.Built_Line.clear();
      }
      return true;
    case Cmd_Two_Theta:
    case Cmd_Time_Tof:
    case Cmd_D_Space:
    case Cmd_Q_Space:
    case Cmd_S_Space: {
      if (S.nperfiles < 1) return true;
      // Only the conversions to 2theta and TOF are refused for a list with mixed x spaces; d, q
      // and s are still attempted.
      if ((c == Cmd_Two_Theta || c == Cmd_Time_Tof) && S.XSpace_Mixed) {
        Error_Message(S, Mixed_Scat_Var_Message);
        return true;
      }
      const char* target = c == Cmd_Two_Theta  ? "2theta"
                           : c == Cmd_Time_Tof ? "TOF"
                           : c == Cmd_D_Space  ? "d-space"
                           : c == Cmd_Q_Space  ? "q-space"
                                               : "s-space";
      // A failed conversion shows its message, and the plot and the x-space menu are still brought
      // up to date from the state as it then is.
      if (Convert_Profiles_Xspace(S, target, message) != 0) Error_Message(S, message);
      Plot_ReMake(S);
      Set_Xspace_Menu(S);
      return true;
    }
    case Cmd_Change_Wavelength:
    case Cmd_Change_Dtt:
      if (S.nperfiles > 0) {
        int code = 0;
        if (c == Cmd_Change_Dtt) Change_Dtt1_Dtt2(S, code);
        else Change_Wavelength(S, code);
      }
      return true;
    case Cmd_Difference:
      Difference_Command(S);
      return true;
    case Cmd_Fourier_Filtering:
    case Cmd_Polynomial_Filtering:
      Smoothing_Command(S, c == Cmd_Fourier_Filtering);
      return true;
    default: return Run_Command(S, c);
  }
}

}  // namespace cardomex
