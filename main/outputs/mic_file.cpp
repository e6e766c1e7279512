/*
 * Writes the text that splits reflection widths into instrumental and sample parts and turns the
 * sample part into apparent sizes and maximum strains. The header comes first, then one call per
 * reflection, then the summary. The reflection calls and the summary share a Micro_Tallies, which
 * the caller must start afresh for each phase and pattern. Observed and instrumental widths come
 * from the stored reflection row, while the size and strain columns are computed from the phase's
 * width parameters. Averages therefore describe the refined model rather than the width
 * differences printed beside them.
 */
#include "main/outputs/mic_file.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "main/cycle/line_broadening.h"
#include "main/cycle/peak_shape_functions.h"

namespace Final_Outputs {

namespace {

using fortran_io::write_F;
using fortran_io::write_I;

constexpr float Deg = 0.017453292f;

// Cuts or blank-fills to exactly w characters, which keeps the header fields at a constant width.
std::string fixed(const std::string& s, std::size_t w) {
  std::string r = s.substr(0, std::min(s.size(), w));
  r.resize(w, ' ');
  return r;
}

// Integral breadth of a pseudo-Voigt of FWHM h and mixing eta.
float beta_pv(float h, float eta) { return 0.5f * h / (eta / 3.1415927f + (1.0f - eta) / 2.1289341f); }

// Combines a Gaussian and a Lorentzian width into the total width and mixing of a pseudo-Voigt.
// The mixing depends on the ratio of Lorentzian to total width, which has no value when both are
// zero, so that case returns zeros without calling the formula.
void tch(float hg, float hl, float& h, float& eta) {
  if (std::abs(hg) + std::abs(hl) < 1e-6f) {
    h = 0.0f, eta = 0.0f;
    return;
  }
  Peak_Shapes::Tch_Fwhm_Eta(hg, hl, h, eta);
}

}  // namespace

// The full header is written for Uni 0 alone. Uni 1 gets a single line saying that the analysis is
// not available, and other values write nothing.
void Write_Micro_Header(std::ostream& out, const Control_File_Model& m, int phase, int pattern,
                        const std::string& date_time) {
  const int uni = m.Pattern(pattern).Uni;
  if (uni == 1) out << "!   Microstructural analysis not available at present for T.O.F.\n";
  if (uni != 0) return;
  const std::vector<std::string> lines = {
      "!  MICRO-STRUCTURAL ANALYSIS FROM ZANDROVI (still under development!)",
      "!  ==================================================================",
      "!  Pattern No:" + write_I(pattern, 3) + " Phase No: " + write_I(phase, 3) + " " + fixed(m.Phase(phase).Phase_Name, 30),
      "!  Code of PCR-file: " + fixed(m.Job_Code, 512),
      "!  Date and Time   : " + fixed(date_time, 70),
      "!  Micro-structural analysis based in the parameters used in the input control file PCR",
      "!  The values are given for each individual reflection in order to take into account eventual anisotropic broadening",
      "!  In some cases the comment \"<- Resolution limited\" appears, this means that the reflection is not broadened",
      "!  In such a case the items are: s, HGo, HGi, HLo, HLi, HG^2, HL, h, k, l, ivk",
      "!  If negative values for HG^2 or HL are calculated, the resolution may be wrong",
      "!   ",
      "!  A summary of Micro-structural model is given at the end of the file.",
      "!  FWHM (HG, HL, ...) are given in the same unit as that of the scattering variable",
      "!  Integral breadths (Beta) are given in reciprocal lattice units (1/angstroms) x 1000",
      "!  Apparent sizes are given in the same units as lambda (angstroms) (Scherrer Formula)",
      "!  Strains are given in %% (x 10000) (Strain= e = 1/2 * beta * d)",
      "!  The strain here correspond to 1/4 of the apparent strain of the classical definition",
      "!  It is the so-called Maximum (upper limit) strain, related by a constant factor to the ",
      "!  root-mean-square-strain (RMSS). In case of Gaussian distribution; e(RMS)=SQRT(2/pi) e ",
      "!",
      "!  An apparent size equal to 99999 means no size broadening",
      "!  The following items are output:",
      "!     s=1/d : reciprocal distance,   HGo, HGi: observed and instrumental Gaussian FWHM    ",
      "!                                    HLo, HLi: observed and instrumental Lorentzian FWHM    ",
      "!     betaG, betaL, beta: Gaussian, Lorentzian and total Sample Integral Breadth   ",
      "!      ",
      "!     \"beta\" is calculated using the integral-breadth formula (J.Appl.Cryst. 1982, 15, 308-31)  ",
      "!     For internal calculations we use beta_TCH  (see below)  ",
      "!      ",
      "!     betaVo, HpVo,  eta: Integral Breadth, FWHM and eta values of the total observed pseudo-Voigt profile ",
      "!      ",
      "!     The apparent sizes/strains are calculated for each reflection using the formula:  ",
      "!      ",
      "!      App-size (Angstroms) =  1/(Beta-size)",
      "!      Max-strain (%%) =  1/2 (Beta-strain) * d(hkl) = 1/4 eta(app-strain)",
      "!      ",
      "!      (Beta-size) is obtained from the size parameters contributing to the FWHM:",
      "!              FWHM^2 (G-size) = Hgz^2 = IG/cos^2(theta)",
      "!              FWHM   (L-size) = Hlz   = ( Y + F(Sz))/cos(theta) ",
      "!     (Beta-strain) is obtained from the strain parameters contributing to the FWHM: ",
      "!              FWHM^2 (G-strain) = Hgs^2 =   = (U+[(1-z)DST]^2) tan^2(theta) ",
      "!              FWHM   (L-strain) = Hls   = (X+ z DST) tan(theta) ",
      "!      ",
      "!       In both cases (H,eta) are calculated from TCH formula and then Beta-pV is calculated",
      "!                beta-pV= 0.5*H/( eta/pi+(1.0-eta)/sqrt(pi/Ln2))",
      "!      ",
      "!      The standard deviations appearing in the global average apparent size and strain is",
      "!      calculated using the different reciprocal lattice directions. ",
      "!      It is a measure of the degree of anisotropy, not of the estimated error!",
      "!      ",
      "!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo"
      "  App-size Max-strain    h     k     l     twtet/TOF       HpVo     eta     Icalc     Iobs   Beta_TCH",
  };
  for (const auto& l : lines) out << l << '\n';
}

void Write_Micro_Reflection(std::ostream& out, const Control_File_Model& m, int pattern, const Pass_Reflection& r,
                            Micro_Tallies& t) {
  const auto& pat = m.Pattern(pattern);
  const auto& row = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows[static_cast<std::size_t>(r.Row)];
  const int ph = row.Phase;
  const auto& sl = m.In_Pattern(ph, pattern).Slots;
  const float dd = r.d;
  // A spacing of zero or less gives s = 0 instead of a division by zero.
  const float s = dd > 0.0f ? 1.0f / dd : 0.0f;
  const float tt = row.REFS[1], HpVo = row.REFS[0], eta_o = row.GAM;
  float HGo = row.HALFG, HLo = row.HALFL, HGi = 0.0f, HLi = 0.0f;
  if (pat.Uni == 1) {
    // For Uni 1 the Gaussian entries are variances, so the root is multiplied by 2.35482, the
    // ratio of FWHM to standard deviation: a variance of 4 gives 4.70964.
    HGo = 2.35482f * std::sqrt(std::abs(row.HALFG));
    HGi = 2.35482f * std::sqrt(std::abs(row.SL_I));
    HLi = row.DL_I;
  } else if (pat.Uni == 0) {
    // A negative instrumental variance leaves a Gaussian width of 0 (no NaN).
    HGi = row.GGI > 0.0f ? std::sqrt(row.GGI) : 0.0f;
    HLi = row.CCI;
  }
  // Satellites have fractional effective indices, so they are printed from H_Eff with decimals;
  // the other reflections show their integer indices.
  const bool sat = m.Phase(ph).Nvk != 0 && row.IHKL != 0;
  const auto& H = row.H;
  // Gaussian widths subtract as squares and Lorentzian widths linearly. An observed 0.5 and an
  // instrumental 0.3 leave 0.16, a Gaussian sample width of 0.4.
  const float HG2 = HGo * HGo - HGi * HGi, HL = HLo - HLi;
  float Htch = 0.0f, eta_tch = 0.0f;
  tch(std::sqrt(std::abs(HG2)), HL, Htch, eta_tch);
  // A negative difference means the reflection is no wider than the resolution, so no sample width
  // exists. The squared difference is printed with its sign, which is why HG2 is kept and the root
  // above is taken of its absolute value.
  if (HG2 < 0.0f || HL < 0.0f || row.GGI < 0.0f) {
    for (float v : {s, HGo, HGi, HLo, HLi, HG2, HL}) out << write_F(v, 8, 4);
    for (int i = 0; i < 3; ++i) out << write_I(H[static_cast<std::size_t>(i)], 6);
    out << write_I(row.IHKL, 6) << " <- Resolution limited\n";
    return;  // counts in neither average
  }
  if (pat.Uni != 0) {
    ++t.Size_Count, ++t.Strain_Count;
    return;
  }
  const float beta_tch = beta_pv(Htch, eta_tch);
  const auto g = Line_Broadening::Phase_Metric(m, ph, pattern);
  const auto& he = row.H_Eff;
  float dst2 = 0.0f, F = 0.0f;
  // Both calls work on the effective indices and on s * s = 1/d^2. They fill the strain term dst2
  // and the Lorentzian size term F that enter the widths below.
  Line_Broadening::STRAIN(m, pattern, r.Row, he[0], he[1], he[2], ph, dst2, s * s, g, nullptr);
  Line_Broadening::Size_Broadening(m, pattern, r.Row, 1, he[0], he[1], he[2], ph, F, s * s, g, nullptr);
  // With the lowest bit of SPEC_REF set, ICOD is the slot of an extra Gaussian strain term, and
  // the next slot holds an extra Lorentzian size term. Zero means no such pair, and then both
  // terms vanish.
  const int c = row.SPEC_REF & 1 ? row.ICOD : 0;
  const float gS = c > 0 ? sl.Par(c) : 0.0f, lS = c > 0 ? sl.Par(c + 1) : 0.0f;
  const float U = sl.Par(3), X = sl.Par(15), Y = sl.Par(16), z = sl.Par(33), IG = sl.Par(34);
  const float theta = 0.5f * tt * Deg, cs = std::cos(theta), tn = std::tan(theta);
  // The mixing z shares the anisotropic strain between the two shapes. With dst2 = 0.04 and z =
  // 0.25, the Lorentzian part gets 0.25 * 0.2 = 0.05 and the Gaussian variance 0.5625 * 0.04 =
  // 0.0225, a width of 0.15. Strain widths grow with tan(theta), size widths with 1/cos(theta).
  const float Hls = (X + z * std::sqrt(std::abs(dst2))) * tn;
  const float Hgs = tn * std::sqrt(std::abs(U + (1.0f - z) * (1.0f - z) * dst2 + gS));
  const float Hlz = (Y + F + lS) / cs, Hgz = std::sqrt(std::abs(IG)) / cs;
  float Hs = 0.0f, eta_s = 0.0f, Hz = 0.0f, eta_z = 0.0f;
  tch(Hgs, Hls, Hs, eta_s);
  tch(Hgz, Hlz, Hz, eta_z);
  const float lam = pat.Lambda[0];
  // The factor kf turns a breadth in degrees of 2theta into reciprocal angstroms. For a wavelength
  // of 1.54, theta = 30 and a breadth of 0.2 degrees, it gives 0.00196, an apparent size of about
  // 509 angstroms.
  const float Z = cs / lam, kf = Deg * Z;
  const float betaG = Z * std::sqrt(std::abs(std::pow(0.018578455f * HGo, 2.0f) - std::pow(0.018578455f * HGi, 2.0f)));
  const float betaL = 0.027415568f * Z * (HLo - HLi);
  float beta = betaL;
  if (betaG > 1e-8f) {
    // Approximates the integral breadth of a Voigt from its two parts. At q = 0 the divisor is 0.5
    // * sqrt(4) = 1, so a purely Gaussian breadth comes back unchanged; a vanishing betaG is kept
    // out because q divides by it.
    const float q = std::abs(betaL / (1.7724539f * betaG));
    beta = betaG / ((-0.88622695f - 0.234f * std::exp(-2.176f * q)) * q + 0.5f * std::sqrt(3.1415927f * q * q + 4.0f));
  }
  const float betaVo = kf * beta_pv(HpVo, eta_o);
  const float bsize = kf * beta_pv(Hz, eta_z), bstrain = kf * beta_pv(Hs, eta_s);
  float size = 99999.0f, strain = 0.0f;
  // Below this limit the size would exceed 100000 angstroms. It then keeps the 99999 that the
  // header explains, and the reflection does not enter the average.
  if (bsize >= 1e-5f) {
    size = 1.0f / bsize;
    t.Size_Sum += size, t.Size_Sq += double(size) * size, ++t.Size_Count;
    // The cap follows the running sum of the sizes while it stays below 15000.
    if (t.Size_Sum < 15000.0 && t.Size_Sum > t.Size_Cap) t.Size_Cap = static_cast<float>(t.Size_Sum);
  }
  if (bstrain >= 1e-5f) {
    // A strain breadth of 0.002 at d = 2 gives 0.5 * 0.002 * 2 * 10000 = 20.
    strain = 0.5f * bstrain * dd * 1.0e4f;
    t.Strain_Sum += strain, t.Strain_Sq += double(strain) * strain, ++t.Strain_Count;
  }
  for (float v : {s, HGo, HGi, HLo, HLi, 1000.0f * betaG, 1000.0f * betaL, 1000.0f * beta, 1000.0f * betaVo})
    out << write_F(v, 10, 4);
  out << write_F(size, 10, 2) << write_F(strain, 10, 4);
  for (int i = 0; i < 3; ++i)
    out << (sat ? write_F(he[static_cast<std::size_t>(i)], 6, 2) : write_I(H[static_cast<std::size_t>(i)], 6));
  out << "  " << write_F(tt, 8, 4) << write_F(HpVo, 8, 4) << write_F(eta_o, 8, 4) << write_F(r.I.Icalc, 10, 2)
      << write_F(r.I.Iobs, 10, 2) << write_F(1000.0f * kf * beta_tch, 10, 4) << '\n';
}

void Write_Micro_Summary(std::ostream& out, const Micro_Tallies& t) {
  const char* reasons = "  Possible reasons: (1) The broadening of reflections is resolution limited\n";
  if (t.Size_Count < 1) {
    out << "\n  Average apparent size cannot be calculated (no size broadening)! \n" << reasons
        << "                    (2) No size parameter has been refined\n"
        << "                    (3) The resolution function is not properly given\n";
  } else {
    // The deviation is the root of the mean square minus the squared mean: sizes 100 and 300 give
    // 50000 - 40000, hence 100. The absolute value covers a tiny negative rounding error, as can
    // arise with a single reflection.
    const double mean = t.Size_Sum / t.Size_Count;
    out << "\n  Average apparent size   and standard deviation (anisotropy): " << write_F(mean, 9, 2) << " ("
        << write_F(std::sqrt(std::abs(t.Size_Sq / t.Size_Count - mean * mean)), 9, 2) << ")\n";
  }
  if (t.Strain_Count < 1) {
    out << "  Average apparent strain cannot be calculated! \n" << reasons
        << "                    (2) No strain parameter has been refined\n"
        << "                    (3) The resolution function is not properly given\n";
  } else {
    // Strain has its own count, since a reflection may have passed the limit for size but not for
    // strain.
    const double mean = t.Strain_Sum / t.Strain_Count;
    out << "  Average maximum strain and standard deviation (anisotropy): " << write_F(mean, 9, 4) << " ("
        << write_F(std::sqrt(std::abs(t.Strain_Sq / t.Strain_Count - mean * mean)), 9, 4) << ")\n";
  }
}

}  // namespace Final_Outputs
