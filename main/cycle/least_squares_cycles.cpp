/*
 * Runs the refinement as a loop over cycles: hooks fill the normal equations, the loop forms Chi2,
 * solves for the shifts, lets the report hook apply them and tests for convergence. The matrix and
 * vector belong to the caller and are shared with the hooks; when single precision is too poor,
 * their terms are moved into double-precision sums before the solution. Failed hooks, divergence
 * and an unsolved system set Cycles_Failed and return early. Otherwise the last applied shifts are
 * followed by one more round of statistics and report with zero shifts, so that the final Chi2
 * belongs to the final values.
 */
#include "main/cycle/least_squares_cycles.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/cycle/normal_equations.h"
#include "main/kernels/magnetic_kernels.h"
#include "main/kernels/multipolar_kernel.h"
#include "main/model/control_model.h"

namespace Refinement_Cycle {

namespace {

void say(const Cycle_Hooks& h, const std::string& text) {
  if (h.screen) h.screen(text);
}

std::string value_line(const std::string& text, long long v) { return text + " " + std::to_string(v); }

// Only reports; the caller sets the failure flag and returns. The value listed as previous is the
// Chi2 of cycle 1, the reference of the divergence test, not that of the preceding cycle.
void strong_divergence(const Cycle_Hooks& h, std::ostream& listing, int c, float first, float now) {
  listing << fortran_io::format("(A,I3,/,A,/,A)",
                                {std::string(" ==> Strong DIVERGENCE!!, at cycle no.:"), static_cast<long long>(c),
                                 std::string("  -> Please, fix some parameters in order to determine the origin of "
                                             "divergence"),
                                 std::string("  -> Check wrong box constraints, 0-initial values, etc")})
          << '\n';
  listing << fortran_io::format("(A,E14.3)", {std::string(" => Chi2_Previous: "), first}) << '\n';
  listing << fortran_io::format("(A,E14.3)", {std::string(" => Chi2__Current: "), now}) << '\n';
  say(h, value_line("==> Strong DIVERGENCE!!, at cycle no.:", c));
  say(h, "==> Please, fix some parameters in order to determine the origin of divergence");
  say(h, "==> Check wrong box constraints, 0-initial values, etc");
  say(h, "Unrecoverable divergence!! ");
  say(h, "WARNING: Abnormal end, final calculations and writing...");
}

// After the profile pass: one warning per pattern and kind of negative
// width; true when any was given (the closing warning is then due).
bool width_warnings(const Cycle_Hooks& h, const std::vector<Pattern_Pass>& patterns) {
  bool any = false;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const auto& p = patterns[i];
    // A pattern without a positive number is named by its place in the list, counted from 1.
    const long long number = p.Number > 0 ? p.Number : static_cast<long long>(i + 1);
    for (const auto& [flag, kind] : {std::pair{p.Neg_G, "GAUSSIAN"}, std::pair{p.Neg_L, "LORENTZIAN"}}) {
      if (!flag) continue;
      say(h, value_line(std::string(" W A R N I N G: negative ") + kind + " FWHM somewhere in pattern:", number));
      say(h, " The program continue ... but check FWHM parameters next run!");
      any = true;
    }
  }
  return any;
}

void closing_width_warning(const Cycle_Hooks& h) {
  say(h, "Negative GAUSSIAN and/or LORENTZIAN FWHM detected ...");
  say(h, "Check the FWHM in the list of reflections given in the OUT file ...");
  say(h, "Restart, eventually, with new values of half-width parameters ...");
}

// Largest shift over (Eps x sigma); true when every one is at most 1.
bool shifts_converged(const Cycle_Settings& set, const Cycle_Hooks& h, const float* rjac, int ld, const float* vx) {
  int worst = -1;
  float best = 0.0f;
  for (int i = 0; i < set.N_Refined; ++i) {
    // The diagonal is read as a variance, so this must run after the solution. With Eps 0.1 and a
    // diagonal of 0.04 the limit is 0.1 x 0.2 = 0.02, and a shift of 0.03 gives 1.5: not
    // converged. The floor of 1e-7 avoids a division by zero.
    const float r = vx[i] / std::max(set.Eps * std::sqrt(std::fabs(rjac[i * ld + i])), 1e-7f);
    // A NaN fails every comparison, so after the first parameter it would be passed over and the
    // cycle could count as converged.
    if (std::isnan(r)) return false;
    if (worst < 0 || std::fabs(r) > best) {
      worst = i;
      best = std::fabs(r);
    }
  }
  // With no refined parameter worst stays -1, which counts as converged.
  if (worst < 0 || best <= 1.0f) return true;
  const std::string nm = set.NAMPAR && worst < static_cast<int>(set.NAMPAR->size()) ? text::strip((*set.NAMPAR)[worst]) : "";
  const float r = vx[worst] / std::max(set.Eps * std::sqrt(std::fabs(rjac[worst * ld + worst])), 1e-7f);
  say(h, " Conv. not yet reached -> [Max] Shift(" + nm + ")/(eps*Sigma)=" + fortran_io::write_F(r, 8, 2) + " abs> 1");
  return false;
}

// The double-precision normal equations of the cycles that need them.  The
// profile pass accumulates into them; what the constraint and restraint hooks
// add to RJAC and VX meanwhile is folded in before the matrix is shown or
// solved.
struct Double_Equations {
  // Once set it stays set: the later cycles accumulate in double precision from their first pass.
  bool on = false;
  int n = 0, ld = 0;
  float* rjac = nullptr;
  float* vx = nullptr;
  std::vector<double> a, b;
  std::vector<float> shown_a, shown_b;  // the single-precision image of the dumps
  std::size_t at(int i, int j) const { return static_cast<std::size_t>(i) * ld + j; }
  // Clears the sums and binds the accumulator to them. It is due before each double-precision
  // pass, or the equations of the previous cycle would be added to the new ones.
  void start(Normal_Matrix::Normal_Accumulator& acc) {
    a.assign(at(n, 0), 0.0);
    b.assign(static_cast<std::size_t>(n), 0.0);
    acc.Bind_Double(a.data(), ld, b.data());
  }
  // Moves the single-precision terms instead of copying them: because they are cleared, fold can
  // run after each constraint hook without counting a term twice. Only the upper triangle (j >= i)
  // is carried over.
  void fold() {
    if (!on) return;
    for (int i = 0; i < n; ++i) {
      b[i] += vx[i];
      vx[i] = 0.0f;
      for (int j = i; j < n; ++j) a[at(i, j)] += rjac[at(i, j)], rjac[at(i, j)] = 0.0f;
    }
  }
  // The matrix and vector the dumps show.
  const float* shown_matrix() {
    if (!on) return rjac;
    shown_a.assign(a.size(), 0.0f);
    shown_b.assign(b.begin(), b.end());
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) shown_a[at(i, j)] = static_cast<float>(a[at(i, j)]);
    return shown_a.data();
  }
  // In double precision the vector is filled by shown_matrix, which must be called first.
  const float* shown_vector() const { return on ? shown_b.data() : vx; }
};

// Rows lie ld apart, but only their first n columns are cleared.
void zero_equations(float* rjac, int ld, float* vx, int n) {
  for (int i = 0; i < n; ++i) {
    vx[i] = 0.0f;
    std::fill(rjac + static_cast<std::size_t>(i) * ld, rjac + static_cast<std::size_t>(i) * ld + n, 0.0f);
  }
}

// After a single-precision pass: where the matrix is ill-conditioned for
// single precision, the pass once more into the double-precision equations,
// which serve this cycle and the later ones.  A vanishing diagonal is a
// singular matrix in any precision: the solution reports it.  False when the
// repeated pass fails.
bool to_double_precision(int c, const Cycle_Hooks& h, Normal_Matrix::Normal_Accumulator& acc, Double_Equations& dp,
                         std::vector<Pattern_Pass>& patterns, std::ostream& listing) {
  // True here means that the cycle goes on with the equations it has, not that a switch was made.
  if (dp.on || dp.n < 2 || !h.profile || Normal_Equations::First_Vanishing_Diagonal(dp.rjac, dp.ld, dp.n) >= 0) return true;
  const double inflation = Normal_Equations::Largest_Variance_Inflation(dp.rjac, dp.ld, dp.n);
  // Written as a negation so that a NaN inflation also stays in single precision.
  if (!(inflation > Normal_Equations::Double_Precision_Inflation)) return true;
  dp.on = true;
  listing << fortran_io::format("(A,I5,A,E10.2,A)",
                                {std::string(" => Normal matrix ill-conditioned at cycle"), static_cast<long long>(c),
                                 std::string(" (largest variance inflation"), inflation,
                                 std::string("): accumulated and solved in double precision")})
          << '\n';
  // The sums of the first pass must go: fold would add them to those of the repeated pass and
  // count the observations twice.
  zero_equations(dp.rjac, dp.ld, dp.vx, dp.n);
  dp.start(acc);
  for (auto& p : patterns) p.Points_With_Peaks = 0, p.Neg_G = p.Neg_L = false;
  const bool ok = (h.repeat_profile ? h.repeat_profile : h.profile)(c, acc, patterns);
  acc.Flush();
  return ok;
}

}  // namespace

float Global_Chi2_Of(const std::vector<Pattern_Pass>& patterns, int n, float& weighted_total,
                     const std::function<void(const std::string&)>& warn) {
  float c = 0.0f;
  weighted_total = 0.0f;
  // The parameters are shared out evenly, by integer division: 10 parameters over 3 patterns take
  // 3 from each. A pattern with 103 points, W_PAT 0.5 and residual 200 then has 100 degrees of
  // freedom and adds 0.5 x 200 / 100 = 1 to Chi2.
  const int per = patterns.empty() ? n : n / static_cast<int>(patterns.size());
  for (const auto& p : patterns) {
    weighted_total += p.W_PAT * p.Residual;
    int dof = p.Points_With_Peaks - per;
    // One degree of freedom is the least allowed, so the division never meets zero or changes the
    // sign of the term.
    if (dof <= 0) {
      if (warn) warn(" => No degrees of freedom (points with peaks - parameters <= 0) in pattern: " + p.name);
      dof = 1;
    }
    c += p.W_PAT * p.Residual / static_cast<float>(dof);
  }
  return c;
}

Cycle_Outcome Least_Squares_Cycles(const Cycle_Settings& set, const Cycle_Hooks& hooks, std::vector<Pattern_Pass>& patterns,
                                   float* rjac, int ld, float* vx, std::ostream& listing) {
  Cycle_Outcome out;
  out.Initial_Chi2 = set.Initial_Chi2;
  const int n = set.N_Refined;
  std::vector<float> previous_shift(n, 0.0f);
  // The start value of 1e38 keeps the first cycle from passing the test on the change of Chi2, or
  // from being taken as a rise.
  float previous_chi2 = 1e38f, first_chi2 = 1e38f;
  int status = 0;
  bool width_warning = false;  // negative widths in the last profile pass
  Normal_Matrix::Normal_Accumulator acc(n, 1024, set.threads);
  acc.Bind(rjac, ld, vx);
  Double_Equations dp;
  dp.n = n, dp.ld = ld, dp.rjac = rjac, dp.vx = vx;
  int reported = 0;  // the last cycle whose report applied its shifts
  for (int c = 1; c <= set.NCY; ++c) {
    out.Current_Cycle = c;
    say(hooks, "   ");
    say(hooks, value_line(" ===================>>> CYCLE:", c));
    if (!set.Cycle_Headers.empty()) say(hooks, "   ");
    for (const auto& h : set.Cycle_Headers) say(hooks, h);
    zero_equations(rjac, ld, vx, n);
    if (dp.on) dp.start(acc);
    if (set.Profile_Pass) say(hooks, "Calculation of Yi for all points + Normal Matrix & Vector...");
    for (auto& p : patterns) p.Points_With_Peaks = 0, p.Neg_G = p.Neg_L = false;
    if (hooks.profile && !hooks.profile(c, acc, patterns)) {
      out.Cycles_Failed = 1;
      return out;
    }
    width_warning = width_warnings(hooks, patterns);
    // What the accumulator still holds must reach the matrix before its conditioning is examined
    // or it is solved.
    acc.Flush();
    // Leaves before any report, so reported stays 0 and the final statistics below are skipped as
    // well.
    if (set.Calculation_Only) break;
    if (!to_double_precision(c, hooks, acc, dp, patterns, listing)) {
      out.Cycles_Failed = 1;
      return out;
    }
    if (n > 0) say(hooks, " Solving L.S. equations...");
    if (hooks.statistics) hooks.statistics(c, status, patterns);
    const float chi2 = Global_Chi2_Of(patterns, n, out.Weighted_Residual_Total, hooks.screen);
    out.Global_Chi2 = chi2;
    // This Chi2 belongs to the values the cycle started from, before its own shifts. On a tie the
    // earlier cycle is kept.
    if (out.Best_Cycle == 0 || chi2 < out.Best_Chi2) out.Best_Chi2 = chi2, out.Best_Cycle = c;
    if (c == 1) {
      first_chi2 = chi2;
      // A given starting Chi2 below 1e-4 counts as not set.
      if (out.Initial_Chi2 < 1e-4f) out.Initial_Chi2 = chi2;
    }
    // A NaN Chi2 can pass no test: it is the strongest divergence.
    if (std::isnan(chi2) || std::isinf(chi2) || (c > 1 && chi2 > 5000.0f * first_chi2)) {
      strong_divergence(hooks, listing, c, first_chi2, chi2);
      out.Cycles_Failed = 1;
      return out;
    }
    if (hooks.soft_constraints) hooks.soft_constraints(chi2);
    // The hook adds its terms to the single-precision arrays; folding now lets the dump below
    // include them.
    dp.fold();
    // Mat 3: the equations before the linear restraints and before the inversion.
    const auto matrix_dump = [&](const std::string& head) {
      listing << fortran_io::format("(/,A,I5,/)", {head, static_cast<long long>(c)}) << '\n';
      // Called in a statement of its own because the order in which function arguments are
      // evaluated is unspecified, and shown_vector relies on this call.
      const float* shown = dp.shown_matrix();  // fills the vector shown too
      Normal_Equations::Write_Matrix_Dump(listing, shown, ld, dp.shown_vector(), n);
    };
    if (set.Mat == 3) {
      const std::string head = " => LSQ matrix and vector before applying restraints and inversion at cycle:";
      matrix_dump(head);
      say(hooks, fortran_io::format("(A,I5)", {head, static_cast<long long>(c)}));
    }
    if (hooks.linear_restraints) hooks.linear_restraints(chi2);
    // Second fold of the cycle, for the terms of the linear restraints; without it a
    // double-precision solution would miss them.
    dp.fold();
    if (set.Mat == 3) matrix_dump(" => LSQ matrix and vector before inversion at cycle:");
    if (set.Mat == 2) {
      listing << fortran_io::format("(/,A,I5,/)", {std::string(" => Diagonal of LSQ matrix before inversion at cycle:"),
                                                   static_cast<long long>(c)})
              << '\n';
      Normal_Equations::Write_Diagonal_Dump(listing, dp.shown_matrix(), ld, n);
    }
    // previous_shift lives outside the loop, so the solver is handed the same vector in every
    // cycle.
    Normal_Equations::Solution_Input in{n, rjac, ld, vx, set.NAMPAR, chi2, &previous_shift};
    if (dp.on) in.rjac_dp = dp.a.data(), in.vx_dp = dp.b.data();
    const auto solved = Normal_Equations::Solve_Cycle(in, listing, hooks.screen ? hooks.screen : [](const std::string&) {});
    if (solved != Normal_Equations::Solution_Status::Solved) {
      out.Cycles_Failed = 1;
      // Only a singular pivot asks for the whole program to stop; other failed solutions just end
      // the cycles.
      out.Program_Stop = solved == Normal_Equations::Solution_Status::Singular_Pivot;
      return out;
    }
    // Checked before the report hook, which applies the shifts, so that a NaN or infinite shift
    // cannot reach the parameters.
    for (int i = 0; i < n; ++i)
      if (std::isnan(vx[i]) || std::isinf(vx[i])) {
        strong_divergence(hooks, listing, c, first_chi2, chi2);
        out.Cycles_Failed = 1;
        return out;
      }
    if (hooks.stop_request && !hooks.stop_request(out.Current_Cycle)) {
      out.Cycles_Failed = 1;
      return out;
    }
    say(hooks, value_line(" Writing results for cycle", c));
    if (hooks.report && !hooks.report(c, status)) {
      out.Cycles_Failed = 1;
      return out;
    }
    reported = c;
    // The loop began with c <= NCY and Current_Cycle equal to c, so this holds only if a hook has
    // changed one of them meanwhile. The shifts of this cycle are already applied, and the final
    // statistics after the loop still run.
    if (set.NCY < out.Current_Cycle) {
      say(hooks, value_line(" Termination forced by user at cycle", c));
      say(hooks, " The program proceeds with final calculations");
      break;
    }
    bool converged;
    if (!set.Shift_Convergence_Test) {
      const float d = previous_chi2 - chi2;
      previous_chi2 = chi2;
      // A rise as small as the limit also converges: from 2.5000 to 2.5005 the difference is
      // -0.0005.
      converged = std::fabs(d) <= 0.001f;
    } else {
      // With Dum 2 a Chi2 that merely stays equal already counts as divergence. The shifts of this
      // cycle have been applied by then.
      if (set.Dum == 2 && previous_chi2 - chi2 <= 0.0f) {
        say(hooks, value_line(" STOP at cycle", c));
        say(hooks, " because of divergence");
        say(hooks, " STOP because of divergence");
        out.Cycles_Failed = 1;
        out.Program_Stop = true;
        return out;
      }
      if (set.Dum == 2) previous_chi2 = chi2;
      converged = shifts_converged(set, hooks, rjac, ld, vx);
    }
    if (converged) {
      // The shifts were applied by the report above; zeroing them keeps the second report from
      // applying them again.
      std::fill(vx, vx + n, 0.0f);
      status = Converged_Status;
      out.Converged = true;
      out.Current_Cycle = set.NCY;
      if (hooks.statistics) hooks.statistics(c, status, patterns);
      out.Global_Chi2 = Global_Chi2_Of(patterns, n, out.Weighted_Residual_Total, nullptr);
      // A failure here does not return at once, but it silences the warning below, which needs
      // Cycles_Failed to be 0.
      if (hooks.report && !hooks.report(c, status)) out.Cycles_Failed = 1;
      const std::string worse = Worse_Final_Warning(out);
      if (!worse.empty()) {
        say(hooks, worse);
        listing << '\n' << worse << '\n';
      }
      break;
    }
  }
  // The last shifts are applied: the final statistics and Chi2 are those of
  // the values the final output writes, not of the pass before the shifts.
  if (reported > 0 && !out.Converged) {
    // Reached when the cycles run out or the user ends them; a converged run has already done the
    // same steps inside the loop. The shifts are zeroed first so that this report adds nothing to
    // the parameters.
    std::fill(vx, vx + n, 0.0f);
    if (hooks.statistics) hooks.statistics(reported, Final_Status, patterns);
    out.Global_Chi2 = Global_Chi2_Of(patterns, n, out.Weighted_Residual_Total, nullptr);
    if (hooks.report && !hooks.report(reported, Final_Status)) {
      out.Cycles_Failed = 1;
      return out;
    }
  }
  // Reflects the last profile pass alone: negative widths that later cycles cured give no closing
  // warning.
  if (width_warning) closing_width_warning(hooks);
  say(hooks, "Normal end, final calculations and writing...");
  return out;
}

// Compares the final Chi2 with the lowest one seen during the cycles. The result is empty unless
// the run converged without failure and the final value exceeds the best by more than the factor
// Worse_Final_Chi2.
std::string Worse_Final_Warning(const Cycle_Outcome& out) {
  if (!out.Converged || out.Cycles_Failed != 0 || out.Best_Cycle < 1 || !(out.Global_Chi2 > Worse_Final_Chi2 * out.Best_Chi2))
    return {};
  return " => W A R N I N G: the final Chi2" + fortran_io::write_G(out.Global_Chi2, 12, 4) + " is above the Chi2 of cycle" +
         fortran_io::write_I(out.Best_Cycle, 4) + fortran_io::write_G(out.Best_Chi2, 12, 4) +
         ": the final values are not the best ones reached";
}

// Describes the first phase whose type needs a magnetic kernel that is not available and that is
// not a flipping-ratio phase; an empty string means that none is refused.
std::string Refused_Feature(const Run_Model::Control_File_Model& m) {
  for (int n = 1; n <= m.Phase_Count(); ++n) {
    const auto& ph = m.Phase(n);
    // The sign is dropped for types 1, 5, 10 and 15 but matters for 6: Jbt -10 is tested like 10,
    // while of 6 and -6 only -6 is tested.
    const int jbt = std::abs(ph.Jbt);
    if ((jbt == 1 || jbt == 5 || jbt == 10 || jbt == 15 || ph.Jbt == -6) && !Structure_Kernels::Magnetic_Kernel_Available(ph) &&
        !Structure_Kernels::Flipping_Phase(m, n))
      return "phase " + std::to_string(n) + " (Jbt " + std::to_string(ph.Jbt) + ", Isy " + std::to_string(ph.Isy) + ")";
  }
  return {};
}

}  // namespace Refinement_Cycle
