// Super-cells of the basic cell that index every observed peak.
#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "lib/maths/general/math_general.h"
#include "lib/maths/random/random_deviates.h"
#include "lib/maths/strings/fortran_io.h"
#include "tools/habrinel/habrinel.h"

namespace habrinel_var {
namespace {

using fortran_io::write_F;
using fortran_io::write_I;

constexpr float rad = 0.017453292f;

struct Recip {
  float as, bs, cs, cal, cbe, cga;  // a*, b*, c* and the cosines of their angles
};

// Standard triclinic formulas: a* = b c sin(alpha) / V and so on round the axes. For a 5 x 6 x 7
// cell with right angles V is 210 and a* = 42 / 210 = 0.2, that is 1/a. Angles of 0 or 180 degrees
// would make a sine vanish and have no reciprocal cell.
Recip recip(const std::array<float, 6>& c) {
  const float ca = std::cos(c[3] * rad), cb = std::cos(c[4] * rad), cg = std::cos(c[5] * rad);
  const float sa = std::sin(c[3] * rad), sb = std::sin(c[4] * rad), sg = std::sin(c[5] * rad);
  // fabs keeps the root real when the three angles cannot close a cell or rounding takes the sum
  // just below zero.
  const float v = c[0] * c[1] * c[2] * std::sqrt(std::fabs(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg));
  Recip r{c[1] * c[2] * sa / v, c[0] * c[2] * sb / v, c[0] * c[1] * sg / v, (cb * cg - ca) / (sb * sg),
          (ca * cg - cb) / (sa * sg), (ca * cb - cg) / (sa * sb)};
  // Rounding can push a cosine slightly past 1 in size; the clamp keeps it in range for qval.
  r.cal = std::clamp(r.cal, -1.0f, 1.0f);
  r.cbe = std::clamp(r.cbe, -1.0f, 1.0f);
  r.cga = std::clamp(r.cga, -1.0f, 1.0f);
  return r;
}

// Gives s = 1/d, the root of the quadratic form, and not the form itself. For a cube of edge 5 the
// reflection 1 1 0 has a form of 0.04 + 0.04 = 0.08, so s = 0.2828.
float qval(const Recip& r, int h, int k, int l) {
  const float q = (h * r.as) * (h * r.as) + (k * r.bs) * (k * r.bs) + (l * r.cs) * (l * r.cs) +
                  2 * r.bs * r.cs * r.cal * k * l + 2 * r.cs * r.as * r.cbe * l * h + 2 * r.as * r.bs * r.cga * h * k;
  // The form can come out a little below zero by rounding, which would turn the root into NaN.
  return std::sqrt(std::max(q, 0.0f));
}

// One multiple of the basic cell that indexes every peak. cell is the basic cell of the trial, not
// multiplied by ia, ib and ic; inv_fom is the inverse of the figure of merit, so that smaller is
// better for it as for R.
struct Solution {
  int ia, ib, ic, nref;
  float R, inv_fom;
  std::array<float, 6> cell;
};

// number counts from 1 in the list of solutions; 0 means none yet. closest holds one reflection
// per observed peak, in the order of the peaks.
struct Best {
  int number = 0;
  float value = 9999999;
  std::vector<Reflection> closest;
};

// With one trial the cell stays as it was read. With more, each trial draws the free parameters of
// the crystal system between their limits; the tied ones are copied after the draws they depend
// on, so the order within a case matters.
void cell_setup(Run& r) {
  if (r.NTRIALS <= 1) return;
  auto draw = [&](int i) {
    r.cell[i] = r.cell_min[i] + TELK_Random_Deviates::uniform_random() * (r.cell_max[i] - r.cell_min[i]);
  };
  auto& c = r.cell;
  switch (r.CSYSTEM) {
    case 2: draw(0), draw(1), draw(2), draw(4), c[3] = c[5] = 90; break;
    case 3: draw(0), draw(1), draw(2), c[3] = c[4] = c[5] = 90; break;
    case 4: draw(0), draw(2), c[1] = c[0], c[3] = c[4] = c[5] = 90; break;
    case 5: draw(0), draw(3), c[1] = c[2] = c[0], c[4] = c[5] = c[3]; break;
    case 6: draw(0), draw(2), c[1] = c[0], c[3] = c[4] = 90, c[5] = 120; break;
    case 7: draw(0), c[1] = c[2] = c[0], c[3] = c[4] = c[5] = 90; break;
    default: for (int i = 0; i < 6; ++i) draw(i);
  }
}

float two_theta(float lambda, float s) { return 2 * std::asin(std::min(1.0f, lambda * 0.5f * s)) * 57.29578f; }

void obs_calc_table(const Run& r, const Best& b, std::ostream& out) {
  out << " => The observed and calculated values are:\n\n"
      << "   h   k   l   2theta(obs) 2theta(cal)    Sobs        Scal        Diff\n";
  for (int i = 0; i < r.NOBS; ++i) {
    const auto& c = b.closest[i];
    out << write_I(c.h, 4) << write_I(c.k, 4) << write_I(c.l, 4) << "  " << write_F(r.tt_obs[i], 10, 4) << "  "
        << write_F(two_theta(r.Wavelength, c.s), 10, 4) << "  " << write_F(r.Sobs[i], 10, 5) << "  "
        << write_F(c.s, 10, 5) << "  " << write_F(r.Sobs[i] - c.s, 10, 5) << '\n';
  }
}

std::string basic_cell_line(const std::array<float, 6>& c) {
  std::string s = " => The basic cell is:";
  for (float v : c) s += write_F(v, 10, 4);
  return s;
}

std::string cell_line(const Solution& s) {
  return " => The best cell is:" + write_I(s.ia, 2) + "a x" + write_I(s.ib, 2) + "b x" + write_I(s.ic, 2) + "c";
}

// order holds numbers that count from 1, hence the - 1, and needs at least nsol entries. The basic
// cell is printed from two trials on, since it then differs from row to row.
void listing(const Run& r, const std::vector<Solution>& sols, const std::vector<int>& order, int nsol,
             std::ostream& out) {
  out << "   N    Cell indices       R_factor   No.of Reflections   F.O.M."
      << (r.NTRIALS >= 2 ? "      Basic Cell" : "") << '\n';
  for (int n = 0; n < nsol; ++n) {
    const auto& s = sols[order[n] - 1];
    out << write_I(n + 1, 4) << " (" << write_I(s.ia, 5) << write_I(s.ib, 5) << write_I(s.ic, 5) << " )    "
        << write_F(s.R, 8, 4) << "     " << write_I(s.nref, 10) << write_F(1 / s.inv_fom, 14, 3);
    if (r.NTRIALS >= 2)
      for (float v : s.cell) out << write_F(v, 10, 4);
    out << '\n';
  }
}

}  // namespace

std::vector<Reflection> genh(const std::array<float, 6>& cell, float smax, int Ind) {
  const Recip r = recip(cell);
  // |h| <= s a for any cell, so these bounds miss nothing.
  const int hmax = 1 + static_cast<int>(smax * cell[0]);
  const int kmax = 1 + static_cast<int>(smax * cell[1]);
  const int lmax = 1 + static_cast<int>(smax * cell[2]);
  // Ind says how much of reciprocal space is listed: 3 keeps k and l from 0 up, 2 keeps k from 0
  // up with both signs of l, and any other value takes both signs of both.
  const int k0 = (Ind == 2 || Ind == 3) ? 0 : -kmax;
  const int l0 = Ind == 3 ? 0 : -lmax;
  std::vector<Reflection> refl;
  for (int h = 0; h <= hmax; ++h)
    for (int k = k0; k <= kmax; ++k)
      for (int l = l0; l <= lmax; ++l) {
        // h k l and its opposite have the same s, so one of the two is enough. For h = 0 this
        // keeps 0 -1 1 and drops 0 1 -1; the origin goes as well.
        if (h == 0 && !(l > 0 || (l == 0 && k > 0))) continue;
        const float s = qval(r, h, k, l);
        if (s <= smax) refl.push_back({h, k, l, s});
      }
  return refl;
}

// Tries every multiple up to IaMax, IbMax and IcMax for each trial cell and keeps those that index
// all observed peaks. Each new best, by R or by figure of merit, is shown at once. Returns false
// with error set when there is nothing to list, either because no cell fits or because Nsol is not
// above 0.
bool superlattice(Run& r, std::ostream& out, const Window& w, std::string& error) {
  std::vector<Solution> sols;
  Best best_r, best_f;
  // Shared by all the candidates. A rejected cell can leave it half overwritten, but an accepted
  // one has set every entry, and it is copied in that case alone.
  std::vector<Reflection> closest(r.NOBS);
  auto show = [&](const std::string& line) {
    w.mess(line);
    out << line << '\n';
  };
  for (int trial = 1; trial <= r.NTRIALS; ++trial) {
    cell_setup(r);
    for (int ia = 1; ia <= r.IaMax; ++ia)
      for (int ib = 1; ib <= r.IbMax; ++ib)
        for (int ic = 1; ic <= r.IcMax; ++ic) {
          const std::array<float, 6> tc{r.cell[0] * ia, r.cell[1] * ib, r.cell[2] * ic, r.cell[3], r.cell[4], r.cell[5]};
          const auto refl = genh(tc, r.Smax, r.Ind);
          // The closest reflection of all within the tolerance; the first on ties.
          float R = 0;
          bool all = true;
          for (int i = 0; i < r.NOBS && all; ++i) {
            float dmin = std::numeric_limits<float>::infinity();
            for (const auto& f : refl) {
              const float d = std::fabs(f.s - r.Sobs[i]);
              if (d <= r.Serr[i] && d < dmin) dmin = d, closest[i] = f;
            }
            // A peak without a reflection within its error leaves dmin infinite; all becomes false
            // and the loop over the peaks ends.
            all = dmin <= r.Serr[i];
            if (all) R += dmin / r.Sobs[i];
          }
          if (!all) continue;
          const int nref = static_cast<int>(refl.size());
          // R adds up |difference| / Sobs, so 0.001 off at 0.2 adds 0.005. Larger cells hold more
          // reflections and fit by chance, which the factor nref counters: R = 0.02 with 50
          // reflections gives 0.02 * 0.01 * 50 = 0.01, a figure of merit of 100.
          sols.push_back({ia, ib, ic, nref, R, R * 0.01f * nref, r.cell});
          const int num = static_cast<int>(sols.size());
          const std::string tag = " => SOLUTION No:" + write_I(num, 5) + " (" + write_I(ia, 3) + write_I(ib, 3) +
                                  write_I(ic, 3) + " )  ";
          // The strict comparison keeps the earlier solution on a tie, which within one trial has
          // the smaller multiples in loop order.
          if (R < best_r.value) {
            best_r = {num, R, closest};
            show(tag + "R_factor:" + write_F(R, 12, 4));
          }
          if (sols.back().inv_fom < best_f.value) {
            best_f = {num, sols.back().inv_fom, closest};
            show(tag + "F.O.M.:" + write_F(1 / sols.back().inv_fom, 14, 4));
          }
        }
  }
  if (sols.empty()) {
    show(" => There is no SOLUTION!");
  } else {
    const Solution& sr = sols[best_r.number - 1];
    const Solution& sf = sols[best_f.number - 1];
    std::string line = " => Best solution for  R_factor (This may be unreliable for big cells) = " + write_F(best_r.value, 8, 4);
    out << '\n' << line << '\n';
    w.mess("");
    w.mess(line);
    out << basic_cell_line(sr.cell) << '\n';
    show(cell_line(sr) + "   (F.O.M. = " + write_F(1 / sr.inv_fom, 8, 1) + " )");
    obs_calc_table(r, best_r, out);
    line = " => Best solution for  F.O.M (Preferred criterion) = " + write_F(1 / best_f.value, 8, 1);
    out << '\n' << line << '\n';
    w.mess("");
    w.mess(line);
    out << basic_cell_line(sf.cell) << '\n';
    show(cell_line(sf) + "  (R_factor = " + write_F(sf.R, 8, 4) + " )");
    obs_calc_table(r, best_f, out);
  }
  const int nsol = std::min<int>(r.Nsol, static_cast<int>(sols.size()));
  if (nsol <= 0) {
    error = " => No solution ... press <enter> to close";
    return false;
  }
  std::vector<float> key(sols.size());
  std::vector<int> order;
  for (int pass = 0; pass < 2; ++pass) {
    out << "\n => ORDERING by " << (pass == 0 ? "R_factor" : "F.O.M.") << "\n\n => The best " << write_I(nsol, 3)
        << " solutions are:\n\n";
    // The second pass sorts by the inverse figure, so one sort direction puts the best solution
    // first in both tables.
    for (size_t j = 0; j < sols.size(); ++j) key[j] = pass == 0 ? sols[j].R : sols[j].inv_fom;
    TELK_Math_General::Sort_R(key, static_cast<int>(key.size()), order);
    listing(r, sols, order, nsol, out);
  }
  return true;
}

}  // namespace habrinel_var
