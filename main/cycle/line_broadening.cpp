/*
 * Works out, for one reflection, the strain broadening, the size broadening and the position shift
 * that depend on h, k, l, along with their derivatives with respect to the model parameters.
 * Evaluate is the entry for a reflection row: it builds the metric of the phase in the pattern and
 * passes it, with 1/d^2, to STRAIN, Size_Broadening and Reflection_Shift in turn. These three
 * clear their outputs first, then choose a formula from the integer model codes of the phase, so a
 * code that selects nothing leaves zeros. Parameters come from the slots of the phase in the
 * pattern, and derivatives are stored by parameter number within the model, not by slot. The model
 * is read and not changed, so the three results do not depend on each other.
 */
#include "main/cycle/line_broadening.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "lib/crystal/cryst_types/crystal_metrics.h"

namespace Line_Broadening {

namespace {

constexpr float deg = 0.017453292f;

// Strain parameter i is slot 17 + i, size parameter i is slot 50 + i, and the shifts use slot 38
// or 63 + i. The blocks must not overlap: the fifteen quartic strain coefficients fill slots 18 to
// 32, right below slot 33, which Evaluate reads as Xi.
float slot(const Control_File_Model& m, int phase, int pattern, int s) { return m.In_Pattern(phase, pattern).Slots.Par(s); }

// The parameter number i counts from 1 and lands at index i - 1. A null d turns the call into
// nothing, so the models can call it without testing whether derivatives are wanted.
void put(Derivs* d, int i, float v) {
  if (d) (*d)[static_cast<std::size_t>(i - 1)] = v;
}

// Nearest integer, halves away from zero.
int nint(float v) { return static_cast<int>(std::lround(v)); }

int sgn(int v) { return (v > 0) - (v < 0); }

// a, b, c, alpha, beta, gamma of the phase in the pattern.
std::array<float, 6> cell_of(const Control_File_Model& m, int phase, int pattern) {
  const auto& c = m.In_Pattern(phase, pattern).Phase_Cell;
  // A positive first length means the pattern carries its own cell for this phase; otherwise the
  // cell record of the phase is used.
  if (c[0] > 0.0f) return c;
  const auto& r = m.Phase(phase).Cell_Rec;
  return {r.Cell_Len[0], r.Cell_Len[1], r.Cell_Len[2], r.Cell_Ang[0], r.Cell_Ang[1], r.Cell_Ang[2]};
}

// cos of the angle between the reflection and the direction q (components
// 0..2, squared reciprocal length in 3); 0 for a zero direction.
float cos_to(const std::array<float, 4>& q, float h, float k, float l, float M, const Metric_Coeffs& g) {
  // M is the squared reciprocal length of the reflection and q[3] that of the direction, so the
  // root of their product is the divisor of the cosine. The negated test also sends a NaN to 0.
  const float den = M * q[3];
  if (!(den > 0.0f)) return 0.0f;
  // Scalar product in the reciprocal metric. D, E and F already hold the doubled cross terms of
  // 1/d^2, hence the halves. For a cubic cell (1 0 0) against (1 1 0) gives s = 1/a^2 and den =
  // 2/a^4, a cosine of 0.7071.
  const float s = g.A * h * q[0] + g.B * k * q[1] + g.C * l * q[2] + 0.5f * g.D * (k * q[2] + l * q[1]) +
                  0.5f * g.E * (h * q[2] + l * q[0]) + 0.5f * g.F * (h * q[1] + k * q[0]);
  return s / std::sqrt(den);
}

// (m - n5) a multiple of n4; a multiple of 0 is 0.
bool multiple(int m, int n4, int n5) { return n4 == 0 ? m == n5 : (m - n5) % n4 == 0; }

// Fourth-order monomials of a Laue-class code (2/m b unique 2, c unique -2).
int quartic_terms(int code, float h, float k, float l, std::array<float, 15>& t) {
  // The order of the monomials is the order of the refined coefficients, so reordering a list
  // would give stored parameters another meaning. The return value is the number of entries set;
  // an unknown code returns 0 and leaves t as it was.
  const float h2 = h * h, k2 = k * k, l2 = l * l;
  // The hexagonal invariant, equal for equivalent reflections: (1 0 0), (0 1 0) and (1 -1 0) all
  // give 1.
  const float q = h2 + h * k + k2;
  switch (code) {
    case 1:
      t = {h2 * h2, k2 * k2, l2 * l2, h2 * k2, h2 * l2, k2 * l2, h2 * k * l, h * k2 * l, h * k * l2,
           h2 * h * k, h2 * h * l, h * k2 * k, h * l2 * l, k * l2 * l, k2 * k * l};
      return 15;
    case 2: t = {h2 * h2, k2 * k2, l2 * l2, h2 * k2, h2 * l2, k2 * l2, h * k2 * l, h2 * h * l, h * l2 * l}; return 9;
    case -2: t = {h2 * h2, k2 * k2, l2 * l2, h2 * k2, h2 * l2, k2 * l2, h * k * l2, h2 * h * k, h * k2 * k}; return 9;
    case 3: t = {h2 * h2, k2 * k2, l2 * l2, h2 * k2, h2 * l2, k2 * l2}; return 6;
    case 4: case 5: t = {h2 * h2 + k2 * k2, l2 * l2, h2 * k2, (h2 + k2) * l2}; return 4;
    case 6: case 7: t = {q * q, l2 * l2, q * l2, (h2 * k - h * k2 + h2 * h / 1.5f) * l}; return 4;
    case 8: case 9: case 10: case 11: case 12: t = {q * q, l2 * l2, q * l2}; return 3;
    case 13: case 14: t = {h2 * h2 + k2 * k2 + l2 * l2, h2 * k2 + h2 * l2 + k2 * l2}; return 2;
    default: return 0;
  }
}

// Second-order monomials of the general shift forms.
int quadratic_terms(int code, float h, float k, float l, std::array<float, 15>& t) {
  const float h2 = h * h, k2 = k * k, l2 = l * l;
  switch (code) {
    case 1: t = {h2, k2, l2, k * l, h * l, h * k}; return 6;
    case 2: t = {h2, k2, l2, h * l}; return 4;
    case -2: t = {h2, k2, l2, h * k}; return 4;
    case 3: t = {h2, k2, l2}; return 3;
    case 4: case 5: t = {h2 + k2, l2}; return 2;
    case 6: case 7: case 8: case 9: case 10: case 11: case 12: t = {h2 + h * k + k2, l2}; return 2;
    case 13: case 14: t = {h2 + k2 + l2 + h * k + h * l + k * l}; return 1;
    default: return 0;
  }
}

enum Harm { Y00, Y20, Y40, Y60, Y21p, Y21m, Y22p, Y22m, Y42p, Y42m, Y43p, Y43m, Y44p, Y44m, Y63m, Y64p, Y64m, Y66p, Y66m, K00, K41, K61, K62, K81 };

// The polynomials assume x^2 + y^2 + z^2 = 1 with z as the polar axis. At z = 1 Y20, Y40 and Y60
// are 1, for instance (35 - 30 + 3) / 8 for Y40.
float harmonic(Harm f, float x, float y, float z) {
  const float z2 = z * z, x2 = x * x, y2 = y * y;
  const float y44p = x2 * x2 - 6.0f * x2 * y2 + y2 * y2, y44m = 4.0f * x * y * (x2 - y2);
  const float q4 = x2 * x2 + y2 * y2 + z2 * z2, q6 = x2 * x2 * x2 + y2 * y2 * y2 + z2 * z2 * z2;
  switch (f) {
    case Y00: return 1.0f;
    case Y20: return 0.5f * (3.0f * z2 - 1.0f);
    case Y40: return (35.0f * z2 * z2 - 30.0f * z2 + 3.0f) / 8.0f;
    case Y60: return (231.0f * z2 * z2 * z2 - 315.0f * z2 * z2 + 105.0f * z2 - 5.0f) / 16.0f;
    case Y21p: return 2.0f * x * z;
    case Y21m: return 2.0f * y * z;
    case Y22p: return x2 - y2;
    case Y22m: return 2.0f * x * y;
    case Y42p: return 0.77778f * (x2 - y2) * (7.0f * z2 - 1.0f);
    case Y42m: return 0.77778f * (2.0f * x * y) * (7.0f * z2 - 1.0f);
    case Y43p: return 3.0792f * x * (x2 - 3.0f * y2) * z;
    case Y43m: return 3.0792f * y * (3.0f * x2 - y2) * z;
    case Y44p: return y44p;
    case Y44m: return y44m;
    case Y63m: return 1.41685f * y * (3.0f * x2 - y2) * (11.0f * z2 - 3.0f) * z;
    case Y64p: return 0.81675f * y44p * (11.0f * z2 - 1.0f);
    case Y64m: return 0.81675f * y44m * (11.0f * z2 - 1.0f);
    case Y66p: return (x2 - y2) * (x2 * x2 - 14.0f * x2 * y2 + y2 * y2);
    case Y66m: return 2.0f * x * y * (3.0f * x2 * x2 - 10.0f * x2 * y2 + 3.0f * y2 * y2);
    case K00: return 1.0f;
    case K41: return 2.5f * q4 - 1.5f;
    case K61: return 21.65625f * q6 + 8.4375f - 29.53125f * q4;
    case K62: return 10.392304f * ((x2 * x2 - z2 * z2) * y2 + (z2 * z2 - y2 * y2) * x2 + (y2 * y2 - x2 * x2) * z2);
    case K81: {
      const float q8 = x2 * x2 * x2 * x2 + y2 * y2 * y2 * y2 + z2 * z2 * z2 * z2;
      return (97.5f * q8 - 17.5f - 182.0f * q6 + 105.0f * q4) / 3.0f;
    }
  }
  return 0.0f;
}

// The functions of a strain harmonic code (the size codes map onto them) at
// the unit vector of (h, k, l); the count, 0 for a code without functions.
int harmonic_terms(int code, const Control_File_Model& m, int phase, float h, float k, float l, float M,
                   std::array<float, 15>& t) {
  const auto X = TELK_Crystal_Metrics::Cart_Vector("r", {h, k, l}, m.Phase(phase).Cell_Rec);
  // Dividing by the root of M = 1/d^2 brings the Cartesian vector to unit length. With M not above
  // zero the vector becomes (0, 0, 0), for which Y00 still returns 1.
  const float r = M > 0.0f ? 1.0f / std::sqrt(M) : 0.0f;
  float x = X[0] * r, y = X[1] * r, z = X[2] * r;
  // Nine entries hold the longest list below, that of codes 2 and -2. A longer list needs a larger
  // array, as the lambda does not check the bound.
  std::array<Harm, 9> fs{};
  int n = 0;
  auto use = [&](std::initializer_list<Harm> l) {
    for (Harm f : l) fs[static_cast<std::size_t>(n++)] = f;
  };
  switch (code) {
    case 1: use({Y00, Y20, Y21p, Y21m, Y22p, Y22m}); break;
    case 2: case -2: use({Y00, Y20, Y22p, Y22m, Y40, Y42p, Y42m, Y44p, Y44m}); break;
    case 3: use({Y00, Y20, Y22p, Y40, Y42p, Y44p}); break;
    case 4: use({Y00, Y20, Y40, Y44p, Y44m, Y60, Y64p, Y64m}); break;
    case 5: use({Y00, Y20, Y40, Y44p, Y60, Y64p}); break;
    case 6: case 8: use({Y00, Y20, Y40, Y43p, Y43m}); break;
    case 7: case 9: case 10: use({Y00, Y20, Y40, Y43m, Y60, Y63m, Y66p}); break;
    case 11: use({Y00, Y20, Y40, Y60, Y66p, Y66m}); break;
    case 12: use({Y00, Y20, Y40, Y60, Y66p}); break;
    case 13: use({K00, K41, K61, K62, K81}); break;
    case 14: use({K00, K41, K61, K81}); break;
    default: return 0;
  }
  // b unique: y is the polar axis and (z, x) the plane.
  if (code == 2) {
    // The old x and y are saved because the next line overwrites x before y takes its value. A
    // vector along b, (0, 1, 0), becomes (0, 0, 1), where Y20 is 1.
    const float xs = x, ys = y;
    x = z, y = xs, z = ys;
  }
  for (int i = 0; i < n; ++i) t[static_cast<std::size_t>(i)] = harmonic(fs[static_cast<std::size_t>(i)], x, y, z);
  return n;
}

// Scale from the strain parameters to the units of the pattern, chosen by Uni. An unknown Uni
// gives 0, which removes the strain term except in simple model 9, which does not use this factor.
float strain_unit(const Run_Model::Pattern_Record& p) {
  switch (p.Uni) {
    case 0: return 0.00018203743f;
    case 1: return 2.5e-9f * p.Dtt1_Eff * p.Dtt1_Eff;
    case 2: return 1e-8f * p.Dtt1_Eff;
    default: return 0.0f;
  }
}

// Str 0: the simple hkl-dependent models.
float simple_strain(const Control_File_Model& m, int pattern, int phase, float h, float k, float l, float M,
                    const Metric_Coeffs& g, float H, Derivs* d) {
  auto s = [&](int i) { return slot(m, phase, pattern, 17 + i); };
  const auto c = cell_of(m, phase, pattern);
  const float a = c[0], b = c[1], cc = c[2], gam = c[5] * deg;
  // Division by M squared cancels the fourth power of the indices in the numerators: doubling h, k
  // and l multiplies both by 16, so the strain ratio is the same for all orders of a reflection. M
  // has to be positive here.
  const float Hm = H / (M * M);
  const int model = m.Phase(phase).Strain_Model;
  const float s1 = s(1), s2 = s(2), s3 = s(3), s4 = s(4), s5 = s(5), s6 = s(6), s7 = s(7), s8 = s(8);
  const float h2 = h * h, k2 = k * k, l2 = l * l;
  // One-parameter form H (s1 A)^2, where A carries the dependence on direction. Its derivative is
  // proportional to s1, so a fit gets no slope for s1 from a start at 0.
  auto one = [&](float A) {
    put(d, 1, 2.0f * H * A * A * s1);
    return H * (s1 * A) * (s1 * A);
  };
  switch (model) {
    // The factor vanishes for h = k. With a = 4, (2 0 0) has M = 0.25 and A = 2 * 4 / (16 * 0.25)
    // = 2.
    case 1: return one(2.0f * std::fabs(h2 - k2) / (a * a * M));
    case 2: return one(2.0f * h2 / (a * a * M));
    case 3: {
      const float A = std::fabs(h + k) / (a * std::cos(0.5f * gam));
      return one(A * A / (2.0f * M));
    }
    case 4: {
      // A1 and A2 follow the two diagonals of the a, b plane. With a = b = 4 and gamma = 90, (1 1
      // 0) has A2 = 0, A1^4 = 0.25 and 16 M^2 = 0.25, so the result is H s1^2 and s2 plays no
      // part.
      const float A1 = std::fabs(h + k) / (a * std::cos(0.5f * gam)), A2 = std::fabs(h - k) / (b * std::sin(0.5f * gam));
      const float a14 = A1 * A1 * A1 * A1, a24 = A2 * A2 * A2 * A2, f = H / (16.0f * M * M);
      put(d, 1, 2.0f * f * s1 * a14);
      put(d, 2, 2.0f * f * s2 * a24);
      return f * (s1 * s1 * a14 + s2 * s2 * a24);
    }
    case 5: {
      // s1 and s2 are spreads along the two axes and s3 is their correlation. With s3 = 1 the
      // bracket is the square of s1 u2 + s2 w2, with s3 = -1 the square of their difference.
      const float u2 = h2 / (a * a), w2 = k2 / (b * b), f = 4.0f * Hm;
      put(d, 1, f * (2.0f * s1 * u2 * u2 + 2.0f * s2 * s3 * u2 * w2));
      put(d, 2, f * (2.0f * s1 * s3 * u2 * w2 + 2.0f * s2 * w2 * w2));
      put(d, 3, f * 2.0f * s1 * s2 * u2 * w2);
      return f * (s1 * s1 * u2 * u2 + 2.0f * s1 * s2 * s3 * u2 * w2 + s2 * s2 * w2 * w2);
    }
    case 6: {
      // The same kind of sum over three axes with fixed correlations: +1 between s1 and s3, -1
      // between s1 and s2, none between s2 and s3. The derivatives below repeat these signs and
      // must change with them.
      const float u2 = h2 / (a * a), w2 = k2 / (b * b), v2 = l2 / (cc * cc), f = 4.0f * Hm;
      put(d, 1, f * (2.0f * s1 * u2 * u2 + 2.0f * s3 * u2 * v2 - 2.0f * s2 * u2 * w2));
      put(d, 2, f * (2.0f * s2 * w2 * w2 - 2.0f * s1 * u2 * w2));
      put(d, 3, f * (2.0f * s3 * v2 * v2 + 2.0f * s1 * u2 * v2));
      return f * (s1 * s1 * u2 * u2 + s2 * s2 * w2 * w2 + s3 * s3 * v2 * v2 + 2.0f * s1 * s3 * u2 * v2 -
                  2.0f * s1 * s2 * u2 * w2);
    }
    case 7: {
      const float cs = cos_to(m.Phase(phase).Strain_Axis, h, k, l, M, g), c2 = cs * cs;
      return one(c2);
    }
    case 8: {
      const float t = h2 + h * k + k2;
      put(d, 1, Hm * (2.0f * s1 * t * t + 2.0f * s2 * s3 * t * l2));
      put(d, 2, Hm * (2.0f * s1 * s3 * t * l2 + 2.0f * s2 * l2 * l2));
      put(d, 3, Hm * 2.0f * s1 * s2 * t * l2);
      return Hm * (s1 * s1 * t * t + 2.0f * s1 * s2 * s3 * t * l2 + s2 * s2 * l2 * l2);
    }
    case 9: {
      // This model is linear in its parameters and takes neither H nor M, so s1 enters the result
      // unscaled. For (0 0 0) the ratios are set to 0 and just s1 remains.
      const float q = h2 + k2 + l2, N = q * q;
      const float t2 = N > 0.0f ? l2 * l2 / N : 0.0f, t3 = N > 0.0f ? (k2 * l2 + h2 * k2) / N : 0.0f,
                  t4 = N > 0.0f ? h2 * k2 / N : 0.0f;
      put(d, 1, 1.0f), put(d, 2, t2), put(d, 3, t3), put(d, 4, t4);
      return s1 + s2 * t2 + s3 * t3 + s4 * t4;
    }
    case 10: {
      // s1 to s3 are the spreads along h, k and l; s4, s5 and s6 couple the pairs (1, 2), (1, 3)
      // and (2, 3). A coupling has a zero derivative while either spread of its pair is 0.
      const float h4 = h2 * h2, k4 = k2 * k2, l4 = l2 * l2, hk = h2 * k2, hl = h2 * l2, kl = k2 * l2;
      put(d, 1, Hm * (2.0f * s1 * h4 + 2.0f * s4 * s2 * hk + 2.0f * s5 * s3 * hl));
      put(d, 2, Hm * (2.0f * s2 * k4 + 2.0f * s4 * s1 * hk + 2.0f * s6 * s3 * kl));
      put(d, 3, Hm * (2.0f * s3 * l4 + 2.0f * s5 * s1 * hl + 2.0f * s6 * s2 * kl));
      put(d, 4, Hm * 2.0f * s1 * s2 * hk);
      put(d, 5, Hm * 2.0f * s1 * s3 * hl);
      put(d, 6, Hm * 2.0f * s2 * s3 * kl);
      return Hm * (s1 * s1 * h4 + s2 * s2 * k4 + s3 * s3 * l4 + 2.0f * s4 * s1 * s2 * hk + 2.0f * s5 * s1 * s3 * hl +
                   2.0f * s6 * s2 * s3 * kl);
    }
    case 11: {
      // Model 10 with a further spread s4 on h^2 k^2, which moves the pair couplings to s5, s6 and
      // s7. s8 couples s3 with s4 through h k l^2, the one term here that changes sign with h or
      // k.
      const float h4 = h2 * h2, k4 = k2 * k2, l4 = l2 * l2, hk = h2 * k2, hl = h2 * l2, kl = k2 * l2, x = h * k * l2;
      put(d, 1, Hm * (2.0f * s1 * h4 + 2.0f * s5 * s2 * hk + 2.0f * s6 * s3 * hl));
      put(d, 2, Hm * (2.0f * s2 * k4 + 2.0f * s5 * s1 * hk + 2.0f * s7 * s3 * kl));
      put(d, 3, Hm * (2.0f * s3 * l4 + 2.0f * s6 * s1 * hl + 2.0f * s7 * s2 * kl + 2.0f * s8 * s4 * x));
      put(d, 4, Hm * (2.0f * s4 * hk + 2.0f * s8 * s3 * x));
      put(d, 5, Hm * 2.0f * s1 * s2 * hk);
      put(d, 6, Hm * 2.0f * s1 * s3 * hl);
      put(d, 7, Hm * 2.0f * s2 * s3 * kl);
      put(d, 8, Hm * 2.0f * s3 * s4 * x);
      return Hm * (s1 * s1 * h4 + s2 * s2 * k4 + s3 * s3 * l4 + s4 * s4 * hk + 2.0f * s5 * s1 * s2 * hk +
                   2.0f * s6 * s1 * s3 * hl + 2.0f * s7 * s2 * s3 * kl + 2.0f * s8 * s3 * s4 * x);
    }
    default: return 0.0f;
  }
}

// Spreads of the cell parameters propagated to 1/d^2.
float cell_strain(const Control_File_Model& m, int pattern, int phase, float h, float k, float l, float M, float H,
                  Derivs* d) {
  auto s = [&](int i) { return slot(m, phase, pattern, 17 + i); };
  const auto c = cell_of(m, phase, pattern);
  const int laue = m.Phase(phase).Laue;
  std::array<float, 4> dp{}, sig{};
  int n = 0;
  // For four cell parameters the pairs run (0,1), (0,2), (0,3), (1,2), (1,3), (2,3), the order in
  // which the double loop below advances q. The hexagonal case has the single pair (0,1).
  std::array<int, 6> angle_slot{};  // pair (i, j), i < j, in order: parameter number
  if (laue >= 6 && laue <= 12) {
    n = 2;
    // Derivative with respect to a of 1/d^2 = 4/3 (h^2 + hk + k^2) / a^2 + l^2 / c^2; the next
    // line is the one for c.
    dp[0] = -(8.0f / 3.0f) * (h * h + h * k + k * k) / (c[0] * c[0] * c[0]);
    dp[1] = -2.0f * l * l / (c[2] * c[2] * c[2]);
    sig = {s(1), s(2)};
    angle_slot[0] = 3;
  } else {
    n = 4;
    // Other Laue codes use the monoclinic 1/d^2 in a, b, c and beta; alpha and gamma do not enter.
    // At beta = 90 the cosine terms vanish and the three length derivatives become the
    // orthorhombic ones.
    const float a = c[0], b = c[1], cc = c[2], be = c[4] * deg, cb = std::cos(be), sb = std::sin(be);
    const float s2b = sb * sb;
    dp[0] = (-2.0f * h * h / (a * a * a) + 2.0f * h * l * cb / (a * a * cc)) / s2b;
    dp[1] = -2.0f * k * k / (b * b * b);
    dp[2] = (-2.0f * l * l / (cc * cc * cc) + 2.0f * h * l * cb / (a * cc * cc)) / s2b;
    // Derivative with respect to beta; the factor deg makes it per degree, so the fourth spread is
    // in degrees.
    dp[3] = deg * 2.0f * ((k * k / (b * b) - M) * cb + h * l / (a * cc)) / sb;
    sig = {s(1), s(2), s(3), s(4)};
    angle_slot = {5, 6, 7, 8, 9, 10};
  }
  const float f = H / (M * M);
  std::array<float, 4> u{};  // sigma_i dp_i
  for (int i = 0; i < n; ++i) u[static_cast<std::size_t>(i)] = sig[static_cast<std::size_t>(i)] * dp[static_cast<std::size_t>(i)];
  // Gathered for the derivatives, since the slope of V with respect to sigma_i is 2 dp_i (u_i +
  // cross_i). With u = (2, 3) and rho = 0.5, V = 4 + 9 + 6 = 19 and cross = (1.5, 1).
  std::array<float, 4> cross{};  // sum_j rho_ij u_j
  float V = 0.0f;
  int q = 0;
  for (int i = 0; i < n; ++i) {
    V += u[static_cast<std::size_t>(i)] * u[static_cast<std::size_t>(i)];
    for (int j = i + 1; j < n; ++j, ++q) {
      const int ps = angle_slot[static_cast<std::size_t>(q)];
      // The refined quantity is an angle in degrees whose sine is the correlation, so rho stays
      // within -1 and 1 whatever shift is applied: 30 gives 0.5 and 90 gives 1.
      const float phi = s(ps) * deg, rho = std::sin(phi);
      const auto ui = u[static_cast<std::size_t>(i)], uj = u[static_cast<std::size_t>(j)];
      V += 2.0f * rho * ui * uj;
      cross[static_cast<std::size_t>(i)] += rho * uj;
      cross[static_cast<std::size_t>(j)] += rho * ui;
      put(d, ps, 2.0f * f * ui * uj * std::cos(phi) * deg);
    }
  }
  // Needs the finished cross sums, so it cannot move into the pair loop.
  for (int i = 0; i < n; ++i)
    put(d, i + 1, 2.0f * f * dp[static_cast<std::size_t>(i)] * (u[static_cast<std::size_t>(i)] + cross[static_cast<std::size_t>(i)]));
  return f * V;
}

}  // namespace

// Slots 6 to 11 are the coefficients of 1/d^2 in the order h^2, k^2, l^2, kl, hl, hk, which cos_to
// relies on.
Metric_Coeffs Phase_Metric(const Control_File_Model& m, int phase, int pattern) {
  const auto& s = m.In_Pattern(phase, pattern).Slots;
  return {s.Par(6), s.Par(7), s.Par(8), s.Par(9), s.Par(10), s.Par(11)};
}

// Str picks the family and Strain_Model the form within it. Whatever the first three branches do
// not take ends in cell_strain, including Str 1 with a code outside the quartic list, such as 0.
void STRAIN(const Control_File_Model& m, int pattern, int /*reflection*/, float h, float k, float l, int phase,
            float& T, float M, const Metric_Coeffs& metric, Derivs* derivs) {
  // The branches write just the parameters they use, so without the clearing the rest would keep
  // values from an earlier reflection.
  if (derivs) derivs->fill(0.0f);
  T = 0.0f;
  const auto& ph = m.Phase(phase);
  const float H = strain_unit(m.Pattern(pattern));
  const int sm = ph.Strain_Model;
  auto s = [&](int i) { return slot(m, phase, pattern, 17 + i); };
  if (ph.Str == 0) {
    T = simple_strain(m, pattern, phase, h, k, l, M, metric, H, derivs);
  } else if (ph.Str == 1 && (sm == -2 || (sm >= 1 && sm <= 14))) {
    std::array<float, 15> t{};
    const int n = quartic_terms(sm, h, k, l, t);
    const float f = H / (M * M);
    for (int i = 0; i < n; ++i) {
      T += s(i + 1) * t[static_cast<std::size_t>(i)];
      put(derivs, i + 1, f * t[static_cast<std::size_t>(i)]);
    }
    // The sum is scaled once after the loop, while the derivatives already carry f. The form is
    // linear, so negative coefficients can make T negative.
    T *= f;
  } else if (ph.Str == 4) {
    std::array<float, 15> Y{};
    const int n = (sm == 0 || sm == -1) ? 0 : harmonic_terms(sm, m, phase, h, k, l, M, Y);
    float W = 0.0f;
    for (int i = 0; i < n; ++i) W += s(i + 1) * Y[static_cast<std::size_t>(i)];
    // A separate loop because the derivative of H W^2 needs the complete sum W. The square keeps
    // the term from going negative, but it also makes these derivatives zero while W is 0.
    for (int i = 0; i < n; ++i) put(derivs, i + 1, 2.0f * H * W * Y[static_cast<std::size_t>(i)]);
    T = H * W * W;
  } else {
    T = cell_strain(m, pattern, phase, h, k, l, M, H, derivs);
  }
}

// S is linear in the size parameters, so a derivative is simply the factor beside its parameter.
// The general tensor is tested first, then the code ranges; the order matters, as code 30 would
// otherwise fall into the isotropic range test.
void Size_Broadening(const Control_File_Model& m, int pattern, int reflection, int w, float h, float k, float l,
                     int phase, float& S, float M, const Metric_Coeffs& metric, Derivs* derivs) {
  if (derivs) derivs->fill(0.0f);
  S = 0.0f;
  const auto& p = m.Pattern(pattern);
  const auto& ph = m.Phase(phase);
  auto par = [&](int i) { return slot(m, phase, pattern, 50 + i); };
  float t = 0.0f;
  switch (p.Uni) {
    // The factor depends on wavelength, so component 2 of a doublet takes the second wavelength
    // and other components the first.
    case 0: t = 0.036475625f * p.Lambda[static_cast<std::size_t>(w == 2 ? 1 : 0)]; break;
    case 1: case 2: t = 0.00063661975f * p.Dtt1_Eff; break;
    default: break;
  }
  const int sm = ph.Size_Model;
  auto single = [&](float f) {
    S = par(1) * f;
    put(derivs, 1, f);
  };
  if (ph.Str == 2 || ph.Str == 3 || sm == 30) {
    const float f = M > 0.0f ? t / M : 0.0f;
    // Six-term quadratic form, with the off-diagonal products doubled. For (1 1 0) of a cubic cell
    // with a = 4, M is 0.125 and S = 8 t (par 1 + par 2 + 2 par 6).
    const std::array<float, 6> q{h * h, k * k, l * l, 2.0f * k * l, 2.0f * h * l, 2.0f * h * k};
    for (int i = 0; i < 6; ++i) {
      S += par(i + 1) * f * q[static_cast<std::size_t>(i)];
      put(derivs, i + 1, f * q[static_cast<std::size_t>(i)]);
    }
    return;
  }
  if (sm == 0) return;
  // These codes have no selection rule, so the first parameter applies to every reflection alike.
  if (sm < -14 || sm > 22 || (sm >= -13 && sm <= -10)) return single(t);
  const int H = nint(h), K = nint(k), L = nint(l);
  if (sm == 1 || sm == -1) {
    const float c = cos_to(ph.Platelet_Axis, h, k, l, M, metric);
    // Without this exit a missing axis would give c = 0, and code -1 would then apply the full
    // broadening to all reflections.
    if (ph.Platelet_Axis[3] <= 0.0f) return;
    // Code 1 follows the cosine to the axis, code -1 the sine: c = 0.6 gives 0.6 t or 0.8 t. The
    // absolute value under the root covers a c^2 rounded slightly above 1.
    return single(sm == 1 ? t * std::fabs(c) : t * std::sqrt(std::fabs(1.0f - c * c)));
  }
  if (sm >= -9 && sm <= -2) {
    // A line with n1 = n2 = n3 = 0 selects nothing, wherever it stands.
    const int lines = std::min<int>(-sm, static_cast<int>(ph.Size_Cond.size()));
    // The first matching line wins and its place in the list is its parameter number, so skipped
    // lines keep the numbering of later ones.
    for (int i = 1; i <= lines; ++i) {
      const auto& n = ph.Size_Cond[static_cast<std::size_t>(i - 1)];
      if (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f) continue;
      if (static_cast<std::size_t>(i - 1) < ph.Size_Add_Cond.size()) {
        const auto& c = ph.Size_Add_Cond[static_cast<std::size_t>(i - 1)];
        // Optional sign condition, written as 1, 2, 3 with the signs wanted for h, k and l, or 0
        // for a zero index. For example (1, -2, 0) admits h > 0, k < 0, l = 0; three zeros set no
        // condition.
        if ((c[0] != 0 || c[1] != 0 || c[2] != 0) && (c[0] != sgn(H) || c[1] != 2 * sgn(K) || c[2] != 3 * sgn(L))) continue;
      }
      // The line reads n1 h + n2 k + n3 l = n4 n + n5, so (0 0 1 2 0) selects even l. The sum is
      // rounded after adding, which allows for fractional indices.
      const int mm = nint(n[0] * h + n[1] * k + n[2] * l), N4 = nint(n[3]), N5 = nint(n[4]);
      if ((N4 == N5 && mm == 0) || multiple(mm, N4, N5)) {
        S = par(i) * t;
        put(derivs, i, t);
        return;
      }
    }
    return;
  }
  if (sm >= 15 && sm <= 22) {
    // Codes 15 to 22 map to harmonic codes by position: 17 gives 13, the five cubic functions.
    // Unlike in STRAIN the sum is not squared.
    static constexpr std::array<int, 8> code{2, 7, 13, 3, 11, 6, 4, 1};
    std::array<float, 15> Y{};
    const int n = harmonic_terms(code[static_cast<std::size_t>(sm - 15)], m, phase, h, k, l, M, Y);
    for (int i = 0; i < n; ++i) {
      S += t * par(i + 1) * Y[static_cast<std::size_t>(i)];
      put(derivs, i + 1, t * Y[static_cast<std::size_t>(i)]);
    }
    return;
  }
  bool in = false;
  // Comparing with 0 rather than 1 keeps negative odd indices odd, as -3 % 2 is -1.
  const bool ho = H % 2 != 0, ko = K % 2 != 0, lo = L % 2 != 0;
  switch (sm) {
    case 2: in = H == 0 && K == 0 && L != 0; break;
    case 3: in = H == 0 && K != 0 && L == 0; break;
    case 4: in = H != 0 && K == 0 && L == 0; break;
    case 5: in = H != 0 && K != 0 && L == 0; break;
    case 6: in = H != 0 && K == 0 && L != 0; break;
    case 7: in = H == 0 && K != 0 && L != 0; break;
    case 8: {
      // Selection by the IHKL mark of the reflection row. Patterns count from 1 and rows from 0;
      // an index outside the list selects nothing.
      const auto& rows = m.Reflections;
      in = static_cast<std::size_t>(pattern) <= rows.size() && reflection >= 0 &&
           static_cast<std::size_t>(reflection) < rows[static_cast<std::size_t>(pattern - 1)].Rows.size() &&
           rows[static_cast<std::size_t>(pattern - 1)].Rows[static_cast<std::size_t>(reflection)].IHKL != 0;
      break;
    }
    case 9: in = ho && ko; break;
    case 10: in = K == 0 && (H + L) % 2 == 0; break;
    case 11: in = H != K; break;
    case 12: in = ho; break;
    case 13: in = !ho && ko; break;
    case 14: in = (ho || ko) && lo; break;
    // Selects mixed parity: (2 1 0) is in, while (1 1 1) and (2 0 0) are out.
    case -14: in = !(ho == ko && ko == lo); break;
    default: break;
  }
  if (in) single(t);
}

// The pattern number counts from 1 and r from 0, and both must be in range, since the row is read
// without a check. Q is 1/d^2 of the reflection.
Reflection_Terms Evaluate(const Control_File_Model& m, int pattern, int r, float tan_theta, float Q) {
  Reflection_Terms t;
  const auto& row = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows[static_cast<std::size_t>(r)];
  const int ph = row.Phase;
  // Set before the early return, so phases without models of this kind get it too.
  t.Xi = m.In_Pattern(ph, pattern).Slots.Par(33);
  const auto& p = m.Phase(ph);
  // With these four codes at 0 the three functions below would all yield zero, so the shortcut
  // just saves their cost.
  if (p.Str == 0 && p.Strain_Model == 0 && p.Size_Model == 0 && p.ModS == 0) return t;  // no hkl-dependent terms
  const auto g = Phase_Metric(m, ph, pattern);
  const auto& h = row.H_Eff;
  STRAIN(m, pattern, r, h[0], h[1], h[2], ph, t.Strain, Q, g, &t.dStrain);
  Size_Broadening(m, pattern, r, row.Component, h[0], h[1], h[2], ph, t.Size, Q, g, &t.dSize);
  Reflection_Shift(m, pattern, r, row.Component, h[0], h[1], h[2], ph, tan_theta, t.Shift, Q, g, &t.dShift);
  return t;
}

// Gives the slot behind derivative number i of Reflection_Shift, or 0 when there is none; the two
// must change together. In the general forms i = 1 to 6 are the quadratic terms at slots 64 to 69
// and i = 7 to 21 the quartic ones at 70 to 84.
int Shift_Parameter_Slot(int ModS, int i) {
  if (i < 1 || i > 21) return 0;
  if (ModS == 1 || ModS == -1 || ModS == 2) return i == 1 ? 38 : 0;
  if (ModS == 0) return 0;
  return 63 + i;
}

void Reflection_Shift(const Control_File_Model& m, int pattern, int reflection, int w, float h, float k, float l,
                      int phase, float a, float& Dx, float M, const Metric_Coeffs& metric, Derivs* derivs) {
  if (derivs) derivs->fill(0.0f);
  Dx = 0.0f;
  const auto& p = m.Pattern(pattern);
  const auto& ph = m.Phase(phase);
  const int ms = ph.ModS;
  if (ms == 0) return;
  auto par = [&](int s) { return slot(m, phase, pattern, s); };
  // Scale used by the condition lines and the general forms. The axis models and model 2 do not
  // use it, so their slot 38 value acts directly.
  float e = 0.0f;
  switch (p.Uni) {
    case 0: e = M > 0.0f ? 0.01f * 2.0f * a / M : 0.0f; break;
    case 1: e = M > 0.0f ? -0.01f * a * p.Dtt1_Eff / M : 0.0f; break;
    case 2: e = a != 0.0f ? 0.01f * 0.5f * p.Dtt1_Eff / a : 0.0f; break;
    default: break;
  }
  if (ms == 1 || ms == -1) {
    if (ph.Shift_Axis[3] <= 0.0f) return;
    const float cs = cos_to(ph.Shift_Axis, h, k, l, M, metric);
    const float c = ms == 1 ? std::fabs(cs) : std::sqrt(std::fabs(1.0f - cs * cs));
    Dx = par(38) * c;
    put(derivs, 1, c);
    return;
  }
  if (ms == 2) {
    const float lam = p.Lambda[static_cast<std::size_t>(w == 2 ? 1 : 0)];
    // By Bragg's law this is sin^2 theta, and T below is tan theta: a wavelength of 2 with M = 0.5
    // gives s = 0.5 and T = 1. The test against 1 avoids a division by zero.
    const float s = 0.25f * M * lam * lam;
    const float T = s != 1.0f ? std::sqrt(std::fabs(s / (1.0f - s))) : 0.0f;
    float coeff = 0.0f;
    if (static_cast<std::size_t>(pattern) <= m.Reflections.size()) {
      const auto& rows = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows;
      if (reflection >= 0 && static_cast<std::size_t>(reflection) < rows.size())
        coeff = rows[static_cast<std::size_t>(reflection)].Shift_Coeff;
    }
    Dx = par(38) * T * coeff;
    put(derivs, 1, T * coeff);
    return;
  }
  if (ms >= -10 && ms <= -2) {
    const int lines = std::min<int>(-ms, static_cast<int>(ph.Shift_Cond.size()));
    for (int i = 1; i <= lines; ++i) {
      const auto& n = ph.Shift_Cond[static_cast<std::size_t>(i - 1)];
      if (n[0] == 0 && n[1] == 0 && n[2] == 0) continue;
      const int mm = nint(static_cast<float>(n[0]) * h + static_cast<float>(n[1]) * k + static_cast<float>(n[2]) * l);
      if (n[3] == n[4]) {
        if (mm != 0 && !multiple(mm, n[3], n[4])) continue;
      } else if (mm == 0) {
        // With n4 and n5 different, a zero index sum ends the search without a shift, and later
        // lines are not tried. For (0 0 1 3 1), l = 0 stops here, l = 4 matches and l = 2 goes on
        // to the next line.
        return;
      } else if (!multiple(mm, n[3], n[4])) {
        continue;
      }
      Dx = e * par(63 + i);
      put(derivs, i, e);
      return;
    }
    return;
  }
  if (ms == -102 || (ms >= 101 && ms <= 114)) {
    // 101 to 114 become codes 1 to 14 and -102 becomes -2, the codes both term functions take.
    const int code = ms == -102 ? -2 : ms - 100;
    std::array<float, 15> t{};
    const int n2 = quadratic_terms(code, h, k, l, t);
    for (int i = 0; i < n2; ++i) {
      Dx += par(64 + i) * t[static_cast<std::size_t>(i)];
      put(derivs, i + 1, e * t[static_cast<std::size_t>(i)]);
    }
    // Refills t, so the quadratic loop has to be finished. The quartic block starts at slot 70
    // however few quadratic terms there are: code 3 uses slots 64 to 66 and then 70 to 75.
    const int n4 = quartic_terms(code, h, k, l, t);
    for (int i = 0; i < n4; ++i) {
      Dx += par(70 + i) * t[static_cast<std::size_t>(i)];
      put(derivs, 7 + i, e * t[static_cast<std::size_t>(i)]);
    }
    Dx *= e;
  }
}

}  // namespace Line_Broadening
