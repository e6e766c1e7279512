/*
 * Solves one cycle's normal equations and turns the resulting covariance matrix into cell
 * constants with deviations. `Solve_Cycle` mirrors the upper triangle, rejects a vanishing
 * diagonal, inverts through `gauss_jordan`, then scales the inverse and damps the shifts. Both the
 * elimination and the variance inflation test run on one row-update kernel, chosen once from what
 * the processor supports. The cell conversion works on a 6 x 6 block cut out of the scaled
 * inverse, so it belongs after a successful solution. Between calls only `Condition_Number` and
 * the processor test are kept.
 */
#include "main/cycle/normal_equations.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace Normal_Equations {

float Condition_Number = 0.0f;

namespace {

// A missing list or an index past its end gives an empty name, so a message can still be written
// with the number alone.
std::string name_of(const Solution_Input& in, int i) {
  return in.names && i < static_cast<int>(in.names->size()) ? text::strip((*in.names)[i]) : std::string();
}

float largest_row_sum(const float* a, int ld, int n) {
  float best = 0.0f;
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += std::fabs(a[i * ld + j]);
    best = std::max(best, static_cast<float>(s));
  }
  return best;
}

// row[j] -= f * prow[j]: a multiply and a subtraction per element on both
// paths (no fused form), so both give the same numbers.
void update_plain(double* row, const double* prow, double f, int n) {
  for (int j = 0; j < n; ++j) row[j] -= f * prow[j];
}

// Unaligned loads and stores are needed: the variance inflation routine passes rows starting at
// any column. The last n mod 4 elements go through the scalar loop.
__attribute__((target("avx2"))) void update_wide(double* row, const double* prow, double f, int n) {
  const __m256d vf = _mm256_set1_pd(f);
  int j = 0;
  for (; j + 4 <= n; j += 4)
    _mm256_storeu_pd(row + j, _mm256_sub_pd(_mm256_loadu_pd(row + j), _mm256_mul_pd(vf, _mm256_loadu_pd(prow + j))));
  for (; j < n; ++j) row[j] -= f * prow[j];
}

// Column k cleared from every row but the pivot row p.
void eliminate(double* w, double* d, int n, int p, int k, void (*update)(double*, const double*, double, int)) {
  const double* prow = &w[p * n];
  for (int r = 0; r < n; ++r) {
    if (r == p) continue;
    double* row = &w[r * n];
    const double f = row[k];
    if (f == 0.0) continue;
    // Cleared before the update because the inverse is built in place: prow[k] already holds
    // 1/pivot, so the update leaves -f/pivot here, which is the inverse's element and not a zero.
    row[k] = 0.0;
    update(row, prow, f, n);
    d[r] -= f * d[p];
  }
}

bool wide_available() {
  static const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return wide;
}

}  // namespace

namespace {

// Gauss-Jordan in double with row equilibration and partial pivoting of the
// matrix in (leading dimension ld) and vector bin; col (when given) scales
// rows and columns first.  The inverse goes to a, the solution to b; false
// (nothing written) on a pivot below 1e-37.
template <class T>
bool gauss_jordan(const T* in, const T* bin, const double* col, float* a, int ld, float* b, int n, float& condition) {
  // All elimination runs on copies, so `in` and `a` may be the same storage, and a failed pivot
  // leaves the caller's matrix and vector as they were.
  std::vector<double> w(static_cast<std::size_t>(n) * n), d(n), s(n);
  std::vector<int> perm(n);
  std::vector<char> used(n, 0);
  float norm_a = 0.0f;
  for (int i = 0; i < n; ++i) {
    double big = 0.0, sum = 0.0;
    for (int j = 0; j < n; ++j) {
      w[i * n + j] = in[i * ld + j];
      // Summed before the col scaling, so that norm_a belongs to the same unscaled matrix as the
      // inverse finally stored in a.
      sum += std::fabs(w[i * n + j]);
      if (col) w[i * n + j] *= col[i] * col[j];
      big = std::max(big, std::fabs(w[i * n + j]));
    }
    norm_a = std::max(norm_a, static_cast<float>(sum));
    // A row of zeros gets the divisor 1. It stays zero through the elimination and is caught by
    // the pivot test once it has to serve as pivot row.
    s[i] = big > 0.0 ? big : 1.0;
    for (int j = 0; j < n; ++j) w[i * n + j] /= s[i];
    d[i] = (col ? bin[i] * col[i] : static_cast<double>(bin[i])) / s[i];
  }
  // Gauss-Jordan in place: the pivot row of column k is recorded in perm[k].
  const bool wide = wide_available();
  for (int k = 0; k < n; ++k) {
    int p = -1;
    float best = -1.0f;
    for (int r = 0; r < n; ++r) {
      if (used[r]) continue;
      const double v = std::fabs(w[r * n + k]);
      // The test p < 0 accepts the first unused row whatever its value. At step k only k rows are
      // used, so p is always set when the loop ends.
      if (p < 0 || v > best) {
        p = r;
        best = static_cast<float>(v);
      }
    }
    const double piv = w[p * n + k];
    if (std::fabs(piv) < static_cast<double>(1e-37f)) return false;
    used[p] = 1;
    perm[k] = p;
    const double inv = 1.0 / piv;
    double* prow = &w[p * n];
    // The pivot column's slot is reused for the inverse: set to 1 here, it becomes 1/pivot when
    // the row is multiplied by inv.
    prow[k] = 1.0;
    for (int j = 0; j < n; ++j) prow[j] *= inv;
    d[p] *= inv;
    eliminate(w.data(), d.data(), n, p, k, wide ? update_wide : update_plain);
  }
  // Rows are never moved: element (perm[k], c) of W is element (k, perm[c]) of
  // the inverse of diag(1/s) A, and that inverse times diag(1/s) is A^-1.
  for (int k = 0; k < n; ++k) {
    // Example: A = [[0, 1], [2, 0]] has s = {1, 2} and perm = {1, 0}. For k = 0 the row is W's row
    // 1 = {1, 0}; its element c = 0 is divided by s[1] = 2 and stored at (0, 1) as 0.5. Row 1 gets
    // 1 at (1, 0), which completes the inverse [[0, 0.5], [1, 0]].
    const double* row = &w[perm[k] * n];
    for (int c = 0; c < n; ++c) {
      const double v = row[c] / s[perm[c]];
      // With C = diag(col), the matrix inverted was C A C, so A^-1 is C times that inverse times
      // C, and the solution needs a single factor col[k].
      a[k * ld + perm[c]] = static_cast<float>(col ? v * col[k] * col[perm[c]] : v);
    }
    b[k] = static_cast<float>(col ? d[perm[k]] * col[k] : d[perm[k]]);
  }
  condition = norm_a * largest_row_sum(a, ld, n);
  return true;
}

}  // namespace

bool Solve_Normal_Equations(float* a, int ld, float* b, int n, float& condition) {
  return gauss_jordan<float>(a, b, nullptr, a, ld, b, n, condition);
}

bool Solve_Normal_Equations(const double* ad, const double* bd, float* a, int ld, float* b, int n, float& condition) {
  std::vector<double> col(n);
  // `Solve_Cycle` turns away diagonal elements below 1e-30 first, which bounds these factors by
  // about 1e15.
  for (int i = 0; i < n; ++i) col[i] = 1.0 / std::sqrt(ad[i * ld + i]);
  return gauss_jordan<double>(ad, bd, col.data(), a, ld, b, n, condition);
}

// Example: two columns with a scaled off-diagonal element of 0.6 give R = [[1, 0.6], [0, 0.8]] and
// X = [[1, -0.75], [0, 1.25]]. Both rows of X have the squared norm 1.5625, which is 1 / (1 -
// 0.36).
double Largest_Variance_Inflation(const float* a, int ld, int n) {
  const double failed = std::numeric_limits<double>::infinity();
  std::vector<double> c(n), r(static_cast<std::size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) {
    const double d = a[i * ld + i];
    // Written as a negated comparison so that a NaN fails here as well; the pivot test below does
    // the same.
    if (!(d > 0.0)) return failed;
    c[i] = 1.0 / std::sqrt(d);
  }
  const auto at = [n](int i, int j) { return static_cast<std::size_t>(i) * n + j; };
  const auto update = wide_available() ? update_wide : update_plain;
  // S = R^T R, R upper triangular, row by row.
  for (int i = 0; i < n; ++i) {
    for (int j = i; j < n; ++j) r[at(i, j)] = a[i * ld + j] * c[i] * c[j];
    // Row k of R is zero left of column k and the columns before i are already settled, so the
    // update starts at the diagonal and covers n - i elements.
    for (int k = 0; k < i; ++k)
      if (const double f = r[at(k, i)]; f != 0.0) update(&r[at(i, i)], &r[at(k, i)], f, n - i);
    const double p = r[at(i, i)];
    if (!(p > 0.0)) return failed;
    const double s = 1.0 / std::sqrt(p);
    for (int j = i; j < n; ++j) r[at(i, j)] *= s;
  }
  // X = R^-1 row by row from the last (upper triangular, rows of R X = I);
  // S^-1 = X X^T, so the diagonal of S^-1 holds the squared norms of the rows.
  std::vector<double> x(static_cast<std::size_t>(n) * n, 0.0), vif(n, 0.0);
  // Row i of X needs the finished rows below it, hence the descending order. The updates touch
  // only columns after i, so xi[i] is still zero until the reciprocal pivot is stored.
  for (int i = n - 1; i >= 0; --i) {
    double* xi = &x[at(i, 0)];
    for (int k = i + 1; k < n; ++k)
      if (const double f = r[at(i, k)]; f != 0.0) update(xi + k, &x[at(k, k)], f, n - k);
    const double d = 1.0 / r[at(i, i)];
    xi[i] = d;
    for (int j = i + 1; j < n; ++j) xi[j] *= d;
    for (int j = i; j < n; ++j) vif[i] += xi[j] * xi[j];
  }
  return *std::max_element(vif.begin(), vif.end());
}

// Example: with u = 1.0, a step t = -0.8 is halved to -0.4 and u stays 1.0, so the next step is
// again compared with the older shift. A step t = -0.5 is below the 0.75 limit: it passes
// unchanged and u becomes -0.5.
void Damp_Shift(float& t, float& u) {
  const bool differ = (t < 0.0f) != (u < 0.0f);
  if (u != 0.0f && differ && std::fabs(t) >= 0.75f * std::fabs(u))
    t *= 0.5f;
  else
    u = t;
}

int First_Vanishing_Diagonal(const float* a, int ld, int n) {
  // The comparison is signed, so a negative diagonal element is reported too, not just a tiny one.
  for (int i = 0; i < n; ++i)
    if (a[i * ld + i] < 1e-30f) return i;
  return -1;
}

int First_Vanishing_Diagonal(const double* a, int ld, int n) {
  for (int i = 0; i < n; ++i)
    if (a[i * ld + i] < 1e-30) return i;
  return -1;
}

// On either singular status the matrix has been mirrored but not inverted, and `vx`, the stored
// shifts and `Condition_Number` keep their earlier values.
Solution_Status Solve_Cycle(const Solution_Input& in, std::ostream& listing,
                            const std::function<void(const std::string&)>& screen, int* bad_parameter) {
  const int n = in.n;
  float* a = in.rjac;
  double* ad = in.rjac_dp;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      // The elimination reads whole rows, so the lower triangle must be filled first. With a
      // double matrix set, rjac is output only and needs no mirroring.
      if (ad) ad[j * in.ld + i] = ad[i * in.ld + j];
      else a[j * in.ld + i] = a[i * in.ld + j];
    }
  if (const int i = ad ? First_Vanishing_Diagonal(ad, in.ld, n) : First_Vanishing_Diagonal(a, in.ld, n); i >= 0) {
    const std::string nm = name_of(in, i);
    listing << " ==> Singular matrix!!, problem with parameter no.:" << fortran_io::write_I(i + 1, 5) << " ->" << nm
            << '\n';
    screen(" ==> Singular matrix!!, problem with " + nm + " no.: " + std::to_string(i + 1));
    screen(" Singular Matrix!! ");
    if (bad_parameter) *bad_parameter = i + 1;
    return Solution_Status::Singular_Diagonal;
  }
  if (n == 0) {
    Condition_Number = 0.0f;
  } else if (n == 1) {
    if (ad) {
      a[0] = static_cast<float>(1.0 / ad[0]);
      in.vx[0] = static_cast<float>(in.vx_dp[0] / ad[0]);
    } else {
      // The order matters: a[0] must already be the inverse when vx is multiplied by it. A matrix
      // element of 4 with vx = 2 gives 0.25 and then 0.5.
      a[0] = 1.0f / a[0];
      in.vx[0] *= a[0];
    }
    Condition_Number = 1.0f;
  } else if (ad ? !Solve_Normal_Equations(ad, in.vx_dp, a, in.ld, in.vx, n, Condition_Number)
                : !Solve_Normal_Equations(a, in.ld, in.vx, n, Condition_Number)) {
    listing << " ==> Singular matrix!!, fix some parameters!\n";
    screen(" Singular matrix!!, fix some parameters!");
    screen(" Singular Matrix!! ");
    return Solution_Status::Singular_Pivot;
  }
  // Only the inverse is scaled, not the shifts. A Chi2 of 2.5 multiplies the covariances by 2.5,
  // while 0.8 leaves them unscaled instead of shrinking them.
  const float scale = std::max(1.0f, in.chi2);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[i * in.ld + j] *= scale;
  if (in.previous_shift) {
    // The vector only grows, and new entries are zero, which `Damp_Shift` takes as no stored
    // shift.
    in.previous_shift->resize(std::max<std::size_t>(in.previous_shift->size(), n), 0.0f);
    for (int i = 0; i < n; ++i) Damp_Shift(in.vx[i], (*in.previous_shift)[i]);
  }
  return Solution_Status::Solved;
}

void Write_Matrix_Dump(std::ostream& listing, const float* rjac, int ld, const float* vx, int n) {
  if (n <= 0) return;
  // One record per matrix row: n = 3 gives the format (3g10.3,g14.3).
  const std::string fmt = "(" + std::to_string(n) + "g10.3,g14.3)";
  const auto f = fortran_io::Format::parse(fmt);
  for (int i = 0; i < n; ++i) {
    std::vector<fortran_io::Value> v;
    for (int j = 0; j < n; ++j) v.emplace_back(rjac[i * ld + j]);
    v.emplace_back(vx[i]);
    for (const auto& rec : f.write(v)) listing << rec << '\n';
  }
}

void Write_Diagonal_Dump(std::ostream& listing, const float* rjac, int ld, int n) {
  std::vector<fortran_io::Value> v;
  for (int i = 0; i < n; ++i) {
    v.emplace_back(static_cast<long long>(i + 1));
    v.emplace_back(std::string(":"));
    v.emplace_back(rjac[i * ld + i]);
  }
  if (v.empty()) return;
  for (const auto& rec : fortran_io::Format::parse("(8(I3,A,E9.2))").write(v)) listing << rec << '\n';
}

// Coefficients that share a parameter come out fully correlated: with code 3 and multiplier 1 for
// both A and B, all four of their elements read the 0-based element (2, 2) of rjac. A code of zero
// or less clears the coefficient's row and column.
void Metric_Covariance_Block(const float* rjac, int ld, const int codes[6], const float mult[6], float v[36]) {
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      v[i * 6 + j] = codes[i] > 0 && codes[j] > 0
                         ? mult[i] * mult[j] * rjac[static_cast<std::size_t>(codes[i] - 1) * ld + (codes[j] - 1)]
                         : 0.0f;
}

float Quadratic_Form_Sigma(const float v[36], const float g[6], float s) {
  double q = 0.0;
  for (int i = 0; i < 6; ++i) {
    q += static_cast<double>(g[i]) * g[i] * v[i * 6 + i];
    for (int j = i + 1; j < 6; ++j) q += 2.0 * g[i] * g[j] * v[i * 6 + j];
  }
  // Cancelling terms can leave q slightly below zero through rounding; the clamp keeps the square
  // root from giving NaN.
  return static_cast<float>(std::sqrt(std::max(0.0, q) * s));
}

namespace {

// Coefficient order A B C D E F = 0..5; axis i uses (P, Q, R; U, V', W).
struct Axis { int P, Q, R, U, V, W; };
// Cyclic permutations let one set of formulas serve all three axes. U is the cross coefficient
// between Q and R, V between P and R, W between P and Q; for the second axis these are E, F and D.
// Gradients are written back through the same indices.
constexpr Axis axes[3] = {{0, 1, 2, 3, 4, 5}, {1, 2, 0, 4, 5, 3}, {2, 0, 1, 5, 3, 4}};

// 4 det and its gradient.
double four_det(const double c[6], double g[6]) {
  // The cross terms enter the metric tensor as D/2, E/2 and F/2, and the factor 4 clears those
  // halves. g is in the order A..F, matching the covariance block.
  const double A = c[0], B = c[1], C = c[2], D = c[3], E = c[4], F = c[5];
  g[0] = 4 * B * C - D * D;
  g[1] = 4 * A * C - E * E;
  g[2] = 4 * A * B - F * F;
  g[3] = E * F - 2 * A * D;
  g[4] = D * F - 2 * B * E;
  g[5] = D * E - 2 * C * F;
  return 4 * A * B * C + D * E * F - A * D * D - B * E * E - C * F * F;
}

float variance(const float v[36], const double g[6]) {
  float gf[6];
  for (int k = 0; k < 6; ++k) gf[k] = static_cast<float>(g[k]);
  const float s = Quadratic_Form_Sigma(v, gf, 1.0f);
  return s * s;
}

}  // namespace

namespace {

// The cell and its six deviations from A..F; every propagated variance is
// multiplied by factor.  abs_cross: the test of the cross coefficient's
// variance on its magnitude.
void metric_to_cell(const float coeff[6], const float v[36], float factor, bool abs_cross, float cell[6], float sig[6]) {
  double c[6];
  for (int k = 0; k < 6; ++k) c[k] = coeff[k];
  double gdet[6];
  const double det4 = four_det(c, gdet);
  const auto scaled = [&](double var) { return std::sqrt(std::max(0.0, std::max(0.0, var) * factor)); };
  for (int ax = 0; ax < 3; ++ax) {
    const Axis x = axes[ax];
    const double P = c[x.P], Q = c[x.Q], R = c[x.R], U = c[x.U], V = c[x.V], W = c[x.W];
    // Length: s = (4QR - U^2) / (4 det).
    const double num = 4 * Q * R - U * U;
    // Example: A = B = C = 0.04 without cross terms gives num = 0.0064 and det4 = 0.000256, so s =
    // 25 and the length is 5. A zero determinant gives length 0 with deviation 0.
    const double s = det4 != 0.0 ? std::fabs(num / det4) : 0.0;
    const double len = std::sqrt(s);
    double g[6] = {0, 0, 0, 0, 0, 0};
    if (det4 != 0.0) {
      double gn[6] = {0, 0, 0, 0, 0, 0};
      gn[x.Q] = 4 * R;
      gn[x.R] = 4 * Q;
      gn[x.U] = -2 * U;
      const double sign = num / det4 < 0 ? -1.0 : 1.0;
      // Quotient rule for num / det4; the sign carries the derivative through the absolute value
      // taken in s.
      for (int k = 0; k < 6; ++k) g[k] = sign * (gn[k] * det4 - num * gdet[k]) / (det4 * det4);
    }
    cell[ax] = static_cast<float>(len);
    // s is the squared length, so its deviation is divided by 2 len to give that of the length.
    sig[ax] = len > 0.0 ? static_cast<float>(scaled(variance(v, g))) / (2 * static_cast<float>(len)) : 0.0f;
    // Angle opposite: cos^2 = t^2 / ((4PR - V^2)(4PQ - W^2)), t = V W - 2 P U.
    const double t = V * W - 2 * P * U;
    const double d1 = 4 * P * R - V * V, d2 = 4 * P * Q - W * W;
    const double den = d1 * d2;
    const double cos2 = den != 0.0 ? t * t / den : 0.0;
    double angle = 90.0, sang = 0.0;
    // A squared cosine this small counts as a right angle: the angle stays 90 with deviation 0,
    // and the divisions by cos2 below are avoided.
    if (std::fabs(cos2) > 1e-10) {
      double gc[6] = {0, 0, 0, 0, 0, 0};
      double gt[6] = {0, 0, 0, 0, 0, 0}, g1[6] = {0, 0, 0, 0, 0, 0}, g2[6] = {0, 0, 0, 0, 0, 0};
      gt[x.V] = W; gt[x.W] = V; gt[x.P] = -2 * U; gt[x.U] = -2 * P;
      g1[x.P] = 4 * R; g1[x.R] = 4 * P; g1[x.V] = -2 * V;
      g2[x.P] = 4 * Q; g2[x.Q] = 4 * P; g2[x.W] = -2 * W;
      for (int k = 0; k < 6; ++k) gc[k] = (2 * t * gt[k] * den - t * t * (g1[k] * d2 + d1 * g2[k])) / (den * den);
      // The deviation of cos^2 is divided by its slope 2 |sin cos| and converted from radians to
      // degrees.
      sang = scaled(variance(v, gc)) / (2 * std::sqrt(std::fabs(cos2 * (1 - cos2)))) * 180.0 / 3.1415927;
      angle = std::atan(std::sqrt(std::fabs(1 - cos2) / cos2)) * 180.0 / 3.1415927;
    }
    // The arctangent yields only 0 to 90 degrees, and the sign of t selects the obtuse angle.
    // Example: A = B = C = F = 1, D = E = 0 gives for the third angle t = -2 and cos2 = 4/16, so
    // 60 becomes 120.
    if (t < 0) angle = 180.0 - angle;
    const float vu = v[x.U * 6 + x.U];
    // An angle gets no deviation when its own cross coefficient has no variance, even if the other
    // coefficients contribute some. Without abs_cross a negative variance counts as none.
    if ((abs_cross ? std::fabs(vu) : vu) <= 1e-30f) sang = 0.0;
    cell[3 + ax] = static_cast<float>(angle);
    sig[3 + ax] = static_cast<float>(sang);
  }
  // Equal a and b axes report one common deviation, that of b.
  if (std::fabs(cell[0] - cell[1]) < 1e-9f) sig[0] = sig[1];
}

}  // namespace

void Cell_From_Metric(const float coeff[6], float v[36], float cell[6]) {
  float sig[6];
  metric_to_cell(coeff, v, 1.0f, false, cell, sig);
  // Stored only after the conversion, which reads the diagonal as variances for every axis.
  // Afterwards it holds deviations, so v must be rebuilt before it is converted again.
  for (int k = 0; k < 6; ++k) v[k * 6 + k] = sig[k];
}

float Cell_From_Metric_Coeffs(float coeffs[6], float covariance[36], float factor) {
  float cell[6], sig[6];
  metric_to_cell(coeffs, covariance, factor, true, cell, sig);
  for (int k = 0; k < 6; ++k) coeffs[k] = cell[k], covariance[k * 6 + k] = sig[k];
  return sig[2];
}

}  // namespace Normal_Equations
