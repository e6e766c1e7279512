/*
 * Computes the factors that turn a reflection's raw intensity into the one compared with a
 * pattern. Lorentz_Polarisation_Factor combines geometry, polarisation, absorption and the
 * tabulated or polynomial correction into one number; Follow_Lorentz_Polarisation and
 * Lorentz_Polarisation_Slope call it again at a moved or shifted position.
 * Preferred_Orientation_Cw multiplies the intensity in place by the orientation, temperature,
 * microabsorption and wavelength-weight factors, then carries the derivatives along. Its Metric
 * argument must have the doubled off-diagonal terms that Reflection_Metric produces. Pattern and
 * phase numbers count from 1 throughout, while row indices count from 0.
 */
#include "main/reflections/intensity_corrections.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Intensity_Corrections {

namespace {

constexpr float deg = 0.017453292f;

bool is_xray(int job) { return job == 0 || job == 2; }

// Piecewise cylinder absorption fit in f = sin^2(theta), u = f^2: with
// sin(theta) in place of f it misses the cylinder by up to a factor 2.
float cylinder_fit(float t, float f, float u) {
  // The two branches are separate fits. In the upper one, t = 3 makes w equal 1, so a0 cancels and
  // the plain polynomial in f is left; as w grows the value moves towards a0.
  if (t < 3.0f) {
    const float b = 0.109561f * std::sqrt(f) - 26.0456f + (25.99978f - 0.01911f * std::pow(f, 0.25f)) * std::exp(-0.024514f * f);
    return std::exp(-t * (1.697653f +
                          t * (b + t * (f * ((0.871081f * f + 1.219077f) * std::sqrt(f) - 0.39499f - 0.2327f * f * f) -
                                        0.02489f - 1.31268f * u + (0.003045f - 0.03305f * u + 0.018167f * f) * t))));
  }
  const float p1 = std::pow(1.0f + 0.41051f * f, 148.4202f);
  const float p2 = std::pow(1.0f + 11.53544f * f, 1.555039f);
  const float p3 = std::pow(1.0f + 23.12967f * f, 1.686715f);
  const float w = std::pow(1.0f + (t - 3.0f) * ((0.013869f - 0.01249f * f) * std::exp(3.27094f * f) + (13.77317f * f + 0.337894f) / p2),
                           1.163198f - 0.13576f * std::sqrt(f) + 1.933433f / p3);
  const float a0 = 0.00044365f - 0.004259f / p1;
  return a0 + ((((0.1002088f - 0.0336778f * f) * f - 0.0877629f) * f + 0.11075504f) * f + 0.01433902f - a0) / w;
}

float absorption(const Run_Model::Pattern_Record& p, float t, float u, float c, float x) {
  // A vanishing t skips every geometry. Without this, case 4 would subtract two equal exponentials
  // and give 0, wiping out the intensity.
  if (t < 1e-6f) return 1.0f;
  switch (p.Ilo) {
    case 0: case 3: case -2:
      if (p.Iabscor == 2) return std::exp(t * (-1.7133f + 0.0368f * u + (0.0927f + 0.375f * u) * t));
      if (p.Iabscor == 4) return cylinder_fit(t, u, u * u);
      return 1.0f;
    case 2: return std::exp(-t / c) / c;
    case 4: {
      const float a = std::sin((x + p.PSD) * deg), w = std::sin(p.PSD * deg);
      return (std::exp(-t / a) - std::exp(-t / w)) / (1.0f - w / a);
    }
    default: return 1.0f;
  }
}

// Table interpolation; outside the table the first or last interval is extended.
float user_correction(const Run_Model::Pattern_Corrections& c, int cor, float x) {
  const auto& tx = c.Table_X;
  const auto& ty = c.Table_Y;
  if (cor == 1 && tx.size() >= 2 && ty.size() == tx.size()) {
    // Needs Table_X in ascending order. The index is that of the last node not above x, capped so
    // that i + 1 exists. With nodes 10, 20, 40 and x = 50 the search gives 2, the cap makes it 1,
    // and the line from 20 to 40 is extended by a factor of 1.5.
    const auto it = std::upper_bound(tx.begin(), tx.end(), x);
    std::size_t i = it == tx.begin() ? 0 : static_cast<std::size_t>(it - tx.begin()) - 1;
    i = std::min(i, tx.size() - 2);
    return ty[i] + (x - tx[i]) / (tx[i + 1] - tx[i]) * (ty[i + 1] - ty[i]);
  }
  if (cor == 1 && tx.size() == 1 && ty.size() == 1) return ty[0];
  // Also reached with cor = 1 when the table is empty or its columns differ in length.
  // Coefficients go in rising powers: 1 and 0.5 at x = 2 give 1 + 0.5 * 2 = 2.
  if (c.Function_Type == 1) {
    float y = 0.0f, xp = 1.0f;
    for (float a : c.Function_Coef) y += a * xp, xp *= x;
    return y;
  }
  return 1.0f;
}

}  // namespace

// Uni selects the formula: 1 to 4 return early from q or a constant, and the rest use the angles.
// Of the early returns only Uni 1 applies the user correction.
float Lorentz_Polarisation_Factor(const Control_File_Model& m, int phase, int pattern, float q, float sinth,
                                  float costh, float position, int wavelength) {
  const auto& p = m.Pattern(pattern);
  // Being static, this default outlives the call, so corr can be a plain reference in either case
  // and no table is copied.
  static const Run_Model::Pattern_Corrections none{};
  const auto& corr = static_cast<int>(m.Reflections.size()) >= pattern
                         ? m.Reflections[static_cast<std::size_t>(pattern - 1)].Corrections
                         : none;
  if (p.Uni == 1) return 0.5f * p.Glb[Glb_Slot::TOF_2Theta] * q * q * q * q * user_correction(corr, p.Cor, position);
  if (p.Uni == 2) return q * q;
  if (p.Uni == 3 || p.Uni == 4) return 1.0f;
  // u is sin^2(theta) and B is cos^2(2 theta), because 1 - 2u = cos(2 theta).
  const float s = sinth, c = costh, u = s * s, B = (1.0f - 2.0f * u) * (1.0f - 2.0f * u);
  const float t = p.muR[wavelength == 2 ? 1 : 0], x = position;
  const bool xray = is_xray(p.Job);
  float l = 1.0f;
  // Below half of Sent0 the factor falls in proportion to sin(theta). With Sent0 = 2 degrees, s0 =
  // sin(1 degree) = 0.01745, so a reflection at theta = 0.5 degrees gets l of about 0.5.
  if (p.Sent0 > 0.0f && p.Ilo == 0 && xray) {
    const float s0 = std::sin(0.5f * p.Sent0 * deg);
    if (s <= s0) l = s / s0;
  }
  const float o = p.Ilo == 1 ? 1.0f + std::sin(p.PSD * deg) / std::sin((x - p.PSD) * deg) : 1.0f;
  float F = absorption(p, t, u, c, x);
  if ((p.Ilo == 5 || p.Ilo == 6) && xray) {
    // Phases numbered below this one act as layers that the beam crosses on the way in and out, so
    // phase order matters here. The phase's own finite layer follows; with r = 0.5 and s = 0.5 it
    // gives 0.5 * (1 - exp(-2)) / 0.5 = 0.865. The threshold on r avoids 0/0.
    for (int j = 1; j < phase; ++j) F *= std::exp(-2.0f * m.In_Pattern(j, pattern).Rmua / s);
    const float r = m.In_Pattern(phase, pattern).Rmua;
    if (r > 1e-5f) F *= 0.5f * (1.0f - std::exp(-2.0f * r / s)) / r;
  }
  if (p.Ilo != -1) F /= 2.0f * u * c * o;
  if (p.Job == 0 || (p.Job == 2 && p.Ilo != -1)) {
    // Ins 4 takes precedence over whatever Ilo says.
    if (p.Ins == 4) {
      F *= 1.0f - p.Rpolarz + p.Rpolarz * B;
    } else if (p.Ilo == 0 || p.Ilo == 1 || p.Ilo == 6) {
      F *= l * (1.0f + p.Cthm * B);
    } else if (p.Ilo == 2 || p.Ilo == 4) {
      // A mix weighted by Rpolarz of two terms, one with Cthm and one with its square root. Each
      // is normalised to 1 at B = 1.
      const float sc = std::sqrt(p.Cthm);
      F *= p.Rpolarz * (1.0f + p.Cthm * B) / (1.0f + p.Cthm) + (1.0f - p.Rpolarz) * (1.0f + sc * B) / (1.0f + sc);
    } else if (p.Ilo == 3 || p.Ilo == -2) {
      F *= 1.0f - p.Rpolarz + p.Rpolarz * B;
    }
  }
  if (p.Ilo == 6) {
    const float a = 0.5f * p.Sent0 * deg, th = 0.5f * x * deg, ta = std::tan(a);
    F *= (2.0f * s * ta / (u - ta * ta * c * c)) / ((1.0f / std::sin(a + th) + 1.0f / std::sin(th - a)) * std::sin(a));
  }
  return F * user_correction(corr, p.Cor, x);
}

void Follow_Lorentz_Polarisation(const Control_File_Model& m, int pattern, Run_Model::Reflection_Row& row, float q,
                                 float sinth, float costh, float position) {
  // Lp_Rest is the part of REFS[2] without the Lorentz-polarisation factor. Zero means there is
  // nothing to rebuild from, so REFS[2] stays as it is, as it also does when the new factor is not
  // finite.
  if (row.Lp_Rest == 0.0f) return;
  const float lp = Lorentz_Polarisation_Factor(m, row.Phase, pattern, q, sinth, costh, position, row.Component);
  if (std::isfinite(lp)) row.REFS[2] = row.Lp_Rest * lp;
}

// Central difference of ln(factor) with respect to u = sin^2(theta). It returns 0 where the
// logarithm or the step would be undefined.
float Lorentz_Polarisation_Slope(const Control_File_Model& m, int pattern, const Run_Model::Reflection_Row& row, float u) {
  if (row.Lp_Rest == 0.0f || !(u > 0.0f && u < 1.0f)) return 0.0f;
  // The step shrinks towards both ends, so u - h and u + h stay inside 0 to 1: u = 0.25 gives h =
  // 0.00025, u = 0.9 gives 0.0001.
  const float h = 1e-3f * std::min(u, 1.0f - u);
  const auto at = [&](float v) {
    const float s = std::sqrt(v), c = std::sqrt(1.0f - v);
    // Keeps the row's offset between its stored position and the calculated 2 theta. At u = 0.25
    // the calculated value is 60 degrees; a stored 60.1 adds 0.1 to both trial positions.
    const float P = 2.0f * std::atan(s / c) * 57.295776f + (row.REFS[1] - 2.0f * std::atan(std::sqrt(u / (1.0f - u))) * 57.295776f);
    return Lorentz_Polarisation_Factor(m, row.Phase, pattern, v, s, c, P, row.Component);
  };
  const float lo = at(u - h), hi = at(u + h);
  if (!(lo > 0.0f && hi > 0.0f) || !std::isfinite(lo) || !std::isfinite(hi)) return 0.0f;
  return (std::log(hi) - std::log(lo)) / (2.0f * h);
}

Metric Reflection_Metric(const TELK_Crystal_Metrics::Cell_Type& cell) {
  Metric M{};
  // Doubling the off-diagonal terms lets a quadratic form be summed over the upper triangle alone.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) M[i][j] = (i == j ? 1.0f : 2.0f) * cell.GR[i][j];
  return M;
}

namespace {

float scalar(const Metric& M, const std::array<float, 3>& h, const std::array<float, 4>& P) {
  // Reads only the upper triangle of M. The leading 0.5 undoes the doubled cross terms, which is
  // why the diagonal carries a 2.
  return 0.5f * (2.0f * M[0][0] * h[0] * P[0] + 2.0f * M[1][1] * h[1] * P[1] + 2.0f * M[2][2] * h[2] * P[2] +
                 M[0][1] * (h[0] * P[1] + h[1] * P[0]) + M[0][2] * (h[0] * P[2] + h[2] * P[0]) +
                 M[1][2] * (h[1] * P[2] + h[2] * P[1]));
}

// Squared cosine of the angle between h and P. Q and P[3] must be the squared lengths of h and P
// in this same metric. With a unit metric, h = (1,1,0) and P = (1,0,0) give S = 1, d = 2 and a
// result of 0.5.
float cos2(const Metric& M, const std::array<float, 3>& h, float Q, const std::array<float, 4>& P) {
  const float S = scalar(M, h, P), d = Q * P[3];
  return d > 0.0f ? S * S / d : 0.0f;  // a zero direction is perpendicular to everything
}

// Images h R of the first N operators (row vector times the rotation).
std::vector<std::array<float, 3>> equivalents(const Run_Model::Phase_Record& ph, const std::array<float, 3>& h) {
  const auto& sg = ph.SpG;
  // A Centred of 0 makes the product 0, and the count becomes twice Num_Ops: 24 operators give 48.
  // The clip to SymOp's size keeps the loop in bounds, and with no operators h itself is returned,
  // so callers can divide by the size.
  int n = sg.Num_Ops * sg.Centred;
  if (ph.User_Ops != 0) n = sg.Num_Ops;
  else if (n <= 0) n = 2 * sg.Num_Ops;
  n = std::min<int>(n, static_cast<int>(sg.SymOp.size()));
  std::vector<std::array<float, 3>> out;
  if (n <= 0) return {h};
  for (int k = 0; k < n; ++k) {
    const auto& R = sg.SymOp[static_cast<std::size_t>(k)].Rot;
    std::array<float, 3> e{};
    for (int j = 0; j < 3; ++j)
      e[j] = h[0] * static_cast<float>(R[0][j]) + h[1] * static_cast<float>(R[1][j]) + h[2] * static_cast<float>(R[2][j]);
    out.push_back(e);
  }
  return out;
}

// March-Dollase term F^-3/2 and its derivative term (2 r c - |1-c|/r^2) F^-5/2.
void md_term(float r, float c, float& term, float& dterm) {
  // r must not be 0, which md_param ensures. At r = 1, F = c + (1 - c) = 1 and the term is 1,
  // meaning no texture. Callers supply the factor -3/2 that completes the derivative.
  const float a = std::fabs(1.0f - c);
  const float F = r * r * c + a / r;
  const float y = 1.0f / std::sqrt(F);
  term = y * y * y;
  dterm = (2.0f * r * c - a / (r * r)) * term * y * y;
}

// The defaults are neutral: PO = 1 with zero derivatives. The flag any tells the caller whether a
// model was evaluated.
struct Po_Result {
  float PO = 1.0f;
  float dG1 = 0.0f, dG2 = 0.0f;
  std::array<float, 5> dr{}, dw{};
  bool any = false;
};

// A March-Dollase parameter of 0 is taken as 1.
float md_param(float r) { return r == 0.0f ? 1.0f : r; }

bool orientation(Control_File_Model& m, int pattern, int phase, float Q, const std::array<float, 3>& hkl,
                 const Metric& M, float sinth, Po_Result& out, Run_Model::Error_Record* error, bool single) {
  const auto& pp = m.In_Pattern(phase, pattern);
  const int nori = m.Pattern(pattern).Nor;
  const float G1 = pp.Slots.Par(12), G2 = pp.Slots.Par(13);
  // A parameter that is being refined counts even while its value is 0; otherwise its derivative
  // would be missing and it could not move.
  if (!(std::fabs(G1) >= 1e-7f || pp.Slots.Num(12) != 0 || std::fabs(G2) >= 1e-7f || pp.Slots.Num(13) != 0 || nori > 1))
    return true;
  out.any = true;
  const auto& P1 = pp.Pref_hkl[0];
  if (nori == 0) {
    const float c = cos2(M, hkl, Q, P1);
    // Starting value for c near 0, where the angle is 90 degrees and its square is (pi/2)^2. It
    // also avoids dividing by c. For c = 0.5 the angle is pi/4 and a2 = 0.617.
    float a2 = 2.4674013f;
    if (std::fabs(c) >= (single ? 1e-7f : 1e-8f)) {
      const float a = std::atan(std::sqrt(std::fabs((1.0f - c) / c)));
      a2 = a * a;
    }
    const float E = std::exp(G1 * a2);
    out.PO = G2 + (1.0f - G2) * E;
    out.dG1 = a2 * (1.0f - G2) * E;
    out.dG2 = 1.0f - E;
    return true;
  }
  const auto eq = single ? std::vector<std::array<float, 3>>{hkl} : equivalents(m.Phase(phase), hkl);
  const float inv_n = 1.0f / static_cast<float>(eq.size());
  if (nori == 1) {
    const float g = md_param(G1);
    float P = 0.0f, D = 0.0f;
    for (const auto& e : eq) {
      float t = 0.0f, dt = 0.0f;
      md_term(g, cos2(M, e, Q, P1), t, dt);
      P += t, D += dt;
    }
    P *= inv_n;
    D *= -1.5f * inv_n;
    out.PO = G2 + (1.0f - G2) * P;
    out.dG1 = (1.0f - G2) * D;
    out.dG2 = 1.0f - P;
    return true;
  }
  if (nori == 2 || nori == 3) {
    // The clamp matches the five-element arrays and the slot pairs from 85 to 94.
    const int n = std::clamp(pp.Naxes, 1, 5);
    std::array<float, 5> r{}, w{}, Pj{}, Dj{};
    float wsum = 0.0f;
    for (int j = 0; j < n; ++j) {
      r[j] = md_param(pp.Slots.Par(85 + 2 * j));
      w[j] = pp.Slots.Par(86 + 2 * j);
      if (j < n - 1) wsum += w[j];
    }
    // The last weight is whatever the others leave, so its own slot value is ignored: 0.5 and 0.3
    // on three axes leave 0.2.
    w[n - 1] = 1.0f - wsum;
    const int nst = std::max(1, pp.N_Int_steps);
    const float sig2 = sinth * sinth;
    for (int j = 0; j < n; ++j) {
      float P = 0.0f, D = 0.0f;
      for (const auto& e : eq) {
        const float c = cos2(M, e, Q, pp.Pref_hkl[static_cast<std::size_t>(j)]);
        float t = 0.0f, dt = 0.0f;
        if (nori == 2) {
          md_term(r[j], c, t, dt);
        } else {
          // For nori 3 the term is averaged over nst equal steps of a full turn, with u in place
          // of the squared cosine.
          const float step = 6.2831855f / static_cast<float>(nst);
          for (int i = 1; i <= nst; ++i) {
            const float sp = std::sin(static_cast<float>(i) * step);
            const float u = sp * sp * std::fabs(1.0f - c) * std::fabs(1.0f - sig2) + c * sig2;
            float ti = 0.0f, dti = 0.0f;
            md_term(r[j], u, ti, dti);
            t += ti, dt += dti;
          }
          t /= static_cast<float>(nst), dt /= static_cast<float>(nst);
        }
        P += t, D += dt;
      }
      Pj[j] = P * inv_n;
      Dj[j] = -1.5f * D * inv_n;
    }
    out.PO = 0.0f;
    for (int j = 0; j < n; ++j) out.PO += w[j] * Pj[j];
    for (int j = 0; j < n; ++j) {
      out.dr[j] = w[j] * Dj[j];
      // Raising one weight lowers the last by the same amount, hence the difference; the last
      // weight has no derivative of its own.
      out.dw[j] = j < n - 1 ? Pj[j] - Pj[n - 1] : 0.0f;
    }
    return true;
  }
  Run_Model::Set_Error(m, error, " Illegal value of NORI  ");
  return false;
}

// Parameter numbers count from 1. A number of 0 or one beyond the span is ignored, so callers need
// not test whether a parameter is refined.
void add(std::span<float> d, int num, float mult, float v) {
  if (num >= 1 && num <= static_cast<int>(d.size())) d[static_cast<std::size_t>(num - 1)] += mult * v;
}

}  // namespace

// On entry intensity and deriv hold values without these corrections; on return both include them.
// A negative r means no row records the factor, and an empty deriv asks for the intensity only.
void Preferred_Orientation_Cw(Control_File_Model& m, int pattern, int t, int r, int phase, float Q, float s2,
                              const std::array<float, 3>& hkl, const Metric& M, float sinth, float& intensity,
                              std::span<float> deriv, Run_Model::Error_Record* error, bool single_reflection) {
  const auto& p = m.Pattern(pattern);
  const auto& pp = m.In_Pattern(phase, pattern);  // read only: set-ups of several rows run at once
  Po_Result po;
  if (!orientation(m, pattern, phase, Q, hkl, M, sinth, po, error, single_reflection)) po = Po_Result{};
  const auto& corr = m.Reflections.size() >= static_cast<std::size_t>(pattern)
                         ? m.Reflections[static_cast<std::size_t>(pattern - 1)].Corrections
                         : Run_Model::Pattern_Corrections{};
  float SR = 1.0f, dP0 = 0.0f, dCp = 0.0f, dTau = 0.0f;
  const bool geom = p.Ilo == 0 || p.Ilo == 3 || p.Ilo == -1 || p.Ilo == -2;
  if ((corr.Microabs == 1 || corr.Microabs == 3) && geom && is_xray(p.Job) && sinth > 0.0f) {
    const float P0 = p.Glb[Glb_Slot::P0_mabs], Cp = p.Glb[Glb_Slot::Cp_mabs], Tau = p.Glb[Glb_Slot::Tau_mabs];
    const float y = 1.0f / sinth, x = Tau * y;
    // With P0 = 0.1, Cp = 0.2, Tau = 0.1 and sinth = 0.5, x is 0.2 and SR = 1 - 0.1 - 0.2 * 0.2 *
    // 0.8 = 0.868.
    SR = 1.0f - P0 - Cp * x * (1.0f - x);
    dP0 = -1.0f, dCp = -x * (1.0f - x), dTau = -Cp * y * (1.0f - 2.0f * x);
  }
  const float T = std::exp(-2.0f * pp.Slots.Par(2) * s2);
  const float O = t == 2 ? p.Lambda_Weight[1] : 1.0f;
  const float C = T * po.PO * SR * O;
  intensity *= C;
  // Stored before the early return below, so CORR is set even when no derivatives are wanted.
  if (r >= 0 && static_cast<std::size_t>(pattern) <= m.Reflections.size()) {
    auto& rows = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows;
    if (static_cast<std::size_t>(r) < rows.size()) rows[static_cast<std::size_t>(r)].CORR = C;
  }
  if (deriv.empty()) return;
  // A switch that names no model gives no derivatives (a model it names
  // but cannot compute is refused above).
  if (p.Nor < 0 || p.Nor > 3) {
    // An error already raised, for instance by orientation, is kept rather than overwritten.
    if (!(error ? error->Error : m.Main_Error)) Run_Model::Set_Error(m, error, " P.Orient. Model not available ");
    return;
  }
  // First half of the product rule: existing derivatives take the whole factor. This must come
  // before the add calls, whose terms are built from the already corrected intensity.
  for (auto& d : deriv) d *= C;
  const float I = intensity;
  if (t == 2 && O != 0.0f) add(deriv, p.Glb_Num[Glb_Slot::Lambda_rat], p.Glb_Code[Glb_Slot::Lambda_rat], I / O);
  add(deriv, pp.Slots.Num(2), pp.Slots.Code(2), -2.0f * s2 * I);
  if (po.any && po.PO != 0.0f) {
    if (p.Nor <= 1) {
      add(deriv, pp.Slots.Num(12), pp.Slots.Code(12), I * po.dG1 / po.PO);
      add(deriv, pp.Slots.Num(13), pp.Slots.Code(13), I * po.dG2 / po.PO);
    } else {
      // Axes beyond Naxes have zero derivatives and add nothing.
      for (int j = 0; j < 5; ++j) {
        add(deriv, pp.Slots.Num(85 + 2 * j), pp.Slots.Code(85 + 2 * j), I * po.dr[j] / po.PO);
        add(deriv, pp.Slots.Num(86 + 2 * j), pp.Slots.Code(86 + 2 * j), I * po.dw[j] / po.PO);
      }
    }
  }
  // dP0 is -1 whenever the microabsorption model ran, so this test is also the check that it did.
  if (SR != 0.0f && (dP0 != 0.0f || dCp != 0.0f || dTau != 0.0f)) {
    add(deriv, p.Glb_Num[Glb_Slot::P0_mabs], p.Glb_Code[Glb_Slot::P0_mabs], I * dP0 / SR);
    add(deriv, p.Glb_Num[Glb_Slot::Cp_mabs], p.Glb_Code[Glb_Slot::Cp_mabs], I * dCp / SR);
    add(deriv, p.Glb_Num[Glb_Slot::Tau_mabs], p.Glb_Code[Glb_Slot::Tau_mabs], I * dTau / SR);
  }
}

}  // namespace Intensity_Corrections
