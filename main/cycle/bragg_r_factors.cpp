/*
 * Shares the net observed counts of each point among the reflections that reach it and sums the
 * differences from the calculated intensities into R-factors per phase and pattern. For each
 * reflection row it walks the points within the peak's reach and adds up a calculated and an
 * observed area. The two areas, scaled by the row's intensity, feed the sums. YC, BK and the
 * set-up rows must all come from the same profile pass, or the shares do not add up. Besides the
 * returned list, the call stores R_Bragg in the model and, for phases with |Jbt| = 2, rewrites FF
 * in the reflection rows.
 */
#include "main/cycle/bragg_r_factors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <span>
#include <string>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/cycle/background.h"
#include "main/model/job_error.h"
#include "platform/os.h"

namespace Bragg_Factors {

namespace {

void screen(Control_File_Model& m, const std::string& text, const std::string& value) {
  Run_Model::Write_Screen_Line(m, text + " " + value);
}

// Both limits count as excluded. The number of regions is the smallest of Nex and the two list
// lengths, so lists of unequal length are not overrun.
bool in_excluded_region(const Run_Model::Pattern_Record& p, float x) {
  const std::size_t n = std::min(p.Excl_Low.size(), p.Excl_High.size());
  for (std::size_t k = 0; k < n && static_cast<int>(k) < p.Nex; ++k)
    if (x >= p.Excl_Low[k] && x <= p.Excl_High[k]) return true;
  return false;
}

}  // namespace

std::vector<Phase_R_Factors> Bragg_R_Factors(Control_File_Model& m, const std::vector<Profile_Cw::Pattern_Work>& work,
                                             int listing_switch, std::ostream* listing) {
  std::vector<Phase_R_Factors> out;
  const bool to_listing = (listing_switch & 1) != 0 && listing != nullptr;
  for (int n = 1; n <= m.Pattern_Count(); ++n) {
    auto& p = m.Pattern(n);
    if (p.Pat_Flag == 0) continue;
    if (to_listing) *listing << "\n => ---------> Pattern#" << fortran_io::write_I(n, 3) << '\n';
    screen(m, " => ---------> Pattern#", std::to_string(n));
    if (static_cast<std::size_t>(n) > work.size() || static_cast<std::size_t>(n) > m.Reflections.size()) continue;
    const auto& w = work[static_cast<std::size_t>(n - 1)];
    auto& rows = m.Reflections[static_cast<std::size_t>(n - 1)].Rows;
    // Rows and set-up reflections are paired by index, so both lists must be in the same order; a
    // surplus in either is ignored.
    const int R = static_cast<int>(std::min(rows.size(), w.Refl.size()));
    const int npts = std::min(p.NPTS, static_cast<int>(std::min(p.TXV.size(), std::min(p.Y.size(), p.YC.size()))));
    const float T = 1e-6f * p.Ymax;
    const auto excluded_point = [&](int i) { return in_excluded_region(p, p.TXV[static_cast<std::size_t>(i - 1)]); };
    for (int ph = 1; ph <= m.Phase_Count(); ++ph) {
      const auto& pp = m.In_Pattern(ph, n);
      // These phases have their sums ready in Int_Set, so no profile is evaluated. They go to the
      // screen only: no entry is added to the result and R_Bragg is not stored. An empty sum
      // prints 0 instead of dividing by it.
      if (std::abs(pp.Irf) == 4 || m.Cry == 4) {
        if (pp.Phase_Contrib == 0) continue;
        screen(m, " => Phase:", std::to_string(ph));
        const auto& st = pp.Int_Set;
        Run_Model::Write_Screen_Line(
            m, " => R(F2):" + fortran_io::write_F(st.Sum_Fo2 > 0.0 ? 100.0 * st.Sum_dF2 / st.Sum_Fo2 : 0.0, 8, 3) +
                   "  wR(F2):" + fortran_io::write_F(st.Sum_wFo2 > 0.0 ? 100.0 * std::sqrt(st.Residual / st.Sum_wFo2) : 0.0, 8, 3));
        continue;
      }
      if (pp.Phase_Contrib == 0) continue;
      const float scale = pp.Slots.Par(1);
      const int jbt = std::abs(m.Phase(ph).Jbt);
      double SB = 0, SO = 0, FO = 0, FD = 0;
      for (int j = 0; j < R; ++j) {
        auto& row = rows[static_cast<std::size_t>(j)];
        if (row.Phase != ph) continue;
        const auto& s = w.Refl[static_cast<std::size_t>(j)];
        float obs = 0.0f, calc = 0.0f;
        // A reflection centred in an excluded region counts in no sum.
        if (s.Usable && in_excluded_region(p, s.Pos)) continue;
        // One centred beyond the last point has no count to share out: it
        // is taken as a row without points, as the final pass leaves it out.
        const bool beyond = npts > 0 && s.Pos > p.TXV[static_cast<std::size_t>(npts - 1)];
        if (s.Usable && npts > 0 && !beyond) {
          // Time-of-flight rows reach as far as their exponential tails.
          const float left = p.Wdt * (s.Tof ? s.H_Left : s.H);
          const float right = p.Wdt * (s.Code == 11 || s.Tof ? s.H_Right : s.H);
          std::span<const float> x(p.TXV.data(), static_cast<std::size_t>(npts));
          const int lo = std::min(npts, std::max(1, TELK_Math_General::Locate_R(x, npts, s.Pos - left)));
          // There is no lower bound of 1 here: if hi falls below lo the loop does not run and both
          // areas stay 0.
          const int hi = std::min(npts, TELK_Math_General::Locate_R(x, npts, s.Pos + right));
          Peak_Shapes::Peak_Eval_State st;
          st.Cur_Phase = ph;
          for (int i = lo; i <= hi; ++i) {
            platform::busy_point();
            if (excluded_point(i)) continue;
            const float xi = p.TXV[static_cast<std::size_t>(i - 1)];
            const float f = Profile_Cw::Row_Profile_Value(s, xi, p.Wdt, st);
            // Stops the whole call. Phases already finished stay in the result, and the FF values
            // rewritten so far are not restored.
            if (st.Error) {
              if (std::ostream* o = fortran_io::unit_stream(7); o && !st.Error_Listing.empty()) *o << st.Error_Listing;
              Run_Model::Set_Main_Error(m, st.Error_Mess);
              return out;
            }
            if (f == 0.0f) continue;
            // The step to the next point; at the last point the previous step.
            const float step = i < npts ? p.TXV[static_cast<std::size_t>(i)] - xi
                                        : (npts > 1 ? xi - p.TXV[static_cast<std::size_t>(i - 2)] : p.Step);
            const float a = step * f;
            calc += a;
            const float yc = p.YC[static_cast<std::size_t>(i - 1)];
            // YC is the calculated value without background, so the net count over YC is the
            // factor applied to this reflection's share. With a net count of 220, YC = 200 and a =
            // 10, obs gains 11. Where YC is negligible the share is added unchanged, which keeps
            // the ratio neutral and avoids dividing by almost nothing.
            if (std::fabs(yc) > T && yc != 0.0f)
              obs += a * (p.Y[static_cast<std::size_t>(i - 1)] - Background_Model::Background_At_Point(m, i, n)) / yc;
            else
              obs += a;
          }
        }
        const float Ik = s.Usable ? s.I : 0.0f;
        float calc1 = Ik * calc;
        // The floors keep the ratio finite. With Ik = 50, calc = 1 and obs = 1.1, the intensities
        // are 55 and 50 and r is 1.1. A row without points gets 1e-8 for both, so r stays 1 and SB
        // gains nothing. Negative observed areas also end at 1e-8.
        const float obs1 = std::max(1e-8f, Ik * obs);
        float r = 1.0f;
        if (calc1 > 1e-8f)
          r = obs1 / calc1;
        else
          calc1 = 1e-8f;
        SB += std::fabs(obs1 - calc1);
        SO += obs1;
        // Dividing an intensity by k gives a squared structure factor. When k is 0 both amplitudes
        // are 0 and the row adds nothing to FO or FD.
        const float k = row.REFS[2] * scale;
        const float Fo = k != 0.0f ? std::sqrt(std::fabs(obs1 / k)) : 0.0f;
        const float Fc = k != 0.0f ? std::sqrt(std::fabs(calc1 / k)) : 0.0f;
        FO += Fo;
        FD += std::fabs(Fo - Fc);
        if (jbt == 2) {
          // Later wavelength components take their first component's value.
          int partner = -1;
          // The search runs backwards over rows this loop has already passed, so the partner's FF
          // is normally rescaled by then and is copied as it stands. Multiplying it by r again
          // would apply the correction twice. A component without a partner is scaled by its own
          // ratio.
          if (row.Component >= 2)
            for (int q = j - 1; q >= 0 && partner < 0; --q) {
              const auto& o = rows[static_cast<std::size_t>(q)];
              if (o.Phase == ph && o.H == row.H && o.IHKL == row.IHKL && o.Component < 2) partner = q;
            }
          row.FF = partner >= 0 ? rows[static_cast<std::size_t>(partner)].FF : r * row.FF;
        }
      }
      Phase_R_Factors res;
      res.Pattern = n, res.Phase = ph, res.Magnetic = jbt == 1 || jbt == 5;
      // The floor of 1 gives 0 for a phase without reflections, but it also makes the percentage
      // smaller than the true ratio when the observed sum is below 1.
      res.R_Bragg = static_cast<float>(100.0 * SB / std::max(1.0, SO));
      res.R_F = static_cast<float>(100.0 * FD / std::max(1.0, FO));
      m.In_Pattern(ph, n).R_Bragg = res.R_Bragg;
      out.push_back(res);
      const std::string rb = fortran_io::write_E(res.R_Bragg, 10, 3), rf = fortran_io::write_E(res.R_F, 10, 3);
      if (res.Magnetic) {
        if (to_listing)
          *listing << " => Phase:" << fortran_io::write_I(ph, 3) << "\n => Magnetic R-factor:" << rb << '\n';
        screen(m, " => Phase:", std::to_string(ph));
        screen(m, " => Magnetic R-factor:", text::ltrim(rb));
      } else {
        if (to_listing)
          *listing << " => Phase:" << fortran_io::write_I(ph, 3) << "\n =>    Bragg R-factor:" << rb
                   << "\n =>    RF-factor     :" << rf << '\n';
        screen(m, " => Phase:", std::to_string(ph));
        screen(m, " =>    Bragg R-factor:", text::ltrim(rb));
        screen(m, " =>    RF-factor     :", text::ltrim(rf));
      }
    }
  }
  return out;
}

}  // namespace Bragg_Factors
