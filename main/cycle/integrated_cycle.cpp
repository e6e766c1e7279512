/*
 * Computes the calculated intensity, weight and residual of the observations of phases fitted to
 * integrated intensities, feeds the normal equations and turns the results into agreement factors.
 * Integrated_Pass walks the phases of a pattern. Row by row it adds H F^2 c y, and the lambda/2
 * companion if there is one, to a running sum Ic and its derivative vector, and closes the sum
 * into an observation when the row's FOBS allows it. A phase that needs values alone goes through
 * value_rows instead, which must give the same numbers. Results lie in Work, indexed by the
 * 0-based row of the reflection table. The order of calls is the pass, then Agreement_Sums with
 * the same Work, then the report functions, which read the sums left in each phase's Int_Set.
 */
#include "main/cycle/integrated_cycle.h"
#include "main/cycle/integrated_cycle_steps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <ostream>

#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/cycle/laue_corrections.h"
#include "main/kernels/magnetic_kernels.h"
#include "main/kernels/multipolar_kernel.h"

namespace Integrated_Cycle {

namespace {

namespace fio = fortran_io;
namespace RU = TELK_Reflections_Utilities;
using Run_Model::Reflection_Row;

float slot_value(const Run_Model::Phase_Pattern_Record& pp, int slot) { return pp.Slots.Par(slot); }

// Parameter number (0: not refined) and multiplier of a slot.
int slot_number(const Run_Model::Phase_Pattern_Record& pp, int slot) { return pp.Slots.Num(slot); }

// Parameter numbers are 1-based and the vector is 0-based, so number 1 goes to d[0]. Number 0 (not
// refined) and numbers beyond the vector are dropped, which also makes the call a no-op on an
// empty vector. Contributions add up, so several slots may share one parameter number.
void add(std::vector<float>& d, int num, float v) {
  if (num >= 1 && num <= static_cast<int>(d.size())) d[static_cast<std::size_t>(num - 1)] += v;
}

// The scale of an observation of group or domain k and its derivatives with
// respect to the refined scale and fractions (each times its multiplier).
struct Scale {
  float H = 1.0f;
  int n = 0;
  int num[24];  // the first n set
  float dH[24];
  // Unrefined parameters are not stored, so n counts just the entries to be read; those from n on
  // are uninitialised. Twenty-four places suffice for the largest case, the last of 24 domains:
  // the common scale and 23 fractions.
  void push(int p, float d) {
    if (p >= 1 && n < 24) num[n] = p, dH[n] = d, ++n;
  }
};

}  // namespace

// The slots of groups are not contiguous: groups 2 to 5 keep their number, 6 goes to 12, 7 to 21
// go to 20 to 34, and 22 to 24 go to 36 to 38. The jumps keep clear of slots 13 to 18, read as
// extinction parameters, and of slot 35, the lambda/2 fraction. Groups below 1 take slot 1, those
// above 24 take slot 38.
int Scale_Slot(int k) {
  if (k <= 1) return 1;
  if (k <= 5) return k;
  if (k == 6) return 12;
  if (k <= 21) return k + 13;
  return std::min(k, 24) + 14;
}

namespace {

// Without domains group k takes the scale of its slot; with Nd domains the
// scale s0 times fraction fr(d), fr(Nd) = 1 - the others.
Scale scale_of(const Run_Model::Phase_Pattern_Record& pp, int n_domains, int k) {
  Scale sc;
  // Without domains the scale is linear in its own slot, so its derivative is just that slot's
  // multiplier.
  if (n_domains == 0) {
    const int slot = Scale_Slot(k);
    sc.H = slot_value(pp, slot);
    sc.push(slot_number(pp, slot), pp.Slots.Code(slot));
    return sc;
  }
  const int Nd = std::clamp(n_domains, 1, 24);
  // A group number beyond the domain count is taken as the last domain, and one below 1 as the
  // first, so the slots read below stay in range.
  const int d = std::clamp(k, 1, Nd);
  float sum = 0.0f;
  // Fraction i is stored in the slot of group i + 1, because slot 1 holds the common scale s0. The
  // sum runs over the Nd - 1 independent fractions. With Nd = 3, s0 = 2 and fractions 0.5 and 0.3,
  // domain 3 gets fr = 0.2 and H = 0.4.
  for (int i = 1; i < Nd; ++i) sum += slot_value(pp, Scale_Slot(i + 1));
  const float s0 = slot_value(pp, 1);
  const float fr = d == Nd ? 1.0f - sum : slot_value(pp, Scale_Slot(d + 1));
  sc.H = s0 * fr;
  sc.push(slot_number(pp, 1), fr * pp.Slots.Code(1));
  if (d == Nd) {
    // The last fraction falls when another one rises, so H of the last domain depends on every
    // independent fraction with derivative -s0: -2 for each in the example above. Any other domain
    // depends on its own fraction alone, with +s0.
    for (int i = 1; i < Nd; ++i) sc.push(slot_number(pp, Scale_Slot(i + 1)), -s0 * pp.Slots.Code(Scale_Slot(i + 1)));
  } else {
    sc.push(slot_number(pp, Scale_Slot(d + 1)), s0 * pp.Slots.Code(Scale_Slot(d + 1)));
  }
  return sc;
}

}  // namespace

// The pattern weight is replaced by 1 as soon as Any_Domains is set. The agreement factors divide
// by this same value, so both must take it from here.
float Observation_Pattern_Weight(const Control_File_Model& m, int pattern) {
  return m.Any_Domains != 0 ? 1.0f : m.Pattern(pattern).W_PAT;
}

float Laue_Factor(const Run_Model::Pattern_Record& p, const Run_Model::Reflection_Row& row, float lam) {
  return Laue_Corrections::Evaluate(p, row, lam).Total();
}

// A simulation (Cry 4) treats each contributing phase as integrated whatever its Irf. The same
// condition is written out in Integrated_Pass, in Observed_Calculated_Ratios, in Agreement_Sums
// and in reported(); a change here has to be made there too, or phases would be summed that were
// not calculated.
bool Integrated_Phase(const Control_File_Model& m, int pattern, int phase) {
  const auto& pp = m.In_Pattern(phase, pattern);
  return (std::abs(pp.Irf) == 4 || m.Cry == 4) && pp.Phase_Contrib != 0;
}

bool Has_Integrated_Phases(const Control_File_Model& m, int pattern) {
  for (int n = 1; n <= m.Phase_Count(); ++n)
    if (Integrated_Phase(m, pattern, n)) return true;
  return false;
}

// The pattern's own Int flag decides first. Otherwise at least one integrated phase is needed, and
// with Cry = 0 a single contributing phase of another kind makes the answer false: an Irf 4 phase
// beside a profile phase leaves the pattern a profile one.
bool Is_Integrated(const Control_File_Model& m, int pattern) {
  if (m.Pattern(pattern).Int) return true;
  if (!Has_Integrated_Phases(m, pattern)) return false;
  if (m.Cry != 0) return true;
  // A profile pattern: integrated only when no phase is fitted to the profile.
  for (int n = 1; n <= m.Phase_Count(); ++n)
    if (m.In_Pattern(n, pattern).Phase_Contrib != 0 && !Integrated_Phase(m, pattern, n)) return false;
  return true;
}

// Evaluates y = 1 / sqrt(1 + 2x + A x^2 / (1 + B x)) with x = K P q b / T, where b damps x
// according to rho and the chosen form. record holds K, T, A, B in that order, and T divides, so
// it must not be zero. A type other than 1 or 2 leaves b = 0, hence x = 0 and y = 1. Null
// derivative pointers are skipped.
float Extinction_Mosaic(float P, const float record[4], float q, float rho, int type, float* dy_dq, float* dy_drho,
                        float* dy_dP) {
  const float K = record[0], T = record[1], A = record[2], B = record[3];
  const float hp = 1.5f * q / T;
  float b = 0.0f, a = 0.0f;
  if (type == 1) {
    b = 1.0f / std::sqrt(1.0f + hp * hp / (2.0f * rho * rho));
    // a is chosen so that hp b' = -hp b^2 a for both forms, which lets the derivatives below be
    // written once. For type 1 with hp = 1 and rho = 1, b = 0.816 and a = 0.408, so hp b a = 1/3.
    a = hp * b / (2.0f * rho * rho);
  } else if (type == 2) {
    b = 1.0f / (1.0f + hp / (1.5f * rho));
    a = 1.0f / (1.5f * rho);
  }
  const float x = (K * P / 1.5f) * hp * b;
  const float D = 1.0f + 2.0f * x + A * x * x / (1.0f + B * x);
  const float y = 1.0f / std::sqrt(D);
  // This is -y^3 / 2 times dD/dx, with the factor 2 of dD/dx already cancelled. At x = 0 it is -1,
  // the slope of 1 / sqrt(1 + 2x).
  const float dydx = -y * y * y * (1.0f + A * x * (1.0f + 0.5f * B * x) / ((1.0f + B * x) * (1.0f + B * x)));
  // q enters x both directly and through b, and the last bracket is the second effect. In the
  // example with hp b a = 1/3, damping leaves two thirds of the direct slope.
  if (dy_dq) *dy_dq = dydx * (K * P * b / T) * (1.0f - hp * b * a);
  // x depends on rho through b only: dx/drho = x a b h' / rho for both forms.
  if (dy_drho) *dy_drho = rho != 0.0f ? dydx * x * a * b * hp / rho : 0.0f;
  // x is linear in P, so dx/dP = x / P; at P = 0 that would be 0/0, and the equal expression K q b
  // / T is used instead.
  if (dy_dP) *dy_dP = P != 0.0f ? dydx * x / P : dydx * K * q * b / T;
  return y;
}

namespace {

// True when a satellite of the phase carries the factor Nvk (the opposite
// arms given by a negative Nvk counted in one observation).  A Laue set in
// the standard form (no phase with domains) counts them only with
// EFF_MOMENT; every other set for a magnetic phase.
bool counts_both_arms(const Control_File_Model& m, int pattern, const Run_Model::Phase_Record& ph) {
  if (ph.K_Equiv_Flag != "Y") return false;
  if (m.Pattern(pattern).Uni == 10 && m.Any_Domains == 0) return ph.Eff_Moment != 0;
  const int jb = std::abs(ph.Jbt);
  return jb == 1 || jb == 5 || jb == 10 || jb == 15;
}

}  // namespace

// Returns the intensity factor as two parts: c, independent of F2, and y, the extinction, with its
// derivatives by slots 13 to 18 (dy) and by F2. The multipliers of the slots are not included; the
// callers apply them. Early returns keep y = 1 and zero derivatives, but c may already differ from
// 1. unit_extinction must be kept in step with every branch here that can change c or y.
Extinction Extinction_Correction(const Control_File_Model& m, int pattern, int phase, const Reflection_Row& row,
                                 float s2, float lambda, float F2) {
  Extinction e;
  const auto& ph = m.Phase(phase);
  const auto& pp = m.In_Pattern(phase, pattern);
  if (row.IHKL != 0 && counts_both_arms(m, pattern, ph)) e.c = static_cast<float>(ph.Nvk);
  if (pp.Jtyp == -1 && row.REFS[5] > 0.0f) e.c *= row.REFS[5];
  const auto& h = row.H_Eff;
  // Zero indices give s2 = 0 and sin(2 theta) = 0, which divide further down, so such a row leaves
  // here with just its c.
  if (std::abs(h[0]) + std::abs(h[1]) + std::abs(h[2]) <= 1e-5f) return e;
  if (std::abs(pp.ipow) > 1) {
    // For these phases the row's stored REFS[0] replaces c outright, including the factors
    // multiplied in above. Below, the same field serves as K of the mosaic models, so its meaning
    // depends on ipow.
    e.c = row.REFS[0];
    return e;
  }
  const int model = ph.Ext_Model;
  if (model < 1 || model > 4) return e;
  // s2 is (sin(theta)/lambda)^2, so this is sin(theta). With s = 0.5 it is 0.75 at a wavelength of
  // 1.5 and reaches 1 at 2, where the reflection cannot be observed and the warning is raised.
  const float sinth = std::sqrt(std::max(s2, 0.0f)) * lambda;
  // Models 2 and 3 with Jtyp -1 are exempt because they take T = 1 / s2 and do not use the angle;
  // sin2t may then be NaN without effect. The limit itself is refused as well, since sin(2 theta)
  // is zero there.
  if ((model == 1 || model == 4 || pp.Jtyp != -1) && std::abs(sinth) >= 1.0f) {
    e.warn = true;
    return e;
  }
  const float sin2t = std::sin(2.0f * std::asin(sinth));
  const float l3 = lambda * lambda * lambda;
  if (model == 1) {
    const float k = 0.001f * l3 / sin2t;  // x = k F^2
    // A negative parameter is replaced by 1e-5 for this evaluation alone, as the model is const
    // here; Integrated_Pass changes the stored parameter before its rows. With E1 = 3 and x = 1, y
    // = 0.5 and dy[0] = -0.5 x 1 x 0.125 = -0.0625.
    const float x = k * F2, E1 = slot_value(pp, 13) < 0.0f ? 1e-5f : slot_value(pp, 13);
    e.y = 1.0f / std::sqrt(1.0f + E1 * x);
    const float y3 = e.y * e.y * e.y;
    e.dy[0] = -0.5f * x * y3;
    e.dy_dF2 = -0.5f * E1 * k * y3;
  } else if (model == 4) {
    const float f = pp.Jtyp == 0 || pp.Jtyp == 2 ? 1e-6f : 0.001f;
    const float k = 0.25f * f * l3 / (sin2t * s2);
    const float x0 = k * F2;
    // The six slots from 13 on are the coefficients of hh, kk, ll, hk, hl and kl in this order.
    // The cross terms enter once, not twice, so slots 16 to 18 hold the full coefficient of their
    // product.
    const float mh[6] = {h[0] * h[0], h[1] * h[1], h[2] * h[2], h[0] * h[1], h[0] * h[2], h[1] * h[2]};
    float Q = 0.0f;
    for (int i = 0; i < 6; ++i) Q += slot_value(pp, 13 + i) * mh[i];
    // Slots of a quadratic form can drive the argument to zero or below during a refinement; the
    // floor keeps the root real and limits y to 1e6.
    e.y = 1.0f / std::sqrt(std::max(1.0f + x0 * Q, 1e-12f));
    const float y3 = e.y * e.y * e.y;
    for (int i = 0; i < 6; ++i) e.dy[i] = -0.5f * x0 * mh[i] * y3;
    e.dy_dF2 = -0.5f * k * Q * y3;
  } else {
    const float T = pp.Jtyp == -1 ? 1.0f / s2 : lambda / sin2t;
    // The first three REFS of the row supply K, A and B, and T is formed here. Model 2 selects
    // type 1 and model 3 type 2; only slots 13 and 14 take part, so dy[2] to dy[5] stay as they
    // were initialised.
    const float rec[4] = {row.REFS[0], T, row.REFS[1], row.REFS[2]};
    float dq = 0.0f, dr = 0.0f, dP = 0.0f;
    e.y = Extinction_Mosaic(F2, rec, slot_value(pp, 13), slot_value(pp, 14), model == 2 ? 1 : 2, &dq, &dr, &dP);
    e.dy[0] = dq, e.dy[1] = dr, e.dy_dF2 = dP;
  }
  return e;
}

namespace {

// Variance with the pattern's and the phase's records at hand.
[[gnu::always_inline]] inline float variance_of(const Control_File_Model& m, const Run_Model::Pattern_Record& p,
                                                const Run_Model::Phase_Pattern_Record& pp,
                  int pattern, float Fo, float sigma, float Ic, float s, float& q) {
  float v = sigma * sigma;
  // The weight formed by the callers is q / v. Both outputs are set before the switch, so an Iwg
  // without a case gives q = 1 and v = sigma^2.
  q = 1.0f;
  switch (p.Iwg) {
    case 1: v = static_cast<float>(pp.Int_Set.MeanVar); break;
    case 2: {
      // The variance leans on the calculated value as well as the observed one. With Fo = 12, Ic =
      // 9 and sigma = 1, L = 10 and v = 1 + 0.01 x 100 = 2. Weights therefore change as the model
      // changes.
      const float L = (2.0f * Ic + Fo) / 3.0f;
      v = sigma * sigma + 0.01f * L * L;
      break;
    }
    case 3: {
      // Without a coefficient record for the pattern the scheme falls back on sigma^2 and q = 1.
      if (static_cast<int>(m.Arrays.WGHT.size()) < pattern) break;
      const auto& c = m.Arrays.WGHT[static_cast<std::size_t>(pattern - 1)].Coef;
      // A third coefficient between -0.0001 and 0.0001 counts as zero and leaves q = 1. A negative
      // one makes q grow with s from 0 towards 1; a positive one makes it grow exponentially from
      // 1.
      if (c[2] < -0.0001f) q = 1.0f - std::exp(c[2] * s * s);
      else if (c[2] > 0.0001f) q = std::exp(c[2] * s * s);
      const float P = c[5] * Fo + (1.0f - c[5]) * Ic;
      v = sigma * sigma + c[3] + c[4] * s + (c[0] * P) * (c[0] * P) + c[1] * P;
      break;
    }
    default: break;
  }
  if (pp.Rmuc > 0.9f) v *= pp.Int_Set.Variance_Scale;
  // Only a variance that is not positive takes the set's floor, which scales
  // with the data; a small one is the user's units, not a fault.
  if (v > 0.0f) return v;
  // Reached for zero, negative and NaN variances, since the test above is false for NaN. The last
  // value keeps the callers' division by v finite when the set has no floor.
  return pp.Int_Set.Var_Floor > 0.0f ? pp.Int_Set.Var_Floor : 1e-10f;
}

// True when Extinction_Correction gives c = y = 1 without derivatives for
// every row of the phase in the pattern.
bool unit_extinction(const Control_File_Model& m, int pattern, int phase) {
  const auto& ph = m.Phase(phase);
  const auto& pp = m.In_Pattern(phase, pattern);
  return !counts_both_arms(m, pattern, ph) && pp.Jtyp != -1 && std::abs(pp.ipow) <= 1 && (ph.Ext_Model < 1 || ph.Ext_Model > 4);
}

// A value pass over rows r0..r1-1 of a phase observed without extinction,
// lambda/2 companions, Laue sets or magnetic parts (a search's pass): the
// operations of Integrated_Pass's row loop, with the kernel's rows taken at
// once and each group's scale formed once.
void value_rows(Control_File_Model& m, int pattern, int phase, int r0, int r1, bool powder, Work& w) {
  auto& tab = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  const auto& ph = m.Phase(phase);
  const auto& pp = m.In_Pattern(phase, pattern);
  const auto& pat = m.Pattern(pattern);
  const float wpat = Observation_Pattern_Weight(m, pattern);
  auto& S = w.Row_S;
  auto& rows = w.Kernel_Rows;
  auto& s2 = w.Kernel_S2;
  auto& F2 = w.Kernel_F2;
  const auto span = static_cast<std::size_t>(std::max(0, r1 - r0));
  S.resize(span), rows.resize(span), s2.resize(span);
  std::size_t taken = 0;
  for (int r = r0; r < r1; ++r) {
    const auto& row = tab.Rows[static_cast<std::size_t>(r)];
    const float s = RU::Hs_R(row.H_Eff, ph.Cell_Rec);
    S[static_cast<std::size_t>(r - r0)] = s;
    // S has an entry for every row of the range because a closing row needs its s for the
    // variance, while rows and s2 are packed. From r0 = 10 with row 11 uncoded, rows is 10, 12,
    // ... and F2[1] belongs to row 12.
    if (row.ICOD != 0) rows[taken] = r, s2[taken] = s * s, ++taken;
  }
  rows.resize(taken), s2.resize(taken), F2.resize(taken);
  Structure_Kernels::Sf_Nuclear_Values(m, pattern, phase, rows, s2, powder, w.F2, F2);
  // Group numbers 1 to 7 are cached; place 0 stays unused because ICOD 0 never gets there. Higher
  // groups are calculated anew for each row.
  constexpr int groups = 8;
  std::array<float, groups> scale{};
  std::array<bool, groups> formed{};
  float Ic = 0.0f;
  std::size_t j = 0;
  for (int r = r0; r < r1; ++r) {
    auto& row = tab.Rows[static_cast<std::size_t>(r)];
    const int g = row.ICOD;
    if (g == 0) {
      row.FF = 0.0f, row.CORR = 1.0f;
    } else {
      const int group = std::abs(g);
      float H;
      if (group < groups) {
        const auto k = static_cast<std::size_t>(group);
        if (!formed[k]) scale[k] = scale_of(pp, ph.N_Domains, group).H, formed[k] = true;
        H = scale[k];
      } else {
        H = scale_of(pp, ph.N_Domains, group).H;
      }
      // j must advance exactly once for each row with a non-zero ICOD, as in the packing loop;
      // otherwise every later row takes another reflection's F^2.
      const float f2 = F2[j++];
      row.FF = f2;
      w.Row_Scale[static_cast<std::size_t>(r)] = H;
      const Extinction e{};
      row.CORR = e.c * e.y;
      Ic += H * f2 * row.CORR;
    }
    const float Fo = row.FOBS, sig = row.SIGM;
    // Powder clusters: a negative observation is summed into the next.
    if (powder && Fo < 0.0f) continue;
    const auto q = static_cast<std::size_t>(r);
    if (g != 0 && Fo >= pp.Rmub * sig) {
      float f = 1.0f;
      const float v = variance_of(m, pat, pp, pattern, Fo, sig, Ic, S[static_cast<std::size_t>(r - r0)], f);
      const float wt = f * wpat * pp.Rmua / v;
      w.Ic[q] = Ic;
      w.Weight[q] = wt;
      ++w.Used;
      w.Residual += static_cast<double>(wt) * (Fo - Ic) * (Fo - Ic);
    } else {
      // The calculated value is kept for a rejected observation too, but its zero weight marks it
      // as unused for the functions that read Work.
      w.Ic[q] = Ic;
    }
    Ic = 0.0f;
  }
}

}  // namespace

float Variance(const Control_File_Model& m, int pattern, int phase, float Fo, float sigma, float Ic, float s, float& q) {
  return variance_of(m, m.Pattern(pattern), m.In_Pattern(phase, pattern), pattern, Fo, sigma, Ic, s, q);
}

long long Simulation_Pairs_Above_Limit(const Control_File_Model& m, int pattern) {
  if (m.Cry != 4 || static_cast<int>(m.Reflections.size()) < pattern) return 0;
  const auto& tab = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  for (int phase = 1; phase <= m.Phase_Count(); ++phase) {
    if (m.In_Pattern(phase, pattern).Phase_Contrib == 0) continue;
    // One factor is widened before multiplying, since reflections times atoms can exceed an int:
    // 100000 x 30000 is 3e9. The result is the count of the first phase above the limit, or 0 when
    // all of them fit.
    const long long pairs = static_cast<long long>(tab.Nref(phase)) * std::max(0, m.Phase(phase).Nat);
    if (pairs > m.Dims.MaxPOINT) return pairs;
  }
  return 0;
}

namespace {

// Scratch of one pass, kept across its phases and rows.
struct Pass_Buffers {
  std::vector<std::pair<int, float>> dln;  // d ln(factor) of the last Laue observation, by pattern slot
  // dF2 holds the derivatives of the current row's F^2, dh those of its companion, and D those of
  // the whole observation being summed. The three have nf elements, one for each fitted parameter;
  // domains is used only when the domains are dumped.
  std::vector<float> domains, dF2, D, dh;
  std::size_t nf = 0;
  bool laue_refined = false;
  float wpat = 0.0f;
};

// One phase's part of a pass: its switches, the wavelength in use, the sum
// Ic of the observation being formed and the F^2 of Laue reflections seen.
struct Phase_Pass {
  Phase_Pass(Run_Model::Phase_Pattern_Record& p, const Run_Model::Phase_Record& h, int n) : pp(p), ph(h), phase(n) {}
  // The two references point into the model, so a Phase_Pass may not outlive the loop step that
  // made it. Since it is made afresh for each phase, Ic starts at 0 and the F^2 memory is not
  // shared between phases.
  Run_Model::Phase_Pattern_Record& pp;
  const Run_Model::Phase_Record& ph;
  int phase = 0;
  bool X2 = false, powder = false, laue = false, flipping = false, magnetic = false, unit_ext = false;
  Structure_Kernels::Multipolar_Phase mp;
  float lambda = 0.0f, Ic = 0.0f;
  std::unordered_map<long long, std::pair<int, std::size_t>> once;  // reflection -> first row, its place in once_d
  std::vector<float> once_d;
  int r0 = 0, r1 = 0;
};

// The work arrays sized to the pattern's rows and the pass's totals cleared.
void reset_work(Work& w, std::size_t nrows) {
  w.Ic.assign(nrows, 0.0f);
  w.Weight.assign(nrows, 0.0f);
  w.F2_Half.assign(nrows, 0.0f);
  w.Row_Scale.assign(nrows, 0.0f);
  w.Half_Ic.assign(nrows, 0.0f);
  w.Flux.assign(nrows, 1.0f);
  w.Eff.assign(nrows, 1.0f);
  w.Ext.assign(nrows, 1.0f);
}

std::string extinction_warning(const std::array<float, 3>& hv) {
  return " ----> WARNING!: Extinction correction fixed to 1.0 for reflection: " + fio::write_F(hv[0], 8, 2) +
         fio::write_F(hv[1], 8, 2) + fio::write_F(hv[2], 8, 2) + "  Check cell parameters !!!";
}

// F^2 of row r and its derivatives in b.dF2: a Laue reflection seen before
// in the pass takes its first row's values; a flipping ratio may be 0/0.
float row_f2(Control_File_Model& m, int pattern, int r, Work& w, Pass_Buffers& b, Phase_Pass& ps, Reflection_Row& row,
             float s2, bool& undefined) {
  auto& tab = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  const auto& hv = row.H_Eff;
  float F2 = 0.0f;
  // Laue sets observe a reflection at several wavelengths: its F^2
  // and derivatives are computed once a pass.
  const long long key = ps.laue ? ((static_cast<long long>(row.H[0]) * 4096 + row.H[1]) * 4096 + row.H[2]) * 64 + row.IHKL : 0;
  // The key packs h, k and l in steps of 4096 and IHKL in steps of 64; (1 2 3) with IHKL 0 gives
  // 1074266304. It stays unique while k and l lie within +-2047 and IHKL within 0 to 63.
  const auto seen = ps.laue ? ps.once.find(key) : ps.once.end();
  if (seen != ps.once.end()) {
    // Relies on integrated_row having stored FF in the first row before a later one asks for it.
    // Scale, wavelength and corrections differ between these rows, so just the F^2 part is shared.
    const auto& first = tab.Rows[static_cast<std::size_t>(seen->second.first)];
    F2 = first.FF;
    row.ASFA = first.ASFA, row.BSFA = first.BSFA, row.FHASEN = first.FHASEN;
    row.Mag_F2 = first.Mag_F2, row.Mhv = first.Mhv;
    // once_d holds blocks of nf derivatives in order of first sight: with nf = 10 the third
    // distinct reflection (place 2) starts at element 20.
    std::copy_n(ps.once_d.begin() + static_cast<std::ptrdiff_t>(seen->second.second * b.nf), b.nf, b.dF2.begin());
  } else if (ps.flipping) {
    const auto fv = Structure_Kernels::Sf_Multipolar_Magnetic(m, ps.mp, row, s2, b.dF2);
    F2 = fv.R;
    undefined = !fv.Defined;
    if (fv.Ext_Warning) m.Extinction_Warning = extinction_warning(hv);
    if (fv.Scale_Warning) w.Scale_Warning = true;
  } else {
    F2 = ps.magnetic ? Structure_Kernels::Sf_Phase_Dispatch(m, pattern, row, s2, b.dF2, w.Dump_Domains ? &b.domains : nullptr)
                     : Structure_Kernels::Sf_Nuclear(m, pattern, r, ps.phase, hv, s2, ps.powder, b.dF2, &w.F2).F2;
    if (ps.magnetic && w.Dump_Domains && !b.domains.empty())
      w.Domain_Rows.push_back({ps.phase, {hv[0], hv[1], hv[2]}, row.Mag_F2, b.domains});
    if (ps.laue) {
      // The size is taken before the insertion, so it equals the number of blocks already stored;
      // the append must follow each insertion for places and blocks to stay matched.
      ps.once.emplace(key, std::make_pair(r, ps.once.size()));
      ps.once_d.insert(ps.once_d.end(), b.dF2.begin(), b.dF2.end());
    }
  }
  return F2;
}

// Row r's own term H F^2 (corrected) added to Ic and its derivatives to b.D.
void add_row_term(Control_File_Model& m, int pattern, int r, Work& w, Pass_Buffers& b, Phase_Pass& ps, Reflection_Row& row,
                  float s2, const Scale& sc, float F2) {
  const auto& pat = m.Pattern(pattern);
  const auto& pp = ps.pp;
  const std::size_t nf = b.nf;
  auto& D = b.D;
  const float H = sc.H;
  // A flipping ratio needs neither scale nor extinction nor Laue factors here, so F2 and its
  // derivatives enter the sum unchanged.
  if (ps.flipping) {
    row.CORR = 1.0f;
    // A simulation observes the ratio it calculates.
    if (m.Cry == 4) row.FOBS = F2;
    ps.Ic += F2;
    for (std::size_t i = 0; i < nf; ++i) D[i] += b.dF2[i];
    return;
  }
  Extinction e = ps.unit_ext ? Extinction{} : Extinction_Correction(m, pattern, ps.phase, row, s2, ps.lambda, F2);
  Laue_Corrections::Factors lf;
  if (ps.laue) {
    lf = Laue_Corrections::Evaluate(pat, row, ps.lambda, b.laue_refined ? &b.dln : nullptr);
    if (lf.Outside_Spectrum) w.Spectrum_Outside = true;
    // Putting the Laue factors into c carries them into the intensity and into all the derivatives
    // below. Flux, efficiency and extinction are also stored apart for the row.
    e.c *= lf.Total();
    const auto q = static_cast<std::size_t>(r);
    w.Flux[q] = lf.Flux, w.Eff[q] = lf.Eff, w.Ext[q] = e.y;
  }
  if (e.warn) m.Extinction_Warning = extinction_warning(row.H_Eff);
  row.CORR = e.c * e.y;
  // The term is I = H c F2 y, and y itself falls with F2, hence the second part. For H = 2, c = 1,
  // F2 = 100, y = 0.5 and dy/dF2 = -0.001875 the slope is 2 (0.5 - 0.1875) = 0.625 instead of 1.
  const float dI_dF2 = H * e.c * (e.y + F2 * e.dy_dF2);
  for (std::size_t i = 0; i < nf; ++i) D[i] += dI_dF2 * b.dF2[i];
  if (nf > 0) {
    // Models with fewer parameters leave the remaining dy at zero, so all six slots can be run
    // through. Slot multipliers are applied here, whereas dH in the next line already contains
    // them.
    for (int i = 0; i < 6; ++i) add(D, slot_number(pp, 13 + i), H * F2 * e.c * e.dy[i] * pp.Slots.Code(13 + i));
    for (int j = 0; j < sc.n; ++j) add(D, sc.num[j], sc.dH[j] * F2 * row.CORR);
  }
  // The spectrum and efficiency coefficients: d Ic = Ic d ln(factor).
  if (ps.laue && b.laue_refined)
    for (const auto& [slot, d] : b.dln) {
      const auto q = static_cast<std::size_t>(slot - 1);
      add(D, pat.Glb_Num[q], H * F2 * row.CORR * d * pat.Glb_Code[q]);
    }
  ps.Ic += H * F2 * row.CORR;
}

// The lambda/2 companion of row r (indices doubled, half the wavelength)
// added to Ic and b.D with the fraction of slot 35.
void add_half_companion(Control_File_Model& m, int pattern, int r, Work& w, Pass_Buffers& b, Phase_Pass& ps,
                        const Reflection_Row& row, float s2, const Scale& sc) {
  const auto& pp = ps.pp;
  const std::size_t nf = b.nf;
  auto& D = b.D;
  const float H = sc.H;
  std::fill(b.dh.begin(), b.dh.end(), 0.0f);
  Reflection_Row half = detail::Half_Wavelength_Row(row);
  // Doubled indices double s, so s^2 becomes 4 s2: 0.09 gives 0.36. With the wavelength halved as
  // well, sin(theta) is the same as for the parent row, which is why both fall into one
  // observation. The copy is not a row of the table, so -1 is passed as its number.
  const float F2h = ps.magnetic ? Structure_Kernels::Sf_Phase_Dispatch(m, pattern, half, 4.0f * s2, b.dh)
                                : Structure_Kernels::Sf_Nuclear(m, pattern, -1, ps.phase, half.H_Eff, 4.0f * s2, ps.powder, b.dh).F2;
  w.F2_Half[static_cast<std::size_t>(r)] = F2h;
  const Extinction e = Extinction_Correction(m, pattern, ps.phase, half, 4.0f * s2, 0.5f * ps.lambda, F2h);
  const float x = slot_value(pp, 35), c2 = e.c * e.y;
  // Same product rule as for the row's own term, with the fraction x as a further factor. The
  // derivative by x itself is the term without x, added below even when x is still 0, so that the
  // fraction can start refining from zero.
  const float dI_dF2 = H * x * e.c * (e.y + F2h * e.dy_dF2);
  for (std::size_t i = 0; i < nf; ++i) D[i] += dI_dF2 * b.dh[i];
  for (int i = 0; i < 6; ++i) add(D, slot_number(pp, 13 + i), H * x * F2h * e.c * e.dy[i] * pp.Slots.Code(13 + i));
  for (int j = 0; j < sc.n; ++j) add(D, sc.num[j], sc.dH[j] * x * c2 * F2h);
  add(D, slot_number(pp, 35), H * c2 * F2h * pp.Slots.Code(35));
  ps.Ic += H * x * c2 * F2h;
  // The companion's share is stored separately because Observed_Calculated_Ratios takes it out of
  // Ic again.
  w.Half_Ic[static_cast<std::size_t>(r)] = H * x * c2 * F2h;
}

// The observation of row r, once its cluster is complete: its Ic and weight,
// the residual and the normal equations; Ic and b.D start afresh.
void close_observation(Control_File_Model& m, int pattern, Normal_Matrix::Normal_Accumulator* acc, int r, Work& w,
                       Pass_Buffers& b, Phase_Pass& ps, const Reflection_Row& row, float s, bool term, bool undefined) {
  const auto& pat = m.Pattern(pattern);
  const auto& pp = ps.pp;
  const float Fo = row.FOBS, sig = row.SIGM;
  // Powder clusters, and the rows of one spot of an intensity set: a
  // negative observation is summed into the next.
  if (ps.powder && Fo < 0.0f) return;
  // Written as a negated comparison so that a NaN intensity is passed over like a negative one.
  if (ps.laue && !(Fo >= 0.0f)) return;
  if (undefined) ++w.Undefined_Ratios;
  // Only the closing row decides: its sigma and its own term count, not those of the rows summed
  // before it.
  const bool used = term && Fo >= pp.Rmub * sig && !undefined;
  const float Ic = ps.Ic;
  if (used) {
    float q = 1.0f;
    const float v = variance_of(m, pat, pp, pattern, Fo, sig, Ic, s, q);
    const float wt = q * b.wpat * pp.Rmua / v;
    w.Ic[static_cast<std::size_t>(r)] = Ic;
    w.Weight[static_cast<std::size_t>(r)] = wt;
    ++w.Used;
    w.Residual += static_cast<double>(wt) * (Fo - Ic) * (Fo - Ic);
    // D is the derivative of the complete sum. The weight enters as a constant, although some
    // schemes make it depend on Ic.
    if (acc && b.nf > 0) acc->Add_Point(b.D.data(), wt, Fo - Ic);
  } else {
    w.Ic[static_cast<std::size_t>(r)] = Ic;
  }
  // Cleared for rejected observations too; otherwise their intensity and derivatives would leak
  // into the next one.
  ps.Ic = 0.0f;
  std::fill(b.D.begin(), b.D.end(), 0.0f);
}

// Row r of a phase: its own term and its lambda/2 companion, then its observation.
void integrated_row(Control_File_Model& m, int pattern, Normal_Matrix::Normal_Accumulator* acc, int r, Work& w, Pass_Buffers& b,
                    Phase_Pass& ps) {
  auto& row = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows[static_cast<std::size_t>(r)];
  const auto& pat = m.Pattern(pattern);
  const auto& ph = ps.ph;
  const float s = RU::Hs_R(row.H_Eff, ph.Cell_Rec);
  const float s2 = s * s;
  // Laue observations outside the pattern's sin(theta)/lambda limits take no part.
  if (ps.laue && (row.REFS[3] < pat.Sets.Stl_Min || row.REFS[3] > pat.Sets.Stl_Max)) {
    row.FF = 0.0f, row.CORR = 1.0f;
    return;
  }
  const int g = row.ICOD;
  bool undefined = false;  // a flipping ratio 0/0 (N = M = 0)
  // The group of the companion, or 0 for none. A row without its own intensity (ICOD 0) can still
  // carry one through SPEC_REF: for (0 0 1) with ICOD 0 and SPEC_REF 1, iww is 1 and the
  // observation consists of the 0 0 2 term alone. For Jbt 0 or +-10, a doubled reflection that is
  // absent in the space group is left out.
  const int iww = ps.X2 && (g != 0 || row.SPEC_REF != 0) &&
                          !((std::abs(ph.Jbt) == 0 || std::abs(ph.Jbt) == 10) &&
                            RU::Hkl_AbsentI({2 * row.H[0], 2 * row.H[1], 2 * row.H[2]}, ph.SpG))
                      ? std::abs(g != 0 ? g : row.SPEC_REF)
                      : 0;
  if (g == 0 && iww == 0) {
    row.FF = 0.0f, row.CORR = 1.0f;
  } else {
    const int group = g != 0 ? std::abs(g) : iww;
    const Scale sc = ps.flipping ? Scale{} : scale_of(ps.pp, ph.N_Domains, group);
    w.Row_Scale[static_cast<std::size_t>(r)] = sc.H;
    // A row's own wavelength replaces the one in use and stays in force, so a later row without
    // one (REFS[4] not positive) takes the last value set. The companion uses half of it, so this
    // must precede both terms.
    if ((ps.pp.Jtyp == -1 || ps.laue) && row.REFS[4] > 0.0f) ps.lambda = row.REFS[4];
    if (g != 0) {
      std::fill(b.dF2.begin(), b.dF2.end(), 0.0f);
      const float F2 = row_f2(m, pattern, r, w, b, ps, row, s2, undefined);
      row.FF = F2;
      add_row_term(m, pattern, r, w, b, ps, row, s2, sc, F2);
    } else {
      row.FF = 0.0f, row.CORR = 1.0f;
    }
    if (iww != 0 && !ps.flipping) add_half_companion(m, pattern, r, w, b, ps, row, s2, sc);
  }
  // Called even for a row without any term, because such a row may still close a cluster begun by
  // earlier rows; its observation is then stored but not used.
  close_observation(m, pattern, acc, r, w, b, ps, row, s, g != 0 || iww != 0, undefined);
}

}  // namespace

namespace detail {

// The copy keeps everything else of the parent, including REFS, so Extinction_Correction uses the
// parent's stored constants for the companion. Integer and effective indices are doubled together
// because the kernels and the absence test read different ones.
Reflection_Row Half_Wavelength_Row(const Reflection_Row& row) {
  const auto& hv = row.H_Eff;
  Reflection_Row half = row;
  half.H = {2 * row.H[0], 2 * row.H[1], 2 * row.H[2]};
  half.H_Eff = {2.0f * hv[0], 2.0f * hv[1], 2.0f * hv[2]};
  half.Component = 2;
  return half;
}

}  // namespace detail

void Integrated_Pass(Control_File_Model& m, int pattern, Normal_Matrix::Normal_Accumulator* acc, int nfit, Work& w,
                     const Row_Window* window) {
  // A pattern without a reflection table ends the pass at once and leaves w as it was, including
  // the results of an earlier pass.
  if (static_cast<int>(m.Reflections.size()) < pattern) return;
  auto& tab = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  reset_work(w, tab.Rows.size());
  const auto& pat = m.Pattern(pattern);
  Pass_Buffers b;
  // Derivatives of the spectrum and efficiency only when a coefficient is refined.
  if (acc && pat.Uni == 10)
    for (int g : pat.Glb_Num) b.laue_refined = b.laue_refined || g != 0;
  w.Used = 0;
  w.Undefined_Ratios = 0;
  w.Residual = 0.0;
  w.Warning.clear();
  w.Scale_Warning = false;
  w.Spectrum_Outside = false;
  w.Domain_Rows.clear();
  // A negative count is taken as zero; with nf = 0 the derivative vectors are empty and the loops
  // over them do nothing.
  b.nf = static_cast<std::size_t>(std::max(nfit, 0));
  b.dF2.assign(b.nf, 0.0f), b.D.assign(b.nf, 0.0f), b.dh.assign(b.nf, 0.0f);
  Structure_Kernels::Begin_Pass(m, pattern, nfit, w.F2);
  b.wpat = Observation_Pattern_Weight(m, pattern);
  for (int phase = 1; phase <= m.Phase_Count(); ++phase) {
    auto& pp = m.In_Pattern(phase, pattern);
    if (!(std::abs(pp.Irf) == 4 || m.Cry == 4) || pp.Phase_Contrib == 0) continue;
    if (window && window->Phase != phase) continue;
    const auto& ph = m.Phase(phase);
    // The isotropic extinction is never negative: the parameter itself is reset.
    if (ph.Ext_Model == 1 && std::abs(pp.ipow) <= 1 && slot_value(pp, Run_Model::Phase_Slot::Ext1) < 0.0f) pp.Slots.Par(Run_Model::Phase_Slot::Ext1) = 1e-5f;
    Phase_Pass ps(pp, ph, phase);
    ps.lambda = pp.Int_Set.Lambda > 0.0f ? pp.Int_Set.Lambda : pp.SX_Lambda;
    // The companion is calculated when its fraction is refined, even from 0, or when it exceeds
    // 0.0001; a smaller fixed fraction is ignored.
    ps.X2 = slot_number(pp, 35) != 0 || slot_value(pp, 35) > 0.0001f;
    ps.powder = std::abs(pp.ipow) >= 2;
    ps.laue = m.Pattern(pattern).Uni == 10;
    ps.flipping = std::abs(ph.Jbt) == 10 && pp.itypd == 2;
    // Magnetic phases through their kernels (the magnetic part kept in the row).
    ps.magnetic = !ps.flipping && ph.Jbt != 0 && Structure_Kernels::Magnetic_Kernel_Available(ph);
    if (ps.flipping) ps.mp = Structure_Kernels::Prepare_Multipolar_Phase(m, pattern, phase);
    // An error set during the preparation ends the whole pass, before the accumulator is flushed
    // and before the warnings are composed.
    if (m.Main_Error) return;
    const int first = tab.First_Row(phase), n = tab.Nref(phase);
    ps.unit_ext = unit_extinction(m, pattern, phase);
    // A cluster left open at the end of the previous phase must not carry its derivatives over;
    // its Ic went with that phase's Phase_Pass.
    std::fill(b.D.begin(), b.D.end(), 0.0f);
    ps.r0 = window ? std::max(first, window->First) : first;
    // Last is inclusive and r1 is not. A phase with rows 10 to 14 and a window 12 to 20 gives r0 =
    // 12 and r1 = 15.
    ps.r1 = window ? std::min(first + n, window->Last + 1) : first + n;
    // These tests list what value_rows leaves out. A new kind of term in integrated_row needs its
    // switch here, or a search would silently calculate without it.
    if (!acc && b.nf == 0 && !ps.laue && !ps.X2 && !ps.flipping && !ps.magnetic && ps.unit_ext) {
      value_rows(m, pattern, phase, ps.r0, ps.r1, ps.powder, w);
      continue;
    }
    for (int r = ps.r0; r < ps.r1; ++r) integrated_row(m, pattern, acc, r, w, b, ps);
  }
  if (acc) acc->Flush();
  // Once set in a job the extinction warning is shown after every pass.
  if (!m.Extinction_Warning.empty()) w.Warning = m.Extinction_Warning;
  if (w.Undefined_Ratios > 0 && w.Warning.empty())
    w.Warning = " ----> WARNING!: N = M = 0 for" + fio::write_I(w.Undefined_Ratios, 6) +
                " flipping ratio(s): 0/0 is left out of the refinement";
  if (w.Scale_Warning) {
    const std::string scale = "  Warning!!, Integer identifying scale factor larger than 6. A zero is assumed.";
    w.Warning = w.Warning.empty() ? scale : w.Warning + "\n" + scale;
  }
}

std::vector<float> Observed_Calculated_Ratios(Control_File_Model& m, int pattern) {
  std::vector<float> ratio(static_cast<std::size_t>(std::max(m.Phase_Count(), 0)), 0.0f);
  if (static_cast<int>(m.Reflections.size()) < pattern) return ratio;
  Work w;
  // Runs a pass of its own without derivatives, so the caller's Work is untouched, but the rows of
  // the model take new FF and CORR values.
  Integrated_Pass(m, pattern, nullptr, 0, w);
  const auto& tab = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  for (int phase = 1; phase <= m.Phase_Count(); ++phase) {
    const auto& pp = m.In_Pattern(phase, pattern);
    if (!(std::abs(pp.Irf) == 4 || m.Cry == 4) || pp.Phase_Contrib == 0) continue;
    // The lambda/2 companions are left out of the calculated sums.
    const bool powder = std::abs(pp.ipow) >= 2, laue = m.Pattern(pattern).Uni == 10;
    double So = 0.0, Sk = 0.0, half = 0.0;
    for (int r = tab.First_Row(phase); r < tab.First_Row(phase) + tab.Nref(phase); ++r) {
      const auto q = static_cast<std::size_t>(r);
      if (q >= w.Weight.size()) continue;
      const float Fo = tab.Rows[q].FOBS;
      // The companions are summed over a whole cluster, before the test for a closing row, because
      // Ic at the closing row contains all of them. With Ic = 220 and companions 20, an
      // observation of 250 gives 250 / 200 = 1.25.
      if (q < w.Half_Ic.size()) half += w.Half_Ic[q];
      if ((powder && Fo < 0.0f) || (laue && !(Fo >= 0.0f))) continue;  // summed into the next
      if (w.Weight[q] > 0.0f) {
        So += Fo;
        Sk += w.Ic[q] - half;
      }
      half = 0.0;
    }
    // A phase without used observations, or with a calculated sum that is not positive, keeps the
    // ratio 0.
    if (Sk > 0.0) ratio[static_cast<std::size_t>(phase - 1)] = static_cast<float>(So / Sk);
  }
  if (!m.Extinction_Warning.empty()) Write_Screen_Line(m, m.Extinction_Warning);
  return ratio;
}

namespace {

// The weight of an observation in the agreement factors: the cycle's, without
// the pattern weight; with Iwg 2 the variance takes 0.04 P^2 where the cycle
// takes 0.01 P^2.
double agreement_weight(const Run_Model::Pattern_Record& pat, float wpat, const Reflection_Row& row, double Fc,
                        float weight) {
  // Takes the pattern weight out again; other multipliers from the cycle, such as Rmua and q,
  // remain in the result.
  double wt = weight / (wpat > 0.0f ? wpat : 1.0f);
  if (pat.Iwg == 2) {
    const double P = (2.0 * Fc + row.FOBS) / 3.0, s2 = static_cast<double>(row.SIGM) * row.SIGM;
    // Rescales the weight from one variance to the other. With Fo = 12, Fc = 9 and sigma = 1, P =
    // 10 and the factor is (1 + 1) / (1 + 4) = 0.4, so a cycle weight of 1/2 becomes 1/5.
    if (s2 + 0.04 * P * P > 0.0) wt *= (s2 + 0.01 * P * P) / (s2 + 0.04 * P * P);
  }
  return wt;
}

}  // namespace

// Needs the Work of a pass over the same reflections; rows are matched by index alone. It fills
// the Int_Set of each selected phase, which Screen_Agreement, Write_Agreement and
// Write_Final_Agreement then read.
void Agreement_Sums(Control_File_Model& m, int pattern, const Work& w) {
  if (static_cast<int>(m.Reflections.size()) < pattern) return;
  const auto& tab = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  auto& pat = m.Pattern(pattern);
  // The live plot (Ls2 4) shows Iobs and Icalc of every observation used
  // against its sin(theta)/lambda: the pattern's points hold them.
  const bool plot = pat.Ls2 == 4 && pat.Ipr >= 0 && Is_Integrated(m, pattern);
  // Cleared once ahead of the phase loop, so the arrays gather the observations of all the phases,
  // and NPTS and VAR are set to match after it.
  if (plot) pat.Y.clear(), pat.YC.clear(), pat.TXV.clear();
  for (int phase = 1; phase <= m.Phase_Count(); ++phase) {
    auto& pp = m.In_Pattern(phase, pattern);
    if (!(std::abs(pp.Irf) == 4 || m.Cry == 4) || pp.Phase_Contrib == 0) continue;
    auto& s = pp.Int_Set;
    s.Used = s.N_2sig = 0;
    s.Residual = s.Sum_wFo2 = s.Sum_dF2 = s.Sum_Fo2 = s.Sum_dF = s.Sum_Fo = s.Sum_dF_2sig = s.Sum_Fo_2sig = 0.0;
    s.Sat_dF2 = s.Sat_Fo2 = s.Sat_dF = s.Sat_Fo = 0.0;
    s.Flip_Sum_R = s.Flip_Sum_WR2 = s.Flip_Sum_1 = s.Flip_Sum_W1 = 0.0;
    const int first = tab.First_Row(phase), n = tab.Nref(phase);
    for (int r = first; r < first + n; ++r) {
      const auto q = static_cast<std::size_t>(r);
      // A weight of 0 marks rejected rows and rows summed into a later one, so a cluster counts
      // once, with the FOBS of its closing row.
      if (q >= w.Weight.size() || w.Weight[q] <= 0.0f) continue;
      const auto& row = tab.Rows[q];
      const double Fo = row.FOBS, Fc = w.Ic[q];
      const double wt = agreement_weight(pat, Observation_Pattern_Weight(m, pattern), row, Fc, w.Weight[q]);
      ++s.Used;
      if (plot) pat.Y.push_back(row.FOBS), pat.YC.push_back(w.Ic[q]), pat.TXV.push_back(row.REFS[3]);
      s.Residual += wt * (Fo - Fc) * (Fo - Fc);
      s.Sum_wFo2 += wt * Fo * Fo;
      // The dF2 and Fo2 sums are on the intensities as observed, while the dF and Fo sums below
      // use their square roots. A negative intensity counts as 0 in the roots but with its
      // absolute value here.
      s.Sum_dF2 += std::abs(Fo - Fc);
      s.Sum_Fo2 += std::abs(Fo);
      s.Flip_Sum_R += std::abs(Fo);
      s.Flip_Sum_WR2 += wt * Fo * Fo;
      s.Flip_Sum_1 += std::abs(1.0 - Fo);
      s.Flip_Sum_W1 += wt * (1.0 - Fo) * (1.0 - Fo);
      const double fo = std::sqrt(std::max(Fo, 0.0)), fc = std::sqrt(std::max(Fc, 0.0));
      s.Sum_dF += std::abs(fo - fc);
      s.Sum_Fo += fo;
      if (row.IHKL != 0) {
        s.Sat_dF2 += std::abs(Fo - Fc), s.Sat_Fo2 += std::abs(Fo);
        s.Sat_dF += std::abs(fo - fc), s.Sat_Fo += fo;
      }
      if (Fo > 2.0 * row.SIGM) {
        ++s.N_2sig;
        s.Sum_dF_2sig += std::abs(fo - fc);
        s.Sum_Fo_2sig += fo;
      }
    }
  }
  if (plot) {
    pat.NPTS = static_cast<int>(pat.Y.size());
    pat.VAR.assign(pat.Y.size(), 1.0f);
  }
}

// All five values come from sums already made; a denominator of zero gives 0. For one observation
// with Fo = 1.2 and Fc = 1.1, R(Flip) = 100 x 0.1 / 1.2 = 8.3 but R(1-Flip) = 100 x 0.1 / 0.2 =
// 50.
std::array<double, 5> Flipping_Factors(const Run_Model::Integrated_Set& s, double chi2) {
  // R(Flip) on the ratios, R(1-Flip) on their departure from 1.
  auto r = [](double a, double b) { return b > 0.0 ? 100.0 * a / b : 0.0; };
  auto rw = [](double a, double b) { return b > 0.0 ? 100.0 * std::sqrt(a / b) : 0.0; };
  return {r(s.Sum_dF2, s.Flip_Sum_R), rw(s.Residual, s.Flip_Sum_WR2), r(s.Sum_dF2, s.Flip_Sum_1),
          rw(s.Residual, s.Flip_Sum_W1), chi2};
}

void Write_Flipping_Agreement(const Run_Model::Integrated_Set& s, int phase, double chi2, std::ostream& out) {
  const auto f = Flipping_Factors(s, chi2);
  auto g = [](double v) { return fio::write_G(v, 11, 4); };
  out << " => Phase:" << fio::write_I(phase, 3) << '\n'
      << " =>    RFlip-factor      = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |Flipobs|}        = " << g(f[0]) << '\n'
      << " =>    RFlipW-factor     = 100 x SQRT(Sum{w|Flipobs-Flipcalc|^2} /Sum{w|Flipobs|^2})     = " << g(f[1]) << '\n'
      << " =>    R(1-Flip)-factor  = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |1.0-Flipobs|}    = " << g(f[2]) << '\n'
      << " =>    R(1-Flip)W-factor = 100 x SQRT(Sum{w|Flipobs-Flipcalc|^2} /Sum{w|1.0-Flipobs|^2}) = " << g(f[3]) << '\n'
      << " =>    Chi2(I+/I-)       =           (Sum{w|Flipobs-Flipcalc|^2})/(N-P)                  = " << g(f[4]) << '\n';
}

namespace {

bool reported(const Control_File_Model& m, const Run_Model::Phase_Pattern_Record& pp) {
  return (std::abs(pp.Irf) == 4 || m.Cry == 4) && pp.Phase_Contrib != 0;
}
// The degrees of freedom of a phase's integrated intensities: its
// observations less the refined parameters of its atoms.  Every Chi2 of the
// phase (Chi2(Intens), Chi2(I+/I-), the listing's Chi2 and GoF) divides by it.
int phase_dof(const Control_File_Model& m, int phase, const Run_Model::Integrated_Set& s) {
  return s.Used - m.Phase(phase).Phase_Par_Count;
}
double intens_chi2(const Control_File_Model& m, int phase, const Run_Model::Integrated_Set& s) {
  // The divisor is kept at 1 or more: with 20 observations and 25 parameters the degrees of
  // freedom are -5 and Chi2 is the bare residual. Write_Agreement says so in its listing.
  return s.Residual / std::max(phase_dof(m, phase, s), 1);
}

}  // namespace

void Screen_Agreement(const Control_File_Model& m, int pattern, const Message_Value& message) {
  // An empty callback means that nothing is to be shown. In the calls below the last argument
  // tells which value goes with the text: 1 for the integer, 2 for the real number.
  if (!message) return;
  static const char* const flipping[5] = {" =>    R(Flip)   -factor : ", " =>    R(Flip)W  -factor : ",
                                          " =>    R(1-Flip) -factor : ", " =>    R(1-Flip)W-factor : ",
                                          " =>    Chi2(I+/I-)       : "};
  auto ratio = [](double a, double b) { return static_cast<float>(b > 0.0 ? 100.0 * a / b : 0.0); };
  for (int phase = 1; phase <= m.Phase_Count(); ++phase) {
    const auto& pp = m.In_Pattern(phase, pattern);
    if (!reported(m, pp)) continue;
    const auto& s = pp.Int_Set;
    const double chi2 = intens_chi2(m, phase, s);
    message(" => Phase:", phase, 0.0f, 1);
    if (s.Itypdata == 2) {
      const auto f = Flipping_Factors(s, chi2);
      for (int i = 0; i < 5; ++i) message(flipping[i], 0, static_cast<float>(f[static_cast<std::size_t>(i)]), 2);
      continue;
    }
    // Laue sets give no R(F) line.
    const bool full = std::abs(s.iPow) <= 1;
    message(" =>    RF2 -factor : ", 0, ratio(s.Sum_dF2, s.Sum_Fo2), 2);
    message(" =>    RF2w-factor : ", 0,
            static_cast<float>(s.Sum_wFo2 > 0.0 ? 100.0 * std::sqrt(s.Residual / s.Sum_wFo2) : 0.0), 2);
    if (full) message(" =>    RF  -factor : ", 0, ratio(s.Sum_dF, s.Sum_Fo), 2);
    message(" =>    Chi2(Intens): ", 0, static_cast<float>(chi2), 2);
    if (full && m.Phase(phase).Nvk != 0) {
      // When the satellites' summed F is 1 or less, both factors are shown as 0, so that a nearly
      // empty sum does not give a huge ratio.
      const bool any = s.Sat_Fo > 1.0;
      message(" => RF2-satellites : ", 0, any ? ratio(s.Sat_dF2, s.Sat_Fo2) : 0.0f, 2);
      message(" => RF -satellites : ", 0, any ? ratio(s.Sat_dF, s.Sat_Fo) : 0.0f, 2);
    }
  }
}

void Write_Agreement(const Control_File_Model& m, int pattern, std::ostream& out) {
  for (int phase = 1; phase <= m.Phase_Count(); ++phase) {
    const auto& pp = m.In_Pattern(phase, pattern);
    if (!reported(m, pp)) continue;
    const auto& s = pp.Int_Set;
    auto ratio = [](double a, double b) { return b > 0.0 ? 100.0 * a / b : 0.0; };
    const int dof = phase_dof(m, phase, s);
    const double chi2 = intens_chi2(m, phase, s);
    out << "\n => Phase: " << fio::write_I(phase, 2) << " Pattern: " << fio::write_I(pattern, 2)
        << "  agreement factors of the integrated intensities\n";
    out << " => N-observations used:" << fio::write_I(s.Used, 8) << "   with F2 > 2 sigma(F2):" << fio::write_I(s.N_2sig, 8) << '\n';
    out << " => R(F2)  = " << fio::write_F(ratio(s.Sum_dF2, s.Sum_Fo2), 8, 3)
        << "   wR(F2) = " << fio::write_F(s.Sum_wFo2 > 0.0 ? 100.0 * std::sqrt(s.Residual / s.Sum_wFo2) : 0.0, 8, 3)
        << "   R(F)   = " << fio::write_F(ratio(s.Sum_dF, s.Sum_Fo), 8, 3) << '\n';
    out << " => R1(F, F2 > 2 sigma) = " << fio::write_F(ratio(s.Sum_dF_2sig, s.Sum_Fo_2sig), 8, 3) << '\n';
    out << " => Chi2 = " << fio::write_F(chi2, 12, 4) << "   GoF = " << fio::write_F(std::sqrt(std::max(chi2, 0.0)), 10, 4)
        << (dof <= 0 ? "   (no degrees of freedom)" : "") << '\n';
    if (s.Itypdata == 2) Write_Flipping_Agreement(s, phase, chi2, out);
  }
}

void Write_Final_Agreement(const Control_File_Model& m, int pattern, int phase, const Work& w, std::ostream& out) {
  const auto& pp = m.In_Pattern(phase, pattern);
  if (!reported(m, pp)) return;
  const auto& s = pp.Int_Set;
  const bool laue = m.Pattern(pattern).Uni == 10;
  const double chi2 = intens_chi2(m, phase, s);
  auto pct = [](double a, double b) { return b > 0.0 ? 100.0 * a / b : 0.0; };
  auto pctw = [](double a, double b) { return b > 0.0 ? 100.0 * std::sqrt(a / b) : 0.0; };
  auto g = [](double v) { return fio::write_G(static_cast<float>(v), 10, 3); };
  const std::string dash = "     -----------------------------------------------------";
  out << '\n' << dash << "\n     R-Factors and Chi2 for Integrated Intensity Pattern #" << fio::write_I(pattern, 3) << '\n' << dash << '\n';
  if (laue ? std::abs(s.iPow) >= 2 : std::abs(s.iPow) > 1) {
    out << " => Phase:" << fio::write_I(phase, 3) << "\n =>    RF2 -factor : " << g(pct(s.Sum_dF2, s.Sum_Fo2))
        << "\n =>    RF2w-factor : " << g(pctw(s.Residual, s.Sum_wFo2)) << "\n =>    Chi2(Intens): " << g(chi2) << '\n';
    return;
  }
  if (!laue && s.Itypdata == 2) {
    Write_Flipping_Agreement(s, phase, chi2, out);
    return;
  }
  out << " => Phase:" << fio::write_I(phase, 3) << "\n =>    RF2 -factor : " << g(pct(s.Sum_dF2, s.Sum_Fo2))
      << "\n =>    RF2w-factor : " << g(pctw(s.Residual, s.Sum_wFo2)) << "\n =>    RF  -factor : " << g(pct(s.Sum_dF, s.Sum_Fo))
      << "\n =>    Chi2(Intens): " << g(chi2) << '\n';
  // The split into fundamentals and satellites needs weighted sums for both classes, which Int_Set
  // does not keep, so the rows are summed again. w must therefore belong to the same pass as the
  // sums printed above.
  if (m.Phase(phase).Nvk == 0 || static_cast<int>(m.Reflections.size()) < pattern) return;
  // Fundamental [0] and satellite [1] sums: |dI|, I, |dF|, F, w dI^2, w I^2.
  double a[2][6]{};
  const auto& tab = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  for (int r = tab.First_Row(phase); r < tab.First_Row(phase) + tab.Nref(phase); ++r) {
    const auto q = static_cast<std::size_t>(r);
    if (q >= w.Weight.size() || w.Weight[q] <= 0.0f) continue;
    const auto& row = tab.Rows[q];
    const double Fo = row.FOBS, Fc = w.Ic[q];
    const double wt = agreement_weight(m.Pattern(pattern), Observation_Pattern_Weight(m, pattern), row, Fc, w.Weight[q]);
    const double fo = std::sqrt(std::max(Fo, 0.0)), fc = std::sqrt(std::max(Fc, 0.0));
    double* x = a[row.IHKL != 0 ? 1 : 0];
    x[0] += std::abs(Fo - Fc), x[1] += std::abs(Fo), x[2] += std::abs(fo - fc), x[3] += fo;
    x[4] += wt * (Fo - Fc) * (Fo - Fc), x[5] += wt * Fo * Fo;
  }
  static const char* const names[2][3] = {
      {" =>    RF2 - fundamental reflections: ", " =>    RF  - fundamental reflections: ", " =>    RF2w- fundamental reflections: "},
      {" =>    RF2 - satellite   reflections: ", " =>    RF  - satellite   reflections: ", " =>    RF2w- satellite   reflections: "}};
  for (int c = 0; c < 2; ++c) {
    const double* x = a[c];
    // Each class must pass the same threshold as on the screen: a summed F of 1 or less prints its
    // three factors as 0.
    const bool any = x[3] > 1.0;
    const double v[3] = {any ? pct(x[0], x[1]) : 0.0, any ? pct(x[2], x[3]) : 0.0, any ? pctw(x[4], x[5]) : 0.0};
    for (int i = 0; i < 3; ++i) out << names[c][i] << g(v[i]) << '\n';
  }
}

}  // namespace Integrated_Cycle
