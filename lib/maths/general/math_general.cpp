// TELK_Math_General: module frame, degree trigonometry and scalar functions.
#include "lib/maths/general/math_general.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "lib/maths/general/math_general_detail.h"

namespace TELK_Math_General {

// Raised by detail::set_error and lowered by Init_Err_MathGen. The functions below do not reset it
// on success, so clear it before a call whose outcome is to be tested.
bool Err_MathGen = false;
std::string Err_MathGen_Message;
// Shared by the tolerance tests, including the inline ZbelongN, so a change affects all their
// callers. With a negative value even an exact zero fails NegligibleR.
float Epsg = 1.0e-5f;

namespace detail {
void set_error(const std::string& message) {
  Err_MathGen = true;
  Err_MathGen_Message = message.substr(0, 150);
}
}  // namespace detail

void Init_Err_MathGen() {
  Err_MathGen = false;
  Err_MathGen_Message.clear();
}

void Set_Epsg(float eps) { Epsg = eps; }
void Set_Epsg_Default() { Epsg = 1.0e-5f; }

namespace {
constexpr double to_deg = 57.29577951308232;
constexpr double to_rad = 0.017453292519943295;
constexpr double pi = 3.141592653589793;
}  // namespace

// ---------------------------------------------------------------------------
// Degrees
// ---------------------------------------------------------------------------
double Acosd_dp(double x) {
  // Arguments just outside [-1, 1], as rounding can produce, take the nearest end value: 1.0000001
  // gives 0 and -1.0000001 gives 180. A NaN fails the comparison and passes through acos as NaN.
  if (std::fabs(x) > 1.0) return x > 0.0 ? 0.0 : 180.0;
  return std::acos(x) * to_deg;
}
float Acosd_sp(float x) {
  if (std::fabs(x) > 1.0f) return x > 0.0f ? 0.0f : 180.0f;
  // The arc cosine itself is taken in single precision; only the conversion to degrees is done in
  // double.
  return static_cast<float>(static_cast<double>(std::acos(x)) * to_deg);
}
double Asind_dp(double x) {
  if (std::fabs(x) > 1.0) return x > 0.0 ? 90.0 : -90.0;
  return std::asin(x) * to_deg;
}
float Asind_sp(float x) {
  if (std::fabs(x) > 1.0f) return x > 0.0f ? 90.0f : -90.0f;
  return static_cast<float>(static_cast<double>(std::asin(x)) * to_deg);
}
double Atand_dp(double x) { return std::atan(x) * to_deg; }
float Atand_sp(float x) { return static_cast<float>(static_cast<double>(std::atan(x)) * to_deg); }
double Atan2d_dp(double y, double x) { return std::atan2(y, x) * to_deg; }
float Atan2d_sp(float y, float x) { return static_cast<float>(static_cast<double>(std::atan2(y, x)) * to_deg); }
double Cosd_dp(double x) { return std::cos(x * to_rad); }
// The angle is converted and the cosine taken in double, so rounding to float happens once, at the
// end.
float Cosd_sp(float x) { return static_cast<float>(std::cos(static_cast<double>(x) * to_rad)); }
double Sind_dp(double x) { return std::sin(x * to_rad); }
float Sind_sp(float x) { return static_cast<float>(std::sin(static_cast<double>(x) * to_rad)); }
double Tand_dp(double x) { return std::tan(x * to_rad); }
float Tand_sp(float x) { return static_cast<float>(std::tan(static_cast<double>(x) * to_rad)); }

// ---------------------------------------------------------------------------
// Full-circle arc tangent
// ---------------------------------------------------------------------------
namespace {
constexpr float rtan_threshold = 1.0e-5f;

// Finds the angle in the first quadrant, then reflects it by the signs of x and y. For y = -1, x =
// -1 it goes from 45 to 135 to -135 degrees. The smaller magnitude is divided by the larger, so
// the quotient stays at or below 1.
double rtan_dp(double y, double x, bool deg) {
  const double t = static_cast<double>(rtan_threshold);
  // The threshold is absolute, not relative to the other component: vectors with both components
  // below it give angle 0, whatever their direction.
  if (std::fabs(x) < t && std::fabs(y) < t) return 0.0;
  double a;
  if (std::fabs(x) < t) {
    a = pi / 2.0;
  } else {
    if (std::fabs(x) > std::fabs(y))
      a = std::atan(std::fabs(y) / std::fabs(x));
    else
      a = pi / 2.0 - std::atan(std::fabs(x) / std::fabs(y));
    if (x < 0.0) a = pi - a;
  }
  // A negative zero y is not below 0, so with x < 0 it gives +pi, where atan2 would give -pi.
  if (y < 0.0) a = -a;
  return deg ? a * to_deg : a;
}

float rtan_sp(float y, float x, bool deg) {
  const float t = rtan_threshold;
  if (std::fabs(x) < t && std::fabs(y) < t) return 0.0f;
  float a;
  if (std::fabs(x) < t) {
    a = static_cast<float>(pi / 2.0);
  } else {
    if (std::fabs(x) > std::fabs(y))
      a = std::atan(std::fabs(y) / std::fabs(x));
    else
      a = static_cast<float>(pi / 2.0 - static_cast<double>(std::atan(std::fabs(x) / std::fabs(y))));
    if (x < 0.0f) a = static_cast<float>(pi - static_cast<double>(a));
  }
  if (y < 0.0f) a = -a;
  return deg ? static_cast<float>(static_cast<double>(a) * to_deg) : a;
}
}  // namespace

void Rtan_dp(double y, double x, double& ang) { ang = rtan_dp(y, x, false); }
void Rtan_dp(double y, double x, double& ang, std::string_view) { ang = rtan_dp(y, x, true); }
void Rtan_sp(float y, float x, float& ang) { ang = rtan_sp(y, x, false); }
void Rtan_sp(float y, float x, float& ang, std::string_view) { ang = rtan_sp(y, x, true); }

// ---------------------------------------------------------------------------
// Factorials, divisors and multiples
// ---------------------------------------------------------------------------
int Factorial(int n) {
  // 12! = 479001600 is the last factorial that fits 32 bits. No factorial is 0, so 0 can mark the
  // overflow.
  if (n > 12) return 0;
  int p = 1;
  for (int i = 2; i <= n; ++i) p *= i;
  return p;
}

float Factorial_sp(int n) {
  float p = 1.0f;
  for (int i = 2; i <= n; ++i) {
    p *= static_cast<float>(i);
    // Infinity cannot change under further factors, so stopping here spares a long loop for a
    // large n.
    if (std::isinf(p)) break;
  }
  return p;
}

double Factorial_dp(int n) {
  double p = 1.0;
  for (int i = 2; i <= n; ++i) {
    p *= static_cast<double>(i);
    if (std::isinf(p)) break;
  }
  return p;
}

namespace {
std::int64_t gcd64(std::int64_t a, std::int64_t b) {
  // Taken in 64 bits, the absolute value of -2^31 is representable. For 12 and 18 the pair (u, v)
  // goes (18, 12), (12, 6), (6, 0), giving 6.
  std::int64_t u = std::llabs(a), v = std::llabs(b);
  if (u < v) std::swap(u, v);
  while (v != 0) {
    const std::int64_t r = u % v;
    u = v;
    v = r;
  }
  return u;
}
}  // namespace

int Pgcd(int a, int b) {
  // Only gcd(-2^31, 0) and gcd(-2^31, -2^31) = 2^31 do not fit; they wrap to -2^31.
  return static_cast<int>(static_cast<std::uint32_t>(gcd64(a, b)));
}

int Ppcm(int a, int b) {
  const int u = a > b ? a : b;
  const int v = a > b ? b : a;
  // Zero and negative arguments end here too, so Ppcm(-4, 6) is 6. Past this line both values are
  // at least 2 and g cannot be zero.
  if (v <= 1) return u;
  const std::int64_t g = gcd64(u, v);
  // Dividing first is exact, as g divides u: for 4 and 6 it is 6 / 2 * 4 = 12. The 64-bit product
  // cannot overflow, so the range test below sees the true value; 65536 and 65537 give 4295032832
  // and hence 0.
  const std::int64_t m = static_cast<std::int64_t>(u) / g * static_cast<std::int64_t>(v);
  if (m > std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(m);
}

// ---------------------------------------------------------------------------
// Tolerance tests
// ---------------------------------------------------------------------------
bool NegligibleR(float x) { return std::fabs(x) <= Epsg; }

bool NegligibleC(std::complex<float> z) {
  // In double the squares of any finite float neither overflow nor vanish, so very large and very
  // small parts are judged correctly.
  const double re = z.real(), im = z.imag();
  return std::sqrt(re * re + im * im) <= static_cast<double>(Epsg);
}

bool ZbelongM(const Matrix<float>& a) {
  // The elements are contiguous, so one span covers all rows. An empty matrix gives true.
  return ZbelongV(std::span<const float>(a.data(), a.size()));
}

// Adding 10 brings components above -10 to a positive value before the whole part is removed:
// -0.25 becomes 9.75 and then 0.75. Below -10 the sum stays negative, so -10.25 gives -0.25.
std::vector<float> Modulo_Lat(std::span<const float> u) {
  std::vector<float> r(u.size());
  for (std::size_t i = 0; i < u.size(); ++i) r[i] = Modulo_One(u[i]);
  return r;
}

}  // namespace TELK_Math_General
