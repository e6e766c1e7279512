// The pointer: reflections named and picked in the plane, the 3-D view turned,
// moved and zoomed by dragging; the detector profile around a reflection.
#include <algorithm>
#include <cmath>

#include "lib/maths/math3d/math_3d.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_graphics.h"
#include "viewers/reciprocal-viewer/quelvane_window.h"

namespace quelvane {

namespace {

namespace M3 = TELK_Math_3D;

// Button-up messages are switched on only for the length of a drag; Mouse_Button_Up switches them
// off again. The start is kept in plot units for moving the view and in pixels for turning and
// zooming it.
void Start_Drag(Frame_State& F, const wkit::Message& m) {
  wkit::WMessageEnable(wkit::MessageKind::ButtonUp, true);
  F.dragging = true;
  F.last_gx = m.x, F.last_gy = m.y;
  wkit::units_to_pixels(m.window, m.x, m.y, F.last_x, F.last_y);
}

// Turns the vectors chosen by the keys held about one axis (1 x, 2 y, 3 z) of the plot frame.
void Turn(Frame_State& F, int bits, int axis, float angle) {
  // The comparisons are exact. Left alone turns everything, left with shift the spots and
  // Cell_Axes, left with ctrl only Cell_Axes_View; any other combination turns nothing.
  const bool points = bits == wkit::HeldLeft || bits == (wkit::HeldLeft | wkit::KeyShift);
  const bool axes = points;
  const bool boxes = bits == wkit::HeldLeft || bits == (wkit::HeldLeft | wkit::KeyCtrl);
  const auto rot = M3::detail::axis_rotation_of(axis, angle);
  if (points)
    for (int i = 0; i < F.V.N_Spots && i < static_cast<int>(F.V.Spot_Xyz.size()); ++i) {
      auto& p = F.V.Spot_Xyz[static_cast<std::size_t>(i)];
      // Only the three coordinates turn. The remaining entries of a spot, such as the intensity,
      // do not depend on the direction.
      const Vec3 v = rot({p[0], p[1], p[2]});
      p[0] = v[0], p[1] = v[1], p[2] = v[2];
    }
  for (int c = 0; c < 3; ++c) {
    // Cells not marked as moving keep their orientation while the others turn.
    if (!F.cell_moves[static_cast<std::size_t>(c)]) continue;
    for (int k = 0; k < 4; ++k) {
      if (axes) F.V.Cell_Axes[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)] = rot(F.V.Cell_Axes[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)]);
      if (boxes) F.V.Cell_Axes_View[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)] = rot(F.V.Cell_Axes_View[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)]);
    }
  }
}

std::string hkl_text(const IVec3& h) {
  return std::to_string(h[0]) + "  " + std::to_string(h[1]) + "  " + std::to_string(h[2]);
}

}  // namespace

void Mouse_Button_Down(Frame_State& F, const wkit::Message& m) {
  const int b = m.value1;
  if (b != 1 && b != 3) return;
  // Either button starts a drag here, but Turn answers only to the left one, so a drag with button
  // 3 can move or zoom the view but not turn it.
  if (F.view_3d) {
    if (m.window == F.plot_window) Start_Drag(F, m);
    return;
  }
  if (!F.view_2d) return;
  if (b == 1) {
    if (m.window == F.detail_window) Start_Drag(F, m);
    // A press in the profile window starts turning it, it picks nothing.
    if (m.window == F.plot_window) {
      // Cleared first, so a press beside all reflections leaves 0 0 0 as the pick and not the
      // previous one.
      F.picked_hkl = {0, 0, 0};
      IVec3 h{};
      if (Find_Reflection_At(F, m.x, m.y, h)) F.picked_hkl = h;
    }
  } else {
    // Button 3 shows the contour plot of the reflection picked last with button 1.
    Draw_Detector_Profile(F, F.picked_hkl, 0);
  }
}

void Mouse_Button_Up(Frame_State& F, const wkit::Message& m) {
  // The same windows in which Mouse_Button_Down starts a drag; in the plane view a release over
  // the plot changes nothing.
  if (F.view_3d || (F.view_2d && m.window == F.detail_window)) {
    wkit::WMessageEnable(wkit::MessageKind::ButtonUp, false);
    F.dragging = false;
  }
}

void Mouse_Move(Frame_State& F, const wkit::Message& m) {
  if (F.view_2d) {
    IVec3 h{};
    if (m.window == F.plot_window && Find_Reflection_At(F, m.x, m.y, h)) {
      F.hover_hkl = h;
      Show_HKL_Status(h);
    }
    if (F.dragging && m.window == F.detail_window) {
      // Only the direction of the move counts: each message turns the surface by 2 degrees, and no
      // change counts as negative.
      F.detail_azimuth += m.x - F.last_gx <= 0 ? -2.0f : 2.0f;
      // The remainder keeps its sign: 361 becomes 1 and -361 becomes -1.
      F.detail_azimuth = std::fmod(F.detail_azimuth, 360.0f);
      F.detail_elevation += m.y - F.last_gy <= 0 ? -2.0f : 2.0f;
      F.detail_elevation = std::clamp(F.detail_elevation, 0.0f, 45.0f);
      F.last_gx = m.x, F.last_gy = m.y;
      Draw_Detector_Profile(F, F.picked_hkl, 1);  // the surface of the reflection shown
    }
    return;
  }
  if (!F.view_3d || !F.dragging || m.window != F.plot_window) return;
  double x = 0, y = 0;
  wkit::units_to_pixels(m.window, m.x, m.y, x, y);
  const double dx = x - F.last_x, dy = y - F.last_y;
  // At least 1, because the width and the height are divisors below.
  const float W = static_cast<float>(std::max(1, wkit::window_width(F.plot_window)));
  const float H = static_cast<float>(std::max(1, wkit::window_height(F.plot_window)));
  // A drag across the whole window turns the view by 180 degrees; 40 pixels in a window 800 wide
  // give 9.
  const float ax = static_cast<float>(180.0 / W * dx), ay = static_cast<float>(180.0 / H * dy);
  // Other key bits are masked out, since Turn compares the combination exactly.
  const int bits = m.keys & (wkit::KeyCtrl | wkit::KeyShift | wkit::HeldLeft | wkit::HeldMiddle | wkit::HeldRight);
  if (F.mouse_rotate_xy && F.show_observed) {
    // A horizontal move turns about the vertical axis 2, a vertical move about the horizontal axis
    // 1.
    if (dx != 0) Turn(F, bits, 2, ax);
    if (dy != 0) Turn(F, bits, 1, ay);
  }
  if (F.mouse_rotate_z && F.show_observed && dx != 0) Turn(F, bits, 3, ax);
  if (F.mouse_translate) {
    // The shift is added before scaling when points are drawn, so the distance is divided by the
    // scale: 30 units at a scale of 300 shift by 0.1, and the picture follows the pointer.
    F.plot_shift_x += (m.x - F.last_gx) / F.plot_scale;
    F.plot_shift_y += (m.y - F.last_gy) / F.plot_scale;
  }
  if (F.mouse_zoom_mode && F.show_observed) {
    // One fixed step per message, whatever the distance. The factors multiply up in F.zoom: two
    // steps of 1.1 give 1.21.
    const float f = dy > 0 ? 0.9f : dy < 0 ? 1.1f : 1.0f;
    for (int i = 0; i < F.V.N_Spots && i < static_cast<int>(F.V.Spot_Xyz.size()); ++i)
      for (int k = 0; k < 4; ++k) F.V.Spot_Xyz[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] *= f;
    for (auto& cell : F.V.Cell_Axes_View)
      for (auto& v : cell)
        for (float& c : v) c *= f;
    F.zoom *= f;
  }
  Select_Window_Drawing(F);
  Draw_3D_View(F);
  // Each message measures from the one before it, so both positions move on once the picture is
  // drawn.
  F.last_x = x, F.last_y = y;
  F.last_gx = m.x, F.last_gy = m.y;
}

// Gathers the observed spots around one reflection as two in-plane indices and the intensity. A
// zone view has no single layer axis and returns an empty list.
void Collect_Detector_Points(const Frame_State& F, const IVec3& hkl, std::vector<std::array<float, 3>>& pts) {
  pts.clear();
  if (F.view_axis < 1 || F.view_axis > 3) return;
  // The two directions in the plane, in rising order: 1 and 2 for a = 0, 0 and 2 for a = 1, 0 and
  // 1 for a = 2.
  const int a = F.view_axis - 1, u = a == 0 ? 1 : 0, v = a == 2 ? 1 : 2;
  for (const auto& s : F.V.Obs_Spots) {
    if (pts.size() >= 1000) break;
    // Half an index either way in the plane, but only 0.05 across it. Along axis 3, a spot at 1.3
    // 0.8 2.03 belongs to 1 1 2, while one at 2.07 in the last index does not.
    if (std::fabs(s.H[u] - hkl[u]) <= 0.5f && std::fabs(s.H[v] - hkl[v]) <= 0.5f && std::fabs(s.H[a] - hkl[a]) <= 0.05f)
      pts.push_back({s.H[u], s.H[v], s.Intensity});
  }
}

// Mode 0 draws filled contours, any other mode the shaded surface. An open detail window is used
// again; a new one is opened if there is none or it has been closed.
void Draw_Detector_Profile(Frame_State& F, const IVec3& hkl, int mode) {
  F.detail_mode = mode;
  const std::string title = "HKL " + hkl_text(hkl);
  if (F.detail_window < 0 || !wkit::window_exists(F.detail_window)) {
    F.detail_window = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu, wkit::DefaultPosition,
                                            wkit::DefaultPosition, 400, 400, title);
    if (F.detail_window < 0) return Error_Message("The detector window cannot be opened: " + wkit::error_text());
  }
  wkit::window_title(F.detail_window, title);
  wkit::WindowSelect(F.detail_window);
  wkit::drawing_hold(true);
  Clear_To_Black();
  std::vector<std::array<float, 3>> pts;
  Collect_Detector_Points(F, hkl, pts);
  // The minima and maxima below need at least one point. This way out must also release the
  // drawing hold and select the plot window again.
  if (pts.empty()) {
    wkit::IGrColour("Yellow");
    wkit::WGrTextFont(101, 0, 0.02f, 0.05f);
    wkit::WGrTextString(0.5f, 0.5f, "no detector points", wkit::TextAlign::Centre);
    wkit::drawing_hold(false);
    Select_Window_Drawing(F);
    return;
  }
  std::vector<float> x, y, z;
  for (const auto& p : pts) x.push_back(p[0]), y.push_back(p[1]), z.push_back(p[2]);
  float x1 = *std::min_element(x.begin(), x.end()), x2 = *std::max_element(x.begin(), x.end());
  float y1 = *std::min_element(y.begin(), y.end()), y2 = *std::max_element(y.begin(), y.end());
  float z1 = *std::min_element(z.begin(), z.end()), z2 = *std::max_element(z.begin(), z.end());
  const float dx = std::max(0.2f, (x2 - x1) / 20.0f), dy = std::max(0.2f, (y2 - y1) / 20.0f);
  // A flat cloud still spans one step.
  if (x2 - x1 < dx) x1 -= dx / 2, x2 += dx / 2;
  // Points that all lie at y = 1.0 give dy = 0.2 and a range of 0.9 to 1.1.
  if (y2 - y1 < dy) y1 -= dy / 2, y2 += dy / 2;
  // Equal intensities would make all contour levels coincide, so the range is raised to 1.
  if (!(z2 > z1)) z2 = z1 + 1.0f;
  constexpr int n = 50;
  std::vector<float> grid;
  float gdx = 0, gdy = 0;
  wkit::grid_scattered(x, y, z, n, n, grid, gdx, gdy);
  wkit::pg_reset();
  wkit::IPgArea(0.05f, 0.05f, 0.95f, 0.95f);
  wkit::IPgUnits(x1, y1, x2, y2);
  wkit::WGrTextFont(101, 0, 0.015f, 0.035f);
  if (mode == 0) {
    constexpr int sets = 10;
    wkit::pg_new_plot(wkit::PlotKind::Contour, sets, n * n);
    wkit::SetStyle s1, s2;
    s1.colour = 16711680u, s2.colour = 65280u;
    wkit::pg_set_style(1, s1);
    wkit::pg_set_style(2, s2);
    std::vector<float> levels;
    // Nine levels strictly inside the range separate ten bands: 0 to 100 gives 10, 20 and so on up
    // to 90.
    for (int k = 1; k < sets; ++k) levels.push_back(z1 + (z2 - z1) * k / sets);
    wkit::IPgConFill2(grid, n, n, levels);
    wkit::IGrColour("White");
    wkit::IPgBorder();
    wkit::IPgAxes();
  } else {
    static const unsigned kColours[7] = {255u, 65535u, 65280u, 16711680u, 16776960u, 16711935u, 16777215u};
    wkit::pg_new_plot(wkit::PlotKind::Contour, 7, n * n);
    for (int k = 0; k < 7; ++k) {
      wkit::SetStyle st;
      st.colour = kColours[k];
      wkit::pg_set_style(k + 1, st);
    }
    wkit::IPgUnitsZ(z1, z2);
    // Mouse_Move changes these angles during a drag and then calls this function again to show the
    // turned surface.
    wkit::pg_view_angles(F.detail_azimuth, F.detail_elevation);
    wkit::pg_surface(grid, n, n, 16777215u, 16711680u, 255u, wkit::SurfaceStyle::GraduatedShaded);
  }
  wkit::drawing_hold(false);
  // Later drawing goes to the selected window, so the plot window is made current again.
  Select_Window_Drawing(F);
}

}  // namespace quelvane
