// Integration of the intensity along a row (h, k): the 16-point
// Gauss-Legendre rule and its adaptive bisection.
#include <cmath>
#include <ostream>

#include "lib/maths/strings/fortran_io.h"
#include "tools/stacking-faults/engine/engine.h"

namespace Strafex_Engine {

using fortran_io::write_G;
using fortran_io::write_I;

namespace {

// Positive nodes and weights of the 16-point Gauss-Legendre rule.
constexpr double gl_t[8] = {0.09501250983763744, 0.28160355077925891, 0.45801677765722739, 0.61787624440264375,
                            0.75540440835500303, 0.86563120238783174, 0.94457502307323258, 0.98940093499164993};
// Entry p weights both nodes -gl_t[p] and +gl_t[p]. The eight weights sum to 1, so the sixteen sum
// to 2, the length of [-1, 1].
constexpr double gl_w[8] = {0.18945061045506850, 0.18260341504492359, 0.16915651939500254, 0.14959598881657673,
                            0.12462897125553387, 0.09515851168249278, 0.06225352393864789, 0.027152459411754096};

void interval_line(Engine& e, int h, int k, double l0, double l1) {
  *e.out << " h = " << write_I(h, 4) << ", k = " << write_I(k, 4) << ", l0 = " << write_G(l0, 12, 5)
         << ", l1 = " << write_G(l1, 12, 5) << '\n';
}

}  // namespace

// Neville interpolation at x through n points: starts from the nearest sample and adds one
// correction per order, the last one left in dy. n must be 1 to 10, the size of C and D. ok is
// only ever cleared, so the caller sets it true first.
void POLINT(const double* xa, const cd* ya, int n, double x, cd& y, cd& dy, bool& ok, std::ostream& out) {
  cd C[10], D[10];
  int ns = 0;
  double dif = std::fabs(x - xa[0]);
  for (int i = 0; i < n; ++i) {
    const double d = std::fabs(x - xa[i]);
    if (d < dif) {
      ns = i;
      dif = d;
    }
    C[i] = ya[i];
    D[i] = ya[i];
  }
  y = ya[ns];
  --ns;  // from here ns + 1 is the 1-based index of the Neville recipe
  for (int m = 1; m < n; ++m) {
    for (int i = 0; i < n - m; ++i) {
      const double ho = xa[i] - x, hp = xa[i + m] - x;
      const cd w = C[i + 1] - D[i];
      const double den = ho - hp;
      // den reduces to xa[i] - xa[i + m], so this catches two samples at the same abscissa.
      if (den == 0.0) {
        ok = false;
        out << " ERROR: Zero denominator in POLINT.\n";
        return;
      }
      const cd q = w / den;
      D[i] = hp * q;
      C[i] = ho * q;
    }
    // Takes the correction that keeps the path centred on x. With the first sample nearest, ns is
    // -1 and the test 0 < n - m holds for every m, so D[-1] is never read.
    if (2 * (ns + 1) < n - m) dy = C[ns + 1];
    else {
      dy = D[ns];
      --ns;
    }
    y += dy;
  }
}

// Fills f at the 16 abscissas l from m sampled ones. sample_index holds 1-based positions in l;
// those abscissas take the computed factors directly, the rest go through POLINT layer by layer.
// ok is left untouched on success.
void APPR_F(Engine& e, std::array<std::array<cd, MAX_LAYERS>, 16>& f, int h, int k, const double* sample_l,
            const std::array<double, 16>& l, int m, const int* sample_index, bool& ok) {
  if (m < 1 || m > 10) {
    *e.out << " APPR_F: " << m << " samples; between 1 and 10 are allowed.\n";
    ok = false;
    return;
  }
  std::array<std::array<cd, MAX_LAYERS>, 10> sf;
  for (int s = 0; s < m; ++s) LAYER_FORM_FACTORS(e, sf[s], Q2_Of(e, h, k, sample_l[s]), sample_l[s]);
  for (int p = 0; p < 16; ++p) {
    int hit = -1;
    for (int s = 0; s < m; ++s)
      if (sample_index[s] == p + 1) hit = s;
    if (hit >= 0) {
      f[p] = sf[hit];
      continue;
    }
    for (int j = 0; j < e.n_layers; ++j) {
      cd ya[10];
      for (int s = 0; s < m; ++s) ya[s] = sf[s][j];
      cd y, dy;
      bool pok = true;
      POLINT(sample_l, ya, m, l[p], y, dy, pok, *e.out);
      if (!pok) {
        *e.out << " POLINT returned an error to APPR_F.\n";
        ok = false;
        return;
      }
      f[p][j] = y;
    }
  }
}

// Unlike POLINT and APPR_F, sets ok itself on every path. The row phases for (h, k) must already
// be prepared. The form factors go into the shared e.glq_ff, which the next call overwrites.
double GLQ16(Engine& e, int h, int k, double l0, double l1, bool& ok) {
  if (l1 < l0) {
    ok = false;
    *e.out << " GLQ16: Illegal integration interval!\n";
    interval_line(e, h, k, l0, l1);
    return 0.0;
  }
  ok = true;
  if (l1 == l0) return 0.0;
  const double half = 0.5 * (l1 - l0), c = l0 + half;
  std::array<double, 16> l;
  // Leaves l ascending: for 0 to 1, l[0] is about 0.0053, l[7] 0.4525, l[8] 0.5475 and l[15]
  // 0.9947.
  for (int p = 0; p < 8; ++p) {
    l[7 - p] = c - half * gl_t[p];
    l[8 + p] = c + half * gl_t[p];
  }
  auto& f = e.glq_ff;
  // The quadratic's weights divide by the differences of these three abscissas, so a nearly empty
  // interval uses one set of factors throughout.
  if (std::fabs(l[0] - l[15]) >= 1e-14 && std::fabs(l[0] - l[7]) >= 1e-14 && std::fabs(l[7] - l[15]) >= 1e-14) {
    // Exact factors at abscissas 1, 8 and 16, the others on the quadratic
    // through them (the Lagrange form of the interpolating polynomial),
    // once per unique layer.
    const int si[3] = {0, 7, 15};
    std::array<std::array<cd, MAX_LAYERS>, 3> sf;
    for (int s = 0; s < 3; ++s) LAYER_FORM_FACTORS(e, sf[s], Q2_Of(e, h, k, l[si[s]]), l[si[s]]);
    const double x0 = l[0], x1 = l[7], x2 = l[15];
    std::array<int, MAX_LAYERS> first_of{};  // the first layer type of each unique layer
    first_of.fill(-1);
    for (int p = 0; p < 16; ++p) {
      if (p == 0 || p == 7 || p == 15) {
        f[p] = sf[p == 0 ? 0 : p == 7 ? 1 : 2];
        continue;
      }
      const double x = l[p];
      const double w0 = (x - x1) * (x - x2) / ((x0 - x1) * (x0 - x2));
      const double w1 = (x - x0) * (x - x2) / ((x1 - x0) * (x1 - x2));
      const double w2 = (x - x0) * (x - x1) / ((x2 - x0) * (x2 - x1));
      // Must be cleared for each abscissa; otherwise the first layer type of a unique layer would
      // copy its own old value instead of being interpolated. With l_unique 0, 1, 0, types 0 and 1
      // are computed and type 2 copies type 0.
      first_of.fill(-1);
      for (int j = 0; j < e.n_layers; ++j) {
        const int u = e.l_unique[j];
        if (first_of[u] >= 0) {
          f[p][j] = f[p][first_of[u]];
          continue;
        }
        first_of[u] = j;
        f[p][j] = w0 * sf[0][j] + w1 * sf[1][j] + w2 * sf[2][j];
      }
    }
  } else {
    LAYER_FORM_FACTORS(e, f[0], Q2_Of(e, h, k, l[0]), l[0]);
    for (int p = 1; p < 16; ++p) f[p] = f[0];
  }
  std::array<double, 16> I{};
  // Works inwards from the ends in pairs (0 and 15, 1 and 14), the order in which evaluated_points
  // is filled. A failure does not stop the loop.
  for (int p = 0; p < 8; ++p)
    for (int q : {p, 15 - p}) {
      bool pok = true;
      I[q] = e.recursive_stacking ? INTENS(e, f[q], h, k, l[q], pok) : INTEN2(e, f[q], h, k, l[q], pok);
      ++e.n_evaluations;
      if (e.evaluated_points) e.evaluated_points->push_back({double(h), double(k), l[q]});
      if (!pok) {
        I[q] = 0.0;
        ok = false;  // any failing abscissa fails the integral
      }
    }
  double sum = 0.0;
  for (int p = 0; p < 8; ++p) sum += gl_w[p] * (I[7 - p] + I[8 + p]);
  return ok ? half * sum : 0.0;
}

// Bisects depth first from the left, accepting an interval once its two halves agree with the rule
// over the whole. Pending right halves wait on the stack.
double AGLQ16(Engine& e, int h, int k, double l0, double l1, bool& ok) {
  struct Pending {
    double hi, mid, right;
  };
  Pending stack[66];
  int depth = 0;
  auto fail = [&](double a, double b) {
    *e.out << " GLQ16 returned an error to AGLQ16.\n";
    *e.out << "   at: h = " << write_I(h, 3) << " k = " << write_I(k, 3) << " l1 = " << write_G(a, 12, 5)
           << " l2 = " << write_G(b, 12, 5) << '\n';
    ok = false;
    return 0.0;
  };
  double whole = GLQ16(e, h, k, l0, l1, ok);
  if (!ok) return fail(l0, l1);
  double total = 0.0, lo = l0, hi = l1;
  for (;;) {
    const double mid = 0.5 * (lo + hi);
    const double left = GLQ16(e, h, k, lo, mid, ok);
    if (!ok) return fail(lo, mid);
    const double right = GLQ16(e, h, k, mid, hi, ok);
    if (!ok) return fail(lo, mid);
    const double sum = left + right;
    // The tolerance applies to each subinterval, not to the total: 0.0005 up to a sum of 1,
    // relative above it, so a sum of 10 allows 0.005.
    if (std::fabs(sum - whole) > std::max(0.0005, 0.0005 * std::fabs(sum))) {
      if (depth == 66) {
        *e.out << " Stack overflow in AGLQ16.\n";
        ok = false;
        return 0.0;
      }
      // The right half's integral is kept with its bounds, so it serves as the whole estimate
      // later without being evaluated again.
      stack[depth++] = {hi, mid, right};
      hi = mid;
      whole = left;
      continue;
    }
    total += sum;
    if (depth == 0) return total;
    // The latest entry is the interval adjoining the one just accepted: if 0 to 1 was split and 0
    // to 0.5 accepted, this resumes with 0.5 to 1.
    const Pending p = stack[--depth];
    lo = p.mid;
    hi = p.hi;
    whole = p.right;
  }
}

// The callable holds a reference to e, so the Engine must outlive it.
Integrator Adaptive(Engine& e) {
  return [&e](int h, int k, double l0, double l1, bool& ok) { return AGLQ16(e, h, k, l0, l1, ok); };
}
// One 16-point pass with no error estimate, where the adaptive form spends at least 48 evaluations
// on a non-empty interval. It also refers to e.
Integrator Fixed16(Engine& e) {
  return [&e](int h, int k, double l0, double l1, bool& ok) { return GLQ16(e, h, k, l0, l1, ok); };
}

}  // namespace Strafex_Engine
