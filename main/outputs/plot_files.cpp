/*
 * Turns one pattern's points and reflections into two texts and writes them under a common stem as
 * .pl1 and .pl2. Plot_File_Texts builds both texts in memory; Write_Plot_Files calls it and then
 * sends them one after the other through a single unit. Prf selects the row format: 4 gives
 * list-style rows with blanked regions, 5 whole numbers, and other values four decimals. Outside
 * Prf 4 the difference and background curves are offset so that they can share one plot with the
 * profile.
 */
#include "main/outputs/plot_files.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <span>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/outputs/grace_file.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Final_Outputs {

namespace fio = fortran_io;

void Plot_File_Texts(const Run_Model::Control_File_Model& m, int n, int n_ref, float bmin, float ymax, std::string& pl1,
                     std::string& pl2) {
  const auto& p = m.Pattern(n);
  static const Run_Model::Pattern_Reflections none;
  const auto& refl = n >= 1 && n <= static_cast<int>(m.Reflections.size()) ? m.Reflections[static_cast<std::size_t>(n - 1)] : none;
  // The count is cut to the shortest of the four arrays, so the loops below index each of them
  // without a further check. The reflection and region counts are bounded in the same way.
  const int npt = std::min<int>(p.NPTS, static_cast<int>(std::min({p.TXV.size(), p.Y.size(), p.YC.size(), p.BK.size()})));
  const int nref = std::min<int>(n_ref, static_cast<int>(refl.Rows.size()));
  const int nex = std::min<int>(p.Nex, static_cast<int>(std::min(p.Excl_Low.size(), p.Excl_High.size())));
  const auto lo = [&](int r) { return p.Excl_Low[static_cast<std::size_t>(r)]; };
  const auto hi = [&](int r) { return p.Excl_High[static_cast<std::size_t>(r)]; };
  const bool cos2 = p.Job == 1 || p.Job == 3 || p.Ilo == 3 || p.Ilo == -2;
  // For Uni 0 the stored angle gets the pattern's zero and displacement terms; 57.2958 turns
  // degrees into radians and cos2 selects the full angle instead of half of it. At 60 degrees with
  // SyCos 0.1 and the other terms 0, the half angle gives 60 + 0.1 * 0.866 = 60.087.
  const auto drawn = [&](const Run_Model::Reflection_Row& r) {
    if (p.Uni != 0) return Drawn_Position(m, n, r);  // time of flight, energy
    const float R = r.REFS[1], t = R / 57.2958f;
    return R + (p.Glb[Glb_Slot::SyCos] * (cos2 ? std::cos(t) : std::cos(0.5f * t)) + p.Glb[Glb_Slot::SySin] * std::sin(t) + p.Glb[Glb_Slot::Zero]);
  };
  const auto excluded = [&](float x) {
    for (int r = 0; r < nex; ++r)
      if (lo(r) <= x && x <= hi(r)) return true;
    return false;
  };
  std::ostringstream a, b;
  const float step = p.Step;
  if (p.Prf == 4) {
    // Excluded regions blanked in copies: the run arrays keep their values.
    std::vector<float> y(p.Y.begin(), p.Y.begin() + npt), yc(p.YC.begin(), p.YC.begin() + npt);
    for (int r = 0; r < nex; ++r) {
      int i1, i2;
      if (p.Const_Step != 0 && step != 0.0f) {
        // Adding 1.5 before truncation gives the nearest point counted from 1: with a start of 10,
        // a step of 0.02 and a limit of 10.1, 5 + 1.5 is cut to point 6.
        i1 = static_cast<int>((lo(r) - p.TXV[0]) / step + 1.5f), i2 = static_cast<int>((hi(r) - p.TXV[0]) / step + 1.5f);
      } else {
        std::span<const float> x(p.TXV.data(), static_cast<std::size_t>(npt));
        i1 = TELK_Math_General::Locate_R(x, npt, lo(r)), i2 = TELK_Math_General::Locate_R(x, npt, hi(r));
      }
      // Both ends must lie within 1..npt because they index the copies. An empty pattern clamps to
      // 1, so the loop tests npt as well.
      i1 = std::clamp(i1, 1, std::max(npt, 1)), i2 = std::clamp(i2, 1, std::max(npt, 1));
      for (int i = i1; i <= i2 && npt > 0; ++i) y[static_cast<std::size_t>(i - 1)] = yc[static_cast<std::size_t>(i - 1)] = 0.0f;
    }
    const auto rec = [](std::ostream& o, std::initializer_list<float> v) {
      std::vector<fio::Value> vals(v.begin(), v.end());
      o << fio::write_list(vals) << '\n';
    };
    for (int i = 0; i < npt; ++i) {
      const auto k = static_cast<std::size_t>(i);
      rec(a, {p.TXV[k], y[k], yc[k], y[k] - yc[k]});
      if (nex >= 1) {
        // Positions are compared in whole tenths, so 20.04 and 20.09 both count as 200. A point in
        // the same tenth as a region's edge is followed by a row of zeros one step outside that
        // edge; the breaks allow one such row per point.
        const int t = static_cast<int>(10.0f * p.TXV[k]);
        for (int r = 0; r < nex; ++r) {
          if (static_cast<int>(10.0f * (lo(r) - step)) == t) {
            rec(a, {lo(r) - step, 0.0f, 0.0f, 0.0f});
            break;
          }
          if (static_cast<int>(10.0f * hi(r)) == t) {
            rec(a, {hi(r) + step, 0.0f, 0.0f, 0.0f});
            break;
          }
        }
      }
    }
    for (int k = 0; k < nref; ++k) {
      const auto& r = refl.Rows[static_cast<std::size_t>(k)];
      // The test uses the stored position, not the drawn one, and is strict in tenths: for a
      // region from 20 to 21 a reflection at 20.05 (200) keeps its tick, while one at 20.15 (201)
      // loses it.
      const int t = static_cast<int>(10.0f * r.REFS[1]);
      bool out = false;
      for (int e = 0; e < nex; ++e)
        if (t > static_cast<int>(10.0f * lo(e)) && t < static_cast<int>(10.0f * hi(e))) out = true;
      // One tick height per phase.
      if (!out) rec(b, {drawn(r), 10.0f - static_cast<float>(r.Phase), 0.8f});
    }
  } else {
    const bool integer = p.Prf == 5;
    // Whole-number offsets for Prf 5: ymax 1000 gives A = 250 and C = 62. The decimal branch uses
    // the unrounded quarter instead.
    const int A = static_cast<int>(0.25f * ymax), B = static_cast<int>(0.25f * bmin), C = static_cast<int>(0.0625f * ymax);
    for (int i = 0; i < npt; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const bool ex = excluded(p.TXV[k]);
      if (integer) {
        // The difference is taken in floating point and then cut toward zero, so it can differ by
        // one from the difference of the two printed columns.
        const int d = ex ? 0 : static_cast<int>(p.Y[k] - p.YC[k]);
        a << fio::write_F(p.TXV[k], 14, 4) << ' ' << fio::write_I(static_cast<int>(p.Y[k]), 8) << ' '
          << fio::write_I(static_cast<int>(p.YC[k]), 8) << ' ' << fio::write_I(d - A, 8) << ' '
          << fio::write_I(static_cast<int>(p.BK[k]) - B, 8) << '\n';
      } else {
        const float d = ex ? 0.0f : p.Y[k] - p.YC[k];
        a << fio::write_F(p.TXV[k], 14, 4) << fio::write_F(p.Y[k], 14, 4) << fio::write_F(p.YC[k], 14, 4)
          << fio::write_F(d - 0.25f * ymax, 14, 4) << fio::write_F(p.BK[k] - 0.25f * bmin, 14, 4) << '\n';
      }
    }
    for (int k = 0; k < nref; ++k) {
      const auto& r = refl.Rows[static_cast<std::size_t>(k)];
      // Phase 1 sits at level 0 and later phases go down by a sixteenth of ymax. Rounding depends
      // on the branch: with ymax 1000, phase 3 is at -2 * 62 = -124 for Prf 5 and at -125
      // otherwise.
      const int level = integer ? (1 - r.Phase) * C : static_cast<int>(static_cast<float>(r.Phase - 1) * (-0.0625f * ymax));
      b << fio::write_F(drawn(r), 14, 4) << fio::write_I(level, 8) << " (" << fio::write_I(r.H[0], 3) << fio::write_I(r.H[1], 3)
        << fio::write_I(r.H[2], 3) << ") " << fio::write_I(r.IHKL, 3) << '\n';
    }
  }
  pl1 = a.str(), pl2 = b.str();
}

bool Write_Plot_Files(const Run_Model::Control_File_Model& m, int n, int n_ref, float bmin, float ymax,
                      const std::string& stem, std::string& why) {
  // Counts as success, so the caller reports nothing. The negated comparison also catches a range
  // that is not a number.
  if (m.Pattern(n).Prf == 4 && !(ymax - bmin > 0.0f)) return true;  // nothing to draw
  std::string pl1, pl2;
  Plot_File_Texts(m, n, n_ref, bmin, ymax, pl1, pl2);
  // The unit is closed before the next pass reuses it. A failure stops the loop with the file name
  // put in front of the reason; a .pl1 already completed stays when .pl2 fails.
  for (const auto& [ext, body] : {std::pair<const char*, const std::string*>{".pl1", &pl1}, {".pl2", &pl2}}) {
    const int unit = 64;
    if (!fio::open_unit(unit, stem + ext, fio::UnitMode::Replace, &why)) return why = stem + ext + ": " + why, false;
    *fio::unit_stream(unit) << *body;
    if (!fio::close_unit(unit, &why)) return why = stem + ext + ": " + why, false;
  }
  return true;
}

}  // namespace Final_Outputs
