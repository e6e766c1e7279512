#include "main/model/background_coefficients.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Background_Model {

std::vector<char> Excluded_Points(const Run_Model::Pattern_Record& p) {
  const int n = std::min<int>(p.NPTS, static_cast<int>(p.TXV.size()));
  std::vector<char> ex(static_cast<std::size_t>(std::max(n, 0)), 0);
  const auto x = p.TXV.begin();
  auto index = [&](float v, bool low) {
    if (p.Const_Step) return static_cast<int>((v - p.Thmin) / p.Step + 1.5f);
    if (low) return static_cast<int>(std::lower_bound(x, x + n, v) - x) + 1;
    return static_cast<int>(std::upper_bound(x, x + n, v) - x);
  };
  const std::size_t regions = std::min(p.Excl_Low.size(), p.Excl_High.size());
  for (std::size_t r = 0; r < regions; ++r) {
    if (p.Excl_High[r] <= p.Thmin) continue;
    const int a = std::max(1, index(p.Excl_Low[r], true)), b = std::min(n, index(p.Excl_High[r], false));
    for (int i = a; i <= b; ++i) ex[static_cast<std::size_t>(i - 1)] = 1;
    if (b == n) break;
  }
  return ex;
}

void Rebase_Chebyshev(std::vector<double>& c, double from_lo, double from_hi, double to_lo, double to_hi) {
  const std::size_t n = c.size();
  if (n == 0) return;
  // s = a w + b: the old argument s in terms of the new one w.
  const double a = (to_hi - to_lo) / (from_hi - from_lo);
  const double b = ((to_hi + to_lo) - (from_hi + from_lo)) / (from_hi - from_lo);
  // T_j(s) as a series in T_k(w), by T_(j+1) = 2 s T_j - T_(j-1).
  std::vector<double> prev(n, 0.0), cur(n, 0.0), next(n), out(n, 0.0);
  prev[0] = 1.0;
  if (n > 1) cur[0] = b, cur[1] = a;
  for (std::size_t k = 0; k < n; ++k) out[k] += c[0] * prev[k] + (n > 1 ? c[1] * cur[k] : 0.0);
  for (std::size_t j = 2; j < n; ++j) {
    std::fill(next.begin(), next.end(), 0.0);
    for (std::size_t k = 0; k < n; ++k) {
      if (cur[k] == 0.0) continue;
      const double v = 2.0 * cur[k];
      next[k] += b * v;
      // w T_0 = T_1, w T_k = (T_(k+1) + T_(k-1)) / 2
      if (k == 0) {
        if (n > 1) next[1] += a * v;
      } else {
        if (k + 1 < n) next[k + 1] += 0.5 * a * v;
        next[k - 1] += 0.5 * a * v;
      }
    }
    for (std::size_t k = 0; k < n; ++k) next[k] -= prev[k];
    for (std::size_t k = 0; k < n; ++k) out[k] += c[j] * next[k];
    std::swap(prev, cur);
    std::swap(cur, next);
  }
  c = std::move(out);
}

namespace {

double series(const std::vector<double>& c, double u) {
  double t0 = 1.0, t1 = u, v = c[0] + c[1] * u;
  for (std::size_t k = 2; k < c.size(); ++k) {
    const double t2 = 2.0 * u * t1 - t0;
    t0 = t1, t1 = t2;
    v += c[k] * t2;
  }
  return v;
}

// The file's values, rounded to three decimals and read as reals, give the
// refined background at every fitted point to 1/100 of its sigma.
bool storable(const Run_Model::Pattern_Record& p, const std::vector<double>& b) {
  std::vector<double> r(b.size());
  for (std::size_t k = 0; k < b.size(); ++k) {
    if (!(std::fabs(b[k]) < 1e6)) return false;
    r[k] = static_cast<float>(std::round(b[k] * 1000.0) / 1000.0);
  }
  Rebase_Chebyshev(r, p.Thmin, p.Thmax, p.Cheb_Low, p.Cheb_High);
  const std::vector<double> c(p.Glb.begin() + 13, p.Glb.begin() + 37);
  const auto ex = Excluded_Points(p);
  const double mid = 0.5 * (static_cast<double>(p.Cheb_Low) + p.Cheb_High), half = 0.5 * (static_cast<double>(p.Cheb_High) - p.Cheb_Low);
  for (std::size_t i = 0; i < ex.size(); ++i) {
    if (ex[i]) continue;
    const double u = (p.TXV[i] - mid) / half;
    const double var = i < p.VAR.size() && p.VAR[i] > 0.0f ? p.VAR[i] : 1.0;
    if (!(std::fabs(series(r, u) - series(c, u)) <= 0.01 * std::sqrt(var))) return false;
  }
  return true;
}

}  // namespace

std::vector<double> Chebyshev_File_Coefficients(const Run_Model::Pattern_Record& p, bool* faithful) {
  std::vector<double> c(p.Glb.begin() + 13, p.Glb.begin() + 37);
  if (faithful) *faithful = true;
  if (!Own_Chebyshev_Range(p)) return c;
  Rebase_Chebyshev(c, p.Cheb_Low, p.Cheb_High, p.Thmin, p.Thmax);
  if (storable(p, c)) return c;
  if (faithful) *faithful = false;
  return {p.Cheb_Read.begin(), p.Cheb_Read.end()};
}

}  // namespace Background_Model
