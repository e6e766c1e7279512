// Module state, integer determinant, coordinate conversions, the symmetric
// eigenproblem and the inverse with failure report.
#include <cstdlib>

#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/math3d/math_3d_internal.h"

namespace TELK_Math_3D {

// The flag and message describe the latest failure. Matrix_DiagEigen and Matrix_Inverse clear them
// on entry, so read them before the next such call; the coordinate conversions leave them alone.
bool Err_Math3D = false;
std::string Err_Math3D_Message;
// Used as a length in the cylindrical conversion but as an angle in radians in the spherical one,
// so changing it moves both limits.
float Eps = 1.0e-5f;

void Init_Err_Math3D() {
  Err_Math3D = false;
  Err_Math3D_Message.clear();
}

void Set_Eps(float neweps) { Eps = neweps; }

void Set_Eps_Default() { Eps = 1.0e-5f; }

namespace detail {

// Only records the failure; the caller must still return by itself. message must not be null.
void fail(const char* message) {
  Err_Math3D = true;
  Err_Math3D_Message = message;
  if (Err_Math3D_Message.size() > 150) Err_Math3D_Message.resize(150);
}

// Expands along the first column, with the signs already contained in m1, m2 and m3. For 32-bit
// entries each of these stays below 2^63 in magnitude, so the 64-bit differences cannot overflow.
int det3_int(const M3<int>& a) {
  using i64 = std::int64_t;
  using u64 = std::uint64_t;
  const i64 m1 = i64{a[1][1]} * a[2][2] - i64{a[2][1]} * a[1][2];
  const i64 m2 = i64{a[2][1]} * a[0][2] - i64{a[2][2]} * a[0][1];
  const i64 m3 = i64{a[0][1]} * a[1][2] - i64{a[1][1]} * a[0][2];
  // The estimate errs by less than 2^45, so below 2^62 in magnitude the exact
  // value lies within the 64-bit range.
  const double est = static_cast<double>(a[0][0]) * static_cast<double>(m1) +
                     static_cast<double>(a[1][0]) * static_cast<double>(m2) +
                     static_cast<double>(a[2][0]) * static_cast<double>(m3);
  constexpr double lim = 4611686018427387904.0;  // 2^62
  // Beyond 2^62 only the sign matters, since the result is far outside int. A diagonal of three
  // 2^21 gives 2^63 and returns the maximum here.
  if (est > lim) return std::numeric_limits<int>::max();
  if (est < -lim) return std::numeric_limits<int>::min();
  // Single products may exceed 64 bits. Unsigned arithmetic wraps modulo 2^64 without undefined
  // behaviour, and because the true total fits, the wrapped sum is exact.
  const u64 s = static_cast<u64>(i64{a[0][0]}) * static_cast<u64>(m1) +
                static_cast<u64>(i64{a[1][0]}) * static_cast<u64>(m2) +
                static_cast<u64>(i64{a[2][0]}) * static_cast<u64>(m3);
  return saturate_int(static_cast<i64>(s));
}

}  // namespace detail

// ---- Coordinate conversions -------------------------------------------------

namespace {
constexpr double to_deg = 57.29577951308232;
constexpr double to_rad = 0.017453292519943295;

template <class T>
void cart_from_cylin(T rho, T phi, T zeta, std::array<T, 3>& xo, const std::string& mode) {
  if (detail::degree_mode(mode)) phi = static_cast<T>(static_cast<double>(phi) * to_rad);
  xo = {rho * std::cos(phi), rho * std::sin(phi), zeta};
}

// rho and phi are written while xo is still being read, so they must not refer to elements of xo.
template <class T>
void cylindr_coord(const std::array<T, 3>& xo, T& rho, T& phi, T& zeta, const std::string& mode) {
  const T eps = static_cast<T>(Eps);
  rho = std::sqrt(xo[0] * xo[0] + xo[1] * xo[1]);
  // Near the axis the azimuth would be rounding noise, so it is set to 0 while rho keeps its
  // value: with Eps = 1e-5, (3e-6, 4e-6, 1) gives rho = 5e-6, phi = 0.
  phi = (std::fabs(xo[0]) > eps || std::fabs(xo[1]) > eps) ? std::atan2(xo[1], xo[0]) : T(0);
  zeta = xo[2];
  if (detail::degree_mode(mode)) phi = static_cast<T>(static_cast<double>(phi) * to_deg);
}

template <class T>
void cart_from_spher(T r, T theta, T phi, std::array<T, 3>& xo, const std::string& mode) {
  if (detail::degree_mode(mode)) {
    theta = static_cast<T>(static_cast<double>(theta) * to_rad);
    phi = static_cast<T>(static_cast<double>(phi) * to_rad);
  }
  xo = {r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi), r * std::cos(theta)};
}

template <class T>
void spheric_coord(const std::array<T, 3>& xo, T& r, T& theta, T& phi, const std::string& mode) {
  constexpr T pi = static_cast<T>(3.14159265358979323846);
  const T eps = static_cast<T>(Eps);
  r = std::sqrt(xo[0] * xo[0] + xo[1] * xo[1] + xo[2] * xo[2]);
  // Prevents the division by r below; the origin gets both angles 0 in either unit.
  if (r == T(0)) {
    theta = phi = T(0);
    return;
  }
  T c = xo[2] / r;
  // Rounding can push the ratio just past 1, where acos would return NaN.
  if (std::fabs(c) > T(1)) c = c > T(0) ? T(1) : T(-1);
  theta = std::acos(c);
  // The pole test compares radians and must therefore precede the conversion to degrees. (0, 0,
  // -2) gives theta = pi and phi = 0, reported as 180 and 0.
  phi = (std::fabs(theta) < eps || std::fabs(theta - pi) < eps) ? T(0) : std::atan2(xo[1], xo[0]);
  if (detail::degree_mode(mode)) {
    theta = static_cast<T>(static_cast<double>(theta) * to_deg);
    phi = static_cast<T>(static_cast<double>(phi) * to_deg);
  }
}
}  // namespace

void Get_Cart_From_Cylin_sp(float rho, float phi, float zeta, std::array<float, 3>& xo, const std::string& mode) {
  cart_from_cylin(rho, phi, zeta, xo, mode);
}
void Get_Cart_From_Cylin_dp(double rho, double phi, double zeta, std::array<double, 3>& xo, const std::string& mode) {
  cart_from_cylin(rho, phi, zeta, xo, mode);
}
void Get_Cylindr_Coord_sp(const std::array<float, 3>& xo, float& rho, float& phi, float& zeta,
                          const std::string& mode) {
  cylindr_coord(xo, rho, phi, zeta, mode);
}
void Get_Cylindr_Coord_dp(const std::array<double, 3>& xo, double& rho, double& phi, double& zeta,
                          const std::string& mode) {
  cylindr_coord(xo, rho, phi, zeta, mode);
}
void Get_Cart_From_Spher_sp(float r, float theta, float phi, std::array<float, 3>& xo, const std::string& mode) {
  cart_from_spher(r, theta, phi, xo, mode);
}
void Get_Cart_From_Spher_dp(double r, double theta, double phi, std::array<double, 3>& xo, const std::string& mode) {
  cart_from_spher(r, theta, phi, xo, mode);
}
void Get_Spheric_Coord_sp(const std::array<float, 3>& xo, float& r, float& theta, float& phi,
                          const std::string& mode) {
  spheric_coord(xo, r, theta, phi, mode);
}
void Get_Spheric_Coord_dp(const std::array<double, 3>& xo, double& r, double& theta, double& phi,
                          const std::string& mode) {
  spheric_coord(xo, r, theta, phi, mode);
}

// ---- Symmetric eigenproblem -----------------------------------------------------

void Matrix_DiagEigen(const std::array<std::array<float, 3>, 3>& a, std::array<float, 3>& e,
                      std::array<std::array<float, 3>, 3>& v) {
  Init_Err_Math3D();
  // Only the upper triangle of a is read and mirrored, so the lower one has no influence. All
  // later work is on this copy.
  detail::M3<float> w{};
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) w[i][j] = w[j][i] = a[i][j];
  // Collects the product of all rotations; on return column k of v is the eigenvector for e[k].
  v = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // The transformations keep the sum of squares of all elements, so clearing off-diagonal ones
  // moves weight onto the diagonal. The iteration ends once this diagonal sum stops growing.
  float hprev = w[0][0] * w[0][0] + w[1][1] * w[1][1] + w[2][2] * w[2][2];
  constexpr int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (int sweep = 0; sweep < 50; ++sweep) {
    for (const auto& pq : pairs) {
      const int p = pq[0], q = pq[1];
      const float t = w[p][p] - w[q][q];
      float c, s;
      // Equal diagonal elements need a 45 degree angle, and testing this first keeps t / t below
      // from becoming 0/0. [[2, 1], [1, 2]] turns into 3 and 1.
      if (std::fabs(t) <= 1e-7f) {
        c = s = 0.70710677f;
      } else if (std::fabs(w[p][q]) <= 1e-7f) {
        w[p][q] = w[q][p] = 0.0f;
        continue;
      } else {
        // Carries the sign of t into s, so c stays at or above 0.707 and is a harmless divisor.
        // For diagonal 4, 1 and off-diagonal 2: t = 3, d = 4, ww = 5, c = 0.8944, s = 0.4472,
        // giving 5 and 0.
        const float d = 2.0f * w[p][q] * std::fabs(t) / t;
        const float ww = std::sqrt(t * t + d * d);
        c = std::sqrt((1.0f + std::fabs(t) / ww) / 2.0f);
        s = d / (2.0f * ww * c);
      }
      // w <- J w J with J = [[c, s], [s, -c]] in the (p, q) plane
      for (int k = 0; k < 3; ++k) {  // columns: w <- w J
        // Both old values are saved because each new one needs the pair. J is its own inverse but
        // has determinant -1, so v may end up left-handed.
        const float wp = w[k][p], wq = w[k][q];
        w[k][p] = c * wp + s * wq;
        w[k][q] = s * wp - c * wq;
      }
      for (int k = 0; k < 3; ++k) {  // rows: w <- J w
        const float wp = w[p][k], wq = w[q][k];
        w[p][k] = c * wp + s * wq;
        w[q][k] = s * wp - c * wq;
      }
      // Removes the rounding residue, so that the element is exactly zero and w stays symmetric.
      w[p][q] = w[q][p] = 0.0f;
      for (int k = 0; k < 3; ++k) {
        const float vp = v[k][p], vq = v[k][q];
        v[k][p] = c * vp + s * vq;
        v[k][q] = s * vp - c * vq;
      }
    }
    // Eigenvalues stay in diagonal order and are not sorted: diag(1, 3, 2) returns 1, 3, 2.
    e = {w[0][0], w[1][1], w[2][2]};
    const float h = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
    // h = hprev also covers the zero matrix (0/0)
    if (h == hprev || 1.0f - hprev / h <= 1e-7f) return;
    hprev = h;
  }
  // e and v then hold the last iterate. NaN input also ends here, since neither stopping test can
  // succeed.
  detail::fail(" Convergence not reached in diagonalization ");
}

void Matrix_Inverse(const std::array<std::array<float, 3>, 3>& a, std::array<std::array<float, 3>, 3>& b, int& ifail) {
  Init_Err_Math3D();
  ifail = 0;
  // a is read again after this assignment, so b must be a different object. On failure b keeps the
  // undivided adjugate.
  b = detail::adjugate(a);
  // Row 0 of a times column 0 of the adjugate is the determinant: diag(2, 4, 5) has adjugate
  // diag(20, 10, 8), determinant 40 and inverse diag(0.5, 0.25, 0.2).
  const float det = a[0][0] * b[0][0] + a[0][1] * b[1][0] + a[0][2] * b[2][0];
  // The negated comparison also rejects a NaN determinant, which a plain "less than" would let
  // through.
  if (!(std::fabs(det) >= 1e-20f)) {
    ifail = 1;
    detail::fail("Singular Matrix: inversion imposible");
    return;
  }
  for (auto& row : b)
    for (float& x : row) x /= det;
}

}  // namespace TELK_Math_3D
