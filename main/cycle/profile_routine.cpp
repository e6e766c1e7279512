/*
 * Fills one reflection record from a model row for constant-wavelength patterns in modes 1, 5 and
 * 10 and above, and chooses the set-up a pattern runs with. Both set-up entry points lead to
 * setup_reduced, which works through angles, position, widths, shape and intensity in that order
 * and adds each value's derivatives beside it. An early return leaves the row unusable, so it
 * counts only once the last step is reached. Use_Mode_Setup has to run before the pass, since the
 * pass works with the set-up stored in the Pattern_Work.
 */
#include "main/cycle/profile_routine.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/cycle/line_broadening.h"
#include "main/cycle/peak_shape_functions.h"
#include "main/cycle/profile_tof.h"
#include "main/kernels/magnetic_kernels.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/model/job_error.h"
#include "main/model/resolution_file.h"
#include "main/reflections/intensity_corrections.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Profile_Routine {

namespace {

using Profile_Cw::Pattern_Work;
using Profile_Cw::Reflection_Setup;

constexpr float deg_per_rad = 57.295776f;
constexpr float deg_2theta = 114.59155f;  // 2theta in degrees per radian of theta

// Adds v times the multiplier at the parameter's number.
struct Add {
  // Values are added, not assigned, so several parameters may share one number. Numbers below 1 or
  // past the end are dropped; with nfit = 0 the vector is empty and each call does nothing, so
  // value-only passes need no branch of their own.
  std::vector<float>& d;
  void operator()(int num, float mult, float v) const {
    if (num >= 1 && num <= static_cast<int>(d.size())) d[static_cast<std::size_t>(num - 1)] += mult * v;
  }
};

// Builds the text only when a listing is wanted; the caller sets the negative-width flag itself,
// whatever `listing` says.
void width_message(std::string& line, bool listing, const char* what, float P, int phase, const char* fix) {
  if (listing) line = what + fortran_io::write_F(P, 8, 3) + " for phase no. " + fortran_io::write_I(phase, 4) + fix;
}

// The reduced set-up of both routine classes; `tch` adds what the TCH modes
// carry beyond modes 1 and 5 (strain, size, shift, satellites).
void setup_reduced(Control_File_Model& m, int pattern, int r, int nfit, Reflection_Setup& s,
                   Profile_Cw::Setup_Report& rep, bool tch) {
  // Must come first: it stores the effective indices in the row, and hkl is read from H_Eff below.
  if (tch) Profile_Cw::Satellite_Indices(m, pattern, r);
  auto& row = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows[static_cast<std::size_t>(r)];
  const int phase = row.Phase;
  const auto& p = m.Pattern(pattern);
  const auto& ph = m.Phase(phase);
  const auto& pp = m.In_Pattern(phase, pattern);
  const auto& sl = pp.Slots;
  s.Reset(pp.Npr_Phase, nfit);
  // Stays false until the last line, so each early return takes the row out of the profile.
  row.Usable = false;
  if (pp.Phase_Contrib == 0) return;
  // Tested after the Phase_Contrib return, so a phase that does not contribute to this pattern may
  // carry another code without an error.
  if (tch ? s.Code != 7 : (s.Code != 5 && s.Code != 7 && s.Code != 12)) {
    Run_Model::Set_Error(m, &rep.Error, " Illegal profile function request");
    return;
  }
  if (ph.Jbt != 0 && ph.Jbt != 6 && std::abs(ph.Jbt) != 2 && std::abs(ph.Jbt) != 3 && !Structure_Kernels::Magnetic_Kernel_Available(ph)) {
    Run_Model::Set_Error(m, &rep.Error, " Phase type " + std::to_string(ph.Jbt) + " with these Isy and Hel has no structure-factor calculation: check the phase line");
    return;
  }
  // Modes 1 and 5 have no satellites: the integer indices.
  const std::array<float, 3> hkl = tch ? row.H_Eff
                                       : std::array<float, 3>{static_cast<float>(row.H[0]), static_cast<float>(row.H[1]),
                                                              static_cast<float>(row.H[2])};
  // 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk, and hp keeps the products in that order.
  // With A = B = C = 0.0625 and the others 0, reflection (1,1,0) gives Q = 0.125 and d = 2.828.
  const auto g = Line_Broadening::Phase_Metric(m, phase, pattern);
  const std::array<float, 6> hp{hkl[0] * hkl[0], hkl[1] * hkl[1], hkl[2] * hkl[2],
                                hkl[1] * hkl[2], hkl[0] * hkl[2], hkl[0] * hkl[1]};
  float Q = g.A * hp[0] + g.B * hp[1] + g.C * hp[2] + g.D * hp[3] + g.E * hp[4] + g.F * hp[5];
  // Written as a negation so that a NaN also falls back to the cell. Hs_R gives 1/(2d), hence the
  // factor 4 on its square.
  if (!(Q > 0.0f)) {
    const float hs = TELK_Reflections_Utilities::Hs_R(hkl, ph.Cell_Rec);
    Q = 4.0f * hs * hs;
  }
  const float lam = p.Lambda[static_cast<std::size_t>(row.Component == 2 ? 1 : 0)];
  const float s2 = 0.25f * Q, sin2 = s2 * lam * lam;
  // Keeps sinth and costh above zero, as both are divisors below. With Q = 0.125 and lambda =
  // 1.54, s2 = 0.03125 and sin2 = 0.0741, so the row is kept at 2theta of about 31.6 degrees.
  if (!(sin2 > 1e-10f && sin2 < 1.0f)) return;  // contributes nothing this cycle
  const float sinth = std::sqrt(sin2), costh = std::sqrt(1.0f - sin2), cos2 = costh * costh;
  const float t = sinth / costh, tan2 = t * t, twoth = 2.0f * std::atan(t);
  Line_Broadening::Reflection_Terms hb;
  if (tch) hb = Line_Broadening::Evaluate(m, pattern, r, t, Q);
  // A special reflection's own width and position terms (TCH modes).
  const int sc = tch && (row.SPEC_REF & 1) ? row.ICOD : 0;
  // Slots sc to sc+4 hold, in order, the constant Gaussian term, the constant Lorentzian term, the
  // shift, the tan^2 Gaussian term and the 1/cos Lorentzian term. With sc = 0 each counts as 0.
  const auto spec = [&](int i) { return sc > 0 ? sl.Par(sc + i) : 0.0f; };
  const float P = twoth * deg_per_rad + hb.Shift + spec(2);
  row.REFS[1] = P;
  row.REFS[3] = 1.0f / std::sqrt(Q);
  // The instrumental terms at the position of the refined cell.
  if (p.Res != 0) Instrument_Resolution_Files::Set_Row_Resolution_Terms(p, row.Component, P, t, costh, row.REFS[3], row);
  s.Tan = t;
  // Tan2 of the record is tan(2theta); the local tan2 used for the widths is tan^2(theta). The two
  // must not be exchanged.
  s.Tan2 = std::tan(twoth);
  // Judged on P, before the zero and sample-displacement terms are added; the limit itself still
  // counts as asymmetric.
  s.Asym = P <= p.AsyLim;
  s.Asy = {sl.Par(14), sl.Par(35), sl.Par(36), sl.Par(37)};
  // Position with the pattern's zero and sample-displacement terms.
  const bool cos2t = p.Job == 1 || p.Job == 3 || p.Ilo == 3 || p.Ilo == -2;
  // The sample terms follow the shifted position P; the SyCos derivative
  // keeps the Bragg angle.
  const float Pr = P / deg_per_rad;
  const float c = cos2t ? std::cos(Pr) : std::cos(0.5f * Pr), e = std::sin(Pr);
  s.Pos = p.Glb[Glb_Slot::Zero] + P + p.Glb[Glb_Slot::SySin] * e + p.Glb[Glb_Slot::SyCos] * c;
  const Add pos{s.dPos}, hg{s.dHG2}, hl{s.dHL}, eta{s.dEta}, di{s.dI};
  pos(p.Glb_Num[Glb_Slot::Zero], p.Glb_Code[Glb_Slot::Zero], 1.0f);
  pos(p.Glb_Num[Glb_Slot::SyCos], p.Glb_Code[Glb_Slot::SyCos], cos2t ? std::cos(twoth) : costh);
  pos(p.Glb_Num[Glb_Slot::SySin], p.Glb_Code[Glb_Slot::SySin], e);
  // From sin(theta) = lambda/(2d), d(theta)/d(lambda) = tan(theta)/lambda. At t = 0.283 and lambda
  // = 1.54 the peak moves about 21 degrees per unit of wavelength.
  const float dP_dlam = deg_2theta * t / lam;
  pos(p.Glb_Num[Glb_Slot::Lambda], p.Glb_Code[Glb_Slot::Lambda], dP_dlam);
  // sin^2(theta) = Q lambda^2/4 gives d(theta)/dQ = lambda^2/(8 sin cos); deg_2theta turns it into
  // degrees of 2theta.
  const float dP_dQ = 0.125f * lam * lam * deg_2theta / (sinth * costh);
  for (int k = 0; k < 6; ++k) pos(sl.Num(6 + k), sl.Code(6 + k), dP_dQ * hp[static_cast<std::size_t>(k)]);
  if (tch) {
    Profile_Cw::Add_Vector_Position(m, row, {g.A, g.B, g.C, g.D, g.E, g.F}, dP_dQ, s.dPos);
    Line_Broadening::Add_Shift(hb, ph.ModS, sl, pos);
    if (sc > 0) pos(sl.Num(sc + 2), sl.Code(sc + 2), 1.0f);
  }
  // Gaussian width; the second wavelength's own set when the pattern gives it.
  const int u = row.Component == 2 && p.Ratio_Neg == 1 ? 43 : 3;
  // Squared FWHM, with the polynomial in tan(theta) nested. For coefficients 0.1, -0.1 and 0.05
  // (slots u, u+1, u+2) at t = 0.5 and no other terms it is 0.05 + (-0.1 + 0.05) * 0.5 = 0.025, a
  // width of 0.158.
  float HG2 = sl.Par(u + 2) + row.GGI + sl.Par(34) / cos2 + (sl.Par(u + 1) + sl.Par(u) * t) * t;
  hg(sl.Num(u), sl.Code(u), tan2);
  hg(sl.Num(u + 1), sl.Code(u + 1), t);
  hg(sl.Num(u + 2), sl.Code(u + 2), 1.0f);
  hg(sl.Num(34), sl.Code(34), 1.0f / cos2);
  if (tch) HG2 += Line_Broadening::Add_Gaussian_Strain(hb, true, sl, tan2, hg);
  if (sc > 0) {
    HG2 += spec(0) + spec(3) * tan2;
    hg(sl.Num(sc), sl.Code(sc), 1.0f);
    hg(sl.Num(sc + 3), sl.Code(sc + 3), tan2);
  }
  if (HG2 < 0.0f) {
    rep.Neg_G = true;
    s.HG = 1e-10f;
    // A width held at a constant no longer depends on its parameters, so their slopes go to zero
    // with it.
    std::fill(s.dHG2.begin(), s.dHG2.end(), 0.0f);
    width_message(rep.Line_G, rep.Listing, " => Square of FWHM(G) < 0 at 2theta: ", P, phase,
                  tch ? " -> Fixing to HG=1.0e-10" : "  Fixing to HG=1.0e-10");
  } else {
    s.HG = std::sqrt(HG2);
  }
  // The total width for codes 5 and 12; for code 7 Tch_Fwhm_Eta replaces it below.
  s.H = s.HG;
  if (s.Code == 7) {
    s.HL = sl.Par(15) * t + row.CCI + sl.Par(16) / costh;
    hl(sl.Num(15), sl.Code(15), t);
    hl(sl.Num(16), sl.Code(16), 1.0f / costh);
    if (tch) s.HL += Line_Broadening::Add_Lorentzian(hb, sl, t, costh, hl);
    if (sc > 0) {
      s.HL += spec(1) + spec(4) / costh;
      hl(sl.Num(sc + 1), sl.Code(sc + 1), 1.0f);
      hl(sl.Num(sc + 4), sl.Code(sc + 4), 1.0f / costh);
    }
    if (s.HL < 0.0f) {
      s.HL = 1e-10f, rep.Neg_L = true;
      std::fill(s.dHL.begin(), s.dHL.end(), 0.0f);
      width_message(rep.Line_L, rep.Listing, tch ? " => Lorentzian FWHM < 0 at 2theta: " : " => Lorentzian FWHM <0 at 2theta: ", P, phase,
                    tch ? " -> Fixing to HL=1.0e-10" : "  Fixing to HL=1.0e-10");
    }
    // Needs both widths after their negative values were replaced, and gives the total FWHM and
    // the mixing.
    Peak_Shapes::Tch_Fwhm_Eta(s.HG, s.HL, s.H, s.Eta);
    s.SL = sl.Par(41) + row.SL_I;
    s.DL = sl.Par(42) + row.DL_I;
    // A small D_L is passed as 0 with Prof_Val's second switch on.
    if (s.DL < 1e-5f) s.DL = 0.0f, s.Hps = true;
    row.HALFL = s.HL, row.GAM = s.Eta;
  } else {
    // Slot 15 has two roles: the tan(theta) coefficient of the Lorentzian width for code 7, and
    // here the slope of the mixing in 2theta. With 0.3 in slot 17 and 0.002 in slot 15, P = 31.6
    // gives 0.363.
    s.Eta = sl.Par(17) + sl.Par(15) * P;
    eta(sl.Num(17), sl.Code(17), 1.0f);
    eta(sl.Num(15), sl.Code(15), P);
    eta(p.Glb_Num[Glb_Slot::Lambda], p.Glb_Code[Glb_Slot::Lambda], sl.Par(Run_Model::Phase_Slot::X) * dP_dlam);
    if (s.Code == 12) {
      s.SL = sl.Par(41) + row.SL_I, s.DL = sl.Par(42) + row.DL_I;
      if (s.DL < 1e-5f) s.DL = 0.0f, s.Hps = true;
    }
  }
  row.REFS[0] = s.H, row.HALFG = s.HG;
  // Intensity.
  float F2 = row.FF;
  // Types that reach neither kernel keep the FF already in the row as their F2, and s.dI gets no
  // structure-factor derivatives.
  if (ph.Jbt == 0 || ph.Jbt == 6 || std::abs(ph.Jbt) == 4) {
    if (tch) {
      const bool single = std::abs(pp.Irf) == 4 && std::abs(pp.ipow) < 2;
      // The derivatives come back unscaled in s.dI, and rep.Kept gives the kernel the F^2 store
      // that lasts between passes.
      F2 = Structure_Kernels::Sf_Nuclear(m, pattern, r, phase, hkl, s2, !single, s.dI, rep.Kept).F2;
    } else {
      F2 = Sf_Nuclear_Routine(m, pattern, r, phase, hkl, s2, s.dI);
    }
    row.FF = F2;
  } else if (Structure_Kernels::Magnetic_Kernel_Available(ph)) {
    F2 = Structure_Kernels::Sf_Phase_Dispatch(m, pattern, row, s2, s.dI);
    row.FF = F2;
  }
  float I = F2;
  Intensity_Corrections::Preferred_Orientation_Cw(m, pattern, row.Component, r, phase, Q, s2, hkl,
                                                  Intensity_Corrections::Reflection_Metric(ph.Cell_Rec), sinth, I,
                                                  s.dI, &rep.Error);
  if (rep.Error.Error) return;
  Intensity_Corrections::Follow_Lorentz_Polarisation(m, pattern, row, sin2, sinth, costh, P);
  // REFS[2] is read only after the Lorentz-polarisation call above, which has the row in hand.
  const float k = row.REFS[2] * sl.Par(1);
  s.I = I * k;
  for (auto& v : s.dI) v *= k;
  // Added after the loop because I * REFS[2] is already the full slope in the scale; put earlier
  // it would be multiplied by k again. With I = 200, REFS[2] = 5 and scale 0.01, s.I = 10 and this
  // slope is 1000.
  di(sl.Num(1), sl.Code(1), I * row.REFS[2]);
  Profile_Cw::Add_Lorentz_Polarisation_Slope(m, pattern, row, sinth, s.I, s.dI);
  s.Usable = true;
  row.Usable = true;
}

bool routine_mode(int mode) { return mode == 1 || mode == 5; }

}  // namespace

// Returns F^2 before scale and corrections, with matching derivatives in `deriv`; setup_reduced
// multiplies them by k later.
float Sf_Nuclear_Routine(Control_File_Model& m, int pattern, int r, int phase, const std::array<float, 3>& hkl,
                         float s2, std::vector<float>& deriv) {
  const auto& pp = m.In_Pattern(phase, pattern);
  const bool single = std::abs(pp.Irf) == 4 && std::abs(pp.ipow) < 2;
  return Structure_Kernels::Sf_Nuclear(m, pattern, r, phase, hkl, s2, !single, deriv).F2;
}

void Peak_Setup_Cw_Routine(Control_File_Model& m, int pattern, int r, int nfit, Reflection_Setup& s,
                           Profile_Cw::Setup_Report& rep) {
  setup_reduced(m, pattern, r, nfit, s, rep, false);
}

void Peak_Setup_Cw_Tch(Control_File_Model& m, int pattern, int r, int nfit, Reflection_Setup& s,
                       Profile_Cw::Setup_Report& rep) {
  setup_reduced(m, pattern, r, nfit, s, rep, true);
}

float Profile_Points_Cw_Routine(Control_File_Model& m, int pattern, int i, const Pattern_Work& w,
                                std::vector<float>& deriv) {
  return Profile_Cw::Profile_Point_Cw(m, pattern, i, w, deriv);
}

float Profile_Points_Cw_Tch(Control_File_Model& m, int pattern, int i, const Pattern_Work& w,
                            std::vector<float>& deriv) {
  return Profile_Cw::Profile_Point_Cw(m, pattern, i, w, deriv);
}

// Mode 11 takes the TCH set-up and mode 5 the routine one, while 0, 3 or a negative mode falls
// through to the general one.
Profile_Cw::Setup_Fn Setup_For_Mode(int mode) {
  if (mode >= 10) return Peak_Setup_Cw_Tch;
  if (routine_mode(mode)) return Peak_Setup_Cw_Routine;
  return Profile_Cw::Peak_Setup_Cw;
}

void Use_Mode_Setup(const Control_File_Model& m, int pattern, Pattern_Work& w) {
  const auto& p = m.Pattern(pattern);
  // The pattern kind is looked at first: time-of-flight and energy patterns take their own set-up
  // whatever Calc_Mode says.
  const auto setup = p.Uni == 1   ? Profile_Tof::Peak_Setup_Tof
                     : p.Uni == 2 ? Profile_Tof::Peak_Setup_Ed
                                  : Setup_For_Mode(p.Calc_Mode);
  // Compared before w.Setup is overwritten, or the change would go unnoticed.
  if (w.Setup != setup) w.Cache.Valid = false;
  w.Setup = setup;
}

void Profile_Pass_By_Mode(Control_File_Model& m, int pattern, int nfit, std::vector<double>& RJAC,
                          std::vector<double>& VX, Pattern_Work& w, std::ostream* listing, int threads) {
  Use_Mode_Setup(m, pattern, w);
  Profile_Cw::Profile_Pass_Cw(m, pattern, nfit, RJAC, VX, w, listing, threads);
}

}  // namespace Profile_Routine
