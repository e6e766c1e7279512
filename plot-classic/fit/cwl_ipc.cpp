// The intrinsic profile components of a constant-wavelength fit: each
// peak's Gaussian and Lorentzian widths split into instrumental and sample
// parts with the resolution in memory, integral breadths in reciprocal
// units, apparent sizes and strains, into the result window and "_PF.IPC".
#include <cmath>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/fit/search_fit.h"
#include "plot-classic/fit/tof_fit.h"

namespace cardomex {

namespace {

using fortran_io::write_F;
using fortran_io::write_I;
namespace mg = TELK_Math_General;

constexpr double Pi = 3.141592653589793;

std::string F(double v, int w, int d) { return write_F(v, w, d); }

// Instrumental widths at 2theta: the laws of the resolution, or its table.
void instrumental(Cardomex& c, float tt, float& hg, float& hl) {
  // From two points up, a resolution held as a table (IRESO 4 or 8) is splined at 2theta, Gaussian
  // widths first and Lorentzian ones after. Both passes reuse d2, so the second derivatives have
  // to be rebuilt for HL before its Splint.
  const Resolution_State& r = c.irf;
  if ((r.IRESO == 4 || r.IRESO == 8) && r.n_ireso_4 >= 2) {
    std::vector<float> d2;
    const int n = r.n_ireso_4;
    mg::Second_Derivative(r.X_IRESO_4, r.HG_IRESO_4, n, d2);
    mg::Splint(r.X_IRESO_4, r.HG_IRESO_4, d2, n, tt, hg, spline_coincidence);
    mg::Second_Derivative(r.X_IRESO_4, r.HL_IRESO_4, n, d2);
    mg::Splint(r.X_IRESO_4, r.HL_IRESO_4, d2, n, tt, hl, spline_coincidence);
    return;
  }
  // For IRESO -1 the mixing is a quadratic in 2theta: with 0.5, 0.01 and 0 it is 0.9 at 40
  // degrees. It is written into the shared resolution state before calcul_hg_hl runs, so a call
  // for one peak leaves its value behind.
  if (r.IRESO == -1) c.irf.tch_eta = c.dlg.irf_x + c.dlg.irf_y * tt + c.dlg.irf_z * tt * tt;
  hg = hl = 0;
  calcul_hg_hl(c, tt, hg, hl);
}

}  // namespace

// Returns false when a width cannot be split; the lines made up to that peak stay in both vectors,
// and the caller still writes them. `header` is true for a table that did not exist before the
// fit, so the explanatory lines are not repeated in a growing one.
bool cwl_intrinsic_components(Cardomex& c, bool header, std::vector<std::string>& window,
                              std::vector<std::string>& ipc) {
  auto& m = cwl_module(c);
  const auto& f = m.fit;
  const auto& v = f.Fit_Vector.Values;
  const Resolution_State& r = c.irf;
  const Dialog_State& d = c.dlg;
  const float wave1 = c.default_wavelength;  // the program's, as the result tables
  const bool wave = wave1 > 1.0e-6f;
  auto both = [&](const std::string& l) {
    window.push_back(l);
    if (header) ipc.push_back(l);
  };
  auto row = [&](const std::string& l) {
    window.push_back(l);
    ipc.push_back(l);
  };
  both("! ");
  both("! => Data file name: " + trim(m.fit_data_file));
  both("! ");
  both("!" + std::string(94, '-'));
  both("!  Instrumental resolution function is defined : ");
  both("!  intrinsic profile components can be determined.      ");
  if (!trim(r.irf_file).empty()) {
    both("!  IRF file: " + trim(r.irf_file));
    window.push_back("!  IRESO = " + write_I(r.IRESO, 1));
  }
  both("!  ");
  if (r.IRESO == 1) {
    both("!  IRF: HGi**2 = U.tan**2(theta) + V.tan(theta) + W     ");
    both("!       HLi    = X.tan(theta) + Y/cos(theta) + Z        ");
    both("!  with: U = " + F(d.irf_u, 7, 4) + ";  V = " + F(d.irf_v, 7, 4) + ";  W = " + F(d.irf_w, 7, 4));
    both("!        X = " + F(d.irf_x, 7, 4) + ";  Y = " + F(d.irf_y, 7, 4) + ";  Z = " + F(d.irf_z, 7, 4));
  }
  for (const char* l :
       {"! ", "! The following items are output:",
        "!  d* : reciprocal distance,   HGo, HGi: observed and instrumental Gaussian FWHM",
        "!                              HLo, HLi: observed and instrumental Lorentzian FWHM",
        "!                    betaG*, betaL*, beta*: Gaussian, Lorentzian and total Sample Integral Breadth",
        "!  beta* = betaG*/[0.5 sqrt(pi k**2+4) - 0.5 sqrt(pi) k - 0.234 k exp(-2.176 k)], k = betaL*/(sqrt(pi) betaG*)"
        " (integral-breadth formula: J. Appl. Cryst. 15 (1982) 308-314)",
        "!  Integral breadths (Beta*) are given in reciprocal lattice units (1/angstroms) x 1000",
        "!  Apparent sizes are given in the same units as lambda (angstroms) (Scherrer Formula)",
        "!  Apparent size     = 1/beta* ", "!  Max_strain (%%)   = 1/2 beta*_strain * d(hkl)", "! "})
    both(l);
  if (wave) {
    both("! WAVE (\xc3\x85) = " + F(wave1, 15, 5));
    both("! ");
  }
  both("! Position        d*      HGo     HGi      HG     HLo     HLi      HL   BetaGo* BetaGi*  BetaG* BetaLo* BetaLi*  BetaL*"
       "    Beta*  beta*/(d*)**2  (beta*/d*)**2     app_size   max_strain");
  both("! ");
  double sum_s = 0, sum_s2 = 0, sum_e = 0, sum_e2 = 0;
  // Turns a Gaussian FWHM into its integral breadth: about 1.0645, so a width of 0.1 gives
  // 0.10645. The Lorentzian counterpart below is pi/2.
  const double rg = 0.5 * std::sqrt(Pi / std::log(2.0));
  for (int k = 0; k < f.Nact; ++k) {
    const int p = f.Nbac + 9 + 4 * k;
    const float pos = v[p], H = f.Work[k].Fwhm, eta = f.Work[k].Eta;
    // pos is 2theta in degrees, so Pi/360 gives theta in radians. At 60 degrees and a wavelength
    // of 1.54056, d* is 2 x 0.5 / 1.54056 = 0.6491.
    const double theta = pos * Pi / 360, ds = wave ? 2 * std::sin(theta) / wave1 : 0.0;
    if (H < 1.0e-6f || eta > 1 || eta < 0) {
      row(wave ? " " + F(pos, 9, 4) + " " + F(ds, 9, 4) + "   <<< problem: non Voigtian profile !"
               : " " + F(pos, 9, 4) + "   <<< problem: non Voigtian profile !");
      continue;
    }
    float hg = 0, hl = 0;
    if (!tch_decomposition(m, H, eta, hg, hl)) {
      message(c, " Wrong values to apply T.C.H. formulae !!", "Cardomex message:");
      return false;
    }
    const double bLo = hl * Pi / 2, bGo = rg * hg;
    const double bo = calcul_beta(static_cast<float>(bGo), static_cast<float>(bLo));
    float hgi = 0, hli = 0;
    instrumental(c, pos, hgi, hli);
    const double bLi = hli * Pi / 2, bGi = rg * hgi;
    const double bi = calcul_beta(static_cast<float>(bGi), static_cast<float>(bLi));
    (void)bo, (void)bi;
    // Gaussian widths subtract in squares and Lorentzian ones linearly: 0.10 observed against 0.08
    // instrumental leaves 0.06, while Lorentzian 0.05 against 0.02 leaves 0.03. The differences of
    // squares are tested before the roots are taken, so a peak narrower than the instrument gets a
    // line saying so in place of its numbers.
    const double hgs2 = double(hg) * hg - double(hgi) * hgi, bgs2 = bGo * bGo - bGi * bGi;
    if (hgs2 < 0 || bgs2 < 0) {
      row(" " + F(pos, 9, 4) + "   <<< problem: HG_sample negative !!");
      continue;
    }
    const double hgs = std::sqrt(hgs2), bGs = std::sqrt(bgs2), hls = double(hl) - hli, bLs = bLo - bLi;
    const double bs = calcul_beta(static_cast<float>(bGs), static_cast<float>(bLs));
    double b[7] = {bGo, bGi, bGs, bLo, bLi, bLs, bs};
    double ratio1 = 0, ratio2 = 0, size = 0, strain = 0;
    if (wave) {
      // Degrees become radians and then 1/angstrom, times 1000; the loop overwrites b, so the
      // lines below use converted values. A breadth of 0.1 degrees at theta 30 and 1.54056 becomes
      // 0.981.
      for (double& x : b) x = 1000 * std::cos(theta) * x * (Pi / 180) / wave1;
      ratio1 = b[6] / (ds * ds), ratio2 = (b[6] / ds) * (b[6] / ds);
      // b[6] carries the factor 1000: the size takes it out again (0.981 gives about 1019
      // angstroms), and 5 is one half times 10000 over 1000, so the strain comes out in units of
      // 1e-4.
      size = 1000 / b[6], strain = 5 * b[6] / ds;
      sum_s += size, sum_s2 += size * size, sum_e += strain, sum_e2 += strain * strain;
    } else {
      for (double& x : b) x = 0;
    }
    std::string l = " " + F(pos, 9, 4) + " " + F(ds, 9, 4) + " ";
    for (double w : {double(hg), double(hgi), hgs, double(hl), double(hli), hls}) l += " " + F(w, 7, 4);
    l += "    ";
    for (int j = 0; j < 6; ++j) l += " " + F(b[j], 7, 4);
    l += "  " + F(b[6], 7, 4) + std::string(8, ' ') + F(ratio1, 7, 4) + std::string(8, ' ') + F(ratio2, 7, 2) +
         "    " + F(size, 9, 2) + "    " + F(strain, 9, 4);
    row(l);
  }
  if (f.Nact > 1) {
    const double n = f.Nact, as = sum_s / n, ae = sum_e / n;
    // Spread from the mean square less the squared mean: sizes 100 and 120 give 12200 - 12100,
    // hence 10. fabs keeps a tiny negative difference from rounding out of the root.
    const double ss = std::sqrt(std::fabs(as * as - sum_s2 / n)), se = std::sqrt(std::fabs(ae * ae - sum_e2 / n));
    row(" ");
    row("   >> Average apparent size and standard deviation (anisotropy): " + F(as, 9, 2) + " (" + F(ss, 9, 2) + ")");
    row("   >> Average max strain and standard deviation (anisotropy)   : " + F(ae, 9, 4) + " (" + F(se, 9, 4) + ")");
    ipc.push_back("");
  }
  return true;
}

}  // namespace cardomex
