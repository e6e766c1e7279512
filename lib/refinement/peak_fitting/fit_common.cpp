// The parts of a peak fit that do not depend on the peak shape.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include <ostream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/peak_fitting/fit_detail.h"

namespace TELK_Peak_Fitting {

namespace fio = fortran_io;
using TELK_Optimization_LSQ::Matrix;

namespace detail {

int Free_Count(const LSQ_State_Vector_Type& v) {
  int n = 0;
  for (int j = 0; j < v.Param_Count; ++j)
    if (v.Codes[j] != 0) ++n;
  return n;
}

std::string Name_Number(int n, bool two_digits) { return two_digits && n >= 100 ? "**" : std::to_string(n); }

void Set_Param(LSQ_State_Vector_Type& v, int index, float value, int code, const std::string& name) {
  v.Values[index - 1] = value;
  v.Codes[index - 1] = static_cast<short>(code != 0 ? 1 : 0);
  v.Param_Names[index - 1] = name;
}

bool Check_Background_And_Range(int nbac, float init, float fin, std::string& why) {
  if (nbac < 2) {
    why = "At least two background points are needed for a fit";
    return false;
  }
  if (nbac > Max_Bac_Points) {
    why = "Too many background points: " + std::to_string(nbac) + " (at most " + std::to_string(Max_Bac_Points) + ")";
    return false;
  }
  if (!(fin > init)) {
    why = "The fit range is empty: the upper limit must be above the lower one";
    return false;
  }
  return true;
}

bool Place_Background(std::span<const std::array<float, 2>> bac, float init, float fin, Fit_State_Base& f,
                      std::string& why) {
  const int nbac = static_cast<int>(bac.size());
  f.Bac_Pos.assign(static_cast<std::size_t>(nbac), 0);
  for (int j = 0; j < nbac; ++j) f.Bac_Pos[j] = bac[j][0];
  f.Bac_Pos.front() = init, f.Bac_Pos.back() = fin;
  for (int j = 1; j < nbac; ++j)
    if (!(f.Bac_Pos[j] > f.Bac_Pos[j - 1])) {
      why = "The background points are not in increasing order inside the range (point " + std::to_string(j + 1) + ")";
      return false;
    }
  f.Nbac = nbac;
  return true;
}

bool Check_Active_Peaks(int nact, Fit_State_Base& f, std::string& why, bool none_allowed, int max_peaks) {
  f.Nact = nact;
  if (nact == 0 && !none_allowed) {
    why = "No active peak to fit";
    return false;
  }
  if (nact > max_peaks) {
    why = "Too many peaks: " + std::to_string(nact) + " (at most " + std::to_string(max_peaks) + ")";
    return false;
  }
  return true;
}

namespace {

std::string with_std(float v, float sd) {
  std::string t;
  TELK_String_Utilities::SetNum_Std(v, sd, t, 40);
  return text::rtrim(t, " \r\n");
}
std::string right(const std::string& s, std::size_t w) { return s.size() >= w ? s : std::string(w - s.size(), ' ') + s; }

}  // namespace

void Report_Final(const Fit_State_Base& f, std::ostream& o, bool with_message) {
  if (with_message) o << " => " << text::rtrim(f.Message, " \r\n") << "\n";
  o << " => Final   Chi2:" << fio::write_F(f.Fit_Chi2, 15, 5) << "\n";
  TELK_Optimization_LSQ::Info_LSQ_Output(f.Fit_Chi2, 0.0f, f.Data.Nobs, f.Data.X, f.Data.Y_Obs, f.Data.Y_Calc, f.Fit_Weights, o,
                                         f.Fit_Cond, f.Fit_Vector);
}

std::vector<std::string> Final_Report(const Fit_State_Base& f, std::span<const char* const> globals,
                                      const std::string& bac_heading, const std::string& peak_heading, int per_peak) {
  const auto& v = f.Fit_Vector;
  const int ng = static_cast<int>(globals.size()), first = ng + f.Nbac;
  std::vector<std::string> L{"  ----------------------------------------", "  Final parameters and Standard Deviations",
                             "  ----------------------------------------", "  ", "  Global Profile Parameters:"};
  for (int n = 0; n < ng; ++n) L.push_back(text::rtrim(globals[n] + with_std(v.Values[n], v.Sigmas[n]), " \r\n"));
  L.insert(L.end(), {" ", "  Background Parameters:", bac_heading});
  for (int j = 0; j < f.Nbac; ++j)
    L.push_back(fio::write_F(f.Bac_Pos[j], 14, 4) + "   " + with_std(v.Values[ng + j], v.Sigmas[ng + j]));
  float m = 10000;
  for (int k = 0; k < f.Nact; ++k) m = std::max(m, v.Values[first + per_peak * k + 1]);
  float scale = 1;
  if (m > 10000) {
    scale = 10000 / m;
    L.insert(L.end(), {" ", "  Scale factor applied to all integrated intensities:" + fio::write_F(scale, 12, 7), " "});
  }
  L.insert(L.end(), {" ", "  Reflection Parameters:", peak_heading});
  for (int k = 0; k < f.Nact; ++k) {
    const int i = first + per_peak * k;
    std::string l = right(with_std(v.Values[i], v.Sigmas[i]), 18) +
                    right(with_std(v.Values[i + 1] * scale, v.Sigmas[i + 1] * scale), 18);
    for (int c = 2; c < per_peak; ++c) l += right(with_std(v.Values[i + c], v.Sigmas[i + c]), 18);
    L.push_back(l);
  }
  return L;
}

namespace {

// The first free parameter (index among the free ones) whose Jacobian column
// adds nothing to the columns before it, from the normal matrix a (n x n,
// lower triangle); -1 when it is regular.  Cholesky in double precision on
// the matrix scaled to a unit diagonal.
int singular_in(std::vector<double> a, int n) {
  std::vector<double> d(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    if (!(a[k * n + k] > 0)) return k;
    d[k] = 1 / std::sqrt(a[k * n + k]);
  }
  for (int r = 0; r < n; ++r)
    for (int c = 0; c <= r; ++c) a[r * n + c] *= d[r] * d[c];
  for (int j = 0; j < n; ++j) {
    double s = a[j * n + j];
    for (int k = 0; k < j; ++k) s -= a[j * n + k] * a[j * n + k];
    if (s < 1.0e-9) return j;
    a[j * n + j] = std::sqrt(s);
    for (int r = j + 1; r < n; ++r) {
      double t = a[r * n + j];
      for (int k = 0; k < j; ++k) t -= a[r * n + k] * a[j * n + k];
      a[r * n + j] = t / a[j * n + j];
    }
  }
  return -1;
}

// The same at the current values of f, the normal matrix summed here from
// the model routine's Jacobian.
int singular_parameter(Fit_State_Base& f, const Residuals_Model& residuals, LSQ_State_Vector_Type& work,
                       const std::vector<int>& free) {
  const int n = static_cast<int>(free.size()), m = f.Data.Nobs;
  std::vector<float> x(static_cast<std::size_t>(n)), fvec(static_cast<std::size_t>(m));
  for (int k = 0; k < n; ++k) x[k] = f.Fit_Vector.Values[free[k]];
  Matrix<float> jac(m, n);
  Model_Work w;
  w.Fit_Vector = &work, w.Quiet = true;
  int iflag = 2;
  residuals(m, n, x, fvec, jac, iflag, &w);
  std::vector<double> a(static_cast<std::size_t>(n) * n, 0.0), col(static_cast<std::size_t>(n));
  for (int i = 0; i < m; ++i) {
    const float* row = jac.row(i);
    for (int k = 0; k < n; ++k) col[k] = row[k];
    for (int r = 0; r < n; ++r)
      for (int c = 0; c <= r; ++c) a[r * n + c] += col[r] * col[c];
  }
  return singular_in(std::move(a), n);
}

// The fit handed to LM_Der as n + 2 rows.  At values x, with J the
// weighted Jacobian (m x n), r the weighted residuals and J^T J = L L^T,
// the rows are g = L^-1 J^T r with two rows beneath that hold the rest of
// |r|^2, and their Jacobian is [L^T; 0; 0]: the same normal equations,
// gradient and sum of squares as the m rows, so the same Marquardt steps,
// while the factorisation is of n + 2 rows.  J^T J is summed over the
// parameters each point depends on (the background pair and the peaks
// within their windows).  All is scaled by c = sqrt(2 / (m - n)): the chi2
// of the n + 2 rows is that of the m points.
struct Packed_Rows {
  int n = 0;
  double c = 1;
  bool dropped = false;   // a column was left out
  std::vector<float> x;   // free values of the last evaluation
  std::vector<double> l;  // L, row-major n x n, lower triangle
  std::vector<double> a;  // J^T J, the same layout
  std::vector<float> r;   // the m weighted residuals and their Jacobian
  Matrix<float> j;        // from the model routine
};

void packed_rows(const Fit_State_Base& f, const Residuals_Model& residuals, LSQ_State_Vector_Type& work,
                 std::span<const float> x, Packed_Rows& pk, std::span<float> fvec, double& chi2) {
  const int n = pk.n, m = f.Data.Nobs;
  const auto N = static_cast<std::size_t>(n);
  // The residuals and the Jacobian of the m points from one evaluation of each.
  pk.r.resize(static_cast<std::size_t>(m));
  if (pk.j.rows() != m || pk.j.cols() != n) pk.j.assign(m, n);
  Model_Work w;
  w.Fit_Vector = &work, w.With_Residuals = true, w.Quiet = true;
  int iflag = 2;
  residuals(m, n, x, pk.r, pk.j, iflag, &w);
  auto& a = pk.a;
  a.assign(N * N, 0.0);
  std::vector<double> b(N, 0.0), val, block;
  std::vector<int> nz, block_nz;
  nz.reserve(N), val.reserve(N);
  // Neighbouring points mostly depend on the same parameters: their
  // products are summed in a dense block of those parameters, added into
  // J^T J when the set changes.
  // Rows of the block padded to four, for the compiler's vector code.
  auto padded = [](std::size_t z) { return (z + 3) & ~std::size_t{3}; };
  auto flush = [&] {
    const std::size_t z = block_nz.size(), zs = padded(z);
    for (std::size_t p = 0; p < z; ++p) {
      double* row = a.data() + static_cast<std::size_t>(block_nz[p]) * N;
      const double* from = block.data() + p * zs;
      for (std::size_t q = 0; q <= p; ++q) row[block_nz[q]] += from[q];
    }
  };
  double ss = 0;
  for (int i = 0; i < m; ++i) {
    const float r = pk.r[i];
    ss += static_cast<double>(r) * r;
    nz.clear(), val.clear();
    const float* row = pk.j.row(i);
    for (int k = 0; k < n; ++k)
      if (const float jk = row[k]; jk != 0) nz.push_back(k), val.push_back(jk);
    const std::size_t z = nz.size(), zs = padded(z);
    if (nz != block_nz) {
      flush();
      block_nz = nz;
      block.assign(z * zs, 0.0);
    }
    for (std::size_t p = 0; p < z; ++p) b[nz[p]] += val[p] * r;
    val.resize(zs, 0.0);
    for (std::size_t p = 0; p < z; ++p) {
      // Entries past p of a row are summed too and never read.
      double* row = block.data() + p * zs;
      const double vp = val[p];
      for (std::size_t q = 0; q <= p; q += 4) {
        row[q] += vp * val[q];
        row[q + 1] += vp * val[q + 1];
        row[q + 2] += vp * val[q + 2];
        row[q + 3] += vp * val[q + 3];
      }
    }
  }
  flush();
  chi2 = ss / std::max(1, m - n);
  // Cholesky; a column without information (pivot below 1e-12 of its
  // diagonal) is left out.
  auto& l = pk.l;
  l.assign(N * N, 0.0);
  auto L = [&](int r, int c) -> double& { return l[static_cast<std::size_t>(r) * N + c]; };
  for (int j = 0; j < n; ++j) {
    const double ajj = a[static_cast<std::size_t>(j) * N + j];
    double s = ajj;
    for (int k = 0; k < j; ++k) s -= L(j, k) * L(j, k);
    if (!(s > 1.0e-12 * ajj) || !(s > 0)) {
      pk.dropped = true;
      continue;
    }
    const double piv = std::sqrt(s);
    L(j, j) = piv;
    for (int r = j + 1; r < n; ++r) {
      double t = a[static_cast<std::size_t>(r) * N + j];
      for (int k = 0; k < j; ++k) t -= L(r, k) * L(j, k);
      L(r, j) = t / piv;
    }
  }
  std::vector<double> g(N, 0.0);
  for (int j = 0; j < n; ++j) {
    if (L(j, j) == 0) continue;
    double t = b[j];
    for (int k = 0; k < j; ++k) t -= L(j, k) * g[k];
    g[j] = t / L(j, j);
  }
  // The rows are single precision: the last two carry the rest of the sum
  // of squares, the first rounded down and the second its remainder, so
  // that the sum of squares LM_Der sees is that of the m rows to double
  // precision (its tests on relative reductions of 1e-7 depend on it).
  double kept = 0;
  for (int j = 0; j < n; ++j) {
    fvec[j] = static_cast<float>(pk.c * g[j]);
    kept += static_cast<double>(fvec[j]) * fvec[j];
  }
  const double rest = std::max(0.0, pk.c * pk.c * ss - kept);
  float e1 = static_cast<float>(std::sqrt(rest));
  while (e1 > 0 && static_cast<double>(e1) * e1 > rest) e1 = std::nextafter(e1, 0.0f);
  fvec[n] = e1;
  fvec[n + 1] = static_cast<float>(std::sqrt(std::max(0.0, rest - static_cast<double>(e1) * e1)));
  pk.x.assign(x.begin(), x.begin() + n);
}

namespace lsq = TELK_Optimization_LSQ;
using lsq::LM_Status;

// One fit of Run_LM: the working vector, the free parameters, the rows in
// use (packed or full) and the evaluations kept between its steps.
class Lm_Fit {
 public:
  Lm_Fit(Fit_State_Base& f, const Point_Model& point, const Residuals_Model& residuals,
         const std::function<void(const std::string&)>& progress, const Bounds_Check& bounds)
      : f_(f), point_(point), residuals_(residuals), progress_(progress), bounds_(bounds), work_(f.Fit_Vector) {
    for (int j = 0; j < f.Fit_Vector.Param_Count; ++j)
      if (f.Fit_Vector.Codes[j] != 0) free_.push_back(j);
    nfree_ = static_cast<int>(free_.size());
    nobs_ = f.Data.Nobs;
  }

  // Packed rows whenever they are fewer: their sum of squares reaches
  // LM_Der to double precision, where that of the full single-precision
  // rows rounds at its 1e-7 relative tests and stops a fit in the valley of
  // overlapping peaks as converged.
  void choose_rows() {
    packed_ = nfree_ >= 1 && nobs_ > 2 * (nfree_ + 2);
    if (!packed_) return;
    pk_.n = nfree_, pk_.c = std::sqrt(2.0 / (nobs_ - nfree_));
    // A singular start is left to the full rows, which name the parameter.
    std::vector<float> x0(static_cast<std::size_t>(nfree_)), rows(static_cast<std::size_t>(nfree_) + 2);
    for (int k = 0; k < nfree_; ++k) x0[k] = work_.Values[free_[k]];
    double chi2 = 0;
    if (!bounds_ || bounds_(work_) == 0) packed_rows(f_, residuals_, work_, x0, pk_, rows, chi2);
    packed_ = !pk_.dropped;
  }

  // Overlapping peaks that trade area lie in long curved valleys.  There
  // the scaling LM_Der takes from the largest Jacobian columns seen so far
  // and its trust region shrink the steps until a convergence test ends the
  // run while a fresh start would still lower chi2.  The fit is therefore
  // run in segments of a limited number of evaluations, each taken up from
  // where the last one stopped with fresh scaling, until a segment lowers
  // chi2 by no more than the tolerance (its first chi2 against the chi2 of
  // the values it ends with, both from `evaluate`), or the evaluations run
  // out.  The fit thus ends where a restart from its result finds nothing.
  void run_segments() {
    budget_ = f_.Fit_Cond.Maxfun;
    tol_ = f_.Fit_Cond.Tol;
    const int budget = budget_;
    const int m_rows = rows_count();
    const int segment = std::max(30, 3 * (nfree_ + 1));
    const float tol = tol_;
    std::vector<float> rows(static_cast<std::size_t>(m_rows)), xs(static_cast<std::size_t>(nfree_));
    const lsq::LM_Der_Model model = [this](int m, int n, std::span<const float> x, std::span<float> fvec,
                                           Matrix<float>& fjac, int& iflag) { this->model(m, n, x, fvec, fjac, iflag); };
    f_.Segment_Count = 0;
    for (;;) {
      reweight();
      const int left = budget - evaluations_;
      const bool last = left <= segment + 2 * (nfree_ + 1);
      f_.Fit_Cond.Maxfun = std::max(1, last ? left : segment);  // no short segment at the end
      run_start_ = -1;
      lsq::LM_Der(model, m_rows, f_.Fit_Cond, f_.Fit_Vector, f_.Fit_Chi2, true, text_);
      ++f_.Segment_Count;
      if (initial_ < 0) initial_ = run_start_;
      const LM_Status st = f_.Fit_Cond.Status;
      if (st == LM_Status::Not_Run || st == LM_Status::Singular || st == LM_Status::Stopped || run_start_ < 0) break;
      for (int k = 0; k < nfree_; ++k) xs[k] = f_.Fit_Vector.Values[free_[k]];
      end_ = evaluate(m_rows, nfree_, xs, rows);
      if (end_ < 0) break;
      stalled_ = !(run_start_ - end_ > tol * run_start_);
      if (stalled_ || evaluations_ >= budget) break;
    }
    f_.Fit_Cond.Maxfun = budget;
  }

  // The status of the whole fit from the segments and its text.
  void settle_status() {
    LM_Status st = f_.Fit_Cond.Status;
    if (end_ >= 0) f_.Fit_Chi2 = static_cast<float>(end_);
    if (stalled_ && st != LM_Status::Singular) {
      // No restart lowers chi2 by more than the tolerance: converged, whatever
      // test ended the last segment.
      if (!lsq::LM_Converged(st)) st = LM_Status::Chi2_Converged;
      f_.Fit_Cond.Reached = true;
    } else if (st != LM_Status::Singular && st != LM_Status::Not_Run && st != LM_Status::Stopped) {
      // Still falling when the evaluations ran out (even where the last
      // segment met a convergence test: no restart has confirmed it).
      st = LM_Status::Budget_Spent;
      f_.Fit_Cond.Reached = false;
    }
    f_.Fit_Cond.Status = st;
    if (lsq::LM_Converged(st))
      text_ = "Initial Chi2:" + fio::write_G(initial_, 12, 5) + lsq::LM_Der_Status_Text(st, tol_, budget_);
    else if (st == LM_Status::Budget_Spent)
      text_ = lsq::LM_Der_Status_Text(st, tol_, budget_);
  }

  // Back from the scaled packed rows: deviations and curvature of the points.
  void unscale_packed() {
    if (!packed_) return;
    for (int k = 0; k < nfree_; ++k) f_.Fit_Vector.Sigmas[free_[k]] *= static_cast<float>(pk_.c);
    auto& cm = lsq::Curvature_Matrix;
    for (int r = 0; r < nfree_ && r < cm.rows(); ++r)
      for (int k = 0; k < nfree_ && k < cm.cols(); ++k) cm(r, k) /= static_cast<float>(pk_.c * pk_.c);
  }

  // The message: the status text, the singular parameter by its name as
  // well as its number among the free ones.
  void name_singular() {
    f_.Message = text_;
    if (f_.Fit_Cond.Status == LM_Status::Singular) {
      for (int k = 0; k < nfree_ && k < lsq::Correl.rows(); ++k)
        if (!(lsq::Correl(k, k) > 0.0f)) {
          f_.Message += " (" + f_.Fit_Vector.Param_Names[free_[k]] + ")";
          break;
        }
    } else if (!free_.empty()) {
      // Packed rows hold the normal matrix of the final values.
      std::vector<float> xs(static_cast<std::size_t>(nfree_));
      for (int k = 0; k < nfree_; ++k) xs[k] = f_.Fit_Vector.Values[free_[k]];
      const bool have = packed_ && std::equal(xs.begin(), xs.end(), pk_.x.begin(), pk_.x.end());
      if (const int k = have ? singular_in(pk_.a, nfree_) : singular_parameter(f_, residuals_, work_, free_); k >= 0)
        f_.Message += " Singular matrix: no information on parameter #" + std::to_string(k + 1) + " (" +
                      f_.Fit_Vector.Param_Names[free_[k]] + ")";
    }
  }

 private:
  // The evaluation and the Jacobian that LM_Der asks for.
  void model(int m, int n, std::span<const float> x, std::span<float> fvec, Matrix<float>& fjac, int& iflag) {
    if (iflag == 1) {
      const double chi2 = evaluate(m, n, x, fvec);
      if (chi2 >= 0) {
        if (run_start_ < 0) run_start_ = chi2;
        Show_Iteration(f_, chi2, progress_);
      }
    } else if (iflag == 2 && packed_) {
      packed_jacobian(m, n, x, fjac);
    } else if (iflag == 2) {
      Model_Work w;
      w.Fit_Vector = &work_;
      residuals_(m, n, x, fvec, fjac, iflag, &w);
    }
  }

  // The packed Jacobian follows the evaluation of the same values.
  void packed_jacobian(int m, int n, std::span<const float> x, Matrix<float>& fjac) {
    if (!std::equal(x.begin(), x.begin() + n, pk_.x.begin(), pk_.x.end())) {
      std::vector<float> scratch(static_cast<std::size_t>(m));
      double chi2 = 0;
      packed_rows(f_, residuals_, work_, x, pk_, scratch, chi2);
    }
    for (int r = 0; r < n; ++r)
      for (int k = 0; k < n; ++k) fjac(r, k) = static_cast<float>(pk_.c * pk_.l[static_cast<std::size_t>(k) * n + r]);
    for (int k = 0; k < n; ++k) fjac(n, k) = fjac(n + 1, k) = 0;
    ++f_.Fit_Cond.Jacobian_Count;
  }

  // The rows at the free values x and their chi2 (in double, the one
  // measure every comparison of the runs uses); -1 outside the bounds.
  // The last evaluation and the lowest one are kept with their rows (and in
  // packed rows their factors): LM_Der evaluates its start twice, and each
  // segment starts where the last one found its lowest chi2.
  double evaluate(int m, int n, std::span<const float> x, std::span<float> fvec) {
    ++evaluations_;
    for (const Kept* k : {&last_eval_, &best_eval_})
      if (k->chi2 >= 0 && std::equal(x.begin(), x.begin() + n, k->x.begin(), k->x.end())) {
        std::copy(k->fvec.begin(), k->fvec.end(), fvec.begin());
        if (packed_) pk_.l = k->l, pk_.a = k->a, pk_.x = k->x;
        return k->chi2;
      }
    for (int k = 0; k < n; ++k) work_.Values[free_[k]] = x[k];
    if ((bounds_ && bounds_(work_) != 0) || outside_box(n, x)) {
      // Far above any chi2 reached: the trial step is refused and shortened.
      std::fill(fvec.begin(), fvec.begin() + m, 1.0e12f);
      return -1;
    }
    double chi2 = 0;
    if (packed_) {
      packed_rows(f_, residuals_, work_, x, pk_, fvec, chi2);
    } else {
      Model_Work w;
      w.Fit_Vector = &work_, w.Quiet = true;
      int iflag = 1;
      residuals_(m, n, x, fvec, pk_.j, iflag, &w);  // residuals only: the matrix is not touched
      chi2 = w.Fit_Chi2;
    }
    last_eval_.x.assign(x.begin(), x.begin() + n);
    last_eval_.fvec.assign(fvec.begin(), fvec.begin() + m);
    last_eval_.chi2 = chi2;
    if (packed_) last_eval_.l = pk_.l, last_eval_.a = pk_.a;
    if (best_eval_.chi2 < 0 || chi2 < best_eval_.chi2) best_eval_ = last_eval_;
    return chi2;
  }

  // Weighting 1: every point weighted by 1 / its calculated value (where
  // that is positive), taken at the start of each segment; the evaluations
  // kept are of the weights before.
  void reweight() {
    if (f_.Fit_Cond.Weighting != 1) return;
    auto& d = f_.Data;
    for (int i = 0; i < d.Nobs; ++i) {
      const float yc = point_(i, d.X[i], f_.Fit_Vector, false);
      if (yc > 0) d.Sigma[i] = std::sqrt(yc), f_.Fit_Weights[i] = 1 / yc;
    }
    last_eval_ = Kept{}, best_eval_ = Kept{};
    pk_.x.clear();
  }

  // With box constraints, a step that moves a parameter from the values of
  // the lowest chi2 by more than Box_Percent per cent of its magnitude.
  bool outside_box(int n, std::span<const float> x) const {
    if (!f_.Fit_Cond.Box_Constrained || best_eval_.chi2 < 0) return false;
    const float limit = 0.01f * f_.Fit_Cond.Box_Percent;
    for (int k = 0; k < n; ++k) {
      const float v = best_eval_.x[static_cast<std::size_t>(k)];
      if (std::fabs(v) > 1.0e-7f && std::fabs(x[k] - v) > limit * std::fabs(v)) return true;
    }
    return false;
  }

  int rows_count() const { return packed_ ? nfree_ + 2 : nobs_; }

  struct Kept {
    std::vector<float> x, fvec;
    double chi2 = -1;
    std::vector<double> l, a;
  };

  Fit_State_Base& f_;
  const Point_Model& point_;
  const Residuals_Model& residuals_;
  const std::function<void(const std::string&)>& progress_;
  const Bounds_Check& bounds_;
  LSQ_State_Vector_Type work_;
  std::vector<int> free_;
  int nfree_ = 0, nobs_ = 0;
  bool packed_ = false;
  Packed_Rows pk_;
  Kept last_eval_, best_eval_;
  int evaluations_ = 0;
  double run_start_ = -1;  // chi2 at the first evaluation of a segment
  double initial_ = -1, end_ = -1;
  bool stalled_ = false;  // the last segment lowered chi2 by no more than the tolerance
  int budget_ = 0;         // evaluations of the whole fit
  float tol_ = 0;
  std::string text_;
};

}  // namespace

void Run_LM(Fit_State_Base& f, const Point_Model& point, const Residuals_Model& residuals,
            const std::function<void(const std::string&)>& progress, const Bounds_Check& bounds,
            const Usable_Check& usable) {
  Lm_Fit fit(f, point, residuals, progress, bounds);
  fit.choose_rows();
  fit.run_segments();
  fit.settle_status();
  fit.unscale_packed();
  fit.name_singular();
  if (f.Fit_Cond.Status == LM_Status::Stopped) f.Message = "Convergence NOT reached: the fit was stopped";
  f.End_Unusable = false;
  if (const int k = bounds ? bounds(f.Fit_Vector) : 0; k != 0) {
    f.Fit_Cond.Reached = false, f.End_Unusable = true;
    f.Message = "Convergence NOT reached: the width of peak #" + std::to_string(k) + " is not positive";
  } else if (const std::string why = usable ? usable(f.Fit_Vector) : std::string(); !why.empty()) {
    f.Fit_Cond.Reached = false, f.End_Unusable = true;
    f.Message = text::rtrim(f.Message, " \r\n") + " => The fit is not usable: " + why;
  }
  if (!f.Fit_Cond.Reached) f.Message += " (last Chi2 = " + fio::write_F(f.Fit_Chi2, 15, 5) + ")";
  // The calculated pattern and background at the values found.
  for (int i = 0; i < f.Data.Nobs; ++i) f.Data.Y_Calc[i] = point(i, f.Data.X[i], f.Fit_Vector, false);
}

void Show_Iteration(Fit_State_Base& f, double chi2, const std::function<void(const std::string&)>& progress) {
  if (!(chi2 <= f.Best_Chi2_Shown)) return;
  ++f.Iter_Count;
  f.Best_Chi2_Shown = static_cast<float>(chi2);
  if (progress) progress(" => Iteration number: " + fio::write_I(f.Iter_Count, 6) + "  Chi2=" + fio::write_F(chi2, 16, 6));
}

void Model_Residuals(Fit_State_Base& f, const Point_Model& point, int m, int n, std::span<const float> x,
                     std::span<float> fvec, Matrix<float>& fjac, int& iflag,
                     const std::function<void(const std::string&)>& progress, Model_Work* w) {
  if (iflag != 1 && iflag != 2) return;
  std::optional<LSQ_State_Vector_Type> copy;
  if (!w || !w->Fit_Vector) copy.emplace(f.Fit_Vector);
  LSQ_State_Vector_Type& work = copy ? *copy : *w->Fit_Vector;
  std::vector<int> free;
  for (int j = 0; j < work.Param_Count && static_cast<int>(free.size()) < n; ++j)
    if (work.Codes[j] != 0) work.Values[j] = x[free.size()], free.push_back(j);
  const auto& d = f.Data;
  m = std::min(m, d.Nobs);
  const bool quiet = w && w->Quiet;
  if (iflag == 1) {
    double chi2 = 0;
    for (int i = 0; i < m; ++i) {
      fvec[i] = (d.Y_Obs[i] - point(i, d.X[i], work, false)) / d.Sigma[i];
      chi2 += static_cast<double>(fvec[i]) * fvec[i];
    }
    chi2 /= std::max(1, m - n);
    if (w) w->Fit_Chi2 = chi2;
    if (!quiet) Show_Iteration(f, chi2, progress);
    return;
  }
  const bool residuals = w && w->With_Residuals;
  double ss = 0;
  for (int i = 0; i < m; ++i) {
    const float yc = point(i, d.X[i], work, true);
    if (residuals) {
      fvec[i] = (d.Y_Obs[i] - yc) / d.Sigma[i];
      ss += static_cast<double>(fvec[i]) * fvec[i];
    }
    float* row = fjac.row(i);
    for (std::size_t k = 0; k < free.size(); ++k) row[k] = -work.Derivatives[free[k]] / d.Sigma[i];
  }
  if (residuals) w->Fit_Chi2 = ss / std::max(1, m - n);
  if (!quiet) ++f.Fit_Cond.Jacobian_Count;
}

}  // namespace detail

void CW_Model_Residuals(CW_Fit& f, int m, int n, std::span<const float> x, std::span<float> fvec,
                        Matrix<float>& fjac, int& iflag, const std::function<void(const std::string&)>& progress,
                        Model_Work* work) {
  detail::Model_Residuals(
      f, [&f](int i, float x, LSQ_State_Vector_Type& v, bool d) { return CW_Profile_Point(f, i, x, v, d); }, m, n, x,
      fvec, fjac, iflag, progress, work);
}

void TOF_Model_Function(TOF_Fit& f, int m, int n, std::span<const float> x, std::span<float> fvec,
                        Matrix<float>& fjac, int& iflag, const std::function<void(const std::string&)>& progress,
                        Model_Work* work) {
  detail::Model_Residuals(
      f,
      [&f](int i, float x, LSQ_State_Vector_Type& v, bool d) {
        return d ? TOF_Profile_Derivatives(f, i, x, v) : TOF_Profile_Value(f, i, x, v);
      },
      m, n, x, fvec, fjac, iflag, progress, work);
}

bool Select_Fit_Points(std::span<const float> x, std::span<const float> y, std::span<const float> variance,
                       Fit_State_Base& f, std::string& why) {
  const float lo = f.Bac_Pos.front(), hi = f.Bac_Pos.back();
  auto& d = f.Data;
  d.X.clear(), d.Y_Obs.clear(), d.Sigma.clear(), f.Fit_Weights.clear();
  const std::size_t n = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (f.Include_Ends ? !(x[i] >= lo && x[i] <= hi) : !(x[i] > lo && x[i] < hi)) continue;
    float var = i < variance.size() ? variance[i] : 0.0f;
    if (!(var > 0)) var = std::max(std::fabs(y[i]), 1.0f);
    d.X.push_back(x[i]);
    d.Y_Obs.push_back(y[i]);
    d.Sigma.push_back(std::sqrt(var));
    f.Fit_Weights.push_back(1 / var);
  }
  d.Nobs = static_cast<int>(d.X.size());
  d.Y_Calc.assign(d.X.size(), 0.0f);
  f.Fit_Bgr.assign(d.X.size(), 0.0f);
  if (d.Nobs == 0 || (d.Nobs <= f.Fit_Cond.Free_Count && !f.Solver_Judges_Counts)) {
    why = "The fit range holds " + std::to_string(d.Nobs) + " points for " + std::to_string(f.Fit_Cond.Free_Count) +
          " refined parameters: widen the range or fix parameters";
    return false;
  }
  return true;
}

}  // namespace TELK_Peak_Fitting
