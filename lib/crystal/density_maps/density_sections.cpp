// TELK_Density_Maps: contour segments, grid statistics, sections and boxes.
#include <algorithm>
#include <cmath>

#include "lib/crystal/density_maps/density_maps.h"

namespace TELK_Density_Maps {

// ---- Contour segments ----------------------------------------------------------------
namespace {

// Case by the signs (+1 offset) of m1, m2 and m3.
constexpr int contour_case[3][3][3] = {{{0, 0, 8}, {0, 2, 5}, {7, 6, 9}},
                                       {{0, 3, 4}, {1, 3, 1}, {4, 3, 0}},
                                       {{9, 6, 7}, {5, 2, 0}, {8, 0, 0}}};

// Zero is a class of its own, so that a level passing exactly through a vertex gets its own cases
// in the table.
int sign_of(float h) { return h > 0.0f ? 1 : (h < 0.0f ? -1 : 0); }

}  // namespace

// Each grid cell is split into four triangles that meet at its centre, and each triangle gives at
// most one segment per level. New points are appended after the first Npoints entries. Unusable
// sizes return with Npoints and the list untouched.
void Calculate_Contours(std::span<const float> Section_Values, int I_First, int I_Last, int J_First, int J_Last,
                        std::span<const float> X_Coords, std::span<const float> Y_Coords,
                        std::span<const float> Levels, int Nlevels, int& Npoints,
                        std::vector<Contour_Point>& Contour_Points) {
  const int ni = I_Last - I_First + 1, nj = J_Last - J_First + 1;
  if (ni < 2 || nj < 2 || Nlevels < 1 || static_cast<int>(Levels.size()) < Nlevels ||
      static_cast<int>(Section_Values.size()) < ni * nj || static_cast<int>(X_Coords.size()) < ni ||
      static_cast<int>(Y_Coords.size()) < nj)
    return;
  Npoints = std::max(Npoints, 0);
  // The list may be longer than Npoints, as spare entries are reused; Npoints, not the vector's
  // size, tells how much is valid.
  if (static_cast<int>(Contour_Points.size()) < Npoints) Contour_Points.resize(static_cast<std::size_t>(Npoints));
  auto d = [&](int i, int j) { return Section_Values[(i - I_First) + ni * (j - J_First)]; };
  for (int j = J_Last - 1; j >= J_First; --j)
    for (int i = I_First; i <= I_Last - 1; ++i) {
      // The corners run around the cell from (i, j), in the order that xs, ys and h use for
      // entries 1 to 4; entry 0 is the centre.
      const float v1 = d(i, j), v2 = d(i + 1, j), v3 = d(i + 1, j + 1), v4 = d(i, j + 1);
      const float dmin = std::min({v1, v2, v3, v4}), dmax = std::max({v1, v2, v3, v4});
      // Only the first and last levels are looked at here, so Levels must be in ascending order or
      // cells with a contour could be skipped.
      if (!(dmax >= Levels[0] && dmin <= Levels[Nlevels - 1])) continue;
      const float xs[5] = {0.5f * (X_Coords[i - I_First] + X_Coords[i + 1 - I_First]), X_Coords[i - I_First],
                           X_Coords[i + 1 - I_First], X_Coords[i + 1 - I_First], X_Coords[i - I_First]};
      const float ys[5] = {0.5f * (Y_Coords[j - J_First] + Y_Coords[j + 1 - J_First]), Y_Coords[j - J_First],
                           Y_Coords[j - J_First], Y_Coords[j + 1 - J_First], Y_Coords[j + 1 - J_First]};
      for (int k = 0; k < Nlevels; ++k) {
        const float lev = Levels[k];
        if (!(dmin <= lev && lev <= dmax)) continue;
        float h[5] = {0, v1 - lev, v2 - lev, v3 - lev, v4 - lev};
        // The centre has no grid value and takes the mean of the four corners. This settles how
        // contours join in a saddle cell, where opposite corners lie on the same side.
        h[0] = 0.25f * (h[1] + h[2] + h[3] + h[4]);
        int sh[5];
        for (int v = 0; v < 5; ++v) sh[v] = sign_of(h[v]);
        auto vertex = [&](int p) { return std::array<float, 2>{xs[p], ys[p]}; };
        auto cross = [&](int p, int q) {
          return std::array<float, 2>{Zero_Crossing(p, q, h, xs), Zero_Crossing(p, q, h, ys)};
        };
        for (int m = 1; m <= 4; ++m) {
          // A triangle is corner m, the centre and the next corner; the fourth closes the ring
          // with corner 1.
          const int m1 = m, m2 = 0, m3 = m == 4 ? 1 : m + 1;
          // Corner values 0, 0, 4, 0 at level 1 give h = -1, -1, 3, -1 and 0 at the centre.
          // Triangles 2 and 3 are case 5, and their segments meet at the centre; triangles 1 and 4
          // are case 0.
          const int cs = contour_case[sh[m1] + 1][sh[m2] + 1][sh[m3] + 1];
          // Case 0 covers triangles wholly on one side of the level and those that touch it at a
          // single vertex, which have no segment.
          if (cs == 0) continue;
          std::array<float, 2> a{}, b{};
          switch (cs) {
            case 1: a = vertex(m1); b = vertex(m2); break;
            case 2: a = vertex(m2); b = vertex(m3); break;
            case 3: a = vertex(m3); b = vertex(m1); break;
            case 4: a = vertex(m1); b = cross(m2, m3); break;
            case 5: a = vertex(m2); b = cross(m3, m1); break;
            case 6: a = vertex(m3); b = cross(m1, m2); break;
            case 7: a = cross(m1, m2); b = cross(m2, m3); break;
            case 8: a = cross(m2, m3); b = cross(m3, m1); break;
            default: a = cross(m3, m1); b = cross(m1, m2); break;
          }
          // A segment needs two free places: at 499998 points one more fits, and after that
          // segments are dropped whole, without an error.
          if (Npoints > Max_Points - 2) continue;
          const float lv = static_cast<float>(k + 1);
          if (static_cast<int>(Contour_Points.size()) < Npoints + 2)
            Contour_Points.resize(static_cast<std::size_t>(Npoints) + 2);
          Contour_Points[Npoints] = {a[0], a[1], lv};
          Contour_Points[Npoints + 1] = {b[0], b[1], lv};
          Npoints += 2;
        }
      }
    }
}

// ---- Statistics ------------------------------------------------------------------------
void Grid_Statistics(const Density_Grid& Rho, float& rho_max, float& rho_min, float& rho_mean, float& rho_sd) {
  Init_Err_Maps();
  // On this error the four outputs keep the values they had before the call.
  if (Rho.nc < 1 || Rho.na < 1 || Rho.nb < 1 || Rho.v.empty()) {
    Err_Maps = true;
    Err_Maps_Mess = "Some dimension on Rho is zero";
    return;
  }
  // Sums in double of the values less the first one: float sums, or plain
  // sums of squares, over millions of points lose the spread.
  // Four chains of sums over the points in turn, so that the additions do
  // not wait on one another.
  const double shift = Rho.v[0];
  double s1[4] = {}, s2[4] = {};
  float mx[4], mn[4];
  // Every chain starts from a real grid value, so chains that receive no points, as in a grid of
  // fewer than four, do not distort the final maximum and minimum.
  std::fill(mx, mx + 4, Rho.v[0]);
  std::fill(mn, mn + 4, Rho.v[0]);
  const float* v = Rho.v.data();
  // With 10 points whole is 8, and the last two go into chain 0 below.
  const std::size_t total = Rho.v.size(), whole = total / 4 * 4;
  for (std::size_t i = 0; i < whole; i += 4)
    for (int k = 0; k < 4; ++k) {
      const float x = v[i + k];
      mx[k] = std::max(mx[k], x);
      mn[k] = std::min(mn[k], x);
      const double d = x - shift;
      s1[k] += d;
      s2[k] += d * d;
    }
  for (std::size_t i = whole; i < total; ++i) {
    const float x = v[i];
    mx[0] = std::max(mx[0], x);
    mn[0] = std::min(mn[0], x);
    const double d = x - shift;
    s1[0] += d;
    s2[0] += d * d;
  }
  const double sum1 = (s1[0] + s1[1]) + (s1[2] + s1[3]), sum2 = (s2[0] + s2[1]) + (s2[2] + s2[3]);
  const float top = std::max(std::max(mx[0], mx[1]), std::max(mx[2], mx[3]));
  const float bottom = std::min(std::min(mn[0], mn[1]), std::min(mn[2], mn[3]));
  const double n = static_cast<double>(Rho.v.size());
  // The shift cancels out of the variance and is added back to the mean. For values 1 and 3 the
  // differences are 0 and 2, so md is 1, the mean 2 and the variance 4/2 - 1 = 1.
  const double md = sum1 / n;
  const double mean = shift + md;
  // Rounding can leave this slightly negative for a nearly constant grid; the threshold below
  // keeps such a value away from the square root.
  const double var = sum2 / n - md * md;
  rho_max = top;
  rho_min = bottom;
  rho_mean = static_cast<float>(mean);
  // A spread below 0.01 (variance up to 1e-4) counts as none.
  rho_sd = var > 1.0e-4 ? static_cast<float>(std::sqrt(var)) : 0.0f;
}

// ---- Sections and boxes ------------------------------------------------------------------
namespace {

// The value at the located position is (1 - f) times point m plus f times point m2.
struct Cell_Location {
  int m, m2;  // 1-based corners
  float f;
};

// Cell of u in [0, 1] along an axis of n points (tolerance tau); beyond the
// last cell (rounding only) m is n + 1.
Cell_Location locate(float u, int n, float tau) {
  const float h = 1.0f / static_cast<float>(n);
  float lower = 0.0f, upper = h;
  int m = 1;
  // On 4 points u = 0.3 lands in cell 2 with f = 0.2. A u equal to an upper edge stays in the
  // lower cell with f = 1, which gives the same value as the next cell with f = 0.
  for (;;) {
    if (std::fabs(lower - u) <= tau) break;
    if (lower < u && u <= upper) break;
    if (++m > n) return {n + 1, 1, 0.0f};
    lower = static_cast<float>(m - 1) * h;
    upper = lower + h;
  }
  // The last cell runs from point n back to point 1, which closes the period.
  return {m, m == n ? 1 : m + 1, (u - lower) / (upper - lower)};
}

float reduce_frac(float x) {
  const float y = x + 10.0f;
  return y - std::trunc(y);
}

// Ngrid may be smaller than the stored extents but not larger, so indices wrapped on Ngrid stay
// inside Rho.
bool counts_ok(const Density_Grid& Rho, const std::array<int, 3>& Ngrid) {
  return Ngrid[0] >= 1 && Ngrid[1] >= 1 && Ngrid[2] >= 1 && Ngrid[0] <= Rho.na && Ngrid[1] <= Rho.nb &&
         Ngrid[2] <= Rho.nc;
}

}  // namespace

void Grid_Section(const Density_Grid& Rho, const std::array<int, 3>& Ngrid, int Code, int Layer,
                  const std::array<float, 4>& Window, int M1, int M2, std::vector<float>& Section) {
  // The section is sized and zeroed before the checks, so rejected input gives zeros rather than
  // old values.
  Section.assign(static_cast<std::size_t>(std::max(M1, 0)) * static_cast<std::size_t>(std::max(M2, 0)), 0.0f);
  // Any other section code reads nothing.
  if (Code < 1 || Code > 3 || M1 < 1 || M2 < 1 || !counts_ok(Rho, Ngrid)) return;
  // The axes rotate cyclically: code 1 fixes c and spans a, b; code 2 fixes a and spans b, c; code
  // 3 fixes b and spans c, a.
  const int layer_axis = Code == 1 ? 2 : (Code == 2 ? 0 : 1);
  const int u_axis = Code == 1 ? 0 : (Code == 2 ? 1 : 2);
  const int v_axis = Code == 1 ? 1 : (Code == 2 ? 2 : 0);
  const int nl = Ngrid[layer_axis], nu = Ngrid[u_axis], nv = Ngrid[v_axis];
  // The sign of Layer is ignored and the remainder is taken on nl + 1: with 10 layers, 10 stays
  // 10, 11 gives 0 and so layer 1, and 12 gives 1 as well.
  int L = std::abs(Layer) % (nl + 1);
  if (L == 0) L = 1;
  auto value = [&](int mu, int mv) {
    std::array<int, 3> p{};
    p[layer_axis] = L - 1;
    p[u_axis] = mu - 1;
    p[v_axis] = mv - 1;
    return Rho(p[0], p[1], p[2]);
  };
  // M1 points include both window edges, hence M1 - 1 steps; a single point sits on the first edge
  // and avoids a division by zero.
  const float du = M1 > 1 ? (Window[2] - Window[0]) / static_cast<float>(M1 - 1) : 0.0f;
  const float dv = M2 > 1 ? (Window[3] - Window[1]) / static_cast<float>(M2 - 1) : 0.0f;
  for (int p = 0; p < M1; ++p)
    for (int q = 0; q < M2; ++q) {
      // Reducing each sample lets a window run across cell faces; its coordinates must not go
      // below -10.
      const float u = reduce_frac(Window[0] + static_cast<float>(p) * du);
      const float v = reduce_frac(Window[1] + static_cast<float>(q) * dv);
      Cell_Location a = locate(u, nu, 1.0e-4f), b = locate(v, nv, 1.0e-4f);
      // Beyond the last cell: interpolated in the last cell, towards point 1.
      if (a.m > nu) a = {nu, 1, (u - static_cast<float>(nu - 1) / static_cast<float>(nu)) * static_cast<float>(nu)};
      if (b.m > nv) b = {nv, 1, (v - static_cast<float>(nv - 1) / static_cast<float>(nv)) * static_cast<float>(nv)};
      const float p00 = value(a.m, b.m), p10 = value(a.m2, b.m), p01 = value(a.m, b.m2), p11 = value(a.m2, b.m2);
      // Bilinear form: both fractions 0 leave p00, and both 1 leave p11 as the other terms cancel.
      Section[p + static_cast<std::size_t>(M1) * q] +=
          p00 + b.f * (p01 - p00) + a.f * ((p10 - p00) + b.f * (p11 - p01 - p10 + p00));
    }
}

void Interpolate_Box_Grid(const Density_Grid& Rho, const std::array<int, 3>& Ngrid,
                          const std::array<float, 6>& Box_Limits, Density_Grid& Result) {
  if (!counts_ok(Rho, Ngrid)) return;
  const int na = Ngrid[0], nb = Ngrid[1], nc = Ngrid[2];
  // Result is replaced before Rho is read, so it must not be the same object as Rho.
  Result = Density_Grid(na + 1, nb + 1, nc + 1, 0.0f);
  const auto& b = Box_Limits;
  constexpr float eps = 1.0e-5f;
  // For the full cell the grid is copied without interpolation, and the remainder repeats the
  // first plane as the extra last one on each axis.
  if (std::fabs(b[0]) <= eps && std::fabs(b[1] - 1) <= eps && std::fabs(b[2]) <= eps && std::fabs(b[3] - 1) <= eps &&
      std::fabs(b[4]) <= eps && std::fabs(b[5] - 1) <= eps) {
    for (int k = 0; k <= nc; ++k)
      for (int j = 0; j <= nb; ++j)
        for (int i = 0; i <= na; ++i) Result(i, j, k) = Rho(i % na, j % nb, k % nc);
    return;
  }
  const std::array<int, 3> n{na, nb, nc};
  std::array<float, 3> step{};
  // Limits 0.2 and 0.7 with na = 10 give a step of 0.05, so point 10 reaches 0.7.
  for (int a = 0; a < 3; ++a) step[a] = std::fabs(b[2 * a + 1] - b[2 * a]) / static_cast<float>(n[a]);
  // Reduced modulo 1 (any box), the cell edges 0 and 1 kept as they are.
  auto reduce = [](float u) {
    if (std::fabs(u) <= eps) return 0.0f;
    if (std::fabs(u - 1.0f) <= eps) return 1.0f;
    return u - std::floor(u);
  };
  auto loc = [&](float u, int axis) {
    Cell_Location c = locate(reduce(u), n[axis], eps);
    // A position past the last cell is the cell's far edge, which is point 1 of the next period.
    if (c.m > n[axis]) c = {1, 1, 0.0f};
    // With an exact 0 the second corner gets no weight, so samples on grid points return the
    // stored density.
    if (std::fabs(c.f) <= eps) c.f = 0.0f;
    return c;
  };
  for (int i = 0; i <= na; ++i) {
    const Cell_Location A = loc(b[0] + static_cast<float>(i) * step[0], 0);
    for (int j = 0; j <= nb; ++j) {
      const Cell_Location B = loc(b[2] + static_cast<float>(j) * step[1], 1);
      for (int k = 0; k <= nc; ++k) {
        const Cell_Location C = loc(b[4] + static_cast<float>(k) * step[2], 2);
        auto r = [&](int x, int y, int z) { return Rho(x - 1, y - 1, z - 1); };
        const float fa = A.f, fb = B.f, fc = C.f;
        // Interpolation runs along c, then b, then a. With fb = fc = 0 and fa = 0.25 the result is
        // 0.75 of the value at A.m plus 0.25 of that at A.m2.
        Result(i, j, k) =
            ((r(A.m, B.m, C.m) * (1 - fc) + r(A.m, B.m, C.m2) * fc) * (1 - fb) +
             (r(A.m, B.m2, C.m) * (1 - fc) + r(A.m, B.m2, C.m2) * fc) * fb) * (1 - fa) +
            ((r(A.m2, B.m, C.m) * (1 - fc) + r(A.m2, B.m, C.m2) * fc) * (1 - fb) +
             (r(A.m2, B.m2, C.m) * (1 - fc) + r(A.m2, B.m2, C.m2) * fc) * fb) * fa;
      }
    }
  }
}

}  // namespace TELK_Density_Maps
