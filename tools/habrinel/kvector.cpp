// Propagation vectors k for which every peak is a satellite H - k (or H - nk).
#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "lib/maths/strings/fortran_io.h"
#include "tools/habrinel/habrinel.h"

namespace habrinel_var {
namespace {

using fortran_io::write_F;
using fortran_io::write_I;

constexpr float rad = 0.017453292f;

// Reciprocal metric tensor and the lengths of a*, b* and c*. q gives the squared length (1/d)^2 of
// a vector in reciprocal coordinates, and works for a fractional k as well as for integer hkl.
struct Metric {
  float g11, g22, g33, g12, g13, g23;
  float as, bs, cs;
  float q(float x, float y, float z) const {
    return g11 * x * x + g22 * y * y + g33 * z * z + 2 * g12 * x * y + 2 * g13 * x * z + 2 * g23 * y * z;
  }
};

Metric metric(const std::array<float, 6>& c) {
  const float ca = std::cos(c[3] * rad), cb = std::cos(c[4] * rad), cg = std::cos(c[5] * rad);
  const float sa = std::sin(c[3] * rad), sb = std::sin(c[4] * rad), sg = std::sin(c[5] * rad);
  // `d` is the squared ratio of the cell volume to a*b*c, and is 1 when the three angles are 90. A
  // cubic cell with a = 4 gives g11 = 1/16 = 0.0625 and as = 0.25.
  const float d = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
  const float v = c[0] * c[1] * c[2] * std::sqrt(d);
  // Filled by position, in the member order of Metric; since the members are all floats, a change
  // of order there would compile and mix up the terms.
  return {sa * sa / (c[0] * c[0] * d),
          sb * sb / (c[1] * c[1] * d),
          sg * sg / (c[2] * c[2] * d),
          (ca * cb - cg) / (c[0] * c[1] * d),
          (ca * cg - cb) / (c[0] * c[2] * d),
          (cb * cg - ca) / (c[1] * c[2] * d),
          c[1] * c[2] * sa / v,
          c[0] * c[2] * sb / v,
          c[0] * c[1] * sg / v};
}

// `g` is the last index on each axis, counted inclusively, and 0 freezes the axis at `lo`. It is
// kept apart from `ndiv`, which sets the step, so that a scan can stop early: span 1, ndiv 10 and
// g 6 run from 0 to 0.6 in steps of 0.1.
struct Grid {
  int g[3] = {0, 0, 0};
  float lo[3], span[3];
  int ndiv[3];
  // The cast comes first so that the product is formed in 64 bits; three axes of 2001 points
  // already exceed a 32-bit integer.
  long long points() const { return static_cast<long long>(g[0] + 1) * (g[1] + 1) * (g[2] + 1); }
  float at(int axis, int i) const { return g[axis] == 0 ? lo[axis] : lo[axis] + span[axis] * i / ndiv[axis]; }
};

// The automatic grid over the zone, asking whether to change its tolerance.
void auto_grid(Run& r, const Metric& m, Grid& gr, const Window& w) {
  float tol = 1000;
  // The sharpest peak sets the default step, so that a grid step along one axis is no longer than
  // the narrowest match window.
  for (float e : r.Serr) tol = std::min(tol, e);
  for (;;) {
    // Adding 1 after rounding keeps the step below `tol` and the count at 1 or more. With as =
    // 0.25 and tol = 0.001 this gives 251 divisions, a step of 0.000996.
    gr.ndiv[0] = static_cast<int>(fortran_io::nint(m.as / tol)) + 1;
    gr.ndiv[1] = static_cast<int>(fortran_io::nint(m.bs / tol)) + 1;
    gr.ndiv[2] = static_cast<int>(fortran_io::nint(m.cs / tol)) + 1;
    // Rebuilt on each pass, because the restrictions and the halving below change `g` and must
    // start afresh after a new tolerance.
    for (int i = 0; i < 3; ++i) gr.g[i] = gr.ndiv[i];
    if (r.axe >= 1 && r.axe <= 3)
      for (int i = 0; i < 3; ++i)
        if (i != r.axe - 1) gr.g[i] = 0;
    if (r.x_0 == 1) gr.g[0] = 0;
    if (r.y_0 == 1) gr.g[1] = 0;
    if (r.z_0 == 1) gr.g[2] = 0;
    // A primitive lattice is scanned over about half of each free axis with the step unchanged:
    // 251 divisions give g = 126, which ends at 126/251 = 0.502. Frozen axes must stay 0, hence
    // the test.
    if (r.Lattice_Type == 1)
      for (int& g : gr.g)
        if (g != 0) g = g / 2 + 1;
    w.mess(" => The number of points is " + write_I(gr.points(), 10) + " for tolerance " + write_F(tol, 6, 4));
    w.mess(" => Do you want to chage the tolerance? (y/n):");
    std::string answer;
    // End of input counts as "no" and accepts the grid just shown.
    if (!w.read_line(answer)) break;
    const auto p = answer.find_first_not_of(' ');
    if (p == std::string::npos || (answer[p] != 'y' && answer[p] != 'Y')) break;
    float t = 0;
    for (;;) {
      w.mess(" => New tolerance in (1/Angstroms):");
      // `gr` still holds the complete grid of the previous tolerance here, so the search can go on
      // with it.
      if (!w.read_line(answer)) return;
      if (fortran_io::read_list(answer, {&t}).status == 0 && t > 0) break;
      w.mess(" => The tolerance must be a positive number");
    }
    // The new tolerance alters the grid step alone; peaks are still matched against their own
    // Serr.
    tol = t;
  }
}

std::string grid_line(const char* axis, int g, const char* name, float lo, float hi) {
  return std::string("     ") + axis + " from" + write_I(0, 5) + " to" + write_I(g, 5) + "  for (" + name + ") = (" +
         write_F(lo, 8, 4) + write_F(hi, 8, 4) + ")";
}

}  // namespace

std::vector<std::array<int, 3>> parents(int lt, int hmax, int kmax, int lmax) {
  std::vector<std::array<int, 3>> p;
  for (int h = -hmax; h <= hmax; ++h)
    for (int k = -kmax; k <= kmax; ++k)
      for (int l = -lmax; l <= lmax; ++l) {
        // A negative sum does no harm in the tests below, since the remainder of a multiple is 0
        // for either sign. Type 2 keeps (1,0,1) and drops (1,0,0); type 3 keeps indices of equal
        // parity, so (1,1,1) but not (1,1,0). The origin passes every rule, so satellites around
        // (0,0,0) are covered.
        bool keep = true;
        switch (lt) {
          case 2: keep = (-h + k + l) % 3 == 0; break;
          case 3: keep = (h + k) % 2 == 0 && (k + l) % 2 == 0; break;
          case 4: keep = (h + k + l) % 2 == 0; break;
          case 5: keep = (h + k) % 2 == 0; break;
          default: break;
        }
        if (keep) p.push_back({h, k, l});
      }
  return p;
}

// Bounds and lists the parents, fixes the grid, then tests each k: a point is accepted when every
// peak has a calculated satellite within its error. Accepted points under R_admis go to `out` and
// compete for the best list; the tables at the end are written from the spectrum saved with the
// best point.
KScan qorvex(Run& r, std::ostream& out, const Window& w) {
  const Metric m = metric(r.cell);
  // Parents reach every satellite that can match: |H| <= smax + tol + n|k|.
  float smax = 0, emax = 0;
  for (int i = 0; i < r.NOBS; ++i) smax = std::max(smax, r.Sobs[i]), emax = std::max(emax, r.Serr[i]);
  auto amax = [](float a, float b) { return std::max(std::fabs(a), std::fabs(b)); };
  // Upper limit of |k| by the triangle inequality, taking the larger end of each range whatever
  // its sign.
  const float kabs = amax(r.Kxmin, r.Kxmax) * m.as + amax(r.Kymin, r.Kymax) * m.bs + amax(r.Kzmin, r.Kzmax) * m.cs;
  const float bound = smax + emax + std::max(1, std::abs(r.Harmonics)) * kabs;
  // An index h is the product of H with the cell edge a, so |h| <= |H| * a, and cutting to an
  // integer drops no index within the bound. A bound of 1.2 with a = 5 gives hmax 6.
  const int hmax = static_cast<int>(bound * r.cell[0]), kmax = static_cast<int>(bound * r.cell[1]),
            lmax = static_cast<int>(bound * r.cell[2]);
  out << "\n => Calculated H,K,L(MAX) =" << write_I(hmax, 3) << write_I(kmax, 3) << write_I(lmax, 3) << '\n';
  const auto par = parents(r.Lattice_Type, hmax, kmax, lmax);
  const int nref = static_cast<int>(par.size());
  out << " => Total number of generated parent reflections: " << write_I(nref, 5) << '\n';

  Grid gr;
  gr.lo[0] = r.Kxmin, gr.lo[1] = r.Kymin, gr.lo[2] = r.Kzmin;
  gr.span[0] = r.Kxmax - r.Kxmin, gr.span[1] = r.Kymax - r.Kymin, gr.span[2] = r.Kzmax - r.Kzmin;
  if (r.Conditions == 0) {
    auto_grid(r, m, gr, w);
    out << "\n => Brillouin Zone divided in " << write_I(gr.ndiv[0], 8) << " steps along a*\n"
        << " => Brillouin Zone divided in " << write_I(gr.ndiv[1], 8) << " steps along b*\n"
        << " => Brillouin Zone divided in " << write_I(gr.ndiv[2], 8) << " steps along c*\n\n";
  } else {
    gr.ndiv[0] = r.ndiv_a, gr.ndiv[1] = r.ndiv_b, gr.ndiv[2] = r.ndiv_c;
    // An axis with a negligible range gets g = 0, so Grid::at returns its lower end and never
    // divides by its divisions.
    for (int i = 0; i < 3; ++i) gr.g[i] = gr.span[i] >= 0.000001f ? gr.ndiv[i] : 0;
  }
  const std::string total = " =>  Total number of points in the grid :" + write_I(gr.points(), 8);
  w.mess(total);
  out << '\n' << total << "\n\n"
      << grid_line("I", gr.g[0], "Kxmin, Kxmax", r.Kxmin, r.Kxmax) << '\n'
      << grid_line("J", gr.g[1], "Kymin, Kymax", r.Kymin, r.Kymax) << '\n'
      << grid_line("K", gr.g[2], "Kzmin, Kzmax", r.Kzmin, r.Kzmax) << "\n\n";

  // s^2(H - nk) = Q(H) - 2n H.G.k + n^2 Q(k): per parent Q(H) and G.H.
  const int norders = r.Harmonics != 0 ? 2 : 1;
  // `s` holds one block of nref values per order, first n = 1, then n = Harmonics. A position p in
  // it therefore names both parent and order, which the satellite table relies on.
  std::vector<float> qh(nref), gx(nref), gy(nref), gz(nref), s(static_cast<size_t>(nref) * norders);
  for (int j = 0; j < nref; ++j) {
    const float h = par[j][0], k = par[j][1], l = par[j][2];
    qh[j] = m.q(h, k, l);
    gx[j] = m.g11 * h + m.g12 * k + m.g13 * l;
    gy[j] = m.g12 * h + m.g22 * k + m.g23 * l;
    gz[j] = m.g13 * h + m.g23 * k + m.g33 * l;
  }
  KScan res;
  // The list keeps a constant length of Nsol, filled at first with entries of k = 0 and R = 30.
  // Solutions with R above 30 never enter it, and unused entries show up in the printed list.
  // `best_r` must start at the same 30.
  res.best.assign(std::max(r.Nsol, 0), KSolution{{0, 0, 0}, 30.0f});
  float best_r = 30.0f;
  std::vector<int> pick(r.NOBS), best_pick(r.NOBS);
  std::vector<float> best_s;
  const long long npoints = gr.points();
  for (int i = 0; i <= gr.g[0]; ++i)
    for (int j = 0; j <= gr.g[1]; ++j)
      for (int mm = 0; mm <= gr.g[2]; ++mm) {
        // Counted before the equality test, so that the progress figure is a share of the whole
        // grid.
        ++res.visited;
        const std::array<float, 3> kv{gr.at(0, i), gr.at(1, j), gr.at(2, mm)};
        constexpr float eq = 1e-6f;
        // Compares component values, not indices, because the axes can have different steps. With
        // 10 and 15 divisions of the range 0 to 1, X = Y is met just at multiples of 0.2.
        if ((r.x_eq_y == 1 && std::fabs(kv[0] - kv[1]) > eq) || (r.y_eq_z == 1 && std::fabs(kv[1] - kv[2]) > eq) ||
            (r.x_eq_z == 1 && std::fabs(kv[0] - kv[2]) > eq))
          continue;
        for (int o = 0; o < norders; ++o) {
          const float n = o == 0 ? 1.0f : static_cast<float>(r.Harmonics);
          const float qk = n * n * m.q(kv[0], kv[1], kv[2]);
          float* so = s.data() + static_cast<size_t>(o) * nref;
          // The clamp at 0 guards the root when H and nk nearly coincide and rounding makes the
          // sum slightly negative. With g11 = 0.0625, H = (1,0,0) and k = (0.3,0,0): 0.0625 -
          // 0.0375 + 0.005625 = 0.030625, whose root is 0.175 = 0.7 * 0.25.
          for (int p = 0; p < nref; ++p)
            so[p] = std::sqrt(std::max(0.0f, qh[p] - 2 * n * (gx[p] * kv[0] + gy[p] * kv[1] + gz[p] * kv[2]) + qk));
        }
        float R = 0;
        bool all = true;
        for (int ob = 0; ob < r.NOBS && all; ++ob) {
          // Stays infinite when no satellite lies within the error, which makes the test after the
          // loop fail and ends the work on this k at the first unmatched peak.
          float dmin = std::numeric_limits<float>::infinity();
          const float so = r.Sobs[ob], e = r.Serr[ob];
          for (size_t p = 0; p < s.size(); ++p) {
            const float d = std::fabs(s[p] - so);
            // On equal distances the earlier position wins, so order 1 is preferred to the
            // harmonic.
            if (d <= e && d < dmin) dmin = d, pick[ob] = static_cast<int>(p);
          }
          all = dmin <= e;
          if (all) R += dmin / so;
        }
        if (!all) continue;
        R *= 100;
        ++res.accepted;
        const float progress = static_cast<float>(res.visited) * 100.0f / static_cast<float>(npoints);
        w.mess(write_F(progress, 7, 2) + "%  S:" + write_I(res.accepted, 5) + " k =(" + write_F(kv[0], 7, 4) +
               write_F(kv[1], 7, 4) + write_F(kv[2], 7, 4) + ")  R-F: " + write_F(R, 8, 4) +
               "   R-best:" + write_F(best_r, 8, 4));
        // Points over the limit have been shown in the window and counted as accepted, so the
        // solution numbers in the file can have gaps.
        if (R > r.R_admis) continue;
        out << "  Solution: " << write_I(res.accepted, 5) << "   k =(" << write_F(kv[0], 7, 4) << write_F(kv[1], 7, 4)
            << write_F(kv[2], 7, 4) << ")    R-Factor: " << write_F(R, 8, 4) << '\n';
        ++res.solutions;
        auto& b = res.best;
        if (b.empty()) continue;
        // An R equal to the best takes the other branch, so among ties the last one found heads
        // the list.
        if (R > best_r) {
          auto at = std::find_if(b.begin() + 1, b.end(), [&](const KSolution& e) { return e.R > R; });
          if (at != b.end()) {
            b.pop_back();
            b.insert(at, KSolution{kv, R});
          }
        } else {
          best_r = R;
          b.pop_back();
          b.insert(b.begin(), KSolution{kv, R});
          // `pick` and `s` are overwritten at the next grid point, so both are copied for the
          // table of satellites.
          best_pick = pick;
          best_s = s;
        }
      }

  // `best_s` can be empty although solutions were counted, when Nsol is 0 or their R was above 30.
  // There is then no best point to tabulate.
  if (res.solutions == 0 || best_s.empty()) {
    const std::string line = " => No solution found within the given tolerance: Error <" + write_F(r.TOL, 8, 5);
    w.mess(line);
    out << line << '\n';
    return res;
  }
  const std::string head = " => List of the best " + write_I(r.Nsol, 2) + " solutions for " + write_I(r.NOBS, 2) + " satellites";
  w.mess("");
  w.mess(head);
  out << '\n' << head << '\n';
  w.mess("     Kx        Ky        Kz       R-factor");
  out << "\n     Kx        Ky        Kz       R-factor \n";
  for (const auto& e : res.best) {
    const std::string line = write_F(e.k[0], 10, 4) + write_F(e.k[1], 10, 4) + write_F(e.k[2], 10, 4) + write_F(e.R, 12, 4);
    w.mess(line);
    out << line << '\n';
  }
  const auto& kb = res.best[0].k;
  out << "\n => List of satellites (hkl)+(Kx,Ky,Kz) for the best solution:\n\n"
      << "            Kx=" << write_F(kb[0], 6, 4) << "     Ky=" << write_F(kb[1], 6, 4) << "     Kz=" << write_F(kb[2], 6, 4)
      << "\n\n"
      << "     H  K  L   n     D*(cal)     D*(obs)    2Th(cal)    2Th(obs)  2Th(obs-cal) \n"
      << "     ------------------------------------------------------------------------- \n";
  for (int ob = 0; ob < r.NOBS; ++ob) {
    const int p = best_pick[ob];
    // Undoes the block layout of `s`: with nref = 500, p = 730 is parent 230 in the harmonic
    // block. Without a harmonic p stays below nref and the order is 1.
    const int parent = p % nref, order = p >= nref ? r.Harmonics : 1;
    const float sc = best_s[p];
    // The calculated value may exceed the observed one by the tolerance and pass 2/Wavelength, so
    // the sine is capped at 1. The factor converts theta in radians to 2theta in degrees.
    const float tt = std::asin(std::min(1.0f, r.Wavelength * 0.5f * sc)) * 114.59156f;
    out << "   " << write_I(par[parent][0], 3) << write_I(par[parent][1], 3) << write_I(par[parent][2], 3)
        << write_I(order, 4);
    for (float v : {sc, r.Sobs[ob], tt, r.tt_obs[ob], r.tt_obs[ob] - tt}) out << "    " << write_F(v, 8, 4);
    out << '\n';
  }
  out << "\n =>  Best R-factor:" << write_F(best_r, 8, 4) << " %  for propagation vector: \n"
      << "                                   k  = (" << write_F(kb[0], 8, 4) << write_F(kb[1], 8, 4)
      << write_F(kb[2], 8, 4) << ") \n";
  // The harmonic vector is printed as n * k, without bringing it back into the zone: k = 0.3 with
  // n = 4 shows 1.2.
  if (r.Harmonics != 0) {
    const float n = static_cast<float>(r.Harmonics);
    out << "     and its harmonic of order " << write_I(r.Harmonics, 2) << ", kn = (" << write_F(n * kb[0], 8, 4)
        << write_F(n * kb[1], 8, 4) << write_F(n * kb[2], 8, 4) << ") \n";
  }
  return res;
}

}  // namespace habrinel_var
