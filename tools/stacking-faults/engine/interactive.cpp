// Console dialogues: the intensity at a point and the integral over an
// interval of l.  End of input ends a dialogue.
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "tools/stacking-faults/engine/engine.h"

namespace Strafex_Engine {

using fortran_io::write_G;
using fortran_io::write_I;

namespace {

enum class Read { ok, bad, end };

// Takes one whole line per call and fills the arguments from left to right. Commas count as
// blanks, so "1,0,0.5" and "1 0 0.5" read alike, and text after the last wanted value is dropped.
template <class... T>
Read read_values(Engine& e, T&... v) {
  std::string line;
  if (!std::getline(*e.in, line)) return Read::end;
  for (char& c : line)
    if (c == ',') c = ' ';
  std::istringstream s(line);
  ((s >> v), ...);
  // fail() is tested and not eof(): a last number that runs up to the end of the line sets eofbit
  // without being an error, while a missing or non-numeric value sets failbit.
  return s.fail() ? Read::bad : Read::ok;
}

// Leaves ok untouched, so running out of input is not reported to the caller as a failed
// calculation.
void ended(Engine& e) { *e.out << " => End of input: the dialogue ends.\n"; }

}  // namespace

// Goes through the steps of PNTINT and INTENS one by one instead of calling them, because the
// layer factors f and the wavefunctions psi are printed along with the intensity. A failed solve
// ends the dialogue with ok false.
void POINT(Engine& e, bool& ok) {
  auto& o = *e.out;
  for (;;) {
    int h = 0, k = 0;
    double l = 0.0;
    o << '\n';
    Read r;
    do {
      o << " Enter h, k, l : " << std::flush;
      r = read_values(e, h, k, l);
    } while (r == Read::bad);
    if (r == Read::end) return ended(e);
    if (e.input_from_file) o << ' ' << write_I(h, 3) << write_I(k, 3) << write_G(l, 12, 5) << '\n';
    const double q = Q2_Of(e, h, k, l);
    if (q < 0.0) {
      o << " ERROR: In POINT(), 1/d**2 = " << write_G(q, 12, 5) << '\n';
      ok = false;
      return;
    }
    // sin(theta) = lambda * sqrt(q) / 2 cannot exceed 1, which gives the limit 4 / lambda^2. With
    // lambda = 1.5 the largest q accepted is about 1.78.
    if (q > 4.0 / (e.lambda * e.lambda)) {
      o << ' ' << write_I(h, 3) << write_I(k, 3) << write_G(l, 12, 5) << " exceeds 180 degree scattering angle!\n";
      o << " Re-enter. . . \n";
      continue;
    }
    // For electrons LAYER_FORM_FACTORS divides by q / 4, so points at or next to the origin are
    // turned away before it is called.
    if (h == 0 && k == 0 && e.radiation_type == ELECTRON && q <= 1e-4) {
      o << " Cannot integrate across the origin for electron radiation\n Re-enter. . .\n";
      continue;
    }
    // Must come first: LAYER_FORM_FACTORS reads the h-k atom phases and TRANSITION_MATRIX the h-k
    // transition terms that are stored here.
    Row_Preparation(e, h, k);
    std::array<cd, MAX_LAYERS> f{}, psi{};
    LAYER_FORM_FACTORS(e, f, q, l);
    double x;
    if (e.recursive_stacking) {
      TRANSITION_MATRIX(e, h, k, l);
      if (e.infinite_stacking) {
        for (int i = 0; i < e.n_layers; ++i) psi[i] = -f[i];
        ok = GET_S(e, f, psi, h, k, l);
      } else {
        ok = GET_S2(e, f, psi, h, k, l);
      }
      if (!ok) return;
      x = 0.0;
      // psi[i] already contains the layer's own f[i], so the doubled real part counts |f|^2 twice
      // and one is taken off again. With psi = f the bracket is 2|f|^2 - |f|^2 = |f|^2.
      for (int i = 0; i < e.n_layers; ++i) x += e.l_exist_prob[i] * (2.0 * (std::conj(f[i]) * psi[i]).real() - std::norm(f[i]));
    } else {
      x = INTEN2(e, f, h, k, l, ok);
    }
    // min() keeps rounding at the 180 degree limit from handing asin an argument just above 1,
    // which would give NaN.
    const double theta = std::asin(std::min(1.0, 0.5 * e.lambda * std::sqrt(q)));
    if (e.radiation_type == X_RAY) x *= 0.5 * (1.0 + std::pow(std::cos(2.0 * theta), 2));
    o << " 2theta = " << write_G(2.0 * theta * e.rad_to_deg, 12, 5) << " degrees\n";
    if (q > 0.0) o << " d = " << write_G(1.0 / std::sqrt(q), 12, 5) << '\n';
    o << " 1/d = " << write_G(std::sqrt(q), 12, 5) << '\n';
    o << " \n Layer scattering factors\n";
    for (int i = 0; i < e.n_layers; ++i)
      o << " f(" << write_I(i + 1, 2) << ") = (" << write_G(f[i].real(), 14, 7) << "," << write_G(f[i].imag(), 14, 7) << ")\n";
    o << " \n";
    if (e.recursive_stacking) {
      o << " Average scattered wavefunctions\n";
      for (int i = 0; i < e.n_layers; ++i)
        o << " psi(" << write_I(i + 1, 2) << ") = (" << write_G(psi[i].real(), 14, 7) << ","
          << write_G(psi[i].imag(), 14, 7) << ")\n";
    } else {
      o << " Crystal wavefunction psi = (" << write_G(e.seq_wave.real(), 14, 7) << ","
        << write_G(e.seq_wave.imag(), 14, 7) << ")\n";
    }
    o << " \n Intensity at " << write_I(h, 3) << write_I(k, 3) << write_G(l, 12, 5) << " = " << write_G(x, 14, 7) << '\n';
    o << "Another point? (y/n)" << std::flush;
    std::string answer;
    if (!std::getline(*e.in, answer)) return ended(e);
    if (answer.empty() || (answer[0] != 'y' && answer[0] != 'Y')) return;
  }
}

// Cuts the interval into slices of equal width in theta, 0.001 degree, not in l, so that one
// polarisation factor can serve for a whole slice. On a failed integration it returns at once and
// prints no sum.
void INTEGRATE_INTERVAL(Engine& e, const Integrator& integrator, bool& ok) {
  auto& o = *e.out;
  const double step = 0.001 * e.deg_to_rad;
  const double qmax2 = std::pow(2.0 / e.lambda, 2);
  int h = 0, k = 0;
  double l0 = 0.0, l1 = 0.0;
  for (;;) {
    o << " Enter h, k, l0, l1: " << std::flush;
    const Read r = read_values(e, h, k, l0, l1);
    if (r == Read::end) return ended(e);
    if (r == Read::bad) continue;
    if (e.input_from_file) o << ' ' << write_I(h, 3) << write_I(k, 3) << write_G(l0, 12, 5) << write_G(l1, 12, 5) << '\n';
    // An interactive user is asked again; for file input l1 is moved up by the small value of step
    // and the run goes on.
    if (l1 == l0) {
      o << " Illegal input: l1 equals l0\n";
      if (!e.input_from_file) continue;
      l1 = l0 + step;
      o << " l1 is set to " << write_G(l1, 15, 8) << '\n';
    }
    // The product is also zero when one end lies exactly on l = 0, so an interval that merely
    // touches the origin is refused too.
    if (h == 0 && k == 0 && e.radiation_type == ELECTRON && l0 * l1 <= 0.0) {
      o << " Cannot integrate across the origin for electron radiation\n Re-enter. . . \n";
      continue;
    }
    bool beyond = false;
    // Testing the two ends is enough: for fixed h and k, Q2 grows with |l|, so no inner point lies
    // further out than both ends.
    for (double lx : {l0, l1})
      if (Q2_Of(e, h, k, lx) > qmax2) {
        o << ' ' << write_I(h, 3) << write_I(k, 3) << write_G(lx, 12, 5) << " exceeds 180 degree scattering angle!\n";
        beyond = true;
      }
    if (!beyond) break;
  }
  struct Piece {
    int h, k;
    double lo, hi;
  };
  std::vector<Piece> pieces;
  // Q2 is the same at (h, k, l) and (-h, -k, -l), so a stretch of negative l is replaced by its
  // inverse. For h = 1, k = 0 and l from -0.5 to 0.3 the pieces are (-1, 0) over 0 to 0.5 and (1,
  // 0) over 0 to 0.3.
  if (l0 <= 0 && l1 <= 0) pieces.push_back({-h, -k, -l1, -l0});
  else if (l0 < 0 && 0 < l1) {
    pieces.push_back({-h, -k, 0.0, -l0});
    pieces.push_back({h, k, 0.0, l1});
  } else pieces.push_back({h, k, l0, l1});
  double sum = 0.0;
  for (auto p : pieces) {
    if (p.lo > p.hi) std::swap(p.lo, p.hi);
    const double q2hk = Q2_Of(e, p.h, p.k, 0.0);
    auto theta_of = [&](double l) { return std::asin(std::min(1.0, 0.5 * e.lambda * std::sqrt(Q2_Of(e, p.h, p.k, l)))); };
    const double thi = theta_of(p.hi), tlo = theta_of(p.lo);
    Row_Preparation(e, p.h, p.k);
    // Rounding may give one slice more than needed: 10.7 steps make n = 12, where slice 10 has
    // width 0.7 step and slice 11 has width 0. A length of 10.3 steps gives n = 11 and a last
    // width of 0.3 step.
    const long long n = nint_half_away((thi - 1e-14 - tlo) / step + 1.0);
    double lower = p.lo;
    for (long long i = 0; i < n; ++i) {
      const double t = tlo + i * step;
      const double w = std::max(0.0, std::min(step, thi - t));
      // Turns the upper theta of the slice back into l by solving (2 sin(theta) / lambda)^2 = q2hk
      // + l^2 * rcp_cc. The inner max() stops rounding from putting a negative number under the
      // root.
      double lu = std::sqrt(std::max(0.0, (std::pow(2.0 * std::sin(t + w) / e.lambda, 2) - q2hk) / e.rcp_cc));
      lu = std::min(std::max(lu, lower), p.hi);  // rounding never orders the ends wrongly
      double J = integrator(p.h, p.k, lower, lu, ok);
      if (!ok) return;
      // 2t + w is the 2theta angle at the middle of the slice, t + w / 2 being the middle theta.
      if (e.radiation_type == X_RAY) J *= 0.5 * (1.0 + std::pow(std::cos(2.0 * t + w), 2));
      sum += J;
      // The next slice starts at the very l where this one ended, so no gap or overlap builds up.
      lower = lu;
    }
  }
  o << " Integrated intensity = " << write_G(sum, 15, 8) << '\n';
}

void INTERVAL_DIALOG(Engine& e, bool& ok) {
  auto& o = *e.out;
  for (;;) {
    int answer = 0;
    Read r;
    do {
      o << "\n INTEGRATING INTENSITY IN AN INTERVAL ALONG l. . .\n Enter 1 for adaptive quadrature.\n" << std::flush;
      r = read_values(e, answer);
    } while (r == Read::bad);
    if (r == Read::end) return ended(e);
    if (e.input_from_file) o << ' ' << write_I(answer, 3) << '\n';
    // Any answer other than 1 selects Fixed16.
    INTEGRATE_INTERVAL(e, answer == 1 ? Adaptive(e) : Fixed16(e), ok);
    if (!ok) return;
    int again = 1;
    do {
      o << " Enter 1 to integrate another interval.\n" << std::flush;
      r = read_values(e, again);
    } while (r == Read::bad);
    if (r == Read::end) return ended(e);
    if (e.input_from_file) o << ' ' << write_I(again, 3) << '\n';
    if (again != 1) return;
  }
}

// Only reports: no file is opened or written here.
void SPECTRUM_WRITE_MSG(Engine& e, const std::string& name) {
  *e.out << " Writing spectrum data to file '" << name.substr(0, TELK_String_Utilities::Length_To_Blank(name))
         << "'. . .\n Spectrum written.\n\n";
}

}  // namespace Strafex_Engine
