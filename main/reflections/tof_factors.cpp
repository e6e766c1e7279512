/*
 * Scales a reflection's squared structure factor by its correction factors and carries the
 * derivatives along. Absorption and extinction are evaluated first from the wavelength of the
 * reflection, with extinction taking the uncorrected intensity. The constant-wavelength routine
 * then applies temperature and texture, after which the product of all factors goes into the row's
 * CORR. Absorption and extinction return logarithmic derivatives, so a parameter's contribution is
 * simply the final intensity times that value. Energy-dispersive patterns use the
 * constant-wavelength routine alone.
 */
#include "main/reflections/tof_factors.h"

#include <cmath>

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Tof_Factors {

Cylinder_Coeffs Cylinder_Absorption_Coeffs(float sin_theta) {
  Cylinder_Coeffs c;
  c.ca = 1.71133f - 0.0368f * sin_theta * sin_theta;
  c.cb = -0.0927f - 0.375f * sin_theta * sin_theta;
  // The power-series fit of model 4 is a function of sin^2(theta): with
  // sin(theta) in its place it misses the cylinder by up to a factor 3.
  const float s = sin_theta * sin_theta;
  // For s = sin^2(theta), rs is the magnitude of sin(theta) and qs its square root.
  const float s2 = s * s, rs = std::sqrt(s), qs = std::sqrt(rs);
  // Zero-based: k[0] to k[3] serve model 4 below x = 3, k[4] to k[7] from there on.
  auto& k = c.k;
  k[0] = 1.697653f;
  k[1] = (25.99978f - 0.01911f * qs) * std::exp(-0.024514f * s) - 26.0456f + 0.109561f * rs;
  k[2] = (0.871081f * s + 1.219077f) * s * rs + (-0.02489f - 0.2327f * s2 * s - 0.39499f * s - 1.31268f * s2);
  k[3] = 0.018167f * s + 0.003045f - 0.03305f * s2;
  k[4] = (((0.1002088f - 0.0336778f * s) * s - 0.0877629f) * s + 0.11075504f) * s + 0.01433902f;
  k[5] = (0.013869f - 0.01249f * s) * std::exp(3.27094f * s) + (13.77317f * s + 0.337894f) / std::pow(1.0f + 11.53544f * s, 1.555039f);
  k[6] = 1.933433f / std::pow(1.0f + 23.12967f * s, 1.686715f) + 1.163198f - 0.13576f * rs;
  k[7] = 0.00044365f - 0.004259f / std::pow(1.0f + 0.41051f * s, 148.4202f);
  return c;
}

Absorption Tof_Absorption_Factor(float lambda, float a1, float a2, int iabscor, const Cylinder_Coeffs& c) {
  Absorption r;
  switch (iabscor) {
    case 1: {
      const float x = a1 * lambda + a2;
      // The series avoids 0/0 at x = 0, where it gives A = 1 and a slope of -1.
      if (x <= 0.001f) {
        r.A = 1.0f - x * (1.0f - 2.0f * x / 3.0f);
        r.dlnA_da2 = (4.0f * x / 3.0f - 1.0f) / r.A;
      } else {
        // 1 - exp(-2x) without the cancellation near the series' end.
        const float e = std::exp(-2.0f * x);
        r.A = -std::expm1(-2.0f * x) / (2.0f * x);
        // With x = 0.5, e = 0.368 and A = 0.632, so dlnA/dx is about -0.836.
        r.dlnA_da2 = (e / r.A - 1.0f) / x;
      }
      // x = a1 * lambda + a2, so the chain rule adds only a factor lambda for a1.
      r.dlnA_da1 = lambda * r.dlnA_da2;
      break;
    }
    case 2: {
      const float x = a1 * lambda;
      r.A = std::exp(-(c.ca * x + c.cb * x * x));
      r.dlnA_da1 = -lambda * (c.ca + 2.0f * c.cb * x);
      break;
    }
    case 3:
      r.A = std::exp(-a1 * lambda);
      r.dlnA_da1 = -lambda;
      break;
    case 4: {
      const auto& k = c.k;
      const float x = a1 * lambda;
      if (x < 3.0f) {
        r.A = std::exp(-x * (k[0] + x * (k[1] + x * (k[2] + x * k[3]))));
        r.dlnA_da1 = -lambda * (k[0] + x * (2.0f * k[1] + x * (3.0f * k[2] + 4.0f * k[3] * x)));
      } else {
        // At x = 3, u is 1 and A equals k[4]; as u grows with positive k[6], A tends to k[7].
        const float u = 1.0f + k[5] * (x - 3.0f);
        r.A = k[7] + (k[4] - k[7]) / std::pow(u, k[6]);
        r.dlnA_da1 = -lambda * k[5] * k[6] * (k[4] - k[7]) / (std::pow(u, k[6] + 1.0f) * r.A);
      }
      break;
    }
    default:
      break;
  }
  return r;
}

Extinction Tof_Extinction_Factor(float lambda, float g, float F2, float V, float sin2) {
  Extinction r;
  // The negated tests also catch NaN; returning E = 1 with zero slope keeps V and g out of the
  // divisions below.
  if (!(g > 0.0f) || !(V > 0.0f)) return r;
  const float q = lambda / V;
  const float x = g * F2 * q * q;
  // Reciprocal square root with one Newton step.
  float EB = 1.0f / std::sqrt(1.0f + x);
  EB = EB * (1.5f - 0.5f * (1.0f + x) * EB * EB);
  float EL = 0.0f, dEL = 0.0f;
  if (x < 1.0f) {
    // With x = 0.5 this gives EL = 0.7995 and dEL = -0.3281; dEL is the term-by-term derivative,
    // so the coefficients of both lines must change together.
    EL = 1.0f - x * (0.5f - x * (0.25f - 0.104166664f * x));
    dEL = -0.5f + x * (0.5f - 0.3125f * x);
  } else {
    const float y = 1.0f / x, ry = std::sqrt(y);
    const float poly = 1.0f - y * (0.125f + y * (0.0234375f + 0.0146484375f * y));
    EL = 0.7978846f * ry * poly;
    // dEL/dx = dEL/dy * (-y^2)
    const float dpoly = -(0.125f + y * (2.0f * 0.0234375f + 3.0f * 0.0146484375f * y));
    const float dEL_dy = 0.7978846f * (0.5f / ry * poly + ry * dpoly);
    dEL = -dEL_dy * y * y;
  }
  // Weights EL by cos^2(theta) and EB by sin^2(theta).
  r.E = EL + (EB - EL) * sin2;
  const float dEB = -0.5f * EB * EB * EB;
  // x is proportional to g, hence dx/dg = x / g.
  r.dlnE_dg = r.E != 0.0f ? (x / g) * ((1.0f - sin2) * dEL + sin2 * dEB) / r.E : 0.0f;
  return r;
}

namespace {

void add(std::span<float> d, int num, float mult, float v) {
  // Parameter numbers are one-based: with three derivatives, 3 reaches the last element while 0 or
  // 4 is ignored. Adding lets several parameters share one column, each with its own multiplier.
  if (num >= 1 && num <= static_cast<int>(d.size())) d[static_cast<std::size_t>(num - 1)] += mult * v;
}

void set_corr(Control_File_Model& m, int pattern, int r, float C) {
  // Rows count from zero but patterns from one, so pattern must be at least 1.
  if (r < 0 || static_cast<std::size_t>(pattern) > m.Reflections.size()) return;
  auto& rows = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows;
  if (static_cast<std::size_t>(r) < rows.size()) rows[static_cast<std::size_t>(r)].CORR = C;
}

}  // namespace

void Preferred_Orientation_Tof(Control_File_Model& m, int pattern, int r, int phase, float Q, float s2,
                               const std::array<float, 3>& hkl, const Intensity_Corrections::Metric& M, float d,
                               float& intensity, std::span<float> deriv, Run_Model::Error_Record* error) {
  const auto& p = m.Pattern(pattern);
  const auto& pp = m.In_Pattern(phase, pattern);
  const auto& sl = pp.Slots;
  // Kept because the call below changes intensity, while extinction and the CORR ratio need the
  // value on entry.
  const float F2 = intensity;
  const float L = p.Glb[Glb_Slot::TOF_2Theta], sin_t = 0.5f * L;
  const float lambda = L * d;
  const auto cyl = Cylinder_Absorption_Coeffs(sin_t);
  const auto A = Tof_Absorption_Factor(lambda, sl.Par(41), sl.Par(42), p.Iabscor, cyl);
  const float V = pp.Cell_Volume > 0.0f ? pp.Cell_Volume : m.Phase(phase).Cell_Rec.Cell_Vol;
  const auto E = Tof_Extinction_Factor(lambda, sl.Par(17), F2, V, sin_t * sin_t);
  // Extinction follows F^2: the structure derivatives carry dln(F^2 E)/dln(F^2).
  if (E.dlnE_dg != 0.0f)
    for (auto& v : deriv) v *= 1.0f + sl.Par(17) * E.dlnE_dg;
  // Temperature factor and texture: the constant-wavelength forms (a neutron
  // pattern has no microabsorption and one wavelength).
  Intensity_Corrections::Preferred_Orientation_Cw(m, pattern, 1, r, phase, Q, s2, hkl, M, sin_t, intensity, deriv, error);
  // Recovers the temperature and texture factor as a ratio; a zero F2 would divide by zero, so 1
  // stands in.
  const float C0 = F2 != 0.0f ? intensity / F2 : 1.0f;
  const float f = A.A * E.E;
  intensity *= f;
  // Stored before the early return, so CORR is also updated when no derivatives are requested.
  set_corr(m, pattern, r, C0 * f);
  if (deriv.empty()) return;
  for (auto& v : deriv) v *= f;
  const float I = intensity;
  add(deriv, sl.Num(41), sl.Code(41), I * A.dlnA_da1);
  add(deriv, sl.Num(42), sl.Code(42), I * A.dlnA_da2);
  add(deriv, sl.Num(17), sl.Code(17), I * E.dlnE_dg);
}

void Preferred_Orientation_Ed(Control_File_Model& m, int pattern, int r, int phase, float Q, float s2,
                              const std::array<float, 3>& hkl, const Intensity_Corrections::Metric& M,
                              float& intensity, std::span<float> deriv, Run_Model::Error_Record* error) {
  // Sin(theta) is passed as zero, and no absorption or extinction factor is applied here.
  Intensity_Corrections::Preferred_Orientation_Cw(m, pattern, 1, r, phase, Q, s2, hkl, M, 0.0f, intensity, deriv, error,
                                                  true);
}

}  // namespace Tof_Factors
