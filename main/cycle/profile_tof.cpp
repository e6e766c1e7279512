/*
 * Sets up the reflection rows of time-of-flight and energy-dispersive patterns and evaluates their
 * peak shapes at a point. A time-of-flight row goes through fixed steps that feed one another: d
 * and the hkl-dependent terms, position and rates, widths, shape, then intensity; an energy row
 * does the same within one function. Derivatives build up in the Reflection_Setup beside the
 * values, and Row_Contribution later joins them by the chain rule. HG2 is the variance sigma^2 for
 * time of flight but the squared FWHM for energy, and the Energy flag tells the two apart.
 */
#include "main/cycle/profile_tof.h"
#include "main/cycle/profile_tof_steps.h"

#include <algorithm>
#include <cmath>

#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/profiles/tof_profiles.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/cycle/line_broadening.h"
#include "main/cycle/peak_shape_functions.h"
#include "main/model/resolution_file.h"
#include "main/reflections/intensity_corrections.h"
#include "main/reflections/tof_factors.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Profile_Tof {

namespace {

using Profile_Cw::Reflection_Setup;
using Profile_Cw::Setup_Report;
namespace LB = Line_Broadening;

// FWHM^2 = 8 ln2 * sigma^2, and fwhm_per_sigma is the square root of that factor: sigma^2 = 4
// gives a FWHM of 4.71.
constexpr float eight_ln2 = 5.5451775f;
constexpr float fwhm_per_sigma = 2.35482f;

struct Adder {
  std::vector<float>& d;
  void operator()(int num, float mult, float v) const {
    // Parameters with number 0 and empty vectors are skipped here, so the set-ups can add every
    // slope without testing nfit. Parameters that share a number add up.
    if (num >= 1 && num <= static_cast<int>(d.size())) d[static_cast<std::size_t>(num - 1)] += mult * v;
  }
};

// Code 7 is a symmetric pseudo-Voigt without exponentials, 9 and 10 share the Jorgensen-Von Dreele
// shape and differ in position and rates, and 13 takes the Carpenter shape.
bool tof_code(int c) { return c == 7 || c == 9 || c == 10 || c == 13; }
bool ed_code(int c) { return c == 5 || c == 7; }

std::string I3(int v) { return fortran_io::write_I(v, 3); }

// The error goes to the row's own report, so rows set up at the same time do not overwrite each
// other's.
void fail(Control_File_Model& m, Setup_Report& rep, const std::string& text) { Run_Model::Set_Error(m, &rep.Error, text); }

std::array<float, 6> metric_products(const std::array<float, 3>& h) {
  // The order h^2, k^2, l^2, kl, hl, hk must match metric slots 6 to 11, as both are walked with
  // one index.
  return {h[0] * h[0], h[1] * h[1], h[2] * h[2], h[1] * h[2], h[0] * h[2], h[0] * h[1]};
}

// 1/d^2 of the row from the refined metric (the cell record without one).
float row_Q(const Control_File_Model& m, const Run_Model::Reflection_Row& row, const Run_Model::Slot_Table& sl,
            const std::array<float, 6>& hp) {
  float Q = 0.0f;
  for (int k = 0; k < 6; ++k) Q += sl.Par(6 + k) * hp[static_cast<std::size_t>(k)];
  // The negated test also sends a NaN to the cell record. Hs_R returns 1/(2d), so its square is
  // taken four times.
  if (!(Q > 0.0f)) {
    const float h = TELK_Reflections_Utilities::Hs_R(row.H_Eff, m.Phase(row.Phase).Cell_Rec);
    Q = 4.0f * h * h;
  }
  return Q;
}

// Layer broadening factor g of a layered structure's reflection (0 when none).
float layer_factor(const Run_Model::Phase_Record& ph, const std::array<float, 3>& h, float d) {
  const int a = ph.Layer_Axis;
  if (a < 1 || a > 3) return 0.0f;
  // i is the layer axis and j, k the other two in cyclic order: axis 3 gives i = 2, j = 0, k = 1.
  const auto i = static_cast<std::size_t>(a - 1), j = (i + 1) % 3, k = (i + 2) % 3;
  // A reflection whose two other indices both round to zero, such as (0,0,4) for axis 3, gets no
  // layer broadening. Rounding is needed because satellite indices are not integers.
  if (std::lround(h[j]) == 0 && std::lround(h[k]) == 0) return 0.0f;
  const float rl = ph.Cell_Rec.RCell_Len[i];
  // With a reciprocal length of 0.1, index 2 and d = 2 this is 0.04. The sign follows the index
  // but has no effect, since the caller squares the width.
  return rl * rl * h[i] * d;
}

void width_line(std::string& line, bool listing, const char* what, float v, int phase, const char* where, float T,
                const char* fix) {
  if (!listing) return;
  line = std::string(what) + fortran_io::write_F(v, 8, 3) + " for phase no. " + fortran_io::write_I(phase, 4) + where +
         fortran_io::write_F(T, 14, 4) + fix;
}


// Scale and intensity factor (its Lorentz factor at the row's d): the row's I and dI.
void finish_intensity(Control_File_Model& m, int pattern, int r, const Run_Model::Slot_Table& sl, float I, float d,
                      Reflection_Setup& s) {
  auto& row = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows[static_cast<std::size_t>(r)];
  // d stands where the constant-wavelength call passes sin^2(theta), with sine and cosine given as
  // 0 and 1. The call must precede the reading of REFS[2].
  Intensity_Corrections::Follow_Lorentz_Polarisation(m, pattern, row, d, 0.0f, 1.0f, row.REFS[1]);
  const float k = row.REFS[2] * sl.Par(1);
  s.I = I * k;
  for (auto& v : s.dI) v *= k;
  // Already the full slope in the scale, so it is added after the loop that multiplies the other
  // slopes by k.
  Adder{s.dI}(sl.Num(1), sl.Code(1), I * row.REFS[2]);
  s.Usable = true;
  row.Usable = true;
}

// The Lorentzian part is evaluated when the width is not negligible or a
// parameter of it is refined (a width that starts at 0 keeps its
// derivatives); value and derivative passes agree.
bool lorentzian_on(float HL, const Run_Model::Slot_Table& sl, int special) {
  // A width of 0.0005 with none of the listed parameters refined counts as no Lorentzian: the
  // shape then has mixing 0 and the Gaussian width alone.
  if (HL > 0.001f) return true;
  for (int k : {33, 46, 47, 48, 49, 51, 52, 53, 54, 55, 56, 57, 58, 59})
    if (sl.Num(k) != 0) return true;
  // special is the first slot of a special reflection's own terms; +1 and +4 are its two
  // Lorentzian ones.
  return special > 0 && (sl.Num(special + 1) != 0 || sl.Num(special + 4) != 0);
}

}  // namespace

// Returns the text for the first problem found, in pattern and then phase order, or an empty
// string. It reads the model without changing it; patterns with Uni other than 1 or 2 are passed
// over.
std::string Check_Patterns(const Control_File_Model& m) {
  for (int n = 1; n <= m.Pattern_Count() && n <= m.Npatt; ++n) {
    const auto& p = m.Pattern(n);
    if (p.Uni != 1 && p.Uni != 2) continue;
    if (p.Uni == 1 && p.Nor == 3) return " Illegal value of NORI for TOF  in pattern" + I3(n);
    if (p.Uni == 2 && p.Nor == 2) return " P.Orient. Model not available  in pattern" + I3(n);
    if (p.Uni == 2 && p.Nor != 0 && p.Nor != 1) return " Illegal value of NORI  in pattern" + I3(n);
    const auto& res = p.Resolution;
    for (int ph = 1; ph <= m.Phase_Count(); ++ph) {
      const auto& pp = m.In_Pattern(ph, n);
      // Phases that do not contribute are not checked, while the orientation checks above apply to
      // the pattern whatever its phases.
      if (pp.Phase_Contrib == 0) continue;
      const int c = pp.Npr_Phase;
      if (p.Uni == 1 ? !tof_code(c) : !ed_code(c))
        return " Profile function " + std::to_string(c) + " of phase" + I3(ph) + " has no " +
               (p.Uni == 1 ? "time-of-flight shape in pattern" + I3(n) + " (use 7, 9, 10 or 13)"
                           : "energy-dispersive shape in pattern" + I3(n) + " (use 5 or 7)");
      const auto& sl = pp.Slots;
      if (c == 13 && sl.Par(35) + res.Beta0_i == 0.0f)
        return " Beta0 of phase" + I3(ph) + " is zero in pattern" + I3(n) + ": profile function 13 divides by it";
      if (c == 10) {
        // Each constant is the phase's slot plus the instrument's value, as in the row set-up.
        // Only a pair that is zero as a whole is refused here. A sum that vanishes at one d, such
        // as a0t - a1t/d with a0t = 1 and a1t = 2 at d = 2, depends on the row and is tested in
        // crossover_position_rates.
        const float a0 = sl.Par(14) + res.Alpha0_i, a1 = sl.Par(36) + res.Alpha1_i;
        const float b0 = sl.Par(35) + res.Beta0_i, b1 = sl.Par(37) + res.Beta1_i;
        const float a0t = sl.Par(60) + res.Alpha0t_i, a1t = sl.Par(62) + res.Alpha1t_i;
        const float b0t = sl.Par(61) + res.Beta0t_i, b1t = sl.Par(63) + res.Beta1t_i;
        if (a0 == 0.0f && a1 == 0.0f) return " Alph0 and Alph1 of phase" + I3(ph) + " are zero in pattern" + I3(n);
        if (b0 == 0.0f && b1 == 0.0f) return " Beta0 and Beta1 of phase" + I3(ph) + " are zero in pattern" + I3(n);
        if (a0t == 0.0f && a1t == 0.0f) return " Alph0t and Alph1t of phase" + I3(ph) + " are zero in pattern" + I3(n);
        if (b0t == 0.0f && b1t == 0.0f) return " Beta0t and Beta1t of phase" + I3(ph) + " are zero in pattern" + I3(n);
      }
    }
  }
  return {};
}

namespace detail {

// Mixes two time laws: Te, linear in d, with weight ne, and Tt, which has an extra 1/d term, with
// weight 1 - ne. For W > 0 short d goes to Te and long d to Tt, with equal shares at d = 1/xc: for
// xc = 0.5 and W = 10, d = 1 gives u = -5 and ne near 1, d = 2 gives u = 0 and ne = 0.5.
Crossover_Time Crossover_Time_Of(float d, float zero, float D1, float zt, float D1t, float D2t, float xc, float W,
                                 float spec2) {
  Crossover_Time x;
  const float d2 = d * d;
  x.u = W * (xc - 1.0f / d);
  x.ne = 0.5f * tof_profiles::Erfcc(x.u), x.dn_du = 0.5f * tof_profiles::Erfccp(x.u);
  x.Te = zero + D1 * d, x.Tt = zt + D1t * d - D2t / d;
  x.T = spec2 + x.ne * x.Te + (1.0f - x.ne) * x.Tt;
  // du/dd = W/d^2, because u contains -W/d.
  x.dn_dd = x.dn_du * W / d2;
  // The first two terms move each law at a fixed mixing; the last is the change of the mixing
  // itself, which matters where Te and Tt differ.
  x.dT_dd = x.ne * D1 + (1.0f - x.ne) * (D1t + D2t / d2) + (x.Te - x.Tt) * x.dn_dd;
  return x;
}

}  // namespace detail

namespace {

// What the steps of a time-of-flight row share: the row, its phase's slots
// and the instrument, the special-reflection code c (0 for none).
struct Tof_Frame {
  // The frame holds references, so it must not outlive the set-up call that built it. A const
  // frame still lets the steps write to the row.
  Control_File_Model& m;
  Run_Model::Reflection_Row& row;
  const Run_Model::Pattern_Record& p;
  const Run_Model::Phase_Record& ph;
  const Run_Model::Slot_Table& sl;
  const Run_Model::Instrument_Resolution& res;
  int pattern = 0, r = 0, phase = 0, code = 0, c = 0, nfit = 0;
  // A row without special terms reads 0 for each, so the sums need no branch. Offsets 0 and 3 are
  // Gaussian, 1 and 4 Lorentzian, 2 the position.
  float spec(int i) const { return c > 0 ? sl.Par(c + i) : 0.0f; }
};

// d of the row and its hkl-dependent strain, size and shift.
struct Tof_Hkl {
  std::array<float, 6> hp{};
  float Q = 0.0f, d = 0.0f, d2 = 0.0f, d4 = 0.0f, dd_dQ = 0.0f;
  LB::Metric_Coeffs g;
  LB::Derivs dS{}, dZ{}, dX{};
  // Sa is the strain's share of the variance and HSS the FWHM made from it; Z is the size term, Dx
  // the position shift and xi the fraction that sends strain to the Lorentzian side.
  float Sa = 0.0f, Z = 0.0f, Dx = 0.0f, HSS = 0.0f, xi = 0.0f;
};

// Slope of the position in d, the exponential rates and their slopes in d.
struct Tof_Rates {
  // Profile 7 fills only dT_dd; its rates stay 0 and are stored so in the row.
  float dT_dd = 0.0f, alpha = 0.0f, beta = 0.0f, da_dd = 0.0f, db_dd = 0.0f;
};

static inline void tof_hkl_terms(const Tof_Frame& f, Tof_Hkl& k) {
  // The effective indices are used throughout, so a satellite takes its d, strain and size at its
  // own place.
  const auto& hkl = f.row.H_Eff;
  const auto& sl = f.sl;
  k.hp = metric_products(hkl);
  k.Q = row_Q(f.m, f.row, sl, k.hp);
  k.d = 1.0f / std::sqrt(k.Q), k.d2 = k.d * k.d, k.d4 = k.d2 * k.d2;
  // d = Q^(-1/2) gives dd/dQ = -d^3/2. For Q = 0.25, d = 2 and the slope is -4.
  k.dd_dQ = -0.5f * k.d2 * k.d;
  k.g = LB::Metric_Coeffs{sl.Par(6), sl.Par(7), sl.Par(8), sl.Par(9), sl.Par(10), sl.Par(11)};
  // hkl-dependent strain, size and shift.
  LB::STRAIN(f.m, f.pattern, f.r, hkl[0], hkl[1], hkl[2], f.phase, k.Sa, k.Q, k.g, &k.dS);
  LB::Size_Broadening(f.m, f.pattern, f.r, 1, hkl[0], hkl[1], hkl[2], f.phase, k.Z, k.Q, k.g, &k.dZ);
  LB::Reflection_Shift(f.m, f.pattern, f.r, 1, hkl[0], hkl[1], hkl[2], f.phase, k.d, k.Dx, k.Q, k.g, &k.dX);
  // Sa may be negative, so the root is taken of its size; tof_widths puts the sign back into the
  // slope.
  k.HSS = fwhm_per_sigma * std::sqrt(std::fabs(k.Sa));
  k.xi = sl.Par(33);
}

// Position and rates of profile 10: the epithermal and thermal parts mixed
// by an error function of 1/d.  False (and the error set) when a rate divides by zero.
static inline bool crossover_position_rates(const Tof_Frame& f, const Tof_Hkl& k, Reflection_Setup& s, Setup_Report& rep,
                                            Tof_Rates& t) {
  const auto& sl = f.sl;
  const auto& res = f.res;
  const auto& G = f.p.Glb;
  const auto& GN = f.p.Glb_Num;
  const auto& GC = f.p.Glb_Code;
  const Adder pos{s.dPos}, al{s.dAlpha}, be{s.dBeta};
  const float d = k.d, d2 = k.d2;
  const float zero = G[0] + f.p.Zero_i;
  const float a0 = sl.Par(14) + res.Alpha0_i, a1 = sl.Par(36) + res.Alpha1_i;
  const float b0 = sl.Par(35) + res.Beta0_i, b1 = sl.Par(37) + res.Beta1_i;
  const float xc = G[6] + res.xcross_i, W = G[7] + res.wcross_i;
  const auto x = detail::Crossover_Time_Of(d, zero, f.p.Dtt1_Eff, G[3] + res.Zerot_i, f.p.Dtt1t_Eff, f.p.Dtt2t_Eff, xc, W,
                                           f.spec(2));
  const float ne = x.ne, dn_du = x.dn_du, dn_dd = x.dn_dd, Te = x.Te, Tt = x.Tt, T = x.T;
  t.dT_dd = x.dT_dd;
  // The zero and slope of each law act only through that law's weight, while x-cross and Width
  // (GN[6] and GN[7]) act through the mixing and scale with Te - Tt.
  pos(GN[0], GC[0], ne);
  pos(GN[1], GC[1], ne * d);
  pos(GN[3], GC[3], 1.0f - ne);
  pos(GN[4], GC[4], (1.0f - ne) * d);
  pos(GN[5], GC[5], -(1.0f - ne) / d);
  pos(GN[6], GC[6], (Te - Tt) * dn_du * W);
  pos(GN[7], GC[7], (Te - Tt) * dn_du * (xc - 1.0f / d));
  const float a0t = sl.Par(60) + res.Alpha0t_i, a1t = sl.Par(62) + res.Alpha1t_i;
  const float b0t = sl.Par(61) + res.Beta0t_i, b1t = sl.Par(63) + res.Beta1t_i;
  // Da and Db are the inverses of the rates, and it is these that are mixed. With ne = 0.5, d = 2,
  // a0 = a1 = 1, a0t = 4 and a1t = 2, both parts are 3, so Da = 3 and alpha = 1/3.
  const float Da = ne * (a0 + a1 * d) + (1.0f - ne) * (a0t - a1t / d);
  const float Db = ne * (b0 + b1 * d) + (1.0f - ne) * (b0t - b1t / d);
  // Leaves before the division; s.Usable is still false, so the derivatives added so far are not
  // used.
  if (Da == 0.0f || Db == 0.0f)
    return fail(f.m, rep, std::string(" The ") + (Da == 0.0f ? "alpha" : "beta") + " of a reflection of phase" + I3(f.phase) +
                              " in pattern" + I3(f.pattern) + " divides by zero (profile function 10)"),
           false;
  t.alpha = 1.0f / Da, t.beta = 1.0f / Db;
  // Slope of 1/Da in Da, which is -alpha^2. It turns each slope of Da below into one of alpha, and
  // B2 does the same for beta.
  const float A2 = -t.alpha * t.alpha, B2 = -t.beta * t.beta;
  al(sl.Num(14), sl.Code(14), A2 * ne);
  al(sl.Num(36), sl.Code(36), A2 * ne * d);
  al(sl.Num(60), sl.Code(60), A2 * (1.0f - ne));
  // The sign is turned because a1t enters Da as -a1t/d.
  al(sl.Num(62), sl.Code(62), -A2 * (1.0f - ne) / d);
  be(sl.Num(35), sl.Code(35), B2 * ne);
  be(sl.Num(37), sl.Code(37), B2 * ne * d);
  be(sl.Num(61), sl.Code(61), B2 * (1.0f - ne));
  be(sl.Num(63), sl.Code(63), -B2 * (1.0f - ne) / d);
  // The mixing moves both rates through x-cross and Width.
  const float dDa_dn = (a0 + a1 * d) - (a0t - a1t / d), dDb_dn = (b0 + b1 * d) - (b0t - b1t / d);
  al(GN[6], GC[6], A2 * dDa_dn * dn_du * W);
  al(GN[7], GC[7], A2 * dDa_dn * dn_du * (xc - 1.0f / d));
  be(GN[6], GC[6], B2 * dDb_dn * dn_du * W);
  be(GN[7], GC[7], B2 * dDb_dn * dn_du * (xc - 1.0f / d));
  // Slope of Da in d, with the thermal 1/d term and the moving mixing included, brought to the
  // rate by A2. tof_widths needs it for the cell parameters.
  t.da_dd = A2 * (ne * a1 + (1.0f - ne) * a1t / d2 + dDa_dn * dn_dd);
  t.db_dd = B2 * (ne * b1 + (1.0f - ne) * b1t / d2 + dDb_dn * dn_dd);
  // For profile 10 the row keeps the full position, zero included; the other profiles leave the
  // zero and the d^2 term out of REFS[1].
  f.row.REFS[1] = T;
  s.Pos = T;
  return true;
}

// Position of profiles 7, 9 and 13 (quadratic in d) and the rates of 9 and
// 13.  False (and the error set) when a rate of 13 divides by zero.
static inline bool quadratic_position_rates(const Tof_Frame& f, const Tof_Hkl& k, Reflection_Setup& s, Setup_Report& rep,
                                            Tof_Rates& t) {
  const auto& sl = f.sl;
  const auto& res = f.res;
  const auto& row = f.row;
  const auto& G = f.p.Glb;
  const auto& GN = f.p.Glb_Num;
  const auto& GC = f.p.Glb_Code;
  const Adder pos{s.dPos}, al{s.dAlpha}, be{s.dBeta}, ka{s.dKappa};
  const float d = k.d, d2 = k.d2, d4 = k.d4;
  const float zero = G[0] + f.p.Zero_i, D1 = f.p.Dtt1_Eff, D2 = f.p.Dtt2_Eff;
  const float a0 = sl.Par(14) + res.Alpha0_i, a1 = sl.Par(36) + res.Alpha1_i;
  const float b0 = sl.Par(35) + res.Beta0_i, b1 = sl.Par(37) + res.Beta1_i;
  // row.SL_I is a time offset here, not an asymmetry term as in the constant-wavelength set-up.
  const float Tp = D1 * d + k.Dx + row.SL_I + f.spec(2);
  f.row.REFS[1] = Tp;
  // With zero = 10, D1 = 5000, D2 = -2, d = 2 and no shifts, REFS[1] is 10000 and the peak stands
  // at 10 + 10000 - 8 = 10002.
  s.Pos = zero + Tp + D2 * d2;
  t.dT_dd = D1 + 2.0f * D2 * d;
  pos(GN[0], GC[0], 1.0f);
  pos(GN[1], GC[1], d);
  pos(GN[2], GC[2], d2);
  // Only the shift derivatives are filled in the record handed over; strain and size are dealt
  // with in tof_widths.
  if (f.nfit > 0) LB::Add_Shift({0, 0, 0, 0, {}, {}, k.dX}, f.ph.ModS, sl, pos);
  if (f.code == 9) {
    // Profile 9 has the rates themselves as polynomials in 1/d, so their slopes are direct. With
    // b0 = 0.03, b1 = 0.02, d = 2 and no table term, beta = 0.03 + 0.02/16 = 0.03125.
    t.alpha = a0 + row.ALFI + a1 / d;
    t.beta = b0 + row.BETI + b1 / d4;
    al(sl.Num(14), sl.Code(14), 1.0f);
    al(sl.Num(36), sl.Code(36), 1.0f / d);
    be(sl.Num(35), sl.Code(35), 1.0f);
    be(sl.Num(37), sl.Code(37), 1.0f / d4);
    t.da_dd = -a1 / d2;
    t.db_dd = -4.0f * b1 / (d4 * d);
  } else if (f.code == 13) {
    // L is a factor per unit of d, so L * d is the wavelength that enters Da.
    const float L = G[8];
    const float Da = a0 + a1 * L * d;
    if (Da == 0.0f)
      return fail(f.m, rep, " The alpha of a reflection of phase" + I3(f.phase) + " in pattern" + I3(f.pattern) +
                                " divides by zero (Alph0 + Alph1 lambda = 0, profile function 13)"),
             false;
    if (b0 == 0.0f)
      return fail(f.m, rep, " Beta0 of phase" + I3(f.phase) + " is zero in pattern" + I3(f.pattern) +
                                ": profile function 13 divides by it"),
             false;
    // The table terms ALFI and BETI are added after the inversion. That is why A2 below is taken
    // from Da and not from alpha, which would bring ALFI into the slope.
    t.alpha = 1.0f / Da + row.ALFI;
    t.beta = 1.0f / b0 + row.BETI;
    const float A2 = -1.0f / (Da * Da);
    al(sl.Num(14), sl.Code(14), A2);
    al(sl.Num(36), sl.Code(36), A2 * L * d);
    be(sl.Num(35), sl.Code(35), -1.0f / (b0 * b0));
    s.Kappa = sl.Par(37) + res.Beta1_i;
    ka(sl.Num(37), sl.Code(37), 1.0f);
    // Stored without d, since the Carpenter shape is given d as an argument of its own.
    s.Lam = L;
    // beta of profile 13 does not depend on d, so db_dd keeps its 0.
    t.da_dd = A2 * a1 * L;
  }
  return true;
}

// The Gaussian variance sigma^2 and Lorentzian width gamma with their
// derivatives, then the cell's share of every derivative through d.
static inline void tof_widths(const Tof_Frame& f, const Tof_Hkl& k, const Tof_Rates& t, Reflection_Setup& s, float& sigma2,
                              float& gamma) {
  const auto& sl = f.sl;
  const auto& res = f.res;
  const auto& row = f.row;
  const Adder pos{s.dPos}, sg{s.dHG2}, hl{s.dHL}, al{s.dAlpha}, be{s.dBeta};
  const int c = f.c;
  const float d = k.d, d2 = k.d2, d4 = k.d4, xi = k.xi, Sa = k.Sa, HSS = k.HSS, Z = k.Z;
  const bool exp_shape = f.code != 7;
  // The layer term is a FWHM in time; its square is divided by 8 ln2 below to join the variances.
  const float wl = f.p.Dtt1_Eff * d2 * layer_factor(f.ph, row.H_Eff, d);
  const float s1 = sl.Par(4) + res.Sig1_i, s0 = sl.Par(5) + res.Sig0_i, s2w = sl.Par(3) + res.Sig2_i;
  // Strain is split by xi: (1 - xi)^2 of its variance stays Gaussian and xi of its FWHM goes to
  // the Lorentzian. With xi = 0.25 the Gaussian keeps 0.5625 of Sa.
  const float cs = (1.0f - xi) * (1.0f - xi);
  // A polynomial in d^2. With s0 = 1, s1 = 10, s2w = 2, d = 2 and no other terms, sigma2 = 1 + 40
  // + 32 = 73, a FWHM of about 20.1.
  sigma2 = f.spec(0) + row.GGI + s0 + wl * wl / eight_ln2 + d2 * (s1 + f.spec(3) + cs * Sa) + d4 * (s2w + sl.Par(34));
  // The slots run from the highest power down: 3 goes with d^4, 4 with d^2 and 5 with the
  // constant. Slots 46 to 48 do the same for gamma with d^2, d and 1.
  sg(sl.Num(3), sl.Code(3), d4);
  sg(sl.Num(4), sl.Code(4), d2);
  sg(sl.Num(5), sl.Code(5), 1.0f);
  sg(sl.Num(34), sl.Code(34), d4);
  // Slots 18 to 32 are the fifteen strain parameters; they act on the variance here and on gamma
  // through HSS below.
  for (int j = 1; j <= 15; ++j) sg(sl.Num(17 + j), sl.Code(17 + j), d2 * cs * k.dS[static_cast<std::size_t>(j - 1)]);
  sg(sl.Num(33), sl.Code(33), -2.0f * (1.0f - xi) * d2 * Sa);
  const float g0 = sl.Par(48) + res.Gamma0_i, g1 = sl.Par(47) + res.Gamma1_i, g2 = sl.Par(46) + res.Gamma2_i;
  gamma = f.spec(1) + g0 + row.CCI + d * (g1 + sl.Par(49) + xi * HSS) + d2 * (g2 + f.spec(4) + Z);
  hl(sl.Num(46), sl.Code(46), d2);
  hl(sl.Num(47), sl.Code(47), d);
  hl(sl.Num(48), sl.Code(48), 1.0f);
  hl(sl.Num(49), sl.Code(49), d);
  hl(sl.Num(33), sl.Code(33), d * HSS);
  // The slope of the square root has no value at Sa = 0 and would divide by zero. The sign factor
  // belongs to the absolute value inside HSS.
  if (Sa != 0.0f) {
    const float dH_dS = fwhm_per_sigma * 0.5f / std::sqrt(std::fabs(Sa)) * (Sa > 0.0f ? 1.0f : -1.0f);
    for (int j = 1; j <= 15; ++j) hl(sl.Num(17 + j), sl.Code(17 + j), d * xi * dH_dS * k.dS[static_cast<std::size_t>(j - 1)]);
  }
  // Slots 51 to 59, the nine size parameters, act only on the Lorentzian width.
  for (int j = 1; j <= 9; ++j) hl(sl.Num(50 + j), sl.Code(50 + j), d2 * k.dZ[static_cast<std::size_t>(j - 1)]);
  if (c > 0) {
    sg(sl.Num(c), sl.Code(c), 1.0f);
    sg(sl.Num(c + 3), sl.Code(c + 3), d2);
    hl(sl.Num(c + 1), sl.Code(c + 1), 1.0f);
    hl(sl.Num(c + 4), sl.Code(c + 4), d2);
  }
  // The cell moves d: the position, the widths and the rates follow.
  const float dsig_dd = 2.0f * d * (s1 + f.spec(3) + cs * Sa) + 4.0f * d2 * d * (s2w + sl.Par(34));
  const float dgam_dd = (g1 + sl.Par(49) + xi * HSS) + 2.0f * d * (g2 + f.spec(4) + Z);
  for (int q = 0; q < 6; ++q) {
    // Chain rule for metric slot 6 + q: slope in d, times dd/dQ, times the index product. For Q =
    // 0.25 and a product of 4, fq = -4 * 4 = -16.
    const float fq = k.dd_dQ * k.hp[static_cast<std::size_t>(q)];
    const int num = sl.Num(6 + q);
    const float mult = sl.Code(6 + q);
    pos(num, mult, t.dT_dd * fq);
    sg(num, mult, dsig_dd * fq);
    hl(num, mult, dgam_dd * fq);
    // For profile 7 the rate vectors are empty and there is nothing to move.
    if (exp_shape) al(num, mult, t.da_dd * fq), be(num, mult, t.db_dd * fq);
  }
  // The propagation vector moves Q as the cell does, so the slope passed on is dT/dQ.
  Profile_Cw::Add_Vector_Position(f.m, row, {k.g.A, k.g.B, k.g.C, k.g.D, k.g.E, k.g.F}, t.dT_dd * k.dd_dQ, s.dPos);
}

// Negative widths fixed to 1e-10 (and reported), then the shape: FWHM,
// mixing, rates and the half windows, copied to the row.
static inline void tof_shape(const Tof_Frame& f, const Tof_Hkl& k, const Tof_Rates& t, Reflection_Setup& s, Setup_Report& rep,
                             float sigma2, float gamma) {
  auto& row = f.row;
  const float Tlist = row.REFS[1];
  // Tested before the square root below. The listing shows the variance as computed, and its
  // slopes are cleared because the replaced value is a constant.
  if (sigma2 < 0.0f) {
    rep.Neg_G = true;
    width_line(rep.Line_G, rep.Listing, " => Square of Gaussian-FWHM <0 :", sigma2, f.phase, " at TOF:", Tlist,
               " Fixing to HG=1.0e-10");
    sigma2 = 1e-10f;
    std::fill(s.dHG2.begin(), s.dHG2.end(), 0.0f);
  }
  if (gamma < 0.0f) {
    rep.Neg_L = true;
    width_line(rep.Line_L, rep.Listing, " => Lorentzian-FWHM <0 :", gamma, f.phase, " at TOF:", Tlist,
               " Fixing to HL=1.0e-10");
    gamma = 1e-10f;
    std::fill(s.dHL.begin(), s.dHL.end(), 0.0f);
  }
  s.HG2 = sigma2;
  s.HG = fwhm_per_sigma * std::sqrt(sigma2);
  s.HL = gamma;
  // Decided after a negative gamma has been replaced, so such a row counts as having no Lorentzian
  // unless one of its parameters is refined.
  s.Lor = lorentzian_on(gamma, f.sl, f.c);
  if (s.Lor) {
    Peak_Shapes::Tch_Fwhm_Eta(s.HG, s.HL, s.H, s.Eta);
  } else {
    s.H = s.HG, s.Eta = 0.0f;
  }
  const float alpha = t.alpha, beta = t.beta;
  s.Alpha = alpha, s.Beta = beta, s.D = k.d;
  // Half window beyond the Gaussian part: the slower exponential, on both
  // sides (the Lorentzian tails reach left as far as right, and a window
  // edge that moved with the rise rate would move the profile).
  s.H_Left = s.H_Right = s.H;
  // With H = 20, alpha = 0.2 and beta = 0.04 the slower rate adds 1.386/0.04 = 34.7, so each half
  // window is 54.7 times Wdt. Profile 13 goes by beta alone, and a rate that is not positive
  // leaves H as it is.
  if (f.code != 7 && alpha > 0.0f && beta > 0.0f)
    s.H_Left = s.H_Right = s.H + 1.3862944f / (f.code == 13 ? beta : std::min(alpha, beta));
  row.REFS[0] = s.H, row.REFS[3] = k.d, row.REFS[4] = alpha, row.REFS[5] = beta;
  // HALFG receives the variance here, whereas constant-wavelength and energy rows store the
  // Gaussian FWHM in it.
  row.HALFG = sigma2, row.HALFL = gamma, row.GAM = s.Eta;
}

}  // namespace

void Peak_Setup_Tof(Control_File_Model& m, int pattern, int r, int nfit, Reflection_Setup& s, Setup_Report& rep) {
  // Has to run before the other steps, which read the effective indices it stores in the row.
  Profile_Cw::Satellite_Indices(m, pattern, r);
  auto& row = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows[static_cast<std::size_t>(r)];
  const int phase = row.Phase;
  const auto& p = m.Pattern(pattern);
  const auto& ph = m.Phase(phase);
  const auto& pp = m.In_Pattern(phase, pattern);
  const auto& sl = pp.Slots;
  s.Reset(pp.Npr_Phase, nfit);
  // Set after Reset, which would clear it.
  s.Tof = true;
  row.Usable = false;
  if (pp.Phase_Contrib == 0) return;
  const int code = s.Code;
  if (!tof_code(code)) return fail(m, rep, " Illegal profile function request: Npr " + std::to_string(code) + " is not a profile of this kind of pattern");
  // Reset does not size these vectors. Left empty they tell Row_Contribution that the shape has no
  // rate or kappa terms, so they are filled only for the codes that use them.
  if (code != 7) {
    s.dAlpha.assign(static_cast<std::size_t>(nfit), 0.0f);
    s.dBeta.assign(static_cast<std::size_t>(nfit), 0.0f);
    if (code == 13) s.dKappa.assign(static_cast<std::size_t>(nfit), 0.0f);
  }
  // A special reflection's own five terms.
  const Tof_Frame f{m, row, p, ph, sl, p.Resolution, pattern, r, phase, code, row.SPEC_REF & 1 ? row.ICOD : 0, nfit};
  Tof_Hkl k;
  tof_hkl_terms(f, k);
  // The instrumental tables at the d of the refined cell.
  if (p.Res != 0) Instrument_Resolution_Files::Set_Row_Resolution_Terms(p, 1, 0.0f, 0.0f, 1.0f, k.d, row);
  Tof_Rates t;
  // Comes before the widths because they need the slopes in d it leaves in t. On failure the error
  // is in the report and the row stays unusable.
  if (!(code == 10 ? crossover_position_rates(f, k, s, rep, t) : quadratic_position_rates(f, k, s, rep, t))) return;
  // Both position functions include spec(2), so its slope of 1 is added once here for either.
  if (f.c > 0) Adder{s.dPos}(sl.Num(f.c + 2), sl.Code(f.c + 2), 1.0f);
  float sigma2 = 0.0f, gamma = 0.0f;
  tof_widths(f, k, t, s, sigma2, gamma);
  tof_shape(f, k, t, s, rep, sigma2, gamma);
  // Intensity.
  float F2 = 0.0f;
  // s^2 = 1/(4d^2) = Q/4. The kernel writes unscaled derivatives into s.dI; the orientation
  // correction and then finish_intensity work on them, in that order.
  if (!Profile_Cw::Row_F2(m, pattern, r, row.H_Eff, 0.25f * k.Q, s, rep, F2)) return;
  float I = F2;
  Tof_Factors::Preferred_Orientation_Tof(m, pattern, r, phase, k.Q, 0.25f * k.Q, row.H_Eff,
                                         Intensity_Corrections::Reflection_Metric(ph.Cell_Rec), k.d, I, s.dI, &rep.Error);
  if (rep.Error.Error) return;
  finish_intensity(m, pattern, r, sl, I, k.d, s);
}

void Peak_Setup_Ed(Control_File_Model& m, int pattern, int r, int nfit, Reflection_Setup& s, Setup_Report& rep) {
  Profile_Cw::Satellite_Indices(m, pattern, r);
  auto& row = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows[static_cast<std::size_t>(r)];
  const int phase = row.Phase;
  const auto& p = m.Pattern(pattern);
  const auto& ph = m.Phase(phase);
  const auto& pp = m.In_Pattern(phase, pattern);
  const auto& sl = pp.Slots;
  s.Reset(pp.Npr_Phase, nfit);
  // Energy makes Row_Contribution read HG2 as a squared FWHM.
  s.Tof = s.Energy = true;
  row.Usable = false;
  if (pp.Phase_Contrib == 0) return;
  const int code = s.Code;
  if (!ed_code(code)) return fail(m, rep, " Illegal profile function request: Npr " + std::to_string(code) + " is not a profile of this kind of pattern");
  const auto& hkl = row.H_Eff;
  const auto hp = metric_products(hkl);
  const float Q = row_Q(m, row, sl, hp);
  const float sq = std::sqrt(Q), d = 1.0f / sq;
  const LB::Metric_Coeffs g{sl.Par(6), sl.Par(7), sl.Par(8), sl.Par(9), sl.Par(10), sl.Par(11)};
  LB::Derivs dS{}, dZ{}, dX{};
  float Sa = 0.0f, Z = 0.0f, Dx = 0.0f;
  LB::STRAIN(m, pattern, r, hkl[0], hkl[1], hkl[2], phase, Sa, Q, g, &dS);
  LB::Size_Broadening(m, pattern, r, 1, hkl[0], hkl[1], hkl[2], phase, Z, Q, g, &dZ);
  // The shift is worked out with 1/d here, where the time-of-flight set-up passes d.
  LB::Reflection_Shift(m, pattern, r, 1, hkl[0], hkl[1], hkl[2], phase, sq, Dx, Q, g, &dX);
  const auto& G = p.Glb;
  const float StE1 = p.Dtt1_Eff, StE2 = p.Dtt2_Eff;
  // The energy goes with 1/d: StE1 = 20 and Q = 0.25 give E0 = 10, and dE0_dQ = 0.5 * 20 * 2 = 20.
  const float E0 = StE1 * sq;
  const float dE0_dQ = 0.5f * StE1 * d;
  // The stored energy leaves out the zero and the StE2 term; s.Pos below has both.
  row.REFS[1] = E0 + Dx;
  row.REFS[3] = d;
  // The instrumental terms at the energy of the refined cell.
  if (p.Res != 0) Instrument_Resolution_Files::Set_Row_Resolution_Terms(p, 1, E0, 0.0f, 0.0f, d, row);
  s.Pos = G[0] + p.Zero_i + E0 + Dx + StE2 * Q;
  const Adder pos{s.dPos}, hg{s.dHG2}, hl{s.dHL}, eta{s.dEta};
  pos(p.Glb_Num[Glb_Slot::Zero], p.Glb_Code[Glb_Slot::Zero], 1.0f);
  pos(p.Glb_Num[Glb_Slot::Dtt1], p.Glb_Code[Glb_Slot::Dtt1], sq);
  pos(p.Glb_Num[Glb_Slot::Dtt2], p.Glb_Code[Glb_Slot::Dtt2], Q);
  if (nfit > 0) LB::Add_Shift({0, 0, 0, 0, {}, {}, dX}, ph.ModS, sl, pos);
  const bool tch = code == 7;
  const float xi = sl.Par(33);
  // No factor from sigma to FWHM, because the Gaussian terms of this set-up are already squared
  // FWHMs.
  const float HSS = std::sqrt(std::fabs(Sa));
  // Code 5 has no Lorentzian width to share the strain with, so all of it goes to the Gaussian.
  const float cs = tch ? (1.0f - xi) * (1.0f - xi) : 1.0f;
  const float U = sl.Par(3), V = sl.Par(4), W = sl.Par(5);
  // A polynomial in the energy: W = 0.01, V = 0.001, U = 0.0001 and E0 = 10 give 0.03, a FWHM of
  // 0.173. Slot 34 is a plain constant here, while it goes with d^4 for time of flight.
  float HG2 = row.GGI + W + sl.Par(34) + V * E0 + (U + cs * Sa) * E0 * E0;
  hg(sl.Num(3), sl.Code(3), E0 * E0);
  hg(sl.Num(4), sl.Code(4), E0);
  hg(sl.Num(5), sl.Code(5), 1.0f);
  hg(sl.Num(34), sl.Code(34), 1.0f);
  for (int j = 1; j <= 15; ++j) hg(sl.Num(17 + j), sl.Code(17 + j), cs * E0 * E0 * dS[static_cast<std::size_t>(j - 1)]);
  if (tch) hg(sl.Num(33), sl.Code(33), -2.0f * (1.0f - xi) * Sa * E0 * E0);
  const float dHG2_dE = V + 2.0f * (U + cs * Sa) * E0;
  float HL = 0.0f, dHL_dE = 0.0f;
  if (tch) {
    const float X = sl.Par(15), Y = sl.Par(16);
    // L1 collects what grows with the energy and L0 what stays constant; L1 is therefore also the
    // slope of HL in E0.
    const float L1 = xi * HSS + X, L0 = Z + Y;
    HL = L1 * E0 + row.CCI + L0;
    dHL_dE = L1;
    hl(sl.Num(15), sl.Code(15), E0);
    hl(sl.Num(16), sl.Code(16), 1.0f);
    hl(sl.Num(33), sl.Code(33), HSS * E0);
    // HSS is zero with Sa, and the slope below divides by it.
    if (Sa != 0.0f) {
      const float dH_dS = 0.5f / HSS * (Sa > 0.0f ? 1.0f : -1.0f);
      for (int j = 1; j <= 15; ++j) hl(sl.Num(17 + j), sl.Code(17 + j), xi * E0 * dH_dS * dS[static_cast<std::size_t>(j - 1)]);
    }
    for (int j = 1; j <= 9; ++j) hl(sl.Num(50 + j), sl.Code(50 + j), dZ[static_cast<std::size_t>(j - 1)]);
  } else {
    // For code 5 slot 15 is the slope of the mixing in energy, while code 7 reads it as a width
    // coefficient.
    s.Eta = sl.Par(17) + sl.Par(15) * (E0 + Dx);
    eta(sl.Num(17), sl.Code(17), 1.0f);
    eta(sl.Num(15), sl.Code(15), E0 + Dx);
  }
  for (int k = 0; k < 6; ++k) {
    const float f = hp[static_cast<std::size_t>(k)];
    const int num = sl.Num(6 + k);
    const float mult = sl.Code(6 + k);
    // Q acts on the peak twice, through E0 and through StE2 * Q. The widths and the mixing follow
    // E0 alone.
    pos(num, mult, (dE0_dQ + StE2) * f);
    hg(num, mult, dHG2_dE * dE0_dQ * f);
    if (tch) hl(num, mult, dHL_dE * dE0_dQ * f);
    else eta(num, mult, sl.Par(15) * dE0_dQ * f);
  }
  Profile_Cw::Add_Vector_Position(m, row, {g.A, g.B, g.C, g.D, g.E, g.F}, dE0_dQ + StE2, s.dPos);
  if (HG2 < 0.0f) {
    rep.Neg_G = true;
    if (rep.Listing)
      rep.Line_G = " => Square of FWHM(G) < 0 at Energy: " + fortran_io::write_F(row.REFS[1], 8, 3) + " for phase no. " +
                   fortran_io::write_I(phase, 4) + " -> Fixing to HG=1.0e-10";
    s.HG = 1e-10f;
    std::fill(s.dHG2.begin(), s.dHG2.end(), 0.0f);
  } else {
    s.HG = std::sqrt(HG2);
  }
  // Squared back from HG so that a replaced width gives a matching HG2 and not the negative value.
  s.HG2 = s.HG * s.HG;
  if (tch) {
    if (HL < 0.0f) {
      rep.Neg_L = true;
      if (rep.Listing)
        rep.Line_L = " => Lorentzian FWHM < 0 at Energy: " + fortran_io::write_F(row.REFS[1], 8, 3) + " for phase no. " +
                     fortran_io::write_I(phase, 4) + " -> Fixing to HL=1.0e-10";
      HL = 1e-10f;
      std::fill(s.dHL.begin(), s.dHL.end(), 0.0f);
    }
    s.HL = HL;
    Peak_Shapes::Tch_Fwhm_Eta(s.HG, s.HL, s.H, s.Eta);
    row.HALFL = s.HL, row.GAM = s.Eta;
  } else {
    s.H = s.HG;
  }
  // Set by the code alone, without the width threshold of the time-of-flight rows.
  s.Lor = tch;
  s.D = d;
  // There are no exponentials, so the window is the same on both sides.
  s.H_Left = s.H_Right = s.H;
  row.REFS[0] = s.H, row.HALFG = s.HG;
  float F2 = 0.0f;
  if (!Profile_Cw::Row_F2(m, pattern, r, hkl, 0.25f * Q, s, rep, F2)) return;
  float I = F2;
  Tof_Factors::Preferred_Orientation_Ed(m, pattern, r, phase, Q, 0.25f * Q, hkl,
                                        Intensity_Corrections::Reflection_Metric(ph.Cell_Rec), I, s.dI, &rep.Error);
  if (rep.Error.Error) return;
  finish_intensity(m, pattern, r, sl, I, d, s);
}

namespace {

// Pseudo-Voigt of FWHM H and mixing eta at dt: value and its slopes with
// respect to the position, H and eta.
void pseudo_voigt(float dt, float H, float eta, float& om, float& dpos, float& dH, float& deta) {
  const float x2 = (dt / H) * (dt / H);
  // The slopes below take DX2 as minus the derivative of N in x2. Hence dpos has the sign of dt: a
  // point right of the peak gains when the peak moves towards it.
  const float N = Peak_Shapes::Pseudo_Voigt_Norm(eta, x2), DX2 = Peak_Shapes::Pseudo_Voigt_DX2(eta, x2);
  om = N / H;
  dpos = 2.0f * dt * DX2 / (H * H * H);
  dH = (2.0f * x2 * DX2 - N) / (H * H);
  deta = Peak_Shapes::Pseudo_Voigt_DEta(x2) / H;
}

bool in_window(const Reflection_Setup& s, float dt, float wdt) {
  // Refuses a zero, negative or NaN width before anything divides by it.
  if (!(s.H > 0.0f)) return false;
  // The edges belong to the window: with H = 20 and wdt = 3, points up to 60 away on either side
  // count.
  if (s.Code == 5 || s.Code == 7) return std::fabs(dt) <= wdt * s.H;
  return dt <= wdt * s.H_Right && dt >= -wdt * s.H_Left;
}

}  // namespace

// Gives the normalised shape in om, without the intensity, and adds the row's derivatives, with
// the intensity, to what deriv already holds from other rows. An empty deriv asks for the value
// alone. Outside the window it returns false and leaves both untouched.
bool Row_Contribution(const Reflection_Setup& s, float x, float wdt, std::vector<float>& deriv, float& om) {
  const float dt = x - s.Pos;
  if (!in_window(s, dt, wdt)) return false;
  const bool want = !deriv.empty();
  float dpos = 0.0f, dH = 0.0f, deta = 0.0f, dA = 0.0f, dB = 0.0f, dK = 0.0f;
  if (s.Code == 5 || s.Code == 7) {
    pseudo_voigt(dt, s.H, s.Eta, om, dpos, dH, deta);
  } else {
    // A setting of the shape library, not an argument, so it must be set for this row before
    // either shape function runs.
    tof_profiles::Lorentzian_Component = s.Lor;
    tof_profiles::Tof_Derivatives td;
    if (s.Code == 13) {
      tof_profiles::Tof_Carpenter(dt, s.D, s.Alpha, s.Beta, s.H, s.Eta, s.Kappa, s.Lam, om, want ? &td : nullptr);
    } else {
      tof_profiles::Tof_Jorgensen_VonDreele(dt, s.Alpha, s.Beta, s.H, s.Eta, om, want ? &td : nullptr);
    }
    // dt = x - Pos, so a slope in the position is minus the slope in dt.
    dpos = -td.d_dt, dH = td.d_gamma, deta = td.d_eta, dA = td.d_alpha, dB = td.d_beta, dK = td.d_kappa;
  }
  if (!want) return true;
  // H and eta follow the Gaussian and Lorentzian widths.
  float dG = dH, dL = 0.0f;
  // Without a Lorentzian part H is the Gaussian width itself, so dG stays dH and the Lorentzian
  // slope stays 0.
  if (s.Lor && s.HG > 0.0f) {
    float dHdG = 0, dHdL = 0, dEdG = 0, dEdL = 0;
    Peak_Shapes::Tch_Derivatives(s.HG, s.HL, s.H, dHdG, dHdL, dEdG, dEdL);
    dG = dH * dHdG + deta * dEdG;
    dL = dH * dHdL + deta * dEdL;
  }
  // The Gaussian record holds sigma^2 (time of flight) or HG^2 (energy).
  float dS2 = 0.0f;
  // Turns the slope in HG into one in the stored quantity: dHG/d(HG^2) = 1/(2 HG), and
  // dHG/d(sigma^2) = 8 ln2/(2 HG). For sigma^2 = 4, HG = 4.71 and the factor is 0.589.
  if (s.HG > 0.0f) dS2 = s.Energy ? dG * 0.5f / s.HG : dG * eight_ln2 / (2.0f * s.HG);
  const float I = s.I;
  const std::size_t n = deriv.size();
  const bool has_eta = s.Code == 5;
  for (std::size_t k = 0; k < n; ++k) {
    // Product rule on I * om: the first term moves the intensity, the rest the shape through
    // position and widths.
    float v = om * s.dI[k] + I * (dpos * s.dPos[k] + dS2 * s.dHG2[k] + dL * s.dHL[k]);
    // Only code 5 has a mixing with parameters of its own; for the other codes eta follows the
    // widths and is already in dG and dL.
    if (has_eta) v += I * deta * s.dEta[k];
    if (!s.dAlpha.empty()) v += I * (dA * s.dAlpha[k] + dB * s.dBeta[k]);
    if (!s.dKappa.empty()) v += I * dK * s.dKappa[k];
    deriv[k] += v;
  }
  return true;
}

// Tests Usable itself, since Row_Contribution does not. The value is the bare shape, and a point
// outside the window gives 0.
float Row_Value(const Reflection_Setup& s, float x, float wdt) {
  if (!s.Usable) return 0.0f;
  std::vector<float> none;
  float om = 0.0f;
  return Row_Contribution(s, x, wdt, none, om) ? om : 0.0f;
}

}  // namespace Profile_Tof
