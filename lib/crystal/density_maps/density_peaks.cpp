// TELK_Density_Maps: sub-grid peak positions, the list of symmetry-distinct
// peaks and the density peak search.
#include <algorithm>
#include <cmath>

#include "lib/crystal/density_maps/density_maps.h"
#include "lib/crystal/density_maps/density_maps_detail.h"
#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/maths/general/guarded_call.h"
#include "lib/maths/strings/fortran_io.h"

namespace TELK_Density_Maps {

namespace {

// Adding 10 handles negative coordinates too: -0.25 becomes 9.75 and then 0.75. This holds down to
// -10; below that the truncation would leave a negative fraction.
float reduce_frac(float x) {
  const float y = x + 10.0f;
  return y - std::trunc(y);
}

Vec3 reduce(const Vec3& v) { return {reduce_frac(v[0]), reduce_frac(v[1]), reduce_frac(v[2])}; }

// Position along one axis from a grid index (1-based) and a shift in steps.
float grid_coordinate(int index, float shift, int n) {
  const float d = 1.0f / static_cast<float>(n);
  // The added 10 keeps the sum positive when a shift leads below the origin: index 1 with shift
  // -0.5 on 10 points gives 9.95, hence 0.95.
  float x = static_cast<float>(index - 1) * d + shift * d + 10.0f;
  x -= std::trunc(x);
  // Positions within 0.001 of either cell face become exactly 0, so 0.0005 and 0.9995, close
  // together across the periodic boundary, do not end up at opposite ends of the cell.
  if (std::fabs(x) <= 0.001f) x = 0.0f;
  if (std::fabs(1.0f - x) <= 0.001f) x = 0.0f;
  return x;
}

}  // namespace

namespace detail {

Peak_Fit fit_peak(const Int_Grid& Int_Rho, int I, int J, int K) {
  const int na = std::max(Int_Rho.na, 0), nb = std::max(Int_Rho.nb, 0), nc = std::max(Int_Rho.nc, 0);
  if (na < 1 || nb < 1 || nc < 1) return {};
  // The wrap adds or subtracts n once, so I, J and K must lie in 1..n. On an axis of one point
  // both neighbours are the point itself.
  auto lower = [](int i, int n) { return i - 1 <= 0 ? i - 1 + n : i - 1; };
  auto upper = [](int i, int n) { return i + 1 > n ? i + 1 - n : i + 1; };
  const std::array<int, 3> ii{lower(I, na), I, upper(I, na)}, jj{lower(J, nb), J, upper(J, nb)},
      kk{lower(K, nc), K, upper(K, nc)};
  auto f = [&](int di, int dj, int dk) {
    const int v = Int_Rho(ii[di + 1] - 1, jj[dj + 1] - 1, kk[dk + 1] - 1);
    // Raising values to at least 1 keeps the logarithm finite: zero and negative points count as
    // ln 1 = 0. In the logarithm a Gaussian peak is an exact quadratic.
    return std::log(static_cast<float>(std::max(1, v)));
  };
  const float f0 = f(0, 0, 0);
  float gx = 0, gy = 0, gz = 0, hxy = 0, hxz = 0, hyz = 0;
  for (int di = -1; di <= 1; ++di)
    for (int dj = -1; dj <= 1; ++dj)
      for (int dk = -1; dk <= 1; ++dk) {
        // Dropping the eight cube corners leaves 19 points: the centre, 6 face neighbours and 12
        // edge neighbours.
        if (di != 0 && dj != 0 && dk != 0) continue;
        const float v = f(di, dj, dk);
        gx += static_cast<float>(di) * v;
        gy += static_cast<float>(dj) * v;
        gz += static_cast<float>(dk) * v;
        hxy += static_cast<float>(di * dj) * v;
        hxz += static_cast<float>(di * dk) * v;
        hyz += static_cast<float>(dj * dk) * v;
      }
  // Each divisor is the sum of squares of its term over the 19 points: di is 1 or -1 at 10 of
  // them, di * dj is non-zero at 4.
  gx /= 10.0f;
  gy /= 10.0f;
  gz /= 10.0f;
  hxy /= 4.0f;
  hxz /= 4.0f;
  hyz /= 4.0f;
  const float Sx = f(-1, 0, 0) + f(1, 0, 0), Sy = f(0, -1, 0) + f(0, 1, 0), Sz = f(0, 0, -1) + f(0, 0, 1);
  const float Dxy = f(-1, -1, 0) + f(-1, 1, 0) + f(1, -1, 0) + f(1, 1, 0);
  const float Dxz = f(-1, 0, -1) + f(-1, 0, 1) + f(1, 0, -1) + f(1, 0, 1);
  const float Dyz = f(0, -1, -1) + f(0, -1, 1) + f(0, 1, -1) + f(0, 1, 1);
  // The squared terms overlap with each other and with the constant, hence the mixed weights.
  // Check with values x*x/2: Sx = 1, Dxy = Dxz = 2 and the rest 0 give hxx = (1 + 10 + 10) / 21 =
  // 1, while a constant gives 0.
  const float hxx = (Sx - 10.0f * f0 - 6.0f * (Sy + Sz) + 5.0f * (Dxy + Dxz) - 2.0f * Dyz) / 21.0f;
  const float hyy = (Sy - 10.0f * f0 - 6.0f * (Sx + Sz) + 5.0f * (Dxy + Dyz) - 2.0f * Dxz) / 21.0f;
  const float hzz = (Sz - 10.0f * f0 - 6.0f * (Sx + Sy) + 5.0f * (Dxz + Dyz) - 2.0f * Dxy) / 21.0f;
  const float det =
      hxx * hyy * hzz + 2.0f * hxy * hxz * hyz - hxx * hyz * hyz - hyy * hxz * hxz - hzz * hxy * hxy;
  const float bx = -gx, by = -gy, bz = -gz;
  float sx = 0, sy = 0, sz = 0;
  bool ok = false;
  // Cramer's rule for H s = -g. A singular H divides by zero, and the infinite or NaN quotient
  // fails the one-step test, so a flat neighbourhood ends without a shift.
  sx = (bx * (hyy * hzz - hyz * hyz) - hxy * (by * hzz - hyz * bz) + hxz * (by * hyz - hyy * bz)) / det;
  if (std::fabs(sx) <= 1.0f) {
    sy = (hxx * (by * hzz - hyz * bz) - bx * (hxy * hzz - hyz * hxz) + hxz * (hxy * bz - by * hxz)) / det;
    if (std::fabs(sy) <= 1.0f) {
      sz = (hxx * (hyy * bz - by * hyz) - hxy * (hxy * bz - by * hxz) + bx * (hxy * hyz - hyy * hxz)) / det;
      ok = std::fabs(sz) <= 1.0f;
    }
  }
  // One component beyond a step discards all three, because the fitted points reach only one step
  // from the centre.
  if (!ok) return {};
  // The fitted quadratic of ln(S) rises by g.s + s.H.s / 2 from the grid point to its top.
  const float rise = gx * sx + gy * sy + gz * sz +
                     0.5f * (hxx * sx * sx + hyy * sy * sy + hzz * sz * sz) + hxy * sx * sy + hxz * sx * sz + hyz * sy * sz;
  return {{sx, sy, sz}, std::isfinite(rise) ? rise : 0.0f};
}

}  // namespace detail

Vec3 Refine_Peak_Position(const Int_Grid& Int_Rho, int I, int J, int K) {
  const int na = std::max(Int_Rho.na, 0), nb = std::max(Int_Rho.nb, 0), nc = std::max(Int_Rho.nc, 0);
  if (na < 1 || nb < 1 || nc < 1) return {0, 0, 0};
  // A rejected fit carries a zero shift, so the result falls back to the position of the grid
  // point itself.
  const detail::Peak_Fit fit = detail::fit_peak(Int_Rho, I, J, K);
  return {grid_coordinate(I, fit.Shift[0], na), grid_coordinate(J, fit.Shift[1], nb), grid_coordinate(K, fit.Shift[2], nc)};
}


namespace {

int multiplicity(const Space_Group_Type& Spg) {
  // Taking the smaller count keeps loops over SymOp inside the stored operators even if
  // General_Multip is larger.
  return std::min(Spg.General_Multip, static_cast<int>(Spg.SymOp.size()));
}

// Image of x in the asymmetric unit, or under the last operator.
Vec3 asymmetric_image(const Vec3& x, const Space_Group_Type& Spg) {
  const int mult = multiplicity(Spg);
  Vec3 img = x;
  for (int i = 0; i < mult; ++i) {
    // Each operator acts on the original x, and the first image inside the unit is taken, so
    // operator order decides when several images qualify.
    img = reduce(TELK_Crystallographic_Symmetry::ApplySO(Spg.SymOp[i], x));
    bool in = true;
    // The lower limits are exact, while the upper ones allow 1e-5 for rounding.
    for (int a = 0; a < 3 && in; ++a)
      in = img[a] >= Spg.Asym_Unit[a][0] && img[a] <= Spg.Asym_Unit[a][1] + 1.0e-5f;
    if (in) break;
  }
  return img;
}

// Minimum-image distance between two fractional positions.
float periodic_distance(const Vec3& a, const Vec3& b, const Cell_Type& Cell) {
  Vec3 d{};
  for (int c = 0; c < 3; ++c) {
    // Removing the nearest whole number leaves at most half a cell per component: from 0.98 to
    // 0.03 the difference -0.95 becomes 0.05.
    d[c] = b[c] - a[c];
    d[c] -= std::nearbyint(d[c]);
  }
  return TELK_Geometry_Calc::Cell_Distance(Vec3{0, 0, 0}, d, Cell);
}

bool near_listed(const Vec3& img, const Space_Group_Type& Spg, const Cell_Type& Cell, int npeaks,
                 const Peak_List_Type& Peaks) {
  // The listed peak is moved through all operators, since two equivalent positions near a boundary
  // of the asymmetric unit can be stored as different images.
  const int mult = multiplicity(Spg);
  for (int b = 0; b < npeaks; ++b) {
    const Vec3 listed{Peaks.at(0, b), Peaks.at(1, b), Peaks.at(2, b)};
    for (int j = 0; j < mult; ++j)
      if (periodic_distance(img, reduce(TELK_Crystallographic_Symmetry::ApplySO(Spg.SymOp[j], listed)), Cell) <=
          0.25f)
        return true;
  }
  return false;
}

}  // namespace

// The first peak offered at a site stays, and later ones within 0.25 of an image of it are dropped
// silently, so the order of calls decides which height is kept.
void Add_Distinct_Peak(const Peak& peak, const Space_Group_Type& Spg, const Cell_Type& Cell, int& npeaks,
                       Peak_List_Type& Peaks) {
  if (multiplicity(Spg) < 1) return;
  const Vec3 img = asymmetric_image({peak[0], peak[1], peak[2]}, Spg);
  npeaks = std::clamp(npeaks, 0, Peaks.Columns());
  // Testing for duplicates before capacity means that a repeated peak raises no error on a full
  // list.
  if (npeaks > 0 && near_listed(img, Spg, Cell, npeaks, Peaks)) return;
  if (npeaks >= Peaks.Columns()) {
    Err_Maps = true;
    Err_Maps_Mess = "Add_Distinct_Peak: the peak list is full";
    return;
  }
  for (int r = 0; r < 3; ++r) Peaks.at(r, npeaks) = img[r];
  Peaks.at(3, npeaks) = peak[3];
  ++npeaks;
}

namespace detail {

Int_Grid scaled_grid(const Density_Grid& Rho, bool minima) {
  Int_Grid s(Rho.na, Rho.nb, Rho.nc, 0);
  if (Rho.v.empty()) return s;
  const auto [mn, mx] = std::minmax_element(Rho.v.begin(), Rho.v.end());
  // The larger magnitude maps to 1000: with a maximum of 4 and a minimum of -8, ref is 8, so 4
  // becomes 500 and -8 becomes -1000, or 1000 for minima.
  const float ref = std::max(*mx, std::fabs(*mn));
  if (!(ref > 0.0f)) return s;
  for (std::size_t p = 0; p < Rho.v.size(); ++p) {
    const int v = static_cast<int>(fortran_io::nint(Rho.v[p] * 1000.0f / ref));
    s.v[p] = minima ? std::abs(v) : v;
  }
  return s;
}

std::array<std::vector<int>, 3> search_box(const Space_Group_Type& Spg, int na, int nb, int nc) {
  const std::array<int, 3> n{na, nb, nc};
  std::array<std::vector<int>, 3> idx;
  for (int a = 0; a < 3; ++a) {
    const float lo = Spg.Asym_Unit[a][0], hi = Spg.Asym_Unit[a][1];
    const int l = static_cast<int>(fortran_io::nint(lo * static_cast<float>(n[a])));
    // Point i lies at (i-1)/n, so limits 0 to 0.5 on 10 points give 1..6. A negative lower limit
    // starts one point earlier: -0.25 on 8 points starts at -2, which wraps to 6.
    const int first = lo >= 0.0f ? l + 1 : l;
    // The cap at n keeps an upper limit of 1 from adding point n + 1, which is point 1 again.
    const int last = std::min(static_cast<int>(fortran_io::nint(hi * static_cast<float>(n[a]))) + 1, n[a]);
    for (int i = first; i <= last; ++i) idx[a].push_back(i < 1 ? i + n[a] : (i > n[a] ? i - n[a] : i));
  }
  return idx;
}

// These are the same 18 neighbours that fit_peak uses. On an axis of one point the point is its
// own neighbour and fails the strict test, so such a grid yields no maxima.
bool is_local_maximum(const Int_Grid& S, int i, int j, int k) {
  const int na = S.na, nb = S.nb, nc = S.nc;
  const int im = i == 0 ? na - 1 : i - 1, ip = i == na - 1 ? 0 : i + 1;
  const int jm = j == 0 ? nb - 1 : j - 1, jp = j == nb - 1 ? 0 : j + 1;
  const int km = k == 0 ? nc - 1 : k - 1, kp = k == nc - 1 ? 0 : k + 1;
  const int w = S(i, j, k);
  // Before the point in scan order: strictly lower; after it: not higher.
  const int before[9] = {S(i, j, km), S(im, j, km), S(ip, j, km), S(i, jm, km), S(i, jp, km),
                         S(im, jm, k), S(i, jm, k), S(ip, jm, k), S(im, j, k)};
  // Accepting equality only here makes two equal neighbours in the interior count once: the first
  // in scan order passes, the second fails against it.
  const int after[9] = {S(i, j, kp), S(im, j, kp), S(ip, j, kp), S(i, jm, kp), S(i, jp, kp),
                        S(im, jp, k), S(i, jp, k), S(ip, jp, k), S(ip, j, k)};
  for (int v : before)
    if (!(w > v)) return false;
  for (int v : after)
    if (!(w >= v)) return false;
  return true;
}

std::vector<Grid_Maximum> local_maxima(const Int_Grid& S, const std::array<std::vector<int>, 3>& box) {
  std::vector<Grid_Maximum> out;
  for (int k : box[2])
    for (int j : box[1])
      for (int i : box[0]) {
        const int w = S(i - 1, j - 1, k - 1);
        if (w <= 0) continue;
        if (is_local_maximum(S, i - 1, j - 1, k - 1)) out.push_back({i, j, k, w});
      }
  return out;
}

}  // namespace detail

void Search_Density_Peaks(const Density_Grid& Rho, const Space_Group_Type& Spg, const Cell_Type& Cell, int& npeaks,
                          Peak_List_Type& Peaks, std::optional<bool> Minima) {
  Init_Err_Maps();
  std::fill(Peaks.v.begin(), Peaks.v.end(), 0.0f);
  // On entry npeaks is the number of peaks wanted, on return the number found; the capacity of the
  // list limits it.
  const int wanted = std::min(npeaks, Peaks.Columns());
  int count = 0;
  npeaks = 0;
  if (wanted < 1 || Rho.na < 1 || Rho.nb < 1 || Rho.nc < 1 || multiplicity(Spg) < 1) return;
  Int_Grid S;
  std::vector<detail::Grid_Maximum> maxima;
  bool failed = false;
  telk::guarded_call(
      "Search_Density_Peaks",
      [&](const std::string& m) {
        failed = true;
        Err_Maps = true;
        Err_Maps_Mess = m.substr(0, 150);
      },
      [&] {
        S = detail::scaled_grid(Rho, Minima.value_or(false));
        maxima = detail::local_maxima(S, detail::search_box(Spg, Rho.na, Rho.nb, Rho.nc));
      });
  // After a failure the error state stays set and npeaks stays 0.
  if (failed) return;
  // The passes at levels 1000, 990, ..., 0 offer a maximum first in the pass
  // of the band (L, L+10] that holds it, and reject it in every later pass:
  // offering each once by band, then in scan order, gives the same list.
  auto band = [](int w) { return (w - 1) / 10; };
  // Heights 991 to 1000 share band 99 and 990 falls into band 98. The sort must be stable, because
  // within a band the scan order decides which of two equivalent maxima is listed.
  std::stable_sort(maxima.begin(), maxima.end(),
                   [&](const detail::Grid_Maximum& a, const detail::Grid_Maximum& b) { return band(a.w) > band(b.w); });
  for (const auto& m : maxima) {
    const Vec3 pos = Refine_Peak_Position(S, m.i, m.j, m.k);
    // The height is the map's value at the grid point, with its sign.
    Add_Distinct_Peak({pos[0], pos[1], pos[2], Rho(m.i - 1, m.j - 1, m.k - 1)}, Spg, Cell, count, Peaks);
    // Stopping here also keeps Add_Distinct_Peak from meeting a full list, as wanted never exceeds
    // the capacity.
    if (count == wanted) break;
  }
  Init_Err_Maps();
  npeaks = count;
}

}  // namespace TELK_Density_Maps
