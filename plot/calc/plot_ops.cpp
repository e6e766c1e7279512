// The menu commands of the profile operations: each runs its operation, shows
// a refusal in the error box (never "Cancelled") and redraws.
#include "kits/wkit/wkit.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot/fit/plot_fit.h"
#include "plot/calc/plot_ops.h"

namespace cardomex {

void Hkl_Gen_Command(Plot_State& S);

namespace {

bool shown(Plot_State& S, bool error, const std::string& message) {
  if (error && text::strip(message) != "Cancelled") Error_Message(S, message);
  return !error;
}

// Offset and scaling: by dialog, or by the mouse mode that follows.
void selection_command(Plot_State& S, int c) {
  if (S.nperfiles < 1) return;
  bool manual = false, error = false;
  std::string message;
  if (c == Cmd_Offset_Align) Offset_Align_Profiles(S, manual, error, message);
  else if (c == Cmd_Scaling_X) Scale_X_Profiles(S, manual, error, message);
  else Scale_Y_Profiles(S, manual, error, message);
  shown(S, error, message);
  if (!error && manual) Move_Mode_Command(S, c);
  Plot_Refresh(S);
}

// A pair-distribution run, its profile result in place of the list.
void pdf_run(Plot_State& S, std::string file) {
  Run_Result_Command(S, [&] {
    int status = -1;
    Load_Result_Prf_File(S, file, status);
    return status;
  });
}

}  // namespace

wkit::Message Next_Dialog_Message(Plot_State& S, int dialog, bool redraw_on_expose) {
  using K = wkit::MessageKind;
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == K::Expose && m.window == 0) {
      if (redraw_on_expose) Plot_Refresh(S);
      else Repaint_Window(S);
    } else if (m.kind == K::CloseRequest && (m.window == 0 || m.value2 == dialog)) {
      return m;
    } else if (m.kind == K::Timer || m.kind == K::Command) {
      return m;
    } else if ((m.kind == K::PushButton || m.kind == K::FieldChanged) && m.value2 == dialog) {
      wkit::WDialogSelect(dialog);
      return m;
    }
  }
}

bool Dialog_Closing(const wkit::Message& m, int button) {
  return m.kind == wkit::MessageKind::CloseRequest || (m.kind == wkit::MessageKind::PushButton && m.value1 == button);
}

bool Ops_Command(Plot_State& S, int c) {
  bool error = false;
  int status = 0;
  std::string message;
  switch (c) {
    case Cmd_Insert_Excluded_Regions:
      if (S.nperfiles < 1) return true;
      Insert_Excluded_Region(S, 0, 0, status, message);
      if (!shown(S, status != 0, message)) return true;
      // Made anew only when the regions at the sides cut the range; else the
      // region shows at the next drawing.
      if (S.Prefs.ExclRegion_IgnoreSides) Plot_ReMake(S);
      return true;
    case Cmd_Admin_Excluded_Regions:
      Admin_Excluded_Regions(S);
      Plot_ReMake(S);
      return true;
    case Cmd_Delete:
      Delete_Profiles(S);
      Plot_ReMake(S);
      return true;
    case Cmd_Sorting:
      if (S.nperfiles < 1) return true;
      Sort_Profiles(S);
      Plot_Refresh(S);
      return true;
    case Cmd_Offset_Align:
    case Cmd_Scaling_X:
    case Cmd_Scaling_Y: selection_command(S, c); return true;
    case Cmd_Shift:
      Shift_Profiles(S, error, message);
      if (shown(S, error, message)) Plot_ReMake(S);
      return true;
    case Cmd_Normalize_Monitor:
      Normalize_Monitor_Profiles(S, error, message);
      if (shown(S, error, message)) Plot_ReMake(S);
      return true;
    case Cmd_Focus_Profile:
      // Also on the empty window: the limits typed are those it shows.
      Focus_Profile(S, error, message);
      if (shown(S, error, message)) Plot_Refresh(S);
      return true;
    case Cmd_Show:
      ShowProfile_Config(S);
      Plot_Refresh(S);
      return true;
    case Cmd_Playing:
      Play_Profiles(S);
      Plot_Refresh(S);
      return true;
    case Cmd_Lines_Settings: Spectral_Lines_Settings(S); return true;
    case Cmd_Summation:
    case Cmd_Average:
      if (S.nperfiles < 1) return true;
      Sum_Average_Profiles(S, c == Cmd_Average ? 1 : 0, status, message);
      // A sum is plotted anew (its counts pass the old limits); an average
      // keeps the view, and is redrawn also after a refusal.
      if (c == Cmd_Average) {
        shown(S, status != 0, message);
        Plot_Refresh(S);
      } else if (shown(S, status != 0, message)) {
        Plot_ReMake(S);
      }
      return true;
    case Cmd_Multiply_Shift_Normalize:
    case Cmd_Apply_Eff_Corr:
      status = 0;
      if (c == Cmd_Multiply_Shift_Normalize) Multiply_Shift_Normalize(S, status, message);
      else Apply_Efficiency_Correction(S, status, message);
      if (shown(S, status != 0, message)) Plot_Refresh(S);
      return true;
    case Cmd_Hkl_Gen: Hkl_Gen_Command(S); return true;
    case Cmd_Run_Harvend: {
      std::string file;
      if (!wkit::WSelectFile("Select a TKR file (*.tkr)|*.tkr|", wkit::SelectOption::MustExist, file,
                             "Run Harvend program"))
        return true;
      if (!platform::folder_part(file).empty()) platform::change_directory(platform::folder_part(file));
      pdf_run(S, file);
      return true;
    }
    case Cmd_Prepare_Tkr: {
      std::string file;
      Prepare_PDF_Tkr_File(S, file, status);
      if (status == -1 && !text::strip(file).empty()) pdf_run(S, file);
      return true;
    }
    default: return false;
  }
}

}  // namespace cardomex
