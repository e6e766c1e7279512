// The unbroadened powder spectrum (rows of the layer lattice integrated over
// steps of theta) and its instrumental broadening.
#include <algorithm>
#include <cmath>
#include <ostream>

#include "lib/maths/fft/fft.h"
#include "lib/maths/profiles/profile_functions.h"
#include "lib/maths/strings/fortran_io.h"
#include "tools/stacking-faults/engine/engine.h"

namespace Strafex_Engine {

using fortran_io::write_G;
using fortran_io::write_I;

void ADD_REFLECTION(Engine& e, int h, int k, double l) {
  const long long L = nint_half_away(l);
  if (!(std::fabs(static_cast<double>(L) - l) < 0.01)) return;
  // Two neighbouring steps can both end within 0.01 of the same integer, so an (h, k, L) that is
  // already listed is left as it is.
  for (const auto& r : e.refl)
    if (r.h == h && r.k == k && r.l == L) return;
  const double s = 0.5 * e.lambda * std::sqrt(Q2_Of(e, h, k, static_cast<double>(L)));
  // Rounding l up to L can push the sine just past 1; the clamp then gives 180 degrees instead of
  // a NaN from asin.
  const double tt = 2.0 * e.rad_to_deg * std::asin(std::min(1.0, s));
  e.refl.push_back({h, k, static_cast<int>(L), static_cast<float>(tt)});
}

void SET_HKL_BOUNDS(Engine& e) {
  const double s = 2.0 * std::sin(e.max_angle / 2.0);
  int h_lim, k_lim;
  // Halving the wavelength doubles both quotients until each limit is at least 2: quotients of 1.3
  // and 3.1 become 2.6 and 6.2, which truncate to limits of 2 and 6.
  for (;;) {
    h_lim = static_cast<int>(s / (e.lambda * std::sqrt(e.rcp_aa)));
    k_lim = static_cast<int>(s / (e.lambda * std::sqrt(e.rcp_bb)));
    if (h_lim >= 2 && k_lim >= 2) break;
    e.lambda *= 0.5;
  }
  e.h_bnd = std::min(h_lim, 10);
  e.k_bnd = std::min(k_lim, 10);
  // l_bnd is a double that holds a whole number. The cap of 1e9 comes before the cast because a
  // tiny rcp_cc could otherwise give a quotient too large for an int.
  e.l_bnd = std::min(static_cast<double>(static_cast<int>(std::min(1e9, s / (e.lambda * std::sqrt(e.rcp_cc))))), 10.0);
}

// Sets e.sharp_stacking when the z-shifts of the closed layer cycles are whole multiples of the
// first one found. Longer cycles are tried only if no shorter one exists, up to four layers; with
// no cycle at all the flag is false. A zero shift clears ok, but nothing here sets ok to true, so
// the caller must do that beforehand.
void L_STEP(Engine& e, bool& ok) {
  const int n = e.n_layers;
  auto rz = [&](int i, int j) { return e.R_ij[i][j][2]; };
  auto ex = [&](int i, int j) { return e.trans_exists[i][j]; };
  double reference = 0.0;
  bool any = false, commensurate = true;
  // One cycle: its layers in cycle order.
  auto visit = [&](std::initializer_list<int> cyc) {
    std::vector<int> c(cyc);
    const int m = static_cast<int>(c.size());
    // One missing transition means the cycle does not exist. The result true only says that the
    // search goes on; any stays unset, so this cycle does not stop the move to longer ones.
    for (int q = 0; q < m; ++q)
      if (!ex(c[q], c[(q + 1) % m])) return true;
    double shift = 0.0;
    for (int q = 0; q < m; ++q) shift += rz(c[q], c[(q + 1) % m]);
    any = true;
    // A cycle that comes back to its own height adds no thickness, which ends the calculation.
    // Rejecting it here also keeps 0.0 free to mean that no reference has been set yet.
    if (shift == 0.0) {
      *e.out << (m == 1 ? " L_STEP: Non-physical z-component of stacking vector.\n"
                        : " L_STEP:Non-physical z-components of stacking vectors\n");
      std::string line = " ";
      for (int q = 0; q < m; ++q)
        line += std::string(q ? " + Rz(" : "Rz(") + write_I(c[q] + 1, 2) + "," + write_I(c[(q + 1) % m] + 1, 2) + ")";
      *e.out << line << " = 0.0\n";
      ok = false;
      return false;
    }
    if (reference == 0.0) {
      reference = shift;
      return true;
    }
    const double r = shift / reference;
    // The tolerance grows with the ratio. With a reference of 3.0, a shift of 6.003 gives r =
    // 2.001 and passes, while 4.5 gives 1.5 and fails. A negative ratio makes the right side
    // negative and so fails too.
    if (!(std::fabs(static_cast<double>(nint_half_away(r)) - r) <= 0.001 * r)) {
      commensurate = false;
      return false;
    }
    return true;
  };
  auto finish = [&] { e.sharp_stacking = ok && any && commensurate; };
  for (int i = 0; i < n; ++i)
    if (!visit({i})) return finish();
  if (any) return finish();
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (!visit({i, j})) return finish();
  if (any) return finish();
  // From three layers on the direction matters: i-j-k and i-k-j use different transitions, so both
  // are visited. Keeping the lowest index in front avoids visiting rotations of the same cycle.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      for (int k = j + 1; k < n; ++k) {
        if (!visit({i, j, k})) return finish();
        if (!visit({i, k, j})) return finish();
      }
  if (any) return finish();
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      for (int k = j + 1; k < n; ++k)
        for (int m = k + 1; m < n; ++m) {
          // With i held in first place, the other three layers can follow in 3! = 6 orders, each a
          // different directed cycle.
          const int orders[6][3] = {{j, k, m}, {j, m, k}, {k, j, m}, {k, m, j}, {m, j, k}, {m, k, j}};
          for (const auto& o : orders)
            if (!visit({i, o[0], o[1], o[2]})) return finish();
        }
  finish();
}

namespace {

// w_j = g ((1 - r) g sqrt j + r), g = 1/(C j + 1).
double w00l(double C, double r, double j) {
  // With r = 1 the square-root term drops out and the weight is g alone: C = 0.001 gives 0.5 at j
  // = 1000.
  const double g = 1.0 / (C * j + 1.0);
  return g * ((1.0 - r) * g * std::sqrt(j) + r);
}

// Antiderivative of w over j: r ln(Cj + 1)/C + (1 - r) (atan(sqrt(C j))/sqrt C - sqrt j/(C j + 1))/C.
double w00l_integral(double C, double r, double j) {
  const double u = std::sqrt(j), sc = std::sqrt(C);
  // C is a divisor here and must be above zero. log1p keeps the digits that forming 1 + C j would
  // round away when C j is very small.
  return r * std::log1p(C * j) / C + (1.0 - r) * (std::atan(sc * u) / sc - u / (C * j + 1.0)) / C;
}

double w00l_slope(double C, double r, double j) {
  // The step of the central difference scales with j, because a fixed small step would drown in
  // rounding at the large j reached in the tail.
  const double h = 1e-3 * j;
  return (w00l(C, r, j + h) - w00l(C, r, j - h)) / (2.0 * h);
}

}  // namespace

// Fills w with at most n_stored weights but returns the sum over the whole profile, so that
// SPREAD_LATERAL can normalise by it. When the profile ends early w is shorter than n_stored, and
// its size is the count to use.
double Lateral_00l_Weights(double C, double ratio, int n_stored, std::vector<double>& w) {
  // The profile runs to the first weight below 1e-5.  Weights past the
  // spectrum are only summed: beyond an exact head the smooth tail is
  // summed by Euler-Maclaurin, so thin layers do not cost millions of terms.
  w.clear();
  constexpr long long HEAD = 4096;
  // The directly summed head covers the stored weights and, up to 1e7 terms, the stretch to 4/C.
  // With C = 0.001 and ratio 1 it has at least 4096 terms, whereas the first weight below 1e-5
  // lies near j = 1e8.
  const long long exact = std::max<long long>({HEAD, n_stored, static_cast<long long>(std::min(4.0 / C, 1e7))});
  double sum = 0.0;
  long long j = 1;
  for (;; ++j) {
    const double wj = w00l(C, ratio, static_cast<double>(j));
    if (j <= n_stored) w.push_back(wj);
    sum += wj;
    // The first weight below the limit is itself part of the sum; the tail formula keeps to the
    // same rule by running up to and including hi.
    if (wj < 1e-5) return sum;
    if (j == exact) break;
  }
  // Past 4/C the weights fall monotonically: find the last one by bisection.
  long long lo = j, hi = 2 * j;
  // Doubling brackets the end of the profile: lo has a weight of at least 1e-5 and hi one below
  // it. If the weights have not dropped by 2^50, the search stops and hi serves as the end.
  while (w00l(C, ratio, static_cast<double>(hi)) >= 1e-5 && hi < (1LL << 50)) {
    lo = hi;
    hi *= 2;
  }
  while (hi - lo > 1) {
    const long long mid = lo + (hi - lo) / 2;
    (w00l(C, ratio, static_cast<double>(mid)) < 1e-5 ? hi : lo) = mid;
  }
  // The head has already counted term j, so the tail begins at j + 1. The integral, half of each
  // end term and a twelfth of the slope difference together stand for the sum from a to b.
  const double a = static_cast<double>(j + 1), b = static_cast<double>(hi);
  if (b >= a)
    sum += w00l_integral(C, ratio, b) - w00l_integral(C, ratio, a) + 0.5 * (w00l(C, ratio, a) + w00l(C, ratio, b)) +
           (w00l_slope(C, ratio, b) - w00l_slope(C, ratio, a)) / 12.0;
  return sum;
}

// Adds value to the spectrum around the 1-based point idx. Strong 00l intensity is spread towards
// higher angles only, the rest evenly to both sides. The divisor is the sum of the full profile,
// so whatever falls outside the range is lost and does not pile up at the ends.
void SPREAD_LATERAL(Engine& e, int h, int k, double l0, double l1, double value, int idx, int n_points, double f) {
  auto& spec = e.spec;
  // The share f of the value is spread about the next point.
  if (idx >= n_points) f = 0.0;
  const double v0 = (1.0 - f) * value, v1 = f * value;
  const double lm = 0.5 * (l0 + l1);
  if (h == 0 && k == 0 && value > 10.0 * e.intensity_threshold) {
    double ratio = e.diameter_a / e.diameter_b;
    // Inverting the ratio keeps it at or below 1 whichever diameter is larger; above 1 the factor
    // 1 - r in w00l would turn negative.
    if (ratio > 1.0) ratio = 1.0 / ratio;
    const double C = 2.0 * lm * e.d_theta / (e.lambda * e.cell_c * e.lat_00l_width * e.lat_00l_width);
    // The count runs from idx to the last point: with 100 points and idx = 98, three weights land
    // on 98, 99 and 100. The share v1 starts one point later and therefore needs its own bound
    // check in the loop.
    const double sum = Lateral_00l_Weights(C, ratio, n_points - idx + 1, e.lat_weights);
    const int n = static_cast<int>(e.lat_weights.size());
    for (int j = 1; j <= n; ++j) {
      spec[idx + j - 2] += e.lat_weights[j - 1] * v0 / sum;
      if (idx + j <= n_points) spec[idx + j - 1] += e.lat_weights[j - 1] * v1 / sum;
    }
    return;
  }
  const double hw = e.lat_hk_width / std::sqrt(e.rcp_aa * h * h + e.rcp_cc * lm * lm + e.rcp_bb * k * k + e.rcp_ab * h * k);
  // r is the width of one spectrum step measured in table entries. The value 201 stands for a line
  // without width, as for h = k = 0, where GETSPC finds a width of zero: the loop below then does
  // not run and the value lands whole on its point.
  const double r = (hw <= 0.0 || e.lat_table_step <= 0.0) ? 201.0 : e.d_theta / (hw * e.lat_table_step);
  auto& w = e.lat_weights;
  w.clear();
  double sum = 1.0;
  // Reads the table by linear interpolation. With r = 2.5, j = 1 gives x = 2.5, the mean of
  // entries 2 and 3, and the last j is 39 at x = 97.5. Entry q + 1 can be 100, so lat_profile
  // needs at least 101 entries.
  for (int j = 1; static_cast<int>(j * r) < 100; ++j) {
    const double x = j * r;
    const int q = static_cast<int>(x);
    const double g = x - q;
    const double wj = (1.0 - g) * e.lat_profile[q] + g * e.lat_profile[q + 1];
    w.push_back(wj);
    // The centre counts as 1 and each wing weight twice, once for either side.
    sum += 2.0 * wj;
  }
  for (const auto& [at, v] : {std::pair{idx, v0}, std::pair{idx + 1, v1}}) {
    // Skipping a zero share also avoids a write to point idx + 1 when idx is the last point, since
    // f was set to zero there.
    if (v == 0.0) continue;
    spec[at - 1] += v / sum;
    for (int j = 1; j <= static_cast<int>(w.size()); ++j) {
      if (at + j <= n_points) spec[at + j - 1] += w[j - 1] * v / sum;
      if (at - j >= 1) spec[at - j - 1] += w[j - 1] * v / sum;
    }
  }
}

namespace {

// Whether the row (h, k) is computed, and whether it lies on a wedge edge.
bool row_selected(const Engine& e, int h, int k, bool& on_edge) {
  // The row h = k = 0 has no direction and is given the start of the wedge, so it counts as inside
  // and on an edge. For other rows both arguments carry the same factor sqrt(rcp_aa), which does
  // not change the angle.
  const double phi = (h == 0 && k == 0)
                         ? e.wedge_start
                         : std::atan2(k * std::sqrt(e.rcp_aa * e.rcp_bb - e.rcp_ab * e.rcp_ab / 4.0),
                                      h * e.rcp_aa + k * e.rcp_ab / 2.0);
  on_edge = std::fabs(e.wedge_start - phi) <= 0.001 || std::fabs(e.wedge_end - phi) <= 0.001;
  // The product is negative between the edges and positive outside them. For a wedge from 0 to
  // 1.047, phi = 0.5 gives -0.27 and phi = 1.571 gives +0.82. Group 1 takes rows outside the wedge
  // as well.
  const double p = (e.wedge_start - phi) * (e.wedge_end - phi);
  if (p > 0.001) return e.sym_group_no == 1;
  if (e.skip_wedge_end && e.wedge_end - phi <= 0.001) return e.sym_group_no == 1;
  if (e.sym_group_no == 11) return h == 0 && k == 0;
  return true;
}

}  // namespace

// Fills e.spec and e.refl by walking each selected (h, k) row in steps of theta and integrating
// over the matching stretch of l. It returns false when L_STEP, the cell, the radiation type or an
// integral fails; e.spec may then be partly filled.
bool GETSPC(Engine& e, const Integrator& integrator, const std::string& input_name) {
  (void)input_name;
  auto& o = *e.out;
  const double tmin = e.th2_min / 2.0, tmax = e.th2_max / 2.0;
  int np = static_cast<int>((tmax - tmin) / e.d_theta + 1.0);
  if (np > MAX_SPEC) {
    // The wider step is written back to e, because the broadening routines turn angles into points
    // with the same d_theta. The minimum below guards against rounding that would give one point
    // too many.
    e.d_theta = (tmax - tmin) / (MAX_SPEC - 1);
    np = std::min(MAX_SPEC, static_cast<int>((tmax - tmin) / e.d_theta + 1.0));
    o << " \n d_theta is too small and has been adjusted to " << write_G(2.0 * e.d_theta * e.rad_to_deg, 12, 5) << '\n';
  }
  e.n_points = np;
  std::fill(e.spec.begin(), e.spec.end(), 0.0);
  bool ok = true;
  // Has to come before the rows, since e.sharp_stacking decides which integrator they use.
  L_STEP(e, ok);
  if (!ok) return false;
  const double q2max = std::pow(2.0 * std::sin(tmax) / e.lambda, 2), q2min = std::pow(2.0 * std::sin(tmin) / e.lambda, 2);
  const double D = 4.0 * e.rcp_aa * e.rcp_bb - e.rcp_ab * e.rcp_ab;
  // A positive D means that the rows within reach form a closed ellipse in h and k, so the limits
  // below are finite. The negated test also catches NaN.
  if (!(D > 0.0)) {
    o << " Illegal cell parameters in GETSPC.\n";
    o << " 4*a0*b0-d0*d0 = " << write_G(D, 12, 5) << '\n';
    return false;
  }
  // Gives the outermost h and k of that ellipse. With rcp_aa = 0.04, rcp_bb = 0.01, rcp_ab = 0 and
  // q2max = 1.1, D is 0.0016 and q about 52.4, so h_max = 5 and k_max = 10.
  const double q = 2.0 * std::sqrt(q2max) * std::sqrt(1.0 / D);
  const int h_max = static_cast<int>(q * std::sqrt(e.rcp_bb)), k_max = static_cast<int>(q * std::sqrt(e.rcp_aa));
  e.refl.clear();
  const Integrator sharp = Adaptive(e);
  for (int h = -h_max; h <= h_max; ++h)
    for (int k = -k_max; k <= k_max; ++k) {
      const double q2hk = e.rcp_aa * h * h + e.rcp_bb * k * k + e.rcp_ab * h * k;
      // The loops cover the rectangle around the ellipse; rows in its corners lie beyond the
      // largest angle even at l = 0.
      if (q2hk > q2max) continue;
      bool edge = false;
      if (!row_selected(e, h, k, edge)) continue;
      Row_Preparation(e, h, k);
      if (e.finite_lateral) {
        const double s = std::sin(e.pi - e.cell_gamma), c = std::cos(e.pi - e.cell_gamma);
        const double u = (h + c * k) / (e.diameter_a * s), v = k / e.diameter_b;
        e.lat_hk_width = 0.25 * e.lambda * std::sqrt(e.rcp_aa * u * u + e.rcp_bb * v * v);
      }
      double theta_start, l_start;
      if (h != 0 || k != 0) {
        // t0 is the angle at which the row crosses l = 0. A row that begins below tmin is entered
        // further up: q2min = 0.05, q2hk = 0.01 and rcp_cc = 0.01 give l_start = 2.
        const double t0 = std::asin(std::min(1.0, 0.5 * e.lambda * std::sqrt(q2hk)));
        if (t0 >= tmin) {
          theta_start = t0;
          l_start = 0.0;
        } else {
          l_start = std::sqrt((q2min - q2hk) / e.rcp_cc);
          theta_start = std::asin(std::min(1.0, 0.5 * e.lambda * std::sqrt(e.rcp_cc * l_start * l_start + q2hk)));
        }
      } else {
        // The 00l row begins at least one step above zero, or at tmax if that is less, which keeps
        // the origin l = 0 out of the integral.
        theta_start = std::max(tmin, std::min(e.d_theta, tmax));
        l_start = std::sqrt(std::pow(2.0 * std::sin(theta_start) / e.lambda, 2) / e.rcp_cc);
      }
      ADD_REFLECTION(e, h, k, l_start);
      const int idx0 = static_cast<int>((theta_start - tmin) / e.d_theta) + 1;
      // The count can hold one step more than the range needs: a range of 10.6 steps gives m = 12.
      // The width w in the loop takes care of the surplus.
      const long long m = nint_half_away((tmax - 1e-10 - theta_start) / e.d_theta + 1.0);
      double l_high = l_start;
      const Integrator& integ = e.sharp_stacking ? sharp : integrator;
      for (long long s = 0; s < m; ++s) {
        const double ts = theta_start + s * e.d_theta;
        // Trims the step so that ts + w does not pass tmax. In a range of 10.6 steps, s = 10 gets
        // a width of 0.6 steps and s = 11 one of -0.4, which leads back to tmax and leaves an l
        // interval of practically no length.
        const double w = std::min(e.d_theta, tmax - ts);
        const double l_low = l_high;
        // Near l = 0 rounding can make the difference slightly negative, hence the maximum. Each
        // step takes over the previous l_high as its l_low, so the intervals join without gaps.
        l_high = std::sqrt(std::max(0.0, (std::pow(2.0 * std::sin(ts + w) / e.lambda, 2) - q2hk) / e.rcp_cc));
        bool iok = true;
        const double S = integ(h, k, std::min(l_low, l_high), std::max(l_low, l_high), iok);
        if (!iok) {
          o << " GLQ16 returned error in GETSPC.\n";
          return false;
        }
        const double t = ts + w / 2.0;
        double value;
        // The angle factor is taken at the middle of the step; X-rays carry the extra polarisation
        // term. At theta = 30 degrees the factor on S is about 5.77 for X-rays and 4.62 for
        // neutrons and electrons.
        if (e.radiation_type == X_RAY) {
          const double c2 = std::cos(2.0 * t);
          value = 2.0 * S * (1.0 + c2 * c2) / (std::sin(t) * std::sin(2.0 * t));
        } else if (e.radiation_type == NEUTRON || e.radiation_type == ELECTRON) {
          value = 2.0 * S / (std::sin(t) * std::sin(2.0 * t));
        } else {
          o << " ERROR: Radiation type is undefined in GETSPC\n";
          return false;
        }
        // row_selected reports the 00l row as lying on an edge, so this test is what keeps
        // edge_factor and the multiplicity away from it.
        if (h != 0 || k != 0) {
          value *= e.row_multiplicity;
          if (edge) value *= e.edge_factor;
        }
        ADD_REFLECTION(e, h, k, l_high);
        // Each step goes whole to the point in which it starts.
        const int at = idx0 + static_cast<int>(s);
        if (at >= 1 && at <= static_cast<int>(e.spec.size())) {
          if (e.finite_lateral) SPREAD_LATERAL(e, h, k, l_low, l_high, value, at, np, 0.0);
          else e.spec[static_cast<std::size_t>(at - 1)] += value;
        }
      }
    }
  return true;
}

// ---------------------------------------------------------------- broadening

namespace {

bool cut_off_bounds(Engine& e, double& angle, const char* who) {
  // The angle is a 2theta in radians, changed in place. The negated comparison sends NaN to zero
  // as well. The result is true in either case, so the reset angle is the only effect a caller
  // sees.
  if (angle < 0.0 || !(angle < e.th2_max)) {
    *e.out << who << write_G(angle, 12, 5) << " is out of bounds. Angle reset to zero.\n";
    angle = 0.0;
  }
  return true;
}

// The fixed-width kernels: c(0) and c(n), n = 1..M.
void fixed_kernel(Engine& e, double angle, const std::vector<double>& c) {
  const int N = e.n_points;
  const int Y = static_cast<int>(angle * 0.5 / e.d_theta);
  std::fill(e.brd_spc.begin(), e.brd_spc.begin() + N, 0.0);
  const int M = static_cast<int>(c.size()) - 1;
  // Points up to Y + 1 stay zero in the result and are also read as zero below, so a peak at the
  // origin does not leak into the points that follow the cut-off.
  for (int p = Y + 2; p <= N; ++p) {
    double v = c[0] * e.spec[p - 1];
    for (int n = 1; n <= M; ++n) {
      const double a = p - n >= Y + 2 ? e.spec[p - n - 1] : 0.0;
      const double b = p + n <= N ? e.spec[p + n - 1] : 0.0;
      v += c[n] * (a + b);
    }
    e.brd_spc[p - 1] = v;
  }
}

}  // namespace

// Convolves e.spec with a Gaussian of constant width into e.brd_spc. The width e.fwhm is in
// degrees of 2theta, cut_off in radians. When it returns false, e.brd_spc has not been touched.
bool GAUSSN(Engine& e, double& cut_off) {
  if (e.fwhm <= 0.0) {
    *e.out << " Illegal FWHM " << write_G(e.fwhm, 12, 5) << " in GAUSSN.\n";
    *e.out << " => Gaussian instrumental broadening not added\n";
    return false;
  }
  cut_off_bounds(e, cut_off, " GAUSSN: Cut-off angle ");
  const double step = 2.0 * e.d_theta * e.rad_to_deg;
  const double sigma = e.fwhm / 2.3548200450309493;
  // The kernel reaches 40 sigma, but no further than the number of points. A width of 0.1 with a
  // step of 0.02 gives sigma = 0.0425, M = 85 and c(0) = 0.188.
  const int M = static_cast<int>(std::min<long long>(nint_half_away(40.0 * sigma / step), e.n_points));
  std::vector<double> c(M + 1);
  for (int n = 0; n <= M; ++n)
    c[n] = step / (std::sqrt(e.two_pi) * sigma) * std::exp(-n * n * (step / sigma) * (step / sigma) / 2.0);
  fixed_kernel(e, cut_off, c);
  return true;
}

bool LORNZN(Engine& e, double& cut_off) {
  if (e.fwhm <= 0.0) {
    *e.out << " Illegal FWHM " << write_G(e.fwhm, 12, 5) << " in LORNZN()\n";
    *e.out << " Lorentzian instrumental broadening not added\n";
    return false;
  }
  cut_off_bounds(e, cut_off, " LORNZN: Cut-off angle ");
  const double step = 2.0 * e.d_theta * e.rad_to_deg;
  // A Lorentzian falls off only as 1/n^2, so its kernel spans the whole spectrum. A width of 0.1
  // with a step of 0.02 gives c(0) = 0.127 and a fifth of that at n = 5.
  const int M = e.n_points;
  std::vector<double> c(M + 1);
  for (int n = 0; n <= M; ++n) {
    const double x = 2.0 * n * step / e.fwhm;
    c[n] = 2.0 * step / (e.pi * e.fwhm) / (1.0 + x * x);
  }
  fixed_kernel(e, cut_off, c);
  return true;
}

namespace {

// One source point of the pseudo-Voigt: its intensity and the profile
// P(m) = K exp(-4 ln2 J m^2) + I / (1 + 4 J m^2) at m points from it.
struct Pv_Source {
  double L, K, I, J, H_points, t;
};

double pv_profile(const Pv_Source& p, double m) {
  // Both parts fall to half at half the width: with a width of 10 points J is 0.01, and m = 5
  // gives 0.5 K + 0.5 I.
  return p.K * std::exp(-2.7725887 * p.J * m * m) + p.I / (1.0 + 4.0 * p.J * m * m);
}

// At six widths the Gaussian factor is exp(-2.77 * 36), about 4e-44, so beyond this distance the
// Lorentzian tail is all that is left to describe.
constexpr double NEAR_WIDTHS = 6.0;  // exact profile within this many FWHM
constexpr int TAIL_POWERS = 10;      // terms of the Lorentzian tail in 1/m

// The Lorentzian tail of a line centred f points off its grid point,
// a/((m - f)^2 + eps) with a = I/(4J), eps = 1/(4J), as
// a sum_j c_j/m^(j+2), the c_j scaled by 1/scale^j:
// c_0 = 1, c_1 = 2f, c_j = 2f c_(j-1) - (f^2 + eps) c_(j-2).
// Beyond 12 sqrt(f^2 + eps) points the first omitted term is below 1e-10.
struct Tail_Series {
  double a, c[TAIL_POWERS];
  Tail_Series(const Pv_Source& p, double f, double scale) : a(p.I / (4.0 * p.J)) {
    const double g = f * f + 1.0 / (4.0 * p.J);
    // With a scale other than 1 the coefficients belong to powers of scale/m, and the sum must
    // also be divided by scale squared, as pv_line does with mf2. at() does neither and is meant
    // for scale 1.
    c[0] = 1.0, c[1] = 2.0 * f / scale;
    for (int j = 2; j < TAIL_POWERS; ++j) c[j] = (2.0 * f * c[j - 1] - g / scale * c[j - 2]) / scale;
  }
  double at(double m) const {
    const double w = 1.0 / m;
    double sum = 0.0, wp = w * w;
    for (int j = 0; j < TAIL_POWERS; ++j, wp *= w) sum += c[j] * wp;
    return a * sum;
  }
};

// Transforms of the kernels (Mf/|m|)^(j+2) sign(m)^j for Mf < |m|, m up to
// targets - 1 and down to -(sources - 1); odd powers only for an off-grid line.
void tail_kernels(Engine::Pv_Tail_Kernels& kc, long Mf, int targets, int sources, bool odd, std::int64_t n_fft) {
  // The stored transforms are reused while these four values stay the same. n_fft is not compared
  // because pv_line derives it from targets and sources.
  if (kc.limit == Mf && kc.targets == targets && kc.sources == sources && kc.odd == odd) return;
  using TELK_FFT::Complex_SP;
  kc.k.assign(TAIL_POWERS, {});
  for (int j = 0; j < TAIL_POWERS; ++j) {
    // Without a fractional shift the odd coefficients are zero. Their kernels stay empty, and
    // pv_line skips empty ones.
    if (j % 2 == 1 && !odd) continue;
    auto& k = kc.k[j];
    k.assign(static_cast<std::size_t>(n_fft), Complex_SP(0.0f));
    const double sign = j % 2 == 1 ? -1.0 : 1.0;
    for (std::int64_t d = Mf + 1; d < std::max(targets, sources); ++d) {
      // Measuring distances in units of Mf keeps the values between 0 and 1. A bare 1/d^11 at d =
      // 10000 would be 1e-44, below the normal range of single precision.
      const double v = std::pow(static_cast<double>(Mf) / d, j + 2);
      if (d < targets) k[d] = static_cast<float>(v);
      // Negative distances wrap round to the end of the array, as a circular convolution expects.
      if (d < sources) k[n_fft - d] = static_cast<float>(sign * v);
    }
    TELK_FFT::FFT_Pow2_In_Place(k);
  }
  kc.limit = Mf, kc.targets = targets, kc.sources = sources, kc.odd = odd;
}

// One line of every source, centred shift[q] points above source first + q
// (no shift: the line on its source) and weighted by weight, added to
// brd_spc over first..N: the exact profile near each line centre, the far
// Lorentzian tails of all lines at once as convolutions of their series
// terms with fixed kernels (FFT); the near loop takes out the series between
// the common far limit and the line's own. A line whose centre lies more than
// a range beyond the end is summed directly over the range.
void pv_line(Engine& e, const std::vector<Pv_Source>& src, int first, int N, const std::vector<double>& shift,
             double weight, Engine::Pv_Tail_Kernels& kc) {
  double h_min = 1e300;
  for (const auto& p : src)
    if (p.L != 0.0) h_min = std::min(h_min, p.H_points);
  if (h_min == 1e300) return;
  // The narrowest line sets the common limit; broader lines extend their own exact range through
  // M0 below.
  const long Mf = std::max<long>(1, static_cast<long>(NEAR_WIDTHS * h_min));
  const int Ns = N - first + 1;
  const double far_shift = 2.0 * Ns;
  // Grid point and fraction of each line centre.
  std::vector<int> at(static_cast<std::size_t>(Ns));
  std::vector<double> frac(static_cast<std::size_t>(Ns), 0.0);
  int Ns2 = Ns;
  bool odd = false;
  for (int q = 0; q < Ns; ++q) {
    const double d = shift.empty() ? 0.0 : shift[q];
    if (src[q].L == 0.0 || !(d < far_shift)) continue;
    const double n = std::round(d);
    at[q] = first + q + static_cast<int>(n), frac[q] = d - n;
    odd = odd || frac[q] != 0.0;
    // Shifted centres can lie past the last point, and their tails still reach back into the
    // range, so the source grid grows to hold them.
    Ns2 = std::max(Ns2, at[q] - first + 1);
  }
  for (int q = 0; q < Ns; ++q) {
    const auto& p = src[q];
    if (p.L == 0.0) continue;
    const int s = first + q;
    const double d = shift.empty() ? 0.0 : shift[q];
    const double Lw = p.L * weight;
    if (!(d < far_shift)) {
      for (int u = first; u <= N; ++u) e.brd_spc[u - 1] += pv_profile(p, u - s - d) * Lw;
      continue;
    }
    const double f = frac[q];
    const Tail_Series ts(p, f, 1.0);
    const double g = f * f + 1.0 / (4.0 * p.J);
    const long M0 = std::max<long>(Mf, static_cast<long>(std::ceil(2.0 * NEAR_WIDTHS * std::sqrt(g) + 2.0 * std::fabs(f))));
    const int c = at[q];
    const int lo = static_cast<int>(std::max<long>(first, c - M0)), hi = static_cast<int>(std::min<long>(N, c + M0));
    for (int u = lo; u <= hi; ++u) {
      const double m = u - c;
      double v = pv_profile(p, u - s - d);
      // The convolution adds the series at every distance beyond Mf. Taking it out here leaves the
      // exact profile where the series is not yet accurate.
      if (std::fabs(m) > Mf) v -= ts.at(m);
      e.brd_spc[u - 1] += v * Lw;
    }
  }
  // With room for Ns + Ns2 points, positive and wrapped negative distances cannot overlap: 1000
  // and 1100 points lead to a length of 4096.
  std::int64_t n_fft = 2;
  while (n_fft < static_cast<std::int64_t>(Ns) + Ns2) n_fft *= 2;
  using TELK_FFT::Complex_SP;
  tail_kernels(kc, Mf, Ns, Ns2, odd, n_fft);
  std::vector<Tail_Series> series;
  series.reserve(static_cast<std::size_t>(Ns));
  for (int q = 0; q < Ns; ++q) series.emplace_back(src[q], frac[q], static_cast<double>(Mf));
  const double mf2 = static_cast<double>(Mf) * Mf;
  std::vector<std::complex<double>> total(static_cast<std::size_t>(n_fft));
  for (int j = 0; j < TAIL_POWERS; ++j) {
    if (kc.k[j].empty()) continue;
    std::vector<Complex_SP> cj(static_cast<std::size_t>(n_fft));
    for (int q = 0; q < Ns; ++q) {
      const double d = shift.empty() ? 0.0 : shift[q];
      if (src[q].L == 0.0 || !(d < far_shift)) continue;
      // Several shifted lines can round to the same grid point, so their terms are added up and
      // not assigned.
      cj[at[q] - first] += static_cast<float>(src[q].L * weight * series[q].a / mf2 * series[q].c[j]);
    }
    TELK_FFT::FFT_Pow2_In_Place(cj);
    const auto& k = kc.k[j];
    // The products of all powers are gathered in double precision before going back, so one
    // inverse transform serves them all.
    for (std::int64_t i = 0; i < n_fft; ++i) total[i] += std::complex<double>(cj[i]) * std::complex<double>(k[i]);
  }
  std::vector<Complex_SP> t(static_cast<std::size_t>(n_fft));
  for (std::int64_t i = 0; i < n_fft; ++i) t[i] = Complex_SP(total[i]);
  TELK_FFT::FFT_Pow2_In_Place(t, "INV");
  for (int q = 0; q < Ns; ++q) e.brd_spc[first + q - 1] += t[q].real();
}

}  // namespace

// Broadens with a pseudo-Voigt whose width and mixing change with angle, so no fixed kernel will
// do. It builds one Pv_Source per point and lets pv_line add the lines of the first and, if
// present, the second wavelength. e.brd_spc must be zeroed first because pv_line only adds to it.
bool PV(Engine& e, double& cut_off) {
  auto& o = *e.out;
  if (e.pv_u == 0.0 && e.pv_v == 0.0 && e.pv_w == 0.0) {
    o << "  pseudo-Voigt parameters are zero in PV()\n  pseudo-Voigt instrumental broadening not added\n";
    return false;
  }
  if (e.pv_gamma < 0.0f || e.pv_gamma > 1.0f) {
    o << "  Illegal pseudo-Voigt gamma value in PV()\n  pseudo-Voigt instrumental broadening not added\n";
    return false;
  }
  cut_off_bounds(e, cut_off, "  PV: Cut-off angle ");
  const int N = e.n_points;
  std::fill(e.brd_spc.begin(), e.brd_spc.begin() + N, 0.0);
  const int Y = static_cast<int>(cut_off * 0.5 / e.d_theta);
  const int first = Y + 1;
  if (first > N) return true;
  const float step = static_cast<float>(2.0 * e.d_theta * e.rad_to_deg);
  const float A = static_cast<float>(2.7725887298583984 * e.lambda * e.lambda * e.rad_to_deg * e.rad_to_deg);
  const float B = static_cast<float>(e.pi * e.pv_dg * e.pv_dg);
  const float C = static_cast<float>(e.rad_to_deg * 2.0 * e.lambda / e.pi);
  const double theta0 = e.th2_min / 2.0;
  const double Delta = std::fabs(static_cast<float>(e.lambda2 - e.lambda)) * 2.0 * e.rad_to_deg;
  const double G0 = std::sqrt(2.7725887298583984 / e.pi);
  std::vector<Pv_Source> src;
  src.reserve(static_cast<std::size_t>(N - first + 1));
  float eta = 0.0f;
  for (int s = first; s <= N; ++s) {
    const double th = theta0 + s * e.d_theta;
    const float t = static_cast<float>(std::tan(th)), c = static_cast<float>(std::cos(th));
    const float HG2 = (static_cast<float>(e.pv_u) * t + static_cast<float>(e.pv_v)) * t + A / (B * c * c) +
                      static_cast<float>(e.pv_w);
    const float HL = t * e.pv_x + C / (c * e.pv_dl);
    float H = 0.0f;
    // A negative HG2 is raised to zero just to keep the root real; the next test still looks at
    // the original sign and rejects it. That test is negated so that a NaN width fails too.
    TELK_Profile_Functions::Tch_Fwhm_Eta(std::sqrt(std::max(HG2, 0.0f)), HL, H, eta);
    if (HG2 < 0.0f || !(H * H > 0.0f)) {
      e.pv_gamma = eta;
      o << " ERROR: pseudo-Voigt spread function is complex at theta = " << write_G(s * e.d_theta, 12, 5) << '\n';
      o << "   u, v, w parameters are illegal.\n   pseudo-Voigt instrumental broadening not added\n";
      return false;
    }
    const double r = step / H;
    // These factors give the Gaussian part an area of 1 - eta and the Lorentzian part an area of
    // eta, so a line keeps the intensity of its source point.
    src.push_back({e.spec[s - 1], G0 * (1.0 - eta) * r, (2.0 * eta / e.pi) * r, r * r, H / step, t});
  }
  // After the loop eta belongs to the highest angle. It replaces e.pv_gamma, which the range check
  // of the next call will read.
  e.pv_gamma = eta;
  const std::vector<double> on_source;
  // Each wavelength has its own kernel store. The unshifted line needs only even powers while
  // shifted ones usually need odd ones too, so a shared store would be rebuilt at every call.
  pv_line(e, src, first, N, on_source, 1.0, e.pv_tail[0]);
  if (e.lambda2 == 0.0) return true;
  // The second line sits t Delta/lambda degrees higher.
  std::vector<double> shift(src.size());
  // In grid points: wavelengths of 1.5 and 1.503 with t = 0.5 and a step of 0.02 degrees give a
  // shift of 5.73, which pv_line splits into 6 points and a fraction of -0.27.
  for (std::size_t q = 0; q < src.size(); ++q) shift[q] = src[q].t * Delta / e.lambda / step;
  pv_line(e, src, first, N, shift, e.ratio, e.pv_tail[1]);
  return true;
}

// Looks for the first rise after the peak at the origin. Values 900, 400, 100, 60, 80 rise at i =
// 5, so angle becomes 8 d_theta. Without a rise angle keeps its value and the result is still
// true.
bool FIND_CUT_OFF(Engine& e, double& angle) {
  const int N = static_cast<int>((e.th2_max - e.th2_min) * 0.5 / e.d_theta) + 1;
  for (int i = 3; i <= std::min(N, MAX_SPEC); ++i)
    if (e.spec[i - 1] > e.spec[i - 2]) {
      angle = 2.0 * (i - 1) * e.d_theta;  // a 2theta, as the broadening reads it
      return true;
    }
  *e.out << " No peaks were found in spectrum.\n";
  return true;
}

// Calculates the spectrum when asked to or at the first evaluation, then writes the broadened one
// to e.brd_spc. Otherwise e.spec is reused, so a change of the broadening alone costs no new
// integration; ok then keeps the value the caller passed in.
void GOSPEC(Engine& e, const std::string& input_name, const std::string& output_name, bool& ok) {
  (void)output_name;
  if (e.recalc_spec == 1 || e.eval_count == 0) ok = GETSPC(e, Adaptive(e), input_name);
  if (!ok) return;
  double cut = 0.0;
  if (e.th2_min == 0.0 && e.ignore_origin) {
    FIND_CUT_OFF(e, cut);
    ok = true;
  }
  bool bok = true;
  switch (e.broadening) {
    case PV_GAUSS:
      bok = GAUSSN(e, cut);
      break;
    case PV_LORENTZ:
      bok = LORNZN(e, cut);
      break;
    case PSEUDO_VOIGT:
    case GAUSSIAN:
    case LORENTZIAN:
      bok = PV(e, cut);
      break;
    case NONE:
      std::copy(e.spec.begin(), e.spec.begin() + e.n_points, e.brd_spc.begin());
      return;
    default:
      *e.out << " Instrumental broadening type is undefined in GOSPEC.\n";
      ok = false;
      return;
  }
  if (bok) return;
  // A simulation goes on unbroadened; a refinement must not fit an
  // unbroadened spectrum.
  if (e.calculation_type == 0) {
    // The switch to NONE stays in e, so later calls copy the spectrum straight away and do not
    // repeat the failed broadening.
    e.broadening = NONE;
    std::copy(e.spec.begin(), e.spec.begin() + e.n_points, e.brd_spc.begin());
  } else {
    *e.out << " => ERROR: the instrumental broadening failed\n";
    ok = false;
  }
}

}  // namespace Strafex_Engine
