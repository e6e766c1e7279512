// Drawing of the plane and three-dimensional views.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>

#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_graphics.h"
#include "viewers/reciprocal-viewer/quelvane_window.h"

namespace quelvane {

namespace {

namespace MG = TELK_Math_General;
namespace RU = TELK_Reflections_Utilities;

// The indices of a plane reflection as the layer shows it.
IVec3 layer_indices(const Frame_State& F, IVec3 h) {
  // Only views along an axis (1 to 3) replace an index. With view_axis 3 and layer {0, 0, 2}, the
  // stored 1 1 0 becomes 1 1 2. A zone view (4) leaves the indices as they are.
  if (F.view_axis >= 1 && F.view_axis <= 3) h[static_cast<std::size_t>(F.view_axis - 1)] = F.layer[static_cast<std::size_t>(F.view_axis - 1)];
  return h;
}

// Three integers in fields of four, left-justified and trimmed ("1   1   0").
std::string three_integers(const IVec3& v) {
  // Each field is at least four wide but grows with the number. Three ints of up to 11 characters
  // need 33 plus the terminator, so 40 holds them.
  char b[40];
  std::snprintf(b, sizeof b, "%4d%4d%4d", v[0], v[1], v[2]);
  std::string t = b;
  // Only the padding before the first number goes. The spaces between the numbers stay, and since
  // each field holds a digit the search does find a character.
  t.erase(0, t.find_first_not_of(' '));
  return t;
}

// Plane reflections by the two indices that lie in the plane (all three for a zone).
std::array<int, 3> plane_key(int axis, const IVec3& h) {
  // The index along the view axis is set to zero, so a plane reflection and a measured record
  // compare equal whichever layer they were stored for. The layer itself has to be tested
  // separately, as draw_intensities does.
  if (axis >= 1 && axis <= 3) {
    IVec3 k = h;
    k[static_cast<std::size_t>(axis - 1)] = 0;
    return k;
  }
  return h;
}

// Draws the net as segments: each node sends one towards its next neighbour along the first basis
// vector and one along the second. The first vector lies along x of the plot and the second is
// placed by the angle between them.
void draw_net(const Frame_State& F) {
  const auto& g = F.V.Cells[0].GR;
  const Vec3 u1 = F.V.Plane_Basis[0], u2 = F.V.Plane_Basis[1];
  const float L1 = MG::Norm_R(u1, g), L2 = MG::Norm_R(u2, g);
  float c = MG::Scalar_R(u1, u2, g) / (L1 * L2);
  // Rounding can lift c * c slightly above 1 for nearly parallel vectors; the cap keeps the square
  // root real.
  const float s = std::sqrt(1.0f - std::min(1.0f, c * c));
  // Steps needed to reach the resolution limit 1 / D_min, plus one to spare. With D_min = 1 and L1
  // = 0.1 this gives 10 + 1 = 11, so j runs from -11 to 11.
  const int n1 = static_cast<int>(std::lround(1.0f / (F.V.D_min * L1))) + 1;
  const int n2 = static_cast<int>(std::lround(1.0f / (F.V.D_min * L2))) + 1;
  const float ax = L1 * F.plot_scale, bx = L2 * c * F.plot_scale, by = L2 * s * F.plot_scale;
  wkit::line_width(1);
  for (int j = -n1; j <= n1; ++j)
    for (int k = -n2; k <= n2; ++k) {
      const float px = j * ax + k * bx, py = k * by;
      // The two segments that leave the origin get a fixed colour, which marks the basis vectors
      // in the net.
      wkit::IGrColourN(j == 0 && k == 0 ? 16711680u : F.net_colour);
      // The last node in a direction has no neighbour, so no segment sticks out of the net. The
      // same holds for k below.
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
    // The absence test needs the indices of the layer shown, not those stored with the plane: a
    // reflection may be present in one layer and absent in the next.
    const IVec3 h = layer_indices(F, F.V.Ref_Est.Ref[static_cast<std::size_t>(i)].H);
    if (RU::Hkl_AbsentI(h, F.V.Space_Group)) continue;
    const auto& x = F.V.Plane_Xyz[static_cast<std::size_t>(i)];
    wkit::IGrCircle(x[0] * F.plot_scale, x[1] * F.plot_scale, 1.5f);  // pixels, so that a dot shows
  }
  // Back to outlines. draw_absences sets no pattern of its own and relies on this for open rings.
  wkit::IGrFillPattern(wkit::FillCode::Outline, 1, wkit::HatchAngle::Horizontal);
  wkit::IGrColourN(16711680u);
  wkit::IGrMarker(0, 0, wkit::Marker::Plus);
}

void draw_absences(const Frame_State& F) {
  wkit::IGrColourN(F.absence_colour);
  // The radius is 0.15 of the spot size, in pixels: a spot size of 0.1 at a scale of 1000 gives
  // 15.
  const float r = 0.5f * F.V.Spot_Size_Ref * 0.3f * F.plot_scale;
  for (int i = 0; i < F.V.Ref_Est.NRef; ++i) {
    const auto& e = F.V.Ref_Est.Ref[static_cast<std::size_t>(i)];
    if (e.S < F.V.D_min) continue;
    // The opposite of the test in draw_reflections, so a position that gets a ring here has no dot
    // there.
    if (!RU::Hkl_AbsentI(layer_indices(F, e.H), F.V.Space_Group)) continue;
    const auto& x = F.V.Plane_Xyz[static_cast<std::size_t>(i)];
    wkit::IGrCircle(x[0] * F.plot_scale, x[1] * F.plot_scale, r);
  }
}

// Each circle is drawn through a reflection, not at 1 / d: the one whose S lies nearest to the
// wanted d lends its distance from the origin as the radius.
void draw_circles(const Frame_State& F) {
  if (F.V.Ref_Est.NRef <= 0) return;  // no reflection gives no radius
  for (const auto& c : F.circles) {
    // Circles beyond the resolution limit are left out. A negative d passes this test and goes on
    // to the search.
    if (c.d >= 0.0f && c.d < F.V.D_min) continue;
    int best = 0;
    float diff = 10000.0f;
    for (int i = 0; i < F.V.Ref_Est.NRef; ++i) {
      const float d = std::fabs(F.V.Ref_Est.Ref[static_cast<std::size_t>(i)].S - c.d);
      // A match within 0.001 ends the search at once; otherwise the closest value wins. For d =
      // 2.0 and values of 2.5 and 1.8, the differences 0.5 and 0.2 select 1.8.
      if (d < 0.001f) { best = i; break; }
      if (d < diff) { diff = d; best = i; }
    }
    const auto& x = F.V.Plane_Xyz[static_cast<std::size_t>(best)];
    wkit::IGrColourN(c.colour);
    wkit::IGrCircle(0, 0, std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]) * F.plot_scale);
  }
}

// Draws the measured reflections as filled circles whose colour and size both follow the intensity
// class. Int_Choice selects Fobs (0), Fc (1) or their difference.
void draw_intensities(Frame_State& F) {
  auto& obs = F.V.Ref_Obs;
  if (obs.NRef <= 0) return;
  const int m = F.V.Int_Choice;
  // For the difference the value is also stored in Free_1. The drawing loop below reads it from
  // there, so the pass over all records has to come first; this is also why the frame is not
  // const.
  auto value = [&](RU::Reflection_Type& r) {
    if (m == 2) r.Free_1 = r.Fobs - r.Fc;
    return m == 0 ? r.Fobs : m == 1 ? r.Fc : r.Free_1;
  };
  float vmin = std::numeric_limits<float>::max(), vmax = -vmin;
  // The range covers all records, not just the layer shown, so a colour means the same value in
  // each layer.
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
    // The keys carry no index along the view axis, so without this test a record 1 1 3 would be
    // drawn on the position 1 1 of layer 2.
    if (F.view_axis >= 1 && F.view_axis <= 3 &&
        r.H[static_cast<std::size_t>(F.view_axis - 1)] != F.layer[static_cast<std::size_t>(F.view_axis - 1)])
      continue;
    const int c = Intensity_Class(m == 2 ? r.Free_1 : m == 0 ? r.Fobs : r.Fc, vmin, vmax);
    // A record without a matching plane position gives an empty range and draws nothing.
    const auto range = at.equal_range(plane_key(F.view_axis, r.H));
    for (auto it = range.first; it != range.second; ++it) {
      const auto& x = F.V.Plane_Xyz[static_cast<std::size_t>(it->second)];
      // Classes count from 1 and the colour table from 0.
      wkit::IGrColourN(F.intensity_colours[static_cast<std::size_t>(c - 1)]);
      // The radius grows linearly with the class and reaches half the spot size at class 18. A
      // spot size of 0.09, class 9 and a scale of 1000 give 0.5 * 0.09 * 9 / 18 * 1000 = 22.5
      // pixels.
      wkit::IGrCircle(x[0] * F.plot_scale, x[1] * F.plot_scale, 0.5f * S * c / 18.0f * F.plot_scale);
    }
  }
  wkit::IGrFillPattern(wkit::FillCode::Outline, 1, wkit::HatchAngle::Horizontal);
}

void draw_axis_icon(const Frame_State& F) {
  static const char* kLabels[3] = {"a*", "b*", "c*"};
  std::string l1 = kLabels[0], l2 = kLabels[1];
  // The labels follow the cyclic order: b* and c* for axis 1, c* and a* for axis 2, and a* and b*
  // otherwise, unless a zone view replaces them with its basis indices.
  if (F.view_axis == 1) l1 = kLabels[1], l2 = kLabels[2];
  else if (F.view_axis == 2) l1 = kLabels[2], l2 = kLabels[0];
  const auto& g = F.V.Cells[0].GR;
  const Vec3 u1 = F.V.Plane_Basis[0], u2 = F.V.Plane_Basis[1];
  if (F.view_axis == 4) l1 = three_integers(F.zone_basis1), l2 = three_integers(F.zone_basis2);
  const float n1 = MG::Norm_R(u1, g), n2 = MG::Norm_R(u2, g);
  // A basis vector of zero length would divide by zero; c = 0 then draws the arrows at a right
  // angle.
  const float c = n1 > 0 && n2 > 0 ? MG::Scalar_R(u1, u2, g) / (n1 * n2) : 0.0f;
  const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
  wkit::IGrUnits(0, 0, 1, 1);
  wkit::IGrColour("White");
  wkit::WGrTextFont(101, 3, 0.008f, 0.02f);
  wkit::IGrArrow(0.02f, 0.02f, 0.08f, 0.02f, 1, 0.015f);
  wkit::WGrTextString(0.09f, 0.02f, l1);
  // The second arrow shows the true angle between the basis vectors. For 60 degrees, c = 0.5 and s
  // = 0.866 put its tip at about (0.06, 0.089).
  wkit::IGrArrow(0.02f, 0.02f, 0.02f + 0.08f * c, 0.02f + 0.08f * s, 1, 0.015f);
  wkit::WGrTextString(0.03f + 0.08f * c, 0.02f + 0.08f * s, l2);
  wkit::WGrTextFont(101, 0, 0.013333f, 0.033333f);
}

// Works in units of 0 to 1 over the window and leaves them set, as draw_axis_icon does. Whoever
// draws or reads plot positions afterwards must call set_units first.
void draw_title(const std::string& title) {
  wkit::IGrUnits(0, 0, 1, 1);
  wkit::WGrTextFont(101, 1, 0.01f, 0.03f);
  wkit::IGrColour("Yellow");
  wkit::WGrTextString(0.95f, 0.95f, title, wkit::TextAlign::Right);
  wkit::WGrTextFont(101, 0, 0.013333f, 0.033333f);
}

// Widens the scaled limits evenly until they span the window, which makes one plot unit one pixel.
// In a window 800 wide, limits of -1 to 1 at a scale of 300 take 600, the margin is 100 on each
// side and the units run from -400 to 400. Radii such as 1.5 and the pick distance of 5 depend on
// this.
void set_units(const Frame_State& F) {
  const float W = static_cast<float>(wkit::window_width(wkit::selected_window()));
  const float H = static_cast<float>(wkit::window_height(wkit::selected_window()));
  const auto& L = F.limits;
  const float mx = (W - (L[1] - L[0]) * F.plot_scale) / 2, my = (H - (L[3] - L[2]) * F.plot_scale) / 2;
  wkit::IGrUnits(L[0] * F.plot_scale - mx, L[2] * F.plot_scale - my, L[1] * F.plot_scale + mx,
                 L[3] * F.plot_scale + my);
}

}  // namespace

// A new picture: the record of the last one goes.
void Clear_To_Black() {
  // Leaves units of 0 to 1 and the outline pattern behind, so plot units have to be set again
  // before a view is drawn.
  wkit::IGrUnits(0, 0, 1, 1);
  wkit::IGrAreaClear();
  wkit::IGrColourN(0);
  wkit::IGrFillPattern(wkit::FillCode::Solid, 1, wkit::HatchAngle::Horizontal);
  wkit::IGrRectangle(0, 0, 1, 1);
  wkit::IGrFillPattern(wkit::FillCode::Outline, 1, wkit::HatchAngle::Horizontal);
}

namespace {


}  // namespace

void Draw_Start_Screen() {
  Clear_To_Black();
  wkit::IGrColour("Yellow");
  wkit::WGrTextFont(103, 1, 0.04f, 0.06f);
  wkit::WGrTextString(0.5f, 0.65f, "Reciprocal Lattice Visualizer", wkit::TextAlign::Centre);
  wkit::WGrTextFont(101, 1, 0.015f, 0.03f);
  wkit::WGrTextString(0.5f, 0.35f, "02.00  June - 2013", wkit::TextAlign::Centre);
  wkit::WGrTextFont(101, 0, 0.013333f, 0.033333f);
}

// Finds the extent of what the current view shows, stores it in limits and derives the scale from
// it. set_units comes last because it reads both.
void Fit_Plot_To_Window(Frame_State& F) {
  F.plot_scale = 1.0f;
  const float W = static_cast<float>(wkit::window_width(wkit::selected_window()));
  const float H = static_cast<float>(wkit::window_height(wkit::selected_window()));
  const float big = std::numeric_limits<float>::max();
  // An inverted box: the first point taken sets all four limits, and a box still inverted
  // afterwards shows that there was no point.
  std::array<float, 4> L{big, -big, big, -big};
  auto take = [&](float x, float y) {
    L[0] = std::min(L[0], x), L[1] = std::max(L[1], x), L[2] = std::min(L[2], y), L[3] = std::max(L[3], y);
  };
  if (F.view_2d) {
    for (int i = 0; i < F.V.Ref_Est.NRef; ++i) take(F.V.Plane_Xyz[static_cast<std::size_t>(i)][0], F.V.Plane_Xyz[static_cast<std::size_t>(i)][1]);
  } else if (F.view_3d) {
    // In this mode the extent comes from the resolution sphere and not from the spots.
    if (F.V.Elec_Mode) {
      const float r = 1.0f / F.V.D_min;
      take(-r, -r);
      take(r, r);
    } else {
      for (int i = 0; i < F.V.N_Spots; ++i) take(F.V.Spot_Xyz[static_cast<std::size_t>(i)][0], F.V.Spot_Xyz[static_cast<std::size_t>(i)][1]);
      // Symmetric about the origin.
      for (int a : {0, 2}) {
        // Still inverted means no spots, which the fallback below handles. Otherwise the larger
        // side is mirrored: -0.3 to 0.5 becomes -0.5 to 0.5, which keeps the origin in the middle.
        if (L[a] > L[a + 1]) continue;
        if (std::fabs(L[a]) >= std::fabs(L[a + 1])) L[a + 1] = -L[a];
        else L[a] = -L[a + 1];
      }
    }
  } else {
    L = F.limits;
  }
  // An empty or flat set spans at least the resolution sphere.
  const float r = F.V.D_min > 0.0f ? 1.0f / F.V.D_min : 1.0f;
  // The negated comparison also catches the inverted box of an empty set and a difference that is
  // not a number.
  if (!(L[1] - L[0] > 1e-6f)) L[0] = -r, L[1] = r;
  if (!(L[3] - L[2] > 1e-6f)) L[2] = -r, L[3] = r;
  F.limits = L;
  // The smaller scale fits both directions without distortion, and the factor 0.9 leaves a margin.
  // Limits of 2 by 2 in a window of 800 by 600 give min(360, 270) = 270.
  F.plot_scale = std::min(0.9f * W / (L[1] - L[0]), 0.9f * H / (L[3] - L[2]));
  set_units(F);
}

// The order of the calls is the order of the layers: the net lies lowest, then the dots, the
// intensities, the absence rings and the resolution circles. The icon and the title come last
// because they change the units.
void Draw_Plane(Frame_State& F) {
  wkit::drawing_hold(true);  // the picture changes in one step
  Clear_To_Black();
  set_units(F);
  if (F.show_cell) draw_net(F);
  draw_reflections(F);
  if (F.show_observed) draw_intensities(F);
  if (F.show_absences) draw_absences(F);
  if (F.show_circles) draw_circles(F);
  draw_axis_icon(F);
  if (F.view_axis >= 1 && F.view_axis <= 3) {
    static const char* kName[3] = {"H= ", "K= ", "L= "};
    // The title is kept in the frame. With a view_axis outside 1 to 4 the previous title is drawn
    // again.
    F.title = kName[F.view_axis - 1] + std::to_string(F.layer[static_cast<std::size_t>(F.view_axis - 1)]);
  } else if (F.view_axis == 4) {
    F.title = "View [uvw]= " + three_integers(F.zone_uvw);
  }
  draw_title(F.title);
  // The icon and the title left units of 0 to 1, while Find_Reflection_At compares the pointer
  // with positions in plot units.
  set_units(F);
  wkit::drawing_hold(false);
}

namespace {

// A point of the 3-D view in plot units.
float px(const Frame_State& F, float x) { return (F.plot_shift_x + x) * F.plot_scale; }
float py(const Frame_State& F, float y) { return (F.plot_shift_y + y) * F.plot_scale; }

// A parallel projection along z: only x and y are used, so depth does not change the size.
void line3(const Frame_State& F, const Vec3& a, const Vec3& b) {
  wkit::IGrMoveTo(px(F, a[0]), py(F, a[1]));
  wkit::IGrLineTo(px(F, b[0]), py(F, b[1]));
}

// The axes sit in entries 1 to 3 of the array; entry 0 takes no part in the sum.
Vec3 comb(const std::array<Vec3, 4>& ax, float h, float k, float l) {
  Vec3 r{};
  for (int i = 0; i < 3; ++i) r[i] = h * ax[1][i] + k * ax[2][i] + l * ax[3][i];
  return r;
}

void Draw_Cell_Axes(Frame_State& F, int i) {
  const auto& box = F.V.Cell_Axes_View[static_cast<std::size_t>(i)];
  wkit::line_width(2);
  for (int a = 0; a < 3; ++a) {
    wkit::IGrColourN(F.cell_colours[static_cast<std::size_t>(3 * i + a)]);
    line3(F, Vec3{0, 0, 0}, box[static_cast<std::size_t>(a + 1)]);
  }
  wkit::line_width(1);
  // The view axes may have been turned or scaled since the last picture, so the matrix is renewed
  // whenever they are drawn.
  Update_Axes_Matrix(F);
}

// Each lattice line is one segment over the full range of its index, in the colour of the axis it
// follows. The ranges include both ends: 0 to 1 in all three gives four lines per direction, the
// twelve edges of one cell.
void Draw_Cell_Lattice(const Frame_State& F, int i) {
  const auto& ax = F.V.Cell_Axes_View[static_cast<std::size_t>(i)];
  const auto& r = F.cell_ranges[static_cast<std::size_t>(i)];
  const int h0 = r[0], h1 = r[1], k0 = r[2], k1 = r[3], l0 = r[4], l1 = r[5];
  const unsigned* col = &F.cell_colours[static_cast<std::size_t>(3 * i)];
  wkit::IGrColourN(col[0]);
  for (int l = l0; l <= l1; ++l)
    for (int k = k0; k <= k1; ++k) line3(F, comb(ax, h0, k, l), comb(ax, h1, k, l));
  wkit::IGrColourN(col[1]);
  for (int l = l0; l <= l1; ++l)
    for (int h = h0; h <= h1; ++h) line3(F, comb(ax, h, k0, l), comb(ax, h, k1, l));
  wkit::IGrColourN(col[2]);
  for (int h = h0; h <= h1; ++h)
    for (int k = k0; k <= k1; ++k) line3(F, comb(ax, h, k, l0), comb(ax, h, k, l1));
}

// [a* b* c*] of the given axes times the frame of cell 1.
Mat3 axes_times_frame(const Frame_State& F, const std::array<Vec3, 4>& ax) {
  // Each axis becomes a column, a* in column 0, hence the swapped indices.
  Mat3 M{};
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 3; ++k) M[j][k] = ax[static_cast<std::size_t>(k + 1)][j];
  return TELK_Math_3D::mat_mul(M, F.V.Lattice_Mat_Inv);
}

}  // namespace

// Reorders the indices in b.order by rising z of the points they refer to; P itself is not
// touched. The caller fills b.order first. The work arrays live in the buffers, so repeated
// drawing can reuse their memory.
void Sort_By_Depth(const std::vector<std::array<float, 5>>& P, Depth_Buffers& b) {
  // Stable radix sort on the bits of z made to order as the numbers do (-0
  // as +0): three passes of 11 bits.
  const std::size_t n = b.order.size();
  b.keys.resize(n), b.key_tmp.resize(n), b.order_tmp.resize(n);
  for (std::size_t j = 0; j < n; ++j) {
    const float z = P[static_cast<std::size_t>(b.order[j])][2] + 0.0f;
    std::uint32_t u = 0;
    std::memcpy(&u, &z, sizeof u);
    // Positive numbers get the top bit and so sort above the negative ones, whose bits are all
    // inverted because a larger magnitude must come first. -2 becomes 0x3FFFFFFF, -1 becomes
    // 0x407FFFFF and 1 becomes 0xBF800000.
    b.keys[j] = u & 0x80000000u ? ~u : u | 0x80000000u;
  }
  for (int shift = 0; shift < 32; shift += 11) {
    std::array<std::uint32_t, 2049> start{};
    // Counting one slot higher makes start[d], after the summation, the number of keys with a
    // smaller digit, which is the first place for digit d. That is why there are 2049 slots for
    // 2048 digits.
    for (std::size_t j = 0; j < n; ++j) ++start[((b.keys[j] >> shift) & 2047u) + 1];
    for (std::size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
    // Going forward keeps equal digits in their earlier order. The later passes rely on this, or
    // they would undo the work of the lower bits.
    for (std::size_t j = 0; j < n; ++j) {
      const std::uint32_t at = start[(b.keys[j] >> shift) & 2047u]++;
      b.key_tmp[at] = b.keys[j];
      b.order_tmp[at] = b.order[j];
    }
    // Keys and indices swap together, so the next pass reads matching pairs and the result ends in
    // b.order.
    b.keys.swap(b.key_tmp);
    b.order.swap(b.order_tmp);
  }
}

void Select_Window_Drawing(Frame_State& F) {
  wkit::WindowSelect(F.plot_window);
  wkit::IGrUnits(0, 0, 1, 1);
}

// The orientation follows Cell_Axes, the axes matrix below follows Cell_Axes_View. Turn can move
// the two sets separately, so the matrices may differ.
void Update_View_Matrix(Frame_State& F) { F.orientation = axes_times_frame(F, F.V.Cell_Axes[0]); }

void Update_Axes_Matrix(Frame_State& F) { F.axes_matrix = axes_times_frame(F, F.V.Cell_Axes_View[0]); }

void Draw_3D_View(Frame_State& F) {
  wkit::drawing_hold(true);  // the picture changes in one step
  Clear_To_Black();
  set_units(F);
  const auto& P = F.V.Spot_Xyz;
  // The smaller of the count and the stored size, so the loops stay inside the array.
  const int n = std::min<int>(F.V.N_Spots, static_cast<int>(P.size()));
  if (F.show_observed && n > 0) {
    float imin = std::numeric_limits<float>::max(), imax = -imin;
    // Hidden spots count towards the range too, so switching some off does not recolour the rest.
    for (int i = 0; i < n; ++i) imin = std::min(imin, P[static_cast<std::size_t>(i)][3]), imax = std::max(imax, P[static_cast<std::size_t>(i)][3]);
    // The points shown, far ones first, so that near ones cover them.
    auto& b = F.depth_buffers;
    b.order.clear();
    // Entry 4 of a spot is held against D_min as the resolution, and Spot_On switches single
    // spots. Only indices are collected; the spots stay in place.
    for (int i = 0; i < n; ++i)
      if (!(P[static_cast<std::size_t>(i)][4] < F.V.D_min) && F.V.Spot_On[static_cast<std::size_t>(i)]) b.order.push_back(i);
    Sort_By_Depth(P, b);
    // The radius grows with the scale but not below two pixels: a scale of 300 would give 1.2 and
    // is raised to 2, while 1000 gives 4.
    const float r = std::max(0.004f * F.plot_scale, 2.0f);
    const std::size_t m = b.order.size();
    b.xs.resize(m), b.ys.resize(m), b.colours.resize(m);
    for (std::size_t j = 0; j < m; ++j) {
      const auto& p = P[static_cast<std::size_t>(b.order[j])];
      b.xs[j] = px(F, p[0]);
      b.ys[j] = py(F, p[1]);
      b.colours[j] = F.intensity_colours[static_cast<std::size_t>(Intensity_Class(p[3], imin, imax, 20) - 1)];
    }
    wkit::filled_circles(b.xs, b.ys, r, b.colours);
  }
  wkit::IGrFillPattern(wkit::FillCode::Outline, 1, wkit::HatchAngle::Horizontal);
  // Runs at least once, so the axes of the first cell are drawn even when the cell count is zero.
  for (int i = 0; i < std::max(1, F.V.N_Cells); ++i) {
    if (i == 0) Draw_Cell_Axes(F, 0);
    if (F.cell_shown[static_cast<std::size_t>(i)]) Draw_Cell_Lattice(F, i);
  }
  set_units(F);
  wkit::drawing_hold(false);
}

// Returns the first reflection within 5 pixels in both x and y, a square and not a circle, with
// the indices of the layer shown. Without a hit, hkl keeps its value, so callers must test the
// result.
bool Find_Reflection_At(const Frame_State& F, float gx, float gy, IVec3& hkl) {
  for (int i = 0; i < F.V.Ref_Est.NRef && i < static_cast<int>(F.V.Plane_Xyz.size()); ++i) {
    const auto& x = F.V.Plane_Xyz[static_cast<std::size_t>(i)];
    if (std::fabs(gx - x[0] * F.plot_scale) <= 5.0f && std::fabs(gy - x[1] * F.plot_scale) <= 5.0f) {
      hkl = layer_indices(F, F.V.Ref_Est.Ref[static_cast<std::size_t>(i)].H);
      return true;
    }
  }
  return false;
}

}  // namespace quelvane
