// The global parameters of a pattern of intensity sets in the cycle report:
// the coefficients of the incident spectrum, the absorption and the detector
// efficiency with their shifts and sigmas.
#include <ostream>
#include <string>

#include "main/results/cycle_report_blocks.h"

namespace Cycle_Report::detail {

namespace {

// Holds references only, so it must not outlive the report call. Slots count from 1: slot 41 is
// Glb[40], while r.shift and r.sigma are indexed by the slot number itself.
struct Laue_View {
  const Run_Model::Pattern_Record& p;
  const Report& r;
  double v(int s) const { return p.Glb[static_cast<std::size_t>(s - 1)]; }
  double sh(int s) const { return r.shift[static_cast<std::size_t>(s)]; }
  double sg(int s) const { return r.sigma[static_cast<std::size_t>(s)]; }
};

// Values, shifts and sigmas of slots a..a+5 in three lines.
void six_rows(std::ostream* out, const Laue_View& g, int a, bool blank_first = true) {
  Values v{std::string(" Values: ")}, s{std::string(" Shifts: ")}, e{std::string(" Sigmas: ")};
  for (int i = a; i < a + 6; ++i) v.emplace_back(g.v(i)), s.emplace_back(g.sh(i)), e.emplace_back(g.sg(i));
  put(out, blank_first ? "(/,A,6F12.5)" : "(A,6F12.5)", v);
  put(out, "(A,6F12.5)", s);
  put(out, "(A,6F12.5)", e);
}

}  // namespace

// Only reads the pattern: the shifts must already be applied, and r.shift and r.sigma must still
// hold this pattern's numbers. The spectrum goes to listing and summary, the absorption and
// efficiency blocks to the listing alone.
void Write_Laue_Globals(Report& r, int w) {
  const auto& p = r.m.Pattern(w);
  const auto& s = p.Sets;
  const Laue_View g{p, r};
  if (s.Inc_Spect == 0 && s.Abs_Model == 0 && s.Det_Eff == 0) {
    const std::string t = " => Information about Monochromatic multiphasic single crystals: NO GLOBAL PARAMETERS";
    put(r.L, "(A)", {t});
    put(r.S, "(A)", {t});
    return;
  }
  put(r.L, "(A,/)", {std::string(" => Global parameters of Laue pattern")});
  put(r.S, "(A,/)", {std::string(" => Global parameters of Laue pattern")});
  // An Inc_Spect of 2 matches neither this branch nor the next, so no spectrum coefficients are
  // written for it.
  if (s.Inc_Spect == 1) {
    const std::string head = " => Chebychev coefficients for modelling the incident spectrum (up to 60 values) ";
    // One write each: the lines of the repeated group are separated by empty lines.
    Values l, e;
    // The 60 slots make 180 numbers for the listing, three to a line, and 120 for the summary,
    // which leaves out the shifts.
    for (int k = 41; k <= 100; ++k) l.insert(l.end(), {g.v(k), g.sh(k), g.sg(k)}), e.insert(e.end(), {g.v(k), g.sg(k)});
    put(r.L, "(A)", {head});
    put(r.L, "((1X,3F12.5,/))", l);
    put(r.S, "(A)", {head});
    put(r.S, "((1X,2F12.5,/))", e);
  } else if (s.Inc_Spect >= 3) {
    const std::string head = " =>  Histogram coefficients for interpolating the incident spectrum ";
    put(r.L, "(A)", {head});
    put(r.L, "(A)", {std::string("    Wavelength       Flux          Shift          Sigma ")});
    put(r.S, "(A)", {head});
    put(r.S, "(A)", {std::string("    Wavelength       Flux          Shift          Sigma ")});
    Values e;
    for (std::size_t k = 0; k < s.Spectrum_Lambda.size(); ++k) {
      // Wavelength k belongs to slot 41 + k, so the length of the wavelength table decides how
      // many slots are read: five wavelengths use slots 41 to 45.
      const int sl = 41 + static_cast<int>(k);
      put(r.L, "(4F15.5)", {static_cast<double>(s.Spectrum_Lambda[k]), g.v(sl), g.sh(sl), g.sg(sl)});
      e.insert(e.end(), {static_cast<double>(s.Spectrum_Lambda[k]), g.v(sl), g.sg(sl)});
    }
    put(r.S, "(3F15.5,/)", e);
  }
  if (s.Abs_Model == 1) {
    put(r.L, "(A)", {std::string(" => Coefficients for modelling the absorption correction")});
    put(r.L, "(A)", {std::string(" ->  A, B, C, D coefficients (exponential) ")});
    put(r.L, "(4F12.5)", {g.v(13), g.v(14), g.v(15), g.v(16)});
    put(r.L, "(A)", {std::string(" -> Absorption Chebychev coefficients for horizontal variable ")});
    // This pair covers slots 17 to 28 and the vertical pair below slots 29 to 40, ending just
    // before the spectrum slots that start at 41.
    six_rows(r.L, g, 17), six_rows(r.L, g, 23);
    put(r.L, "(A)", {std::string(" -> Absorption Chebychev coefficients for vertical variable ")});
    six_rows(r.L, g, 29), six_rows(r.L, g, 35);
    put(r.L, "(A)", {std::string(" ")});
  } else if (s.Abs_Model == 2) {
    put(r.L, "(A)", {std::string(" ")});
    put(r.L, "(A)", {std::string(" -> Absorption Coefficients for pseudo-spherical correction ")});
    // Model 2 reads slots 13 to 18, which model 1 divides between A to D and its first Chebychev
    // coefficients, so Abs_Model decides what these slots mean.
    six_rows(r.L, g, 13, false);
  }
  if (s.Det_Eff == 1) {
    put(r.L, "(A)", {std::string(" ")});
    put(r.L, "(A)", {std::string(" -> Detector Efficiency correction coefficients ")});
    if (p.Job == 0 || p.Job == 2)
      put(r.L, "(A)", {std::string("    The First coefficient is the synchrotron polarisation: rho ")});
    six_rows(r.L, g, 1), six_rows(r.L, g, 7);
  }
}

}  // namespace Cycle_Report::detail
