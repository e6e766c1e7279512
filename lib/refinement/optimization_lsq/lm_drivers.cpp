// Levenberg-Marquardt drivers LM_Der, LM_DerV and LM_Dif over cminpack.
//
// cminpack is built in double precision; the drivers keep the single-
// precision interface, convert x, fvec and fjac at every call, and pass
// the single-precision machine epsilon as epsfcn to lmdif so that the
// forward-difference step is the one of a single-precision MINPACK
// (sqrt(1.19e-7) |x|), which a float model can resolve.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <ostream>

#include <cminpack.h>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/refinement/optimization_lsq/lsq_detail.h"
#include "lib/refinement/optimization_lsq/optimization_lsq.h"

namespace TELK_Optimization_LSQ {

namespace fio = fortran_io;
namespace mg = TELK_Math_General;

namespace {

// The drivers share most steps; this value selects where they differ: the call budget, the
// diagonal put on the normalised matrix, the handling of a singular matrix, the listing and some
// of the wording.
enum class Driver { Der, DerV, Dif };

// ---- Bridges between cminpack (double) and the float models ----------------
struct Der_Bridge {
  // Not owned: the bridge lives on the stack of run_lmder, and the model must outlive that call.
  const LM_Der_Model* model;
  // Allocated once and reused at every callback, so the model sees in fvec and fjac what an
  // earlier call left there.
  std::vector<float> x, fvec;
  Matrix<float> fjac;
};

// MINPACK asks for residuals with iflag 1, for the Jacobian with iflag 2, and calls with 0 for
// printing when Nprint is positive.
int der_callback(void* p, int m, int n, const double* x, double* fvec, double* fjac, int ldfjac, int iflag) {
  auto& b = *static_cast<Der_Bridge*>(p);
  for (int j = 0; j < n; ++j) b.x[j] = static_cast<float>(x[j]);
  // The model gets a copy it may change, while the branches below still test what MINPACK asked
  // for.
  int flag = iflag;
  (*b.model)(m, n, b.x, b.fvec, b.fjac, flag);
  // Only the requested array is copied, because MINPACK expects the other one to stay unaltered in
  // that call. The Jacobian is stored by columns: with ldfjac = 5, element (2, 1) goes to index 2
  // + 1 * 5 = 7.
  if (iflag == 1)
    for (int i = 0; i < m; ++i) fvec[i] = b.fvec[i];
  else if (iflag == 2)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < m; ++i) fjac[i + static_cast<std::ptrdiff_t>(j) * ldfjac] = b.fjac(i, j);
  // A negative flag makes MINPACK stop and return that number as info, which status_of turns into
  // Stopped. Other values become 0, so a model cannot end the fit with a positive flag.
  return flag < 0 ? flag : 0;
}

struct Dif_Bridge {
  const LM_Dif_Model* model;
  std::vector<float> x, fvec;
};

int dif_callback(void* p, int m, int n, const double* x, double* fvec, int iflag) {
  auto& b = *static_cast<Dif_Bridge*>(p);
  for (int j = 0; j < n; ++j) b.x[j] = static_cast<float>(x[j]);
  int flag = iflag;
  (*b.model)(m, n, b.x, b.fvec, flag);
  // lmdif builds its Jacobian from differences of residuals, so any nonzero iflag asks for fvec;
  // only the printing call needs nothing back.
  if (iflag != 0)
    for (int i = 0; i < m; ++i) fvec[i] = b.fvec[i];
  return flag < 0 ? flag : 0;
}

// Per-fit result of a MINPACK call, converted back to single precision.
struct Fit_Work {
  int m = 0, n = 0;
  // x_start keeps the starting point, from which write_back derives the shifts.
  std::vector<float> x, x_start, fvec;
  // On entry xd is the starting point and on return the solution. After the fit fjacd no longer
  // holds the Jacobian: its upper triangle is the factor R.
  std::vector<double> xd, fvecd, fjacd;  // fjacd column-major, leading dimension m
  // The column permutation of the factorisation, with parameters numbered from 1 as MINPACK does.
  std::vector<int> ipvt;
  // The MINPACK return code. A driver that has already chosen its own status and text sets it back
  // to 0.
  int info = 0;
};

void run_lmder(const LM_Der_Model& model, Fit_Work& w, const LSQ_Conditions_Type& c, int maxfev) {
  // The bridge starts with a copy of the residuals at the starting point, which the drivers
  // evaluate before the run.
  Der_Bridge b{&model, std::vector<float>(static_cast<std::size_t>(w.n)), w.fvec, Matrix<float>(w.m, w.n)};
  const std::size_t n = static_cast<std::size_t>(w.n);
  std::vector<double> diag(n), qtf(n), wa1(n), wa2(n), wa3(n), wa4(static_cast<std::size_t>(w.m));
  int nfev = 0, njev = 0;
  // Tol is used for both the sum of squares and x, and the orthogonality tolerance is zero. Mode 1
  // lets MINPACK scale the variables itself and fill diag. fjacd and ipvt must be kept together
  // afterwards, since curvature_from_r needs both.
  w.info = lmder(der_callback, &b, w.m, w.n, w.xd.data(), w.fvecd.data(), w.fjacd.data(), w.m, c.Tol, c.Tol, 0.0,
                 maxfev, diag.data(), 1, 100.0, c.Nprint, &nfev, &njev, w.ipvt.data(), qtf.data(), wa1.data(),
                 wa2.data(), wa3.data(), wa4.data());
}

void run_lmdif(const LM_Dif_Model& model, Fit_Work& w, const LSQ_Conditions_Type& c, int maxfev) {
  Dif_Bridge b{&model, std::vector<float>(static_cast<std::size_t>(w.n)), w.fvec};
  const std::size_t n = static_cast<std::size_t>(w.n);
  std::vector<double> diag(n), qtf(n), wa1(n), wa2(n), wa3(n), wa4(static_cast<std::size_t>(w.m));
  int nfev = 0;
  // The forward differences count towards maxfev, n calls for one Jacobian, so a budget that suits
  // lmder can run out after a few iterations here.
  w.info = lmdif(dif_callback, &b, w.m, w.n, w.xd.data(), w.fvecd.data(), c.Tol, c.Tol, 0.0, maxfev,
                 static_cast<double>(FLT_EPSILON), diag.data(), 1, 100.0, c.Nprint, &nfev, w.fjacd.data(), w.m,
                 w.ipvt.data(), qtf.data(), wa1.data(), wa2.data(), wa3.data(), wa4.data());
}

// ---- Steps shared by the drivers -------------------------------------------------
std::string improper_text(int n, int m, float tol) {
  return "Improper input parameters in LM-optimization (n,m,tol): nb of free (refined) parameters: " +
         fio::write_I(n, 5) + ", number of observations: " + fio::write_I(m, 5) +
         ", tolerance: " + fio::write_F(tol, 10, 7);
}

// chi2 from the residual norm: fnorm^2 / max(1, m - n), or fnorm itself
// when the norm is too large to square.
float chi2_of(std::span<const float> fvec, int m, int n) {
  const float fnorm = mg::Euclidean_Norm(m, fvec);
  // The limit keeps the square within float: 1e15 squared is 1e30, below the largest float of
  // about 3.4e38. With m equal to n the divisor is 1. Residuals 3 and 4 with n = 1 give a norm of
  // 5 and a chi2 of 25. A norm that is not a number fails the test and is returned as it is.
  if (fnorm < 1.0e15f) return fnorm * fnorm / static_cast<float>(std::max(1, m - n));
  return fnorm;
}

// Free vector from the state vector; false when the codes do not give
// exactly the free parameters 1..n.
bool extract_free(const LSQ_State_Vector_Type& vs, int np, int n, std::vector<float>& x) {
  // The growth must come first, as Free_Names is written below.
  detail::ensure_matrices(n);
  // Codes are parameter numbers here, and several entries may share one. The first entry with a
  // number supplies its starting value and name: Codes 2, 0, 1, 2 with n = 2 give x[0] from entry
  // 2 and x[1] from entry 0.
  if (vs.Code_Numbers) {
    for (int k = 1; k <= n; ++k) {
      int found = -1;
      for (int j = 0; j < np && found < 0; ++j)
        if (vs.Codes[j] == k) found = j;
      if (found < 0) return false;
      x[k - 1] = vs.Values[found];
      Free_Names[k - 1] = vs.Param_Names[found];
    }
    // write_back uses the code as an index into the n fitted values, so a code outside 0..n has to
    // be refused before the fit.
    for (int j = 0; j < np; ++j)
      if (vs.Codes[j] < 0 || vs.Codes[j] > n) return false;
    return true;
  }
  // Without code numbers a nonzero code merely marks an entry as free, and the free entries are
  // numbered in the order they stand.
  int k = 0;
  for (int j = 0; j < np; ++j) {
    if (vs.Codes[j] == 0) continue;
    // Tested before the write, because x has just n elements.
    if (k >= n) return false;
    x[k] = vs.Values[j];
    Free_Names[k] = vs.Param_Names[j];
    ++k;
  }
  return k == n;
}

// J^T J in free-parameter order from the factor R of J P = Q R.
void curvature_from_r(const Fit_Work& w) {
  const int n = w.n;
  Matrix<float> fj(n, n);
  // The factor occupies the first n rows of a matrix stored with leading dimension m, so the step
  // from one column to the next is m and not n.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) fj(i, j) = static_cast<float>(w.fjacd[i + static_cast<std::size_t>(j) * w.m]);
  const Matrix<float> r = mg::Upper_Triangular_R(fj, n);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      float s = 0.0f;
      // R is zero below its diagonal, so terms beyond the smaller of a and b add nothing.
      for (int k = 0; k <= std::min(a, b); ++k) s += r(k, a) * r(k, b);
      // Column a of R belongs to parameter ipvt[a]. With ipvt 2, 1 the sum for a = b = 0 is the
      // diagonal element of the second parameter. Without this step the sigmas would go to the
      // wrong parameters whenever MINPACK pivoted.
      Curvature_Matrix(w.ipvt[a] - 1, w.ipvt[b] - 1) = s;
    }
}

// Normalised curvature matrix with the given diagonal into Correl; d the scales.
std::vector<float> normalise_curvature(int n, float diagonal) {
  std::vector<float> d(static_cast<std::size_t>(n));
  // A diagonal that is not positive would make the square root below zero or undefined, so its
  // scale is taken as 1.
  for (int i = 0; i < n; ++i) d[i] = Curvature_Matrix(i, i) > 0.0f ? Curvature_Matrix(i, i) : 1.0f;
  // Diagonals 4 and 9 with 2 between them give 2 / sqrt(36) = 0.333.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) Correl(i, j) = Curvature_Matrix(i, j) / std::sqrt(d[i] * d[j]);
  // A value slightly above 1 keeps fully correlated parameters invertible: two with correlation 1
  // and a diagonal of 1.0001 have determinant 1.0001^2 - 1, about 2e-4, instead of 0.
  for (int i = 0; i < n; ++i) Correl(i, i) = diagonal;
  return d;
}

// Inverts the leading n x n block of src into that of Correl, which keeps
// what the inversion left when it is singular.
bool invert_block(const Matrix<float>& src, int n) {
  // The block is copied first, so src may be Correl itself, as it is in state_vector_fit.
  Matrix<float> a(n, n), b;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a(i, j) = src(i, j);
  bool singular = true;
  mg::Invert_Matrix(a, b, singular);
  // An inversion that returned no matrix of full size leaves Correl as it was.
  if (b.rows() >= n && b.cols() >= n)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) Correl(i, j) = b(i, j);
  return !singular;
}

// The branches mirror those of extract_free, and both must number the free parameters alike.
void write_back(LSQ_State_Vector_Type& vs, int np, const std::vector<float>& old, const Fit_Work& w,
                const std::vector<float>& sx) {
  if (vs.Code_Numbers) {
    for (int j = 0; j < np; ++j) {
      const int k = vs.Codes[j];
      if (k == 0) {
        vs.Sigmas[j] = 0.0f;
      } else {
        // The shift of the free parameter is applied through the multiplier, so entries that share
        // a code move together in fixed proportion. An old value of 1.0 with multiplier -0.5 and a
        // shift of 0.2 becomes 0.9.
        vs.Values[j] = old[j] + vs.Multipliers[j] * (w.x[k - 1] - w.x_start[k - 1]);
        vs.Sigmas[j] = vs.Multipliers[j] * sx[k - 1];
      }
    }
    return;
  }
  // k advances only on nonzero codes, in the order in which extract_free filled x. The fitted
  // value replaces the old one directly and multipliers play no part.
  int k = 0;
  for (int j = 0; j < np; ++j) {
    if (vs.Codes[j] == 0) {
      vs.Sigmas[j] = 0.0f;
    } else {
      vs.Values[j] = w.x[k];
      vs.Sigmas[j] = sx[k];
      ++k;
    }
  }
}

LM_Status status_of(int info) {
  // The cast relies on the enumerators having the same numbers as the MINPACK codes 1 to 7;
  // renumbering LM_Status would break it.
  if (info >= 1 && info <= 7) return static_cast<LM_Status>(info);
  // Code 8 is the same orthogonality test failing to improve on machine precision, so it shares
  // the status of code 4.
  if (info == 8) return LM_Status::Orthogonal;
  return info < 0 ? LM_Status::Stopped : LM_Status::Not_Run;
}

// The text of an end (without the head of a converged run).
std::string ending_text(LM_Status s, Driver drv, float tol, int maxfev) {
  const std::string t = fio::write_E(tol, 12, 5);
  const std::string lead = drv == Driver::Dif ? "    " : "     ";
  switch (s) {
    case LM_Status::Chi2_Converged:
      return "     Convergence reached: The relative error in the sum of squares is at most " + t;
    case LM_Status::X_Converged:
      return "     Convergence reached: The relative error between x and the solution is at most " + t;
    case LM_Status::Both_Converged:
      return lead +
             "Convergence reached: The relative error in the sum of squares and the difference between x "
             "and the solution are both at most " +
             t;
    case LM_Status::Orthogonal:
      return lead +
             "Convergence reached: Residuals vector is orthogonal to the columns of the Jacobian to machine "
             "precision";
    case LM_Status::Budget_Spent:
      return "Convergence NOT reached: Number of calls to model function with iflag=1 has reached " +
             fio::write_I(maxfev, 6);
    case LM_Status::Chi2_Tolerance_Small:
      return "Convergence NOT reached: Provided tolerance " + t +
             " is too small! No further reduction in the sum of squares is possible";
    case LM_Status::X_Tolerance_Small:
      return "Convergence NOT reached: Provided tolerance " + t +
             (drv == Driver::DerV
                  ? " is too small! No further improvement in the approximate solution x seems to be possible"
                  : " is too small! No further improvement in the approximate solution x is possible");
    default:
      // An empty text tells the caller that this status has no wording of its own, as for a
      // stopped run or a singular matrix.
      return {};
  }
}

// The status and text of a run that MINPACK ended with info (0 when the
// driver has already written its text).
void ending(int info, Driver drv, const std::string& head, LSQ_Conditions_Type& c, int maxfev,
            std::string& info_text) {
  const LM_Status s = status_of(info);
  c.Reached = LM_Converged(s);
  // With info 0 the status set earlier stays, which preserves Singular from state_vector_fit.
  if (info != 0) c.Status = s;
  const std::string t = ending_text(s, drv, c.Tol, maxfev);
  // Returning here keeps a text that was written before, such as the one naming the singular
  // parameter.
  if (t.empty()) return;
  // The head, with the initial chi2 or the Tikhonov term, is put in front of a converged text
  // only.
  info_text = c.Reached ? head + t : t;
}

}  // namespace

std::string LM_Der_Status_Text(LM_Status s, float tol, int maxfev) { return ending_text(s, Driver::Der, tol, maxfev); }

namespace {

// Steps 1 and 2 of every driver; false (with the text set) on improper input.
// Err_LSQ is left as it is: a caller that tests it for one fit clears it
// before the fit.
bool start_fit(int m, LSQ_Conditions_Type& c, float& chi2, std::string& info_text) {
  c.Reached = false;
  c.Status = LM_Status::Not_Run;
  // This large value is what the caller sees when the input is refused, because chi2 is not set
  // again until a fit has run.
  chi2 = 1.0e35f;
  info_text.clear();
  const int n = c.Free_Count;
  // MINPACK needs at least as many observations as free parameters, and n must fit the module
  // matrices. The refusal comes before anything is allocated or the model is called.
  if (n < 1 || n > m || n > LSQ_Max_Params || c.Tol < 0.0f) {
    info_text = improper_text(n, m, c.Tol);
    return false;
  }
  return true;
}

Fit_Work make_work(int m, int n) {
  Fit_Work w;
  w.m = m;
  w.n = n;
  // The double vector xd is not sized here; the driver has to assign it from x before the run.
  w.x.assign(static_cast<std::size_t>(n), 0.0f);
  w.fvec.assign(static_cast<std::size_t>(m), 0.0f);
  w.fvecd.assign(static_cast<std::size_t>(m), 0.0);
  // The product is formed in size_t, as m * n could overflow an int.
  w.fjacd.assign(static_cast<std::size_t>(m) * static_cast<std::size_t>(n), 0.0);
  // MINPACK leaves ipvt unset when it stops before its first factorisation
  // (improper input, a model that stops at once): start from no pivoting.
  w.ipvt.resize(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) w.ipvt[j] = j + 1;
  return w;
}

// Must follow the run: until then x and fvec still hold the starting point.
void from_double(Fit_Work& w) {
  for (int j = 0; j < w.n; ++j) w.x[j] = static_cast<float>(w.xd[j]);
  for (int i = 0; i < w.m; ++i) w.fvec[i] = static_cast<float>(w.fvecd[i]);
}

void copy_residuals(const Fit_Work& w, std::vector<float>* residuals) {
  if (!residuals) return;
  // The vector grows when it is too short but is not cut, so a longer one keeps its entries beyond
  // m.
  if (static_cast<int>(residuals->size()) < w.m) residuals->resize(static_cast<std::size_t>(w.m));
  std::copy(w.fvec.begin(), w.fvec.end(), residuals->begin());
}

// Rows of values as the run-time format writes them, one record per line.
void write_records(std::ostream& out, const std::string& fmt, const std::vector<float>& values) {
  std::vector<fio::Value> v(values.begin(), values.end());
  for (const auto& rec : fio::Format::parse(fmt).write(v)) out << rec << '\n';
}

// Fit shared by LM_Der and LM_Dif on a state vector.
template <class Run>
void state_vector_fit(Driver drv, int m, LSQ_Conditions_Type& c, LSQ_State_Vector_Type& vs, float& chi2,
                      std::string& info_text, std::vector<float>* residuals, std::ostream* lun,
                      const std::function<void(int m, int n, std::span<const float>, std::span<float>)>& evaluate,
                      Run&& run) {
  // A refused fit returns before the state vector is touched.
  if (!start_fit(m, c, chi2, info_text)) return;
  const int n = c.Free_Count;
  const int np = detail::usable_param_count(vs);
  Fit_Work w = make_work(m, n);
  // np is tested first, so extract_free is not called with the -1 that marks an unusable
  // Param_Count.
  if (np < 0 || !extract_free(vs, np, n, w.x)) {
    info_text = improper_text(n, m, c.Tol);
    return;
  }
  // Taken before the fit because write_back adds the scaled shifts to these values.
  const std::vector<float> old(vs.Values.begin(), vs.Values.begin() + np);
  w.x_start = w.x;

  // One model call outside the MINPACK budget, made for the initial chi2 reported in the final
  // text.
  evaluate(m, n, w.x, w.fvec);
  const float chi2_ini = chi2_of(w.fvec, m, n);

  int maxfev = c.Maxfun;
  // With three free parameters and Maxfun 10, below 15, the budget becomes 200 * 4 = 800 and is
  // stored in the conditions. LM_Der takes Maxfun as given.
  if (drv == Driver::Dif && c.Maxfun < 5 * n) {
    maxfev = 200 * (n + 1);
    c.Maxfun = maxfev;
  }
  w.xd.assign(w.x.begin(), w.x.end());
  run(w, maxfev);
  from_double(w);
  chi2 = chi2_of(w.fvec, m, n);
  std::vector<float> sx(static_cast<std::size_t>(n), 0.0f);

  // Needs the factor and the pivots left by the run, and fills Curvature_Matrix for the steps
  // below and for the later reports.
  curvature_from_r(w);
  const std::vector<float> d = normalise_curvature(n, drv == Driver::Dif ? 1.0001f : 1.00001f);
  // The listing is interleaved with the calculation because Correl is overwritten by its inverse
  // further down.
  if (drv == Driver::Dif && lun) {
    *lun << "  Output pseudo-Jacobian for " << fio::write_I(n, 5) << " free parameters\n\n";
    for (int i = 0; i < n; ++i) {
      std::vector<float> row(static_cast<std::size_t>(n));
      // These are the first n rows as MINPACK left them, with R in the upper triangle, and not
      // derivatives at the solution.
      for (int j = 0; j < n; ++j) row[j] = static_cast<float>(w.fjacd[i + static_cast<std::size_t>(j) * m]);
      write_records(*lun, Row_Format, row);
    }
    std::vector<float> diag(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) diag[i] = Curvature_Matrix(i, i);
    *lun << "\n\n  Diagonal of the calculated Curvature matrix for " << fio::write_I(n, 5) << " free parameters\n\n";
    write_records(*lun, Row_Format, diag);
    // Over the whole matrix, with what earlier, larger fits left beyond n;
    // entries of the 3000 x 3000 storage that no fit has reached are zero.
    const bool reached_all = Correl.rows() >= LSQ_Max_Params && Correl.cols() >= LSQ_Max_Params;
    float cmax = reached_all ? Correl(0, 0) : 0.0f, cmin = cmax;
    for (int i = 0; i < Correl.rows(); ++i)
      for (int j = 0; j < Correl.cols(); ++j) {
        cmax = std::max(cmax, Correl(i, j));
        cmin = std::min(cmin, Correl(i, j));
      }
    *lun << "  Maxvalue of Correl before inversion: " << fio::write_G(cmax, 14, 4) << '\n';
    *lun << "  Minvalue of Correl before inversion: " << fio::write_G(cmin, 14, 4) << '\n';
  }
  // Correl is inverted in place; from here on it no longer holds the normalised matrix.
  const bool ok = invert_block(Correl, n);
  if (drv == Driver::Dif && lun) {
    std::vector<float> diag(static_cast<std::size_t>(n)), var(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      diag[i] = Correl(i, i);
      var[i] = Correl(i, i) / Curvature_Matrix(i, i);
    }
    *lun << "\n  Diagonal of the Inverse Correlation matrix for " << fio::write_I(n, 5) << " free parameters\n\n";
    write_records(*lun, Row_Format, diag);
    *lun << "\n  Variances for " << fio::write_I(n, 5) << " free parameters\n\n";
    write_records(*lun, Row_Format, var);
  }
  if (ok) {
    // Dividing by the scale undoes the normalisation: an inverse element of 1 with a curvature of
    // 400 gives sqrt(1 / 400) = 0.05. Chi2 does not enter here, unlike in LM_DerV.
    for (int i = 0; i < n; ++i) sx[i] = std::sqrt(std::fabs(Correl(i, i) / d[i]));
  } else if (drv == Driver::Der) {
    for (int i = 0; i < n; ++i)
      if (!(Correl(i, i) > 0.0f)) {
        info_text = "Final Singular Matrix!, problem with parameter #" + fio::write_I(i + 1, 3);
        // Clearing info stops the call of ending below from replacing this status and text.
        w.info = 0;
        c.Status = LM_Status::Singular;
        break;
      }
    detail::set_error(" Singular Matrix at the end of LM_Der for calculating std deviations ...");
  } else {
    for (int i = 0; i < n; ++i)
      sx[i] = Curvature_Matrix(i, i) > 0.0f ? std::sqrt(std::fabs(Correl(i, i) / Curvature_Matrix(i, i))) : 99999.9f;
    detail::set_error(
        " => Singular Matrix at the end of LM_Der for calculating std deviations ... provided sigmas are dubious!");
  }
  // Runs after a singular matrix too, so the fitted values are returned even when the sigmas are
  // not usable.
  write_back(vs, np, old, w, sx);
  ending(w.info, drv, "Initial Chi2:" + fio::write_G(chi2_ini, 12, 5), c, maxfev, info_text);
  copy_residuals(w, residuals);
}

}  // namespace

void LM_Der(const LM_Der_Model& Model_Function, int m, LSQ_Conditions_Type& c, LSQ_State_Vector_Type& vs,
            float& chi2, bool /*derivatives_flag*/, std::string& info_text, std::vector<float>* residuals) {
  detail::guarded("LM_Der", [&] {
    auto evaluate = [&](int mm, int n, std::span<const float> x, std::span<float> fvec) {
      // The model's signature requires a Jacobian, so a scratch matrix is passed; iflag 1 asks for
      // residuals alone.
      Matrix<float> fj(mm, n);
      int iflag = 1;
      Model_Function(mm, n, x, fvec, fj, iflag);
    };
    // The null stream means that LM_Der prints no matrices.
    state_vector_fit(Driver::Der, m, c, vs, chi2, info_text, residuals, nullptr, evaluate,
                     [&](Fit_Work& w, int maxfev) { run_lmder(Model_Function, w, c, maxfev); });
  });
}

void LM_Dif(const LM_Dif_Model& Model_Function, int m, LSQ_Conditions_Type& c, LSQ_State_Vector_Type& vs,
            float& chi2, std::string& info_text, std::vector<float>* residuals, std::ostream* lun) {
  detail::guarded("LM_Dif", [&] {
    auto evaluate = [&](int mm, int n, std::span<const float> x, std::span<float> fvec) {
      int iflag = 1;
      Model_Function(mm, n, x, fvec, iflag);
    };
    // The same path as LM_Der, but the Jacobian is estimated by lmdif and the matrices can be
    // listed on lun.
    state_vector_fit(Driver::Dif, m, c, vs, chi2, info_text, residuals, lun, evaluate,
                     [&](Fit_Work& w, int maxfev) { run_lmdif(Model_Function, w, c, maxfev); });
  });
}

namespace {

// Inverse of the curvature matrix into Correl, regularising it by SVD and
// Tikhonov up to four times when it is singular; the term of the last
// attempt in tikhonov.  False when every attempt failed.
bool invert_regularised(int n, float& tikhonov) {
  tikhonov = 0.0f;
  // A regular matrix is inverted unchanged and the term stays zero, which the final text then
  // reports.
  if (invert_block(Curvature_Matrix, n)) return true;
  // The failure message is set in advance and replaced when an attempt succeeds. Either way
  // Err_LSQ is set after a regularisation, so it can accompany usable sigmas.
  detail::set_error(
      "Regularization (SVD,Tikhonov) of the final Curvature Matrix unsuccessfull (no standard deviations) ...");
  for (int attempt = 0; attempt < 4; ++attempt) {
    Matrix<float> u(n, n), v(n, n);
    std::vector<float> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) u(i, j) = Curvature_Matrix(i, j);
    // u goes in as the matrix and is used below as its left singular vectors.
    mg::SVDcmp_sp(u, s, v);
    const float smax = *std::max_element(s.begin(), s.end());
    // The term follows the size of the matrix: a largest singular value of 5000 adds 0.005 to each
    // of them, which limits the ratio of largest to smallest to about a million.
    tikhonov = 1.0e-6f * smax;
    for (float& e : s) e += tikhonov;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        float t = 0.0f;
        for (int k = 0; k < n; ++k) t += u(i, k) * s[k] * v(j, k);
        // The regularised matrix replaces the original, so a further attempt starts from it and
        // the added terms accumulate.
        Curvature_Matrix(i, j) = t;
      }
    if (invert_block(Curvature_Matrix, n)) {
      detail::set_error(
          "Regularization (SVD,Tikhonov) of the final Curvature Matrix OK! ... bigger Standard Deviations");
      return true;
    }
  }
  return false;
}

}  // namespace

void LM_DerV(const LM_Der_Model& Model_Function, int m, LSQ_Conditions_Type& c, std::span<float> x,
             std::span<float> sx, float& chi2, bool /*derivatives_flag*/, std::string& info_text,
             std::vector<float>* residuals) {
  detail::guarded("LM_DerV", [&] {
    if (!start_fit(m, c, chi2, info_text)) return;
    const int n = c.Free_Count;
    // Both spans are written up to n, so shorter ones are refused before the model is called.
    if (static_cast<int>(x.size()) < n || static_cast<int>(sx.size()) < n) {
      info_text = improper_text(n, m, c.Tol);
      return;
    }
    detail::ensure_matrices(n);
    Fit_Work w = make_work(m, n);
    std::copy(x.begin(), x.begin() + n, w.x.begin());
    {
      Matrix<float> fj(m, n);
      int iflag = 1;
      Model_Function(m, n, w.x, w.fvec, fj, iflag);
    }
    int maxfev = c.Maxfun;
    // With four parameters and Maxfun 10, below 20, the budget becomes 100 * 5 = 500.
    if (c.Maxfun < 5 * n) maxfev = 100 * (n + 1);
    c.Maxfun = maxfev;
    w.xd.assign(w.x.begin(), w.x.end());
    run_lmder(Model_Function, w, c, maxfev);
    from_double(w);
    chi2 = chi2_of(w.fvec, m, n);
    // Clears the whole span, so entries beyond n do not keep sigmas of an earlier fit.
    std::fill(sx.begin(), sx.end(), 0.0f);

    curvature_from_r(w);
    float tikhonov = 0.0f;
    if (invert_regularised(n, tikhonov)) {
      // Variances are enlarged by chi2 when it exceeds 1 and are not reduced below that: a chi2 of
      // 4 doubles the sigmas, one of 0.5 leaves them alone.
      for (int i = 0; i < n; ++i) sx[i] = std::sqrt(std::fabs(Correl(i, i)) * std::max(chi2, 1.0f));
      std::vector<float> dg(static_cast<std::size_t>(n));
      // The diagonal is saved first because the division below overwrites it while later elements
      // still need it.
      for (int i = 0; i < n; ++i) dg[i] = Correl(i, i);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) Correl(i, j) /= std::sqrt(dg[i] * dg[j]);
      // Set exactly, to remove rounding; Info_LSQ_LM_V later turns these fractions into percent.
      for (int i = 0; i < n; ++i) Correl(i, i) = 1.0f;
    } else {
      // Marks sigmas that could not be determined; the fitted x is still returned below.
      for (int i = 0; i < n; ++i) sx[i] = 99999.9f;
    }
    std::copy(w.x.begin(), w.x.end(), x.begin());
    ending(w.info, Driver::DerV, "Tikhonov regularization:" + fio::write_G(tikhonov, 12, 5), c, maxfev, info_text);
    copy_residuals(w, residuals);
  });
}

}  // namespace TELK_Optimization_LSQ
