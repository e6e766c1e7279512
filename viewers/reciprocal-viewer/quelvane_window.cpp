// The main window of quelvane: settings file, menu and toolbar commands,
// status bar, editor, printing and export, and the message loop.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/os.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "kits/wkit/wkit_graphics.h"
#include "viewers/reciprocal-viewer/quelvane_window.h"
#include "lib/maths/strings/text_helpers.h"

namespace quelvane {

namespace {

const char* const Usage_Text =
    "Usage: quelvane [FOLDER/FILE]: the folder of the argument becomes the working folder; the file itself is "
    "not opened (File > Open opens an input file)\n";

// Copies the collected text to the output pane line by line, then empties the stream. The emptying
// matters because Open_File flushes the same stream more than once; without it earlier lines would
// be shown again.
void Flush_Output(std::ostringstream& out) {
  std::istringstream in(out.str());
  for (std::string l; std::getline(in, l);) wkit::text_pane_append(l);
  out.str("");
}

void Set_State(int id, wkit::MenuState st, bool on) {
  wkit::WMenuSetState(id, st, on ? 1 : 0);
  wkit::clear_error();  // a button of a toolbar not shown now
}

// The second toolbar: 30102 in 2-D, 30103 in 3-D, none without a view.
void Second_Toolbar(Frame_State& F, int resource) {
  // Asking for the toolbar already shown does nothing, which avoids needless resizing. Otherwise
  // the old one is removed before the new one is added, and resource 0 means that none follows.
  if (F.second_toolbar == resource) return;
  if (F.second_toolbar) wkit::remove_toolbar(F.second_toolbar, 0);
  F.second_toolbar = resource;
  if (resource) wkit::toolbar_in_new_row(resource, 0);
  wkit::clear_error();
  wkit::process_events();  // the panes take their new sizes before the plot is fitted
}

// Right-aligns the number in at least width characters: fixed(5.4, 12, 4) gives six blanks and
// "5.4000". snprintf bounds the result to the 31 characters that fit in the buffer.
std::string fixed(float v, int width, int decimals) {
  char b[32];
  std::snprintf(b, sizeof b, "%*.*f", width, decimals, v);
  return b;
}

void Clear_Error(Frame_State& F) { F.V.Viewer_Error = 0; }

// Keeps only the name without its folder, so Open_File reads it relative to the current folder.
// After a cancelled selection the name is empty, which Menu_Command takes as the sign not to open
// anything.
void Select_Input_File(Frame_State& F) {
  std::string path = platform::current_directory() + "/*.tkr";
  if (!wkit::WSelectFile("Reciprocal Space Visualizer File|*.tkr|", wkit::SelectOption::MustExist, path,
                         "Quelvane Files")) {
    F.input_file_name.clear();
    return;
  }
  F.input_file_name = platform::file_name_part(path);
}

// Shared by Open_File and Show_3D_Command. It leaves exactly one mouse mode on, rotation about X
// and Y; Mouse_Mode_Command changes it later.
void Enter_3D(Frame_State& F) {
  F.view_2d = false, F.view_3d = true;
  Second_Toolbar(F, 30103);
  F.mouse_rotate_xy = true;
  F.mouse_rotate_z = F.mouse_translate = F.mouse_zoom_mode = false;
}

void Show_2D_Command(Frame_State& F) {
  // The plane view exists only for data with Dif_Geom equal to -1, the same test by which
  // Sync_Menus enables the item. Plane_Basis is not touched, so the plane last chosen comes back.
  if (F.view_2d || F.V.Dif_Geom != -1) return;
  F.view_2d = true, F.view_3d = false;
  Second_Toolbar(F, 30102);
  if (F.V.Ref_Obs.NRef > 0) F.show_observed = true;
  Recompute_Plane(F);
}

// Generates the lattice points without an orientation argument, unlike Recompute_3D_View. Enter_3D
// comes first because its toolbar change resizes the panes, and Fit_Plot_To_Window needs the final
// size.
void Show_3D_Command(Frame_State& F) {
  if (F.view_3d) return;
  Enter_3D(F);
  Clear_Error(F);
  Estimate_Lattice_Points(F.V);
  Set_Cell_Axes(F.V);
  F.zoom = 1.0f;  // the points are new; the translation stays
  Show_Messages(F);
  if (F.V.Ref_Obs.NRef > 0) F.show_observed = true;
  Select_Window_Drawing(F);
  Fit_Plot_To_Window(F);
  Draw_3D_View(F);
}

void View_Axis_Command(Frame_State& F, int axis) {
  // For each axis, the two index vectors spanning the plane seen along it. Axis 1 (a*) gets 0 1 0
  // and 0 0 1; axis 3 (c*) gets 1 0 0 and 0 1 0, the same plane that Open_File starts with.
  static const std::array<std::array<Vec3, 2>, 3> kBasis{{{Vec3{0, 1, 0}, Vec3{0, 0, 1}},
                                                           {Vec3{1, 0, 0}, Vec3{0, 0, 1}},
                                                           {Vec3{1, 0, 0}, Vec3{0, 1, 0}}}};
  // Choosing the axis already shown is ignored, except when a zone plane is on display: view_axis
  // still holds the axis from before the zone, and the basis must then be put back.
  if (!F.view_2d || (F.view_axis == axis && !F.zone_chosen)) return;
  F.zone_chosen = false;
  F.V.Plane_Basis = kBasis[static_cast<std::size_t>(axis - 1)];
  F.view_axis = axis;
  Recompute_Plane(F);
}

void View_Zone_Command(Frame_State& F) {
  if (!F.view_2d) return;
  // zone_chosen has to be still true at this call. If view_axis is already 3, the guard in
  // View_Axis_Command would otherwise return without restoring the plane; that function clears the
  // flag itself.
  if (F.zone_chosen) return View_Axis_Command(F, 3);  // back to c* whatever its mark says
  // The item is checked, layers and 40109 greyed before the dialog, so also
  // after Cancel; the first cell's lattice is cleared, the 2-D net
  // (show_cell) stays as it was.
  F.zone_chosen = true;
  F.cell_shown[0] = false;
  // A result of 0 means the direction was accepted, and its two integer basis vectors become the
  // plane. With another result Plane_Basis stays as it was and the plane is only fitted and drawn
  // again.
  if (Zone_Axis_Dialog(F) == 0) {
    F.V.Plane_Basis = {Vec3{float(F.zone_basis1[0]), float(F.zone_basis1[1]), float(F.zone_basis1[2])},
                       Vec3{float(F.zone_basis2[0]), float(F.zone_basis2[1]), float(F.zone_basis2[2])}};
    Clear_Error(F);
    Estimate_Plane_Reflections(F.V, F.V.Plane_Basis[0], F.V.Plane_Basis[1], F.V.D_min);
    Show_Messages(F);
    if (F.V.Viewer_Error == -1) return;
  }
  Sync_Menus(F);
  Select_Window_Drawing(F);
  Fit_Plot_To_Window(F);
  Draw_Plane(F);
}

// Moves one layer along the axis of view and stops at the ends of Hkl_Range. With a range of -4 to
// 4, a step up from 4 stays at 4. The plot is not fitted again, so the scale is the same from
// layer to layer.
void Layer_Step_Command(Frame_State& F, int step) {
  if (!F.view_2d || F.zone_chosen || F.view_axis < 1 || F.view_axis > 3) return;
  const auto a = static_cast<std::size_t>(F.view_axis - 1);
  const auto& r = F.V.Hkl_Range[a];
  F.layer[a] = step > 0 ? std::min(F.layer[a] + 1, r[1]) : std::max(F.layer[a] - 1, r[0]);
  Select_Window_Drawing(F);
  Draw_Plane(F);
}

// Draws nothing when neither view is active. Repaint_View differs in that it then draws the start
// screen.
void Redraw_View(Frame_State& F) {
  Select_Window_Drawing(F);
  if (F.view_3d) Draw_3D_View(F);
  else if (F.view_2d) Draw_Plane(F);
}

void Toggle_Command(Frame_State& F, int id) {
  if (!File_Open(F)) return;
  switch (id) {
    case Cmd_Observed: F.show_observed = !F.show_observed; break;
    case Cmd_Absences: F.show_absences = !F.show_absences; break;
    case Cmd_Show_Circles: F.show_circles = !F.show_circles; break;
    case Cmd_Show_Cell:
      F.show_cell = !F.show_cell;
      // In 3-D the switch also drives the lattice of the first cell and the settings dialog 106:
      // turning it on opens the dialog, turning it off unloads it. In 2-D only show_cell changes.
      if (F.view_3d) {
        F.cell_shown[0] = F.show_cell;
        F.cell_dialog_open = F.show_cell;
        if (F.show_cell) Show_Cells_Settings(F);
        else wkit::WDialogUnload(106);
      }
      break;
  }
  Redraw_View(F);
}

void Mouse_Mode_Command(Frame_State& F, int id) {
  if (!F.view_3d) return;
  // The four flags are set from one id, so exactly one mode is on afterwards. Cmd_New_Centre is an
  // action rather than a mode: it returns to X/Y rotation and removes the shift of the plot.
  F.mouse_rotate_xy = id == Cmd_Rotate_XY || id == Cmd_New_Centre;
  F.mouse_rotate_z = id == Cmd_Rotate_Z;
  F.mouse_zoom_mode = id == Cmd_Zoom;
  F.mouse_translate = id == Cmd_Translate;
  if (id == Cmd_New_Centre) {
    F.plot_shift_x = F.plot_shift_y = 0.0f;
    Redraw_View(F);
  }
}

// The cell boxes lose the zoom: the points are generated afresh.
void Unzoom_Cell_Box(Frame_State& F) {
  // Divides the zoom out of every box coordinate: at zoom 2 a value of 0.6 becomes 0.3. Setting
  // zoom to 1 afterwards makes a second call harmless, since it then divides by 1. zoom must not
  // be 0.
  for (auto& cell : F.V.Cell_Axes_View)
    for (auto& v : cell)
      for (float& x : v) x /= F.zoom;
  F.zoom = 1.0f;
}

void Recompute(Frame_State& F) {
  if (F.view_2d) Recompute_Plane(F);
  else if (F.view_3d) Recompute_3D_View(F);
}

// The dialogs run also before a file is open; only the views are redrawn.
void Settings_Dialog_Command(Frame_State& F, int id) {
  switch (id) {
    case Cmd_Circles: {
      const float old = F.V.D_min;
      Resolution_Circles_Dialog(F);
      if (!F.view_2d) return;
      // Reflections are selected by D_min, so they are estimated again only when it moved by more
      // than 0.01. From 1.00 to 1.20 the plane is recomputed; from 1.00 to 1.005 it is only
      // redrawn, which is enough for changed circles.
      if (std::fabs(F.V.D_min - old) > 0.01f) Recompute_Plane(F);
      else Redraw_View(F);
      return;
    }
    case Cmd_Cells:
      if (Unit_Cells_Dialog(F) == 0) Recompute(F);
      return;
    case Cmd_Space_Group:
      if (Space_Group_Dialog(F) == 0) Recompute(F);
      return;
    case Cmd_D_Min: {
      const int r = D_Min_Dialog(F);
      // The result is kept in r so that the zoom is taken out before Recompute generates points;
      // points and cell box then start from the same scale. The XYZ limits below follow the same
      // order.
      Unzoom_Cell_Box(F);
      if (r == 0) Recompute(F);
      return;
    }
    case Cmd_XYZ_Limits: {
      const int r = XYZ_Limits_Dialog(F);
      Unzoom_Cell_Box(F);
      if (r == 0) Recompute(F);
      return;
    }
    case Cmd_ED_Planes:
      if (F.V.Elec_Mode && F.V.N_ED_Planes > 0) {
        Show_ED_Planes_Table(F);
        F.ed_dialog_open = true;
      }
      return;
    case Cmd_Dynamic_Cell: Open_Dynamic_Cell_Dialog(F); return;
    case Cmd_Find_Cell: {
      std::ostringstream out;
      // Out points to a stream local to this case, so it is set back to null below before the
      // stream ends. Any new way out of this block must do the same.
      F.V.Out = &out;
      // The hook lets the windows be served while the search runs. It is cleared directly after
      // the search, before its output and messages are shown.
      platform::set_busy_hook([] { wkit::serve_while_busy(); });
      const bool found = Determine_Unit_Cell(F.V);
      platform::clear_busy_hook();
      Flush_Output(out);
      F.V.Out = nullptr;
      Show_Messages(F);
      // The cells found are listed; cell 1 and the picture stay as they were.
      if (!found) Error_Message(" Problem! The unit cell has not been determined! ");
      return;
    }
  }
}

// ---- Editor, printing and export

void Open_Editor_Child(const std::string& file) {
  const int w = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu | wkit::WindowOption::Resizable,
                                      wkit::DefaultPosition, wkit::DefaultPosition, 700, 500, "Quelvane ASCII Editor");
  if (w < 0) return Error_Message("The editor window cannot be opened: " + wkit::error_text());
  // WEditFile is given no window, so the new child is selected before the file is loaded. If
  // loading fails, the error is reported and the child window stays open.
  wkit::WindowSelect(w);
  if (!wkit::WEditFile(file, wkit::EditorOption::None, wkit::EditorFont::Fixed))
    Error_Message("The file " + file + " cannot be edited: " + wkit::error_text());
}

void Edit_Any_File_Command(Frame_State& F) {
  // The selector starts from the file chosen last time. A cancelled or blank choice leaves
  // edit_file_name unchanged, so the next call offers the same file again.
  std::string path = F.edit_file_name;
  const std::string here = platform::current_directory();
  const bool chosen = wkit::WSelectFile("All files|*.*|", wkit::SelectOption::MustExist, path, "Editing-a-File");
  platform::change_directory(here);  // this selector leaves the folder as it was
  if (!chosen || text::strip(path, " \t\r").empty()) return;
  F.edit_file_name = path;
  Open_Editor_Child(path);
}

// Prints or writes the view shown to the hardcopy device.
void Hardcopy_View(Frame_State& F, wkit::HardcopyDevice device, const std::string& file) {
  // The screen routines Draw_3D_View and Draw_Plane also draw the hardcopy; what differs is the
  // device opened around them. Device, options and file name are therefore set before
  // hardcopy_open, and the window is selected and repainted after hardcopy_close. The closing
  // message appears only when a file name was given.
  Select_Window_Drawing(F);
  wkit::hardcopy_select(device);
  wkit::hardcopy_option(5, 2);  // landscape
  if (device == wkit::HardcopyDevice::Metafile) wkit::hardcopy_option(27, 2);
  wkit::hardcopy_file(file);
  if (!wkit::hardcopy_open()) return;
  if (F.view_3d) Draw_3D_View(F);
  else Draw_Plane(F);
  if (wkit::hardcopy_close('S') && !file.empty()) wkit::text_pane_append(" => Plot written to " + file);
  Select_Window_Drawing(F);
  Repaint_View(F);
}

void Print_Plot_Command(Frame_State& F) {
  if (!File_Open(F)) return;
  std::string file;
  if (!wkit::WHardcopyOptions(file)) return;
  Hardcopy_View(F, wkit::HardcopyDevice::Printer, file);
}

void Export_Command(Frame_State& F, bool postscript) {
  if (!File_Open(F) || F.export_base_name.empty()) return;
  // The base name is the stem of the input file, set by Open_File. The PostScript name is used as
  // composed, whereas the metafile name below is whatever export_name returns.
  if (postscript) return Hardcopy_View(F, wkit::HardcopyDevice::PostScript, F.export_base_name + ".ps");
  Hardcopy_View(F, wkit::HardcopyDevice::Metafile,
                wkit::export_name(F.export_base_name + ".emf", wkit::ExportKind::Metafile));
}

void Show_About_Box() {
  if (!wkit::WDialogLoad(122)) return;
  wkit::WDialogPutString(1180, "02.00");
  wkit::WDialogPutString(1181, "June - 2013");
  // The dialog is modal, so the call returns once the box is closed and the dialog can be unloaded
  // straight after.
  wkit::WDialogShow(wkit::DefaultPosition, wkit::DefaultPosition, wkit::DialogMode::Modal);
  wkit::WDialogUnload(122);
}

}  // namespace

// ---- State

void Init_Frame(Frame_State& F) {
  // Sets what lasts for the whole run: the colour tables and the cell ranges, three pairs of -3
  // and 3 for each cell. Reset_Viewer_State, called last, does not touch these, so they survive
  // opening and closing files. Each table length is repeated in its loop below.
  static const unsigned kInt[20][3] = {{0, 255, 0},     {0, 0, 251},     {23, 23, 255},   {62, 62, 255},  {31, 131, 184},
                                       {78, 176, 214},  {128, 128, 255}, {3, 222, 222},   {103, 254, 213}, {10, 245, 169},
                                       {10, 245, 128},  {16, 248, 33},   {135, 222, 18},  {199, 247, 53}, {234, 234, 0},
                                       {255, 255, 0},   {255, 62, 62},   {255, 60, 60},   {255, 0, 0},    {223, 0, 0}};
  static const unsigned kCell[9][3] = {{0, 0, 255}, {255, 0, 0},   {0, 255, 0}, {255, 255, 0}, {0, 255, 255},
                                       {255, 0, 255}, {0, 0, 191}, {0, 0, 251}, {3, 222, 222}};
  static const unsigned kCircle[10][3] = {{0, 0, 255},   {0, 128, 255}, {0, 255, 255}, {128, 255, 128}, {0, 255, 64},
                                          {255, 128, 0}, {255, 0, 0},   {255, 255, 0}, {0, 0, 0},       {255, 255, 255}};
  for (int i = 0; i < 20; ++i) F.intensity_colours[i] = rgb(kInt[i][0], kInt[i][1], kInt[i][2]);
  for (int i = 0; i < 9; ++i) F.cell_colours[i] = rgb(kCell[i][0], kCell[i][1], kCell[i][2]);
  for (int i = 0; i < 10; ++i) F.circle_colours[i] = rgb(kCircle[i][0], kCircle[i][1], kCircle[i][2]);
  for (auto& c : F.cell_ranges) c = {-3, 3, -3, 3, -3, 3};
  Reset_Viewer_State(F);
}

// Returns the frame to the state without a file. File names, window numbers, the toolbar number,
// colours and cell ranges are left alone, so callers deal with those. It empties F.V first, which
// is why Open_File calls it before moving the new data in.
void Reset_Viewer_State(Frame_State& F) {
  Close_Viewer(F.V);
  F.view_2d = F.view_3d = false;
  F.view_axis = 0;
  F.zone_chosen = false;
  F.layer = {};
  F.show_observed = F.show_absences = F.show_circles = F.show_cell = false;
  F.cell_shown = {};
  F.cell_moves = {true, true, true};
  F.cell_dialog_open = F.ed_dialog_open = false;
  F.circles.clear();
  F.mouse_rotate_xy = F.mouse_rotate_z = F.mouse_translate = F.mouse_zoom_mode = false;
  F.dragging = false;
  F.plot_scale = 1.0f, F.plot_shift_x = F.plot_shift_y = 0.0f, F.zoom = 1.0f;
  F.orientation = F.axes_matrix = Mat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  F.detail_elevation = 22.5f, F.detail_azimuth = 0.0f;
  F.title.clear();
  F.limits = {};
}

// A file counts as open when one of the views is active. There is no separate flag, so code that
// opens a file must set a view and code that closes it must clear both.
bool File_Open(const Frame_State& F) { return F.view_2d || F.view_3d; }

void Error_Message(const std::string& text) {
  wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1, text, "Error Message");
}

// Shows one box per message, then empties the list so that the next call does not repeat them.
void Show_Messages(Frame_State& F) {
  for (const auto& m : F.V.Messages) Error_Message(m);
  F.V.Messages.clear();
}

// Derives every enabled state and check mark from the frame state, and changes none of that state.
// Menu_Command calls it after each command, so handlers need only set their flags.
void Sync_Menus(const Frame_State& F) {
  using wkit::MenuState;
  const bool open = File_Open(F), plane = F.view_2d, space = F.view_3d;
  // Without a file only Close, Print and the two views are greyed; the other
  // commands run on the state as it is.
  for (int id : {Cmd_Close, Cmd_Print, Cmd_3D}) Set_State(id, MenuState::Enabled, open);
  Set_State(Cmd_2D, MenuState::Enabled, open && F.V.Dif_Geom == -1);
  for (int id : {Cmd_Export_PS, Cmd_Export_Metafile, Cmd_Edit_Input, Cmd_Observed, Cmd_Circles, Cmd_Cells,
                 Cmd_Space_Group, Cmd_D_Min, Cmd_XYZ_Limits, Cmd_Dynamic_Cell, Cmd_IObs, Cmd_ICalc, Cmd_IDiff,
                 Cmd_View_A, Cmd_View_B, Cmd_View_C, Cmd_View_Zone, Cmd_Absences, Cmd_Show_Circles, Cmd_Rotate_XY,
                 Cmd_Rotate_Z, Cmd_Translate, Cmd_Zoom, Cmd_New_Centre, Cmd_Find_Cell})
    Set_State(id, MenuState::Enabled, true);
  // A zone plane has no layers and no net; they come back with a*, b* or c*.
  for (int id : {Cmd_Layer_Up, Cmd_Layer_Down, Cmd_Show_Cell}) Set_State(id, MenuState::Enabled, !F.zone_chosen);
  // Plain data has no electron-diffraction planes.
  Set_State(Cmd_ED_Planes, MenuState::Enabled, !open || F.V.Dif_Geom != -1);

  Set_State(Cmd_2D, MenuState::Checked, plane);
  Set_State(Cmd_3D, MenuState::Checked, space);
  // The axis marks go out while a zone plane is shown, although view_axis still remembers the last
  // axis; at most one of the four direction marks is set.
  const bool axis = plane && !F.zone_chosen;
  Set_State(Cmd_View_A, MenuState::Checked, axis && F.view_axis == 1);
  Set_State(Cmd_View_B, MenuState::Checked, axis && F.view_axis == 2);
  Set_State(Cmd_View_C, MenuState::Checked, axis && F.view_axis == 3);
  Set_State(Cmd_View_Zone, MenuState::Checked, plane && F.zone_chosen);
  Set_State(Cmd_Observed, MenuState::Checked, F.show_observed);
  Set_State(Cmd_Absences, MenuState::Checked, F.show_absences);
  Set_State(Cmd_Show_Circles, MenuState::Checked, F.show_circles);
  Set_State(Cmd_Show_Cell, MenuState::Checked, F.show_cell && !F.zone_chosen);
  Set_State(Cmd_IObs, MenuState::Checked, open && F.V.Int_Choice == 0);
  Set_State(Cmd_ICalc, MenuState::Checked, open && F.V.Int_Choice == 1);
  Set_State(Cmd_IDiff, MenuState::Checked, open && F.V.Int_Choice == 2);
  Set_State(Cmd_Rotate_XY, MenuState::Checked, F.mouse_rotate_xy);
  Set_State(Cmd_Rotate_Z, MenuState::Checked, F.mouse_rotate_z);
  Set_State(Cmd_Translate, MenuState::Checked, F.mouse_translate);
  Set_State(Cmd_Zoom, MenuState::Checked, F.mouse_zoom_mode);
}

// ---- Status bar

void Show_Cell_Status(const Frame_State& F) {
  // Lengths take 12 characters with 4 decimals, angles 8 with 2, so a length of 5.4 ends in
  // "5.4000" and an angle of 90 in "90.00". The padding separates the numbers; only the leading
  // blanks are stripped.
  const auto& c = F.V.Cells[0];
  std::string t;
  for (int i = 0; i < 3; ++i) t += fixed(c.Cell_Len[i], 12, 4);
  for (int i = 0; i < 3; ++i) t += fixed(c.Cell_Ang[i], 8, 2);
  wkit::status_bar_text(0, 2, text::strip(t, " \t\r"));
}

void Show_Space_Group_Status(const Frame_State& F) {
  // Prefers the Hermann-Mauguin symbol, falls back to the Hall symbol when that is blank, and
  // shows "Unknown" when both are.
  std::string t = text::strip(F.V.Space_Group.HM_Symbol, " \t\r");
  if (t.empty()) t = text::strip(F.V.Space_Group.Hall_Symbol, " \t\r");
  if (t.empty()) t = "Unknown";
  wkit::status_bar_text(0, 4, t);
}

void Show_HKL_Status(const IVec3& h) {
  wkit::status_bar_text(0, 6, std::to_string(h[0]) + "  " + std::to_string(h[1]) + "  " + std::to_string(h[2]));
}

// ---- Open and Close

// The modeless dialogs show the data of the file they were opened with.
static void Unload_Modeless_Dialogs(Frame_State& F) {
  for (int d : {106, 112, 115}) wkit::WDialogUnload(d);
  wkit::clear_error();
  F.dynamic_dialog_open = F.cell_dialog_open = F.ed_dialog_open = false;
}

// Returns false only when reading fails. A file that was read but has no reflections on the
// starting plane still counts as open and gives true.
bool Open_File(Frame_State& F, const std::string& name) {
  F.input_file_name = name;
  // The file is read into a fresh state; a failed Open keeps the file shown.
  Viewer_State next;
  std::ostringstream out;
  next.Out = &out;
  next.Busy = [](bool on) { wkit::WCursorShape(on ? wkit::CursorShape::Wait : wkit::CursorShape::Arrow); };
  next.Input_File = name;
  Read_Viewer_File(next);
  Flush_Output(out);
  // Out points to the local stream. It is cleared before next is moved into F.V, set again for the
  // estimates below, and cleared on both remaining ways out, so that F.V never keeps a pointer to
  // a stream that has ended.
  next.Out = nullptr;
  if (next.Viewer_Error == -1) {
    // Only the messages are taken over from the failed reading, because Show_Messages works on
    // F.V. The data and the view flags of the file on display are not touched.
    F.V.Messages = std::move(next.Messages);
    Show_Messages(F);
    return false;
  }
  // The order matters: dialogs showing the old data go first, then the old state is cleared, and
  // only then is the new data moved in. Resetting after the move would wipe what was just read.
  Unload_Modeless_Dialogs(F);
  Reset_Viewer_State(F);
  F.V = std::move(next);
  F.input_file_name = name;
  F.export_base_name = platform::file_stem(name);
  // A generated list has no observations: its calculated intensities are shown.
  F.V.Int_Choice = F.V.Ref_Obs_Read ? 0 : 1;
  Show_Cell_Status(F);
  Show_Space_Group_Status(F);
  F.V.Out = &out;
  if (F.V.Dif_Geom == -1) {
    F.view_2d = true, F.view_3d = false;
    Second_Toolbar(F, 30102);
    // The basis 1 0 0 and 0 1 0 belongs to axis 3 in View_Axis_Command, so it has to be set
    // together with view_axis.
    F.V.Plane_Basis = {Vec3{1, 0, 0}, Vec3{0, 1, 0}};
    F.view_axis = 3;
    Estimate_Plane_Reflections(F.V, F.V.Plane_Basis[0], F.V.Plane_Basis[1], F.V.D_min);
    if (F.V.Viewer_Error != 0) {
      // No reflections on the plane: its message, nothing fitted or drawn.
      Flush_Output(out);
      F.V.Out = nullptr;
      Show_Messages(F);
      Sync_Menus(F);
      return true;
    }
    // The ranges are set before the first layer is taken over. Layer_Step_Command later keeps the
    // layer of the chosen axis within Hkl_Range.
    Set_Index_Ranges(F.V);
    F.layer = F.V.Layer_Index;
    if (F.V.Ref_Obs.NRef > 0) F.show_observed = true;
  } else {
    Enter_3D(F);
    if (F.V.Elec_Mode) {
      F.show_observed = true;
      Set_ED_Points(F.V);
    } else {
      Spots_From_Angles(F.V);
    }
    Set_Cell_Axes(F.V);
    if (F.V.Ref_Obs.NRef > 0 || F.V.Have_Spots) F.show_observed = true;
  }
  Flush_Output(out);
  F.V.Out = nullptr;
  Show_Messages(F);
  Sync_Menus(F);
  Select_Window_Drawing(F);
  Fit_Plot_To_Window(F);
  if (F.view_2d) Draw_Plane(F);
  else Draw_3D_View(F);
  return true;
}

// Sync_Menus comes after the reset because it reads the cleared flags. Status parts 2, 4 and 6 are
// blanked, while the captions in 1, 3 and 5 remain.
void Close_File_Command(Frame_State& F) {
  F.input_file_name.clear();
  F.export_base_name.clear();
  Second_Toolbar(F, 0);
  for (int p : {2, 4, 6}) wkit::status_bar_text(0, p, " ");
  Unload_Modeless_Dialogs(F);
  Select_Window_Drawing(F);
  Reset_Viewer_State(F);
  Sync_Menus(F);
  Draw_Start_Screen();
}

// Estimates the reflections for the current Plane_Basis and D_min. The error is cleared first so
// that a code left by an earlier plane cannot stop this one; on -1 the picture is left as it is
// after the message.
void Recompute_Plane(Frame_State& F) {
  Clear_Error(F);
  Estimate_Plane_Reflections(F.V, F.V.Plane_Basis[0], F.V.Plane_Basis[1], F.V.D_min);
  Show_Messages(F);
  if (F.V.Viewer_Error == -1) return;
  Select_Window_Drawing(F);
  Fit_Plot_To_Window(F);
  Draw_Plane(F);
}

void Recompute_3D_View(Frame_State& F) {
  // The matrices are updated before F.orientation is handed to one of the three generators below.
  // Electron data is tested first, then angle data; anything else gets generated lattice points.
  Update_View_Matrix(F);
  Clear_Error(F);
  std::ostringstream out;
  F.V.Out = &out;
  if (F.V.Elec_Mode) Set_ED_Points(F.V, F.orientation);
  else if (F.V.Angles_Mode) Spots_From_Angles(F.V, F.orientation);
  else Estimate_Lattice_Points(F.V, F.orientation);  // the points keep the turn of the axes
  Flush_Output(out);
  F.V.Out = nullptr;
  Show_Messages(F);
  Select_Window_Drawing(F);
  Fit_Plot_To_Window(F);
  Draw_3D_View(F);
}

void Repaint_View(Frame_State& F) {
  Select_Window_Drawing(F);
  if (F.view_2d) Draw_Plane(F);
  else if (F.view_3d) Draw_3D_View(F);
  else Draw_Start_Screen();
}

void Menu_Command(Frame_State& F, int id) {
  // Cleared for each command and set only by Cmd_Exit. Viewer_Main reads it right after the call
  // to leave its loop.
  F.exit_requested = false;
  switch (id) {
    case Cmd_About: Show_About_Box(); break;
    case Cmd_Open:
      Select_Input_File(F);
      if (!F.input_file_name.empty()) Open_File(F, F.input_file_name);
      break;
    case Cmd_Close: Close_File_Command(F); break;
    case Cmd_Export_PS: Export_Command(F, true); break;
    case Cmd_Export_Metafile: Export_Command(F, false); break;
    case Cmd_Print: Print_Plot_Command(F); break;
    case Cmd_Edit_Any: Edit_Any_File_Command(F); break;
    case Cmd_Edit_Input:
      if (!F.input_file_name.empty()) Open_Editor_Child(F.input_file_name);
      break;
    case Cmd_IObs:
    case Cmd_ICalc:
    case Cmd_IDiff:
      if (!File_Open(F)) break;
      F.V.Int_Choice = id == Cmd_IObs ? 0 : id == Cmd_ICalc ? 1 : 2;
      // Generated lattice points are computed again for the new intensity choice. Electron and
      // angle data, like the plane view, are only redrawn.
      if (F.view_3d && !F.V.Elec_Mode && !F.V.Angles_Mode) Recompute_3D_View(F);
      else Redraw_View(F);
      break;
    case Cmd_View_A: View_Axis_Command(F, 1); break;
    case Cmd_View_B: View_Axis_Command(F, 2); break;
    case Cmd_View_C: View_Axis_Command(F, 3); break;
    case Cmd_View_Zone: View_Zone_Command(F); break;
    case Cmd_Layer_Up: Layer_Step_Command(F, 1); break;
    case Cmd_Layer_Down: Layer_Step_Command(F, -1); break;
    case Cmd_Observed:
    case Cmd_Absences:
    case Cmd_Show_Circles:
    case Cmd_Show_Cell: Toggle_Command(F, id); break;
    // The file test stands here and in the next case because Show_3D_Command itself checks only
    // whether the 3-D view is already on.
    case Cmd_2D: if (File_Open(F)) Show_2D_Command(F); break;
    case Cmd_3D: if (File_Open(F)) Show_3D_Command(F); break;
    case Cmd_Rotate_XY:
    case Cmd_Rotate_Z:
    case Cmd_Zoom:
    case Cmd_Translate:
    case Cmd_New_Centre: Mouse_Mode_Command(F, id); break;
    case Cmd_Circles:
    case Cmd_Cells:
    case Cmd_Space_Group:
    case Cmd_D_Min:
    case Cmd_ED_Planes:
    case Cmd_Dynamic_Cell:
    case Cmd_XYZ_Limits:
    case Cmd_Find_Cell: Settings_Dialog_Command(F, id); break;
    case Cmd_Exit: F.exit_requested = true; break;
    default: break;  // help, the list of reflections and the rest do nothing
  }
  Sync_Menus(F);
}

// ---- Settings file

std::string Settings_Folder(const std::string& text) {
  // Takes what follows the first '=': "LastDirectory = /data/run1" gives "/data/run1". A folder
  // name that itself contains '=' comes back whole. A line without '=' is returned entire, key
  // included.
  const auto eq = text.find('=');
  return text::strip(eq == std::string::npos ? text : text.substr(eq + 1), " \t\r");
}

void Read_Settings_File(Frame_State& F) {
  const std::string home = platform::get_env("HOME").value_or("");
  F.settings_path = home + "/.qmx/quel.set";
  // Recorded before any saved folder is entered, since Write_Settings_File returns to it at the
  // end.
  F.start_directory = platform::current_directory();
  std::ifstream in(F.settings_path);
  // Whole lines, so that long folder names come back whole.
  for (std::string line; in && std::getline(in, line);) {
    line = text::strip(line, " \t\r");
    if (line.empty() || line[0] == '!') continue;
    // Only the first five letters, in lower case, identify the key, so "LastDirectory" and
    // "LASTDIR" both match. Blank lines and lines starting with '!' are skipped, and a missing
    // file simply leaves the loop unentered.
    std::string key = line.substr(0, 5);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key != "lastd") continue;
    F.last_directory = Settings_Folder(line);
    if (!F.last_directory.empty()) platform::change_directory(F.last_directory);
  }
}

void Write_Settings_File(Frame_State& F) {
  const std::string home = platform::get_env("HOME").value_or("");
  if (home.empty()) return;
  platform::make_directory(home + "/.qmx");
  F.settings_path = home + "/.qmx/quel.set";
  // The folder in use is noted before the change back to the starting folder below; the other way
  // round the starting folder would be saved each time.
  F.last_directory = platform::current_directory();
  std::string why;
  // The text matches what Read_Settings_File expects: a '!' line that it skips and an indented key
  // line that it strips. A failed write is reported on standard error and does not change the exit
  // code.
  if (!platform::replace_file(F.settings_path, "! Last Working Directory \n  LastDirectory = " + F.last_directory + "\n   \n",
                              &why))
    std::cerr << "quelvane: cannot write " << F.settings_path << ": " << why << "\n";
  if (!F.start_directory.empty()) platform::change_directory(F.start_directory);
}

// ---- Main routine

int Viewer_Main(Frame_State& F, const std::vector<std::string>& args) {
  if (const std::string bad = platform::unknown_option(args); !bad.empty()) {
    std::cout << platform::unknown_option_line("quelvane", bad) << "\n" << Usage_Text;
    return 1;
  }
  // Read before the argument is looked at, so that a folder given on the command line overrides
  // the saved one.
  Read_Settings_File(F);
  // The folder of the first argument becomes current; the file is opened by Open.
  if (!args.empty()) {
    if (!platform::file_name_part(args[0]).empty())
      std::cout << "quelvane: " << args[0] << " is not opened: its folder becomes the working folder; "
                << "open the file with File > Open\n";
    const std::string a = args[0].substr(0, 512);
    const auto sep = a.find_last_of('/');
    // "/data/run1/a.tkr" makes /data/run1 current. A plain "a.tkr" has no separator and "/a.tkr"
    // has it at position 0; both leave the folder unchanged.
    if (sep != std::string::npos && sep > 0) platform::change_directory(a.substr(0, sep));
  }
  if (!wkit::WInitialise()) {
    std::cerr << "quelvane: no display\n";
    return 1;
  }
  Register_Tables();
  Init_Frame(F);
  using wkit::WindowOption;
  if (!wkit::WindowOpen(WindowOption::SystemMenu | WindowOption::MinButton | WindowOption::MaxButton |
                            WindowOption::Resizable,
                        wkit::DefaultPosition, wkit::DefaultPosition, 900, 760, 30001,
                        "Reciprocal Space Visualizer Program"))
    return 1;
  wkit::WMenuToolbar(30101, 0);
  wkit::clear_error();
  // The output window above, the views below.
  const wkit::Panes panes = wkit::WindowSplit(wkit::SplitStyle::Stacked, 1, 4);
  // If the split yields no plot pane, the views go to window 0, the main window.
  F.plot_window = panes.plot >= 0 ? panes.plot : 0;
  // Seven parts in which captions alternate with values: texts 1, 3 and 5 are written once here,
  // while 2, 4 and 6 are filled by the status functions.
  wkit::status_bar_parts(0, {110, 330, 90, 110, 40, 110, -1}, {0, 1, 0, 1, 0, 1, 0});
  wkit::status_bar_text(0, 1, "Cell Parameters:");
  wkit::status_bar_text(0, 3, "Space group:");
  wkit::status_bar_text(0, 5, "HKL:");
  F.detail_window = -1;
  Sync_Menus(F);
  Select_Window_Drawing(F);
  Draw_Start_Screen();
  wkit::WMessageEnable(wkit::MessageKind::MouseMove, true);
  wkit::WMessageEnable(wkit::MessageKind::ButtonDown, true);
  wkit::WMessageEnable(wkit::MessageKind::ButtonUp, false);
  for (bool running = true; running;) {
    const wkit::Message m = wkit::wait_message();
    switch (m.kind) {
      case wkit::MessageKind::CloseRequest:
        // Window 0 is the main window, and closing it ends the loop. For a child window,
        // detail_window is set back to -1 if it was that one, so later Expose messages do not draw
        // into a closed window.
        if (m.window == 0) running = false;
        else {
          if (m.window == F.detail_window) F.detail_window = -1;
          wkit::WindowCloseChild(m.window);
        }
        break;
      case wkit::MessageKind::Expose:
        if (m.window == F.plot_window) Repaint_View(F);
        else if (m.window == F.detail_window) Draw_Detector_Profile(F, F.picked_hkl, F.detail_mode);
        break;
      case wkit::MessageKind::Resize:
        if (m.window == F.plot_window || m.window == 0) {
          Select_Window_Drawing(F);
          // Fitting needs a view, so without a file only the start screen is repainted at the new
          // size.
          if (File_Open(F)) Fit_Plot_To_Window(F);
          Repaint_View(F);
        }
        break;
      case wkit::MessageKind::Command:
        Menu_Command(F, m.value1);
        if (F.exit_requested) running = false;
        break;
      case wkit::MessageKind::ButtonDown: Mouse_Button_Down(F, m); break;
      case wkit::MessageKind::ButtonUp: Mouse_Button_Up(F, m); break;
      case wkit::MessageKind::MouseMove: Mouse_Move(F, m); break;
      case wkit::MessageKind::FieldChanged: Dialog_Field_Changed(F, m); break;
      case wkit::MessageKind::PushButton: Dialog_Button(F, m); break;
      default: break;
    }
  }
  // Both ways of ending the loop, the close request and the Exit command, arrive here, so the
  // settings are saved in either case. The early returns above do not write them.
  Write_Settings_File(F);
  wkit::WindowClose();
  return 0;
}

}  // namespace quelvane
