// The main window of quelvane: menus, commands and the redraw of the views.
#include <cmath>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "lib/maths/math3d/math_3d.h"
#include "platform/os.h"
#include "platform/wkit/wkit.h"
#include "platform/wkit/wkit_dialogs.h"
#include "viewers/reciprocal-viewer/quelvane_window.h"

namespace quelvane {

namespace {

enum Command : int {
  Cmd_Open = 40007, Cmd_Close = 40010, Cmd_Exit = 40011, Cmd_IObs = 40013, Cmd_ICalc = 40014, Cmd_IDiff = 40017,
  Cmd_Find_Cell = 40027, Cmd_View_B = 40101, Cmd_View_C = 40102, Cmd_3D = 40112, Cmd_View_A = 40114,
  Cmd_2D = 40117, Cmd_Layer_Up = 40130, Cmd_Layer_Down = 40131, Cmd_Rotate = 40132
};

void Error_Message(const std::string& text) {
  wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1, text, "Error Message");
}

void Show_Messages(Frame_State& F) {
  for (const auto& m : F.V.Messages) Error_Message(m);
  F.V.Messages.clear();
}

void Flush_Output(std::ostringstream& out) {
  std::istringstream in(out.str());
  for (std::string l; std::getline(in, l);) wkit::text_pane_append(l);
  out.str("");
}

void Menu_States(const Frame_State& F) {
  for (int id : {Cmd_Close, Cmd_View_A, Cmd_View_B, Cmd_View_C, Cmd_2D, Cmd_3D, Cmd_Layer_Up, Cmd_Layer_Down,
                 Cmd_Rotate})
    wkit::WMenuSetState(id, wkit::MenuState::Enabled, F.file_open ? 1 : 0);
  const bool obs = F.file_open && F.V.Ref_Obs.NRef > 0;
  for (int id : {Cmd_IObs, Cmd_ICalc, Cmd_IDiff}) wkit::WMenuSetState(id, wkit::MenuState::Enabled, obs ? 1 : 0);
  wkit::WMenuSetState(Cmd_Find_Cell, wkit::MenuState::Enabled, F.file_open && F.V.Have_Spots ? 1 : 0);
  wkit::status_bar_text(0, 1, F.file_open ? "File: " + F.V.Input_File : "No file");
}

void Register_Tables() {
  auto item = [](int id, const std::string& text, std::vector<wkit::MenuItem> children = {}) {
    wkit::MenuItem m;
    m.id = id;
    m.text = text;
    m.children = std::move(children);
    return m;
  };
  wkit::register_menus(
      {{30001,
        {item(0, "&File", {item(Cmd_Open, "Open"), item(Cmd_Close, "Close"), item(Cmd_Exit, "Exit")}),
         item(0, "&View",
              {item(Cmd_View_A, "View in a*"), item(Cmd_View_B, "View in b*"), item(Cmd_View_C, "View in c*"),
               item(Cmd_2D, "2D Visualization"), item(Cmd_3D, "3D Visualization"), item(Cmd_Layer_Up, "Layer +1"),
               item(Cmd_Layer_Down, "Layer -1"), item(Cmd_Rotate, "Rotate 15 degrees")}),
         item(0, "&Intensities",
              {item(Cmd_IObs, "I_Obs"), item(Cmd_ICalc, "I_Calc"), item(Cmd_IDiff, "( I_Obs - I_Calc)")}),
         item(0, "&Cell", {item(Cmd_Find_Cell, "Determine Unit Cell")})}}});
}

const Mat3 kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

}  // namespace

void Init_Frame(Frame_State& F) {
  // Classes from blue through green to red.
  for (int c = 0; c < 20; ++c) {
    const float t = static_cast<float>(c) / 19.0f;
    const unsigned r = static_cast<unsigned>(255 * std::min(1.0f, 2 * t));
    const unsigned b = static_cast<unsigned>(255 * std::min(1.0f, 2 * (1 - t)));
    const unsigned g = static_cast<unsigned>(255 * (1 - std::fabs(2 * t - 1)));
    F.intensity_colours[static_cast<std::size_t>(c)] = r | (g << 8) | (b << 16);
  }
  F.circles = {{65535u, 2.0f}, {65280u, 1.5f}};
}

void Redraw(Frame_State& F) {
  wkit::WindowSelect(F.plot_window);
  if (!F.file_open) return Draw_Start_Screen();
  Fit_Plot_To_Window(F);
  if (F.view_3d) Draw_3D(F);
  else Draw_Plane(F);
}

bool Open_File(Frame_State& F, const std::string& path) {
  std::ostringstream out;
  F.V.Out = &out;
  F.V.Input_File = path;
  Read_Viewer_File(F.V);
  Flush_Output(out);
  if (F.V.Viewer_Error == -1) {
    Show_Messages(F);
    F.V.Out = nullptr;
    return false;
  }
  F.file_open = true;
  F.layer = {};
  // A generated list has no observations: its calculated intensities are shown.
  F.V.Int_Choice = F.V.Ref_Obs_Read ? 0 : 1;
  F.V.View_Rot = kIdentity;
  if (F.V.Dif_Geom == -1) {
    F.view_axis = 3;
    F.view_2d = true, F.view_3d = false;
    F.V.Plane_Basis = {Vec3{1, 0, 0}, Vec3{0, 1, 0}};
    Estimate_Plane_Reflections(F.V, F.V.Plane_Basis[0], F.V.Plane_Basis[1], F.V.D_min);
    Set_Index_Ranges(F.V);
    F.layer = F.V.Layer_Index;
  } else {
    if (F.V.Elec_Mode) Set_ED_Points(F.V);
    else Spots_From_Angles(F.V);
    Set_Cell_Axes(F.V);
    F.view_2d = false, F.view_3d = true;
    F.title = "3D view";
  }
  Flush_Output(out);
  Show_Messages(F);
  F.V.Out = nullptr;
  Menu_States(F);
  Redraw(F);
  return true;
}

void Close_File(Frame_State& F) {
  Close_Viewer(F.V);
  F.file_open = false;
  F.view_axis = 0;
  F.view_2d = F.view_3d = false;
  F.title.clear();
  Menu_States(F);
  Redraw(F);
}

void View_Along(Frame_State& F, int axis) {
  static const std::array<std::array<Vec3, 2>, 3> kBasis{{{Vec3{0, 1, 0}, Vec3{0, 0, 1}},
                                                           {Vec3{0, 0, 1}, Vec3{1, 0, 0}},
                                                           {Vec3{1, 0, 0}, Vec3{0, 1, 0}}}};
  F.view_axis = axis;
  F.view_2d = true, F.view_3d = false;
  F.V.Plane_Basis = kBasis[static_cast<std::size_t>(axis - 1)];
  Estimate_Plane_Reflections(F.V, F.V.Plane_Basis[0], F.V.Plane_Basis[1], F.V.D_min);
  Show_Messages(F);
  Redraw(F);
}

void View_3D(Frame_State& F) {
  F.view_2d = false, F.view_3d = true;
  if (!F.V.Have_Spots || F.V.Dif_Geom == -1) Estimate_Lattice_Points(F.V);
  Set_Cell_Axes(F.V);
  F.title = "3D view";
  Show_Messages(F);
  Redraw(F);
}

void Find_Cell(Frame_State& F) {
  std::ostringstream out;
  F.V.Out = &out;
  const bool found = Determine_Unit_Cell(F.V);
  Flush_Output(out);
  F.V.Out = nullptr;
  if (!found) {
    Error_Message(" Problem! The unit cell has not been determined! ");
    return;
  }
  Set_Cell_Axes(F.V);  // the found cell redraws the views
  Redraw(F);
}

int Viewer_Main(Frame_State& F, const std::vector<std::string>& args) {
  if (!wkit::WInitialise()) {
    std::cerr << "quelvane: no display\n";
    return 1;
  }
  Register_Tables();
  Init_Frame(F);
  using wkit::WindowOption;
  if (!wkit::WindowOpen(WindowOption::SystemMenu | WindowOption::MinButton | WindowOption::MaxButton |
                            WindowOption::Resizable,
                        wkit::DefaultPosition, wkit::DefaultPosition, 900, 700, 30001, "Quelvane"))
    return 1;
  // The output window above, the views below.
  const wkit::Panes panes = wkit::WindowSplit(wkit::SplitStyle::Stacked, 1, 4);
  F.plot_window = panes.plot >= 0 ? panes.plot : 0;
  wkit::status_bar_parts(0, {300, -1});
  Menu_States(F);
  Redraw(F);
  if (!args.empty() && !args[0].empty()) {
    // The file's folder becomes current, so the names it gives are found beside it.
    const std::filesystem::path p(args[0]);
    std::error_code ec;
    if (p.has_parent_path()) std::filesystem::current_path(p.parent_path(), ec);
    Open_File(F, p.filename().string());
  }
  for (bool running = true; running;) {
    const wkit::Message m = wkit::wait_message();
    switch (m.kind) {
      case wkit::MessageKind::CloseRequest:
        if (m.window == 0) running = false;
        break;
      case wkit::MessageKind::Expose:
      case wkit::MessageKind::Resize: Redraw(F); break;
      case wkit::MessageKind::Command:
        switch (m.value1) {
          case Cmd_Exit: running = false; break;
          case Cmd_Open: {
            std::string file;
            if (wkit::WSelectFile("Quelvane Files|*.tkr|", wkit::SelectOption::MustExist, file, "Quelvane Files"))
              Open_File(F, file);
            break;
          }
          case Cmd_Close: Close_File(F); break;
          case Cmd_View_A: if (F.file_open) View_Along(F, 1); break;
          case Cmd_View_B: if (F.file_open) View_Along(F, 2); break;
          case Cmd_View_C:
          case Cmd_2D: if (F.file_open) View_Along(F, 3); break;
          case Cmd_3D: if (F.file_open) View_3D(F); break;
          case Cmd_Layer_Up:
          case Cmd_Layer_Down:
            if (F.file_open && F.view_2d && F.view_axis >= 1 && F.view_axis <= 3) {
              F.layer[static_cast<std::size_t>(F.view_axis - 1)] += m.value1 == Cmd_Layer_Up ? 1 : -1;
              Redraw(F);
            }
            break;
          case Cmd_Rotate:
            if (F.file_open && F.view_3d) {
              const float c = std::cos(0.2618f), s = std::sin(0.2618f);
              const Mat3 ry{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}}, rx{{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
              F.V.View_Rot = TELK_Math_3D::mat_mul(TELK_Math_3D::mat_mul(rx, ry), F.V.View_Rot);
              Redraw(F);
            }
            break;
          case Cmd_IObs: case Cmd_ICalc: case Cmd_IDiff:
            F.V.Int_Choice = m.value1 == Cmd_IObs ? 0 : m.value1 == Cmd_ICalc ? 1 : 2;
            Redraw(F);
            break;
          case Cmd_Find_Cell: if (F.file_open) Find_Cell(F); break;
          default: break;
        }
        break;
      default: break;
    }
  }
  wkit::WindowClose();
  return 0;
}

}  // namespace quelvane
