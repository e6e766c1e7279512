// The cost function of the refinement: the free parameters applied to the
// model and the engine, the spectrum recalculated as far as the refined
// items require, the residuals and the running report.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "lib/maths/general/math_general.h"
#include "tools/stacking-faults/engine/engine.h"
#include "tools/stacking-faults/refinement/refinement.h"
#include "tools/stacking-faults/control/printf_text.h"

namespace Strafex_Control {

namespace {

constexpr auto fmt = Printf_Real;
constexpr auto fmti = Printf_Int;

}  // namespace

// Keeps copies of the starting values of the refined items and of the parameter vector. Values_At
// works from these copies, and the committed values begin there too, so the first table shows the
// starting values as old values.
Cost_Function::Cost_Function(Stacking_Model_Type& m_, Strafex_Engine::Engine& e_, Observed_Data& d_,
                             std::ostream& console_, std::ostream& listing_, std::string input, int nprint_)
    : m(m_), e(e_), d(d_), console(console_), listing(listing_), input_file(std::move(input)), nprint(nprint_) {
  for (const auto& r : m.Refined) start_entries.push_back(r.value);
  for (double v : m.Parameter_Value) start_x.push_back(static_cast<float>(v));
  new_values = committed = start_entries;
  committed_x = start_x;
}

// Each item is its starting value plus its multiplier times the parameter's shift from its start,
// so rounding does not build up over calls. Two items tied to one parameter, with starts 0.30 and
// 0.70, multipliers 1 and -1 and start_x 0.70, become 0.35 and 0.65 at x = 0.75. A number beyond
// the vector gives a zero shift.
std::vector<double> Cost_Function::Values_At(std::span<const float> x) const {
  std::vector<double> v(start_entries.size());
  for (std::size_t k = 0; k < v.size(); ++k) {
    const auto& r = m.Refined[k];
    const int p = r.number - 1;
    const double shift = p < static_cast<int>(x.size()) ? static_cast<double>(x[p]) - start_x[p] : 0.0;
    v[k] = start_entries[k] + r.multiplier * shift;
  }
  return v;
}

// Runs the engine stages that the refined kinds call for, with the setup stages added on the first
// call, and leaves the pattern at the observed points in spectrum_. Apply_Refined_Values must have
// set the engine already, because values serves here just as the key to stored spectra.
bool Cost_Function::Calculate(bool first, const std::vector<double>& values) {
  ++calculations;
  const Refined_Kinds K = Kinds_Of(m);
  bool ok = true;
  if (K.alpha || first) ok = Strafex_Engine::GET_G(e);
  if (ok && (K.alpha || K.layer_number || first) && e.generate_sequence) ok = Strafex_Engine::GETLAY(e);
  if (ok && (K.cell || first)) {
    Strafex_Engine::SET_RECIP_CONSTANTS(e);
    if (first) Strafex_Engine::INIT_LAYER_FACTORS(e);
  }
  if (ok && (K.structure || first)) Strafex_Engine::OPTIMZ(e, input_file, ok);
  if (!ok) return false;
  // The spectrum itself only when something it depends on moved.
  bool recalc = K.structure || first;
  std::vector<double> key;
  // A derivative step in, say, the scale or a profile width leaves the values in the key
  // unchanged, so a stored spectrum can be used again. The comparison is exact, which works
  // because Values_At gives the same doubles for the same vector.
  if (recalc && !m.Exp_Streak) {
    for (std::size_t k = 0; k < m.Refined.size() && k < values.size(); ++k)
      if (Moves_Spectrum(m.Refined[k])) key.push_back(values[k]);
    for (const auto& s : stored)
      if (!first && s.key == key) {
        std::copy(s.spec.begin(), s.spec.end(), e.spec.begin());
        // Just the calculated points were stored; zeros clear what a longer spectrum may have left
        // behind them.
        std::fill(e.spec.begin() + static_cast<std::ptrdiff_t>(s.spec.size()), e.spec.end(), 0.0);
        e.refl = s.refl, e.n_points = s.n_points, e.d_theta = s.d_theta, e.sharp_stacking = s.sharp;
        recalc = false;
        break;
      }
  }
  e.recalc_spec = recalc ? 1 : 0;
  e.eval_count = first ? 0 : evaluation_count;
  if (m.Exp_Streak) Strafex_Engine::CALC_BROADENED_SPECTRUM(e, input_file, input_file, ok);
  else Strafex_Engine::GOSPEC(e, input_file, input_file, ok);
  if (!ok) return false;
  if (recalc && !m.Exp_Streak) {
    constexpr std::size_t KEEP = 3;
    // Stored after the engine has succeeded, so a failed spectrum is never reused. The three
    // places are filled in turn: the fourth spectrum replaces the first.
    Stored_Spectrum s{key, std::vector<double>(e.spec.begin(), e.spec.begin() + e.n_points), e.refl, e.n_points,
                      e.d_theta, e.sharp_stacking};
    if (stored.size() < KEEP) stored.push_back(std::move(s));
    else stored[next_store] = std::move(s);
    next_store = (next_store + 1) % KEEP;
  }
  const int N = d.pattern.npts;
  spectrum_.assign(static_cast<std::size_t>(N), 0.0);
  if (m.Aberrations_On && !m.Exp_Streak) {
    const int nc = e.n_points;
    std::vector<float> xc(nc), yc(nc), y2;
    // d_theta is half the step in 2theta, in radians, hence the factor 2: a step of 0.02 degrees
    // is held as 0.01 degrees converted to radians.
    const float step = static_cast<float>(2.0 * e.d_theta * e.rad_to_deg);
    for (int k = 0; k < nc; ++k) xc[k] = m.Th2_Min_Deg + k * step, yc[k] = static_cast<float>(e.brd_spc[k]);
    TELK_Math_General::Spline(xc, yc, nc, 1e35f, 1e35f, y2);
    // The corrected position in single precision, each term rounded as formed.
    const float d2r = static_cast<float>(3.14159265358979323846 / 180.0);
    const float zero = static_cast<float>(m.zero_shift), sycos = static_cast<float>(m.sycos),
                sysin = static_cast<float>(m.sysin);
    for (int i = 0; i < N; ++i) {
      const float x = d.pattern.x[i];
      // The calculated curve is read at the observed position less the shifts: x = 30, zero 0.02,
      // sycos 0.01 and sysin 0 give 30 - 0.02 - 0.01 * cos(15 degrees), about 29.9703.
      float pos = x - zero;
      pos -= sycos * std::cos(0.5f * x * d2r);
      pos -= sysin * std::sin(x * d2r);
      float v = 0;
      TELK_Math_General::Splint(xc, yc, y2, nc, pos, v);
      spectrum_[i] = v;
    }
  } else {
    const int have = m.Exp_Streak ? N : e.n_points;
    if (have < N) {
      console << " => ERROR: the calculation gives " << have << " points for the " << N
              << " points of the observed pattern\n";
      return false;
    }
    for (int i = 0; i < N; ++i) spectrum_[i] = e.brd_spc[i];
  }
  return true;
}

// Called by the driver with a mode in iflag: 0 prints progress, 1 is a full evaluation, 2 fills
// the residuals for a derivative step. Mode 2 leaves the counters, the committed values and the
// best chi2 alone, so the tables follow the full evaluations.
void Cost_Function::operator()(int, int n, std::span<const float> x, std::span<float> fvec, int& iflag) {
  const int mode = iflag;
  if (mode == 0) {
    console << " => Iteration " << fmti("%4d", improvement_count) << "   Chi2 = " << fmt("%14.4f", current_chi2) << '\n';
    for (std::size_t k = 0; k < m.Refined.size(); ++k) {
      std::string name = "  ->  " + m.Refined[k].name;
      name.resize(std::max<std::size_t>(26, name.size()), ' ');
      console << name << fmt("%14.5f", new_values[k]) << '\n';
    }
    return;
  }
  if (mode != 1 && mode != 2) return;
  // After a failed first evaluation there is no fit to make.
  if (first_failed) {
    for (auto& r : fvec) r = 1e10f;
    iflag = -1;
    return;
  }
  (void)n;
  const bool first = evaluation_count == 0;
  new_values = Values_At(x);
  Apply_Refined_Values(m, e, new_values);
  const bool ok = Calculate(first, new_values);
  if (mode == 1)
    for (int l = 0; l < e.n_layers; ++l)
      if (e.l_exist_prob[l] < 1e-6)
        console << " => WARNING: Layer " << fmti("%2d", l + 1) << " does not occur in any significant quantity.\n";
  if (!ok) {
    console << " => Error calculating spectrum, please check the input parameters\n";
    if (first) {
      // Nothing to compare with: end the fit.
      first_failed = true;
      for (auto& r : fvec) r = 1e10f;
      iflag = -1;
      return;
    }
    // Residuals the driver must reject: the last good ones, ten times larger.
    for (std::size_t i = 0; i < fvec.size(); ++i) fvec[i] = i < last_good.size() ? 10.0f * last_good[i] : 1e10f;
    // With residuals ten times larger the sum of squares is a hundred times larger. The committed
    // values and last_good stay at the latest success, though a full evaluation is still counted.
    if (mode == 1) ++evaluation_count;
    return;
  }
  Calculate_Residuals(m, spectrum_, d, fvec, last);
  current_chi2 = last.chi2, current_r = last.rfactor;
  last_good.assign(fvec.begin(), fvec.end());
  if (mode != 1) return;
  ++evaluation_count;
  if (current_chi2 < best_chi2) {
    ++improvement_count;
    best_chi2 = current_chi2;
    const std::string dash = " " + std::string(96, '-') + "\n";
    listing << dash
            << "              Parameter Name           New_Value     Old_Value    Multiplier         Shift ParNum\n"
            << dash;
    for (std::size_t k = 0; k < m.Refined.size(); ++k) {
      const auto& r = m.Refined[k];
      std::string name = r.name;
      name.resize(std::max<std::size_t>(20, name.size()), ' ');
      const int p = r.number - 1;
      // The shift since the latest committed evaluation.
      const double shift = p < static_cast<int>(x.size()) && p < static_cast<int>(committed_x.size())
                               ? static_cast<double>(x[p]) - committed_x[static_cast<std::size_t>(p)]
                               : 0.0;
      const std::string line = " State(" + fmti("%3d", static_cast<int>(k + 1)) + "):  " + name +
                               fmt("%14.5f", new_values[k]) + fmt("%14.5f", committed[k]) +
                               fmt("%14.5f", r.multiplier) + fmt("%14.5f", shift) + fmti("%5d", r.number) + "\n";
      listing << line;
      if (nprint < 0) console << line;
    }
    const std::string line = " => Iteration " + fmti("%4d", improvement_count) + "   R-Factor = " +
                             fmt("%12.5f", current_r) + "   Chi2 = " + fmt("%12.5f", current_chi2) + "\n";
    console << line;
    listing << line;
  }
  // Moves on after each successful full evaluation, improved or not, so the old values in a table
  // are those of the previous such evaluation and not of the previous table. It must follow the
  // table, which prints both sets.
  committed = new_values;
  committed_x.assign(x.begin(), x.end());
}

}  // namespace Strafex_Control
