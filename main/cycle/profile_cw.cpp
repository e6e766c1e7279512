#include "main/cycle/profile_cw.h"
#include "main/cycle/profile_cw_steps.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <numeric>
#include <span>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <ostream>

#include "main/model/job_error.h"
#include "platform/os.h"
#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/profiles/powderprofiles_finger.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/cycle/background.h"
#include "main/cycle/fourier_background.h"
#include "main/cycle/integrated_cycle.h"
#include "main/cycle/line_broadening.h"
#include "main/cycle/peak_shape_functions.h"
#include "main/kernels/magnetic_kernels.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/model/resolution_file.h"
#include "main/reflections/intensity_corrections.h"
#include "main/cycle/profile_tof.h"
#include "main/cycle/reflection_ordering.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Profile_Cw {

namespace {

constexpr float to_deg = 57.295776f;
constexpr float two_theta_per_rad = 114.59155f;  // 360/pi

void fail(Control_File_Model& m, Setup_Report& rep, const std::string& text) { Run_Model::Set_Error(m, &rep.Error, text); }

// Adds v times the multiplier at the parameter's number.
struct Adder {
  std::vector<float>& d;
  void operator()(int num, float mult, float v) const {
    if (num >= 1 && num <= static_cast<int>(d.size())) d[static_cast<std::size_t>(num - 1)] += mult * v;
  }
};

bool displacement_cos2(const Run_Model::Pattern_Record& p) {
  return p.Job == 1 || p.Job == 3 || p.Ilo == 3 || p.Ilo == -2;
}

// The products of h that multiply the metric coefficients A..F of the cell
// slots: 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk.
std::array<float, 6> metric_products(const std::array<float, 3>& h) {
  return {h[0] * h[0], h[1] * h[1], h[2] * h[2], h[1] * h[2], h[0] * h[2], h[0] * h[1]};
}

// Width of a layered structure's reflections off the stacking rows: with
// the axis a (1-3) and its reciprocal length, T = lambda 114.59155 g / cos(theta),
// g = h_a (a*)^2 / sqrt(Q) for a reflection with another index nonzero.
float layer_term(const Run_Model::Phase_Record& ph, const std::array<float, 3>& h, float Q, float lam, float costh) {
  const int a = ph.Layer_Axis;
  if (a < 1 || a > 3 || !(Q > 0.0f)) return 0.0f;
  const auto i = static_cast<std::size_t>(a - 1), j = (i + 1) % 3, k = (i + 2) % 3;
  if (std::lround(h[j]) == 0 && std::lround(h[k]) == 0) return 0.0f;
  const float rl = ph.Cell_Rec.RCell_Len[i];
  return lam * two_theta_per_rad * h[i] * rl * rl / std::sqrt(Q) / costh;
}

bool supported_code(int c) { return (c >= 0 && c <= 8) || c == 11 || c == 12; }

// Tripled pseudo-Voigt Omega = u / H at Delta: its derivatives with respect
// to the position, H, eta, the two satellite weights and their offset.
struct Tripled_Derivs {
  float Pos = 0.0f, H = 0.0f, Eta = 0.0f, W1 = 0.0f, W2 = 0.0f, D = 0.0f;
};
Tripled_Derivs tripled_derivs(const Reflection_Setup& s, float delta) {
  const float H = s.H, x0 = delta / H, xp = (delta + s.Tri_D) / H, xm = (delta - s.Tri_D) / H;
  const std::array<float, 3> w{s.Tri_W1, 1.0f - s.Tri_W1 - s.Tri_W2, s.Tri_W2}, x{xp, x0, xm};
  std::array<float, 3> pv{}, dx2{};
  float u = 0.0f, sx = 0.0f, sxx = 0.0f, se = 0.0f;
  for (std::size_t k = 0; k < 3; ++k) {
    const float q = x[k] * x[k];
    pv[k] = Peak_Shapes::Pseudo_Voigt_Norm(s.Eta, q), dx2[k] = Peak_Shapes::Pseudo_Voigt_DX2(s.Eta, q);
    u += w[k] * pv[k], sx += w[k] * dx2[k] * x[k], sxx += w[k] * dx2[k] * q;
    se += w[k] * Peak_Shapes::Pseudo_Voigt_DEta(q);
  }
  Tripled_Derivs d;
  d.Pos = 2.0f * sx / (H * H);
  d.H = (2.0f * sxx - u) / (H * H);
  d.Eta = se / H;
  d.W1 = (pv[0] - pv[1]) / H, d.W2 = (pv[2] - pv[1]) / H;
  d.D = 2.0f * (-s.Tri_W1 * xp * dx2[0] + s.Tri_W2 * xm * dx2[2]) / (H * H);
  return d;
}

}  // namespace

void Satellite_Indices(Control_File_Model& m, int pattern, int r) {
  auto& row = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows[static_cast<std::size_t>(r)];
  const auto& kv = m.Phase(row.Phase).Kvec;
  for (std::size_t q = 0; q < 3; ++q) row.H_Eff[q] = static_cast<float>(row.H[q]);
  if (row.IHKL >= 1 && row.IHKL <= static_cast<int>(kv.size()))
    for (std::size_t q = 0; q < 3; ++q) row.H_Eff[q] += kv[static_cast<std::size_t>(row.IHKL - 1)][q];
}

void Add_Vector_Position(const Control_File_Model& m, const Run_Model::Reflection_Row& row,
                         const std::array<float, 6>& g, float dP_dQ, std::vector<float>& dpos) {
  const auto& ph = m.Phase(row.Phase);
  const auto v = static_cast<std::size_t>(row.IHKL - 1);
  if (row.IHKL < 1 || v >= ph.Kvec_Num.size() || v >= ph.Kvec_Code.size()) return;
  const auto& h = row.H_Eff;
  const std::array<float, 3> dQ{2.0f * g[0] * h[0] + g[5] * h[1] + g[4] * h[2], g[5] * h[0] + 2.0f * g[1] * h[1] + g[3] * h[2],
                                g[4] * h[0] + g[3] * h[1] + 2.0f * g[2] * h[2]};
  const Adder add{dpos};
  for (std::size_t c = 0; c < 3; ++c) add(ph.Kvec_Num[v][c], ph.Kvec_Code[v][c], dP_dQ * dQ[c]);
}

void Add_Lorentz_Polarisation_Slope(const Control_File_Model& m, int pattern, const Run_Model::Reflection_Row& row, float sinth,
                                    float I, std::vector<float>& dI) {
  const float u = sinth * sinth, g = Intensity_Corrections::Lorentz_Polarisation_Slope(m, pattern, row, u);
  if (g == 0.0f) return;
  const auto& p = m.Pattern(pattern);
  const auto& sl = m.In_Pattern(row.Phase, pattern).Slots;
  const Adder di{dI};
  // u = lambda^2 Q / 4, Q = 1/d^2 from the metric coefficients A..F.
  const float lam = p.Lambda[static_cast<std::size_t>(row.Component == 2 ? 1 : 0)];
  const float dI_dQ = I * g * 0.25f * lam * lam;
  const auto hp = metric_products(row.H_Eff);
  for (int j = 0; j < 6; ++j) di(sl.Num(6 + j), sl.Code(6 + j), dI_dQ * hp[static_cast<std::size_t>(j)]);
  Add_Vector_Position(m, row, {sl.Par(6), sl.Par(7), sl.Par(8), sl.Par(9), sl.Par(10), sl.Par(11)}, dI_dQ, dI);
  if (row.Component == 1 && lam > 0.0f) di(p.Glb_Num[Glb_Slot::Lambda], p.Glb_Code[Glb_Slot::Lambda], I * g * 2.0f * u / lam);
}

namespace detail {

bool Row_Angles_Of(const std::array<float, 3>& h, const Run_Model::Slot_Table& sl, const TELK_Crystal_Metrics::Cell_Type& cell,
                   float lam, bool cos2, Row_Angles& a) {
  a.lam = lam;
  // 1/d^2 from the refined metric coefficients (the cell record without them).
  a.hp = metric_products(h);
  float Q = 0.0f;
  for (int k = 0; k < 6; ++k) Q += sl.Par(6 + k) * a.hp[static_cast<std::size_t>(k)];
  if (!(Q > 0.0f)) {
    const float hs = TELK_Reflections_Utilities::Hs_R(h, cell);
    Q = 4.0f * hs * hs;
  }
  a.Q = Q;
  a.s2 = 0.25f * Q, a.st = std::sqrt(a.s2), a.sin2 = a.s2 * lam * lam;
  // A reflection that cannot be set up contributes nothing in this cycle.
  if (!(a.sin2 > 1e-10f && a.sin2 < 1.0f)) return false;
  a.sinth = std::sqrt(a.sin2), a.costh = std::sqrt(1.0f - a.sin2), a.t = a.sinth / a.costh, a.t2 = a.t * a.t;
  a.twoth = 2.0f * std::atan(a.t), a.sin2t = std::sin(a.twoth);
  a.c1 = cos2 ? std::cos(a.twoth) : a.costh;
  return true;
}

}  // namespace detail

namespace {

using detail::Row_Angles;

// What the steps of a row's geometry share: the row, its phase's slots, the
// angles, the hkl terms and the special-reflection code c (0 for none).
struct Row_Frame {
  Control_File_Model& m;
  Run_Model::Reflection_Row& row;
  const Run_Model::Pattern_Record& p;
  const Run_Model::Phase_Record& ph;
  const Run_Model::Slot_Table& sl;
  const Row_Angles& a;
  const Line_Broadening::Reflection_Terms& hb;
  int c = 0, nfit = 0;
  float spec(int i) const { return c > 0 ? sl.Par(c + i) : 0.0f; }
};

// Position of the peak and its derivatives; returns the position P before
// the zero and the displacements.
static inline float row_position(const Row_Frame& f, Reflection_Setup& s, float& dP_dlam) {
  const auto& [m, row, p, ph, sl, a, hb, c, nfit] = std::tie(f.m, f.row, f.p, f.ph, f.sl, f.a, f.hb, f.c, f.nfit);
  const float P = a.twoth * to_deg + hb.Shift + f.spec(2);
  s.Tan = a.t;
  s.Tan2 = std::tan(a.twoth);
  s.Asym = P <= p.AsyLim;
  s.Asy = {sl.Par(14), sl.Par(35), sl.Par(36), sl.Par(37)};
  row.REFS[1] = P;
  row.REFS[3] = 1.0f / (2.0f * a.st);
  // The sample terms follow the shifted position P; their derivatives keep
  // the Bragg angle.
  const float Pr = P / to_deg;
  const float dc = displacement_cos2(p) ? std::cos(Pr) : std::cos(0.5f * Pr), ds = std::sin(Pr);
  s.Pos = p.Glb[Glb_Slot::Zero] + P + sl.Par(Run_Model::Phase_Slot::Zero_ph) + (p.Glb[Glb_Slot::SySin] + sl.Par(Run_Model::Phase_Slot::SySin_ph)) * ds + (p.Glb[Glb_Slot::SyCos] + sl.Par(Run_Model::Phase_Slot::SyCos_ph)) * dc;
  Adder pos{s.dPos};
  pos(p.Glb_Num[Glb_Slot::Zero], p.Glb_Code[Glb_Slot::Zero], 1.0f);
  pos(p.Glb_Num[Glb_Slot::SyCos], p.Glb_Code[Glb_Slot::SyCos], a.c1);
  pos(p.Glb_Num[Glb_Slot::SySin], p.Glb_Code[Glb_Slot::SySin], a.sin2t);
  pos(sl.Num(95), sl.Code(95), 1.0f);
  pos(sl.Num(96), sl.Code(96), a.c1);
  pos(sl.Num(97), sl.Code(97), a.sin2t);
  dP_dlam = two_theta_per_rad * a.t / a.lam;
  pos(p.Glb_Num[Glb_Slot::Lambda], p.Glb_Code[Glb_Slot::Lambda], dP_dlam);
  // The metric coefficients move the position through 1/d^2.
  const float dP_dQ = 0.5f * two_theta_per_rad * a.lam * a.lam / (4.0f * a.sinth * a.costh);
  for (int k = 0; k < 6; ++k) pos(sl.Num(6 + k), sl.Code(6 + k), dP_dQ * a.hp[static_cast<std::size_t>(k)]);
  Add_Vector_Position(m, row, {sl.Par(6), sl.Par(7), sl.Par(8), sl.Par(9), sl.Par(10), sl.Par(11)}, dP_dQ, s.dPos);
  if (nfit > 0) Line_Broadening::Add_Shift(hb, ph.ModS, sl, pos);
  if (c > 0) pos(sl.Num(c + 2), sl.Code(c + 2), 1.0f);
  return P;
}

// The position that puts a split pseudo-Voigt's side terms on the low- or
// high-angle side of 90 degrees: P with the pattern's sample displacement,
// without the zero.
static inline float split_side_position(const Run_Model::Pattern_Record& p, float P, const Row_Angles& a) {
  return P + p.Glb[Glb_Slot::SyCos] * a.c1 + p.Glb[Glb_Slot::SySin] * a.sin2t;
}

// Gaussian width HG (and H = HG) with the derivatives of HG^2; a negative
// square is fixed to 1e-10 and reported.
static inline void gaussian_width(const Row_Frame& f, Reflection_Setup& s, Setup_Report& rep, float P, int phase) {
  const auto& [row, ph, sl, a, hb, c] = std::tie(f.row, f.ph, f.sl, f.a, f.hb, f.c);
  Adder hg{s.dHG2};
  const float t = a.t, t2 = a.t2, costh = a.costh;
  // The second wavelength's own U, V, W when the pattern gives them.
  const int u = row.Component == 2 && f.p.Ratio_Neg == 1 ? 43 : 3;
  const float Pd = split_side_position(f.p, P, a);
  float HG2 = sl.Par(u + 2) + sl.Par(34) / (costh * costh) + (sl.Par(u + 1) + sl.Par(u) * t) * t;
  hg(sl.Num(u), sl.Code(u), t2);
  hg(sl.Num(u + 1), sl.Code(u + 1), t);
  hg(sl.Num(u + 2), sl.Code(u + 2), 1.0f);
  hg(sl.Num(34), sl.Code(34), 1.0f / (costh * costh));
  HG2 += Line_Broadening::Add_Gaussian_Strain(hb, s.Code == 7, sl, t2, hg);
  const float Tl = layer_term(ph, row.H_Eff, a.Q, a.lam, costh);
  HG2 += row.GGI + Tl * Tl;
  if (c > 0) {
    HG2 += f.spec(0);
    hg(sl.Num(c), sl.Code(c), 1.0f);
    if (s.Code == 7) {
      HG2 += f.spec(3) * t2;
      hg(sl.Num(c + 3), sl.Code(c + 3), t2);
    }
  }
  if (s.Code == 11 && Pd <= 90.0f) {
    HG2 += sl.Par(41) / t2;
    hg(sl.Num(41), sl.Code(41), 1.0f / t2);
  }
  if (HG2 < 0.0f) {
    rep.Neg_G = true;
    s.HG = 1e-10f;
    std::fill(s.dHG2.begin(), s.dHG2.end(), 0.0f);
    if (rep.Listing)
      rep.Line_G = " => Square of FWHM(G) < 0 at 2theta: " + fortran_io::write_F(P, 8, 3) + " for phase no. " +
                   fortran_io::write_I(phase, 4) + " -> Fixing to HG=1.0e-10";
  } else {
    s.HG = std::sqrt(HG2);
  }
  s.H = s.HG;
}

// Lorentzian width of the Thompson-Cox-Hastings pseudo-Voigt (code 7) and
// the total width and mixing it gives.
static inline void tch_lorentzian(const Row_Frame& f, Reflection_Setup& s, Setup_Report& rep, float P, int phase) {
  const auto& [row, sl, a, hb, c] = std::tie(f.row, f.sl, f.a, f.hb, f.c);
  Adder hl{s.dHL};
  s.HL = sl.Par(16) / a.costh + sl.Par(15) * a.t;
  hl(sl.Num(16), sl.Code(16), 1.0f / a.costh);
  hl(sl.Num(15), sl.Code(15), a.t);
  s.HL += Line_Broadening::Add_Lorentzian(hb, sl, a.t, a.costh, hl) + row.CCI;
  if (c > 0) {
    s.HL += f.spec(1) + f.spec(4) / a.costh;
    hl(sl.Num(c + 1), sl.Code(c + 1), 1.0f);
    hl(sl.Num(c + 4), sl.Code(c + 4), 1.0f / a.costh);
  }
  if (s.HL < 0.0f) {
    s.HL = 1e-10f, rep.Neg_L = true;
    std::fill(s.dHL.begin(), s.dHL.end(), 0.0f);
    if (rep.Listing)
      rep.Line_L = " => Lorentzian FWHM < 0 at 2theta: " + fortran_io::write_F(P, 8, 3) + " for phase no. " +
                   fortran_io::write_I(phase, 4) + " -> Fixing to HL=1.0e-10";
  }
  Peak_Shapes::Tch_Fwhm_Eta(s.HG, s.HL, s.H, s.Eta);
  s.SL = sl.Par(41) + row.SL_I, s.DL = sl.Par(42) + row.DL_I;
  row.HALFL = s.HL, row.GAM = s.Eta;
}

// The shape terms of the codes other than 7: the mixing eta of the
// pseudo-Voigts, the satellites of code 4, the user's table of code 8.
static inline void shape_mixing(const Row_Frame& f, Reflection_Setup& s, float P, float dP_dlam) {
  const auto& [m, row, p, ph, sl, hb, c, nfit] = std::tie(f.m, f.row, f.p, f.ph, f.sl, f.hb, f.c, f.nfit);
  Adder eta{s.dEta};
  const float t = f.a.t;
  if (s.Code == 5 || s.Code == 11 || s.Code == 12) {
    if (s.Code == 12) s.SL = sl.Par(41) + row.SL_I, s.DL = sl.Par(42) + row.DL_I;
    s.Eta = sl.Par(17) + sl.Par(15) * P + sl.Par(33) * s.H;
    eta(sl.Num(17), sl.Code(17), 1.0f);
    eta(sl.Num(15), sl.Code(15), P);
    eta(sl.Num(33), sl.Code(33), s.H);
    eta(p.Glb_Num[Glb_Slot::Lambda], p.Glb_Code[Glb_Slot::Lambda], sl.Par(Run_Model::Phase_Slot::X) * dP_dlam);
    if (nfit > 0) Line_Broadening::Add_Shift(hb, ph.ModS, sl, eta, sl.Par(15));
    if (c > 0) eta(sl.Num(c + 2), sl.Code(c + 2), sl.Par(15));
    // eta follows H, which follows HG^2.
    if (s.H > 0.0f)
      for (int j = 0; j < nfit; ++j) s.dEta[static_cast<std::size_t>(j)] += sl.Par(33) * s.dHG2[static_cast<std::size_t>(j)] / (2.0f * s.H);
  } else if (s.Code == 4) {
    s.Eta = sl.Par(17);
    eta(sl.Num(17), sl.Code(17), 1.0f);
    s.Tri_W1 = sl.Par(15), s.Tri_W2 = sl.Par(16) + sl.Par(42) * t, s.Tri_D = sl.Par(41) * 57.29578f * t;
  } else if (s.Code == 8) {
    s.Table = &m.Shape_Table;
  } else if (s.Code == 6) {
    s.Eta = sl.Par(17) + 100.0f * sl.Par(15) / P + 10000.0f * sl.Par(16) / (P * P);
    eta(sl.Num(17), sl.Code(17), 1.0f);
    eta(sl.Num(15), sl.Code(15), 100.0f / P);
    eta(sl.Num(16), sl.Code(16), 10000.0f / (P * P));
    const float deta_dP = -100.0f * sl.Par(15) / (P * P) - 20000.0f * sl.Par(16) / (P * P * P);
    if (nfit > 0) Line_Broadening::Add_Shift(hb, ph.ModS, sl, eta, deta_dP);
    if (c > 0) eta(sl.Num(c + 2), sl.Code(c + 2), deta_dP);
  }
}

// The right side of the split pseudo-Voigt (code 11): its width and mixing.
static inline void right_side(const Row_Frame& f, Reflection_Setup& s, float P, float Pd) {
  const auto& [row, sl, a, hb] = std::tie(f.row, f.sl, f.a, f.hb);
  Adder hr{s.dHR2};
  const float t = a.t, t2 = a.t2, costh = a.costh;
  float HR2 = sl.Par(34) / (costh * costh) + sl.Par(48) + (sl.Par(46) * t + sl.Par(47)) * t;
  hr(sl.Num(46), sl.Code(46), t2);
  hr(sl.Num(47), sl.Code(47), t);
  hr(sl.Num(48), sl.Code(48), 1.0f);
  hr(sl.Num(34), sl.Code(34), 1.0f / (costh * costh));
  HR2 += Line_Broadening::Add_Gaussian_Strain(hb, false, sl, t2, hr);
  if (Pd > 90.0f) {
    HR2 += sl.Par(42) / t2;
    hr(sl.Num(42), sl.Code(42), 1.0f / t2);
  }
  s.H_Right = HR2 < 0.0f ? 1e-10f : std::sqrt(HR2);
  if (HR2 < 0.0f) std::fill(s.dHR2.begin(), s.dHR2.end(), 0.0f);
  s.Eta_Right = sl.Par(49) + sl.Par(50) * P;
  row.HALFL = s.H_Right;
}

// Position, widths and shape of row r with their derivatives: all of the
// set-up but the intensity.  False when the row is not set up further.
bool row_geometry(Control_File_Model& m, int pattern, int r, int nfit, Reflection_Setup& s, Setup_Report& rep, float& s2_out,
                  float& sinth_out) {
  Satellite_Indices(m, pattern, r);
  auto& row = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows[static_cast<std::size_t>(r)];
  const int phase = row.Phase;
  const auto& p = m.Pattern(pattern);
  const auto& ph = m.Phase(phase);
  const auto& pp = m.In_Pattern(phase, pattern);
  const auto& sl = pp.Slots;
  s.Reset(pp.Npr_Phase, nfit);
  row.Usable = false;
  if (!supported_code(s.Code)) return fail(m, rep, " Illegal profile function request: Npr " + std::to_string(s.Code) + " is not a profile of this kind of pattern"), false;
  Row_Angles a;
  const float lam = p.Lambda[static_cast<std::size_t>(row.Component == 2 ? 1 : 0)];
  if (!detail::Row_Angles_Of(row.H_Eff, sl, ph.Cell_Rec, lam, displacement_cos2(p), a)) return false;
  // hkl-dependent strain, size and shift of the reflection.
  const auto hb = Line_Broadening::Evaluate(m, pattern, r, a.t, a.Q);
  // A special reflection's own width and position terms.
  const Row_Frame f{m, row, p, ph, sl, a, hb, row.SPEC_REF & 1 ? row.ICOD : 0, nfit};
  float dP_dlam = 0.0f;
  const float P = row_position(f, s, dP_dlam);
  const float Pd = split_side_position(p, P, a);
  // The instrumental terms at the position of the refined cell.
  if (p.Res != 0)
    Instrument_Resolution_Files::Set_Row_Resolution_Terms(p, row.Component, P, a.t, a.costh, row.REFS[3], row);
  gaussian_width(f, s, rep, P, phase);
  if (s.Code == 7)
    tch_lorentzian(f, s, rep, P, phase);
  else
    shape_mixing(f, s, P, dP_dlam);
  if (s.Code == 11) right_side(f, s, P, Pd);
  row.REFS[0] = s.H, row.HALFG = s.HG;
  s2_out = a.s2, sinth_out = a.sinth;
  return true;
}

// The intensity of a row whose geometry is set up (s2 = 1/(4d^2)).
void row_intensity(Control_File_Model& m, int pattern, int r, Reflection_Setup& s, Setup_Report& rep, float s2, float sinth) {
  auto& row = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows[static_cast<std::size_t>(r)];
  const int phase = row.Phase;
  const auto& ph = m.Phase(phase);
  const auto& pp = m.In_Pattern(phase, pattern);
  const auto& sl = pp.Slots;
  Adder di{s.dI};
  float F2 = 0.0f;
  if (!Row_F2(m, pattern, r, row.H_Eff, s2, s, rep, F2)) return;
  float I = F2;
  const auto M = Intensity_Corrections::Reflection_Metric(ph.Cell_Rec);
  Intensity_Corrections::Preferred_Orientation_Cw(m, pattern, row.Component, r, phase, 4.0f * s2, s2, row.H_Eff, M,
                                                  sinth, I, s.dI, &rep.Error);
  if (rep.Error.Error) return;
  Intensity_Corrections::Follow_Lorentz_Polarisation(m, pattern, row, sinth * sinth, sinth,
                                                     std::sqrt(std::max(0.0f, 1.0f - sinth * sinth)), row.REFS[1]);
  const float k = row.REFS[2] * sl.Par(1);
  s.I = I * k;
  for (auto& v : s.dI) v *= k;
  di(sl.Num(1), sl.Code(1), I * row.REFS[2]);
  Add_Lorentz_Polarisation_Slope(m, pattern, row, sinth, s.I, s.dI);
  if (s.Code == 6) {
    Peak_Shapes::Peak_Eval_State e;
    e.Cur_Shape1 = s.Eta;
    Peak_Shapes::Pearson_VII_Value(e);
    if (e.Error) {
      rep.Error_Listing = e.Error_Listing;
      return fail(m, rep, e.Error_Mess);
    }
  }
  s.Usable = true;
  row.Usable = true;
}

}  // namespace

void Peak_Setup_Cw(Control_File_Model& m, int pattern, int r, int nfit, Reflection_Setup& s, Setup_Report& rep) {
  float s2 = 0.0f, sinth = 0.0f;
  if (row_geometry(m, pattern, r, nfit, s, rep, s2, sinth)) row_intensity(m, pattern, r, s, rep, s2, sinth);
}

namespace {

// Shapes other than 7 at x: false outside the window.
bool general_profile_value(const Reflection_Setup& s, float x, float delta, float wdt, Peak_Shapes::Peak_Eval_State& st,
                           float& om) {
  const float Hs = s.Code == 11 && delta > 0.0f ? s.H_Right : s.H;
  if (!(Hs > 0.0f)) return false;
  const float x2 = (delta / Hs) * (delta / Hs);
  if (x2 > wdt * wdt) return false;
  st.Fwhm = s.H, st.Fwhm_Right = s.H_Right, st.Delta = delta, st.Cur_Shape1 = s.Eta, st.Cur_Shape2 = s.Eta_Right;
  st.X_Point = x, st.X_Peak = s.Pos;
  st.Tri_W1 = s.Tri_W1, st.Tri_W2 = s.Tri_W2, st.Tri_D = s.Tri_D, st.Shape_Table = s.Table;
  if (s.Code == 6) {
    Peak_Shapes::Pearson_VII_Value(st);
    if (st.Error) return false;
  }
  om = Peak_Shapes::Profile_Function_Value(st, s.Code, x2);
  return true;
}

}  // namespace

float Row_Profile_Value(const Reflection_Setup& s, float x, float wdt, Peak_Shapes::Peak_Eval_State& st) {
  if (!s.Usable || !(s.H > 0.0f)) return 0.0f;
  if (s.Tof) return Profile_Tof::Row_Value(s, x, wdt);
  const float delta = x - s.Pos;
  float om = 0.0f;
  if (s.Code == 7 || s.Code == 12) {
    if ((delta / s.H) * (delta / s.H) > wdt * wdt) return 0.0f;
    float dt = 0, dg = 0, de = 0, ds = 0, dd = 0;
    if (!TELK_PowderProfiles_Finger::Prof_Val_Initialised) TELK_PowderProfiles_Finger::Init_Prof_Val();
    TELK_PowderProfiles_Finger::Prof_Val(s.Eta, s.H, s.SL, s.DL, x, s.Pos, dt, dg, de, ds, dd, om, s.Asym, s.Hps);
  } else if (!general_profile_value(s, x, delta, wdt, st, om)) {
    return 0.0f;
  }
  if (s.Asym) {
    float Fa = 0.0f, Fb = 0.0f;
    Peak_Shapes::Asymmetry_Fa_Fb(delta / s.H, Fa, Fb);
    const float it = 1.0f / s.Tan, it2 = std::fabs(s.Tan2) > 1e-12f ? 1.0f / s.Tan2 : 0.0f;
    const float Q = (s.Asy[0] * Fa + s.Asy[1] * Fb) * it + (s.Asy[2] * Fa + s.Asy[3] * Fb) * it2;
    om *= std::max(1e-4f, 1.0f - Q);
  }
  return om;
}


namespace {

// d += om dI + I (sum of the five shape slopes times their factors): distinct
// arrays, so the loop runs on vectors with the same operations per element.
__attribute__((optimize("vect-cost-model=dynamic"))) void add_row_terms(int nfit, float om, float I,
                                                                       const std::array<float, 5>& slope,
                                                                       const Reflection_Setup& s, float* __restrict d) {
  const float* __restrict dI = s.dI.data();
  const float* __restrict dP = s.dPos.data();
  const float* __restrict dG = s.dHG2.data();
  const float* __restrict dL = s.dHL.data();
  const float* __restrict dE = s.dEta.data();
  const float* __restrict dR = s.dHR2.data();
  const float p = slope[0], g = slope[1], l = slope[2], e = slope[3], r = slope[4];
  for (int k = 0; k < nfit; ++k) d[k] += om * dI[k] + I * (p * dP[k] + g * dG[k] + l * dL[k] + e * dE[k] + r * dR[k]);
}

// Row r's shape value om at x (false outside its window) and, when wanted,
// its terms of the point's derivatives: the frame of every shape.
[[gnu::noinline]] bool row_contribution(Control_File_Model& m, int pattern, int r, const Reflection_Setup& s, float x,
                                        bool want, float wdt2, Peak_Shapes::Peak_Eval_State& st,
                                        std::vector<float>& deriv, float& om_out) {
  const int nfit = static_cast<int>(deriv.size());
  // The row and its phase's parameters, looked up only for the terms that need them.
  const auto row_of = [&]() -> const Run_Model::Reflection_Row& {
    return m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows[static_cast<std::size_t>(r)];
  };
  const auto slots = [&]() -> const auto& { return m.In_Pattern(row_of().Phase, pattern).Slots; };
  const float delta = x - s.Pos;
  float om = 0.0f, dpos = 0.0f, dhg2 = 0.0f, dhl = 0.0f, deta = 0.0f, dhr2 = 0.0f, detaR = 0.0f, g_asym = 1.0f;
  float dsl = 0.0f, ddl = 0.0f;  // code 7: d(Omega)/d(S_L), d(Omega)/d(D_L)
  float h_g2 = 0.0f, h_l = 0.0f;  // dH/d(HG^2), dH/dHL of the total width
  Tripled_Derivs tri;
  if (s.Code == 7 || s.Code == 12) {
    if ((delta / s.H) * (delta / s.H) > wdt2) return false;
    float dt = 0, dg = 0, de = 0, ds = 0, dd = 0;
    if (!TELK_PowderProfiles_Finger::Prof_Val_Initialised) TELK_PowderProfiles_Finger::Init_Prof_Val();
    TELK_PowderProfiles_Finger::Prof_Val(s.Eta, s.H, s.SL, s.DL, x, s.Pos, dt, dg, de, ds, dd, om, s.Asym, s.Hps);
    if (want && s.Code == 12) {
      // Axial-divergence pseudo-Voigt: H is the Gaussian width, eta its own.
      dpos = dt, deta = de, dsl = ds, ddl = dd;
      if (s.H > 0.0f) dhg2 = dg / (2.0f * s.H);
    } else if (want) {
      dpos = dt;
      if (s.HG > 0.0f) {
        float dHdG = 0, dHdL = 0, dEdG = 0, dEdL = 0;
        Peak_Shapes::Tch_Derivatives(s.HG, s.HL, s.H, dHdG, dHdL, dEdG, dEdL);
        dhg2 = (dg * dHdG + de * dEdG) / (2.0f * s.HG);
        dhl = dg * dHdL + de * dEdL;
        h_g2 = dHdG / (2.0f * s.HG), h_l = dHdL;
      }
      dsl = ds, ddl = dd;
    }
  } else {
    const bool right = s.Code == 11 && delta > 0.0f;
    const float Hs = right ? s.H_Right : s.H;
    const float x2 = (delta / Hs) * (delta / Hs);
    if (x2 > wdt2) return false;
    st.Fwhm = s.H, st.Fwhm_Right = s.H_Right, st.Delta = delta, st.Cur_Shape1 = s.Eta, st.Cur_Shape2 = s.Eta_Right;
    st.X_Point = x, st.X_Peak = s.Pos;
    st.Tri_W1 = s.Tri_W1, st.Tri_W2 = s.Tri_W2, st.Tri_D = s.Tri_D, st.Shape_Table = s.Table;
    if (s.Code == 6) Peak_Shapes::Pearson_VII_Value(st);
    om = Peak_Shapes::Profile_Function_Value(st, s.Code, x2);
    if (want && s.Code == 4) {
      tri = tripled_derivs(s, delta);
      dpos = tri.Pos, dhg2 = tri.H / (2.0f * s.H), deta = tri.Eta;
    } else if (want && om != 0.0f) {
      const float D = st.Dprdx2;
      dpos = om * 2.0f * delta * D / (Hs * Hs);
      if (s.Code == 11) {
        const float nL = 1.0126586f * s.Eta + 2.128934f, nR = 1.0126586f * s.Eta_Right + 2.128934f;
        const float N4 = 0.25f * (s.H * nL + s.H_Right * nR);
        const float dlnL = -0.25f * nL / N4 + (right ? 0.0f : 2.0f * x2 * D / s.H);
        const float dlnR = -0.25f * nR / N4 + (right ? 2.0f * x2 * D / s.H_Right : 0.0f);
        dhg2 = s.H > 0.0f ? om * dlnL / (2.0f * s.H) : 0.0f;
        dhr2 = s.H_Right > 0.0f ? om * dlnR / (2.0f * s.H_Right) : 0.0f;
        const float L = 1.0f / (1.0f + 4.0f * x2), G = std::exp(-2.7725887f * x2);
        const float u = om * N4;
        const float own = u != 0.0f ? (L - G) / u : 0.0f;
        deta = om * ((right ? 0.0f : own) - 0.25f * 1.0126586f * s.H / N4);
        detaR = om * ((right ? own : 0.0f) - 0.25f * 1.0126586f * s.H_Right / N4);
      } else {
        dhg2 = s.H > 0.0f ? om * (2.0f * x2 * D - 1.0f) / (2.0f * s.H * s.H) : 0.0f;
        if (s.Code == 5) deta = Peak_Shapes::Pseudo_Voigt_DEta(x2) / s.H;
        if (s.Code == 6) {
          const auto& pt = st.Pearson;
          const float g = 1.0f + pt.Four_K * x2;
          deta = om * (pt.Dln_Norm_Dm - std::log(g) + pt.Four_Ln2_P_Over_M * x2 / g);
        }
      }
    }
  }
  if (want && s.Code != 7) h_g2 = s.H > 0.0f ? 0.5f / s.H : 0.0f;  // H = HG
  if (s.Asym) {
    // Peak asymmetry below AsyLim: the factor g = 1 - sum of the Fa, Fb terms, floored at 1e-4.
    const float z = delta / s.H;
    float Fa = 0.0f, Fb = 0.0f;
    const float ez = Peak_Shapes::Asymmetry_Fa_Fb(z, Fa, Fb);
    const float it = 1.0f / s.Tan, it2 = std::fabs(s.Tan2) > 1e-12f ? 1.0f / s.Tan2 : 0.0f;
    const float Q = (s.Asy[0] * Fa + s.Asy[1] * Fb) * it + (s.Asy[2] * Fa + s.Asy[3] * Fb) * it2;
    const bool floored = 1.0f - Q <= 0.0f;
    const float g = floored ? 1e-4f : 1.0f - Q;
    if (want && !floored) {
      const float dFa = 2.0f * ez * (1.0f - 2.0f * z * z), dFb = 8.0f * z * Fa + (4.0f * z * z - 3.0f) * dFa;
      const float dg_dz = -((s.Asy[0] * dFa + s.Asy[1] * dFb) * it + (s.Asy[2] * dFa + s.Asy[3] * dFb) * it2);
      // g follows z = Delta / H, and H the squared Gaussian (and for 7 the Lorentzian) width.
      const float dgH = -om * dg_dz * z / s.H;
      dpos = dpos * g - om * dg_dz / s.H;
      dhg2 = dhg2 * g + dgH * h_g2;
      dhl = dhl * g + dgH * h_l;
      deta *= g, dhr2 *= g;
      const auto& sl = slots();
      Adder a{deriv};
      a(sl.Num(14), sl.Code(14), -s.I * om * Fa * it);
      a(sl.Num(35), sl.Code(35), -s.I * om * Fb * it);
      a(sl.Num(36), sl.Code(36), -s.I * om * Fa * it2);
      a(sl.Num(37), sl.Code(37), -s.I * om * Fb * it2);
    } else if (want) {
      dpos *= g, dhg2 *= g, dhl *= g, deta *= g, dhr2 *= g;
    }
    om *= g;
    g_asym = g;
  }
  if (want && (s.Code == 7 || s.Code == 12)) {
    const auto& sl = slots();
    Adder a{deriv};
    a(sl.Num(41), sl.Code(41), s.I * dsl * g_asym);
    a(sl.Num(42), sl.Code(42), s.I * ddl * g_asym);
  }
  if (want && s.Code == 4) {
    // Satellite weights W1 = X, W2 = Y + D_L tan(theta), offset S_L 57.29578 tan(theta).
    const auto& sl = slots();
    Adder a{deriv};
    const float f = s.I * g_asym;
    a(sl.Num(15), sl.Code(15), f * tri.W1);
    a(sl.Num(16), sl.Code(16), f * tri.W2);
    a(sl.Num(42), sl.Code(42), f * tri.W2 * s.Tan);
    a(sl.Num(41), sl.Code(41), f * tri.D * 57.29578f * s.Tan);
  }
  if (want && detaR != 0.0f) {
    // The right-side mixing has its own parameters (49, 50).
    const auto& sl = slots();
    Adder a{deriv};
    a(sl.Num(49), sl.Code(49), s.I * detaR * g_asym);
    a(sl.Num(50), sl.Code(50), s.I * detaR * g_asym * row_of().REFS[1]);
  }
  om_out = om;
  if (!want) return true;
  add_row_terms(nfit, om, s.I, {dpos, dhg2, dhl, deta, dhr2}, s, deriv.data());
  return true;
}

}  // namespace

float Profile_Point_Cw(Control_File_Model& m, int pattern, int i, const Pattern_Work& w, std::vector<float>& deriv,
                       Shape_Cache* record) {
  auto& p = m.Pattern(pattern);
  const float x = p.TXV[static_cast<std::size_t>(i - 1)];
  const int nfit = static_cast<int>(deriv.size());
  std::fill(deriv.begin(), deriv.end(), 0.0f);
  const bool want = nfit > 0 && p.observed();
  const float wdt2 = p.Wdt * p.Wdt;
  float ysum = 0.0f;
  Peak_Shapes::Peak_Eval_State st;
  std::vector<float> no_deriv;
  for (int q = w.First[static_cast<std::size_t>(i - 1)]; q <= w.Last[static_cast<std::size_t>(i - 1)]; ++q) {
    const int r = w.Row(q);
    const auto& s = w.Refl[static_cast<std::size_t>(r)];
    if (!s.Usable) continue;
    float om = 0.0f;
    if (s.Tof) {
      if (!Profile_Tof::Row_Contribution(s, x, p.Wdt, want ? deriv : no_deriv, om)) continue;
    } else if (!want && s.Code == 5 && !s.Asym) {
      // The value alone: the general frame's pseudo-Voigt without its slope.
      const float delta = x - s.Pos;
      const float x2 = (delta / s.H) * (delta / s.H);
      if (x2 > wdt2) continue;
      om = Peak_Shapes::Pseudo_Voigt_Norm(s.Eta, x2) / s.H;
    } else if (!row_contribution(m, pattern, r, s, x, want, wdt2, st, deriv, om)) {
      continue;
    }
    ysum += s.I * om;
    if (record) record->Row.push_back(r), record->Omega.push_back(om);
  }
  p.YC[static_cast<std::size_t>(i - 1)] = ysum;
  const bool file_table = std::abs(p.Nba) == 1 && p.Nba_Sign >= 0;
  if (want && (file_table || !Fourier_Background::Fourier_Filtered(p))) {
    std::vector<Background_Model::Term> terms;
    if (file_table)
      // A table read from a file: its scale, offset and abscissa terms.
      Background_Model::File_Background_Terms(m, i, pattern, terms);
    else
      // Every point, also one whose background value is clamped.
      Background_Model::Background_Terms(m, pattern, x, terms);
    Background_Model::Profile_Background_Terms(m, i, pattern, terms);
    for (const auto& t : terms) {
      const int num = p.Glb_Num[static_cast<std::size_t>(t.Slot - 1)];
      if (num >= 1 && num <= nfit) deriv[static_cast<std::size_t>(num - 1)] += p.Glb_Code[static_cast<std::size_t>(t.Slot - 1)] * t.Factor;
    }
  }
  return ysum;
}

namespace {

// What each row's shape values depend on: equal keys, equal values.
std::vector<std::array<float, 18>> shape_key(const Pattern_Work& w, const Run_Model::Pattern_Record& p) {
  std::vector<std::array<float, 18>> key(w.Refl.size());
  for (std::size_t r = 0; r < w.Refl.size(); ++r) {
    const auto& s = w.Refl[r];
    key[r] = {s.Usable ? 1.0f : 0.0f, static_cast<float>(s.Code), s.Pos, s.H, s.HL, s.Eta, s.H_Right, s.Eta_Right, s.SL, s.DL,
              (s.Asym ? 1.0f : 0.0f) + (s.Hps ? 2.0f : 0.0f), p.Wdt, s.Tri_W1, s.Tri_W2, s.Tri_D, s.Alpha, s.Beta, s.Kappa};
  }
  return key;
}

}  // namespace

bool Shape_Values_Current(const Pattern_Work& w, const Run_Model::Pattern_Record& p, int npt) {
  const auto& c = w.Cache;
  return c.Valid && static_cast<int>(c.Offset.size()) == npt + 1 && c.Key == shape_key(w, p);
}

namespace {

// job(t) for t = 0..n-1, each t > 0 on a thread of its own (or on this one
// where no thread can be started); returns when all are done.
template <class Job>
void in_parallel(int n, const Job& job) {
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(std::max(0, n - 1)));
  for (int t = 1; t < n; ++t) {
    try {
      pool.emplace_back(std::cref(job), t);
    } catch (const std::system_error&) {
      job(t);
    }
  }
  job(0);
  for (auto& th : pool) th.join();
}

// Bits of the values a row's geometry reads, in a key.
struct Key_Writer {
  std::vector<std::uint32_t>& k;
  void operator()(float v) const { k.push_back(std::bit_cast<std::uint32_t>(v)); }
  void operator()(int v) const { k.push_back(static_cast<std::uint32_t>(v)); }
  template <class T, std::size_t N>
  void operator()(const std::array<T, N>& a) const {
    for (const auto& v : a) (*this)(v);
  }
  template <class T>
  void operator()(const std::vector<T>& a) const {
    (*this)(static_cast<int>(a.size()));
    for (const auto& v : a) (*this)(v);
  }
};

std::vector<std::uint32_t> pattern_key(const Run_Model::Pattern_Record& p, int nfit, bool listing) {
  std::vector<std::uint32_t> k;
  const Key_Writer put{k};
  put(nfit), put(listing ? 1 : 0), put(p.Job), put(p.Ilo), put(p.Lambda), put(p.AsyLim);
  put(p.Glb), put(p.Glb_Code), put(p.Glb_Num);
  return k;
}

// Empty: the phase's rows are always set up afresh (hkl-dependent terms
// read further records, other rows among them).
std::vector<std::uint32_t> phase_key(const Run_Model::Phase_Record& ph, const Run_Model::Phase_Pattern_Record& pp) {
  std::vector<std::uint32_t> k;
  if (ph.Str != 0 || ph.Strain_Model != 0 || ph.Size_Model != 0 || ph.ModS != 0) return k;
  const Key_Writer put{k};
  const auto& c = ph.Cell_Rec;
  put(pp.Npr_Phase), put(ph.Layer_Axis);
  put(c.Cell_Len), put(c.Cell_Ang), put(c.RCell_Len), put(c.RCell_Ang), put(c.GD), put(c.GR);
  put(ph.Kvec), put(ph.Kvec_Code), put(ph.Kvec_Num);
  const auto& sl = pp.Slots;
  put(sl.Size());
  for (int i = 1; i <= sl.Size(); ++i) put(sl.Par(i)), put(sl.Code(i)), put(sl.Num(i));
  return k;
}

std::array<std::uint32_t, 17> row_key(const Run_Model::Reflection_Row& row, std::uint32_t pattern_gen, std::uint32_t phase_gen) {
  const auto i = [](int v) { return static_cast<std::uint32_t>(v); };
  const auto f = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  return {i(row.H[0]),    i(row.H[1]),  i(row.H[2]),       i(row.IHKL),       i(row.Phase),      i(row.Component),
          i(row.SPEC_REF), i(row.ICOD), f(row.GGI),        f(row.CCI),        f(row.SL_I),       f(row.DL_I),
          f(row.H_Eff[0]), f(row.H_Eff[1]), f(row.H_Eff[2]), pattern_gen,       phase_gen};
}

// Row r with its kept geometry when every input of it holds, else set up in full.
void setup_row(Control_File_Model& m, int pattern, int r, int nfit, Pattern_Work& w, const std::vector<char>& phase_kept) {
  const auto k = static_cast<std::size_t>(r);
  auto& c = w.Geometry;
  auto& s = w.Refl[k];
  auto& rep = w.Reports[k];
  auto& row = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows[k];
  const bool keep = row.Phase >= 1 && static_cast<std::size_t>(row.Phase) < phase_kept.size() && phase_kept[static_cast<std::size_t>(row.Phase)];
  std::array<std::uint32_t, 17> key{};
  if (keep) {
    Satellite_Indices(m, pattern, r);
    key = row_key(row, c.Pattern_Gen, c.Phase_Gen[static_cast<std::size_t>(row.Phase)]);
    auto& g = c.Rows[k];
    if (c.Kept[k] && c.Row_Key[k] == key) {
      row.Usable = false;
      row.REFS[0] = g.Refs0, row.REFS[1] = g.Refs1, row.REFS[3] = g.Refs3, row.HALFG = g.Halfg;
      if (s.Code == 7 || s.Code == 11) row.HALFL = g.Halfl;
      if (s.Code == 7) row.GAM = g.Gam;
      s.Usable = false, s.I = 0.0f;
      std::fill(s.dI.begin(), s.dI.end(), 0.0f);
      rep.Neg_G = g.Neg_G, rep.Neg_L = g.Neg_L;
      if (rep.Listing) rep.Line_G = g.Line_G, rep.Line_L = g.Line_L;
      row_intensity(m, pattern, r, s, rep, g.S2, g.Sinth);
      return;
    }
  }
  c.Kept[k] = 0;
  float s2 = 0.0f, sinth = 0.0f;
  if (!row_geometry(m, pattern, r, nfit, s, rep, s2, sinth)) return;
  if (keep) {
    c.Row_Key[k] = key;
    auto& g = c.Rows[k];
    g.S2 = s2, g.Sinth = sinth, g.Refs0 = row.REFS[0], g.Refs1 = row.REFS[1], g.Refs3 = row.REFS[3];
    g.Halfg = row.HALFG, g.Halfl = row.HALFL, g.Gam = row.GAM;
    g.Neg_G = rep.Neg_G, g.Neg_L = rep.Neg_L, g.Line_G = rep.Line_G, g.Line_L = rep.Line_L;
    c.Kept[k] = 1;
  }
  row_intensity(m, pattern, r, s, rep, s2, sinth);
}

// Sets up every row of the pattern before the points: blocks of rows on up
// to `workers` threads, each row reporting into its own record; the reports
// are then taken in row order (listing lines, width flags, and the first
// error, which stops the pass as it would on one thread).
bool setup_rows(Control_File_Model& m, int pattern, int nfit, Pattern_Work& w, std::ostream* listing, int workers) {
  const auto& rows = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows;
  const int R = static_cast<int>(rows.size());
  const bool own = w.Setup == nullptr || w.Setup == Peak_Setup_Cw;
  auto& c = w.Geometry;
  if (!own || c.Model != &m || c.Kept.size() != rows.size()) {
    c = Setup_Cache{};
    c.Model = &m;
    c.Kept.assign(rows.size(), 0), c.Row_Key.assign(rows.size(), {}), c.Rows.assign(rows.size(), {});
  }
  auto pk = pattern_key(m.Pattern(pattern), nfit, listing != nullptr);
  if (pk != c.Pattern_Key) c.Pattern_Key = std::move(pk), ++c.Pattern_Gen;
  // The records the set-ups read exist before the threads start (the model
  // creates records on first access).
  std::vector<char> phase_kept;
  // Rows of phases observed through their intensity files have no peak.
  std::vector<char> intensities(static_cast<std::size_t>(std::max(m.Phase_Count(), 0)) + 1, 0);
  for (int n = 1; n <= m.Phase_Count(); ++n)
    intensities[static_cast<std::size_t>(n)] = Integrated_Cycle::Integrated_Phase(m, pattern, n) ? 1 : 0;
  const auto integrated_row = [&](const Run_Model::Reflection_Row& row) {
    return row.Phase >= 1 && static_cast<std::size_t>(row.Phase) < intensities.size() &&
           intensities[static_cast<std::size_t>(row.Phase)] != 0;
  };
  int last = 0;
  for (const auto& row : rows) {
    if (row.Phase == last) continue;
    last = row.Phase;
    if (integrated_row(row)) continue;
    const auto& ph = m.Phase(row.Phase);
    const auto& pp = m.In_Pattern(row.Phase, pattern);
    if (ph.Nat > 0) m.Atom(m.Atom_Offset(row.Phase) + ph.Nat);
    const auto q = static_cast<std::size_t>(row.Phase);
    if (!own || row.Phase < 1 || (q < phase_kept.size() && phase_kept[q])) continue;
    if (phase_kept.size() <= q) phase_kept.resize(q + 1, 0);
    if (c.Phase_Key.size() <= q) c.Phase_Key.resize(q + 1), c.Phase_Gen.resize(q + 1, 0);
    auto key = phase_key(ph, pp);
    if (key.empty()) continue;
    if (key != c.Phase_Key[q]) c.Phase_Key[q] = std::move(key), ++c.Phase_Gen[q];
    phase_kept[q] = 1;
  }
  if (own) {
    w.Refl.resize(rows.size());
  } else {
    w.Refl.assign(rows.size(), {});
  }
  w.Reports.assign(rows.size(), {});
  Structure_Kernels::Begin_Pass(m, pattern, nfit, w.F2);
  for (auto& rep : w.Reports) rep.Listing = listing != nullptr, rep.Kept = &w.F2;
  const Setup_Fn setup = w.Setup ? w.Setup : Peak_Setup_Cw;
  constexpr int rows_per_thread = 32;   // below this a thread costs more than it saves
  const int blocks = std::clamp(R / rows_per_thread, 1, std::max(1, workers));
  const int per_block = (R + blocks - 1) / blocks;
  in_parallel(blocks, [&](int b) {
    for (int r = b * per_block; r < std::min(R, (b + 1) * per_block); ++r) {
      platform::busy_point();
      const auto k = static_cast<std::size_t>(r);
      if (integrated_row(rows[k])) {
        w.Refl[k] = Reflection_Setup{};
        if (own) c.Kept[k] = 0;
        continue;
      }
      if (own)
        setup_row(m, pattern, r, nfit, w, phase_kept);
      else
        setup(m, pattern, r, nfit, w.Refl[k], w.Reports[k]);
      if (w.Reports[k].Error.Error) break;  // later rows of the block are not needed
    }
  });
  w.Neg_G = w.Neg_L = false;
  w.Neg_G_Rows = w.Neg_L_Rows = 0;
  const std::string* error_lines = nullptr;  // of the row that stops the pass
  bool ok = true;
  // Each row whose width was fixed has its line in the listing, in row order.
  for (const auto& rep : w.Reports) {
    if (rep.Neg_G) ++w.Neg_G_Rows;
    if (rep.Neg_L) ++w.Neg_L_Rows;
    if (listing) {
      if (rep.Neg_G && !rep.Line_G.empty()) *listing << rep.Line_G << '\n';
      if (rep.Neg_L && !rep.Line_L.empty()) *listing << rep.Line_L << '\n';
    }
    if (rep.Error.Error) {
      error_lines = &rep.Error_Listing;
      Run_Model::Set_Main_Error(m, rep.Error.Message);
      ok = false;
      break;
    }
  }
  w.Neg_G = w.Neg_G_Rows > 0, w.Neg_L = w.Neg_L_Rows > 0;
  // The error's own lines go to the listing even from a pass that writes none.
  std::ostream* out = listing ? listing : fortran_io::unit_stream(7);
  if (out && error_lines && !error_lines->empty()) *out << *error_lines;
  return ok;
}

// The pattern's background and every row's set-up; false when a set-up failed.
bool prepare_pass(Control_File_Model& m, int pattern, int nfit, Pattern_Work& w, std::ostream* listing, int workers) {
  auto& p = m.Pattern(pattern);
  if (static_cast<int>(m.Reflections.size()) < pattern) m.Reflections.resize(static_cast<std::size_t>(pattern));
  const int n = std::min<int>(p.NPTS, static_cast<int>(p.TXV.size()));
  p.YC.resize(static_cast<std::size_t>(std::max<int>(n, static_cast<int>(p.YC.size()))), 0.0f);
  // A background read from a file or Fourier filtered has no coefficients.
  if (!(std::abs(p.Nba) == 1 && p.Nba_Sign >= 0) && !Fourier_Background::Fourier_Filtered(p))
    Background_Model::Evaluate_Background(m, pattern, w.Bkg);
  // The axes' lengths in the cell as it is now refined.
  for (int n = 1; n <= m.Nph && n <= m.Phase_Count(); ++n)
    if (m.In_Pattern(n, pattern).Phase_Contrib != 0) Run_Model::Set_Axis_Lengths(m, n, pattern);
  return setup_rows(m, pattern, nfit, w, listing, workers);
}

// YC of every point from the kept shape values of the rows.
void values_from_cache(Run_Model::Pattern_Record& p, const Pattern_Work& w, int n) {
  const auto& cache = w.Cache;
  // The intensities side by side: the sums read them for every shape value.
  thread_local std::vector<float> I;
  I.resize(w.Refl.size());
  for (std::size_t r = 0; r < I.size(); ++r) I[r] = w.Refl[r].I;
  const int* row = cache.Row.data();
  const float* om = cache.Omega.data();
  for (int i = 1; i <= n; ++i) {
    platform::busy_point();
    float ysum = 0.0f;
    for (int q = cache.Offset[static_cast<std::size_t>(i - 1)]; q < cache.Offset[static_cast<std::size_t>(i)]; ++q)
      ysum += I[static_cast<std::size_t>(row[q])] * om[q];
    p.YC[static_cast<std::size_t>(i - 1)] = ysum;
  }
}

// Candidate rows of points [a, b) (0-based): room for their shape values.
std::size_t candidate_rows(const Pattern_Work& w, int a, int b) {
  std::size_t c = 0;
  for (int k = a; k < b; ++k)
    c += static_cast<std::size_t>(std::max(0, w.Last[static_cast<std::size_t>(k)] - w.First[static_cast<std::size_t>(k)] + 1));
  return c;
}

// The least-squares weight of point k (0-based) with total yt and observed
// yo; with Iwg 1 the point's variance is set from yt.
float point_weight(const Control_File_Model& m, Run_Model::Pattern_Record& p, int pattern, std::size_t k, float yt, float yo) {
  const auto& wg = m.Arrays.WGHT;
  float var = k < p.VAR.size() ? p.VAR[k] : 0.0f;
  if (p.Iwg == 1) {
    const int iww = k < p.IWW.size() ? p.IWW[k] : 1;
    var = iww != 0 ? std::fabs(yt / static_cast<float>(iww)) * p.Var_Scale : 0.0f;
    if (k < p.VAR.size()) p.VAR[k] = var;
    return var > 0.0f ? 1.0f / var : 0.0f;
  }
  if (p.Iwg == 2) {
    const float e = (2.0f * yt + yo) * 0.2f / 3.0f;
    const float den = e * e + var;
    return den > 0.0f ? 1.0f / den : 0.0f;
  }
  if (p.Iwg == 3 && static_cast<std::size_t>(pattern) <= wg.size()) {
    const auto& cf = wg[static_cast<std::size_t>(pattern - 1)].Coef;
    const float pw = cf[5] * std::max(0.0f, yo) + (1.0f - cf[5]) * yt;
    const float den = (cf[0] * pw) * (cf[0] * pw) + var + cf[1] * pw + cf[3];
    return den > 0.0f ? 1.0f / den : 0.0f;
  }
  return var > 0.0f ? 1.0f / var : 0.0f;
}

// What one chunk of points gives: its sums, or in the accumulator form each
// fitted point's derivatives, weight and y - yc; the shape values recorded.
struct Chunk_Out {
  std::vector<double> cr, cv;
  std::vector<float> d, wt, dy;
  Shape_Cache rec;
  std::vector<int> count;  // recorded shape values of each point
  int peaks = 0, zero = 0;
};

// The points of one pass, in fixed chunks.
struct Point_Pass {
  static constexpr int chunk = 256;
  Control_File_Model& m;
  int pattern, n;
  const Pattern_Work& w;
  std::size_t nf, sums;  // derivatives per point; order of the double sums (0 with an accumulator)
  bool recording, fitted, accumulate;
  float pattern_weight;

  void run_chunk(int c0, Chunk_Out& o) const {
    auto& p = m.Pattern(pattern);
    std::vector<float> d(nf);
    o.cr.assign(sums * sums, 0.0), o.cv.assign(sums, 0.0);
    o.d.clear(), o.wt.clear(), o.dy.clear(), o.count.clear();
    o.rec.Row.clear(), o.rec.Omega.clear();
    if (recording) {
      const std::size_t room = candidate_rows(w, c0 - 1, std::min(n, c0 - 1 + chunk));
      o.rec.Row.reserve(room), o.rec.Omega.reserve(room);
    }
    o.peaks = o.zero = 0;
    for (int i = c0; i < std::min(n + 1, c0 + chunk); ++i) {
      platform::busy_point();
      const auto k = static_cast<std::size_t>(i - 1);
      if (w.First[k] <= w.Last[k]) ++o.peaks;
      const std::size_t before = o.rec.Row.size();
      const float yc = Profile_Point_Cw(m, pattern, i, w, d, recording ? &o.rec : nullptr);
      if (recording) o.count.push_back(static_cast<int>(o.rec.Row.size() - before));
      if (!fitted || w.Excluded[k]) continue;
      const float yt = yc + Background_Model::Background_At_Point(m, i, pattern), yo = k < p.Y.size() ? p.Y[k] : 0.0f;
      const float dy = yo - yt;
      const float wt = point_weight(m, p, pattern, k, yt, yo);
      // Points without a positive variance have no weight.
      if (wt == 0.0f) {
        ++o.zero;
        continue;
      }
      if (accumulate) {
        o.d.insert(o.d.end(), d.begin(), d.end());
        o.wt.push_back(wt * pattern_weight), o.dy.push_back(dy);
        continue;
      }
      for (std::size_t j = 0; j < nf; ++j) {
        const double g = static_cast<double>(d[j]) * wt * pattern_weight;
        if (g == 0.0) continue;
        o.cv[j] += dy * g;
        double* rowp = &o.cr[j * nf];
        for (std::size_t l = j; l < nf; ++l) rowp[l] += g * d[l];
      }
    }
  }
};

// Every point of the pattern: a wave holds a few chunks per thread, taken in
// turn by whichever thread is free (fewer waits on a busy machine); each
// chunk's sums are added in chunk order, so the result does not depend on
// the thread count.
void run_points(const Point_Pass& pass, int workers, std::vector<double>& RJAC, std::vector<double>& VX,
                Normal_Matrix::Normal_Accumulator* acc, Pattern_Work& w) {
  auto& cache = w.Cache;
  const int nchunks = (pass.n + Point_Pass::chunk - 1) / Point_Pass::chunk;
  workers = std::max(1, std::min(workers, nchunks));
  const int per_wave = workers == 1 ? 1 : 4 * workers;
  std::vector<Chunk_Out> out(static_cast<std::size_t>(std::min(per_wave, nchunks)));
  for (int c = 0; c < nchunks; c += per_wave) {
    const int in_wave = std::min(per_wave, nchunks - c);
    std::atomic<int> next{0};
    in_parallel(std::min(workers, in_wave), [&](int) {
      for (int t = next++; t < in_wave; t = next++) pass.run_chunk(1 + (c + t) * Point_Pass::chunk, out[static_cast<std::size_t>(t)]);
    });
    for (int t = 0; t < in_wave; ++t) {
      const auto& o = out[static_cast<std::size_t>(t)];
      w.Points_With_Peaks += o.peaks, w.Zero_Weight_Points += o.zero;
      for (std::size_t q = 0; q < RJAC.size(); ++q) RJAC[q] += o.cr[q];
      for (std::size_t q = 0; q < VX.size(); ++q) VX[q] += o.cv[q];
      for (std::size_t q = 0; q < o.wt.size(); ++q) {
        platform::busy_point();
        acc->Add_Point(&o.d[q * pass.nf], o.wt[q], o.dy[q]);
      }
      if (pass.recording) {
        cache.Row.insert(cache.Row.end(), o.rec.Row.begin(), o.rec.Row.end());
        cache.Omega.insert(cache.Omega.end(), o.rec.Omega.begin(), o.rec.Omega.end());
        for (int cnt : o.count) cache.Offset.push_back(cache.Offset.back() + cnt);
      }
    }
  }
}

// The pass itself: the set-ups, the reflections of each point and the
// points; their normal-equation terms go to acc when given, else to the
// double sums RJAC and VX.
void profile_pass(Control_File_Model& m, int pattern, int nfit, std::vector<double>& RJAC, std::vector<double>& VX,
                  Normal_Matrix::Normal_Accumulator* acc, Pattern_Work& w, std::ostream* listing, int threads) {
  const int workers = threads > 0 ? threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (!prepare_pass(m, pattern, nfit, w, listing, workers)) return;
  // The quadrature tables made ready before the workers read them.
  if (!TELK_PowderProfiles_Finger::Prof_Val_Initialised) TELK_PowderProfiles_Finger::Init_Prof_Val();
  auto& p = m.Pattern(pattern);
  const int n = std::min<int>(p.NPTS, static_cast<int>(p.TXV.size()));
  // The ordering is reported in a cycle's first pass, in every cycle with Ias 1.
  const bool report = listing != nullptr && (w.Orderings == 0 || m.Ias == 1);
  // An unchanged geometry of every row reuses the shape values.
  std::vector<std::array<float, 18>> key = shape_key(w, p);
  auto& cache = w.Cache;
  if (nfit == 0 && !report && cache.Valid && cache.Key == key && static_cast<int>(cache.Offset.size()) == n + 1) {
    values_from_cache(p, w, n);
    RJAC.clear(), VX.clear();
    return;
  }
  cache.Valid = false;
  cache.Row.clear(), cache.Omega.clear(), cache.Offset.assign(1, 0);
  if (report) ++w.Orderings;
  if (!Order_Contributing_Reflections(m, pattern, w, listing, report)) return;
  // The per-phase contribution files (Ipr 2 and above) read the last pass's
  // shape values: kept in a fitting pass too.
  const bool recording = nfit == 0 || p.Ipr >= 2;
  if (recording) {
    const std::size_t all = candidate_rows(w, 0, n);
    cache.Row.reserve(all), cache.Omega.reserve(all), cache.Offset.reserve(static_cast<std::size_t>(n) + 1);
  }
  const std::size_t sums = acc ? 0 : static_cast<std::size_t>(nfit);
  RJAC.assign(sums * sums, 0.0);
  VX.assign(sums, 0.0);
  w.Points_With_Peaks = w.Zero_Weight_Points = 0;
  const bool fitted = p.observed() && nfit > 0;
  const Point_Pass pass{m, pattern, n, w, static_cast<std::size_t>(nfit), sums, recording, fitted, acc != nullptr, p.W_PAT};
  run_points(pass, workers, RJAC, VX, acc, w);
  if (recording) cache.Key = std::move(key), cache.Valid = true;
  if (listing && w.Zero_Weight_Points > 0)
    *listing << " => Points with non-positive variance given weight 0: " << w.Zero_Weight_Points << '\n';
}

}  // namespace

void Profile_Pass_Cw(Control_File_Model& m, int pattern, int nfit, std::vector<double>& RJAC, std::vector<double>& VX,
                     Pattern_Work& w, std::ostream* listing, int threads) {
  profile_pass(m, pattern, nfit, RJAC, VX, nullptr, w, listing, threads);
}

void Profile_Pass_Cw(Control_File_Model& m, int pattern, Normal_Matrix::Normal_Accumulator& acc, Pattern_Work& w,
                     std::ostream* listing) {
  std::vector<double> none, none_vx;
  profile_pass(m, pattern, acc.Parameters(), none, none_vx, &acc, w, listing, acc.Threads());
}

bool Row_F2(Control_File_Model& m, int pattern, int r, const std::array<float, 3>& hkl, float s2, Reflection_Setup& s,
            Setup_Report& rep, float& F2) {
  auto& row = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows[static_cast<std::size_t>(r)];
  const int phase = row.Phase;
  const auto& ph = m.Phase(phase);
  const auto& pp = m.In_Pattern(phase, pattern);
  F2 = row.FF;
  if (ph.Jbt == 0 || ph.Jbt == 6 || std::abs(ph.Jbt) == 4) {
    const bool single = std::abs(pp.Irf) == 4 && std::abs(pp.ipow) < 2;
    F2 = Structure_Kernels::Sf_Nuclear(m, pattern, r, phase, hkl, s2, !single, s.dI, rep.Kept).F2;
    row.FF = F2;
  } else if (Structure_Kernels::Magnetic_Kernel_Available(ph)) {
    F2 = Structure_Kernels::Sf_Phase_Dispatch(m, pattern, row, s2, s.dI);
    row.FF = F2;
  } else if (std::abs(ph.Jbt) != 2 && std::abs(ph.Jbt) != 3) {
    // Profile matching keeps the intensity held in FF.
    fail(m, rep, " Phase type " + std::to_string(ph.Jbt) + " with these Isy and Hel has no structure-factor calculation: check the phase line");
    return false;
  }
  return true;
}

}  // namespace Profile_Cw
