// Diffraction point symmetry: random test points compared with their images
// under rotations about the stacking axis and vertical mirrors.
#include <cmath>
#include <ostream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "tools/stacking-faults/engine/engine.h"

namespace Strafex_Engine {

using fortran_io::write_F;
using fortran_io::write_I;

namespace {

constexpr int MAX_DRAWS = 100000;  // draws of one test point before giving up

// The test s <= 1 has to stand first, because asin has no value beyond it. max_angle limits
// 2-theta and is set by THRESH, which therefore has to run before the symmetry tests draw points.
bool in_range(const Engine& e, int h, int k, double l) {
  const double q = Q2_Of(e, h, k, l);
  const double s = 0.5 * e.lambda * std::sqrt(q);
  return s <= 1.0 && 2.0 * std::asin(s) <= e.max_angle;
}

// Gives an integer from 0 to m, both included, since the random number stays below 1: for m = 2, a
// draw of 0.7 gives 2.1 and so 2.
int draw_bound(Engine& e, int m, int& seed) { return static_cast<int>((m + 1) * UNIFORM_RANDOM(e, seed)); }

// The limit scales with the cell, so the same relative mismatch is judged alike for short and long
// edges.
bool sides_equal(const Engine& e) { return std::fabs(e.cell_a - e.cell_b) <= 5e-7 * (e.cell_a + e.cell_b); }
// The tolerance is relative to g. TST_MIR passes 5e-4, about 0.045 degrees at 90, while GET_SYM
// and CHK_SYM pass the much tighter 1e-6.
bool gamma_is(const Engine& e, double g, double rel) { return std::fabs(e.cell_gamma - g) < g * rel; }

void point_error(Engine& e, const char* text, int h, int k, double l) {
  *e.out << text << '\n';
  *e.out << "    at h,k,l = " << write_I(h, 3) << "," << write_I(k, 3) << "," << write_F(l, 7, 2) << '\n';
}

void no_point(Engine& e) {
  *e.out << " => No symmetry test point within the angular range after " << MAX_DRAWS << " draws\n";
}

// One trial: the intensities of the point and its images.
bool agree(Engine& e, const double* I, int n) {
  // Each intensity is compared with the mean A, while D, the mean absolute deviation, is only
  // recorded. Intensities 90 and 110 give A = 100 and D = 10: they agree when sym_tolerance is
  // above 0.1, and 0.1 is the deviation kept.
  double A = 0.0;
  for (int i = 0; i < n; ++i) A += I[i];
  A /= n;
  double D = 0.0;
  for (int i = 0; i < n; ++i) D += std::fabs(A - I[i]);
  D /= n;
  double T;
  // Below the threshold a relative test would be ruled by rounding noise, so weak points are held
  // to an absolute limit and do not enter sym_max_deviation.
  if (e.intensity_threshold > A) {
    T = e.intensity_threshold;
  } else {
    T = e.sym_tolerance * A;
    if (A > 0.0) e.sym_max_deviation = std::max(e.sym_max_deviation, D / A);
  }
  // Written as a negated "less than" so that a NaN intensity counts as a disagreement.
  for (int i = 0; i < n; ++i)
    if (!(std::fabs(A - I[i]) < T)) return false;
  return true;
}

// Stops at the first point that fails. ok is only ever cleared here, so the caller must set it to
// true beforehand.
bool intensities(Engine& e, const int (*hk)[2], int n, double l, double* I, bool& ok, const char* err) {
  for (int i = 0; i < n; ++i) {
    bool pok = true;
    I[i] = PNTINT(e, hk[i][0], hk[i][1], l, pok);
    if (!pok) {
      point_error(e, err, hk[i][0], hk[i][1], l);
      ok = false;
      return false;
    }
  }
  return true;
}

// The tolerance line: one blank, then the text with its own lead.
void tolerance_line(Engine& e, double F, const char* lead) {
  auto& o = *e.out << ' ';
  if (F > 1e-6 && F <= 0.1) o << lead << "with a tolerance of one part in " << write_I(nint_half_away(1.0 / F), 6) << '\n';
  else if (F > 0.1) o << lead << "with a tolerance of one part in " << write_F(1.0 / F, 4, 1) << '\n';
  else o << lead << "with a tolerance better than one part in a million.\n";
}

// Point group names are padded with blanks to 12 characters; messages print them without the
// padding.
std::string cut(const std::string& s) { return s.substr(0, TELK_String_Utilities::Length_To_Blank(s)); }

}  // namespace

// Subtractive generator whose state lives in the engine: 55 numbers in ma[1] to ma[55], slot 0
// unused. A negative seed, or the first call, refills the table and sets seed to 1, so later calls
// with the same variable carry on. All callers share the table, so a reseed by one restarts the
// numbers for the others too.
double UNIFORM_RANDOM(Engine& e, int& seed) {
  constexpr int MBIG = 4000000, MSEED = 1618033;
  auto& ma = e.rng_table;
  if (seed < 0 || !e.rng_seeded) {
    e.rng_seeded = true;
    long mj = (MSEED - std::labs(seed)) % MBIG;
    ma[55] = static_cast<double>(mj);
    long mk = 1;
    for (int i = 1; i <= 54; ++i) {
      // 21 and 55 have no common factor, so i = 1 to 54 reaches slots 1 to 54 once each and leaves
      // slot 55, filled above, alone.
      const int ii = (21 * i) % 55;
      ma[ii] = static_cast<double>(mk);
      mk = mj - mk;
      if (mk < 0) mk += MBIG;
      mj = static_cast<long>(ma[ii]);
    }
    // Four passes mix the regular start values; adding MBIG after a negative difference keeps
    // entries within 0 to MBIG.
    for (int k = 1; k <= 4; ++k)
      for (int i = 1; i <= 55; ++i) {
        ma[i] -= ma[1 + (i + 30) % 55];
        if (ma[i] < 0) ma[i] += MBIG;
      }
    e.rng_next = 0;
    // The two positions stay 31 slots apart, as the first call moves them to 1 and 32; another
    // start value would give a different sequence for the same seed.
    e.rng_nextp = 31;
    seed = 1;
  }
  if (++e.rng_next == 56) e.rng_next = 1;
  if (++e.rng_nextp == 56) e.rng_nextp = 1;
  double mj = ma[e.rng_next] - ma[e.rng_nextp];
  if (mj < 0) mj += MBIG;
  ma[e.rng_next] = mj;
  // 2.5e-7 is 1 / MBIG, so the result is at least 0 and below 1.
  return mj * 2.5e-7;
}

// Prepares the symmetry tests: it sets max_angle, the bounds of h, k and l, and the intensity
// below which points count as weak. It may leave lambda halved several times, so the caller has to
// keep the real wavelength and put it back.
bool THRESH(Engine& e, bool& ok) {
  e.max_angle = e.pi / 4.0;
  // Twice the sine of the largest theta. The point (h, 0, 0) has 2 sin(theta) = lambda * h *
  // sqrt(rcp_aa), so dividing gives the largest h in range.
  const double s = 2.0 * std::sin(e.max_angle / 2.0);
  // Each halving doubles the reach in h and k. At least 2 is wanted for both, as smaller bounds
  // leave hardly any distinct points to compare.
  for (;;) {
    e.h_bnd = static_cast<int>(s / (e.lambda * std::sqrt(e.rcp_aa)));
    e.k_bnd = static_cast<int>(s / (e.lambda * std::sqrt(e.rcp_bb)));
    if (e.h_bnd >= 2 && e.k_bnd >= 2) break;
    e.lambda *= 0.5;
  }
  // The inner limit of 1e9 keeps the conversion to int from overflowing when rcp_cc is very small.
  e.l_bnd = std::min(10.0, static_cast<double>(static_cast<int>(std::min(1e9, s / (e.lambda * std::sqrt(e.rcp_cc))))));
  e.h_bnd = std::min(e.h_bnd, 10);
  e.k_bnd = std::min(e.k_bnd, 10);
  e.sym_max_deviation = 0.0;
  if (e.n_trials < 1) return true;
  // A fresh seed of -1 restarts the generator, so repeated calls draw the same points and give the
  // same threshold.
  int seed = -1;
  double sum = 0.0;
  for (int t = 0; t < e.n_trials; ++t) {
    int h = 0, k = 0, draws = 0;
    double l = 0.0;
    do {
      if (++draws > MAX_DRAWS) {
        no_point(e);
        ok = false;
        return false;
      }
      h = draw_bound(e, e.h_bnd, seed);
      k = draw_bound(e, e.k_bnd, seed);
      l = e.l_bnd * UNIFORM_RANDOM(e, seed);
    } while (!in_range(e, h, k, l));
    bool pok = true;
    sum += PNTINT(e, h, k, l, pok);
    if (!pok) {
      point_error(e, " ERROR in intensity calculation in THRESH", h, k, l);
      ok = false;
      return false;
    }
  }
  // One part in 100000 of the mean intensity over the trial points.
  e.intensity_threshold = 1e-5 * sum / e.n_trials;
  return true;
}

namespace {

// The trials of one test: draw(h, k, l) draws a point (false after
// MAX_DRAWS attempts), images(h, k, hk) lists it and its images; every trial
// runs, and the test holds when each of them agrees.
template <class Draw, class Images>
bool run_trials(Engine& e, bool& ok, const char* err, Draw draw, Images images) {
  bool result = true;
  for (int t = 0; t < e.n_trials; ++t) {
    int h = 0, k = 0;
    double l = 0.0;
    int draws = 0;
    do {
      // Running out of draws makes the test fail but leaves ok true: unlike in THRESH, it counts
      // as symmetry not shown, not as an error.
      if (!draw(h, k, l, draws) || draws > MAX_DRAWS) {
        no_point(e);
        return false;
      }
    } while (!in_range(e, h, k, l));
    // Four rows are enough for the largest set, a point and its three images under a fourfold
    // axis.
    int hk[4][2];
    const int m = images(h, k, hk);
    double I[4];
    if (!intensities(e, hk, m, l, I, ok, err)) return false;
    // Evaluated on its own line, not behind the &&, so that later trials still record their
    // deviation after one has failed.
    const bool a = agree(e, I, m);
    result = (t == 0) ? a : (result && a);
  }
  return result;
}

// l of bound l_bnd, drawn again while |l| <= 0.01.
bool draw_l(Engine& e, int& seed, double& l, int& draws) {
  // At l = 0 inversion alone already makes (h, k) and (-h, -k) equal, so a point there could not
  // show a diad.
  do {
    l = e.l_bnd * UNIFORM_RANDOM(e, seed);
    if (++draws > MAX_DRAWS) return false;
  } while (std::fabs(l) <= 0.01);
  return true;
}

}  // namespace

// Compares random points with their images under an n-fold axis along the stacking direction. An
// unsupported n or a run without trials gives false with ok unchanged.
bool TST_ROT(Engine& e, int n, int& seed, bool& ok) {
  if (n != 2 && n != 3 && n != 4) return false;
  if (e.n_trials < 1) return false;
  auto draw = [&](int& h, int& k, double& l, int& draws) {
    // (0, 0) is its own image under a rotation and would agree whatever the symmetry.
    do {
      h = draw_bound(e, e.h_bnd, seed);
      k = draw_bound(e, e.k_bnd, seed);
      if (++draws > MAX_DRAWS) return false;
    } while (h == 0 && k == 0);
    if (n == 3) {
      l = e.l_bnd * UNIFORM_RANDOM(e, seed);
      return true;
    }
    return draw_l(e, seed, l, draws);
  };
  auto images = [&](int h, int k, int (*hk)[2]) {
    hk[0][0] = h, hk[0][1] = k;
    if (n == 3) {
      // Turns by 120 degrees in hexagonal indices: (1, 0) goes to (-1, 1) and (0, -1), which keep
      // h^2 + hk + k^2 = 1.
      hk[1][0] = -h - k, hk[1][1] = h;
      hk[2][0] = k, hk[2][1] = -h - k;
      return 3;
    }
    hk[1][0] = -h, hk[1][1] = -k;
    if (n == 2) return 2;
    // Quarter turns, after the half turn above: (2, 1) gives (-2, -1), (-1, 2) and (1, -2).
    hk[2][0] = -k, hk[2][1] = h;
    hk[3][0] = k, hk[3][1] = -h;
    return 4;
  };
  return run_trials(e, ok, " => ERROR in intensity calculation in TST_ROT", draw, images);
}

// Plane 1 reverses k, plane 2 reverses h and plane 3 exchanges them. Other cell angles than 90 and
// 120 degrees have no such mirrors and give false.
bool TST_MIR(Engine& e, int plane, int& seed, bool& ok) {
  if (plane < 1 || plane > 3) return false;
  if (e.n_trials < 1) return false;
  const bool g90 = gamma_is(e, e.pi / 2.0, 5e-4), g120 = gamma_is(e, e.two_pi / 3.0, 5e-4);
  if (!g90 && !g120) return false;
  auto draw = [&](int& h, int& k, double& l, int& draws) {
    if (plane == 1) {
      h = draw_bound(e, e.h_bnd, seed);
      // Points on the mirror itself are drawn again, as they are their own images: k = 0 here, h =
      // 0 or h = k for the other planes.
      do {
        k = draw_bound(e, e.k_bnd, seed);
        if (++draws > MAX_DRAWS) return false;
      } while (k == 0);
    } else {
      k = draw_bound(e, e.k_bnd, seed);
      do {
        h = draw_bound(e, e.h_bnd, seed);
        if (++draws > MAX_DRAWS) return false;
      } while (plane == 2 ? h == 0 : h == k);
    }
    return draw_l(e, seed, l, draws);
  };
  auto images = [&](int h, int k, int (*hk)[2]) {
    hk[0][0] = h, hk[0][1] = k;
    // On a 120 degree cell the other index changes as well: (1, 1) goes to (2, -1), and h^2 + hk +
    // k^2 stays 3.
    if (plane == 1) hk[1][0] = g90 ? h : h + k, hk[1][1] = -k;
    else if (plane == 2) hk[1][0] = -h, hk[1][1] = g90 ? k : h + k;
    else hk[1][0] = k, hk[1][1] = h;
    return 2;
  };
  return run_trials(e, ok, " ERROR in intensity calculation in TST_MIR", draw, images);
}

// Finds the group from scratch and returns its number, 1 to 10, after writing point_group and, for
// cells of 90 or 120 degrees, the mirror flags. An error returns 0 and leaves point_group as it
// was.
int GET_SYM(Engine& e, bool& ok) {
  auto& o = *e.out;
  e.sym_max_deviation = 0.0;
  int seed = -1;
  const bool g90 = gamma_is(e, e.pi / 2.0, 1e-6), g120 = gamma_is(e, e.two_pi / 3.0, 1e-6);
  // A test that fails puts the deviation back, so that it keeps the largest
  // deviation among the tests that passed.
  auto test = [&](auto&& run) {
    const double before = e.sym_max_deviation;
    const bool r = run();
    if (!r) e.sym_max_deviation = before;
    return r;
  };
  auto rot = [&](int n) {
    const bool r = test([&] { return TST_ROT(e, n, seed, ok); });
    if (!ok) {
      o << " ERROR in GET_SYM: error returned by TST_ROT\n";
      o << "       while testing for " << write_I(n, 2) << "-fold axis.\n";
    }
    return r;
  };
  auto mir = [&](int p) {
    const bool r = test([&] { return TST_MIR(e, p, seed, ok); });
    if (!ok) {
      o << " ERROR in GET_SYM: error returned by TST_MIR\n";
      if (p == 1) o << "    while testing for mirror about the a - c plane\n";
      if (p == 2) o << "    while testing for mirror about the b - c plane\n";
    }
    return r;
  };
  int code;
  const bool diad = rot(2);
  if (!ok) return 0;
  if (!g90 && !g120) {
    code = diad ? 2 : 1;
  } else {
    bool triad = false, tetrad = false, hexad = false;
    if (sides_equal(e)) {
      triad = g120 ? rot(3) : false;
      if (!ok) return 0;
      hexad = diad && triad;
      tetrad = (diad && g90 && !triad) ? rot(4) : false;
      if (!ok) return 0;
    }
    e.mirror_hl = mir(1);
    if (!ok) return 0;
    e.mirror_kl = mir(2);
    if (!ok) return 0;
    e.mirror_diag = mir(3);
    if (!ok) return 0;
    const bool any = e.mirror_hl || e.mirror_diag;
    // Decided before the axes: a three- or fourfold axis carries one of these mirrors into the
    // other, so results that differ rule such an axis out.
    if (e.mirror_hl != e.mirror_kl) code = diad ? 2 : 3;
    else if (hexad) code = any ? 10 : 9;
    else if (tetrad) code = any ? 8 : 7;
    else if (triad) code = any ? 6 : 5;
    else if (!diad) code = 1;
    else if (any && g90) code = 4;
    else code = 2;
  }
  static const char* symbols[11] = {"-1", "2/M(1)", "2/M(2)", "MMM", "-3", "-3M", "4/M", "4/MMM", "6/M", "6/MMM", "AXIAL"};
  std::string s = symbols[code - 1];
  s.resize(12, ' ');
  e.point_group = s;
  return code;
}

// Checks a group given by the user. A cell whose edges or angle cannot carry the group leads to a
// new search by GET_SYM; otherwise the tests of that group run and leave behind the mirror flags
// and the largest deviation.
void CHK_SYM(Engine& e, bool& ok) {
  auto& o = *e.out;
  int seed = -1;
  const int g = e.sym_group_no;
  const bool g90 = gamma_is(e, e.pi / 2.0, 1e-6), g120 = gamma_is(e, e.two_pi / 3.0, 1e-6);
  const std::string given = cut(e.point_group);
  auto reevaluate = [&] {
    o << " Re-evaluating diffraction symmetry\n";
    e.sym_from_input = false;
    e.sym_group_no = GET_SYM(e, ok);
    if (!ok) {
      o << " ERROR in CHK_SYM\n";
      return;
    }
    o << " Diffraction point symmetry is found to be '" << cut(e.point_group) << "'\n";
    tolerance_line(e, e.sym_tolerance, "  ");
  };
  auto bad_angle = [&] {
    o << " The cell angle of" << write_F(e.cell_gamma * e.rad_to_deg, 7, 3) << " degrees,\n";
    o << "  is inconsistent with point group symmetry '" << given << "'\n";
    reevaluate();
  };
  if (g == 1) {
    e.sym_max_deviation = 0.0;
  } else if (g == 4 && !g90) {
    bad_angle();
    return;
  } else if (g >= 5 && !sides_equal(e)) {
    o << " The cell a and b dimensions, " << write_F(e.cell_a, 7, 3) << " Angstroms by " << write_F(e.cell_b, 7, 3)
      << " Angstroms,\n";
    o << "    are inconsistent with point group symmetry '" << given << "'\n";
    e.sym_max_deviation = 0.0;
    reevaluate();
    return;
  } else if (g >= 5 && g <= 10 && !(g == 7 || g == 8 ? g90 : g120)) {
    // Groups 7 and 8 need a cell angle of 90 degrees; 5, 6, 9 and 10 need 120.
    bad_angle();
    return;
  } else if (g > 10) {
    return;
  }
  bool r;
  auto fail = [&] {
    o << " ERROR in CHK_SYM\n";
    return;
  };
  switch (g) {
    case 2:
      r = TST_ROT(e, 2, seed, ok);
      break;
    case 3:
      // Both flags are needed: they say which of the two mirrors exists, and SET_WEDGE places the
      // wedge by that.
      e.mirror_hl = TST_MIR(e, 1, seed, ok);
      if (ok) e.mirror_kl = TST_MIR(e, 2, seed, ok);
      break;
    case 4:
      r = TST_ROT(e, 2, seed, ok);
      if (ok) e.mirror_hl = TST_MIR(e, 1, seed, ok);
      if (ok) e.mirror_kl = TST_MIR(e, 2, seed, ok);
      break;
    case 5:
    case 6:
      r = TST_ROT(e, 3, seed, ok);
      // With a threefold axis the mirrors can lie in one of two orientations, so both are tried
      // and the flags tell which one holds.
      if (ok) e.mirror_hl = TST_MIR(e, 1, seed, ok);
      if (ok) e.mirror_diag = TST_MIR(e, 3, seed, ok);
      break;
    case 7:
      r = TST_ROT(e, 4, seed, ok);
      break;
    case 8:
      r = TST_ROT(e, 4, seed, ok);
      if (ok) e.mirror_hl = TST_MIR(e, 1, seed, ok);
      // With the fourfold axis one kind of mirror implies the other, so the diagonal one is tried
      // only when the first fails.
      if (ok && !e.mirror_hl) e.mirror_diag = TST_MIR(e, 3, seed, ok);
      break;
    case 9:
      r = TST_ROT(e, 2, seed, ok);
      if (ok) r = TST_ROT(e, 3, seed, ok);
      break;
    case 10:
      r = TST_ROT(e, 2, seed, ok);
      if (ok) r = TST_ROT(e, 3, seed, ok);
      if (ok) e.mirror_hl = TST_MIR(e, 1, seed, ok);
      if (ok && !e.mirror_hl) e.mirror_diag = TST_MIR(e, 3, seed, ok);
      break;
    default:
      break;
  }
  (void)r;
  if (!ok) return fail();
  o << " => The diffraction data fits the point group symmetry '" << cut(e.point_group) << "'\n";
  tolerance_line(e, e.sym_max_deviation, "   ");
}

// Tells whether the row h, k has sharp peaks: it climbs in l to the first point with intensity,
// moves a little further and sees whether less than half is left. A failed intensity, or a row
// that stays dark up to the limit, gives false.
bool CHK_SHARP(Engine& e, int h, int k, double dl) {
  double l = 0.0;
  bool ok = true;
  double I = PNTINT(e, h, k, l, ok);
  if (!ok) return false;
  while (I < 1e-4) {
    const double s = 0.5 * e.lambda * std::sqrt(Q2_Of(e, h, k, l + dl));
    // Ends the climb where sin(theta) would reach 1; with a positive dl a dark row therefore
    // cannot loop for ever.
    if (!(s < 1.0)) return false;
    l += dl;
    I = PNTINT(e, h, k, l, ok);
    if (!ok) return false;
  }
  const double theta = std::asin(std::min(1.0, 0.5 * e.lambda * std::sqrt(Q2_Of(e, h, k, l))));
  const double m = std::min(e.d_theta, e.th2_max / 2.0 - theta);
  const double q = 2.0 * std::sin(theta + m) / e.lambda;
  // Solves q^2 = h^2 rcp_aa + k^2 rcp_bb + hk rcp_ab + l^2 rcp_cc for l, at an angle m further on;
  // one hundredth of that l is the offset of the second point.
  const double lp = std::sqrt((q * q - h * h * e.rcp_aa - k * k * e.rcp_bb - h * k * e.rcp_ab) / e.rcp_cc);
  const double I2 = PNTINT(e, h, k, l + 0.01 * lp, ok);
  if (!ok) return false;
  return 2.0 * I2 < I;
}

}  // namespace Strafex_Engine
