/*
 * Builds the background of a point as a list of terms, each a partial derivative tied to a
 * parameter slot, and works out the value alongside from the coefficients in Glb. Nba and Nba_Sign
 * together choose the model, and the models share the slots from 14 on, so what a slot means
 * depends on that choice. For a refined model, Evaluate_Background must fill BK before
 * Background_At_Point reads it. For a background read from a file, BK holds the unscaled table
 * instead, which is resampled at each request.
 */
#include "main/cycle/background.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Background_Model {

namespace {

// Glb[Profile_0 + j] is the coefficient of additional profile j + 1 (slot 291 + j).
constexpr std::size_t Profile_0 = 290;

// The sign comes from Nba_Sign alone: Nba 6 with a negative sign gives -6 and interpolates, -5
// does not. Requiring points here lets interpolated_terms call front() and back().
bool interpolated(const Run_Model::Pattern_Record& p) {
  const int signed_nba = p.Nba_Sign < 0 ? -std::abs(p.Nba) : std::abs(p.Nba);
  return (signed_nba >= 2 || signed_nba <= -6) && !p.Bkpos_Points.empty();
}

// Interpolated points with the trailing point at Thmax (work storage, not the
// model); outside the points the value is constant.
void interpolated_terms(const Run_Model::Pattern_Record& p, float x, std::vector<Term>& t) {
  std::vector<float> X(p.Bkpos_Points.begin(), p.Bkpos_Points.end());
  const int K = static_cast<int>(X.size());
  std::vector<int> slot(static_cast<std::size_t>(K));
  for (int k = 0; k < K; ++k) slot[static_cast<std::size_t>(k)] = 14 + k;
  if (x <= X.front()) return t.push_back({slot.front(), 1.0f});
  if (x >= X.back()) return t.push_back({slot.back(), 1.0f});
  // The two returns above guarantee that both j and j + 1 exist, provided the points ascend. With
  // points at 10 and 20, x = 12.5 gives w = 0.25 and the factors 0.75 and 0.25.
  const int j = static_cast<int>(std::upper_bound(X.begin(), X.end(), x) - X.begin()) - 1;
  const float d = X[static_cast<std::size_t>(j + 1)] - X[static_cast<std::size_t>(j)];
  if (std::fabs(d) <= 1e-4f) return t.push_back({slot[static_cast<std::size_t>(j)], 1.0f});
  const float w = (x - X[static_cast<std::size_t>(j)]) / d;
  t.push_back({slot[static_cast<std::size_t>(j)], 1.0f - w});
  t.push_back({slot[static_cast<std::size_t>(j + 1)], w});
}

bool chebyshev(const Run_Model::Pattern_Record& p) { return std::abs(p.Nba) == 5 && p.Nba_Sign < 0; }

bool with_profiles(const Run_Model::Pattern_Record& p) { return (p.MORE == 2 || p.MORE == 3) && !p.BKPROF.empty(); }

// Sum of the additional profiles at point i (0-based), each times its coefficient.
float profiles_at(const Run_Model::Pattern_Record& p, std::size_t i) {
  if (!with_profiles(p)) return 0.0f;
  float b = 0.0f;
  for (std::size_t j = 0; j < p.BKPROF.size(); ++j)
    if (i < p.BKPROF[j].size()) b += p.Glb[Profile_0 + j] * p.BKPROF[j][i];
  return b;
}

}  // namespace

bool Refine_All_Points(const Run_Model::Pattern_Record& p) {
  const int nba = std::abs(p.Nba);
  const bool neg = p.Nba_Sign < 0;
  return nba == 0 || (neg && (nba == 1 || nba == 3 || nba == 4 || nba == 5)) || interpolated(p);
}

float Chebyshev_Terms(const Run_Model::Pattern_Record& p, float x, float t[24]) {
  const bool own = Own_Chebyshev_Range(p);
  const float lo = own ? p.Cheb_Low : p.Thmin, hi = own ? p.Cheb_High : p.Thmax;
  if (own) x = std::clamp(x, std::min(p.Thmin, p.Thmax), std::max(p.Thmin, p.Thmax));
  // Maps lo..hi onto -1..1. With a range of 10 to 50, x = 40 gives u = 2 (40 - 30) / 40 = 0.5, so
  // T_1 = 0.5 and T_2 = -0.5.
  float u = 2.0f * (x - 0.5f * (lo + hi)) / (hi - lo);
  t[0] = 1.0f;
  if (!own || std::fabs(u) <= 1.0f) {
    u = std::clamp(u, -1.0f, 1.0f);
    const float a = std::acos(u);
    for (int k = 1; k < 24; ++k) t[k] = std::cos(static_cast<float>(k) * a);
  } else {
    // Outside the fitted range (excluded points): the recurrence.
    double t0 = 1.0, t1 = u;
    t[1] = u;
    // acos is undefined for these u, so T_k is built as 2 u T_(k-1) - T_(k-2). For u = 1.5, T_2 =
    // 2 x 1.5 x 1.5 - 1 = 3.5.
    for (int k = 2; k < 24; ++k) {
      const double t2 = 2.0 * u * t1 - t0;
      t0 = t1, t1 = t2;
      t[k] = static_cast<float>(t2);
    }
  }
  float value = 0.0f;
  for (int k = 0; k < 24; ++k) value += p.Glb[static_cast<std::size_t>(13 + k)] * t[k];
  return value;
}

// Coefficients and range belong together, so Glb[13..36], Cheb_Low and Cheb_High change in one go
// or not at all. Fewer than two points outside the excluded regions leave everything as it was.
void Chebyshev_To_Fitted_Range(Run_Model::Pattern_Record& p) {
  if (!chebyshev(p) || p.NPTS < 2) return;
  const auto ex = Excluded_Points(p);
  int first = -1, last = -1;
  for (int i = 0; i < static_cast<int>(ex.size()); ++i)
    if (!ex[static_cast<std::size_t>(i)]) {
      if (first < 0) first = i;
      last = i;
    }
  if (first < 0 || last <= first) return;
  float lo = p.TXV[static_cast<std::size_t>(first)], hi = p.TXV[static_cast<std::size_t>(last)];
  if (!(lo < hi)) return;
  const bool whole = lo == p.Thmin && hi == p.Thmax;
  if (whole) lo = hi = 0.0f;
  if (lo == p.Cheb_Low && hi == p.Cheb_High) return;
  const std::vector<float> c = Chebyshev_Carried(p, whole ? p.Thmin : lo, whole ? p.Thmax : hi);
  // Saves the coefficients only on leaving the control file's range, so that a move from one
  // fitted range to another does not overwrite them. The test must come before the range changes.
  if (!Own_Chebyshev_Range(p)) std::copy(p.Glb.begin() + 13, p.Glb.begin() + 37, p.Cheb_Read.begin());
  std::copy(c.begin(), c.end(), p.Glb.begin() + 13);
  p.Cheb_Low = lo, p.Cheb_High = hi;
}

// Clears t first, so one vector can serve point after point. The additional profiles are not
// included; Evaluate_Background adds them.
float Background_Terms(const Control_File_Model& m, int pattern, float x, std::vector<Term>& t) {
  const auto& p = m.Pattern(pattern);
  t.clear();
  const int nba = std::abs(p.Nba);
  const bool neg = p.Nba_Sign < 0;
  if (interpolated(p)) {
    interpolated_terms(p, x, t);
  } else if (nba == 5 && neg) {
    float c[24];
    Chebyshev_Terms(p, x, c);
    for (int k = 0; k < 24; ++k) t.push_back({14 + k, c[k]});
  } else if (nba == 4 && neg) {
    const float c = p.Uni == 1 ? 180.0f / p.Thmax : 1.0f;
    t.push_back({14, 1.0f});
    for (int k = 1; k <= 17; ++k) t.push_back({14 + k, std::cos(static_cast<float>(k) * c * x * 0.017453292f)});
  } else {
    // The polynomial runs in x / Bkpos - 1, so Bkpos must not be 0. With Bkpos = 40, x = 30 gives
    // q = -0.25 and the factors 1, -0.25, 0.0625 and so on. The floor of 0.1 keeps the reciprocal
    // terms finite at x = 0.
    const float xp = std::max(x, 0.1f), q = xp / p.Bkpos - 1.0f;
    float qk = 1.0f;
    for (int k = 0; k <= 8; ++k) t.push_back({14 + k, qk}), qk *= q;
    t.push_back({23, 1.0f / xp});
    t.push_back({24, 1.0f / (xp * xp)});
    t.push_back({25, 1.0f / (xp * xp * xp)});
  }
  // This sum must finish before the Debye-like terms are appended: their factors for R are
  // derivatives of a nonlinear expression, and R times such a factor is no share of the value.
  float value = 0.0f;
  for (const auto& e : t) value += p.Glb[static_cast<std::size_t>(e.Slot - 1)] * e.Factor;
  // Debye-like terms in Q = 4 pi sin(theta) / lambda: from 2theta, time of
  // flight (2 pi Dtt1 / T), energy (2 pi E / Dtt1), Q or 1/d.
  const float dtt1 = p.Glb[Glb_Slot::Dtt1] + p.Dtt1_i;
  if (p.Nba_Sign < 0 && nba == 1) {
    float Q = 0.0f;
    switch (p.Uni) {
      case 0: Q = p.Lambda[0] > 0.0f ? 12.566371f * std::sin(x / 114.59156f) / p.Lambda[0] : 0.0f; break;
      case 1: Q = x > 0.0f ? 6.2831855f * dtt1 / x : 0.0f; break;
      case 2: Q = dtt1 != 0.0f ? 6.2831855f * x / dtt1 : 0.0f; break;
      case 3: Q = x; break;
      case 4: Q = x / 12.566371f; break;
      default: break;
    }
    if (Q > 0.0f)
      for (int k = 0; k < 6; ++k) {
        const float A = p.Glb[static_cast<std::size_t>(25 + k)], R = p.Glb[static_cast<std::size_t>(31 + k)];
        const float v = Q * R;
        // R = 0 takes the limit: sin(v)/v = 1 and no derivative in R.
        const float sinc = std::fabs(v) < 1e-6f ? 1.0f : std::sin(v) / v;
        // Derivative of A sin(QR) / (QR) with respect to R. A v of at least 1e-6 in size also
        // means that R is not 0.
        const float dR = std::fabs(v) < 1e-6f ? 0.0f : A * (v * std::cos(v) - std::sin(v)) / (v * R);
        value += A * sinc;
        t.push_back({26 + k, sinc});
        t.push_back({32 + k, dR});
      }
  }
  return value;
}

void Evaluate_Background(Control_File_Model& m, int pattern) {
  auto& p = m.Pattern(pattern);
  const int n = std::min<int>(p.NPTS, static_cast<int>(p.TXV.size()));
  if (static_cast<int>(p.BK.size()) < n) p.BK.resize(static_cast<std::size_t>(n), 0.0f);
  std::vector<Term> t;
  for (int i = 0; i < n; ++i) {
    float b = Background_Terms(m, pattern, p.TXV[static_cast<std::size_t>(i)], t) + profiles_at(p, static_cast<std::size_t>(i));
    // A value above Ymax becomes 0 too, not Ymax: with Ymax = 500, both -3 and 620 are stored as
    // 0.
    if (std::abs(p.Job) < 2 && (b < 0.0f || b > p.Ymax)) b = 0.0f;
    p.BK[static_cast<std::size_t>(i)] = b;
  }
}

// Compares BK itself as well as the inputs, so values changed by another routine, such as
// Fourier_Filter_Background, are evaluated afresh. A NaN never compares equal and also forces an
// evaluation.
void Evaluate_Background(Control_File_Model& m, int pattern, Background_Cache& keep) {
  auto& p = m.Pattern(pattern);
  const int n = std::min<int>(p.NPTS, static_cast<int>(p.TXV.size()));
  // Everything Background_Terms and the clamp read, but the abscissae.
  std::vector<float> key{static_cast<float>(n), static_cast<float>(p.Nba), static_cast<float>(p.Nba_Sign),
                         static_cast<float>(p.Uni), static_cast<float>(p.Job), p.Ymax, p.Thmin, p.Thmax,
                         p.Bkpos, p.Lambda[0], p.Cheb_Low, p.Cheb_High, p.Glb[Glb_Slot::Dtt1] + p.Dtt1_i};
  key.insert(key.end(), p.Glb.begin() + 13, p.Glb.begin() + 37);
  key.insert(key.end(), p.Bkpos_Points.begin(), p.Bkpos_Points.end());
  key.push_back(static_cast<float>(p.MORE));
  key.insert(key.end(), p.Glb.begin() + Profile_0, p.Glb.begin() + Profile_0 + Run_Model::N_ADD_BACK);
  const auto x = p.TXV.begin(), b = p.BK.begin();
  if (keep.Valid && keep.Key == key && static_cast<int>(p.BK.size()) >= n && std::equal(x, x + n, keep.TXV.begin(), keep.TXV.end()) &&
      std::equal(b, b + n, keep.BK.begin(), keep.BK.end()))
    return;
  Evaluate_Background(m, pattern);
  keep.Key = std::move(key);
  keep.TXV.assign(x, x + n);
  // Takes p.BK.begin() anew because the evaluation may have resized BK and invalidated b; TXV is
  // not resized, so x still holds.
  keep.BK.assign(p.BK.begin(), p.BK.begin() + n);
  keep.Valid = true;
}

namespace {

// The fractional table index (1-based) sampled by point i of a background
// read from a file.
float sampled_index(const Run_Model::Pattern_Record& p, int i) {
  const float x = p.TXV[static_cast<std::size_t>(i - 1)];
  const float g = (1.0f + p.Glb[Glb_Slot::Bck_0 + 2]) * x + p.Glb[Glb_Slot::Bck_0 + 3];
  float o = 1.0f;
  // With Thmin = 10 and Step = 0.05, g = 10.1 gives the index 3. Unequal steps use the mean step
  // from Thmin to x instead, which returns i itself when Bck_2 and Bck_3 are 0.
  if (p.Const_Step) o = 1.0f + (g - p.Thmin) / p.Step;
  else if (i >= 2 && x != p.Thmin) o = 1.0f + static_cast<float>(i - 1) * (g - p.Thmin) / (x - p.Thmin);
  return o;
}

// The unscaled table linearly interpolated at index o.
float table_value(const Run_Model::Pattern_Record& p, int N, float o) {
  // t stays within 1..N-1 so that the entry after it exists, which needs N of at least 2. An index
  // of 3.25 lies a quarter of the way from entry 3 to entry 4; one outside the table extends its
  // end segment.
  int t = std::min(N - 1, static_cast<int>(o));
  if (t <= 0) t = 1;
  const float b0 = p.BK[static_cast<std::size_t>(t - 1)], b1 = p.BK[static_cast<std::size_t>(t)];
  return (b1 - b0) * (o - static_cast<float>(t)) + b0;
}

bool from_file(const Run_Model::Pattern_Record& p) { return std::abs(p.Nba) == 1 && p.Nba_Sign >= 0; }

int table_size(const Run_Model::Pattern_Record& p) {
  return std::min({p.NPTS, static_cast<int>(p.BK.size()), static_cast<int>(p.TXV.size())});
}

}  // namespace

float Background_At_Point(const Control_File_Model& m, int i, int pattern) {
  const auto& p = m.Pattern(pattern);
  const int N = std::min<int>(p.NPTS, static_cast<int>(p.BK.size()));
  if (i < 1 || i > N) return 0.0f;
  // The stored value of a refined model already contains the additional profiles, so only the file
  // path below adds them.
  if (!from_file(p) || N < 2)
    return p.BK[static_cast<std::size_t>(i - 1)];
  return table_value(p, N, sampled_index(p, i)) * p.Glb[Glb_Slot::Bck_0] + p.Glb[Glb_Slot::Bck_0 + 1] +
         profiles_at(p, static_cast<std::size_t>(i - 1));
}

// Does not clear the list, so it has to run after Background_Terms or File_Background_Terms, which
// do.
void Profile_Background_Terms(const Control_File_Model& m, int i, int pattern, std::vector<Term>& terms) {
  const auto& p = m.Pattern(pattern);
  if (!with_profiles(p) || i < 1) return;
  const auto k = static_cast<std::size_t>(i - 1);
  for (std::size_t j = 0; j < p.BKPROF.size(); ++j)
    if (k < p.BKPROF[j].size()) terms.push_back({static_cast<int>(Profile_0 + 1 + j), p.BKPROF[j][k]});
}

void File_Background_Terms(const Control_File_Model& m, int i, int pattern, std::vector<Term>& terms) {
  terms.clear();
  const auto& p = m.Pattern(pattern);
  const int N = table_size(p);
  if (!from_file(p) || N < 2 || i < 1 || i > N) return;
  const float o = sampled_index(p, i);
  // The table entry nearest the sampled abscissa, its neighbours on both
  // sides where the table has them.
  const int j = std::clamp(static_cast<int>(std::lround(o)), 1, N);
  const int lo = std::max(j - 1, 1), hi = std::min(j + 1, N);
  const auto at = [&](int k) { return static_cast<std::size_t>(k - 1); };
  const float dx = p.TXV[at(hi)] - p.TXV[at(lo)];
  const float slope = dx != 0.0f ? (p.BK[at(hi)] - p.BK[at(lo)]) / dx : 0.0f;
  const float x = p.TXV[at(i)];
  terms.push_back({14, table_value(p, N, o)});
  terms.push_back({15, 1.0f});
  // Chain rule through g = (1 + Bck_2) x + Bck_3, whose derivative is x for Bck_2 and 1 for Bck_3.
  // The x is that of point i, not of the nearest table entry.
  terms.push_back({16, p.Glb[Glb_Slot::Bck_0] * slope * x});
  terms.push_back({17, p.Glb[Glb_Slot::Bck_0] * slope});
}

}  // namespace Background_Model
