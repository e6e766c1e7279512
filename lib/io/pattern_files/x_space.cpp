#include "lib/io/pattern_files/x_space.h"

#include <cmath>

namespace TELK_X_Space {

namespace {
constexpr double pi = 3.14159265358979323846;
constexpr double to_rad = pi / 180.0;
}  // namespace

float Bragg_Two_Theta(float s) {
  if (static_cast<double>(s) * s >= 1.0) return 180.0f;
  return static_cast<float>(2.0 * std::asin(static_cast<double>(s)) / to_rad);
}

float Two_Theta_To_D(float two_theta, float lambda) {
  const double s = std::sin(static_cast<double>(two_theta) * to_rad / 2.0);
  if (std::fabs(s) < 1e-12) return Out_Of_Range;
  const float d = static_cast<float>(lambda / (2.0 * s));
  return std::fabs(two_theta) <= 0.1f ? Out_Of_Range : d;
}

float Two_Theta_To_Q(float two_theta, float lambda) {
  if (lambda < 1e-6f) return Out_Of_Range;
  return static_cast<float>(4.0 * pi * std::sin(static_cast<double>(two_theta) * to_rad / 2.0) / lambda);
}

float Q_To_Two_Theta(float q, float lambda) {
  return Bragg_Two_Theta(static_cast<float>(static_cast<double>(q) * lambda / (4.0 * pi)));
}

float D_To_Two_Theta(float d, float lambda) {
  if (std::fabs(d) <= 1e-6f) return 180.0f;
  return Bragg_Two_Theta(static_cast<float>(lambda / (2.0 * d)));
}

float D_Q(float x) {
  if (std::fabs(x) <= 1e-6f) return Out_Of_Range;
  return static_cast<float>(2.0 * pi / x);
}

float Q_To_Stl(float q) { return static_cast<float>(q / (4.0 * pi)); }
float Stl_To_Q(float s) { return static_cast<float>(4.0 * pi * s); }

float D_Stl(float x) {
  if (std::fabs(x) <= 1e-6f) return Out_Of_Range;
  return static_cast<float>(1.0 / (2.0 * x));
}

float Tof_To_D(float t, float p1) { return p1 < 1e-6f ? Out_Of_Range : t / p1; }
float D_To_Tof(float d, float p1) { return p1 * d; }
float Energy_D(float x, float p1) { return std::fabs(x) <= 1e-6f ? Out_Of_Range : p1 / x; }
float Energy_To_Q(float e, float p1) { return p1 < 1e-6f ? Out_Of_Range : static_cast<float>(2.0 * pi * e / p1); }
float Q_To_Energy(float q, float p1) { return static_cast<float>(q * p1 / (2.0 * pi)); }

}  // namespace TELK_X_Space
