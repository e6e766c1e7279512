// The detector window: its start and end, the loop that dispatches its
// messages, the redraws after expose and resize, and the handlers of the
// panel (fields, buttons), of the toolbar and of the mouse.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "kits/wkit/wkit.h"
#include "lib/io/diffractometer_geometry/diffractometer_geometry.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot/detector/plot_detector.h"
#include "plot/shell/plot_dialog_ids.h"
#include "plot/engine/plot_graphics.h"

namespace cardomex {

namespace DI = Detector_Ids;

namespace ID = TELK_Instrument_Data;
namespace DG = TELK_Diffractometer_Geometry;
using fortran_io::nint;
using wkit::FieldState;

namespace {

// Messages from the kit carry their dialog in value2. The loop of Detector2D_Main compares it with
// this id, so buttons and fields of other dialogs do not reach the panel's handlers.
constexpr int Panel = DI::Panel;
// These fields make sense only with a numor read. They are greyed as a block when the window opens
// and when the read range is edited, and enabled again by Read_Numor_Range.
const std::vector<int> Numor_Fields{
    DI::First_Numor_Button, DI::Previous_Numor_Button,  DI::Next_Numor_Button,     DI::Last_Numor_Button,
    DI::Display_Numor,      DI::First_Frame_Button,     DI::Previous_Frame_Button, DI::Next_Frame_Button,
    DI::Last_Frame_Button,  DI::Strongest_Frame_Button, DI::Display_Frame,         DI::Header_Field,
    DI::Title_Field,        DI::Reflection_Field,       DI::Angles_Field,          DI::Frames_Field,
    DI::Wavelength_Field,   DI::Scan_Type_Field};

// Sets or clears the tick of the given menu items and nothing else. Exclusive choices are not kept
// here: the caller has to clear the ticks of the rival items itself.
void check(const std::vector<int>& items, bool on) {
  for (int c : items) wkit::WMenuSetState(c, wkit::MenuState::Checked, on ? 1 : 0);
}
// The cross-section and 3D commands use this tick as their on/off state, so it has to stay in step
// with Extra_Plot.
bool checked(int item) { return wkit::WMenuGetState(item, wkit::MenuState::Checked) == 1; }

// The parts of the bar count from 1 and Status from 0, so Status[0] goes to part 1 and Status[3]
// to part 4, matching the four widths set when the window opens. An empty text is sent as one
// blank.
void status(Detector_State& D) {
  for (int p = 0; p < 4; ++p)
    wkit::status_bar_text(D.Win_Detector, p + 1,
                          D.Status[static_cast<std::size_t>(p)].empty() ? " " : D.Status[static_cast<std::size_t>(p)]);
}

// Takes the handle by reference so that the shared state is marked closed together with the
// window. Calling it for a child that is not open is harmless, which lets callers close both
// children without testing first.
void close_child(int& handle, bool gl) {
  if (handle > 0) {
    // The GL resources are released while their window still exists; only the surface window is
    // closed with gl set.
    if (gl) wkit::gl_release();
    wkit::WindowCloseChild(handle);
  }
  // The rest of the code tests handles with > 0, so -1 reads as closed, and the next selection
  // with the mouse may open a new window.
  handle = -1;
}

// The presentation area, units and z range of a record back in the kit.
void restore_record(int r) {
  // Both the area and the units are needed: together they define how plot coordinates map to the
  // pane, and to_plot relies on that mapping to convert the mouse position.
  const auto& A = Get_Area_Rec(r);
  wkit::IPgArea(A.pg_area[0], A.pg_area[1], A.pg_area[2], A.pg_area[3]);
  wkit::IPgUnits(A.pg_units[0], A.pg_units[1], A.pg_units[2], A.pg_units[3]);
}

// Drawing goes to whichever window was selected last, so this runs before work on the pane. It
// takes the whole window as area and gives it the user units saved from window 0, the same units
// in which the rubber band is drawn.
void select_pane() {
  auto& D = Detector();
  wkit::WindowSelect(D.Win_Panes[1]);
  wkit::IGrArea(0, 0, 1, 1);
  wkit::IGrUnits(D.Saved_Units[0], D.Saved_Units[1], D.Saved_Units[2], D.Saved_Units[3]);
}

void draw_intro(const Plot_State& S) {
  auto& D = Detector();
  select_pane();
  // A window without width or height has nothing to draw on. The test comes after select_pane, so
  // the pane is selected even when the drawing is skipped.
  if (wkit::window_width(D.Win_Detector) < 1 || wkit::window_height(D.Win_Detector) < 1) return;
  const float w = D.Saved_Units[2] - D.Saved_Units[0], h = D.Saved_Units[3] - D.Saved_Units[1];
  // Output is held from here until the matching call at the end. A return added in between would
  // leave the hold on.
  wkit::drawing_hold(true);
  wkit::IGrAreaClear();
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  // The colour packs three byte values into one number: 192 + 256 * 192 + 65536 * 192 = 12632256,
  // equal parts of the three primaries and so a light grey.
  wkit::IGrColourN(192 + 256 * 192 + 65536 * 192);
  wkit::IGrRectangle(D.Saved_Units[0], D.Saved_Units[1], D.Saved_Units[2], D.Saved_Units[3]);
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  wkit::IGrColour("Blue");
  // The text is centred at half the width, and y is a fraction of the height counted from the
  // lower unit bound. With units from 0 to 10, y = 0.6 puts the line at 6.
  auto line = [&](int style, float cw, float ch, float y, const std::string& t) {
    wkit::WGrTextFont(101, 0, cw, ch);
    wkit::text_style(style);
    wkit::WGrTextString(D.Saved_Units[0] + 0.5f * w, D.Saved_Units[1] + y * h, t, wkit::TextAlign::Centre);
  };
  line(1, 0.05f, 0.07f, 0.6f, text::strip(S.Config.Program_Name));
  line(3, 0.02f, 0.04f, 0.5f, "2D/3D Image Visualisation of 2D-detectors");
  line(1, 0.015f, 0.03f, 0.2f, text::strip(S.Config.Program_Version) + "  " + text::strip(S.Config.Program_Date));
  wkit::text_style(0);
  wkit::drawing_hold(false);
}

// Redraws the image over the range kept in record 1, so a zoomed view keeps its zoom. After an
// expose the stored area is applied first; after a resize of the detector window it is not.
void redraw_frame_view(Plot_State& S, bool apply_area) {
  const auto& A = Get_Area_Rec(1);
  if (apply_area) wkit::IPgArea(A.pg_area[0], A.pg_area[1], A.pg_area[2], A.pg_area[3]);
  // The record holds its units as x1, y1, x2, y2 while the drawing routine takes x1, x2, y1, y2,
  // hence the order 0, 2, 1, 3.
  Draw_Detector_Image(S, A.pg_units[0], A.pg_units[2], A.pg_units[1], A.pg_units[3]);
}

// Expose: the area and units of record 2; resize: the units of record 1.
void redraw_omega_view(bool resize) {
  auto& D = Detector();
  select_pane();
  if (resize) {
    const auto& A = Get_Area_Rec(1);
    wkit::IPgUnits(A.pg_units[0], A.pg_units[1], A.pg_units[2], A.pg_units[3]);
  } else {
    restore_record(2);
  }
  Compute_Cross_Or_Omega();
  Draw_Cross_Or_Omega();
  D.Plot_Drawn = true;
}

// Does nothing when no cross-section window is open. Otherwise that window is still selected on
// return, so the caller must select the pane again before drawing there.
void draw_cross_window() {
  auto& D = Detector();
  if (D.Win_Cross <= 0) return;
  wkit::WindowSelect(D.Win_Cross);
  wkit::IGrArea(0, 0, 1, 1);
  wkit::IGrUnits(D.Saved_Units[0], D.Saved_Units[1], D.Saved_Units[2], D.Saved_Units[3]);
  Compute_Cross_Or_Omega();
  Draw_Cross_Or_Omega();
  D.Plot_Drawn = true;
}

// Takes the mode down from the inside out: children, panel, detector window, then the main
// window's menus and graphics state. It is called from within the loop of Detector2D_Main, which
// goes on to test the handle cleared here.
void leave_mode(Plot_State& S) {
  auto& D = Detector();
  close_child(D.Win_Cross, false);
  close_child(D.Win_Surface, true);
  Info_Box(S, "Information Message", " Leaving 2D mode");
  wkit::WDialogUnload(Panel);
  wkit::WindowCloseChild(D.Win_Detector);
  // This value ends the loop in Detector2D_Main, which runs while the handle is positive.
  D.Win_Detector = -1;
  D.Win_Panes = {-1, -1};
  wkit::WMessageEnable(wkit::MessageKind::MouseMove, false);
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, false);
  // The saved units and area were read with window 0 selected, so it is selected again before they
  // are put back further down.
  wkit::WindowSelect(0);
  Update_Recent_Files_Menu(S);
  Reset_Menus(S);
  wkit::IGrUnits(D.Saved_Units[0], D.Saved_Units[1], D.Saved_Units[2], D.Saved_Units[3]);
  wkit::IPgArea(D.Saved_Area[0], D.Saved_Area[1], D.Saved_Area[2], D.Saved_Area[3]);
  Draw_Empty_Window(S);
}

}  // namespace

void Set_Field_States(const std::vector<int>& fields, bool enable) {
  for (int f : fields) wkit::WDialogFieldState(f, enable ? FieldState::Enabled : FieldState::Disabled);
}

// Expects plot coordinates, as to_plot returns them, and not the units of a mouse message. The
// borders count as inside.
bool Inside_Plot_Zone(float x, float y) {
  const auto& z = Detector().Zone_Plot;
  return z.x1 <= x && x <= z.x2 && z.y1 <= y && y <= z.y2;
}

void Set_Numor_Fields_State(bool enable) { Set_Field_States(Numor_Fields, enable); }

std::vector<std::string> Detector_Year_List(int current_year) {
  // The dashes take option 1 of the list, which search_numor reads as no year chosen. Moving them
  // would shift that meaning.
  std::vector<std::string> years{"----"};
  // The list stops at 100 entries, the dashes included, so the last year it can hold is 2071. For
  // a current year of 1975 it is "----", 1973, 1974, 1975.
  for (int y = 1973; y <= current_year && years.size() < 100; ++y) years.push_back(fortran_io::write_I(y, 4));
  return years;
}

// Before the first plot the title page is shown, since the records do not yet describe a graph.
// Afterwards View_Mode chooses between the frame image (0) and the omega scan (1).
void Detector_Expose(Plot_State& S) {
  auto& D = Detector();
  select_pane();
  if (!D.Plot_Drawn) draw_intro(S);
  else if (D.View_Mode == 0) redraw_frame_view(S, true);
  else if (D.View_Mode == 1) redraw_omega_view(false);
}

void Detector_Resize(Plot_State& S, int window) {
  auto& D = Detector();
  if (window == D.Win_Detector) {
    select_pane();
    if (!D.Plot_Drawn) draw_intro(S);
    else if (D.View_Mode == 0) redraw_frame_view(S, false);
    else if (D.View_Mode == 1) redraw_omega_view(true);
  } else if (window == D.Win_Cross && D.Win_Cross > 0) {
    // Drawing the cross section leaves its window selected, so the pane is taken back and the
    // image redrawn with the area of record 1.
    draw_cross_window();
    select_pane();
    redraw_frame_view(S, true);
  }
}

// Runs the whole 2D mode and returns only when its window is closed or could not be opened. The
// state lives in the shared Detector() object, so settings such as the instrument check box
// survive until the next call.
void Detector2D_Main(Plot_State& S) {
  auto& D = Detector();
  using wkit::WindowOption;
  // 1-2. The window, the panel at its left and the drawing pane.
  D.Win_Detector = wkit::WindowOpenChild(WindowOption::SystemMenu | WindowOption::MinButton | WindowOption::MaxButton |
                                             WindowOption::Resizable,
                                         wkit::DefaultPosition, wkit::DefaultPosition, 1000, 650, "Graphics in 2D");
  // Nothing has been saved or switched on at this point, so the mode can be given up without any
  // restoring.
  if (D.Win_Detector < 0) return;
  // Both panes are the same window. Drawing uses entry 1, which is why select_pane and the toolbar
  // refer to it.
  D.Win_Panes = {D.Win_Detector, D.Win_Detector};
  wkit::window_side_panel(D.Win_Detector, 420);
  wkit::WDialogLoad(Panel, D.Win_Detector, false);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless);
  wkit::window_side_panel(D.Win_Detector, 420);
  // 3. The plotting window's user units and plot area as they stand, given
  // back at the end.
  wkit::WindowSelect(0);
  // These must be read while window 0 is selected. They serve twice: leave_mode gives them back,
  // and select_pane uses them as the user units of the drawing pane.
  wkit::graphics_units(D.Saved_Units[0], D.Saved_Units[1], D.Saved_Units[2], D.Saved_Units[3]);
  wkit::pg_area(D.Saved_Area[0], D.Saved_Area[1], D.Saved_Area[2], D.Saved_Area[3]);
  wkit::WindowSelect(D.Win_Detector);
  // 4-5. Year list and the fields that wait for data.
  wkit::WDialogSelect(Panel);
  wkit::WDialogPutMenu(DI::Year_List, Detector_Year_List(wkit::IOsDate().year), 1);
  Set_Field_States({DI::Search_Numor, DI::Year_List, DI::Cycle_List, DI::Search_Button, DI::Data_Directory,
                    DI::Browse_Data_Directory, DI::Read_From, DI::Read_To, DI::Read_Button, DI::Coordinates_List,
                    DI::H_View, DI::K_View, DI::L_View, DI::Accept_View, DI::Projection_Button, DI::Read_UB_Button},
                   false);
  // The check box shows the setting kept from the last use of the mode.
  wkit::WDialogPutCheckBox(DI::Load_Settings, D.Load_Instrument_Settings ? 1 : 0);
  Set_Field_States({DI::Instrument_File, DI::Browse_Instrument_File}, D.Load_Instrument_Settings);
  Set_Numor_Fields_State(false);
  wkit::WDialogColour(DI::Reading_Lamp, 255, -1);
  // 6-8. Status bar, the drawing pane, the records and modes.
  wkit::status_bar_parts(D.Win_Detector, {450, 250, 150, -1});
  select_pane();
  // Record 1 starts with the saved units, so what is stored there from an earlier use of the mode
  // is replaced before anything is drawn.
  Area_Record first;
  first.units = D.Saved_Units;
  Set_Area_Rec(1, first);
  D.Plot_Drawn = false;
  // Zero stands for the frame image, no extra plot, the linear scale and selection by rectangle.
  // The toolbar handler uses the same codes.
  D.View_Mode = D.Extra_Plot = D.Intensity_Scale = D.Select_Mode = 0;
  D.Win_Cross = D.Win_Surface = -1;
  D.Band = false;
  // 9-10.
  draw_intro(S);
  // The panel's lists and ranges act through field-changed messages, which
  // other dialogs switch off when they close.
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, true);
  wkit::WMessageEnable(wkit::MessageKind::MouseMove, true);
  wkit::WMessageEnable(wkit::MessageKind::ButtonDown, true);
  wkit::WMessageEnable(wkit::MessageKind::ButtonUp, true);
  // 11. The loop.
  while (D.Win_Detector > 0) {
    const wkit::Message m = wkit::wait_message();
    switch (m.kind) {
      case wkit::MessageKind::Command: Detector_Toolbar_Command(S, m.value1); break;
      case wkit::MessageKind::PushButton:
        // The id in value2 is tested because button numbers are only looked up for the panel.
        if (m.value2 == Panel) Detector2D_PushButton(S, m.value1);
        break;
      case wkit::MessageKind::ButtonDown:
      case wkit::MessageKind::ButtonUp:
      case wkit::MessageKind::MouseMove: Detector2D_Mouse(S, m); break;
      case wkit::MessageKind::Expose:
        // An expose of a child window must not trigger a redraw of the main pane, so the two
        // children are left out here.
        if (m.window != D.Win_Cross && m.window != D.Win_Surface) Detector_Expose(S);
        break;
      case wkit::MessageKind::Resize: Detector_Resize(S, m.window); break;
      case wkit::MessageKind::CloseRequest:
        // Window 0 stands for the whole program. The mode is left first and the same message is
        // then posted again. As the handle is now -1 the loop ends without reading it back, and
        // the caller's loop receives it.
        if (m.window == D.Win_Detector || m.window == 0) {
          leave_mode(S);
          if (m.window == 0) wkit::post_message(m);  // the program's own close follows
        } else if (m.window == D.Win_Cross) {
          close_child(D.Win_Cross, false);
          // Closing a child may leave no valid drawing target, so the pane is selected at once.
          select_pane();
        } else if (m.window == D.Win_Surface) {
          close_child(D.Win_Surface, true);
          select_pane();
        }
        break;
      case wkit::MessageKind::FieldChanged:
        if (m.value2 == Panel) Detector_Field_Changed(S, m);
        break;
      default: break;
    }
  }
}

bool Detector_Command(Plot_State& S, int command) {
  // The false result tells the caller that the command was not one for this mode and may be
  // offered elsewhere.
  if (command != Cmd_Cardomex_2D) return false;
  Detector2D_Main(S);
  return true;
}

// ---- The instrument list and the coordinate space

void Set_Instrument_Option(int option) {
  auto& D = Detector();
  struct Row {
    const char* name;
    int nx, ny;
    // True when nx and ny give a usable detector size. Without it, Detector_Field_Changed stops
    // before it enables the search fields.
    bool geometry;
  };
  // The rows follow the order of the instrument list in the panel, whose options count from 1. One
  // name occurs twice with different sizes, so the option and not the name decides: option 3 gives
  // 32 x 32 and option 4 gives 128 x 128.
  static const Row rows[8] = {{"", 0, 0, false},          {"Halvik", 3200, 128, true}, {"Zorna", 32, 32, true},
                              {"Zorna", 128, 128, true},  {"Pemrid", 32, 32, true},    {"Quastel", 640, 256, true},
                              {"Lunvaro", 0, 0, false},   {"2DMatrix", 0, 0, false}};
  // An option outside the table leaves the previous instrument as it is.
  if (option < 1 || option > 8) return;
  const Row& r = rows[option - 1];
  D.Instrument_Name = text::fit(r.name, 12);
  D.Npix_X = r.nx, D.Npix_Y = r.ny, D.Geometry_Set = r.geometry;
}

namespace {

// Goes back from reciprocal space to pixels: the view flags are cleared, numor and frame steps
// come on again, and the current view is redrawn. The h, k, l choice is greyed because it has no
// meaning here.
void detector_space(Plot_State& S) {
  auto& D = Detector();
  // Pixels count from 1 and both ends belong to the zone, so a detector 128 pixels wide spans 1 to
  // 128.
  D.Zone_Full = {1, static_cast<float>(D.Npix_X), 1, static_cast<float>(D.Npix_Y)};
  D.Npix_Total = D.Npix_X * D.Npix_Y;
  D.Rlu_View = D.Projection_View = D.Rlu_Grid_Built = false;
  Allocate_Detector_Image();
  Set_Field_States({DI::First_Numor_Button, DI::Previous_Numor_Button, DI::Next_Numor_Button, DI::Last_Numor_Button,
                    DI::First_Frame_Button, DI::Previous_Frame_Button, DI::Next_Frame_Button, DI::Last_Frame_Button,
                    DI::Strongest_Frame_Button, DI::Projection_Button},
                   true);
  Set_Field_States({DI::H_View, DI::K_View, DI::L_View, DI::Accept_View}, false);
  if (D.View_Mode == 0) {
    // The frame shown lies within the numor's frames.
    if (D.Current_Numor >= 1) {
      // Current_Numor is a position in the list counted from 1, with values below 1 meaning none,
      // hence the test above and the subtraction here.
      const int frames = D.Numor_List[static_cast<std::size_t>(D.Current_Numor - 1)].Num_Frames;
      D.N_Frames = frames;
      // The frame number may come from a slice of the reciprocal grid and exceed the numor's
      // frames: 35 becomes 20 when there are 20. The inner maximum keeps the upper bound from
      // falling below 1, which clamp requires.
      D.Current_Frame = std::clamp(D.Current_Frame, 1, std::max(frames, 1));
      wkit::WDialogPutInteger(DI::Display_Frame, D.Current_Frame);
      wkit::WDialogPutInteger(DI::Frames_Field, D.N_Frames);
    }
    Plot_Frame_Contour(S);
  } else if (D.View_Mode == 1) {
    redraw_omega_view(false);
  }
}

// Switches the panel to slices of the h, k, l grid. What were frames now are slices, so the frame
// buttons walk through the grid, while the numor buttons are greyed.
void reciprocal_space(Plot_State& S) {
  auto& D = Detector();
  D.Rlu_View = true, D.Projection_View = false;
  // Without numors there is nothing to build the grid from; the view flags still change, but the
  // frame count stays.
  if (D.Numors_Loaded) {
    Build_Reciprocal_Grid(std::cout);
    D.Current_Frame = 1;
    D.Rlu_Grid_Built = true;
    // The slices are counted along the axis normal to the chosen plane. For a grid of 40 x 30 x 20
    // in h, k, l the L view has 20 frames, the K view 30 and the H view 40.
    D.N_Frames = D.L_View ? D.Grid_N_Along_L : D.K_View ? D.Grid_N_Along_K : D.Grid_N_Along_H;
    wkit::WDialogPutInteger(DI::Frames_Field, D.N_Frames);
  }
  Set_Field_States({DI::H_View, DI::K_View, DI::L_View, DI::Accept_View, DI::Projection_Button}, true);
  Set_Field_States({DI::First_Numor_Button, DI::Previous_Numor_Button, DI::Next_Numor_Button, DI::Last_Numor_Button},
                   false);
  Set_Field_States({DI::Data_Directory, DI::Browse_Data_Directory}, true);
  wkit::WDialogPutInteger(DI::Display_Frame, D.Current_Frame);
  if (D.View_Mode == 0) {
    Plot_Frame_Contour(S);
  } else if (D.View_Mode == 1) {
    redraw_omega_view(false);
  }
}

// Brings an open child window up to date after a change of coordinates. A child that is not open
// stays closed; it is opened by the next selection with the mouse.
void extra_plots_follow(Plot_State& S) {
  auto& D = Detector();
  if (D.Extra_Plot == 1 && D.Win_Cross > 0) draw_cross_window();
  else if (D.Extra_Plot == 2 && D.Win_Surface > 0) Plot_Zone_3D(S);
  // The cross section was drawn in another window, so the pane and the mapping of record 1 are put
  // back for the mouse.
  if (D.Extra_Plot == 1) {
    select_pane();
    restore_record(1);
  }
}

}  // namespace

void Detector_Field_Changed(Plot_State& S, const wkit::Message& m) {
  auto& D = Detector();
  const int field = m.value1;
  if (m.value3 != field) return;  // a move to another field
  // The values below are read from the selected dialog, so the panel has to be selected before any
  // of them.
  wkit::WDialogSelect(Panel);
  if (field == DI::Load_Settings) {
    int on = 0;
    wkit::WDialogGetCheckBox(DI::Load_Settings, on);
    D.Load_Instrument_Settings = on != 0;
    Set_Field_States({DI::Instrument_File, DI::Browse_Instrument_File}, D.Load_Instrument_Settings);
  } else if (field == DI::Instrument_List) {
    int option = 0;
    std::string t;
    wkit::WDialogGetMenu(DI::Instrument_List, option, t);
    Set_Instrument_Option(option);
    Allocate_Detector_Image();
    // Entries without a fixed detector size end here: the search and directory fields are not
    // enabled, and the directory is not changed.
    if (!D.Geometry_Set) return;
    Set_Field_States({DI::Search_Numor, DI::Year_List, DI::Cycle_List, DI::Search_Button, DI::Data_Directory,
                      DI::Browse_Data_Directory},
                     true);
    // The instrument's folder in lower case, where the numor search looks too.
    const std::string name = text::lower(text::strip(D.Instrument_Name));
    if (ID::Data_Root_Dir.empty()) ID::Initialize_Data_Directory();
    // The null first argument means that no explicit folder is given, so the name decides. The
    // other callers in this code pass a folder instead.
    ID::Set_Instrm_Directory(nullptr, &name);
    if (ID::Err_Instrument_Data) {
      Error_Message(S, text::rtrim(ID::Err_Instrument_Data_Mess) + " An instrument file should be given!");
      // The error state is shared with the reading code, so it is cleared once it has been shown.
      ID::Err_Instrument_Data = false;
    }
    wkit::WDialogPutString(DI::Data_Directory, text::rtrim(ID::Instrm_Dir));
    List_Numor_Files(false);
  } else if (field == DI::Read_From || field == DI::Read_To) {
    wkit::WDialogColour(DI::Reading_Lamp, 255, -1);
    Set_Field_States({DI::Read_Button}, true);
    // The files are listed again because Read_Numor_Range empties the listing when it is done. The
    // range is kept, as otherwise the number just entered would be overwritten.
    List_Numor_Files(true);
    // The list in memory may no longer match the range shown, so stepping stays off until the next
    // read.
    Set_Numor_Fields_State(false);
  } else if (field == DI::Coordinates_List) {
    int option = 0;
    std::string t;
    wkit::WDialogGetMenu(DI::Coordinates_List, option, t);
    if (option == 1) detector_space(S);
    else if (option == 2) reciprocal_space(S);
    else {
      D.Rlu_View = false;
      return;
    }
    extra_plots_follow(S);
  }
}

// ---- Listing, reading and stepping

void List_Numor_Files(bool keep_range) {
  // Fills Numor_Files and Numor_Numbers, which Read_Numor_Range walks side by side, and sets the
  // limits of the range fields. With keep_range false it also proposes a range of its own.
  auto& D = Detector();
  // The raw-data layer's data directory; the field only shows it.
  wkit::WDialogSelect(Panel);
  const std::string dir = text::strip(ID::Instrm_Dir);
  // A blank directory keeps the earlier listing.
  if (dir.empty()) return;
  // The data directory becomes the working directory, then it is listed.
  std::vector<std::string> names;
  // This changes the working directory of the whole process. If the change fails the list stays
  // empty, and the panel shows 0 for both limits.
  if (wkit::IOsDirChange(dir)) names = wkit::IOsDirInfo("", "*");
  if (names.empty()) {
    wkit::WDialogPutInteger(DI::Numor_Initial, 0);
    wkit::WDialogPutInteger(DI::Numor_Final, 0);
    return;
  }
  D.Numor_Files = names;
  D.N_Dir_Entries = static_cast<int>(names.size());
  // One number is kept for each name at the same index, with -1 for names that are not integers.
  // The two vectors must keep the same length and order, because the reader takes the file name
  // from the index of the number.
  D.Numor_Numbers.assign(names.size(), -1);
  for (std::size_t k = 0; k < names.size(); ++k) {
    long long v = 0;
    // The value is parsed as a long long and stored only if it fits an int; larger numbers keep
    // the -1 and are passed over when reading.
    if (wkit::IStringToInteger(names[k], v) && v <= 2147483647 && v >= -2147483647)
      D.Numor_Numbers[k] = static_cast<int>(v);
  }
  int smallest = 2147483647, largest = -2147483647;
  bool any = false;
  for (int v : D.Numor_Numbers) {
    // Names that are not numors hold -1 and must not pull the lower limit down. For the entries
    // -1, 12345 and 12350 the limits are 12345 and 12350.
    if (v > 0) smallest = std::min(smallest, v), any = true;
    largest = std::max(largest, v);
  }
  wkit::WDialogPutInteger(DI::Numor_Initial, smallest);
  wkit::WDialogPutInteger(DI::Numor_Final, largest);
  // Without a single numor there are no valid limits, so the range fields are neither enabled nor
  // restricted.
  if (any) {
    Set_Field_States({DI::Read_From, DI::Read_To, DI::Read_Button}, true);
    wkit::WDialogRangeInteger(DI::Read_From, smallest, largest);
    wkit::WDialogRangeInteger(DI::Read_To, smallest, largest);
  }
  if (!keep_range) {
    wkit::WDialogPutInteger(DI::Read_From, smallest);
    // The entry half way down the listing (the last one when it is no numor).
    const int half = std::max(D.N_Dir_Entries / 2, 1);
    const int v = D.Numor_Numbers[static_cast<std::size_t>(half - 1)];
    wkit::WDialogPutInteger(DI::Read_To, v > 0 ? v : largest);
  }
}

namespace {

// The panel after a numor or frame step: the children closed, all redrawn.
void closing_step(Plot_State& S) {
  auto& D = Detector();
  // Extra_Plot keeps its value, so with a cross section or 3D plot still chosen the next selection
  // on the image opens the window again.
  close_child(D.Win_Cross, false);
  close_child(D.Win_Surface, true);
  Refresh_Detector_Plots(S);
}

// Moves to another numor of the loaded list. The numbers in a range may have gaps, so a step
// searches on until it meets one that is loaded, and only a successful search changes the numor
// shown.
void numor_step(Plot_State& S, int control) {
  auto& D = Detector();
  const int before = D.Display_Numor;
  // Select_Numor gives the position in the list counted from 1; a result below 1 means that the
  // number is not loaded.
  auto found = [&](int n) { return Select_Numor(n) > 0; };
  int target = D.Display_Numor;
  bool ok = false;
  if (control == DI::First_Numor_Button || control == DI::Last_Numor_Button) {
    target = control == DI::First_Numor_Button ? D.Read_First : D.Read_Last;
    // The button pressed decides which side greys: after a jump to the last numor first and
    // previous are on, next and last are off, and the reverse after a jump to the first.
    Set_Field_States({DI::First_Numor_Button, DI::Previous_Numor_Button}, control == DI::Last_Numor_Button);
    Set_Field_States({DI::Next_Numor_Button, DI::Last_Numor_Button}, control == DI::First_Numor_Button);
    ok = found(target);
  } else {
    const int dir = control == DI::Previous_Numor_Button ? -1 : 1;
    // At most 11 numbers are tried. With 100, 101 and 105 loaded, next from 101 tries 102, 103 and
    // 104 and stops at 105 on the fourth try.
    for (int tries = 0; tries <= 10 && !ok; ++tries) {
      // The target never leaves the range that was read, so at a border the same number would be
      // tried again; the test below ends the search there.
      target = std::clamp(target + dir, D.Read_First, D.Read_Last);
      ok = found(target);
      if ((dir < 0 && target == D.Read_First) || (dir > 0 && target == D.Read_Last)) {
        if (!ok) break;
      }
    }
    if (!ok) {
      Error_Message(S, "Searched Numor is not loaded in the list, change the range and re-start reading!");
      // A failed step back falls to the first number of the range, if that one is loaded. A failed
      // step forward leaves the display as it was.
      if (dir < 0) target = D.Read_First, ok = found(target);
    }
    // At the end it moved to, that side greys; anywhere else all four are on.
    const bool at_end = dir < 0 ? target <= D.Read_First : target >= D.Read_Last;
    Set_Field_States({DI::First_Numor_Button, DI::Previous_Numor_Button}, !(at_end && dir < 0));
    Set_Field_States({DI::Next_Numor_Button, DI::Last_Numor_Button}, !(at_end && dir > 0));
  }
  if (!ok) {
    D.Display_Numor = before;
    return;
  }
  D.Display_Numor = target;
  wkit::WDialogPutInteger(DI::Display_Numor, D.Display_Numor);
  D.Current_Numor = Select_Numor(target);
  // A new numor opens at the frame with its strongest pixel rather than at the frame number of the
  // previous one.
  D.Current_Frame = Frame_Of_Strongest_Pixel(D.Numor_List[static_cast<std::size_t>(D.Current_Numor - 1)]);
  Update_Frame_Fields();
  Show_Numor_Info();
  closing_step(S);
}

// The same buttons serve both spaces: N_Frames counts the frames of a numor or the slices of the
// grid, so the four plain moves need no distinction. Only the search for the strongest value
// differs.
void frame_step(Plot_State& S, int control) {
  auto& D = Detector();
  switch (control) {
    case DI::First_Frame_Button: D.Current_Frame = 1; break;
    case DI::Previous_Frame_Button: D.Current_Frame = std::max(D.Current_Frame - 1, 1); break;
    // With no frames the bound is still 1, so the frame number never drops to 0.
    case DI::Next_Frame_Button: D.Current_Frame = std::min(D.Current_Frame + 1, std::max(D.N_Frames, 1)); break;
    case DI::Last_Frame_Button: D.Current_Frame = std::max(D.N_Frames, 1); break;
    // The dispatcher sends five buttons here and four are handled above, so this is the one for
    // the strongest frame.
    default:
      if (!D.Rlu_View) {
        // No numor shown: no pixel to look at.
        if (D.Current_Numor < 1 || D.Current_Numor > static_cast<int>(D.Numor_List.size())) break;
        D.Current_Frame = Frame_Of_Strongest_Pixel(D.Numor_List[static_cast<std::size_t>(D.Current_Numor - 1)]);
      } else if (!D.Rlu_Grid.empty()) {
        const int nh = D.Grid_N_Along_H, nk = D.Grid_N_Along_K, nl = D.Grid_N_Along_L;
        // The start value lies far below normal data, so the first cell replaces it. The strict
        // comparison keeps the first of several equal maxima.
        float best = -1e38f;
        int bh = 1, bk = 1, bl = 1;
        for (int l = 1; l <= nl; ++l)
          for (int k = 1; k <= nk; ++k)
            for (int h = 1; h <= nh; ++h) {
              // The grid is one flat array with h running fastest, then k, then l, all counted
              // from 1. With nh = 10 and nk = 5 the cell h = 3, k = 2, l = 4 lies at 2 + 10 * (1 +
              // 5 * 3) = 162.
              const float v = D.Rlu_Grid[static_cast<std::size_t>((h - 1) + nh * ((k - 1) + nk * (l - 1)))];
              if (v > best) best = v, bh = h, bk = k, bl = l;
            }
        // The frame is the index along the axis normal to the view; the other two only locate the
        // maximum within the slice.
        D.Current_Frame = D.L_View ? bl : D.K_View ? bk : bh;
      }
      break;
  }
  Update_Frame_Fields();
  closing_step(S);
}

void choose_directory() {
  // The text of the field becomes the data directory, where the selector starts.
  std::string dir;
  wkit::WDialogGetString(DI::Data_Directory, dir);
  ID::Instrm_Dir = text::strip(dir);
  // A cancelled selector leaves the field's text, which is taken then.
  wkit::WSelectDir(wkit::SelectOption::None, dir, "Select Data Directory");
  ID::Set_Instrm_Directory(&dir);
  ID::Err_Instrument_Data = false;
  // A folder that is not there leaves the data directory blank, as the field shows.
  wkit::WDialogPutString(DI::Data_Directory, text::rtrim(ID::Instrm_Dir));
  // A new folder makes the old range meaningless, so a fresh one is proposed.
  List_Numor_Files(false);
}

// ---- The branches of the search, UB-matrix, instrument-file, view, projection and preferences buttons

void search_numor(Plot_State& S) {
  // The start values 1 and 8 are the options that stand for no year and no cycle; a failed search
  // puts the lists back to them.
  int numor = 0, year_option = 1, cycle_option = 8;
  std::string year_text, t;
  wkit::WDialogGetInteger(DI::Search_Numor, numor);
  wkit::WDialogGetMenu(DI::Year_List, year_option, year_text);
  wkit::WDialogGetMenu(DI::Cycle_List, cycle_option, t);
  // Year and cycle narrow the search only as a pair. With just one of them chosen the user is
  // asked to complete the choice and nothing is searched.
  const bool has_year = year_option != 1, has_cycle = cycle_option != 8;
  long long year = 0;
  const std::string y4 = text::strip(year_text);
  if (has_year && y4.size() >= 2) wkit::IStringToInteger(y4.substr(y4.size() - 2), year);
  if (has_year != has_cycle || (has_year && year < 1)) {
    Info_Box(S, "Information Message", "Please, Select a Year and the Reactor cycle on the respective list!!");
    return;
  }
  ID::Initialize_Data_Directory();
  wkit::WCursorShape(wkit::CursorShape::Wait);
  std::string path;
  const int y = static_cast<int>(year), c = cycle_option;
  // Null pointers tell the search that year and cycle were not given. A blank path on return means
  // that no file was found.
  ID::Get_Numor_File(numor, text::strip(Detector().Instrument_Name), path, has_year ? &y : nullptr,
                     has_cycle ? &c : nullptr);
  wkit::WCursorShape(wkit::CursorShape::Arrow);
  if (text::strip(path).empty()) {
    Error_Message(S, "Given Numor not found! Please check it!");
    wkit::WDialogPutInteger(DI::Search_Numor, 1);
    wkit::WDialogPutOption(DI::Year_List, 1);
    wkit::WDialogPutOption(DI::Cycle_List, 8);
    return;
  }
  // The folder is kept with its final separator: "/data/101/012345" gives "/data/101/". A bare
  // file name stands for the current folder.
  const auto cut = path.find_last_of("/\\");
  const std::string dir = cut == std::string::npos ? std::string("./") : path.substr(0, cut + 1);
  ID::Set_Instrm_Directory(&dir);
  wkit::WDialogPutString(DI::Data_Directory, text::rtrim(ID::Instrm_Dir));
  wkit::WCursorShape(wkit::CursorShape::Wait);
  // The range is kept because the lines after this put the number found into both ends, ready to
  // read that one numor.
  List_Numor_Files(true);
  wkit::WCursorShape(wkit::CursorShape::Arrow);
  wkit::WDialogPutInteger(DI::Read_From, numor);
  wkit::WDialogPutInteger(DI::Read_To, numor);
}

void read_instrument_file(Plot_State& S) {
  auto& D = Detector();
  // The selector opens at the file of the last choice. It changes this local copy, so a cancelled
  // selection leaves the stored path alone.
  std::string path = D.Instrument_File;
  if (!wkit::WSelectFile("all files|*.*|", wkit::SelectOption::MustExist, path, "Open instrument file")) return;
  // The file chosen is where the next selector starts, read or not.
  D.Instrument_File = path;
  ID::Read_Current_Instrm(path);
  if (ID::Err_Instrument_Data) {
    Error_Message(S, text::rtrim(ID::Err_Instrument_Data_Mess));
    ID::Err_Instrument_Data = false;
    ID::Err_Instrument_Data_Mess = " ";
    return;
  }
  wkit::WDialogPutString(DI::Instrument_File, path);
}

// The text box gives its lines back broken by LF alone: each break becomes
// the system's sequence again.
std::string with_line_breaks(const std::string& text, const std::string& br) {
  std::string t;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The CR of a CR LF pair is dropped because the LF alone produces the break. With br as CR LF,
    // "a CR LF b LF c" comes back with one full break at both places, not a doubled CR. A CR
    // standing alone is kept.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') t += br;
    else t += text[i];
  }
  return t;
}

// Shows a UB matrix as text and reads it back on OK. It runs a message loop of its own, and
// messages other than its two buttons and the program's close are dropped while it is open.
void ub_dialog(Plot_State& S) {
  auto& D = Detector();
  const std::string br = S.Config.Platform_Word == "WIND" ? "\r\n" : "\n";
  wkit::WDialogLoad(DI::UB_Dialog);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  // A matrix entered by the user takes precedence over the one of the current numor. With neither,
  // nothing is written into the text box.
  if (D.User_UB_Given) {
    wkit::WDialogPutString(DI::UB_Text, UB_Text(D.User_UB, br));
  } else if (D.Numors_Loaded && D.Current_Numor >= 1) {
    wkit::WDialogPutString(DI::UB_Text, UB_Text(D.Numor_List[static_cast<std::size_t>(D.Current_Numor - 1)].UB, br));
  }
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::CloseRequest && m.window == 0) {
      // The close of the program is posted again, so that after this dialog is unloaded the loop
      // of Detector2D_Main finds it and leaves the mode.
      wkit::post_message(m);
      break;
    }
    if (m.kind != wkit::MessageKind::PushButton || m.value2 != DI::UB_Dialog ||
        (m.value1 != Ok_Button && m.value1 != Cancel_Button))
      continue;
    if (m.value1 == Ok_Button) {
      std::string t;
      wkit::WDialogGetString(DI::UB_Text, t);
      // At most the first 256 characters are read, with the line breaks brought to the same form
      // that UB_Text was given. The flag is set only after a successful reading, and the dialog
      // closes in both cases.
      if (Read_UB_Text(with_line_breaks(t.substr(0, 256), br), br, D.User_UB)) D.User_UB_Given = true;
      else Info_Box(S, "Information Message", " Error reading the UB-Matrix");
    }
    break;
  }
  wkit::WDialogUnload(DI::UB_Dialog);
  // Loading the dialog moved the selection away from the panel, and the code that follows a button
  // expects the panel.
  wkit::WDialogSelect(Panel);
}

void take_view_plane() {
  auto& D = Detector();
  // Anything other than the H or K button counts as L, so exactly one of the three flags is set
  // afterwards.
  int selected = DI::L_View;
  wkit::WDialogGetRadioButton(DI::H_View, selected);
  D.H_View = selected == DI::H_View, D.K_View = selected == DI::K_View,
  D.L_View = selected != DI::H_View && selected != DI::K_View;
}

void accept_view(Plot_State& S) {
  auto& D = Detector();
  take_view_plane();
  D.N_Frames = D.L_View ? D.Grid_N_Along_L : D.K_View ? D.Grid_N_Along_K : D.Grid_N_Along_H;
  D.Current_Frame = 1;
  wkit::WDialogPutInteger(DI::Display_Frame, 1);
  wkit::WDialogPutInteger(DI::Frames_Field, D.N_Frames);
  // In projection there is a single picture, so the frame buttons stay grey when the plane is
  // changed.
  Set_Field_States({DI::First_Frame_Button, DI::Next_Frame_Button, DI::Last_Frame_Button, DI::Strongest_Frame_Button},
                   !D.Projection_View);
  // The view starts at frame 1, which has nothing before it.
  Set_Field_States({DI::Previous_Frame_Button}, false);
  Refresh_Detector_Plots(S);
}

void projection(Plot_State& S) {
  auto& D = Detector();
  // One button switches the projection on and off, so the flag is turned over first and the rest
  // follows its new value.
  D.Projection_View = !D.Projection_View;
  if (D.Rlu_View) take_view_plane();
  D.Current_Frame = 1;
  if (D.Projection_View) {
    D.N_Frames = 1;
    Set_Field_States({DI::First_Frame_Button, DI::Previous_Frame_Button, DI::Next_Frame_Button, DI::Last_Frame_Button,
                      DI::Strongest_Frame_Button},
                     false);
  } else {
    // Leaving the projection brings the real count back: slices along the view's normal in
    // reciprocal space, the numor's own frames in detector space.
    if (D.Rlu_View) D.N_Frames = D.L_View ? D.Grid_N_Along_L : D.K_View ? D.Grid_N_Along_K : D.Grid_N_Along_H;
    else if (D.Current_Numor >= 1) D.N_Frames = D.Numor_List[static_cast<std::size_t>(D.Current_Numor - 1)].Num_Frames;
    Set_Field_States({DI::First_Frame_Button, DI::Next_Frame_Button, DI::Last_Frame_Button, DI::Strongest_Frame_Button},
                     true);
    Set_Field_States({DI::Previous_Frame_Button}, false);
  }
  wkit::WDialogPutInteger(DI::Display_Frame, D.Current_Frame);
  wkit::WDialogPutInteger(DI::Frames_Field, D.N_Frames);
  Refresh_Detector_Plots(S);
}

}  // namespace

// Reads the files of the chosen range into Numor_List and shows the first one. It depends on
// List_Numor_Files for the names and numbers, and on the instrument for the number of pixels a
// file must have.
void Read_Numor_Range(Plot_State& S) {
  auto& D = Detector();
  wkit::WCursorShape(wkit::CursorShape::Wait);
  wkit::WDialogGetInteger(DI::Read_From, D.Read_First);
  wkit::WDialogGetInteger(DI::Read_To, D.Read_Last);
  // The difference is taken in long long, since two int limits far apart could overflow. Both ends
  // count: 1000 to 1004 makes 5.
  const long long number = static_cast<long long>(D.Read_Last) - D.Read_First + 1;
  // An error left over from an earlier action would otherwise be taken for a failure of this read.
  ID::Err_Instrument_Data = false;
  if (number <= 0) {
    Info_Box(S, "Information Message", "No Numors for allocating are present!!!");
  } else if (D.Npix_Total < 1) {
    Info_Box(S, "Information Message", "Pixels by Frame is zero!!!");
  } else {
    // Powder instruments are read with the single-crystal reader, which says
    // that it does not treat them.
    ID::Allocate_SXTAL_Numors(static_cast<int>(number), 0, 0, 0, D.Numor_List);
    wkit::WDialogLoad(DI::Reading_Dialog);
    wkit::WDialogRangeInteger(DI::Reading_Progress, 1, static_cast<int>(number));
    wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
    int k = 0;
    std::string data_dir = text::strip(ID::Instrm_Dir);
    wkit::WDialogSelect(Panel);
    if (!data_dir.empty() && data_dir.back() != '/' && data_dir.back() != '\\') data_dir += '/';
    // The bound on k protects the list. Names such as "012" and "12" give the same number, so more
    // files than slots can match.
    for (std::size_t e = 0; e < D.Numor_Files.size() && k < number; ++e) {
      const int n = D.Numor_Numbers[e];
      // Entries that are no numors hold -1 and are left out here, before the comparison with the
      // range.
      if (n <= 0 || n < D.Read_First || n > D.Read_Last) continue;
      ++k;
      ID::Read_SXTAL_Numor(data_dir + text::rtrim(D.Numor_Files[e]), text::strip(D.Instrument_Name),
                           D.Numor_List[static_cast<std::size_t>(k - 1)]);
      wkit::WDialogSelect(DI::Reading_Dialog);
      wkit::WDialogPutTrackbar(DI::Reading_Progress, k);
      // Lets the progress dialog repaint and react while the files are read one after another.
      wkit::process_events();
      if (!ID::Err_Instrument_Data) {
        // A numor of another detector would be drawn on the wrong grid.
        const auto& got = D.Numor_List[static_cast<std::size_t>(k - 1)];
        if (got.Num_Pixels != D.Npix_Total) {
          // The mismatch is reported through the same flag as a reading error, so a single branch
          // below shows the message and stops the read.
          ID::Err_Instrument_Data = true;
          ID::Err_Instrument_Data_Mess = "Numor " + std::to_string(n) + " has " + std::to_string(got.Num_Pixels) +
                                         " pixels in its header, the detector " + std::to_string(D.Npix_X) + " x " +
                                         std::to_string(D.Npix_Y) + " = " + std::to_string(D.Npix_Total);
        }
      }
      if (ID::Err_Instrument_Data) {
        Info_Box(S, "Information Message", text::rtrim(ID::Err_Instrument_Data_Mess));
        break;
      }
    }
    if (!ID::Err_Instrument_Data) D.Numors_Loaded = k > 0;
    wkit::WDialogUnload(DI::Reading_Dialog);
    wkit::WDialogSelect(Panel);
    // Gaps in the range leave slots unused: for 100 to 109 with 7 files present, 10 slots were
    // made and 7 remain.
    D.Numor_List.resize(static_cast<std::size_t>(k));
    D.N_Numors = k;
    if (k > 0) D.Display_Numor = D.Numor_List.front().Numor;
    wkit::WDialogRangeInteger(DI::Display_Numor, D.Read_First, D.Read_Last);
    // The listing is used up by a read. List_Numor_Files has to fill it again before the next one,
    // which a change of either range field does.
    D.Numor_Files.clear();
    D.Numor_Numbers.clear();
  }
  wkit::WCursorShape(wkit::CursorShape::Arrow);
  // An empty range or no detector size reads nothing and shows the list read before.
  if (ID::Err_Instrument_Data) return;
  wkit::WDialogColour(DI::Reading_Lamp, 65280, -1);
  Set_Numor_Fields_State(true);
  D.Current_Numor = Select_Numor(D.Display_Numor);
  // A position below 1 means that the numor to show is not in the list, and the lines below would
  // index the list with it.
  if (D.Current_Numor < 1) return;
  // The toolbar is set up only now because its commands do nothing without a current numor.
  wkit::WMenuToolbar(30107, D.Win_Panes[1]);
  D.Current_Frame = Frame_Of_Strongest_Pixel(D.Numor_List[static_cast<std::size_t>(D.Current_Numor - 1)]);
  wkit::WDialogPutInteger(DI::Display_Numor, D.Display_Numor);
  Set_Field_States({DI::First_Numor_Button, DI::Previous_Numor_Button}, false);
  wkit::WDialogPutInteger(DI::Display_Frame, D.Current_Frame);
  Set_Field_States({DI::First_Frame_Button, DI::Previous_Frame_Button}, false);
  Set_Field_States({DI::Coordinates_List, DI::Projection_Button, DI::Read_UB_Button}, true);
  // These ticks belong to the codes that Detector2D_Main sets to 0: frame image, linear scale and
  // selection by rectangle.
  check({Cmd_Detector_Contour, Cmd_Detector_Linear_Scale, Cmd_Detector_Rectangle_Select}, true);
  check({Cmd_Detector_Omega_Scan, Cmd_Detector_Cross_Section, Cmd_Detector_3D_Plot, Cmd_Detector_Root_Scale,
         Cmd_Detector_Log_Scale, Cmd_Detector_Line_Select},
        false);
  Show_Numor_Info();
  Refresh_Detector_Plots(S);
}

void Detector2D_PushButton(Plot_State& S, int control) {
  // The handlers read and write fields without naming a dialog, so the panel is selected once for
  // them here.
  wkit::WDialogSelect(Panel);
  switch (control) {
    case DI::Browse_Data_Directory: choose_directory(); break;
    case DI::Read_Button: Read_Numor_Range(S); break;
    case DI::First_Frame_Button:
    case DI::Previous_Frame_Button:
    case DI::Next_Frame_Button:
    case DI::Last_Frame_Button:
    case DI::Strongest_Frame_Button:
      frame_step(S, control);
      break;
    case DI::First_Numor_Button: case DI::Previous_Numor_Button: case DI::Next_Numor_Button: case DI::Last_Numor_Button:
      // Without loaded numors there is no range to step in and no list to index.
      if (Detector().N_Numors > 0) numor_step(S, control);
      break;
    case DI::Search_Button: search_numor(S); break;
    case DI::Read_UB_Button: ub_dialog(S); break;
    case DI::Browse_Instrument_File: read_instrument_file(S); break;
    case DI::Accept_View: accept_view(S); break;
    case DI::Projection_Button: projection(S); break;
    case DI::Preferences_Button:
      // The mode is set before the dialog opens, because the dialog receives only the program
      // state and no other hint of which plot it is for.
      S.Plot_Mode = "graph_2dcontour";
      Preferences_Dialog(S);
      if (Detector().Plot_Drawn) Refresh_Detector_Plots(S);
      break;
    default: break;
  }
}

// ---- Toolbar

void Detector_Toolbar_Command(Plot_State& S, int c) {
  auto& D = Detector();
  // The branches below index Numor_List with this position, so without a numor the whole toolbar
  // is inactive.
  if (D.Current_Numor < 1) return;
  // Puts the selection back to the rectangle, in the state and in the ticks together.
  auto plain_selection = [&] {
    D.Select_Mode = 0;
    check({Cmd_Detector_Rectangle_Select}, true);
    check({Cmd_Detector_Line_Select}, false);
  };
  switch (c) {
    case Cmd_Detector_Omega_Scan:
      // The omega scan is not shown frame by frame, so the frame goes to 1, the frame buttons are
      // greyed and extra plots are switched off.
      D.View_Mode = 1;
      check({Cmd_Detector_Omega_Scan}, true), check({Cmd_Detector_Contour}, false);
      D.Extra_Plot = 0;
      check({Cmd_Detector_Cross_Section, Cmd_Detector_3D_Plot}, false);
      plain_selection();
      wkit::WDialogSelect(Panel);
      D.Current_Frame = 1;
      wkit::WDialogPutInteger(DI::Display_Frame, 1);
      Set_Field_States({DI::First_Frame_Button, DI::Previous_Frame_Button, DI::Next_Frame_Button, DI::Last_Frame_Button,
                        DI::Strongest_Frame_Button, DI::Display_Frame},
                       false);
      break;
    case Cmd_Detector_Contour:
      D.View_Mode = 0;
      check({Cmd_Detector_Contour}, true), check({Cmd_Detector_Omega_Scan}, false);
      D.Extra_Plot = 0;
      check({Cmd_Detector_Cross_Section, Cmd_Detector_3D_Plot}, false);
      plain_selection();
      // Coming back from the omega scan, where the frame was set to 1, the view returns to the
      // strongest frame of the numor.
      D.Current_Frame = Frame_Of_Strongest_Pixel(D.Numor_List[static_cast<std::size_t>(D.Current_Numor - 1)]);
      wkit::WDialogSelect(Panel);
      Update_Frame_Fields();
      Set_Field_States({DI::Display_Frame, DI::Strongest_Frame_Button}, true);
      Show_Numor_Info();
      break;
    case Cmd_Detector_Linear_Scale: case Cmd_Detector_Root_Scale: case Cmd_Detector_Log_Scale:
      // The codes are 0 for linear, 1 for logarithmic and 2 for square root, which is not the
      // order in which the commands are listed.
      D.Intensity_Scale = c == Cmd_Detector_Linear_Scale ? 0 : c == Cmd_Detector_Log_Scale ? 1 : 2;
      check({Cmd_Detector_Linear_Scale, Cmd_Detector_Root_Scale, Cmd_Detector_Log_Scale}, false);
      check({c}, true);
      break;
    case Cmd_Detector_Cross_Section:
      // A cross section is cut through the frame image, so the command has no effect in the omega
      // view.
      if (D.View_Mode == 1) return;
      if (!checked(Cmd_Detector_Cross_Section)) {
        D.Extra_Plot = 1;
        check({Cmd_Detector_Cross_Section}, true), check({Cmd_Detector_3D_Plot}, false);
        // A cross section needs a line instead of a rectangle, so the selection mode changes with
        // it. The window itself opens in release, once a line has been drawn.
        D.Select_Mode = 1;
        check({Cmd_Detector_Rectangle_Select}, false), check({Cmd_Detector_Line_Select}, true);
      } else {
        D.Extra_Plot = 0;
        check({Cmd_Detector_Cross_Section}, false);
        plain_selection();
        close_child(D.Win_Cross, false);
        select_pane();
      }
      // Nothing in the image has changed, so this branch leaves without the common redraw at the
      // end.
      return;
    case Cmd_Detector_3D_Plot:
      if (D.View_Mode == 1) return;
      if (!checked(Cmd_Detector_3D_Plot)) {
        D.Extra_Plot = 2;
        check({Cmd_Detector_Cross_Section}, false), check({Cmd_Detector_3D_Plot}, true);
        plain_selection();
      } else {
        D.Extra_Plot = 0;
        check({Cmd_Detector_3D_Plot}, false);
        close_child(D.Win_Surface, true);
        select_pane();
      }
      return;
    default: return;
  }
  // Reached by the changes of view and of scale, which alter the picture itself.
  Refresh_Detector_Plots(S);
}

// ---- Mouse

namespace {

// Uses whatever colour and fill style are current; toggle_band sets them. The corners are in the
// pane's user units.
void draw_band() {
  auto& D = Detector();
  if (D.Select_Mode == 0) wkit::IGrRectangle(D.Band_X0, D.Band_Y0, D.Band_X1, D.Band_Y1);
  else wkit::IGrMoveTo(D.Band_X0, D.Band_Y0), wkit::IGrLineTo(D.Band_X1, D.Band_Y1);
}

// The band on the overlay: drawn a second time, it is removed.
void toggle_band() {
  // The overlay belongs to the selected window, so the pane has to be selected before the overlay
  // is switched on.
  select_pane();
  wkit::overlay_drawing(true);
  wkit::IGrColour("Yellow");
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  draw_band();
  wkit::overlay_drawing(false);
}

const std::vector<float>& y_axis() {
  const auto& D = Detector();
  // The vertical axis shows k in the L view and l in the other two. The horizontal one, chosen in
  // the mouse handler, is k in the H view and h otherwise.
  return D.L_View ? D.Grid_K : D.Grid_L;
}

// In the units of the graph the pane shows: the omega scan's or the image's.
void to_plot(float gx, float gy, float& x, float& y) {
  select_pane();
  // The conversion uses the mapping in force at that moment, so the record of the graph on screen
  // is restored first: 2 for the omega scan, 1 for the image.
  restore_record(Detector().View_Mode == 1 ? 2 : 1);
  wkit::IPgUnitsFromGrUnits(gx, gy, x, y);
}

// Ends a drag. The band is removed, both ends are converted to plot units, and the selection
// becomes a cross section, a zoom or a surface plot, depending on Extra_Plot.
void release(Plot_State& S, float gx, float gy) {
  auto& D = Detector();
  D.Band = false;
  toggle_band();
  float x1 = 0, y1 = 0, x0 = 0, y0 = 0;
  to_plot(gx, gy, x1, y1);
  // A drag that ends outside the plot is dropped. Its start was already tested when the button
  // went down.
  if (!Inside_Plot_Zone(x1, y1)) return;
  to_plot(D.Band_X0, D.Band_Y0, x0, y0);
  if (D.View_Mode == 1) {
    select_pane();
    Draw_Cross_Or_Omega();
    return;
  }
  if (D.Extra_Plot == 1) {
    // Ends within 1e-4 of each other keep the line of before.
    if (std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0)) > 1e-4f) {
      // The line is sampled at 50 points, returned with x in row 0 and y in row 1, one column per
      // point.
      TELK_Math_General::Matrix<float> xy;
      TELK_Math_General::Points_In_Line2D({x0, y0}, {x1, y1}, 50, xy);
      for (int i = 0; i < 50; ++i) D.Line_Points[static_cast<std::size_t>(i)] = {xy(0, i), xy(1, i)};
    }
    if (D.Win_Cross <= 0)
      D.Win_Cross = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu | wkit::WindowOption::Resizable,
                                          wkit::DefaultPosition, wkit::DefaultPosition, 220, 280, "Cross Section");
    // The image is redrawn before the cross section. The second window then takes the selection,
    // so the pane and record 1 are restored last.
    Plot_Frame_Contour(S);
    draw_cross_window();
    select_pane();
    restore_record(1);
    return;
  }
  Zone z = D.Zone_Plot;
  // A drag narrower than 0.02 in x counts as a click and keeps the zone now shown. Otherwise the
  // ends are sorted and cut to the limits: from 40 back to 12 gives 12 to 40.
  if (std::fabs(x0 - x1) > 0.02f) {
    float ylo = 1, yhi = static_cast<float>(D.Npix_Y);
    // In reciprocal space the vertical limits are grid values instead of pixel rows. This relies
    // on the axis running in ascending order.
    if (D.Rlu_View && !y_axis().empty()) ylo = y_axis().front(), yhi = y_axis().back();
    z = {std::max(D.Zone_Plot.x1, std::min(x0, x1)), std::min(D.Zone_Plot.x2, std::max(x0, x1)),
         std::max(ylo, std::min(y0, y1)), std::min(yhi, std::max(y0, y1))};
  }
  D.Zone_Sel = z;
  if (D.Extra_Plot == 0) {
    Draw_Detector_Image(S, z.x1, z.x2, z.y1, z.y2);
  } else if (D.Extra_Plot == 2) {
    if (D.Win_Surface <= 0)
      D.Win_Surface = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu | wkit::WindowOption::Resizable,
                                            wkit::DefaultPosition, wkit::DefaultPosition, 220, 280, "3D Plot");
    Refresh_Detector_Plots(S);
  }
}

}  // namespace

// Turns mouse messages into the rubber band, the readout and the closing or zoom reset of button
// 3. Band links press, move and release: it is set here and cleared in release.
void Detector2D_Mouse(Plot_State& S, const wkit::Message& m) {
  auto& D = Detector();
  if (!D.Plot_Drawn) return;
  if (m.kind == wkit::MessageKind::ButtonDown) {
    // Button 3 acts on the window under it: a child is closed, while in the frame image the zone
    // goes back to the full detector or the full grid.
    if (m.value1 == 3) {
      if (m.window == D.Win_Cross && D.Win_Cross > 0) {
        close_child(D.Win_Cross, false);
      } else if (m.window == D.Win_Surface && D.Win_Surface > 0) {
        close_child(D.Win_Surface, true);
      } else if (m.window == D.Win_Detector && D.View_Mode == 0) {
        Zone z{1, static_cast<float>(D.Npix_X), 1, static_cast<float>(D.Npix_Y)};
        if (D.Rlu_View) {
          const auto& xa = D.H_View ? D.Grid_K : D.Grid_H;
          if (!xa.empty() && !y_axis().empty()) z = {xa.front(), xa.back(), y_axis().front(), y_axis().back()};
        }
        D.Zone_Sel = z;
        Draw_Detector_Image(S, z.x1, z.x2, z.y1, z.y2);
      }
      return;
    }
    // Selections start only with button 1 in the detector window, not in the children.
    if (m.value1 != 1 || m.window != D.Win_Detector) return;
    float x = 0, y = 0;
    to_plot(m.x, m.y, x, y);
    if (!Inside_Plot_Zone(x, y)) return;
    D.Band = true;
    // The corners are kept in the units of the message, in which the overlay is drawn. They are
    // converted to plot units only when the button is released.
    D.Band_X0 = D.Band_X1 = m.x, D.Band_Y0 = D.Band_Y1 = m.y;
    toggle_band();
  } else if (m.kind == wkit::MessageKind::MouseMove) {
    if (m.window != D.Win_Detector) return;
    if (D.Band) {
      // The old band has to be removed before its corner changes, because removal works by drawing
      // exactly the same figure again.
      toggle_band();
      D.Band_X1 = m.x, D.Band_Y1 = m.y;
      toggle_band();
    }
    float x = 0, y = 0;
    to_plot(m.x, m.y, x, y);
    // The readout follows each move over the detector window, with or without a band.
    Detector_Readout(x, y);
    status(D);
  } else if (m.kind == wkit::MessageKind::ButtonUp && D.Band) {
    release(S, m.x, m.y);
  }
}

}  // namespace cardomex
