// TELK_Math_General: general mathematics of the library.
//
// Conventions of this header:
// - Reals are float unless the routine is a _dp twin (double).
// - Vectors are taken as std::span, so std::vector and std::array both fit.
// - Matrices are Matrix<T> (row-major); element (i, j) counted from 1 is
//   m(i-1, j-1).  A "2 x n" limits table is a Matrix with 2 rows, n columns.
// - Indices returned as results (locations, bisection, permutations) are
//   1-based, as the callers store them.
// - A routine that fails sets Err_MathGen and Err_MathGen_Message and
//   returns a neutral result; nothing is thrown.
#pragma once

#include <array>
#include <cmath>
#include <complex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/maths/general/matrix.h"

namespace TELK_Math_General {

// ---------------------------------------------------------------------------
// Module frame
// ---------------------------------------------------------------------------
extern bool Err_MathGen;
extern std::string Err_MathGen_Message;  // empty when cleared; at most 150 characters
extern float Epsg;                       // module tolerance, 1.0e-5 by default

void Init_Err_MathGen();
void Set_Epsg(float eps);
void Set_Epsg_Default();

// ---------------------------------------------------------------------------
// Trigonometry in degrees
// ---------------------------------------------------------------------------
double Acosd_dp(double x);
float Acosd_sp(float x);
double Asind_dp(double x);
float Asind_sp(float x);
double Atand_dp(double x);
float Atand_sp(float x);
double Atan2d_dp(double y, double x);
float Atan2d_sp(float y, float x);
double Cosd_dp(double x);
float Cosd_sp(float x);
double Sind_dp(double x);
float Sind_sp(float x);
double Tand_dp(double x);
float Tand_sp(float x);

// Full-circle arc tangent of y/x into ang, in radians; the overload with a
// fourth argument (any text) gives degrees.
void Rtan_dp(double y, double x, double& ang);
void Rtan_dp(double y, double x, double& ang, std::string_view deg);
void Rtan_sp(float y, float x, float& ang);
void Rtan_sp(float y, float x, float& ang, std::string_view deg);

// ---------------------------------------------------------------------------
// Scalar functions
// ---------------------------------------------------------------------------
int Factorial(int n);          // 1 for n <= 0, 0 for n > 12
float Factorial_sp(int n);     // +inf from n = 35
double Factorial_dp(int n);    // +inf from n = 171
// Greatest common divisor of |a| and |b|; Pgcd(0, b) = |b|, Pgcd(0, 0) = 0.
int Pgcd(int a, int b);
// Least common multiple; the larger argument when the smaller is 1 or less;
// 0 when the multiple does not fit 32 bits.
int Ppcm(int a, int b);

bool NegligibleR(float x);
bool NegligibleC(std::complex<float> z);
// Within Epsg of an integer: |round(x) - x| <= Epsg, inline, as site and
// operator tests call it in loops.  Below 2^23 the fraction f of |x| and
// 1 - f are exact, so the distance is the same without a library rounding.
inline bool ZbelongN(float x) {
  const float a = std::fabs(x);
  if (!(a < 8388608.0f)) return a <= 3.4028235e38f && 0.0f <= Epsg;  // whole, or not finite
  const float f = a - static_cast<float>(static_cast<int>(a));
  return (f < 0.5f ? f : 1.0f - f) <= Epsg;
}
inline bool ZbelongV(std::span<const float> v) {
  for (float x : v)
    if (!ZbelongN(x)) return false;
  return true;
}
bool ZbelongM(const Matrix<float>& a);
template <std::size_t N>
bool ZbelongM(const std::array<std::array<float, N>, N>& a) {
  for (const auto& r : a)
    if (!ZbelongV(r)) return false;
  return true;
}
// Component i: (u(i) + 10) - trunc(u(i) + 10), in single precision.
// One component of Modulo_Lat.
inline float Modulo_One(float x) {
  const float s = x + 10.0f;
  return s - std::trunc(s);
}
std::vector<float> Modulo_Lat(std::span<const float> u);
template <std::size_t N>
std::array<float, N> Modulo_Lat(const std::array<float, N>& u) {
  std::array<float, N> r{};
  for (std::size_t i = 0; i < N; ++i) r[i] = Modulo_One(u[i]);
  return r;
}

// ---------------------------------------------------------------------------
// Vector and matrix utilities
// ---------------------------------------------------------------------------
// The first 1000 primes (2 .. 7919).
extern const std::array<int, 1000> Primes;

// Proportionality of the first n components (false when n <= 0 or when a
// vector has no component above the tolerance).
bool Co_Linear_I(std::span<const int> a, std::span<const int> b, int n);
bool Co_Linear_R(std::span<const float> a, std::span<const float> b, int n);
bool Co_Linear_C(std::span<const std::complex<float>> a, std::span<const std::complex<float>> b, int n);

bool Co_Prime(std::span<const int> v, std::optional<int> imax = std::nullopt);
// cop must have the size of v; f (when given) gets the product of the
// removed factors.
void Co_Prime_Vector(std::span<const int> v, std::span<int> cop, int* f = nullptr);

// n is cut to the extents of the arguments.
bool Equal_Matrix_I(const Matrix<int>& a, const Matrix<int>& b, int n);
bool Equal_Matrix_R(const Matrix<float>& a, const Matrix<float>& b, int n);
bool Equal_Vector_I(std::span<const int> a, std::span<const int> b, int n);
bool Equal_Vector_R(std::span<const float> a, std::span<const float> b, int n);
template <std::size_t N>
bool Equal_Matrix_I(const std::array<std::array<int, N>, N>& a, const std::array<std::array<int, N>, N>& b, int n) {
  if (n > static_cast<int>(N)) n = static_cast<int>(N);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (a[i][j] != b[i][j]) return false;
  return true;
}
template <std::size_t N>
bool Equal_Matrix_R(const std::array<std::array<float, N>, N>& a, const std::array<std::array<float, N>, N>& b,
                    int n) {
  if (n > static_cast<int>(N)) n = static_cast<int>(N);
  for (int i = 0; i < n; ++i)
    if (!Equal_Vector_R(a[i], b[i], n)) return false;
  return true;
}

float Euclidean_Norm(int n, std::span<const float> x);

int Imaxloc_I(std::span<const int> a);
int Imaxloc_R(std::span<const float> a);
int Iminloc_I(std::span<const int> a);
int Iminloc_R(std::span<const float> a);

// limits: 2 rows (lower, upper) by n columns.
bool In_Limits_Int(int n, const Matrix<int>& limits, std::span<const int> x);
bool In_Limits_sp(int n, const Matrix<float>& limits, std::span<const float> x);
bool In_Limits_dp(int n, const Matrix<double>& limits, std::span<const double> x);

// Bisection in an ordered table xx(1..n): 1 for x <= xx(1), n for x >= xx(n),
// else j with xx(j) < x <= xx(j+1).  An empty table (n <= 0) gives 0; n is
// cut to the size of the table.
int Locate_I(std::span<const int> xx, int n, int x);
int Locate_R(std::span<const float> xx, int n, float x);
int Locate_Ib(std::span<const int> xx, int x);
int Locate_Rb(std::span<const float> xx, float x);

Matrix<int> Lower_Triangular_I(const Matrix<int>& a, int n);
Matrix<float> Lower_Triangular_R(const Matrix<float>& a, int n);
Matrix<int> Upper_Triangular_I(const Matrix<int>& a, int n);
Matrix<float> Upper_Triangular_R(const Matrix<float>& a, int n);

// Metric norm sqrt(x.(g x)) and scalar product x.(g y); 1.1754944e-38 when
// the sizes do not agree.
float Norm_I(std::span<const int> x, const Matrix<float>& g);
float Norm_R(std::span<const float> x, const Matrix<float>& g);
float Scalar_I(std::span<const int> x, std::span<const int> y, const Matrix<float>& g);
float Scalar_R(std::span<const float> x, std::span<const float> y, const Matrix<float>& g);
float Norm_I(std::span<const int> x, const std::array<std::array<float, 3>, 3>& g);
float Norm_R(std::span<const float> x, const std::array<std::array<float, 3>, 3>& g);
float Scalar_I(std::span<const int> x, std::span<const int> y, const std::array<std::array<float, 3>, 3>& g);
float Scalar_R(std::span<const float> x, std::span<const float> y, const std::array<std::array<float, 3>, 3>& g);

// Median of x(1..n); x is left partially reordered.
void Am_Median(std::span<float> x, int n, float& xmed);

// ---------------------------------------------------------------------------
// Special functions
// ---------------------------------------------------------------------------
float BessJ0(float x);
float BessJ1(float x);
// Jn(x); a negative order gives (-1)^n J(-n)(x).
float BessJ(int n, float x);
// Debye function of order n: single (result checked against the float range)
// and double forms.
float DEBYEN(int n, float x);
double DEBYEN(int n, double x);
double DEBYE1(double x);
double DEBYE2(double x);
double DEBYE3(double x);
double DEBYE4(double x);
double Debye_Series(int n, double x);
// Sum of a(i) T_i(t), i = 0..n, the first term halved.
double Chebyshev_Series(int n, std::span<const double> a, double t);
float Erf(float x);

// ---------------------------------------------------------------------------
// Eigenvalues of symmetric and Hermitian matrices
// ---------------------------------------------------------------------------
// Eigenvalues of the leading n x n block in descending order in e(1..n) (the
// whole of e is cleared first; e grows to n when shorter).  With the vector
// argument, column j of its leading block is the eigenvector of e(j); it grows
// to n x n when smaller.
void Diagonalize_SYMM(const Matrix<float>& a, int n, std::vector<float>& e);
void Diagonalize_SYMM(const Matrix<float>& a, int n, std::vector<float>& e, Matrix<float>& eigen);
void Diagonalize_HERM(const Matrix<std::complex<float>>& a, int n, std::vector<float>& e);
void Diagonalize_HERM(const Matrix<std::complex<float>>& a, int n, std::vector<float>& e,
                      Matrix<std::complex<float>>& eigen);
// Householder reduction to tridiagonal form (d diagonal, e(2..n) sub-diagonal).
void Tred1(Matrix<float>& a, int n, std::vector<float>& d, std::vector<float>& e);
void Tred2(Matrix<float>& a, int n, std::vector<float>& d, std::vector<float>& e);
// QL with implicit shifts; TQLI2 carries the vectors in z.
void TQLI1(std::vector<float>& d, std::vector<float>& e, int n);
void TQLI2(std::vector<float>& d, std::vector<float>& e, int n, Matrix<float>& z);
// Descending sort of d(1..n); the columns of v follow when io = 1.
void Eigsrt(std::vector<float>& d, Matrix<float>& v, int n, int io);

// ---------------------------------------------------------------------------
// LU decomposition, inversion and determinants
// ---------------------------------------------------------------------------
// The order is a.rows(); a matrix with fewer columns than rows is reported
// singular and left alone.  indx(j) (1-based) is the row exchanged with row j.
void Lu_Decomp(Matrix<float>& a, float& d, bool& singular);
void Lu_Decomp(Matrix<float>& a, float& d, bool& singular, std::vector<int>& indx);
void Lu_Backsub(const Matrix<float>& a, std::span<const int> indx, std::span<float> b);
// b becomes n x n: the inverse, or the LU factors when singular.
void Invert_Matrix(const Matrix<float>& a, Matrix<float>& b, bool& singular);
void Invert_Matrix(const Matrix<float>& a, Matrix<float>& b, bool& singular, std::vector<int>& perm);
void Matinv(Matrix<float>& a, int n);
void Determinant_R(const Matrix<float>& a, int n, float& determ);
void Determinant_C(const Matrix<std::complex<float>>& a, int n, float& determ);

// ---------------------------------------------------------------------------
// Singular-value decomposition A = U diag(w) V^T (A becomes U)
// ---------------------------------------------------------------------------
// w must have a.cols() elements and v be a.cols() x a.cols().
void SVDcmp_dp(Matrix<double>& a, std::vector<double>& w, Matrix<double>& v);
void SVDcmp_sp(Matrix<float>& a, std::vector<float>& w, Matrix<float>& v);
double Pythag_dp(double a, double b);
float Pythag_sp(float a, float b);
Matrix<double> Outerprod_dp(std::span<const double> a, std::span<const double> b);
Matrix<float> Outerprod_sp(std::span<const float> a, std::span<const float> b);

// ---------------------------------------------------------------------------
// Rank and linear dependence
// ---------------------------------------------------------------------------
void Rank_sp(const Matrix<float>& a, float tol, int& rank);
void Rank_dp(const Matrix<double>& a, double tol, int& rank);
void Linear_DependentR(std::span<const float> a, int na, const Matrix<float>& b, int nr_rows, int nr_cols,
                       bool& dependent);
void Linear_DependentI(std::span<const int> a, int na, const Matrix<int>& b, int nr_rows, int nr_cols,
                       bool& dependent);
void Linear_DependentC(std::span<const std::complex<float>> a, int na, const Matrix<std::complex<float>>& b,
                       int nr_rows, int nr_cols, bool& dependent);

// ---------------------------------------------------------------------------
// Sorting and exchanging
// ---------------------------------------------------------------------------
// indx(1..n) gets the ascending order of arr(1..n) as 1-based element numbers
// (indx grows to n when shorter; n is cut to the size of arr).
void Sort_I(std::span<const int> arr, int n, std::vector<int>& indx);
void Sort_R(std::span<const float> arr, int n, std::vector<int>& indx);
// Ascending order by byte value, trailing blanks ignored.
void Sort_Strings(std::span<std::string> arr);
// Partition about the first element; marker (1-based) starts the upper part.
void Partition(std::span<std::string> arr, int& marker);

void Swap_C(std::complex<float>& a, std::complex<float>& b);
void Swap_Cv(std::span<std::complex<float>> a, std::span<std::complex<float>> b);
void Swap_Cm(Matrix<std::complex<float>>& a, Matrix<std::complex<float>>& b);
void Swap_I(int& a, int& b);
void Swap_Iv(std::span<int> a, std::span<int> b);
void Swap_Im(Matrix<int>& a, Matrix<int>& b);
void Swap_R(float& a, float& b);
void Swap_Rv(std::span<float> a, std::span<float> b);
void Swap_Rm(Matrix<float>& a, Matrix<float>& b);
void Masked_Swap_R(float& a, float& b, bool mask);
void Masked_Swap_Rv(std::span<float> a, std::span<float> b, const std::vector<bool>& mask);
void Masked_Swap_Rm(Matrix<float>& a, Matrix<float>& b, const Matrix<bool>& mask);

// ---------------------------------------------------------------------------
// Splines, derivatives, smoothing and traces
// ---------------------------------------------------------------------------
// A slope above 1e30 asks for a natural end.  y2 grows to n when shorter;
// n is cut to the sizes of x and y.  One point gives y2 = 0.
void Spline(std::span<const float> x, std::span<const float> y, int n, float yp1, float ypn,
            std::vector<float>& y2);
void Second_Derivative(std::span<const float> x, std::span<const float> y, int n, std::vector<float>& y2);
// One point gives its ordinate; no point gives 0.  With keep_within >= 0,
// a bracketing interval of |h| <= keep_within leaves value as it was.
void Splint(std::span<const float> x, std::span<const float> y, std::span<const float> y2, int n, float t,
            float& value, float keep_within = -1.0f);
// One point gives the derivative 0.
void First_Derivative(std::span<const float> x, std::span<const float> y, int n, std::span<const float> y2,
                      std::vector<float>& d1);
// Binomial smoothing without the point itself; every divisor is the sum of
// the weights inside the vector, which also serves vectors of under 6 points.
void SmoothingVec(std::span<float> v, int n, int niter);
void SmoothingVec(std::span<const float> v, int n, int niter, std::vector<float>& datY);
float Trace_R(const Matrix<float>& a);
int Trace_I(const Matrix<int>& a);
std::complex<float> Trace_C(const Matrix<std::complex<float>>& a);
template <std::size_t N>
float Trace_R(const std::array<std::array<float, N>, N>& a) {
  float s = 0.0f;
  for (std::size_t i = 0; i < N; ++i) s += a[i][i];
  return s;
}
template <std::size_t N>
int Trace_I(const std::array<std::array<int, N>, N>& a) {
  int s = 0;
  for (std::size_t i = 0; i < N; ++i) s += a[i][i];
  return s;
}

// ---------------------------------------------------------------------------
// Counting sort of an index list and points on a line
// ---------------------------------------------------------------------------
// q(1..n) = p(1..n) (1-based numbers into key) ordered by increasing key,
// stable.  q grows to n when shorter.  Entries of p outside the key array
// are placed last, in their order.
void In_Sort(std::span<const int> key, int n, std::span<const int> p, std::vector<int>& q);
// xy: 2 rows by n columns (at least; it grows when smaller); column k holds
// point k.
void Points_In_Line2D(const std::array<float, 2>& p1, const std::array<float, 2>& p2, int n, Matrix<float>& xy);

}  // namespace TELK_Math_General
