// TELK_Math_3D: vectors and matrices of three dimensions (cross, skew and
// tensor products, determinants, inverses, rotations, coordinate conversions),
// point sets and planes, the symmetric 3x3 eigenproblem and small linear
// systems with integer coefficients.
//
// A vector is std::array<T,3>; a matrix std::array<std::array<T,3>,3>
// indexed [row][col].  These are the only 3x3 vector and matrix routines of
// the library: the small ones are inline here.
#pragma once

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace TELK_Math_3D {

// ---- Module state ----------------------------------------------------------
extern bool Err_Math3D;
extern std::string Err_Math3D_Message;  // at most 150 characters
extern float Eps;                       // module tolerance, 1.0e-5 at start

void Init_Err_Math3D();
void Set_Eps(float neweps);
void Set_Eps_Default();

namespace detail {

template <class T> using V3 = std::array<T, 3>;
template <class T> using M3 = std::array<std::array<T, 3>, 3>;

template <class T>
constexpr V3<T> cross(const V3<T>& u, const V3<T>& v) {
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

template <class T>
constexpr M3<T> mat_cross(const V3<T>& u) {
  return {{{T(0), u[2], -u[1]}, {-u[2], T(0), u[0]}, {u[1], -u[0], T(0)}}};
}

template <class T>
constexpr M3<T> tensor(const V3<T>& u, const V3<T>& v) {
  M3<T> t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[i][j] = u[i] * v[j];
  return t;
}

// Cofactor expansion along the first column.
template <class T>
constexpr T det3(const M3<T>& a) {
  return a[0][0] * (a[1][1] * a[2][2] - a[2][1] * a[1][2]) +
         a[1][0] * (a[2][1] * a[0][2] - a[2][2] * a[0][1]) +
         a[2][0] * (a[0][1] * a[1][2] - a[1][1] * a[0][2]);
}

// A 64-bit value brought into the 32-bit range by saturation (the sign and
// whether it is zero are kept).
constexpr int saturate_int(std::int64_t v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// Exact integer determinant, saturated to 32 bits.  The 2x2 minors are exact
// in 64 bits; the sum of the three terms is taken modulo 2^64 and is exact
// whenever its magnitude is below 2^63, which a double estimate decides.
int det3_int(const M3<int>& a);

template <class T>
constexpr M3<T> adjugate(const M3<T>& a) {
  M3<T> b{};
  b[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  b[0][1] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
  b[0][2] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
  b[1][0] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  b[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
  b[1][2] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
  b[2][0] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  b[2][1] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
  b[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
  return b;
}

template <class T>
inline M3<T> invert(const M3<T>& a) {
  const M3<T> b = adjugate(a);
  // the cofactors of the first row are the first column of the adjugate
  const T det = a[0][0] * b[0][0] + a[0][1] * b[1][0] + a[0][2] * b[2][0];
  M3<T> r{};
  if (!(std::fabs(det) > std::numeric_limits<T>::min())) return r;  // also for NaN
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = b[i][j] / det;
  return r;
}

inline bool degree_mode(const std::string& mode) { return !mode.empty() && (mode[0] == 'D' || mode[0] == 'd'); }

}  // namespace detail

// ---- Products of the library's matrices and vectors ------------------------
// Row-major [row][col]; each element summed from the first term on.
template <class T>
constexpr detail::M3<T> mat_mul(const detail::M3<T>& a, const detail::M3<T>& b) {
  detail::M3<T> c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return c;
}

template <class T>
constexpr detail::V3<T> mat_vec(const detail::M3<T>& a, const detail::V3<T>& v) {
  return {a[0][0] * v[0] + a[0][1] * v[1] + a[0][2] * v[2], a[1][0] * v[0] + a[1][1] * v[1] + a[1][2] * v[2],
          a[2][0] * v[0] + a[2][1] * v[1] + a[2][2] * v[2]};
}

template <class T>
constexpr detail::M3<T> transpose(const detail::M3<T>& a) {
  detail::M3<T> t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[i][j] = a[j][i];
  return t;
}

// ---- Cross, skew and tensor products ---------------------------------------

// Integer cross product in 64-bit arithmetic, each component saturated to
// the 32-bit range.
inline std::array<int, 3> Cross_Product_In(const std::array<int, 3>& u, const std::array<int, 3>& v) {
  std::array<std::int64_t, 3> a{u[0], u[1], u[2]}, b{v[0], v[1], v[2]};
  const auto c = detail::cross(a, b);
  return {detail::saturate_int(c[0]), detail::saturate_int(c[1]), detail::saturate_int(c[2])};
}
inline std::array<float, 3> Cross_Product_sp(const std::array<float, 3>& u, const std::array<float, 3>& v) {
  return detail::cross(u, v);
}
inline std::array<double, 3> Cross_Product_dp(const std::array<double, 3>& u, const std::array<double, 3>& v) {
  return detail::cross(u, v);
}
inline std::array<std::complex<float>, 3> Cross_Product_Cmpl_sp(const std::array<std::complex<float>, 3>& u,
                                                                const std::array<std::complex<float>, 3>& v) {
  return detail::cross(u, v);
}
inline std::array<std::complex<double>, 3> Cross_Product_Cmpl_dp(const std::array<std::complex<double>, 3>& u,
                                                                 const std::array<std::complex<double>, 3>& v) {
  return detail::cross(u, v);
}

// Skew matrix M of u: M.w = w x u, and w^T.M = u x w.  The integer twin
// cannot overflow except for -INT_MIN, which saturates.
inline std::array<std::array<int, 3>, 3> Mat_Cross_In(const std::array<int, 3>& u) {
  auto neg = [](int x) { return detail::saturate_int(-static_cast<std::int64_t>(x)); };
  return {{{0, u[2], neg(u[1])}, {neg(u[2]), 0, u[0]}, {u[1], neg(u[0]), 0}}};
}
inline std::array<std::array<float, 3>, 3> Mat_Cross_sp(const std::array<float, 3>& u) { return detail::mat_cross(u); }
inline std::array<std::array<double, 3>, 3> Mat_Cross_dp(const std::array<double, 3>& u) { return detail::mat_cross(u); }
inline std::array<std::array<std::complex<float>, 3>, 3> Mat_Cross_Cmpl_sp(const std::array<std::complex<float>, 3>& u) {
  return detail::mat_cross(u);
}
inline std::array<std::array<std::complex<double>, 3>, 3> Mat_Cross_Cmpl_dp(
    const std::array<std::complex<double>, 3>& u) {
  return detail::mat_cross(u);
}

// T(i,j) = u(i) v(j); the integer twin saturates each product.
inline std::array<std::array<int, 3>, 3> Tensor_Product_In(const std::array<int, 3>& u, const std::array<int, 3>& v) {
  std::array<std::array<int, 3>, 3> t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      t[i][j] = detail::saturate_int(static_cast<std::int64_t>(u[i]) * v[j]);
  return t;
}
inline std::array<std::array<float, 3>, 3> Tensor_Product_sp(const std::array<float, 3>& u,
                                                             const std::array<float, 3>& v) {
  return detail::tensor(u, v);
}
inline std::array<std::array<double, 3>, 3> Tensor_Product_dp(const std::array<double, 3>& u,
                                                              const std::array<double, 3>& v) {
  return detail::tensor(u, v);
}
inline std::array<std::array<std::complex<float>, 3>, 3> Tensor_Product_Cmpl_sp(
    const std::array<std::complex<float>, 3>& u, const std::array<std::complex<float>, 3>& v) {
  return detail::tensor(u, v);
}
inline std::array<std::array<std::complex<double>, 3>, 3> Tensor_Product_Cmpl_dp(
    const std::array<std::complex<double>, 3>& u, const std::array<std::complex<double>, 3>& v) {
  return detail::tensor(u, v);
}

// ---- Determinants and inverses ---------------------------------------------

// Exact, saturated to the 32-bit range when the determinant does not fit.
inline int Determ_A_I(const std::array<std::array<int, 3>, 3>& a) { return detail::det3_int(a); }
inline float Determ_A_R(const std::array<std::array<float, 3>, 3>& a) { return detail::det3(a); }
// a . (b x c), the determinant of the matrix with rows a, b, c.
inline int Determ_V_I(const std::array<int, 3>& a, const std::array<int, 3>& b, const std::array<int, 3>& c) {
  return detail::det3_int({{a, b, c}});
}
inline float Determ_V_R(const std::array<float, 3>& a, const std::array<float, 3>& b, const std::array<float, 3>& c) {
  return a[0] * (b[1] * c[2] - b[2] * c[1]) + a[1] * (b[2] * c[0] - b[0] * c[2]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
}

// A^-1, or the zero matrix when |det| is not above the smallest normal number.
inline std::array<std::array<float, 3>, 3> Invert_sp(const std::array<std::array<float, 3>, 3>& a) {
  return detail::invert(a);
}
inline std::array<std::array<double, 3>, 3> Invert_dp(const std::array<std::array<double, 3>, 3>& a) {
  return detail::invert(a);
}

// ---- Rotations (active, right-handed, angle in degrees) ---------------------
std::array<float, 3> Rotate_OX(const std::array<float, 3>& v, float angle);
std::array<float, 3> Rotate_OY(const std::array<float, 3>& v, float angle);
std::array<float, 3> Rotate_OZ(const std::array<float, 3>& v, float angle);

namespace detail {
// One of those rotations (axis 1 x, 2 y, 3 z) with the cosine and sine of its
// angle worked out once, for turning many vectors: the very numbers of
// Rotate_OX, Rotate_OY, Rotate_OZ.
struct axis_rotation {
  int axis = 3;
  float c = 1.0f, s = 0.0f;
  std::array<float, 3> operator()(const std::array<float, 3>& v) const {
    if (axis == 1) return {v[0], c * v[1] - s * v[2], s * v[1] + c * v[2]};
    if (axis == 2) return {c * v[0] + s * v[2], v[1], -s * v[0] + c * v[2]};
    return {c * v[0] - s * v[1], s * v[0] + c * v[1], v[2]};
  }
};
axis_rotation axis_rotation_of(int axis, float angle);
}  // namespace detail

// Length of A.v.
inline float Veclength(const std::array<std::array<float, 3>, 3>& a, const std::array<float, 3>& v) {
  float s = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float w = a[i][0] * v[0] + a[i][1] * v[1] + a[i][2] * v[2];
    s += w * w;
  }
  return std::sqrt(s);
}

// ---- Coordinate conversions ---------------------------------------------------
// Angles in radians unless the mode text begins with "D" or "d".
void Get_Cart_From_Cylin_sp(float rho, float phi, float zeta, std::array<float, 3>& xo, const std::string& mode = "");
void Get_Cart_From_Cylin_dp(double rho, double phi, double zeta, std::array<double, 3>& xo,
                            const std::string& mode = "");
void Get_Cylindr_Coord_sp(const std::array<float, 3>& xo, float& rho, float& phi, float& zeta,
                          const std::string& mode = "");
void Get_Cylindr_Coord_dp(const std::array<double, 3>& xo, double& rho, double& phi, double& zeta,
                          const std::string& mode = "");
void Get_Cart_From_Spher_sp(float r, float theta, float phi, std::array<float, 3>& xo, const std::string& mode = "");
void Get_Cart_From_Spher_dp(double r, double theta, double phi, std::array<double, 3>& xo,
                            const std::string& mode = "");
void Get_Spheric_Coord_sp(const std::array<float, 3>& xo, float& r, float& theta, float& phi,
                          const std::string& mode = "");
void Get_Spheric_Coord_dp(const std::array<double, 3>& xo, double& r, double& theta, double& phi,
                          const std::string& mode = "");

// ---- Point sets and planes ----------------------------------------------------
// Points are 3-vectors; n selects the first n of them.

// Volume of the convex polyhedron of vertices vert(1..nv) about the centre
// cent (inside it); 0 and the error state for fewer than 4 vertices.
float Polyhedron_Volume(int nv, std::span<const std::array<float, 3>> vert, const std::array<float, 3>& cent);
// Mean point c of x(1..n); with standard deviations sx (empty when absent)
// and sc given, sc receives the mean absolute deviations.
void Get_Baricenter(int n, std::span<const std::array<float, 3>> x, std::array<float, 3>& c,
                    std::span<const std::array<float, 3>> sx = {}, std::array<float, 3>* sc = nullptr);
// Circumcentre (n = 3) or least-squares sphere centre (n > 3) c, and mean point b.
void Get_Centroid_Coord(int n, std::span<const std::array<float, 3>> x, std::array<float, 3>& c,
                        std::array<float, 3>& b);
// Plane a x + b y + c z + d = 0 through three points (no checks).
void Get_Plane_From_Points(const std::array<float, 3>& p1, const std::array<float, 3>& p2,
                           const std::array<float, 3>& p3, float& a, float& b, float& c, float& d);
// Weighted mean plane of x(1..n) with standard deviations sx; plane = (a, b,
// c, d) with (a, b, c) a unit normal; splane (when given) their standard
// deviations from 200 fits on perturbed coordinates.  Mode "F..." means
// fractional coordinates, converted with the crystal-to-Cartesian matrix m.
void Get_Plane_From_Points(int n, std::span<const std::array<float, 3>> x, std::span<const std::array<float, 3>> sx,
                           std::array<float, 4>& plane, std::array<float, 4>* splane = nullptr,
                           const std::string& mode = "", const std::array<std::array<float, 3>, 3>* m = nullptr);

// ---- Symmetric eigenproblem, inverse with failure report ---------------------
// Cyclic Jacobi on the upper triangle of a; eigenvalues unsorted, column k of
// v belongs to e[k].
void Matrix_DiagEigen(const std::array<std::array<float, 3>, 3>& a, std::array<float, 3>& e,
                      std::array<std::array<float, 3>, 3>& v);
// b = a^-1 and ifail = 0, or ifail = 1 (b the adjugate) when |det| < 1e-20.
void Matrix_Inverse(const std::array<std::array<float, 3>, 3>& a, std::array<std::array<float, 3>, 3>& b, int& ifail);

// ---- Small systems with integer coefficients ----------------------------------
// Component k of every solution is ts[k] + x[k] * p, p the free value of
// variable ip[k] (1, 2 or 3); ip[k] = 0 marks a fixed component.
void Resolv_Sist_1x2(const std::array<int, 2>& w, float t, std::array<float, 2>& ts, std::array<float, 2>& x,
                     std::array<int, 2>& ip);
void Resolv_Sist_1x3(const std::array<int, 3>& w, float t, std::array<float, 3>& ts, std::array<float, 3>& x,
                     std::array<int, 3>& ip);
void Resolv_Sist_2x2(const std::array<std::array<int, 2>, 2>& w, const std::array<float, 2>& t,
                     std::array<float, 2>& ts, std::array<float, 2>& x, std::array<int, 2>& ip);
void Resolv_Sist_2x3(const std::array<std::array<int, 3>, 2>& w, const std::array<float, 2>& t,
                     std::array<float, 3>& ts, std::array<float, 3>& x, std::array<int, 3>& ip);
void Resolv_Sist_3x3(const std::array<std::array<int, 3>, 3>& w, const std::array<float, 3>& t,
                     std::array<float, 3>& ts, std::array<float, 3>& x, std::array<int, 3>& ip);

}  // namespace TELK_Math_3D
