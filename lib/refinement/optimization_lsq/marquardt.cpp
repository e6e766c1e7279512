// Marquardt fits by gradient expansion: drivers Marquardt_Fit_v1/v2 and
// their cycle routines Curfit_v1/v2.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/optimization_lsq/lsq_detail.h"
#include "lib/refinement/optimization_lsq/optimization_lsq.h"

namespace TELK_Optimization_LSQ {

namespace fio = fortran_io;
namespace mg = TELK_Math_General;

namespace {

// Fits a model by repeated damped least-squares steps. The driver checks the input, packs the
// refined parameters and calls one Curfit routine per cycle; both of these wrap the model in two
// callbacks and leave the numerical work to the shared function cycle. After each good cycle the
// driver applies the box limits, reports, and only then moves the new values into the state
// vector. On convergence it makes one more pass with almost no damping, which takes no step but
// renews the matrices and calculated values. The packed arrays, the working vector and the module
// matrices are shared between calls, so two fits must not overlap.
std::vector<float> Free_Param_Values;
std::vector<float> Free_Param_Sigmas;
LSQ_State_Vector_Type Working_Vector;

// ---- The cycle shared by both variants ------------------------------------------
// The variants differ in how a model evaluation reaches the parameters.
struct Cycle_Model {
  // Calculated values at the start point and the derivatives (n of them).
  std::function<void(int i, float& yc, std::span<float> dyda)> with_derivatives;
  // Calculated value at trial values b.
  std::function<void(int i, float& yc, std::span<const float> b)> at_trial;
};

// Views of the caller's arrays: cycle writes the calculated values, and under Weighting 1 also the
// weights, straight into them.
struct Cycle_Data {
  std::span<const float> y;
  std::span<float> w, yc;
  int nobs;
};

// j is 1-based. The arrays are enlarged first so that the name looked up below exists even if no
// driver has filled it.
void singular_message(int j) {
  detail::ensure_matrices(j);
  detail::set_error(" => Singular matrix!!, problem with parameter no.:" + fio::write_I(j, 5) + " -> " +
                    text::rtrim(Free_Names[j - 1]));
}

// Here nfree is the number of free parameters and is subtracted from nobs, unlike in Fchisq. The
// driver refuses nobs <= nfree, which keeps the divisor at 1 or more.
float weighted_chi2(const Cycle_Data& d, int nfree) {
  float s = 0.0f;
  for (int i = 0; i < d.nobs; ++i) {
    const float r = d.y[i] - d.yc[i];
    s += d.w[i] * r * r;
  }
  return s / static_cast<float>(d.nobs - nfree);
}

// One cycle on the free values a; b receives the last trial values and
// accepted tells whether they replaced a.
void cycle(const Cycle_Model& model, const Cycle_Data& d, const LSQ_Conditions_Type& c, std::span<float> a,
           std::span<float> sa, float& lambda, float& chi2, int& ifail, int& ntrials, std::vector<float>& b,
           bool& accepted, const std::function<void()>& before_trial) {
  // Builds the curvature matrix and gradient once at a, then tries steps with growing lambda until
  // chi2 no longer rises. Only the damped diagonal changes between trials, so the derivatives are
  // not evaluated again.
  const int n = c.Free_Count;
  ifail = 0;
  ntrials = 0;
  accepted = false;
  // From lambda 0.001 the 20th trial runs at about 1e16, so with more than 2000 observations the
  // trial count ends the cycle; with 40 trials the 1e20 limit on lambda is met first.
  const int max_trials = d.nobs <= 2000 ? 40 : 20;
  detail::ensure_matrices(n);
  // The whole matrix, also what earlier, larger fits left beyond n.
  for (int j = 0; j < Curvature_Matrix.rows(); ++j)
    for (int k = 0; k < Curvature_Matrix.cols(); ++k) Curvature_Matrix(j, k) = 0.0f;
  std::vector<float> beta(static_cast<std::size_t>(n), 0.0f), dyda(static_cast<std::size_t>(n), 0.0f);

  // Weights derived from yc are fixed in this pass and stay the same for all trials, so that
  // chisq1 and the trial chi2 are comparable.
  for (int i = 0; i < d.nobs; ++i) {
    model.with_derivatives(i, d.yc[i], dyda);
    // Only positive calculated values give weights (1/yc < 0 is no weight).
    if (c.Weighting == 1 && d.yc[i] > 0.0f) d.w[i] = 1.0f / d.yc[i];
    const float r = d.y[i] - d.yc[i];
    // Only the lower triangle is summed here; the loop after the observations mirrors it into the
    // upper one.
    for (int j = 0; j < n; ++j) {
      beta[j] += r * d.w[i] * dyda[j];
      for (int k = 0; k <= j; ++k) Curvature_Matrix(j, k) += d.w[i] * dyda[j] * dyda[k];
    }
  }
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < j; ++k) Curvature_Matrix(k, j) = Curvature_Matrix(j, k);
  // A diagonal near zero means that the parameter has no effect on the calculated values. It must
  // be caught before the scaling below, which divides by the square roots of these elements.
  for (int j = 0; j < n; ++j)
    if (Curvature_Matrix(j, j) < 1.0e-30f) {
      singular_message(j + 1);
      ifail = 2;
      return;
    }
  // Has to be taken before the first trial, because at_trial overwrites yc.
  const float chisq1 = weighted_chi2(d, n);
  // Starting b at a makes the pass without a step return the unchanged values.
  b.assign(a.begin(), a.begin() + n);

  for (int trial = 1;; ++trial) {
    ntrials = trial;
    // The matrix is scaled to a unit diagonal, which makes the damping independent of the units of
    // the parameters. It is rebuilt in each trial because lambda may have changed.
    Matrix<float> m(n, n), inv;
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k)
        m(j, k) = Curvature_Matrix(j, k) / std::sqrt(Curvature_Matrix(j, j) * Curvature_Matrix(k, k));
    // A small lambda leaves nearly the full Gauss-Newton step; a large one dominates the matrix
    // and gives a short step along the scaled gradient.
    for (int j = 0; j < n; ++j) m(j, j) = 1.0f + lambda;
    // Preset to true so that the inversion counts as failed unless it reports otherwise.
    bool singular = true;
    mg::Invert_Matrix(m, inv, singular);
    for (int j = 0; j < n && inv.rows() >= n; ++j)
      for (int k = 0; k < n; ++k) Correl(j, k) = inv(j, k);
    if (singular) {
      // The first near-zero diagonal element of the inverse names the suspect parameter; without
      // one, parameter 1 is named.
      int bad = 0;
      for (int j = 0; j < n && bad == 0; ++j)
        if (Correl(j, j) < 1.0e-20f) bad = j + 1;
      singular_message(bad == 0 ? 1 : bad);
      ifail = 2;
      return;
    }
    // The pass without damping: a and yc stay at the start point, chi2 is the one found there, and
    // accepted stays false while ifail is 0. The inverse just made still serves for the standard
    // deviations.
    if (lambda < 1.0e-20f) {
      chi2 = chisq1;
      break;
    }
    if (before_trial) before_trial();
    // Dividing by the square roots turns the inverse of the scaled matrix back into the inverse in
    // parameter units, which multiplied by the gradient beta gives the step.
    for (int j = 0; j < n; ++j) {
      float s = 0.0f;
      for (int k = 0; k < n; ++k)
        s += beta[k] * Correl(j, k) / std::sqrt(Curvature_Matrix(j, j) * Curvature_Matrix(k, k));
      b[j] = a[j] + s;
    }
    for (int i = 0; i < d.nobs; ++i) model.at_trial(i, d.yc[i], b);
    chi2 = weighted_chi2(d, n);
    // Tested before acceptance, so a trial at either limit ends the cycle with ifail 1 and leaves
    // a unchanged, whatever its chi2.
    if (trial == max_trials || lambda > 1.0e20f) {
      ifail = 1;
      break;
    }
    // An equal chi2 is accepted too. If chi2 is not a number the comparison is false, and the
    // trial is repeated with a larger lambda.
    if (chisq1 - chi2 >= 0.0f) {
      accepted = true;
      break;
    }
    lambda *= 10.0f;
  }
  // Undoes the scaling for the variances. For one parameter with curvature 4 and lambda 0 the
  // scaled inverse is 1 and sa is sqrt(1/4) = 0.5. No factor of chi2 enters.
  for (int j = 0; j < n; ++j) sa[j] = std::sqrt(std::fabs(Correl(j, j) / Curvature_Matrix(j, j)));
  if (accepted) std::copy(b.begin(), b.end(), a.begin());
  // The next cycle starts with less damping: 0.001 accepted at once gives 0.0001, while one
  // rejection raises it to 0.01 and it returns to 0.001. The returns with ifail 2 leave lambda as
  // it stood.
  lambda /= 10.0f;
}

// Indices (0-based) of the refined parameters in order of l.
std::vector<int> refined_indices(const LSQ_State_Vector_Type& vs, int np) {
  // Element k of the result is the state-vector index of packed free parameter k, which links the
  // packed arrays to the full ones.
  std::vector<int> r;
  for (int l = 0; l < np; ++l)
    if (vs.Codes[l] != 0) r.push_back(l);
  return r;
}

}  // namespace

void Curfit_v1(const Marquardt_Model_v1& model, std::span<const float> x, std::span<const float> y,
               std::span<float> w, int nobs, const LSQ_Conditions_Type& c, std::span<float> a, std::span<float> sa,
               float& lambda, std::span<float> yc, float& chi2, int& ifail, int& ntrials) {
  detail::guarded("Curfit_v1", [&] {
    // Set first so that an early return reads as a failure; cycle replaces it.
    ifail = 2;
    const int n = c.Free_Count;
    if (n < 1 || n > LSQ_Max_Params || static_cast<int>(a.size()) < n || static_cast<int>(sa.size()) < n ||
        nobs < 1 || static_cast<int>(x.size()) < nobs || static_cast<int>(y.size()) < nobs ||
        static_cast<int>(w.size()) < nobs || static_cast<int>(yc.size()) < nobs) {
      detail::set_error(" => Curfit_v1: improper sizes of the free parameters or observations");
      return;
    }
    Cycle_Model cm;
    // Variant 1 asks for derivatives by passing a span and omits them with a null pointer. The
    // model sees observation numbers from 1, while x is indexed from 0.
    cm.with_derivatives = [&](int i, float& ycalc, std::span<float> dyda) {
      std::span<float> dd = dyda;
      model(i + 1, x[i], ycalc, std::span<const float>(a.data(), static_cast<std::size_t>(n)), &dd);
    };
    cm.at_trial = [&](int i, float& ycalc, std::span<const float> b) { model(i + 1, x[i], ycalc, b, nullptr); };
    std::vector<float> b;
    bool accepted = false;
    cycle(cm, Cycle_Data{y, w, yc, nobs}, c, a, sa, lambda, chi2, ifail, ntrials, b, accepted, nullptr);
  });
}

void Curfit_v2(const Marquardt_Model_v2& model, LSQ_Data_Type& d, const LSQ_Conditions_Type& c,
               LSQ_State_Vector_Type& vs, float& lambda, float& chi2, int& ifail, int& ntrials) {
  detail::guarded("Curfit_v2", [&] {
    ifail = 2;
    const int n = c.Free_Count;
    const int np = detail::usable_param_count(vs);
    const int nobs = d.Nobs;
    if (np < 0 || n < 1 || nobs < 1 || static_cast<int>(d.X.size()) < nobs ||
        static_cast<int>(d.Y_Obs.size()) < nobs || static_cast<int>(d.Sigma.size()) < nobs ||
        static_cast<int>(d.Y_Calc.size()) < nobs) {
      detail::set_error(" => Curfit_v2: improper sizes of the parameter vector or observations");
      return;
    }
    // The packed arrays have Free_Count elements, so the nonzero codes must give just that many,
    // or the index k would not match between them.
    const std::vector<int> refined = refined_indices(vs, np);
    if (static_cast<int>(refined.size()) != n) {
      detail::set_error(" => Curfit_v2: the refinement codes do not give Free_Count parameters");
      return;
    }
    // The model works on this copy, so whatever it writes, derivatives included, does not reach
    // the caller's vector.
    Working_Vector = vs;
    std::vector<float> a(static_cast<std::size_t>(n)), sa(static_cast<std::size_t>(n), 0.0f);
    for (int k = 0; k < n; ++k) a[k] = vs.Values[refined[k]];
    Cycle_Model cm;
    cm.with_derivatives = [&](int i, float& ycalc, std::span<float> dyda) {
      model(i + 1, d.X[i], ycalc, Working_Vector, true);
      for (int k = 0; k < n; ++k) dyda[k] = Working_Vector.Derivatives[refined[k]];
    };
    cm.at_trial = [&](int i, float& ycalc, std::span<const float> b) {
      for (int k = 0; k < n; ++k) Working_Vector.Values[refined[k]] = b[k];
      model(i + 1, d.X[i], ycalc, Working_Vector, false);
    };
    // A rejected trial starts again from the caller's vector.
    auto before_trial = [&] { Working_Vector = vs; };
    std::vector<float> b;
    bool accepted = false;
    cycle(cm, Cycle_Data{d.Y_Obs, d.Sigma, d.Y_Calc, nobs}, c, a, sa, lambda, chi2, ifail, ntrials, b, accepted,
          before_trial);
    // With a singular matrix there may be no trial values, so the sigmas, new values and shifts
    // keep their former contents.
    if (ifail == 2) return;
    detail::ensure_cycle_arrays(np);
    int k = 0;
    // vs.Values is left alone here; the new values wait in New_Values until the driver has applied
    // the box limits. After ifail 1 they are those of the last trial, which was not accepted.
    for (int l = 0; l < np; ++l) {
      if (vs.Codes[l] == 0) {
        vs.Sigmas[l] = 0.0f;
        // Read from the working copy, so a value that the model itself changed on an unrefined
        // parameter is carried on.
        New_Values[l] = Working_Vector.Values[l];
        Value_Shifts[l] = 0.0f;
      } else {
        New_Values[l] = b[k];
        Value_Shifts[l] = b[k] - vs.Values[l];
        // The pass without a step is not accepted, so it leaves the sigmas of the last accepted
        // cycle in place.
        if (accepted) vs.Sigmas[l] = sa[k];
        ++k;
      }
    }
  });
}

namespace {

enum class Variant { V1, V2 };

// Sends progress lines to the caller's vector if there is one, otherwise to standard output.
// Existing elements are blanked at their own length and filled in order before new ones are
// appended.
struct Echo {
  std::vector<std::string>* text;
  std::size_t stored = 0;
  void start() {
    if (!text) return;
    for (auto& t : *text) t.assign(t.size(), ' ');
  }
  // Into the next element (cut or padded to its length), or to the screen.
  void line(const std::string& s, bool to_screen = true) {
    if (text) {
      if (stored < text->size()) {
        auto& e = (*text)[stored];
        e = e.empty() ? s : text::fit(s, e.size());
      } else {
        text->push_back(s);
      }
      ++stored;
    } else if (to_screen) {
      std::cout << text::rtrim(s) << '\n';
    }
  }
};

struct Fit_Data {
  std::span<const float> x, y;
  std::span<float> w, yc;
  int nobs;
};

// Driver shared by both variants; run_cycle makes one cycle on the caller's
// vector, recompute evaluates yc at the caller's values (variant 2 failure).
template <class Run, class Recompute>
void marquardt_driver(Variant var, const Fit_Data& fd, LSQ_Conditions_Type& c, LSQ_State_Vector_Type& vs,
                      std::ostream& lun, float& chi2, std::vector<std::string>* text, Run&& run_cycle,
                      Recompute&& recompute) {
  // A message left by an earlier fit would otherwise end up in this fit's
  // failure line.
  Err_LSQ = false;
  Err_LSQ_Mess.clear();
  c.Reached = false;
  // The huge starting chi2_prev keeps the first cycle from passing as converged, since there is no
  // earlier chi2 to compare with.
  float lambda = 0.001f, chi2_prev = 1.0e30f;
  lun << "\n -------------------------------------------------\n";
  lun << " => Marquardt Least Squares Fitting for " << fio::write_I(c.Maxfun, 3) << " cycles\n";
  lun << " -------------------------------------------------\n\n";
  lun << " => Number of observations   : " << fio::write_I(fd.nobs, 6) << '\n';

  const int np = detail::usable_param_count(vs);
  if (np < 0) {
    detail::set_error(" => Number of parameters outside 0 to 3000 in the Marquardt fit");
    lun << Err_LSQ_Mess << '\n';
    return;
  }
  const std::vector<int> refined = refined_indices(vs, np);
  const int nfree = static_cast<int>(refined.size());
  detail::ensure_matrices(nfree);
  detail::ensure_cycle_arrays(np);
  for (int k = 0; k < nfree; ++k) {
    const int l = refined[k];
    const int code = vs.Codes[l];
    // The code serves as an index into Free_Names for variant 1, so it has to lie within 1 to
    // nfree. Variant 2 uses the order of the parameters instead.
    if (var == Variant::V1 && (code < 1 || code > nfree)) {
      detail::set_error(" => Refinement codes of the Marquardt fit are not the positions 1 to the number of free "
                        "parameters");
      lun << Err_LSQ_Mess << '\n';
      return;
    }
    Free_Names[var == Variant::V1 ? code - 1 : k] = vs.Param_Names[l];
  }
  // The Curfit routines read Free_Count through the same conditions object, so it must be set
  // before the first cycle.
  c.Free_Count = nfree;
  lun << " => Number of free parameters: " << fio::write_I(nfree, 6) << '\n';
  if (fd.nobs <= nfree) {
    detail::set_error(" => The number of observations must be greater than the number of free parameters");
    lun << Err_LSQ_Mess << '\n';
    return;
  }
  lun << " => Range of variable X      : (" << fio::write_F(fd.x[0], 12, 4) << ","
      << fio::write_F(fd.x[fd.nobs - 1], 12, 4) << ")\n";
  Echo echo{text};
  echo.start();
  // At least one element is kept, even when nothing is refined; Curfit then rejects the fit with
  // ifail 2 in the first cycle.
  Free_Param_Values.assign(static_cast<std::size_t>(std::max(nfree, 1)), 0.0f);
  Free_Param_Sigmas.assign(static_cast<std::size_t>(std::max(nfree, 1)), 0.0f);

  // New values, shifts and sigmas of every parameter from the free arrays.
  auto fill_cycle_arrays = [&] {
    int k = 0;
    for (int l = 0; l < np; ++l) {
      if (vs.Codes[l] == 0) {
        vs.Sigmas[l] = 0.0f;
        New_Values[l] = vs.Values[l];
        Value_Shifts[l] = 0.0f;
      } else {
        New_Values[l] = Free_Param_Values[k];
        vs.Sigmas[l] = Free_Param_Sigmas[k];
        Value_Shifts[l] = New_Values[l] - vs.Values[l];
        ++k;
      }
    }
  };
  auto converged = [&](const std::string& line) {
    c.Reached = true;
    echo.line(line);
    lun << '\n' << line << "\n\n";
  };

  for (int cyc = 1; cyc <= c.Maxfun; ++cyc) {
    // Repacked in every cycle, because the state vector holds the values as finally adopted, after
    // any restoring by the box limits.
    for (int k = 0; k < nfree; ++k) Free_Param_Values[k] = vs.Values[refined[k]];
    int ifail = 0, ntrials = 0;
    run_cycle(lambda, chi2, ifail, ntrials);
    if (ifail != 0) {
      const std::string line = " => IFAIL /= 0 : " + fio::write_I(ifail, 3) + " " + text::rtrim(Err_LSQ_Mess);
      echo.line(line, ifail != 1);
      // A failed search for a better point counts as convergence if chi2 hardly differs from the
      // previous cycle. The limit of 0.001 is in per cent: 2.00001 after 2.00000 gives 0.0005 and
      // passes.
      if (std::fabs(chi2 - chi2_prev) * 100.0f / chi2 <= 0.001f && ifail == 1) {
        converged(" => Convergence reached! : Chi2(old)-Chi2(new) < 0.00001 * Chi2(old)");
        break;
      }
      if (var == Variant::V1) {
        echo.line(" => Marquardt convergence not reached (F-lambda increased too much, see output file).");
        lun << "\n => Marquardt convergence not reached (F-lambda increased too much).\n";
      } else {
        // The calculated values still belong to the rejected trial, so they and chi2 are brought
        // back to the values held in vs.
        chi2 = recompute();
        const std::string l2 = " => Marquardt convergence not reached! Cycle No.:" + fio::write_I(cyc, 5) +
                               "  Last Chi2 =" + fio::write_F(chi2, 14, 6) + "  Marquardt-Lambda: " +
                               fio::write_F(lambda, 14, 6) + "  Ntrials: " + fio::write_I(ntrials, 3);
        echo.line(l2);
        lun << '\n' << l2 << '\n';
      }
      lun << "    If Chi2 is reasonably low, you may have reached the minimum\n"
             "    within the precision of the machine.                       \n"
             "    Otherwise, look at the output file to search for the reason \n"
             "    of anomalous behaviour and try to start from new parameters\n\n";
      lun << "\n =>  Diagonal elements of LSQ-matrix before inversion\n\n";
      for (int j = 1; j <= nfree; ++j)
        lun << fio::write_A("    " + text::rtrim(Free_Names[j - 1]) + "  (", 30) << fio::write_I(j, 3) << ","
            << fio::write_I(j, 3) << ")" << fio::write_F(Curvature_Matrix(j - 1, j - 1), 16, 6) << '\n';
      break;
    }
    // Stricter than the test after ifail 1: 1e-4 per cent, or one part in a million. Leaving here
    // skips the copy into vs.Values at the end of the loop.
    if (std::fabs(chi2 - chi2_prev) * 100.0f / chi2 < 1.0e-4f) {
      converged(" => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)");
      break;
    }
    c.Reached = false;
    // Curfit_v2 has already filled these arrays; variant 1 returns only packed values and needs
    // them spread out before the box limits and the cycle table.
    if (var == Variant::V1) fill_cycle_arrays();
    if (c.Box_Constrained) {
      bool restored = false;
      if (var == Variant::V1) {
        Box_Constraints(Free_Param_Values, Free_Param_Sigmas, restored, c, vs);
      } else {
        // The packed copies are thrown away afterwards. For variant 2 the restoring takes effect
        // through New_Values and Value_Shifts, which Box_Constraints corrects as well.
        std::vector<float> packed(static_cast<std::size_t>(nfree)), dummy(static_cast<std::size_t>(nfree));
        for (int k = 0; k < nfree; ++k) packed[k] = New_Values[refined[k]];
        Box_Constraints(packed, dummy, restored, c, vs);
      }
      if (restored) {
        lun << "\n => Some parameters have been restored to their initial value \n"
            << "    because of local divergence (change > " << fio::write_I(fio::nint(c.Box_Percent), 2) << "%)\n"
            << "    Look at the above list for parameters having a '*'\n\n";
      }
    }
    echo.line(" => Cycle No.:" + fio::write_I(cyc, 5) + "  Chi2 =" + fio::write_F(chi2, 14, 6) +
              "  Marquardt-Lambda: " + fio::write_F(lambda, 14, 6) + "  Ntrials: " + fio::write_I(ntrials, 3));
    if (c.Maxfun <= 50) Output_Cyc(cyc, lun, chi2, vs);
    // Must come after Box_Constraints, which compares against and restores from the values at the
    // start of the cycle.
    for (int l = 0; l < np; ++l) vs.Values[l] = New_Values[l];
    chi2_prev = chi2;
  }

  // Both values are below the 1e-20 limit in cycle, so this pass makes no step and gives the
  // undamped inverse. The nonzero one, used when lambda had exceeded 10, reaches the report as
  // about 5e-22 after the division by 10. A fit that merely runs out of cycles skips this.
  if (c.Reached) {
    lambda = lambda <= 10.0f ? 0.0f : 5.0e-21f;
    int ifail = 0, ntrials = 0;
    run_cycle(lambda, chi2, ifail, ntrials);
    if (var == Variant::V1) {
      // Takes the plain names again, which removes the marks that Box_Constraints may have
      // appended.
      for (int k = 0; k < nfree; ++k) Free_Names[k] = vs.Param_Names[refined[k]];
      // Has to precede the copy into vs.Values, or every shift would come out as zero.
      fill_cycle_arrays();
      for (int k = 0; k < nfree; ++k) vs.Values[refined[k]] = Free_Param_Values[k];
    }
  }
  // Reached after failed cycles too, but not after the early returns for improper input.
  Info_LSQ_Output(chi2, lambda, fd.nobs, fd.x, fd.y, fd.yc, fd.w, lun, c, vs);
}

bool sizes_ok(int nobs, std::size_t x, std::size_t y, std::size_t w, std::size_t yc) {
  const auto n = static_cast<std::size_t>(nobs);
  return nobs >= 1 && x >= n && y >= n && w >= n && yc >= n;
}

}  // namespace

void Marquardt_Fit_v1(const Marquardt_Model_v1& model, std::span<const float> x, std::span<const float> y,
                      std::span<float> w, std::span<float> yc, int nobs, LSQ_Conditions_Type& c,
                      LSQ_State_Vector_Type& vs, std::ostream& lun, float& chi2, std::vector<std::string>* text) {
  detail::guarded("Marquardt_Fit_v1", [&] {
    if (!sizes_ok(nobs, x.size(), y.size(), w.size(), yc.size())) {
      detail::set_error(" => Marquardt_Fit_v1: fewer observations in the arrays than nobs");
      return;
    }
    // The packed arrays are turned into spans at each call, after the driver has sized them, so
    // the spans do not outlive a reallocation.
    auto run = [&](float& lambda, float& ch, int& ifail, int& ntrials) {
      Curfit_v1(model, x, y, w, nobs, c, Free_Param_Values, Free_Param_Sigmas, lambda, yc, ch, ifail, ntrials);
    };
    // The driver calls recompute only for variant 2, so the zero is just a placeholder to satisfy
    // the template.
    marquardt_driver(Variant::V1, Fit_Data{x, y, w, yc, nobs}, c, vs, lun, chi2, text, run, [] { return 0.0f; });
  });
}

void Marquardt_Fit_v2(const Marquardt_Model_v2& model, LSQ_Data_Type& d, LSQ_Conditions_Type& c,
                      LSQ_State_Vector_Type& vs, std::ostream& lun, float& chi2, std::vector<std::string>* text) {
  detail::guarded("Marquardt_Fit_v2", [&] {
    if (!sizes_ok(d.Nobs, d.X.size(), d.Y_Obs.size(), d.Sigma.size(), d.Y_Calc.size())) {
      detail::set_error(" => Marquardt_Fit_v2: fewer observations in the arrays than Nobs");
      return;
    }
    auto run = [&](float& lambda, float& ch, int& ifail, int& ntrials) {
      Curfit_v2(model, d, c, vs, lambda, ch, ifail, ntrials);
    };
    // Evaluates the model at the caller's vector without derivatives and forms the same reduced
    // chi2 as weighted_chi2. Sigma acts as the weight itself: it multiplies the squared residual
    // and is not inverted.
    auto recompute = [&] {
      for (int i = 0; i < d.Nobs; ++i) model(i + 1, d.X[i], d.Y_Calc[i], vs, false);
      float s = 0.0f;
      for (int i = 0; i < d.Nobs; ++i) {
        const float r = d.Y_Obs[i] - d.Y_Calc[i];
        s += d.Sigma[i] * r * r;
      }
      return s / static_cast<float>(d.Nobs - c.Free_Count);
    };
    marquardt_driver(Variant::V2, Fit_Data{d.X, d.Y_Obs, d.Sigma, d.Y_Calc, d.Nobs}, c, vs, lun, chi2, text, run,
                     recompute);
  });
}

}  // namespace TELK_Optimization_LSQ
