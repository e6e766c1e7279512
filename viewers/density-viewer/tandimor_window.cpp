// The viewer's windows: the title screen, the commands of the main menu and
// the graphics window that draws the sections of the loaded map.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "kits/wkit/wkit.h"
#include "viewers/density-viewer/tandimor_shell.h"

namespace Tandimor {

void Error_Message(const std::string& text) {
  wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1, text, "Error Message");
}

namespace {

void Draw_Title_Screen() {
  wkit::WindowSelect(0);
  wkit::IGrArea(0, 0, 1, 1);
  wkit::IGrUnits(0, 0, 1, 1);
  wkit::IGrAreaClear();
  wkit::IGrColour("Blue");
  wkit::WGrTextFont(103, 3, 0.04f, 0.1f);
  wkit::WGrTextString(0.5f, 0.6f, "Tandimor Program " + Viewer_Version, wkit::TextAlign::Centre);
  wkit::WGrTextFont(103, 2, 0.018f, 0.05f);
  wkit::WGrTextString(0.5f, 0.5f, "A graphical tool for Fourier Maps", wkit::TextAlign::Centre);
  wkit::WGrTextString(0.5f, 0.45f, "(X-ray & Neutron Data)", wkit::TextAlign::Centre);
  wkit::WGrTextFont(101, 0, 0.013333f, 0.04f);
  wkit::IGrColour("Black");
}

// The file of the current data: the control file, the binary map or the
// ASCII or MAP text file it was read from.
const std::string& Current_File(const Viewer_State& S) {
  return S.Input_Kind == 0 ? S.Input_File : S.Input_Kind == 1 ? S.Binary_File : S.Ascii_File;
}

void Menu_States(const Viewer_State& S) {
  wkit::WMenuSetState(40022, wkit::MenuState::Enabled, S.Map_Loaded ? 1 : 0);
  wkit::WMenuSetState(40005, wkit::MenuState::Enabled, S.Input_File.empty() ? 0 : 1);
  wkit::WMenuSetState(40008, wkit::MenuState::Enabled, S.Input_File.empty() ? 0 : 1);
  wkit::status_bar_text(0, 2, "File: " + platform::file_name_part(Current_File(S)));
}

// A map read by the command line or by a run of the engine: it can be saved
// as a control file and printed.
void Map_Read_Menu_States(const Viewer_State& S) {
  Menu_States(S);
  for (int id : {40027, 40028}) wkit::WMenuSetState(id, wkit::MenuState::Enabled, 1);
}

// The main menu's items that the graphics window's menu replaces, kept on
// entry and given back on exit (the main menu is built afresh).
constexpr int Kept_Items[] = {40022, 40027, 40028, 40005};
std::array<int, 4> Save_Menu_States() {
  std::array<int, 4> states{};
  for (std::size_t i = 0; i < states.size(); ++i)
    states[i] = wkit::WMenuGetState(Kept_Items[i], wkit::MenuState::Enabled);
  return states;
}
void Restore_Menu_States(const std::array<int, 4>& states) {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i] >= 0) wkit::WMenuSetState(Kept_Items[i], wkit::MenuState::Enabled, states[i]);
}

unsigned Rgb_Of(const std::array<int, 3>& c) {
  return static_cast<unsigned>(c[0] | (c[1] << 8) | (c[2] << 16));
}

// The background over the two triangles between an oblique section's
// parallelogram and its bounding box (values sampled outside the cell).
void Mask_Oblique_Section(const Viewer_State& S, const std::array<std::array<float, 2>, 4>& k) {
  const float cx = 0.25f * (k[0][0] + k[1][0] + k[2][0] + k[3][0]);
  const float cy = 0.25f * (k[0][1] + k[1][1] + k[2][1] + k[3][1]);
  wkit::IGrColourN(static_cast<unsigned>(S.Settings.Background_Colour));
  wkit::IGrFillPattern(wkit::FillCode::Solid, 1, wkit::HatchAngle::Horizontal);
  for (int e = 0; e < 4; ++e) {
    const auto& p = k[static_cast<std::size_t>(e)];
    const auto& q = k[static_cast<std::size_t>((e + 1) % 4)];
    // Of the two box corners of the edge, the one away from the centre.
    std::array<float, 2> c1{p[0], q[1]}, c2{q[0], p[1]};
    const auto side = [&](const std::array<float, 2>& r) {
      return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
    };
    const std::array<float, 2>& c = side(c1) * side({cx, cy}) < 0 ? c1 : c2;
    if (side(c) * side({cx, cy}) >= 0) continue;  // an edge along the box
    float gx[3], gy[3];
    wkit::IPgUnitsToGrUnits(p[0], p[1], gx[0], gy[0]);
    wkit::IPgUnitsToGrUnits(q[0], q[1], gx[1], gy[1]);
    wkit::IPgUnitsToGrUnits(c[0], c[1], gx[2], gy[2]);
    wkit::IGrTriangle(gx[0], gy[0], gx[1], gy[1], gx[2], gy[2]);
  }
  wkit::IGrFillPattern(wkit::FillCode::Outline, 2, wkit::HatchAngle::Falling);
}

// A number 15 pixels off the edge from p to q, on the side away from the
// section (o is a point of the section beyond the edge).
void edge_number(float value, const std::array<float, 2>& p, const std::array<float, 2>& q,
                 const std::array<float, 2>& o, float W, float H) {
  float px, py, qx, qy, ox, oy;
  wkit::IPgUnitsToGrUnits(p[0], p[1], px, py);
  wkit::IPgUnitsToGrUnits(q[0], q[1], qx, qy);
  wkit::IPgUnitsToGrUnits(o[0], o[1], ox, oy);
  // the unit normal of the edge in pixels, turned away from o
  float nx = -(qy - py) * H, ny = (qx - px) * W;
  const float l = std::hypot(nx, ny);
  if (l > 0.0f) nx /= l, ny /= l;
  if (nx * (ox - px) * W + ny * (oy - py) * H > 0) nx = -nx, ny = -ny;
  wkit::WGrTextString(px + 15.0f * nx / W, py + 15.0f * ny / H, text::strip(fortran_io::write_F(value, 4, 1)),
                      wkit::TextAlign::Centre);
}

// The outline A-B-C-D of an oblique section with ten divisions on A-D and
// A-B and, when given (hmin, hmax, vmin, vmax), the values of its corners.
void Draw_Oblique_Frame(const std::array<std::array<float, 2>, 4>& k,
                        const std::optional<std::array<float, 4>>& values = std::nullopt) {
  std::vector<float> x, y;
  for (int c = 0; c <= 4; ++c) {
    float gx, gy;
    wkit::IPgUnitsToGrUnits(k[static_cast<std::size_t>(c % 4)][0], k[static_cast<std::size_t>(c % 4)][1], gx, gy);
    x.push_back(gx), y.push_back(gy);
  }
  wkit::IGrPolyLine(x, y);
  const int w = std::max(1, wkit::device_info(101)), h = std::max(1, wkit::device_info(102));
  const float tx = 4.0f / static_cast<float>(w), ty = 4.0f / static_cast<float>(h);
  for (int i = 0; i <= 10; ++i) {
    const float f = static_cast<float>(i) / 10.0f;
    float gx, gy;
    wkit::IPgUnitsToGrUnits(k[0][0] + f * (k[3][0] - k[0][0]), k[0][1] + f * (k[3][1] - k[0][1]), gx, gy);
    wkit::IGrMoveTo(gx, gy), wkit::IGrLineTo(gx, gy + ty);
    wkit::IPgUnitsToGrUnits(k[0][0] + f * (k[1][0] - k[0][0]), k[0][1] + f * (k[1][1] - k[0][1]), gx, gy);
    wkit::IGrMoveTo(gx, gy), wkit::IGrLineTo(gx + tx, gy);
  }
  if (!values) return;
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  const auto& v = *values;
  edge_number(v[0], k[0], k[3], k[1], W, H);  // hmin at A, hmax at D, off the edge A-D
  edge_number(v[1], k[3], k[0], k[2], W, H);
  edge_number(v[2], k[0], k[1], k[3], W, H);  // vmin at A, vmax at B, off the edge A-B
  edge_number(v[3], k[1], k[0], k[2], W, H);
}

// The atoms of the cell on the section: a disc of 15 pixels and the label.
void Draw_Section_Atoms(Viewer_State& S) {
  if (!S.Cell_Atoms_Made) {
    TELK_Atoms::Atom_List_To_Cell(S.Map.SpaceGroup, S.Map.Atoms, S.Cell_Atoms, true);
    S.Cell_Atoms_Made = true;
  }
  const float r = 15.0f / static_cast<float>(std::max(1, wkit::device_info(101)));
  for (const Section_Atom& a : Section_Atoms(S.Map, S.View, S.Cell_Atoms, S.Show_Peaks)) {
    float gx = 0, gy = 0;
    wkit::IPgUnitsToGrUnits(a.h, a.v, gx, gy);
    wkit::palette_colour(a.colour);
    wkit::IGrFillPattern(wkit::FillStyle::Solid);
    wkit::IGrCircle(gx, gy, r);
    wkit::IGrFillPattern(wkit::FillStyle::Outline);
    wkit::palette_colour(120);
    wkit::WGrTextString(gx, gy, a.label, wkit::TextAlign::Centre);
  }
}

}  // namespace

// The current section in the bitmap, or on the hardcopy page while one is open.
void Draw_Section(Viewer_State& S) {
  const bool page = wkit::hardcopy_active();
  if (!page) wkit::IGrSelect(wkit::SelectKind::Bitmap, S.Graphics_Bitmap);
  Set_Palette(S);
  wkit::IGrArea(0, 0, 1, 1);
  wkit::IGrUnits(0, 0, 1, 1);
  wkit::IGrAreaClear();
  wkit::IGrColourN(static_cast<unsigned>(S.Settings.Background_Colour));
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  wkit::IGrRectangle(0, 0, 1, 1);
  wkit::IGrFillPattern(wkit::FillStyle::Outline);

  Map_State& M = S.Map;
  View_State& V = S.View;
  Fill_Section(M, V);
  const int nh = V.Section_Columns, nv = V.Section_Rows;
  const auto ax = Section_Axes(V.View_Axis);
  const bool oblique = M.Oblique_Section[static_cast<std::size_t>(V.View_Axis - 1)];
  float h0, h1, v0, v1;  // plot units of the section's corners
  if (V.Plane_Mode) {
    h0 = V.Plane_Window[0], h1 = V.Plane_Window[1], v0 = V.Plane_Window[2], v1 = V.Plane_Window[3];
  } else if (oblique) {
    h0 = V.Plot_Steps[0], h1 = h0 + V.Plot_Steps[1] * static_cast<float>(nh - 1);
    v0 = V.Plot_Steps[2], v1 = v0 + V.Plot_Steps[3] * static_cast<float>(nv - 1);
  } else {
    h0 = V.Section_Grid[0][0], h1 = h0 + V.Section_Grid[0][1] * static_cast<float>(nh - 1);
    v0 = V.Section_Grid[1][0], v1 = v0 + V.Section_Grid[1][1] * static_cast<float>(nv - 1);
  }
  // Plot area in the section's true proportions.
  const auto W = static_cast<float>(std::max(1, wkit::device_info(101)));
  const auto H = static_cast<float>(std::max(1, wkit::device_info(102)));
  float P = h1 - h0, Q = v1 - v0;
  if (!V.Plane_Mode && !oblique) {
    P *= static_cast<float>(M.Cell.Cell_Len[static_cast<std::size_t>(ax[0])]);
    Q *= static_cast<float>(M.Cell.Cell_Len[static_cast<std::size_t>(ax[1])]);
  }
  P = std::max(P, 1e-6f), Q = std::max(Q, 1e-6f);
  const float centre = S.Show_Legends ? 0.45f : 0.5f, room = S.Show_Legends ? 0.68f : 0.75f;
  const float s = std::min(room * W / P, 0.68f * H / Q);
  const float o = 0.5f * P * s / W, t = 0.5f * Q * s / H;
  // The plotting area inside the whole picture, so that the frame, the
  // numbers and the titles around it are not clipped.
  wkit::pg_reset();
  wkit::IPgArea(centre - o, 0.5f - t, centre + o, 0.5f + t);
  wkit::IPgUnits(h0, v0, h1, v1);

  const std::vector<float> levels = Contour_Levels(M, V, S.Levels);
  const auto colours = Level_Colours(S.Settings);
  const int sets = std::max(1, static_cast<int>(levels.size()));
  wkit::pg_new_plot(wkit::PlotKind::Contour, sets, nh * nv);
  for (int k = 1; k <= sets; ++k) {
    wkit::SetStyle st;
    const auto& c = colours[static_cast<std::size_t>(std::min(k, 20) - 1)];
    st.colour = st.marker_colour = Rgb_Of(c);
    wkit::line_type_of(S.Settings.Level_Style[static_cast<std::size_t>(std::min(k, 20) - 1)][1], st.line);
    wkit::pg_set_style(k, st);
  }
  if (!levels.empty()) {
    if (S.View_Mode == 2) {
      wkit::IGrFillPattern(wkit::FillCode::ByPlot, 1, wkit::HatchAngle::Horizontal);
      wkit::IPgConFill2(V.Section_Array, nh, nv, levels);
    } else if (S.View_Mode == 3) {
      std::vector<float> T(V.Section_Array.size());
      for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nh; ++i)
          T[static_cast<std::size_t>(j + nv * i)] = V.Section_Array[static_cast<std::size_t>(i + nh * j)];
      wkit::IPgUnits(v0, h0, v1, h1);  // the transposed section
      const auto [m, mm] = Level_Range_Of(M, V, S.Levels);
      wkit::IPgUnitsZ(m, mm > m ? mm : m + 1.0f);
      wkit::pg_view_angles(S.View_Angles[0], S.View_Angles[1]);
      wkit::pg_contour_3d(T, nv, nh, levels);
    } else {
      wkit::pg_contour_lines(V.Section_Array, nh, nv, levels);
    }
  }
  if (S.Show_Atoms && S.View_Mode != 3) Draw_Section_Atoms(S);
  if (oblique && !V.Plane_Mode && S.View_Mode != 3) Mask_Oblique_Section(S, V.Oblique_Corners);
  wkit::IGrColourN(static_cast<unsigned>(S.Settings.Foreground_Colour));
  wkit::WGrTextFont(103, 0, 0.0f, 0.03f);
  static const char* const titles[3][2] = {{"x/a", "y/b"}, {"y/b", "z/c"}, {"z/c", "x/a"}};
  const auto& title = titles[V.View_Axis - 1];
  if (S.View_Mode != 3 && V.Plane_Mode) {
    Draw_Oblique_Frame({std::array<float, 2>{h0, v0}, {h0, v1}, {h1, v1}, {h1, v0}});
  } else if (S.View_Mode != 3 && oblique) {
    const float sh = V.Section_Grid[0][0], sv = V.Section_Grid[1][0];
    Draw_Oblique_Frame(V.Oblique_Corners,
                       std::array<float, 4>{sh, sh + V.Section_Grid[0][1] * static_cast<float>(M.Grid_Divisions[static_cast<std::size_t>(ax[0])]),
                                            sv, sv + V.Section_Grid[1][1] * static_cast<float>(M.Grid_Divisions[static_cast<std::size_t>(ax[1])])});
  } else if (S.View_Mode != 3) {
    wkit::IPgBorder();
    wkit::IPgAxes();
  }
  if (S.View_Mode != 3 && !V.Plane_Mode) {
    wkit::pg_x_title(title[0], wkit::TextAlign::Centre, 0.65f);
    wkit::pg_y_title(title[1], "CV");
  }
  if (S.View_Mode == 3 && !levels.empty()) {
    // The transposed section: the vertical axis first.  Eleven ticks on each
    // from its maximum down in tenths of its range.
    if (!V.Plane_Mode) {
      std::vector<float> first, second;
      for (int i = 0; i <= 10; ++i) {
        first.push_back(v1 - static_cast<float>(i) * (v1 - v0) / 10.0f);
        second.push_back(h1 - static_cast<float>(i) * (h1 - h0) / 10.0f);
      }
      wkit::pg_user_ticks(wkit::ScaleAxis::X, first);
      wkit::pg_user_ticks(wkit::ScaleAxis::Y, second);
    }
    wkit::pg_scale_3d(wkit::ScaleAxis::X, "TN");
    wkit::pg_scale_3d(wkit::ScaleAxis::Y, "TN");
    wkit::palette_colour(60);
    wkit::pg_scale_3d(wkit::ScaleAxis::Z, "TN");
    wkit::IGrColourN(static_cast<unsigned>(S.Settings.Foreground_Colour));
    if (!V.Plane_Mode) {
      wkit::pg_title_3d(wkit::ScaleAxis::X, title[1], 0.3f);
      wkit::pg_title_3d(wkit::ScaleAxis::Y, title[0], 0.3f);
      wkit::pg_title_3d(wkit::ScaleAxis::Z, "Density", 0.7f);
    }
  }
  if (S.Show_Legends && !levels.empty()) {
    std::vector<std::string> names;
    char text[16];
    for (float l : levels) {
      std::snprintf(text, sizeof text, "%10.3f", static_cast<double>(l));
      names.emplace_back(text);
    }
    // The kit writes legends in black: a panel in the foreground colour under it.
    wkit::IGrFillPattern(wkit::FillStyle::Solid);
    wkit::IGrRectangle(0.85f, 0.1f, 0.98f, 0.9f);
    wkit::IGrFillPattern(wkit::FillStyle::Outline);
    wkit::pg_legend_area(0.85f, 0.1f, 0.98f, 0.9f);
    wkit::pg_legend(names, M.Map_Title);
  }
  const std::string caption = Section_Caption(M, V);
  wkit::WGrTextString(0.5f, 0.05f, caption, wkit::TextAlign::Centre);
  wkit::status_bar_text(0, 1, caption);
  if (!page) {
    wkit::WindowSelect(0);
    wkit::WBitmapPut(S.Graphics_Bitmap);
  }
}

namespace {

void New_Bitmap(Viewer_State& S) {
  if (S.Graphics_Bitmap) wkit::WBitmapDestroy(S.Graphics_Bitmap);
  S.Graphics_Bitmap = wkit::WBitmapCreate(std::max(1, wkit::window_width(0)), std::max(1, wkit::window_height(0)));
}

// A file name for an export: the code of the map with ext proposed.
bool Choose_Export(const Viewer_State& S, const std::string& ext, std::string& file) {
  file = (S.Code_File.empty() ? "tandimor" : S.Code_File) + "." + ext;
  if (!wkit::WSelectFile("Fourier Graphic File|*." + ext + "|", wkit::SelectOption::Save | wkit::SelectOption::OverwritePrompt,
                         file, "Graphics File"))
    return false;
  file = Export_Name(file, ext);
  return true;
}

// A hardcopy of the view: into a file of the chosen name, or on the printer
// (no extension) after the kit's options dialog.
void Hardcopy(Viewer_State& S, wkit::HardcopyDevice device, const std::string& ext) {
  std::string file;
  wkit::WindowSelect(0);
  wkit::hardcopy_select(device);
  if (ext.empty() ? !wkit::WHardcopyOptions(file) : !Choose_Export(S, ext, file)) return;
  if (S.Settings.Background_Colour <= 4013372) wkit::hardcopy_option(6, 2);
  wkit::hardcopy_file(file);
  if (!wkit::hardcopy_open()) return;
  Redraw(S);
  wkit::hardcopy_close('S');
  Redraw(S);
}

void Mouse_Messages(bool on) {
  wkit::WMessageEnable(wkit::MessageKind::ButtonDown, on);
  wkit::WMessageEnable(wkit::MessageKind::ButtonUp, on);
  wkit::WMessageEnable(wkit::MessageKind::MouseMove, on);
}

void Reset_Drawing_Area() {
  wkit::WindowSelect(0);
  wkit::IGrArea(0, 0, 1, 1);
  wkit::IGrUnits(0, 0, 1, 1);
}

// The buttons the isosurface view disables, back on in the contour views.
constexpr int Contour_Buttons[] = {40034, 40036, 40037, 40048, 40004, 40032, 40043, 40049, 40003};

void Set_View_Mode(Viewer_State& S, int mode) {
  if (mode == S.View_Mode) return;
  if (S.View_Mode == 4) {
    Reset_Drawing_Area();
    Mouse_Messages(false);
    for (int id : Contour_Buttons) wkit::WMenuSetState(id, wkit::MenuState::Enabled, 1);
    S.Iso.Iso_Window_Set = false;
  } else if (S.View_Mode == 3) {
    Mouse_Messages(false);
  }
  S.View_Mode = mode;
  const int ids[] = {40072, 40074, 40075, 40076};
  for (int i = 0; i < 4; ++i) wkit::WMenuSetState(ids[i], wkit::MenuState::Checked, i + 1 == mode ? 1 : 0);
  wkit::WMenuSetState(40030, wkit::MenuState::Enabled, mode == 3 ? 0 : 1);
  if (mode == 3) Mouse_Messages(true);
  else if (S.Pointer_Active) Mouse_Messages(true);
  Draw_Section(S);
}

// Background (40002) or foreground (40003) from the colour chooser.
void Choose_Colour(Viewer_State& S, bool background) {
  long rgb = background ? S.Settings.Background_Colour : S.Settings.Foreground_Colour;
  if (wkit::WSelectColour(rgb)) {
    (background ? S.Settings.Background_Colour : S.Settings.Foreground_Colour) = static_cast<int>(rgb);
    Set_Palette(S);
    S.Settings_Changed = true;
  }
  if (S.Settings_Changed) Redraw(S);
}

// Every layer of the view axis (or the plane from 1 A below to 1 A above) in turn.
void Simulation_Show(Viewer_State& S) {
  View_State& V = S.View;
  V.Adding_Layers = false;
  S.Show_Legends = false;
  V.Layer_Ranges.clear();
  if (V.Plane_Mode) {
    const float keep = V.Plane_Offset;
    for (int i = 0; i <= 20; ++i) {
      V.Plane_Offset = keep - 1.0f + 0.1f * static_cast<float>(i);
      Draw_Section(S);
      wkit::process_events();
    }
    V.Plane_Offset = keep;
    return;
  }
  const auto ax = Section_Axes(V.View_Axis);
  const int n = S.Map.Grid_Divisions[static_cast<std::size_t>(ax[2])];
  for (int l = 1; l <= n + 1; ++l) {
    V.Current_Layer[static_cast<std::size_t>(ax[2])] = l;
    Draw_Section(S);
    wkit::process_events();
  }
}

void Reset_Graphics(Viewer_State& S) {
  View_State& V = S.View;
  V.Adding_Layers = false;
  S.Show_Atoms = false;
  V.Layer_Ranges.clear();
  V.Current_Layer = {1, 1, 1};
  S.Show_Legends = false;
  V.Plane_Mode = false;
  S.Levels.User_Levels = false;
  V.Sum_Mode = 0;
  if (S.View_Mode == 4) {
    S.Iso.Iso_Window_Set = false;
    if (S.Links.Links_File_Loaded) Centre_Links(S.Map, S.Links);
    std::string note;
    Compute_Iso_Mesh(S.Map, S.Links, S.Iso, note);
    if (!note.empty()) Info_Message(note);
    Draw_Isosurface(S);
    return;
  }
  for (int id : {40034, 40036, 40037, 40048, 40004, 40030, 40032, 40043})
    wkit::WMenuSetState(id, wkit::MenuState::Enabled, 1);
  wkit::WMenuSetState(40032, wkit::MenuState::Checked, 0);
  wkit::WMenuSetState(40049, wkit::MenuState::Checked, 0);
  if (S.View_Mode != 3) Mouse_Messages(S.Pointer_Active);
  S.View_Angles = {-90.0f, 22.5f};
  Reset_Drawing_Area();
  Map_State& M = S.Map;
  bool whole = true;
  for (int a = 0; a < 3; ++a)
    whole = whole && std::fabs(M.Map_Limits[static_cast<std::size_t>(2 * a)]) <= 1e-4f &&
            std::fabs(M.Map_Limits[static_cast<std::size_t>(2 * a + 1)] - 1.0f) <= 1e-4f;
  if (!whole) {
    std::string message;
    Apply_Map_Limits(M, {0, 1, 0, 1, 0, 1}, message);
  }
  Draw_Section(S);
}

void Toggle_Pointer(Viewer_State& S) {
  S.Pointer_Active = !S.Pointer_Active;
  if (!S.Show_Atoms) wkit::WMenuSetState(40075, wkit::MenuState::Enabled, S.Pointer_Active ? 0 : 1);
  wkit::WMenuSetState(40030, wkit::MenuState::Checked, S.Pointer_Active ? 1 : 0);
  Mouse_Messages(S.Pointer_Active);
  wkit::WCursorShape(S.Pointer_Active ? wkit::CursorShape::Cross : wkit::CursorShape::Arrow);
}

void Toggle_Atoms(Viewer_State& S) {
  S.Show_Atoms = !S.Show_Atoms;
  if (!S.Pointer_Active) wkit::WMenuSetState(40075, wkit::MenuState::Enabled, S.Show_Atoms ? 0 : 1);
  if (S.Show_Atoms)
    S.Show_Peaks = wkit::WMessageBox(wkit::BoxButtons::YesNo, wkit::BoxIcon::Question, 1,
                                     "Do you want plot also Peaks? ", "Showing Peaks") == 1;
  wkit::WMenuSetState(40032, wkit::MenuState::Checked, S.Show_Atoms ? 1 : 0);
  Draw_Section(S);
}

// One command of the graphics window's toolbars; false leaves the window.
bool Graphics_Command(Viewer_State& S, int id) {
  View_State& V = S.View;
  const auto ax = Section_Axes(V.View_Axis);
  const int n = S.Map.Grid_Divisions[static_cast<std::size_t>(ax[2])];
  int& layer = V.Current_Layer[static_cast<std::size_t>(ax[2])];
  switch (id) {
    case 40033: return false;
    case 40072: Set_View_Mode(S, 1); break;
    case 40074: Set_View_Mode(S, 2); break;
    case 40075: Set_View_Mode(S, 3); break;
    case 40076: Show_Isosurface(S); break;
    case 40034:
      V.Adding_Layers = false, V.Plane_Mode = false, V.Sum_Mode = 0;
      V.Layer_Ranges.clear();
      V.View_Axis = V.View_Axis % 3 + 1;
      Draw_Section(S);
      break;
    case 40036: case 40037:
      V.Adding_Layers = false;
      V.Layer_Ranges.clear();
      if (V.Plane_Mode)
        V.Plane_Offset += id == 40036 ? 0.1f : -0.1f;
      else
        layer = id == 40036 ? std::min(layer + 1, n + 1) : std::max(layer - 1, 1);
      Draw_Section(S);
      break;
    case 40004: Simulation_Show(S); break;
    case 40030: Toggle_Pointer(S); break;
    case 40032: Toggle_Atoms(S); break;
    case 40035: Map_Limits_Command(S); break;
    case 40038: Dialog_Plane_3_Points(S); break;
    case 40044: Reset_Graphics(S); break;
    case 40047: Dialog_Levels(S); break;
    case 40048: Dialog_Adding_Layers(S); break;
    case 40049:
      S.Show_Legends = !S.Show_Legends;
      wkit::WMenuSetState(40049, wkit::MenuState::Checked, S.Show_Legends ? 1 : 0);
      Draw_Section(S);
      break;
    case 40002: Choose_Colour(S, true); break;
    case 40003: Choose_Colour(S, false); break;
    case 40040: Hardcopy(S, wkit::HardcopyDevice::Printer, ""); break;
    case 40041: Hardcopy(S, wkit::HardcopyDevice::Metafile, "svg"); break;  // the kit writes metafiles as SVG
    case 40042: Hardcopy(S, wkit::HardcopyDevice::PostScript, "ps"); break;
    case 40043: {
      std::string file, message;
      if (Choose_Export(S, "asc", file) && !Write_Ascii_Map(S.Map, S.View, file, message)) Error_Message(message);
      break;
    }
    default: break;
  }
  return true;
}

}  // namespace

void Graphics_Window(Viewer_State& S) {
  wkit::WindowSelect(0);
  const std::array<int, 4> menu_states = Save_Menu_States();
  wkit::remove_toolbar(30101, 0);
  wkit::remove_menu();
  wkit::WMenuToolbar(30102, 0);
  wkit::toolbar_in_new_row(30103, 0);
  wkit::clear_error();
  wkit::WindowTitle("Tandimor Program: " + S.Map.Map_Title);
  wkit::WMenuSetState(40006, wkit::MenuState::Enabled, 0);
  const int ids[] = {40072, 40074, 40075, 40076};
  for (int i = 0; i < 4; ++i) wkit::WMenuSetState(ids[i], wkit::MenuState::Checked, i + 1 == S.View_Mode ? 1 : 0);
  for (int id : {40030, 40032, 40049}) wkit::WMenuSetState(id, wkit::MenuState::Checked, 0);
  S.Settings.Background_Colour = 0;
  S.Settings.Foreground_Colour = 16777215;
  Set_Palette(S);
  Reset_Drawing_Area();
  wkit::IGrAreaClear();
  New_Bitmap(S);
  if (S.View_Mode == 4) {
    // The isosurface view is entered afresh: its mesh and buttons follow.
    S.View_Mode = 1;
    Show_Isosurface(S);
  } else {
    Mouse_Messages(S.View_Mode == 3 || S.Pointer_Active);
    Draw_Section(S);
  }
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::CloseRequest) {
      if (m.window == 0) break;
      wkit::WindowCloseChild(m.window);
      if (m.window == S.Output_Window) S.Output_Window = -1;
      continue;
    }
    if (m.kind == wkit::MessageKind::ButtonDown) {
      S.Drag_Position = {m.x, m.y};
      S.Mouse_Button = m.value1;
      continue;
    }
    if (m.kind == wkit::MessageKind::ButtonUp) {
      S.Mouse_Button = 0;
      continue;
    }
    if (m.kind == wkit::MessageKind::MouseMove) {
      Track_Pointer(S, m);
      continue;
    }
    if (m.kind == wkit::MessageKind::Expose || m.kind == wkit::MessageKind::Resize) {
      Reset_Drawing_Area();
      New_Bitmap(S);
      Redraw(S);
      continue;
    }
    if (m.kind == wkit::MessageKind::Command && !Graphics_Command(S, m.value1)) break;
  }
  S.Cell_Atoms = TELK_Atoms::Atom_List_Type();
  S.Cell_Atoms_Made = false;
  if (S.Graphics_Bitmap) wkit::WBitmapDestroy(S.Graphics_Bitmap);
  S.Graphics_Bitmap = 0;
  Mouse_Messages(false);
  wkit::WCursorShape(wkit::CursorShape::Arrow);
  wkit::remove_toolbar(30103, 0);
  wkit::remove_toolbar(30102, 0);
  wkit::WMenu(30001);
  wkit::WMenuToolbar(30101, 0);
  wkit::WindowTitle("Tandimor Program");
  wkit::status_bar_text(0, 1, "");
  Menu_States(S);
  Restore_Menu_States(menu_states);
}

namespace {

// The engine on the control file, with the running notice (dialog 107) and
// the busy cursor while it runs; its map read into M after a good run.
bool Run_Engine(Viewer_State& S, Map_State& M, std::string& message) {
  wkit::WCursorShape(wkit::CursorShape::Wait);
  wkit::status_bar_text(0, 1, "Quendal Program is running...");
  wkit::WDialogLoad(107);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless);
  wkit::process_events();
  // the window is served while the engine runs
  platform::set_busy_hook([] { wkit::serve_while_busy(); });
  const bool ok = Run_Engine_And_Read_Map(S.Engine, S.Input_File, S.Input, M, message);
  platform::clear_busy_hook();
  wkit::WDialogUnload(107);
  wkit::status_bar_text(0, 1, "");
  wkit::WCursorShape(wkit::CursorShape::Arrow);
  if (ok) S.Modified_Flag = false, S.Cancel_Flag = false;
  return ok;
}

// 40008: the engine's listing in the child window "View of calculations".
void View_Engine_Output(Viewer_State& S) {
  std::string file = S.Input_File.empty() ? "" : Engine_Listing_Name(S.Input_File);
  if (file.empty() || !platform::file_exists(file)) {
    file.clear();
    if (!wkit::WSelectFile("Fourier Output |*.out;*.fout|", wkit::SelectOption::MustExist, file,
                           "Load Output Fourier File"))
      return;
  }
  S.Output_File = file;
  if (S.Output_Window < 0 || !wkit::window_exists(S.Output_Window))
    S.Output_Window = wkit::WindowOpenChild(wkit::WindowOption::Resizable, wkit::DefaultPosition, wkit::DefaultPosition,
                                            700, 500, "View of calculations");
  if (S.Output_Window < 0) return;
  wkit::WindowSelect(S.Output_Window);
  wkit::WEditFile(file, wkit::EditorOption::ReadOnly, wkit::EditorFont::Fixed);
  wkit::WindowSelect(0);
}

// 40028: a control file or listing printed as text.
void Print_Files() {
  std::string file;
  if (!wkit::WSelectFile("Fourier files|*.inp;*.out;*.fout|", wkit::SelectOption::MustExist, file, "Print Fourier Files"))
    return;
  std::string out;
  if (!wkit::WHardcopyOptionsText(out)) return;
  wkit::hardcopy_file(out);
  wkit::IGrHardcopyTextFile(file);
}

void Show_About() {
  wkit::WDialogLoad(113);
  wkit::WDialogPutString(1058, "March - 2007");
  wkit::WDialogPutString(1033, Viewer_Version);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  wkit::WDialogUnload(113);
}

// 40029: Html/quendal.html of the suite folder in the browser of the settings.
void Show_Help(const Viewer_State& S) {
  std::string suite;
  wkit::IOsVariable("ZANDROVI", suite);
  if (suite.empty()) return;
  if (!S.Settings.Browser.empty()) wkit::help_browser(S.Settings.Browser);
  wkit::WHelpFile(suite + "/Html/quendal.html");
}

// Opens a file by its extension.  A control file runs the engine first when
// named on the command line; opened from the menu it waits for Run.
bool Load_File(Viewer_State& S, const std::string& name, bool run_engine) {
  std::string message;
  int kind = -1;
  Map_State M;
  S.Error_Flag = false;
  const bool found = Open_Data_File(name, S.Input, M, kind, S.Input_File, S.Binary_File, message);
  // The code is the file's name up to its first "."; the folder of a file
  // that is there is the working folder from now on (the current one when
  // it is not).
  const std::string base = platform::file_name_part(text::strip(name));
  S.Code_File = base.substr(0, base.find('.'));
  std::string folder = platform::folder_part(text::strip(name));
  if (folder.empty() || folder.front() != '/') folder = platform::current_directory() + (folder.empty() ? "" : "/" + folder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!found && message.rfind("Input Control File Not Found", 0) == 0) {
    S.Code_File.clear(), S.Input_File.clear();
    folder = platform::current_directory();
  }
  S.Work_Dir = folder;
  if (!found) {
    S.Error_Flag = true;
    if (kind == 0) {
      S.Input_Kind = 0;
      S.Map_Loaded = false;
      Menu_States(S);
    }
    Error_Message(message);
    return false;
  }
  S.Input_Kind = kind;
  S.Ascii_File = kind >= 2 ? text::strip(name) : std::string();
  if (kind == 0 && !run_engine) {
    S.Map_Loaded = false;
    Menu_States(S);
    return true;
  }
  if (kind == 0) {
    Menu_States(S);
    wkit::status_bar_text(0, 1, "Running the Quendal Program...");
    if (!Run_Engine(S, M, message)) {
      S.Error_Flag = true;
      Error_Message(message);
      return false;
    }
  } else {
    S.Input_File.clear();
  }
  S.Map = std::move(M);
  S.View = View_State();
  S.Map_Loaded = true;
  if (run_engine) Map_Read_Menu_States(S);
  else Menu_States(S);
  return true;
}

}  // namespace

bool Save_Input(Viewer_State& S) {
  std::string file = S.Input_File.empty() ? (S.Code_File.empty() ? "" : S.Code_File + ".inp") : S.Input_File;
  // A binary map proposes its own name up to the first "." of the file name.
  if (S.Input_File.empty() && S.Input_Kind == 1 && !S.Binary_File.empty()) {
    const std::string name = platform::file_name_part(S.Binary_File);
    file = platform::folder_part(S.Binary_File) + name.substr(0, name.find('.')) + ".inp";
  }
  if (!wkit::WSelectFile("Fourier Input File|*.inp|", wkit::SelectOption::Save | wkit::SelectOption::OverwritePrompt,
                         file, "Save Input Data")) {
    S.Cancel_Flag = true;
    S.Modified_Flag = false;
    return false;
  }
  if (platform::file_extension(file).empty()) file += ".inp";
  if (S.Input.Reflection_File.empty()) {
    std::string fou = S.Code_File.empty() ? "" : S.Code_File + ".fou";
    if (wkit::WSelectFile("Fourier Reflections File|*.fou|", wkit::SelectOption::MustExist, fou, "Load Reflections File"))
      S.Input.Reflection_File = fou;
  }
  std::string message;
  if (!Write_Engine_Input(S.Input, file, message)) {
    Error_Message(message);
    S.Error_Flag = true;
    return false;
  }
  S.Input_File = file;
  S.Input_Kind = 0;
  S.Error_Flag = false;
  S.Code_File = platform::file_stem(file);
  Menu_States(S);
  return true;
}

namespace {

// The edit commands: the input dialog on one page.
void Edit_Command(Viewer_State& S, int page) {
  S.Cancel_Flag = false;
  Dialog_Input_Data(S, page);
  if (S.Cancel_Flag || !S.Modified_Flag) return;
  if (page != -1) wkit::WMenuSetState(40022, wkit::MenuState::Enabled, 0);
  for (int id : {40005, 40027, 40028}) wkit::WMenuSetState(id, wkit::MenuState::Enabled, 1);
}

int Edit_Page(int command) {
  switch (command) {
    case 40010: return -1;
    case 40017: return 102;
    case 40013: return 103;
    case 40014: return 104;
    case 40009: return 118;
    case 40019: return 105;
    case 40015: return 106;
    case 40012: return 115;
    case 40020: return 109;
    default: return 0;
  }
}

// The end of the run: the unsaved input and the changed settings saved when
// the user wants them, then the working directory kept for the next start.
void Exit_Sequence(Viewer_State& S) {
  using wkit::BoxButtons, wkit::BoxIcon;
  if (S.Modified_Flag && wkit::WMessageBox(BoxButtons::YesNo, BoxIcon::Question, 1,
                                           "Do you want to save the last modifications?", "Exit") == 1) {
    S.Cancel_Flag = false;
    Save_Input(S);
  }
  std::string error;
  if (S.Settings_Changed &&
      wkit::WMessageBox(BoxButtons::YesNo, BoxIcon::Question, 1, "Do you want to save the present settings?", "Exit") ==
          1 &&
      !Write_Settings(S.Settings, error))
    Error_Message("The settings could not be saved: " + error);
  if (!Directory_File_Name().empty() && !Write_Working_Directory(error))
    Error_Message("The working directory could not be saved: " + error);
}

// A start without a file: the folder the suite or the viewer worked in last.
void Start_In_Saved_Folder(Viewer_State& S) {
  const std::string dir = Saved_Working_Directory();
  if (!dir.empty() && wkit::IOsDirChange(dir)) S.Work_Dir = dir;
}

}  // namespace

std::string Export_Name(const std::string& chosen, const std::string& ext) {
  // The first "." of the file's name, not of a folder's.
  const std::size_t slash = chosen.find_last_of("/\\");
  const std::size_t dot = chosen.find('.', slash == std::string::npos ? 0 : slash + 1);
  if (dot == std::string::npos) return chosen + "." + ext;
  return chosen.substr(0, dot + 1) + ext;
}

bool Engine_Command(Viewer_State& S) {
  // A cancelled selector or dialog, or a file that failed to open or save,
  // holds the run back until a command clears it.
  if (S.Cancel_Flag || S.Error_Flag || S.Input_File.empty()) return false;
  std::string message;
  Map_State M;
  if (!Run_Engine(S, M, message)) {
    S.Error_Flag = true;
    Error_Message(message);
    return false;
  }
  S.Map = std::move(M);
  S.View = View_State();
  S.Map_Loaded = true;
  Map_Read_Menu_States(S);
  return true;
}

bool Open_Input_File(Viewer_State& S) {
  std::string file = S.Work_Dir.empty() ? std::string() : S.Work_Dir + "/";
  if (!wkit::WSelectFile("Fourier Input File|*.inp;*.bin;*.asc;*.map|", wkit::SelectOption::MustExist, file,
                         "Load Input File")) {
    S.Work_Dir.clear();
    S.Cancel_Flag = true;
    return false;
  }
  return Load_File(S, file, false) && S.Map_Loaded;
}

void New_Input(Viewer_State& S) {
  S.Cancel_Flag = false;
  Dialog_Input_Data(S, 0);
  Draw_Title_Screen();
  if (S.Cancel_Flag) return;
  // In the working folder, under the code's name: <code>.inp proposed.
  if (!text::strip(S.Work_Dir).empty()) wkit::IOsDirChange(text::strip(S.Work_Dir));
  if (!S.Code_File.empty()) {
    const auto dot = S.Code_File.find('.');
    S.Input_File = (dot == std::string::npos ? text::strip(S.Code_File) + "." : S.Code_File.substr(0, dot + 1)) + "inp";
  }
  S.Input_Kind = 0;
  Save_Input(S);
}

int Viewer_Main(Viewer_State& S, const std::vector<std::string>& args) {
  if (!wkit::WInitialise()) {
    std::cerr << "tandimor: no display\n";
    return 1;
  }
  Register_Viewer_Tables();
  using wkit::WindowOption;
  if (!wkit::WindowOpen(WindowOption::SystemMenu | WindowOption::MinButton | WindowOption::MaxButton |
                            WindowOption::Resizable,
                        wkit::DefaultPosition, wkit::DefaultPosition, 900, 700, 30001, "Tandimor Program"))
    return 1;
  wkit::WMenuToolbar(30101, 0);
  wkit::status_bar_parts(0, {300, 200, -1});
  const auto now = platform::local_date_time();
  char date[16];
  std::snprintf(date, sizeof date, "%2d-%2d-%4d", now.day, now.month, now.year);
  wkit::status_bar_text(0, 3, std::string("Date: ") + date);
  std::ifstream settings(Settings_File_Name());
  if (settings) {
    std::vector<std::string> lines;
    for (std::string line; std::getline(settings, line);) lines.push_back(line);
    Read_Settings(lines, S.Settings);
  }
  Menu_States(S);
  // Save waits for data to save: the edit commands enable it.
  wkit::WMenuSetState(40027, wkit::MenuState::Enabled, 0);
  Draw_Title_Screen();
  if (args.empty() || text::strip(args[0]).empty()) {
    Start_In_Saved_Folder(S);
  } else if (Load_File(S, args[0], true)) {
    Graphics_Window(S);
    Draw_Title_Screen();
  }
  for (bool running = true; running;) {
    const wkit::Message m = wkit::wait_message();
    switch (m.kind) {
      case wkit::MessageKind::CloseRequest:
        if (m.window == 0) {
          running = false;
        } else {
          wkit::WindowCloseChild(m.window);
          if (m.window == S.Output_Window) S.Output_Window = -1;
        }
        break;
      case wkit::MessageKind::Expose:
      case wkit::MessageKind::Resize: Draw_Title_Screen(); break;
      case wkit::MessageKind::Command:
        switch (m.value1) {
          case 40007: case 40024: running = false; break;
          case 40010: case 40017: case 40013: case 40014: case 40009: case 40019: case 40015: case 40012: case 40020:
            Edit_Command(S, Edit_Page(m.value1));
            break;
          case 40025: New_Input(S); break;
          case 40027: S.Cancel_Flag = false; Save_Input(S); break;
          case 40008: View_Engine_Output(S); break;
          case 40028: Print_Files(); break;
          case 40016: Show_About(); break;
          case 40029: Show_Help(S); break;
          case 40026:
            if (Open_Input_File(S)) {
              Graphics_Window(S);
              Draw_Title_Screen();
            }
            break;
          case 40005:
            if (Engine_Command(S)) {
              Graphics_Window(S);
              Draw_Title_Screen();
            }
            break;
          case 40022:
            if (S.Map_Loaded) {
              Graphics_Window(S);
              Draw_Title_Screen();
            }
            break;
          default: break;
        }
        break;
      default: break;
    }
  }
  Exit_Sequence(S);
  wkit::WindowClose();
  return 0;
}

}  // namespace Tandimor
