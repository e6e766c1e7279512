// The refinement run and the outputs written after every mode.
#include <cmath>
#include <cstdio>
#include <ostream>

#include "lib/refinement/optimization_lsq/optimization_lsq.h"
#include "platform/os.h"
#include "tools/stacking-faults/output/output.h"
#include "tools/stacking-faults/strafex.h"

namespace Strafex {

namespace {

namespace lsq = TELK_Optimization_LSQ;
using namespace Strafex_Control;

// Reports a failed write on the console stream and returns false, leaving it to the caller to
// clear Run_Ok. The streak loop below goes on with the next file after such a failure.
bool write_file(Run& run, const std::string& name, const std::string& text) {
  std::string error;
  if (platform::replace_file(name, text, &error)) return true;
  *run.out << " => ERROR writing " << name << ": " << error << '\n';
  return false;
}

}  // namespace

// The number s is the streak's place in the list, counted from 1 by the caller, and keeps two
// streaks with the same h and k apart: stem "run" with 1, 0 and 2 gives run_1_0_2.prf.
std::string Streak_Profile_Name(const std::string& stem, int h, int k, int s) {
  return stem + "_" + std::to_string(h) + "_" + std::to_string(k) + "_" + std::to_string(s) + ".prf";
}

// Fits the free parameters through Cost_Function, calculates the pattern once more at the final
// vector, and writes the profile and the new control file from that last calculation. The observed
// data must be loaded and the refined items built beforehand. Failures are reported through
// Run_Ok.
void Run_Refinement(Run& run) {
  auto& m = run.model;
  auto& e = run.engine;
  auto& out = *run.out;
  out << " => Start Levenberg-Marquardt refinement\n";
  const int n = m.Parameter_Count;
  lsq::LSQ_Conditions_Type c;
  c.Corrmax = m.corrmax, c.Maxfun = m.maxfun, c.Tol = static_cast<float>(m.tol), c.Nprint = m.nprint;
  c.Free_Count = n;
  lsq::LSQ_State_Vector_Type vs;
  vs.Param_Count = n;
  for (int p = 0; p < n; ++p) vs.Values[p] = static_cast<float>(m.Parameter_Value[p]), vs.Codes[p] = 1;
  // Tied entries share a number, so the last one in the list gives the parameter its name. Numbers
  // count from 1: number 3 fills Param_Names[2].
  for (const auto& r : m.Refined) vs.Param_Names[r.number - 1] = r.name;

  Cost_Function cost(m, e, run.observed, out, run.listing, run.Input_File, m.nprint);
  const int nobs = run.observed.pattern.npts;
  float chi2 = 0;
  std::string info;
  // With nothing free the driver only reports its improper input.
  lsq::LM_Dif([&](int mm, int nn, std::span<const float> x, std::span<float> f, int& flag) { cost(mm, nn, x, f, flag); },
              nobs, c, vs, chi2, info);
  if (!cost.first_failed) {
    lsq::Info_LSQ_LM_VS(chi2, out, c, vs);
    lsq::Info_LSQ_LM_VS(chi2, run.listing, c, vs);
    out << " => " << info << '\n';
    run.listing << " => " << info << '\n';
  }
  // The model at the final vector, and its profile.
  std::vector<float> x(vs.Values.begin(), vs.Values.begin() + n);
  // The driver's last call may have been a trial or derivative step away from the vector it
  // returned, so the model and engine are set again from that vector.
  const auto final_values = cost.Values_At(x);
  Apply_Refined_Values(m, e, final_values);
  // A zero evaluation_count means that no full evaluation has taken place, as can happen with
  // nothing free, and the engine still needs its first-time setup. After a failed first evaluation
  // nothing is calculated.
  bool ok = !cost.first_failed && cost.Calculate(cost.evaluation_count == 0, final_values);
  std::vector<float> residuals(static_cast<std::size_t>(nobs));
  if (ok) {
    Calculate_Residuals(m, cost.spectrum_, run.observed, residuals, cost.last);
    // An infinite or NaN statistic counts as no pattern, so this function then writes no files.
    ok = std::isfinite(cost.last.chi2) && std::isfinite(cost.last.rfactor);
  }
  if (!ok) {
    out << " => ERROR: the refinement gave no calculated pattern: no profile and no new control file written\n";
    run.Run_Ok = false;
    return;
  }
  // The results go back into the refined items after the checks above, so a failed run leaves
  // these starting values as they were.
  for (std::size_t k = 0; k < m.Refined.size(); ++k) m.Refined[k].value = final_values[k];
  for (int p = 0; p < n; ++p) m.Parameter_Value[p] = x[p];
  run.Phase_Percentages = cost.last.percentages;
  char buf[160];
  std::snprintf(buf, sizeof buf, " => Calculated patterns: %d", cost.calculations);
  run.listing << buf << '\n';
  std::snprintf(buf, sizeof buf, " => Final R-Factor = %12.5f   Chi2 = %12.5f", cost.last.rfactor, cost.last.chi2);
  out << buf << '\n';
  run.listing << buf << '\n';
  if (cost.last.bad_variance > 0) {
    std::snprintf(buf, sizeof buf, " => WARNING: %d points without a positive variance were weighted 1",
                  cost.last.bad_variance);
    out << buf << '\n';
    run.listing << buf << '\n';
  }

  const Strafex_Output::Bragg_List bragg = Strafex_Output::Average_Bragg_List(m, e, out);
  if (!m.Exp_Streak) {
    const std::string name = Output_File(run, ".prf");
    out << " => Writing the PRF file: " << name << '\n';
    if (!write_file(run, name,
                    Strafex_Output::Profile_File_Text(m, run.observed.pattern, run.observed, bragg, e.lambda, e.lambda2)))
      run.Run_Ok = false;
  } else {
    std::vector<Diffraction_Pattern> list;
    const int ns = static_cast<int>(m.Streak_File.size());
    // Cuts the joined pattern back into its streaks with the Streak_Points that Load_Observed_Data
    // kept when joining them.
    Split_Pattern(run.observed.pattern, list, ns, m.Streak_Points);
    const std::string stem = m.Replace_Files ? run.Base_Name : run.Output_Stem;
    for (int s = 0; s < ns; ++s) {
      const std::string name = Streak_Profile_Name(stem, m.h_streak[s], m.k_streak[s], s + 1);
      out << " => Writing the streak PRF file: " << name << '\n';
      if (!write_file(run, name, Strafex_Output::Profile_File_Text(m, list[s], run.observed, bragg, e.lambda, e.lambda2)))
        run.Run_Ok = false;
    }
  }
  if (!run.Run_Ok) {
    out << " => The output file .kwep cannot be created\n";
    return;
  }
  const std::string kwep = run.Base_Name + "_new.kwep";
  out << " => Writing the KWEP file: " << kwep << '\n';
  if (!Write_Kwep_File(m, kwep, out)) run.Run_Ok = false;
}

// The percentages come from a successful refinement; where the list is shorter than the number of
// phases, 0 is printed. Index 0 is the main phase and index j the background pattern j, so two
// background patterns use 0 to 2.
void Write_Closing_Outputs(Run& run) {
  auto& m = run.model;
  char buf[128];
  if (!m.Bgr_Pattern_File.empty()) {
    const auto& pc = run.Phase_Percentages;
    auto at = [&](std::size_t k) { return k < pc.size() ? pc[k] : 0.0; };
    std::snprintf(buf, sizeof buf, " => Percentage area of Main Phase: %8.3f %%", at(0));
    *run.out << buf << '\n';
    run.listing << buf << '\n';
    for (std::size_t j = 1; j <= m.Bgr_Pattern_File.size(); ++j) {
      std::snprintf(buf, sizeof buf, "        \"       \"    of Phase #%2d: %8.3f %%", static_cast<int>(j), at(j));
      *run.out << buf << '\n';
      run.listing << buf << '\n';
    }
  }
  if (m.Scene_Sequence) {
    *run.out << " => Writing YKVX and VESTA files of code: " << run.Base_Name << '\n';
    if (!Strafex_Output::Write_Stacked_Structure(m, run.engine, Output_File(run, ".ykvx"), Output_File(run, "_kwep.cif"),
                                                 Output_File(run, "_kwep.vesta"), *run.out))
      run.Run_Ok = false;
  }
}

}  // namespace Strafex
