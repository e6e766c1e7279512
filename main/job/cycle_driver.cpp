#include "main/job/cycle_driver.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/codes/parameter_names.h"
#include "main/cycle/background.h"
#include "main/cycle/profile_routine.h"
#include "main/cycle/profile_tof.h"
#include "main/cycle/restraints.h"
#include "main/job/job.h"
#include "main/kernels/magnetic_kernels.h"
#include "main/outputs/final_outputs.h"
#include "main/outputs/magnetic_files.h"
#include "main/search/configuration_search.h"
#include "main/setup/rigid_body_report.h"
#include "platform/os.h"

namespace Cycle_Driver {

namespace RC = Refinement_Cycle;

namespace {

void say(const Cycle_Run& run, const std::string& text) {
  if (run.Screen) run.Screen(text);
}

bool final_report(const Control_File_Model& m, int cycle, int status) {
  return status == RC::Converged_Status || cycle >= m.NCY;
}

// N of both point sets: the points outside the excluded regions, and those
// of them a reflection reaches.
void count_points(const Point_Columns& c, Cycle_Statistics::Pattern_Statistics& s) {
  const auto excl = Cycle_Statistics::Excluded_Points(c.points);
  s.All_Points.N = s.Bragg_Points.N = 0;
  for (std::size_t i = 0; i < excl.size(); ++i) {
    if (excl[i] || c.kr[i] < 0) continue;
    ++s.All_Points.N;
    if (c.kr[i] > 0) ++s.Bragg_Points.N;
  }
}

}  // namespace

RC::Cycle_Settings Settings_From_Model(const Control_File_Model& m) {
  RC::Cycle_Settings set;
  set.NCY = m.NCY;
  set.N_Refined = m.N_Refined;
  set.Eps = m.Eps;
  set.Dum = m.Dum == 2 && !m.Divergence_Stop ? 0 : m.Dum;
  // Profile matching with a constant scale converges on Chi2, not on shifts.
  set.Shift_Convergence_Test = m.Divergence_Stop;
  set.Mat = m.Mat;
  const int job = m.Pattern_Count() > 0 ? std::abs(m.Pattern(1).Job) : 0;
  set.Calculation_Only = job >= 2 && job != 4;
  set.Profile_Pass = m.Cry == 0;
  set.Initial_Chi2 = m.Initial_Chi2;
  set.NAMPAR = &m.Arrays.NAMPAR;
  set.Cycle_Headers.push_back("Control file *.pcr: " + text::rtrim(m.Job_Code));
  for (int k = 1; k <= m.Npatt && k <= m.Pattern_Count(); ++k) {
    const auto& p = m.Pattern(k);
    if (p.Pat_Flag != 0)
      set.Cycle_Headers.push_back("Pattern: " + fortran_io::write_I(k, 3) + "  " + text::rtrim(p.Dat_Name) + text::rtrim(p.Dat_Ext));
  }
  return set;
}

std::string Integrated_Pass_Line(const Control_File_Model& m, int k) {
  if (m.Cry == 4)
    return m.In_Pattern(1, k).itypd == 2 ? " Simulation of flipping ratios" : " Simulation of single crystal intensities";
  return m.No_Npatt_Line ? " Calculation of Integrated intensities/Flipping ratios + Normal Matrix & vector..." : std::string();
}

std::string Refusal(const Control_File_Model& m) {
  // A purely magnetic phase whose group comes from a symbol has no magnetic
  // matrices, so its moments cannot be carried to the other sites.
  for (int n = 1; n <= m.Phase_Count(); ++n)
    if (std::abs(m.Phase(n).Jbt) == 1 && m.Phase(n).Isy == 0)
      return " Phase " + std::to_string(n) +
             " is magnetic but its operators come from the space-group symbol (Isy 0), which gives no magnetic"
             " matrices: give the operators with their magnetic matrices (Isy 1 or -1) or a Shubnikov group (Isy 2)";
  const std::string f = RC::Refused_Feature(m);
  if (!f.empty()) return " No magnetic structure-factor calculation takes " + f + ": give its moments by magnetic matrices (Isy -1)";
  return {};
}

void Pattern_Point_Columns(const Control_File_Model& m, int k, const Profile_Cw::Pattern_Work& w, Point_Columns& c) {
  const auto& p = m.Pattern(k);
  const int n = std::min({p.NPTS, static_cast<int>(p.Y.size()), static_cast<int>(p.YC.size()), static_cast<int>(p.VAR.size())});
  c.bk.resize(static_cast<std::size_t>(std::max(0, n)));
  c.kr.assign(static_cast<std::size_t>(std::max(0, n)), 0);
  for (int i = 1; i <= n; ++i) {
    const auto q = static_cast<std::size_t>(i - 1);
    c.bk[q] = Background_Model::Background_At_Point(m, i, k);
    if (q < w.Excluded.size() && w.Excluded[q]) c.kr[q] = -1;
    else if (q < w.First.size() && q < w.Last.size() && w.First[q] <= w.Last[q]) c.kr[q] = 1;
  }
  auto& pts = c.points;
  const auto N = static_cast<std::size_t>(std::max(0, n));
  pts.y = std::span<const float>(p.Y.data(), N);
  pts.yc = std::span<const float>(p.YC.data(), N);
  pts.var = std::span<const float>(p.VAR.data(), N);
  pts.bk = c.bk;
  pts.kr = c.kr;
  pts.max_reflx = -1;
  pts.excl_low = p.Excl_Low;
  pts.excl_high = p.Excl_High;
  pts.equal_step = p.Const_Step != 0;
  pts.thmin = p.Thmin;
  pts.step = p.Step;
  pts.txv = std::span<const float>(p.TXV.data(), std::min(N, p.TXV.size()));
}

bool Pattern_Cycle_Statistics(const Control_File_Model& m, int k, const Profile_Cw::Pattern_Work& w, int p_prime,
                              Cycle_Statistics::Pattern_Statistics& s) {
  Point_Columns c;
  Pattern_Point_Columns(m, k, w, c);
  Cycle_Statistics::Scor_Factor(s, c.points, false);
  count_points(c, s);
  return Cycle_Statistics::Compute_Pattern_Statistics(s, p_prime);
}

bool Report_Cycle(Control_File_Model& m, Cycle_Run& run, int cycle, int status, float chi2) {
  if (m.Main_Error) {
    run.Stop_Text = m.Main_Error_Mess;
    return false;
  }
  auto& state = run.Report;
  state.RJAC = m.Arrays.RJAC.data();
  state.ld = run.ld;
  state.VX = m.Arrays.VX.data();
  state.Global_Chi2 = chi2;
  state.Weighted_Residual_Total = run.Weighted_Residual_Total;
  state.Statistics = &run.Statistics;
  state.Work = &run.Work;
  state.Listing = run.Listing;
  state.Summary = run.Summary;
  state.Rpa = run.Rpa;
  for (int k : run.Active) {
    if (!Integrated_Cycle::Has_Integrated_Phases(m, k)) continue;
    Integrated_Cycle::Screen_Agreement(m, k, run.Message_Value);
    if (run.Listing) Integrated_Cycle::Write_Agreement(m, k, *run.Listing);
  }
  if (final_report(m, cycle, status))
    for (int k : run.Active) {
      if (Integrated_Cycle::Is_Integrated(m, k)) continue;
      Point_Columns c;
      Pattern_Point_Columns(m, k, run.Work[static_cast<std::size_t>(k - 1)], c);
      auto& s = run.Statistics[static_cast<std::size_t>(k - 1)];
      Cycle_Statistics::Scor_Factor(s, c.points, true, run.Listing, run.Summary);
      count_points(c, s);
    }
  // The final report after a last cycle without convergence shifts nothing:
  // the final list keeps the values, deviations and shifts of the last cycle.
  std::vector<float> kept[3];
  auto& a = m.Arrays;
  if (status == RC::Final_Status) kept[0] = a.VALX, kept[1] = a.SVALX, kept[2] = a.DVX;
  const bool reported = Cycle_Report::Write_Cycle_Results(m, state, cycle, status);
  if (status == RC::Final_Status) a.VALX = kept[0], a.SVALX = kept[1], a.DVX = kept[2];
  if (!reported) {
    run.Stop_Text = state.Error.empty() ? std::string(" The cycle report cannot go on") : state.Error;
    return false;
  }
  if (run.Listing) run.Listing->flush();
  return true;
}

namespace {

// The run arrays the cycles fill, sized for n refined parameters.
void size_run_arrays(Control_File_Model& m, Cycle_Run& run, int n) {
  auto& a = m.Arrays;
  run.ld = std::max(1, std::max(n, m.Dims.MaxPARAM));
  const auto need = static_cast<std::size_t>(run.ld) * static_cast<std::size_t>(std::max(1, n));
  if (a.RJAC.size() < need) a.RJAC.resize(need, 0.0f);
  if (a.VX.size() < static_cast<std::size_t>(n)) a.VX.resize(static_cast<std::size_t>(n), 0.0f);
  if (a.DVX.size() < static_cast<std::size_t>(n)) a.DVX.resize(static_cast<std::size_t>(n), 0.0f);
  for (auto* v : {&a.VALX, &a.SVALX})
    if (v->size() < static_cast<std::size_t>(n) + 1) v->resize(static_cast<std::size_t>(n) + 1, 0.0f);
  const auto P = static_cast<std::size_t>(m.Pattern_Count());
  run.Work.assign(P, {});
  run.Integrated.assign(P, {});
  run.Statistics.assign(P, {});
}

// The patterns that take part, in order: their numbers in run.Active and
// one pass record each.
std::vector<RC::Pattern_Pass> active_passes(const Control_File_Model& m, Cycle_Run& run) {
  run.Active.clear();
  std::vector<RC::Pattern_Pass> passes;
  for (int k = 1; k <= m.Npatt && k <= m.Pattern_Count(); ++k) {
    const auto& p = m.Pattern(k);
    if (p.Pat_Flag == 0) continue;
    run.Active.push_back(k);
    RC::Pattern_Pass pass;
    pass.W_PAT = p.W_PAT;
    pass.Number = k;
    pass.name = text::rtrim(p.Dat_Name) + text::rtrim(p.Dat_Ext);
    passes.push_back(pass);
  }
  return passes;
}

// The steps the cycles call back, over one run's model and state.
struct Cycle_Steps {
  Control_File_Model& m;
  Cycle_Run& run;
  const Report_Function& report;
  const std::function<bool(int& current_cycle)>& between;
  std::vector<RC::Pattern_Pass>& passes;
  int n = 0;
  bool forced_end = false, stopping = false;

  // The profile pass of every active pattern (quiet: the pass repeated in
  // double precision, without its lines).
  bool profile_pass(int c, Normal_Matrix::Normal_Accumulator& acc, std::vector<RC::Pattern_Pass>& pats, bool quiet) {
    run.Cycles_Begun = true;
    // The set-up reported the groups of the first cycle.
    if (c > 1 && !quiet) Prelim_Setup::Report_Rigid_Body_Cycle(m, c, m.NCY);
    if (!quiet)
      for (int n = 1; n <= m.Nph && n <= m.Phase_Count(); ++n)
        if (std::abs(m.Phase(n).Jbt) == 5) Structure_Kernels::Conical_Cycle_Start(m, n, run.Listing);
    // The first cycle's magnetic-domain contributions of patterns with Hkl 10.
    std::string domain_file;
    for (std::size_t i = 0; i < run.Active.size(); ++i) {
      const int k = run.Active[i];
      const bool dump = c == 1 && !quiet && m.Pattern(k).Hkl == 10;
      // Phases observed through their intensity files: their observations
      // go to the same normal equations as the profile's points.
      int observations = 0;
      auto& iw = run.Integrated[static_cast<std::size_t>(k - 1)];
      iw.Domain_Rows.clear();
      if (Integrated_Cycle::Has_Integrated_Phases(m, k)) {
        if (const auto line = Integrated_Pass_Line(m, k); !quiet && !line.empty()) say(run, line);
        // The simulation of intensities (not of flipping ratios).
        if (m.In_Pattern(1, k).itypd != 2)
          if (const long long pairs = Integrated_Cycle::Simulation_Pairs_Above_Limit(m, k); pairs > 0) {
            if (run.Message_Value)
              run.Message_Value("W A R N I N G: Number of atoms x Reflections too big!: NATM x NREF =",
                                static_cast<int>(std::min<long long>(pairs, 2147483647)), 0.0f, 1);
            run.Stop_Text = " To overcome this problem increase MaxPOINT above NATM x NREF in zandrovi.dim";
            return false;
          }
        iw.Dump_Domains = dump;
        Integrated_Cycle::Integrated_Pass(m, k, &acc, acc.Parameters(), iw);
        iw.Dump_Domains = false;
        if (!iw.Warning.empty() && !quiet) say(run, iw.Warning);
        if (iw.Spectrum_Outside && !quiet) say(run, "  Error in Incident_Spectrum_Interpolate");
        if (m.Main_Error) {
          run.Stop_Text = m.Main_Error_Mess;
          return false;
        }
        observations = iw.Used;
      }
      if (dump)
        for (int n = 1; n <= m.Phase_Count(); ++n)
          if (m.Phase(n).Dom_Set > 0 && m.In_Pattern(n, k).Phase_Contrib != 0)
            domain_file += Final_Outputs::Domain_Contributions_Block(m, n, iw.Domain_Rows);
      if (Integrated_Cycle::Is_Integrated(m, k)) {
        pats[i].Points_With_Peaks = observations;
        continue;
      }
      auto& w = run.Work[static_cast<std::size_t>(k - 1)];
      if (!quiet && run.Message_Value) run.Message_Value("Calculation for pattern:", k, 0.0f, 1);
      Profile_Routine::Use_Mode_Setup(m, k, w);
      Profile_Cw::Profile_Pass_Cw(m, k, acc, w, quiet ? nullptr : run.Listing);
      if (m.Main_Error) {
        run.Stop_Text = m.Main_Error_Mess;
        return false;
      }
      pats[i].Points_With_Peaks = w.Points_With_Peaks + observations;
      pats[i].Neg_G = w.Neg_G, pats[i].Neg_L = w.Neg_L;
    }
    if (!domain_file.empty()) {
      const std::string name = text::rtrim(m.Job_Code) + "_mdom.hkl";
      std::string error;
      if (!platform::replace_file(name, domain_file, &error)) {
        run.Stop_Text = " Cannot write the file " + name + ": " + error;
        return false;
      }
    }
    return true;
  }

  // The statistics of one pattern of intensity data (or of the intensity
  // phases beside a profile): its residual and observations; true when
  // the pattern has no profile.
  bool integrated_statistics(int k, bool again, int p_prime, RC::Pattern_Pass& pat, double& residual, int& observations) {
    auto& iw = run.Integrated[static_cast<std::size_t>(k - 1)];
    if (again) Integrated_Cycle::Integrated_Pass(m, k, nullptr, 0, iw);
    Integrated_Cycle::Agreement_Sums(m, k, iw);
    // The observations' weights carry the pattern weight; the global Chi2 applies it once.
    const float wpat = Integrated_Cycle::Observation_Pattern_Weight(m, k);
    const double unweighted = iw.Residual / (wpat > 0.0f ? wpat : 1.0f);
    const float chi2 = static_cast<float>(unweighted / std::max(1, iw.Used - p_prime));
    for (int ph = 1; ph <= m.Phase_Count(); ++ph)
      if (Integrated_Cycle::Integrated_Phase(m, k, ph) && m.In_Pattern(ph, k).Rmuc > 0.9f && chi2 > 0.0f)
        m.In_Pattern(ph, k).Int_Set.Variance_Scale *= chi2;
    if (Integrated_Cycle::Is_Integrated(m, k)) {
      m.Pattern(k).Chi2 = chi2;
      pat.Residual = static_cast<float>(unweighted);
      pat.Points_With_Peaks = iw.Used;
      return true;
    }
    residual = unweighted, observations = iw.Used;  // beside the profile's residual
    return false;
  }

  void statistics(int c, int status, std::vector<RC::Pattern_Pass>& pats) {
    // Converged early: the pass below stands for the last cycle's.
    if (status == RC::Converged_Status && c < m.NCY) Prelim_Setup::Report_Rigid_Body_Cycle(m, m.NCY, m.NCY);
    const bool again = status == RC::Converged_Status || status == RC::Final_Status;
    const int p_prime = Cycle_Statistics::Parameters_Per_Pattern(n, static_cast<int>(run.Active.size()));
    for (std::size_t i = 0; i < run.Active.size(); ++i) {
      const int k = run.Active[i];
      auto& s = run.Statistics[static_cast<std::size_t>(k - 1)];
      double residual = 0.0;
      int observations = 0;
      if (Integrated_Cycle::Has_Integrated_Phases(m, k) &&
          integrated_statistics(k, again, p_prime, pats[i], residual, observations))
        continue;
      // The final report and the final output describe the refined values:
      // one more pass (values only) after the last shifts.
      if (again) {
        std::vector<double> none, none_vx;
        Profile_Cw::Profile_Pass_Cw(m, k, 0, none, none_vx, run.Work[static_cast<std::size_t>(k - 1)], nullptr);
        if (m.Main_Error) return;
      }
      Pattern_Cycle_Statistics(m, k, run.Work[static_cast<std::size_t>(k - 1)], p_prime, s);
      m.Pattern(k).Chi2 = s.All_Points.Chi2;
      // The Chi2 minimised: the profile's points and the intensity phases' observations.
      pats[i].Residual = s.Bragg_Points.Residual + static_cast<float>(residual);
      pats[i].Points_With_Peaks = s.Bragg_Points.N + observations;
    }
  }

  bool stop_request(int& current) {
    const int c = current;
    const bool go_on = between(current);
    forced_end = current > m.NCY;
    if (go_on) {
      // A finish request: the listing and the summary say where the user ended the cycles.
      if (forced_end) {
        const std::string line = " => Termination forced by user at cycle" + fortran_io::write_I(c, 5);
        if (run.Summary) *run.Summary << '\n' << line << '\n';
        if (run.Listing) *run.Listing << '\n' << line << '\n';
      }
      return true;
    }
    // Stopped: this cycle's results stand as the run's last ones.
    const std::string why = run.Stop_Text;
    forced_end = stopping = true;
    if (report_cycle(c, 0)) {
      const std::string line = " => The run was stopped at cycle" + fortran_io::write_I(c, 5);
      if (run.Summary) *run.Summary << '\n' << line << '\n';
      if (run.Listing) *run.Listing << '\n' << line << '\n';
    }
    run.Stop_Text = why;
    return false;
  }

  bool report_cycle(int c, int status) {
    float total = 0.0f;
    const float chi2 = RC::Global_Chi2_Of(passes, n, total, nullptr);
    run.Weighted_Residual_Total = total;
    // The report of the last cycle run is an ordinary one when the final
    // report (converged or not) follows it; the final report, or that of a
    // stopped run, is the one with the summary and the final reliability
    // factors, as after a normal last cycle.
    const int ncy = m.NCY;
    if (status == 0 && !stopping && (forced_end || c >= ncy)) m.NCY = c + 1;
    else if (forced_end) m.NCY = c;
    else return report(m, run, c, status, chi2);
    const bool ok = report(m, run, c, status, chi2);
    m.NCY = ncy;
    return ok;
  }

  RC::Cycle_Hooks hooks() {
    RC::Cycle_Hooks h;
    Cycle_Run& r = run;
    h.screen = [&r](const std::string& t) { say(r, t); };
    h.profile = [this](int c, Normal_Matrix::Normal_Accumulator& acc, std::vector<RC::Pattern_Pass>& pats) {
      return profile_pass(c, acc, pats, false);
    };
    h.repeat_profile = [this](int c, Normal_Matrix::Normal_Accumulator& acc, std::vector<RC::Pattern_Pass>& pats) {
      return profile_pass(c, acc, pats, true);
    };
    h.statistics = [this](int c, int status, std::vector<RC::Pattern_Pass>& pats) { statistics(c, status, pats); };
    auto& a = m.Arrays;
    const Restraints::Normal_Block eq{n, a.RJAC.data(), run.ld, a.VX.data()};
    Control_File_Model& model = m;
    h.soft_constraints = [&model, &r, eq](float chi2) {
      Restraints::Apply_Soft_Constraints(model, chi2, eq, [&r](const std::string& t) { say(r, t); });
    };
    if (m.NLI > 0) h.linear_restraints = [&model, eq](float chi2) { Restraints::Apply_Linear_Restraints(model, chi2, eq); };
    if (between) h.stop_request = [this](int& current) { return stop_request(current); };
    // The scene files follow the refinement: rewritten after every cycle
    // reported (Ls2 5 of the first pattern).
    h.report = [this](int c, int status) {
      if (!report_cycle(c, status)) return false;
      Final_Outputs::Write_Cycle_Scene_Files(m);
      return true;
    };
    return h;
  }
};

// After the cycles: the global Chi2, the warning of a worse end, and the
// outcome (false for a refinement that diverged or stopped).
bool conclude_cycles(Control_File_Model& m, Cycle_Run& run, const RC::Cycle_Settings& set) {
  if (!set.Calculation_Only) m.Global_Chi2 = run.Outcome.Global_Chi2;
  // Said on the screen and in the listing by the cycles: the summary too.
  const std::string worse = RC::Worse_Final_Warning(run.Outcome);
  if (!worse.empty() && run.Summary) *run.Summary << '\n' << worse << '\n';
  // A diverging refinement leaves no final results and ends as failed.
  if (run.Outcome.Cycles_Failed != 0 && run.Stop_Text.empty())
    run.Stop_Text = " The refinement cycles ended abnormally: no final results are written";
  return run.Outcome.Cycles_Failed == 0 && run.Stop_Text.empty();
}

}  // namespace

bool Run_Cycles(Control_File_Model& m, Cycle_Run& run, const Report_Function& report,
                const std::function<bool(int& current_cycle)>& between) {
  run.Stop_Text = Refusal(m);
  if (run.Stop_Text.empty()) run.Stop_Text = Profile_Tof::Check_Patterns(m);
  if (!run.Stop_Text.empty()) return false;
  const int n = std::max(0, m.N_Refined);
  Main_Codes::Build_Parameter_Names(m, n);
  size_run_arrays(m, run, n);
  std::vector<RC::Pattern_Pass> passes = active_passes(m, run);
  Cycle_Steps steps{m, run, report, between, passes, n};
  const RC::Cycle_Hooks hooks = steps.hooks();
  std::ostringstream none;
  std::ostream& listing = run.Listing ? *run.Listing : none;
  const RC::Cycle_Settings set = Settings_From_Model(m);
  auto& a = m.Arrays;
  run.Outcome = RC::Least_Squares_Cycles(set, hooks, passes, a.RJAC.data(), run.ld, a.VX.data(), listing);
  return conclude_cycles(m, run, set);
}

void Wire_Job_Steps(Refinement_Job::Job& job, Cycle_Run& cycles, Report_Function report, Between_Function between) {
  job.Least_Squares_Cycles = [&cycles, report, between](Control_File_Model& m, Refinement_Job::Job& j) {
    cycles = Cycle_Run{};
    cycles.Listing = fortran_io::unit_stream(7);
    cycles.Summary = fortran_io::unit_stream(8);
    cycles.Rpa = m.Rpa >= 1 ? fortran_io::unit_stream(2) : nullptr;
    cycles.Screen = [&j](const std::string& t) { Refinement_Job::Write_Screen_Line(j, t); };
    cycles.Message_Value = [&j](const std::string& t, int i, float r, int sel) {
      Refinement_Job::Write_Message_Value(j, t, i, r, sel);
    };
    std::function<bool(int&)> step;
    if (between) step = [&](int& current) { return between(m, j, cycles, current); };
    if (Run_Cycles(m, cycles, report, step)) return true;
    j.Cycles_Begun = cycles.Cycles_Begun;
    j.Job_Error_Flag = !cycles.Stop_Text.empty();
    j.Job_Error_Text = cycles.Stop_Text;
    return false;
  };
  job.Configuration_Search = [&cycles](Control_File_Model& m, Refinement_Job::Job& j) {
    cycles = Cycle_Run{};
    Configuration_Search::Output out;
    out.Screen = [&j](const std::string& t) { Refinement_Job::Write_Screen_Line(j, t); };
    out.Listing = fortran_io::unit_stream(7);
    out.Summary = fortran_io::unit_stream(8);
    out.Viewer_Every_Sweep = true;  // console and windowed builds alike
    if (j.Search_Plot) out.Temperature_Done = [&j, &m](int nt) { j.Search_Plot(m, nt); };
    std::string error;
    if (!Configuration_Search::Run_Search(m, out, error)) {
      j.Job_Error_Flag = true;
      j.Job_Error_Text = error;
      return false;
    }
    // The final output reports the model the search left: one value pass.
    cycles.Integrated.assign(static_cast<std::size_t>(std::max(m.Npatt, 1)), {});
    for (int k = 1; k <= m.Npatt; ++k)
      if (Integrated_Cycle::Has_Integrated_Phases(m, k))
        Integrated_Cycle::Integrated_Pass(m, k, nullptr, 0, cycles.Integrated[static_cast<std::size_t>(k - 1)]);
    return true;
  };
  job.Write_Final_Results = [&cycles](Control_File_Model& m, Refinement_Job::Job& j) {
    Final_Outputs::Cycle_Results results;
    results.Work = &cycles.Work;
    results.Integrated = &cycles.Integrated;
    results.RJAC = m.Arrays.RJAC.data();
    results.Ld = cycles.ld;
    results.VX = m.Arrays.VX.data();
    results.Statistics = &cycles.Statistics;
    results.Start_Chi2 = cycles.Outcome.Initial_Chi2;
    Final_Outputs::Write_Final_Results(m, j, results);
    if (m.Main_Error && !j.Job_Error_Flag) {
      j.Job_Error_Flag = true;
      j.Job_Error_Text = m.Main_Error_Mess;
    }
  };
}

}  // namespace Cycle_Driver
