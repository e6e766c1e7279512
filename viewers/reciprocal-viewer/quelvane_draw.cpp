// Drawing of the plane and three-dimensional views.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "platform/wkit/wkit.h"
#include "platform/wkit/wkit_graphics.h"
#include "viewers/reciprocal-viewer/quelvane_window.h"

namespace quelvane {

namespace {

namespace MG = TELK_Math_General;
namespace RU = TELK_Reflections_Utilities;

// The indices of a plane reflection as the layer shows it.
IVec3 layer_indices(const Frame_State& F, IVec3 h) {
  if (F.view_axis >= 1 && F.view_axis <= 3) h[static_cast<std::size_t>(F.view_axis - 1)] = F.layer[static_cast<std::size_t>(F.view_axis - 1)];
  return h;
}

// Plane reflections by the two indices that lie in the plane (all three for a zone).
std::array<int, 3> plane_key(int axis, const IVec3& h) {
  if (axis >= 1 && axis <= 3) {
    IVec3 k = h;
    k[static_cast<std::size_t>(axis - 1)] = 0;
    return k;
  }
  return h;
}

void draw_net(const Frame_State& F) {
  const auto& g = F.V.Cells[0].GR;
  const Vec3 u1 = F.V.Plane_Basis[0], u2 = F.V.Plane_Basis[1];
  const float L1 = MG::Norm_R(u1, g), L2 = MG::Norm_R(u2, g);
  float c = MG::Scalar_R(u1, u2, g) / (L1 * L2);
  const float s = std::sqrt(1.0f - std::min(1.0f, c * c));
  const int n1 = static_cast<int>(std::lround(1.0f / (F.V.D_min * L1))) + 1;
  const int n2 = static_cast<int>(std::lround(1.0f / (F.V.D_min * L2))) + 1;
  const float ax = L1 * F.plot_scale, bx = L2 * c * F.plot_scale, by = L2 * s * F.plot_scale;
  wkit::line_width(1);
  for (int j = -n1; j <= n1; ++j)
    for (int k = -n2; k <= n2; ++k) {
      const float px = j * ax + k * bx, py = k * by;
      wkit::IGrColourN(j == 0 && k == 0 ? 16711680u : F.net_colour);
      if (j < n1) {
        wkit::IGrMoveTo(px, py);
        wkit::IGrLineTo(px + ax, py);
      }
      if (k < n2) {
        wkit::IGrMoveTo(px, py);
        wkit::IGrLineTo(px + bx, py + by);
      }
    }
}

void draw_reflections(const Frame_State& F) {
  wkit::IGrColourN(F.point_colour);
  wkit::IGrFillPattern(wkit::FillCode::Solid, 1, wkit::HatchAngle::Horizontal);
  for (int i = 0; i < F.V.Ref_Est.NRef; ++i) {
    const IVec3 h = layer_indices(F, F.V.Ref_Est.Ref[static_cast<std::size_t>(i)].H);
    if (RU::Hkl_AbsentI(h, F.V.Space_Group)) continue;
    const auto& x = F.V.Plane_Xyz[static_cast<std::size_t>(i)];
    wkit::IGrCircle(x[0] * F.plot_scale, x[1] * F.plot_scale, 1.5f);  // pixels, so that a dot shows
  }
  wkit::IGrFillPattern(wkit::FillCode::Outline, 1, wkit::HatchAngle::Horizontal);
  wkit::IGrColourN(16711680u);
  wkit::IGrMarker(0, 0, wkit::Marker::Plus);
}

void draw_absences(const Frame_State& F) {
  wkit::IGrColourN(F.absence_colour);
  const float r = 0.5f * F.V.Spot_Size_Ref * 0.3f * F.plot_scale;
  for (int i = 0; i < F.V.Ref_Est.NRef; ++i) {
    const auto& e = F.V.Ref_Est.Ref[static_cast<std::size_t>(i)];
    if (e.S < F.V.D_min) continue;
    if (!RU::Hkl_AbsentI(layer_indices(F, e.H), F.V.Space_Group)) continue;
    const auto& x = F.V.Plane_Xyz[static_cast<std::size_t>(i)];
    wkit::IGrCircle(x[0] * F.plot_scale, x[1] * F.plot_scale, r);
  }
}

void draw_circles(const Frame_State& F) {
  if (F.V.Ref_Est.NRef <= 0) return;  // no reflection gives no radius
  for (const auto& c : F.circles) {
    if (c.d < F.V.D_min) continue;
    int best = 0;
    float diff = 10000.0f;
    for (int i = 0; i < F.V.Ref_Est.NRef; ++i) {
      const float d = std::fabs(F.V.Ref_Est.Ref[static_cast<std::size_t>(i)].S - c.d);
      if (d < 0.001f) { best = i; break; }
      if (d < diff) { diff = d; best = i; }
    }
    const auto& x = F.V.Plane_Xyz[static_cast<std::size_t>(best)];
    wkit::IGrColourN(c.colour);
    wkit::IGrCircle(0, 0, std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]) * F.plot_scale);
  }
}

void draw_intensities(Frame_State& F) {
  auto& obs = F.V.Ref_Obs;
  if (obs.NRef <= 0) return;
  const int m = F.V.Int_Choice;
  auto value = [&](RU::Reflection_Type& r) {
    if (m == 2) r.Free_1 = r.Fobs - r.Fc;
    return m == 0 ? r.Fobs : m == 1 ? r.Fc : r.Free_1;
  };
  float vmin = std::numeric_limits<float>::max(), vmax = -vmin;
  for (int j = 0; j < obs.NRef; ++j) {
    const float v = value(obs.Ref[static_cast<std::size_t>(j)]);
    vmin = std::min(vmin, v);
    vmax = std::max(vmax, v);
  }
  // Plane reflections indexed by their in-plane indices: one look-up per record.
  std::multimap<std::array<int, 3>, int> at;
  for (int i = 0; i < F.V.Ref_Est.NRef; ++i) at.emplace(plane_key(F.view_axis, F.V.Ref_Est.Ref[static_cast<std::size_t>(i)].H), i);
  const float S = F.V.Spot_Size_Ref;
  wkit::IGrFillPattern(wkit::FillCode::Solid, 1, wkit::HatchAngle::Horizontal);
  for (int j = 0; j < obs.NRef; ++j) {
    const auto& r = obs.Ref[static_cast<std::size_t>(j)];
    if (F.view_axis >= 1 && F.view_axis <= 3 &&
        r.H[static_cast<std::size_t>(F.view_axis - 1)] != F.layer[static_cast<std::size_t>(F.view_axis - 1)])
      continue;
    const int c = Intensity_Class(m == 2 ? r.Free_1 : m == 0 ? r.Fobs : r.Fc, vmin, vmax);
    const auto range = at.equal_range(plane_key(F.view_axis, r.H));
    for (auto it = range.first; it != range.second; ++it) {
      const auto& x = F.V.Plane_Xyz[static_cast<std::size_t>(it->second)];
      wkit::IGrColourN(F.intensity_colours[static_cast<std::size_t>(c - 1)]);
      wkit::IGrCircle(x[0] * F.plot_scale, x[1] * F.plot_scale, 0.5f * S * c / 18.0f * F.plot_scale);
    }
  }
  wkit::IGrFillPattern(wkit::FillCode::Outline, 1, wkit::HatchAngle::Horizontal);
}

void draw_axis_icon(const Frame_State& F) {
  static const char* kLabels[3] = {"a*", "b*", "c*"};
  int i1 = 0, i2 = 1;
  if (F.view_axis == 1) i1 = 1, i2 = 2;
  else if (F.view_axis == 2) i1 = 2, i2 = 0;
  const auto& g = F.V.Cells[0].GR;
  const Vec3 u1 = F.V.Plane_Basis[0], u2 = F.V.Plane_Basis[1];
  const float c = MG::Scalar_R(u1, u2, g) / (MG::Norm_R(u1, g) * MG::Norm_R(u2, g));
  const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
  wkit::IGrUnits(0, 0, 1, 1);
  wkit::IGrColour("White");
  wkit::WGrTextFont(101, 3, 0.008f, 0.02f);
  wkit::IGrArrow(0.02f, 0.02f, 0.08f, 0.02f, 1, 0.015f);
  wkit::WGrTextString(0.09f, 0.02f, kLabels[i1]);
  wkit::IGrArrow(0.02f, 0.02f, 0.02f + 0.08f * c, 0.02f + 0.08f * s, 1, 0.015f);
  wkit::WGrTextString(0.03f + 0.08f * c, 0.02f + 0.08f * s, kLabels[i2]);
}

void draw_title(const std::string& title) {
  wkit::IGrUnits(0, 0, 1, 1);
  wkit::WGrTextFont(101, 1, 0.01f, 0.03f);
  wkit::IGrColour("Yellow");
  wkit::WGrTextString(0.95f, 0.95f, title, wkit::TextAlign::Right);
  wkit::WGrTextFont(101, 0, 0.013333f, 0.033333f);
}

void set_units(const Frame_State& F) {
  const float W = static_cast<float>(wkit::window_width(wkit::selected_window()));
  const float H = static_cast<float>(wkit::window_height(wkit::selected_window()));
  const auto& L = F.limits;
  const float mx = (W - (L[1] - L[0]) * F.plot_scale) / 2, my = (H - (L[3] - L[2]) * F.plot_scale) / 2;
  wkit::IGrUnits(L[0] * F.plot_scale - mx, L[2] * F.plot_scale - my, L[1] * F.plot_scale + mx,
                 L[3] * F.plot_scale + my);
}

void clear_black() {
  wkit::IGrUnits(0, 0, 1, 1);
  wkit::IGrColourN(0);
  wkit::IGrFillPattern(wkit::FillCode::Solid, 1, wkit::HatchAngle::Horizontal);
  wkit::IGrRectangle(0, 0, 1, 1);
  wkit::IGrFillPattern(wkit::FillCode::Outline, 1, wkit::HatchAngle::Horizontal);
}

Vec3 mul(const Mat3& m, const Vec3& v) { return TELK_Math_3D::mat_vec(m, v); }

}  // namespace

void Draw_Start_Screen() {
  clear_black();
  wkit::IGrColour("Yellow");
  wkit::WGrTextFont(103, 1, 0.04f, 0.06f);
  wkit::WGrTextString(0.5f, 0.65f, "Reciprocal Lattice Visualizer", wkit::TextAlign::Centre);
  wkit::WGrTextFont(101, 1, 0.015f, 0.03f);
  wkit::WGrTextString(0.5f, 0.35f, "02.00  June - 2013", wkit::TextAlign::Centre);
  wkit::WGrTextFont(101, 0, 0.013333f, 0.033333f);
}

void Fit_Plot_To_Window(Frame_State& F) {
  F.plot_scale = 1.0f;
  const float W = static_cast<float>(wkit::window_width(wkit::selected_window()));
  const float H = static_cast<float>(wkit::window_height(wkit::selected_window()));
  const float big = std::numeric_limits<float>::max();
  std::array<float, 4> L{big, -big, big, -big};
  auto take = [&](float x, float y) {
    L[0] = std::min(L[0], x), L[1] = std::max(L[1], x), L[2] = std::min(L[2], y), L[3] = std::max(L[3], y);
  };
  if (F.view_2d) {
    for (int i = 0; i < F.V.Ref_Est.NRef; ++i) take(F.V.Plane_Xyz[static_cast<std::size_t>(i)][0], F.V.Plane_Xyz[static_cast<std::size_t>(i)][1]);
  } else if (F.view_3d) {
    const float r = 1.0f / F.V.D_min;
    take(-r, -r);
    take(r, r);
  } else {
    L = F.limits;
  }
  // An empty or flat set spans at least the resolution sphere.
  const float r = F.V.D_min > 0.0f ? 1.0f / F.V.D_min : 1.0f;
  if (!(L[1] - L[0] > 1e-6f)) L[0] = -r, L[1] = r;
  if (!(L[3] - L[2] > 1e-6f)) L[2] = -r, L[3] = r;
  F.limits = L;
  F.plot_scale = std::min(0.9f * W / (L[1] - L[0]), 0.9f * H / (L[3] - L[2]));
  set_units(F);
}

void Draw_Plane(Frame_State& F) {
  clear_black();
  set_units(F);
  if (F.show_cell) draw_net(F);
  draw_reflections(F);
  if (F.show_observed) draw_intensities(F);
  if (F.show_absences) draw_absences(F);
  if (F.show_circles) draw_circles(F);
  draw_axis_icon(F);
  if (F.view_axis >= 1 && F.view_axis <= 3) {
    static const char* kName[3] = {"H= ", "K= ", "L= "};
    F.title = kName[F.view_axis - 1] + std::to_string(F.layer[static_cast<std::size_t>(F.view_axis - 1)]);
  }
  draw_title(F.title);
  set_units(F);
}

void Draw_3D(Frame_State& F) {
  clear_black();
  set_units(F);
  struct P {
    Vec3 x;
    unsigned colour;
    float r;
  };
  std::vector<P> pts;
  const Mat3& R = F.V.View_Rot;
  if (F.V.Have_Spots) {
    for (int i = 0; i < F.V.N_Spots; ++i) {
      if (!F.V.Spot_On[static_cast<std::size_t>(i)]) continue;
      const auto& s = F.V.Spot_Xyz[static_cast<std::size_t>(i)];
      pts.push_back({mul(R, {s[0], s[1], s[2]}), 65535u, 2.5f});
    }
  } else {
    for (int i = 0; i < F.V.Ref_Est.NRef; ++i) pts.push_back({mul(R, F.V.Plane_Xyz[static_cast<std::size_t>(i)]), 16777215u, 1.5f});
  }
  // Far points first, so near ones cover them; depth shades the colour.
  std::sort(pts.begin(), pts.end(), [](const P& a, const P& b) { return a.x[2] < b.x[2]; });
  const float rmax = 1.0f / F.V.D_min;
  wkit::IGrFillPattern(wkit::FillCode::Solid, 1, wkit::HatchAngle::Horizontal);
  for (const auto& p : pts) {
    const float t = std::clamp(0.55f + 0.45f * p.x[2] / rmax, 0.2f, 1.0f);
    const unsigned r = static_cast<unsigned>((p.colour & 255) * t), g = static_cast<unsigned>(((p.colour >> 8) & 255) * t),
                   b = static_cast<unsigned>(((p.colour >> 16) & 255) * t);
    wkit::IGrColourN(r | (g << 8) | (b << 16));
    wkit::IGrCircle(p.x[0] * F.plot_scale, p.x[1] * F.plot_scale, p.r);
  }
  wkit::IGrFillPattern(wkit::FillCode::Outline, 1, wkit::HatchAngle::Horizontal);
  // The reciprocal axes of cell 1 in red, green, blue.
  static const unsigned kAxis[3] = {255u, 65280u, 16711680u};
  wkit::line_width(2);
  for (int a = 0; a < 3; ++a) {
    const Vec3 e = mul(R, F.V.Cell_Axes[0][static_cast<std::size_t>(a + 1)]);
    wkit::IGrColourN(kAxis[a]);
    wkit::IGrArrow(0, 0, e[0] * F.plot_scale * 3, e[1] * F.plot_scale * 3, 2, 0.015f);
  }
  wkit::line_width(1);
  draw_title(F.title);
  set_units(F);
}

}  // namespace quelvane
