// Real spherical harmonics, associated Legendre functions and the density
// table of the scaled harmonics.
#include "lib/maths/harmonics/spherical_harmonics.h"

#include <algorithm>
#include <cmath>

namespace TELK_Spherical_Harmonics {

// Error state shared by the whole program. It stays set until Init_Err_Spher clears it, so a
// caller should read it right after the call it concerns.
bool Err_Spher = false;
std::string Err_Spher_Mess;

void Init_Err_Spher() {
  Err_Spher = false;
  Err_Spher_Mess.clear();
}

// Factors that make the integral of |y| over the unit sphere 2 (1 for l = 0).
const double Density_Norm_Table[11][11][2] = {
    {{0.28209481, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{0.65147001, 0}, {0.65146995, 0.65147001}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{0.65552908, 0}, {0.68646836, 0.68646836}, {0.68646848, 0.68646848}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{0.65613419, 0}, {0.70087814, 0.7008782}, {0.69189525, 0.69189525}, {0.71929145, 0.71929127}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{0.65620995, 0}, {0.70847464, 0.70847464}, {0.69879586, 0.69879586}, {0.70616263, 0.70616245}, {0.74899834, 0.74899846}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{0.65617186, 0}, {0.71306634, 0.71306634}, {0.70407319, 0.70407319}, {0.70547533, 0.70547515}, {0.72266084, 0.7226609}, {0.77591383, 0.77591366}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{0.65610999, 0}, {0.71609592, 0.71609598}, {0.70801049, 0.70801049}, {0.70703244, 0.70703226}, {0.71554822, 0.71554828}, {0.73945147, 0.73945135}, {0.80047959, 0.80047959}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{0.65604913, 0}, {0.71822089, 0.71822095}, {0.71099448, 0.71099448}, {0.70896578, 0.7089656}, {0.71344924, 0.7134493}, {0.72696209, 0.72696197}, {0.75586903, 0.75586903}, {0.82308108, 0.82308108}, {0, 0}, {0, 0}, {0, 0}},
    {{0.65599412, 0}, {0.71977967, 0.71977973}, {0.71331161, 0.71331161}, {0.71081293, 0.71081281}, {0.71311975, 0.7131198}, {0.72154731, 0.72154719}, {0.73882592, 0.73882592}, {0.7716825, 0.7716825}, {0.84402764, 0.84402764}, {0, 0}, {0, 0}},
    {{0.65595061, 0}, {0.72096467, 0.72096473}, {0.71514851, 0.71514851}, {0.71247137, 0.71247119}, {0.71349585, 0.71349597}, {0.7190243, 0.71902418}, {0.73046678, 0.73046678}, {0.75072247, 0.75072247}, {0.78682709, 0.78682709}, {0.86356682, 0.86356676}, {0, 0}},
    {{0.65590489, 0}, {0.72189069, 0.72189075}, {0.71663243, 0.71663243}, {0.71390414, 0.71390396}, {0.71415144, 0.7141515}, {0.71787423, 0.71787411}, {0.72590035, 0.72590035}, {0.73974365, 0.73974365}, {0.76244813, 0.76244813}, {0.80130792, 0.80130792}, {0.88188988, 0.88188988}},
};

namespace {

constexpr double kDegToRad = 0.017453292519943295;

// (2l+1) (l-m)! / (l+m)! without forming factorials.
double norm_base(int l, int m) {
  // The factorial ratio reduces to dividing by k from l - m + 1 to l + m. For l = 2, m = 1 that is
  // 5 / (2 * 3) = 5/6, the same as 5 * 1! / 3!.
  double f = 2.0 * l + 1.0;
  if (m > 0)
    for (int k = l - m + 1; k <= l + m; ++k) f /= static_cast<double>(k);
  return f;
}

// For the same f, the factor for m > 0 is sqrt(2) times that for m = 0, because cos^2 or sin^2 of
// m phi averages to one half around the circle.
double norm_vector_form(int l, int m) {
  const double f = norm_base(l, m);
  return m == 0 ? std::sqrt(f) / 3.544907808303833 : std::sqrt(0.5 * f) / 1.7724539041519165;
}

// Here the divisors are 4 pi and 2 pi. The constants differ slightly from those of
// norm_vector_form, so the two forms agree to about seven digits but not bit for bit.
double norm_angle_form(int l, int m) {
  const double f = norm_base(l, m);
  return m == 0 ? std::sqrt(f / 12.566370614359172) : std::sqrt(f / 6.283185307179586);
}

// Steps 3 to 9 of the vector form, shared with the tabulated form.
float vector_harmonic(int l, int m, int parity, const std::array<float, 3>& v) {
  const float r2 = (v[0] * v[0] + v[1] * v[1]) + v[2] * v[2];
  std::array<float, 3> u = v;
  // Vectors already close to unit length are used unchanged and longer or shorter ones are
  // normalised: (0, 0, 2) has r2 = 4 and becomes (0, 0, 1). One too short to have a usable
  // direction gives 0.
  if (std::fabs(r2 - 1.0f) > 2.0e-5f) {
    if (r2 > 1.0e-5f) {
      const float inv = 1.0f / std::sqrt(r2);
      u = {v[0] * inv, v[1] * inv, v[2] * inv};
    } else {
      return 0.0f;
    }
  }
  const float z = u[2];
  float phi = 0.0f;
  // At the poles phi is undefined and stays 0. For m > 0 the Legendre factor vanishes there, so
  // the choice has no visible effect.
  if (!(std::fabs(1.0f - z) < 1.0e-5f || std::fabs(z + 1.0f) < 1.0e-5f)) phi = std::atan2(u[1], u[0]);
  const float mphi = static_cast<float>(m) * phi;
  const float c = parity >= 1 ? std::cos(mphi) : std::sin(mphi);
  const float p = Associated_Legendre(l, m, z);
  return static_cast<float>(static_cast<double>(c * p) * norm_vector_form(l, m));
}

}  // namespace

// Builds P(m,m) first, then raises the degree to l at fixed m. For l = 2, m = 0, x = 0.5 the start
// values are 1 and 0.5, and the step gives (0.75 - 1) / 2 = -0.125. Invalid orders or |x| > 1 give
// 0.
float Associated_Legendre(int l, int m, float x) {
  if (m < 0 || m > l || std::fabs(x) > 1.0f) return 0.0f;
  float pmm = 1.0f;
  if (m > 0) {
    // The factored form of 1 - x^2 loses less precision when x is near 1 or -1.
    const float s = std::sqrt((1.0f - x) * (1.0f + x));
    float q = 1.0f;
    // q runs through 1, 3, 5 and the sign flips each time, so m = 1 gives -s and m = 2 gives 3
    // s^2.
    for (int i = 0; i < m; ++i) {
      pmm = -(pmm * s * q);
      q = q + 2.0f;
    }
  }
  if (l == m) return pmm;
  float pm1 = static_cast<float>(2 * m + 1) * x * pmm;
  if (l == m + 1) return pm1;
  float pk = 0.0f;
  for (int k = m + 2; k <= l; ++k) {
    pk = (x * pm1 * static_cast<float>(2 * k - 1) - pmm * static_cast<float>(k + m - 1)) /
         static_cast<float>(k - m);
    // pmm and pm1 now hold degrees k - 1 and k; the shift must follow the computation that uses
    // the old pair.
    pmm = pm1;
    pm1 = pk;
  }
  return pk;
}

// Both angles are in degrees. A parity of 1 or more selects cos(m phi), anything else sin(m phi),
// so m = 0 with a lower parity gives 0.
float Real_Spherical_Harmonic_Ang(int l, int m, int parity, float theta, float phi) {
  if (m < 0 || m > l) return 0.0f;
  const float x = static_cast<float>(std::cos(static_cast<double>(theta) * kDegToRad));
  const double mphi = static_cast<double>(static_cast<float>(m) * phi) * kDegToRad;
  const float c = static_cast<float>(parity >= 1 ? std::cos(mphi) : std::sin(mphi));
  const float p = Associated_Legendre(l, m, x);
  return static_cast<float>(static_cast<double>(c * p) * norm_angle_form(l, m));
}

float Real_Spherical_Harmonic(int l, int m, int parity, const std::array<float, 3>& v) {
  // The constant harmonic is returned before v is looked at, so even a zero vector yields it,
  // whereas higher degrees give 0 there.
  if (l == 0 && m == 0) return 0.28209478f;
  if (m < 0 || m > l) return 0.0f;
  return vector_harmonic(l, m, parity, v);
}

float Real_Spherical_Harmonic_Tab(int l, int m, int parity, const std::array<float, 3>& v) {
  // The bounds match the 11 x 11 extent of Density_Norm_Table and must be checked before it is
  // indexed.
  if (l > 10 || m > 10 || m > l || m < 0) return 0.0f;
  const float y = (l == 0 && m == 0) ? 0.28209478f : vector_harmonic(l, m, parity, v);
  // Any positive parity takes the cosine-type factors, as it takes cos(m phi).
  const int column = parity >= 1 ? 0 : 1;
  return static_cast<float>(static_cast<double>(y) * Density_Norm_Table[l][m][column]);
}

// Evaluates all harmonics up to lmax, clamped to 0 to 10, in one sweep. out needs (lmax + 1)^2
// values: the cosine type sits at l*l + l + m and the sine type at l*l + l - m, so l = 2, m = 1
// uses 7 and 5.
void Real_Spherical_Harmonics_All(int lmax, const std::array<double, 3>& v, double* out) {
  lmax = std::min(std::max(lmax, 0), 10);
  struct Tables {
    std::array<std::array<double, 11>, 11> norm{}, a{}, b{};  // P(l) = a z P(l-1) - b P(l-2)
  };
  // Norms and recurrence factors depend only on l and m, so they are computed once, on the first
  // call.
  static const Tables tab = [] {
    Tables t;
    for (int l = 0; l <= 10; ++l)
      for (int m = 0; m <= l; ++m) {
        const auto L = static_cast<std::size_t>(l), M = static_cast<std::size_t>(m);
        t.norm[L][M] = m == 0 ? std::sqrt(norm_base(l, m)) / 3.544907808303833 : std::sqrt(0.5 * norm_base(l, m)) / 1.7724539041519165;
        if (l > m + 1) t.a[L][M] = static_cast<double>(2 * l - 1) / (l - m), t.b[L][M] = static_cast<double>(l + m - 1) / (l - m);
      }
    return t;
  }();
  const auto& norms = tab.norm;
  out[0] = 0.28209479177387814;
  const double r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // The negated test catches a NaN length as well as a zero one. Without a direction only the
  // constant term is defined, and the rest is set to 0.
  if (!(r > 0.0)) {
    for (int i = 1; i < (lmax + 1) * (lmax + 1); ++i) out[i] = 0.0;
    return;
  }
  const double x = v[0] / r, y = v[1] / r, z = v[2] / r, rho = std::sqrt(x * x + y * y);
  // On the z axis rho is 0 and phi is taken as 0, which avoids dividing by zero.
  const double c1 = rho > 0.0 ? x / rho : 1.0, s1 = rho > 0.0 ? y / rho : 0.0;
  double cm = 1.0, sm = 0.0, pmm = 1.0;  // cos(m phi), sin(m phi), P(m, m)
  for (int m = 0; m <= lmax; ++m) {
    if (m > 0) {
      // Advances cos and sin from (m - 1) phi to m phi by the addition formulas, without further
      // trigonometric calls. The new cosine waits in c because the sine update still needs the old
      // one.
      const double c = cm * c1 - sm * s1;
      sm = sm * c1 + cm * s1, cm = c;
      pmm *= -static_cast<double>(2 * m - 1) * rho;
    }
    double p2 = 0.0, p1 = pmm;
    for (int l = m; l <= lmax; ++l) {
      double p = p1;
      if (l == m + 1) p = static_cast<double>(2 * m + 1) * z * pmm;
      else if (l > m + 1) p = tab.a[static_cast<std::size_t>(l)][static_cast<std::size_t>(m)] * z * p1 - tab.b[static_cast<std::size_t>(l)][static_cast<std::size_t>(m)] * p2;
      // p1 and p2 hold the two preceding degrees for the next step. At l = m, p1 already equals
      // P(m,m), so nothing is shifted.
      if (l > m) p2 = p1, p1 = p;
      const double N = norms[static_cast<std::size_t>(l)][static_cast<std::size_t>(m)] * p;
      out[l * l + l + m] = N * cm;
      // For m = 0 both index formulas name the same element, and writing the sine part would
      // overwrite the result with 0.
      if (m > 0) out[l * l + l - m] = N * sm;
    }
  }
}

// Estimates -log10 |J_n(x)|, growing with n once n is well above x. For n = 10, x = 1 it is 0.90 +
// 8.67 = 9.57, a value near 10^-9.6. n must be positive because it is a divisor; the starting
// orders used in the searches are at least 1.
double Bessel_Envelope(int n, double x) {
  const double dn = static_cast<double>(n);
  return 0.5 * std::log10(6.28 * dn) - dn * std::log10(1.36 * x / dn);
}

}  // namespace TELK_Spherical_Harmonics
