// Menu states by plot mode: each mode and editing tool enables and greys
// its own commands, and shows its mode word in the status bar.
#include <initializer_list>
#include <string>

#include "kits/wkit/wkit.h"
#include "plot/fit/plot_fit.h"
#include "plot/shell/plot_state.h"

namespace cardomex {

namespace {

// Sets the enabled and ticked state of the menu commands for each plot mode, along with the
// toolbars, mouse messages and mode word. A mode function stores its word in S.Plot_Mode, picks
// the toolbars, runs common_steps and then applies lists of command numbers; the editing tools
// leave the toolbars alone. Later lists override earlier ones for the same number, so the order of
// the calls is part of the result. Set_Menus_Edit_Mode also sets the overlay and tool flags that
// decide what a mouse click edits.
void enable(std::initializer_list<int> ids, bool on) {
  for (int id : ids) wkit::WMenuSetState(id, wkit::MenuState::Enabled, on ? 1 : 0);
}
void check(std::initializer_list<int> ids, bool on) {
  for (int id : ids) wkit::WMenuSetState(id, wkit::MenuState::Checked, on ? 1 : 0);
}

// S.Plot_Mode must be set before this call, because its text goes straight to the status bar. Any
// move in progress is ended.
void common_steps(Plot_State& S) {
  S.MoveMode = 0;
  wkit::status_bar_text(0, 5, S.Plot_Mode);
  wkit::WMessageEnable(wkit::MessageKind::MouseMove, true);
  wkit::WMessageEnable(wkit::MessageKind::ButtonDown, true);
  // Releases come only while a press of the plot's mouse handlers holds them on.
  wkit::WMessageEnable(wkit::MessageKind::ButtonUp, false);
  wkit::WCursorShape(wkit::CursorShape::Arrow);
}

// The greyed set of the 3-D and contour modes, less the command of the mode.
void series_mode(Plot_State& S, const std::string& word, int own, bool grey_pik) {
  S.Plot_Mode = word;
  Show_Main_Toolbars(S, 30103, 0);
  common_steps(S);
  enable({40009, 40122, 40044, 40027, 40226, 40028, 40031, 40227, 40125, 40022}, true);
  // Must follow the enabling above, whose list contains the own command of each of the four modes.
  // In the other order the active mode would stay selectable.
  enable({own}, false);
  enable({40014, 40016, 40015, 40157, 40021, 40141, 40149, 40124, 40115, 40105, 40113, 40026, 40102, 40023,
          40025, 40037, 40110, 40151, 40034, 40158, 40006, 40100, 40101, 40162, 40123, 40163, 40035, 40020, 40024,
          40095, 40099, 40150, 40091, 40120, 40154, 40215},
         false);
  if (grey_pik) enable({40225, 40224}, false);
}


}  // namespace

// Shows one main bar and one navigation bar, where 0 stands for none. The pair on screen is
// remembered in S.Shown_Toolbars, so asking for the same pair again does nothing.
void Show_Main_Toolbars(Plot_State& S, int bar, int navigation) {
  auto& shown = S.Shown_Toolbars;
  if (shown[0] == bar && shown[1] == navigation) return;
  // The other bars of the main window go, whichever of them are on it (an
  // absent one is no error of the program's).
  const bool had_error = wkit::error_flag();
  // Going from 30103 alone to 30102 with 30104, for instance, removes 30101 and 30103 and leaves
  // the wanted two alone.
  for (int r : {30101, 30102, 30103, 30104})
    if (r != bar && r != navigation) wkit::remove_toolbar(r, 0);
  // An error that was already pending before the removals is kept, so that it is not lost with the
  // harmless ones.
  if (!had_error) wkit::clear_error();
  if (bar) wkit::WMenuToolbar(bar, 0);
  if (navigation) wkit::WMenuToolbar(navigation, 0);
  shown = {bar, navigation};
}

// Takes 0 for no tool, 1 for the fit, 2 for detected peaks and 3 for background points. The ticks
// and tool commands are cleared first, so each case lists just what it turns on.
void Set_Menus_Edit_Mode(Plot_State& S, int mode) {
  check({40024, 40091, 40120}, false);
  enable({40095, 40099, 40194, 40146, 40150, 40225, 40224, 40096, 40097, 40092, 40180, 40147, 40093, 40094, 40008,
          40138, 40139, 40159, 40148, 40144, 40145, 40002, 40154, 40215},
         false);
  S.Overlay_Kind = mode;
  // A newly entered tool starts with no insert or delete action chosen. Clicks on peaks or
  // background points wait for one of those commands.
  S.Insert_Peak = S.Delete_Peak = S.Insert_Point = S.Delete_Point = false;
  switch (mode) {
    case 0: enable({40105, 40091, 40096, 40120, 40138, 40154, 40215, 40095}, true); break;
    case 1:
      check({40024}, true);
      enable({40099, 40194, 40146, 40150, 40225, 40224}, true);
      break;
    case 2:
      check({40091}, true);
      enable({40097, 40092, 40147, 40093, 40094, 40008}, true);
      if (S.ProfilePRFloaded) enable({40180}, true);
      break;
    case 3:
      check({40120}, true);
      enable({40139, 40148, 40144, 40145, 40002}, true);
      // This test needs the mode from before the tool was opened, so it has to run before the mode
      // word is replaced below.
      if (S.Plot_Mode != "multi") enable({40159}, true);
      break;
    default: break;
  }
  S.Plot_Mode = "calculation";
  common_steps(S);
  enable({40014, 40016, 40015, 40157}, false);
  enable({40009, 40122, 40044, 40021}, true);
  enable({40141, 40149, 40124, 40115, 40105, 40113, 40026, 40102, 40027, 40226, 40028, 40031, 40227, 40022}, false);
  enable({40023}, true);
  enable({40025, 40037, 40110, 40151, 40034, 40158, 40006, 40100, 40101, 40162, 40123, 40163, 40035, 40020, 40154,
          40215},
         false);
}

// Drops the fit as a whole: the parameters in S.Pik, the picked range and peaks, and the session
// flags. The background points are not touched, so a command that wants them gone clears them
// itself.
void Clear_Profile_Fitting(Plot_State& S) {
  Peak_Fit_Parameters& P = S.Pik;
  P.Npeak = 0;
  P.Fit_Peaks.clear();
  P.Ang_init = P.Ang_fin = 0;
  P.Glb_Par = {};
  P.Glb_Flags = {};
  P.S_L = P.D_L = 0;
  P.Asym_Flags = {};
  P.d2tof = 0;
  S.Fit_Peak_List.clear();
  S.Fit_Range = {};
  Fit_Session& F = Fit_State();
  // Puts the cycle count back to 30, whatever was set for the last fit.
  F.Fit_Cycles = 30;
  F.Peak_Fit_Done = F.Auto_Peaks_Done = false;
}

void Set_Menus_Profiles(Plot_State& S, bool keep_fit) {
  S.Plot_Mode = "single";
  Show_Main_Toolbars(S, 30102, 30104);
  // With keep_fit the range, peaks and results survive the return to the single-profile menus, as
  // when the fit tool is closed.
  if (!keep_fit) Clear_Profile_Fitting(S);
  common_steps(S);
  enable({40014, 40016, 40015, 40157, 40009, 40122, 40044, 40021, 40149, 40124, 40115, 40105, 40102, 40023, 40025,
          40037, 40110, 40151, 40034, 40006, 40162, 40163, 40035, 40020, 40024, 40091, 40120, 40154, 40215},
         true);
  enable({40141, 40113, 40026, 40027, 40226, 40028, 40031, 40227, 40125, 40022, 40158, 40100, 40101, 40123}, false);
  Set_Xspace_Menu(S);
}

void Set_Menus_Graph2D(Plot_State& S, bool log) {
  // The logarithmic variant differs only in its mode word; toolbars and commands are the same.
  S.Plot_Mode = log ? "multi_log" : "multi";
  Show_Main_Toolbars(S, 30103, 30104);
  common_steps(S);
  enable({40014, 40016, 40015, 40157, 40009, 40122, 40044, 40021, 40141, 40149, 40124, 40115, 40105, 40026, 40102,
          40027, 40226, 40028, 40031, 40227, 40125, 40022, 40023, 40025, 40037, 40110, 40151, 40034, 40158, 40006,
          40100, 40101, 40162, 40123, 40163, 40035, 40020, 40120, 40154, 40215},
         true);
  enable({40113, 40024, 40095, 40099, 40150, 40091}, false);
  Set_Xspace_Menu(S);
}

// The number passed is the command of the mode itself, which series_mode greys. The last argument
// says whether 40225 and 40224 are greyed too.
void Set_Menus_Graph3DSurf(Plot_State& S) { series_mode(S, "graph3dsurf", 40125, true); }
void Set_Menus_Graph3D(Plot_State& S) { series_mode(S, "graph3d", 40028, true); }
void Set_Menus_Graph2DContour(Plot_State& S) { series_mode(S, "graph2dcontour", 40031, false); }
void Set_Menus_Graph2DContour_Log(Plot_State& S) { series_mode(S, "graph2dcontour_log", 40227, false); }

void Reset_Menus(Plot_State& S) {
  // Has to come first: it sets the mode word to "calculation" and turns mouse messages on, both of
  // which are undone further down.
  Set_Menus_Edit_Mode(S, 0);
  S.MoveMode = 0;
  S.Zoom_Active = false;
  S.Plot_Mode = "none";
  Show_Main_Toolbars(S, 30101, 0);
  // No profile loaded: the list empty, no profile result.
  S.ProfilePat.clear();
  S.ProfilePRF.clear();
  S.Selection_Marks.clear();
  // The count goes to 0 together with the lists, since other code tests nperfiles before reading
  // their first entry.
  S.nperfiles = 0;
  S.ProfilePRFloaded = false;
  S.ProfilePRFactive = 0;
  S.Xspace = {};
  S.XSpace_Mixed = false;
  wkit::WCursorShape(wkit::CursorShape::Arrow);
  // Only the mode word: the other parts keep what they show.
  wkit::status_bar_text(0, 5, S.Plot_Mode);
  // Without a plot there is nothing to click on, so the move and press messages that common_steps
  // enabled are turned off again.
  wkit::WMessageEnable(wkit::MessageKind::MouseMove, false);
  wkit::WMessageEnable(wkit::MessageKind::ButtonUp, false);
  wkit::WMessageEnable(wkit::MessageKind::ButtonDown, false);
  // These four were greyed by the edit-mode call, so they must be enabled after it.
  enable({40014, 40016, 40015, 40157}, true);
  enable({40009, 40122, 40044, 40021, 40141, 40149, 40124, 40115, 40105, 40113, 40026, 40102, 40027, 40226, 40028,
          40031, 40227, 40125, 40022, 40023, 40025, 40037, 40110, 40151, 40034, 40158},
         false);
  enable({40006}, true);
  enable({40042, 40043, 40017, 40089, 40081, 40087, 40088, 40100, 40101, 40162, 40123, 40163, 40035, 40020, 40024,
          40091, 40120, 40154, 40215},
         false);
}

}  // namespace cardomex
