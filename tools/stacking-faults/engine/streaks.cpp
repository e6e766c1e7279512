// Intensities along streaks (h, k fixed, l stepped) and their broadening,
// each streak within its own points.
#include <algorithm>
#include <cmath>
#include <ostream>

#include "lib/maths/profiles/profile_functions.h"
#include "lib/maths/strings/fortran_io.h"
#include "tools/stacking-faults/engine/engine.h"

namespace Strafex_Engine {

using fortran_io::write_F;
using fortran_io::write_I;

// Integrates one value per step of l into spec and puts the step's 2-theta into streak_2theta,
// from the streak's 1-based entry in streak_first onwards. The first streak that fails clears ok
// and ends the run; points stored before it keep their new values.
void GET_STREAKS(Engine& e, const Integrator& integrator, const std::string& name, bool& ok) {
  (void)name;
  auto& o = *e.out;
  ok = true;
  const int ns = static_cast<int>(e.streaks.size());
  // The list needs one entry more than there are streaks: the extra one is the last point of the
  // last streak, as in {1, 22, 42} for two streaks, and BROADEN_STREAKS reads it.
  if (static_cast<int>(e.streak_first.size()) < ns + 1) {
    o << " => ERROR: the streak list has no first point for every streak\n";
    ok = false;
    return;
  }
  for (int i = 0; i < ns; ++i) {
    const Streak& st = e.streaks[i];
    const int h = st.h, k = st.k;
    const double l0 = st.l0, l1 = st.l1;
    double dl = st.dl;
    // Must come before the step is used: a range of zero would make the default step zero too, and
    // the point count divides by it.
    if (l0 == l1) {
      o << " => Illegal input: l0 equals l1\n";
      o << " => ERROR encountered in streak integration at l = " << write_F(l0, 10, 5) << '\n';
      ok = false;
      return;
    }
    if (dl == 0.0) {
      dl = (l1 - l0) / 500.0;
      o << " => Illegal zero value of dl entered\n";
      o << " => A value of " << write_F(dl, 10, 5) << " is assumed\n";
    } else if (l1 > l0 && dl < 0.0) {
      o << " => l1 is greater than l0. +ve dl assumed\n";
      dl = -dl;
    } else if (l0 > l1 && dl > 0.0) {
      o << " => l0 is greater than l1. -ve dl assumed\n";
      dl = -dl;
    }
    if (h == 0 && k == 0 && l0 * l1 <= 0.0 && e.radiation_type == ELECTRON)
      o << " => Cannot scan the origin with electron radiation\n => Origin will be skipped.\n";
    // At Q2 = 4 / lambda^2 the sine of theta, 0.5 * lambda * sqrt(Q2), reaches 1. An end beyond
    // that is only reported here; the angle stored below is then held at theta = 90 degrees.
    const double qmax = 4.0 / (e.lambda * e.lambda);
    for (double lx : {l0, l1})
      if (Q2_Of(e, h, k, lx) > qmax)
        o << ' ' << write_I(h, 3) << write_I(k, 3) << write_F(lx, 10, 5) << " exceeds 180 degree scattering angle!\n";
    Row_Preparation(e, h, k);
    // Both ends count: l from 0 to 2 by 0.1 gives 21 points. Rounding keeps a quotient such as
    // 19.9999 from losing the last one.
    const long long n = nint_half_away((l1 - l0) / dl + 1.0);
    const int first = e.streak_first[i];
    if (first < 1 || first + n - 1 > MAX_SPEC) {
      o << " => ERROR: streak " << i + 1 << " does not fit in the " << MAX_SPEC << " spectrum points\n";
      ok = false;
      return;
    }
    for (long long j = 0; j < n; ++j) {
      const double l = l0 + j * dl;
      bool iok = true;
      // A streak may run downwards, while the integration takes its limits in rising order, so the
      // ends of the step are sorted.
      double v = integrator(h, k, std::min(l, l + dl), std::max(l, l + dl), iok);
      if (!iok) {
        o << " => ERROR encountered in streak integration at l = " << write_F(l, 10, 5) << '\n';
        ok = false;
        return;
      }
      const double s = 0.5 * e.lambda * std::sqrt(Q2_Of(e, h, k, l + dl / 2.0));
      const double theta = std::asin(std::min(1.0, s));
      // Polarisation factor: 1 at 2-theta = 0, falling to 0.5 at 90 degrees. Other radiations keep
      // the plain integral.
      if (e.radiation_type == X_RAY) {
        const double c = std::cos(2.0 * theta);
        v *= 0.5 * (1.0 + c * c);
      }
      e.spec[first + j - 1] = v;
      e.streak_2theta[first + j - 1] = static_cast<float>(2.0 * theta * e.rad_to_deg);
    }
  }
}

void BROADEN_STREAKS(Engine& e, const std::vector<double>& source, const std::vector<float>& angles,
                     std::vector<double>& result, const std::array<double, 6>& widths,
                     const std::vector<int>& segments, int n_segments, bool unbroaden) {
  if (unbroaden) {
    result = source;
    return;
  }
  // The sums below add to what is there, so old values must go first. The larger of the two ends
  // is taken, in case the streaks reach past n_points.
  const int last = n_segments > 0 ? std::max(e.n_points, segments[n_segments]) : e.n_points;
  std::fill(result.begin(), result.begin() + std::min<std::size_t>(result.size(), last), 0.0);
  const double u = widths[0], v = widths[1], w = widths[2];
  const float x = static_cast<float>(widths[3]);
  const float A = static_cast<float>(2.772588722239781 * e.lambda * e.lambda * e.rad_to_deg * e.rad_to_deg /
                                     (e.pi * widths[4] * widths[4]));
  const float C = static_cast<float>(2.0 * e.lambda * e.rad_to_deg / (e.pi * widths[5]));
  for (int i = 0; i < n_segments; ++i) {
    // Streak i owns its points up to the one before the next streak's first;
    // the last streak ends at the final entry.
    const int a = segments[i];
    // With segments {1, 22, 42} the first streak has points 1 to 21 and the second 22 to 42.
    const int b = i + 1 < n_segments ? segments[i + 1] - 1 : segments[i + 1];
    for (int j = a; j <= b; ++j) {
      const double th = angles[j - 1] * e.deg_to_rad / 2.0;
      const float t = static_cast<float>(std::tan(th)), c = static_cast<float>(std::cos(th));
      // The width terms are summed in double precision, then rounded.
      const float HG = static_cast<float>(std::sqrt((u * t + v) * t + static_cast<double>(A / (c * c)) + w));
      const float HL = t * x + C / c;
      float par[2];
      TELK_Profile_Functions::Tch_Fwhm_Eta(HG, HL, par[0], par[1]);
      // Stored before the test for a zero source, so the engine ends up with the widths of the
      // last point even if that point is dark.
      e.tch_hg = HG, e.tch_hl = HL, e.tch_fwhm = par[0], e.tch_eta = par[1];
      const double L = source[j - 1];
      if (L == 0.0) continue;
      for (int q = a; q <= b; ++q)
        result[q - 1] += TELK_Profile_Functions::Pseudo_Voigt_Point(angles[q - 1] - angles[j - 1], par) * L;
    }
  }
}

void CALC_BROADENED_SPECTRUM(Engine& e, const std::string& input_name, const std::string& output_name, bool& ok) {
  (void)output_name;
  *e.out << " \n";
  GET_STREAKS(e, e.adapt_quad == 1 ? Adaptive(e) : Fixed16(e), input_name, ok);
  if (!ok) return;  // no broadening of streaks left uncomputed
  // The order is fixed by the indices that BROADEN_STREAKS unpacks: u, v, w, x, then the Gaussian
  // and the Lorentzian size.
  const std::array<double, 6> widths = {e.pv_u, e.pv_v, e.pv_w, e.pv_x, e.pv_dg, e.pv_dl};
  BROADEN_STREAKS(e, e.spec, e.streak_2theta, e.brd_spc, widths, e.streak_first, static_cast<int>(e.streaks.size()),
                  e.unbroaden);
}

}  // namespace Strafex_Engine
