#include "main/outputs/reflection_pass.h"

#include <cmath>

namespace Final_Outputs {

float Point_Width(const std::vector<float>& x, int n, int i) {
  if (n < 2 || i < 1 || i > n || static_cast<int>(x.size()) < n) return 0.0f;
  const int a = i < n ? i : n - 1;
  return x[static_cast<std::size_t>(a)] - x[static_cast<std::size_t>(a - 1)];
}

Partition_Sums Partition_Window(const std::vector<Window_Point>& points, float y_max) {
  Partition_Sums w;
  for (const auto& pt : points) {
    const float c = pt.omega * pt.dx;
    w.P += c;
    const float n = pt.yc - pt.b;
    float g = 0.0f, r = 1.0f;
    if (!(std::abs(n) < 1e-6f * y_max)) {
      g = c / n;
      r = (pt.y - pt.b) / n;
    }
    w.L += r * c;
    w.Vs += g * g * pt.var;
  }
  return w;
}

Reflection_Intensities Observed_Intensities(Partition_Sums w, float s, float r3, float f2, float corr, float mag) {
  Reflection_Intensities o;
  o.Sigma_o = std::sqrt(std::abs(w.Vs));
  if (w.P < 1e-8f) w.P = 1e-8f;
  if (w.L <= 1e-8f) {
    o.k = 1.0f;
    w.L = 1e-8f;
  } else {
    o.k = std::sqrt(w.P / w.L);
    o.Sigma_o = o.Sigma_o * 0.5f / (w.L * o.k);
  }
  const float ic0 = std::abs(s * r3 * f2 * corr);
  o.Icalc = w.P * ic0;
  o.Iobs = w.L * ic0;
  const float rs = r3 * s;
  o.Fc = rs != 0.0f ? std::sqrt(std::abs(o.Icalc / r3 / s)) : 0.0f;
  o.Fo = rs != 0.0f ? std::sqrt(std::abs(o.Iobs / r3 / s)) : 0.0f;
  o.Sigma_F = rs != 0.0f ? std::sqrt(std::abs(std::abs(w.Vs) / r3 / s + o.Fc * o.Fc)) - o.Fc : 0.0f;
  const float d = o.Iobs - o.Icalc;
  o.Sigma_Iobs = std::sqrt(o.Icalc * o.Icalc * std::abs(w.Vs) + d * d * w.L * w.L);
  o.I_mag = r3 * w.P * s * mag * corr;
  return o;
}

Reflection_Intensities Calculated_Intensities(float s, float r3, float f2, float corr, float mag) {
  Reflection_Intensities o;
  o.Icalc = o.Iobs = s * r3 * f2 * corr;
  o.Fc = o.Fo = f2;
  o.Sigma_F = 0.5f * std::sqrt(std::abs(f2));
  o.Sigma_o = 0.5f * std::sqrt(std::abs(o.Icalc));
  o.I_mag = r3 * s * mag * corr;
  return o;
}

void Add_To_Sums(Bragg_Sums& sums, const Reflection_Intensities& r) {
  sums.Sum_Io += r.Iobs;
  sums.Sum_Dif += std::abs(r.Iobs - r.Icalc);
  if (r.Sigma_Iobs > 1e-6f) {
    const double q = (r.Iobs - r.Icalc) / r.Sigma_Iobs;
    sums.Sum_Chi2 += q * q;
  }
  sums.Sum_Fo += r.Fo;
  sums.Sum_DifF += std::abs(r.Fo - r.Fc);
}

Bragg_Sums Calculated_Pattern_Sums() { return {1.0, 0.0, 0.0, 1.0, 0.0}; }

}  // namespace Final_Outputs
