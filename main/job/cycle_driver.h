// Cycle_Driver: the refinement cycles of a job's model.  Builds the hooks of
// Refinement_Cycle::Least_Squares_Cycles from the model (the profile pass of
// every active pattern by its calculation mode, the statistics of both point
// sets, the per-cycle report, the screen), runs them and keeps what the
// final outputs read: the last pass of each pattern and its statistics.
//
// It lives with the job because it ties the cycle, the results and the
// report together, which only the job may do.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "main/cycle/integrated_cycle.h"
#include "main/cycle/least_squares_cycles.h"
#include "main/cycle/profile_cw.h"
#include "main/model/control_model.h"
#include "main/results/cycle_report.h"
#include "main/results/pattern_statistics.h"

namespace Refinement_Job {
struct Job;
}

namespace Cycle_Driver {

using Run_Model::Control_File_Model;

// What the cycles leave behind, by pattern number - 1.
struct Cycle_Run {
  Refinement_Cycle::Cycle_Outcome Outcome;
  std::vector<Profile_Cw::Pattern_Work> Work;
  std::vector<Integrated_Cycle::Work> Integrated;  // patterns of integrated intensities
  std::vector<Cycle_Statistics::Pattern_Statistics> Statistics;
  Cycle_Report::Cycle_State Report;  // the per-cycle report's state (shifts, limit hits)
  int ld = 0;               // leading dimension of the model's RJAC
  std::vector<int> Active;  // pattern numbers the cycles ran over
  std::string Stop_Text;    // set when the run must end through the stop box
  bool Cycles_Begun = false;  // the first cycle's pass has started
  float Weighted_Residual_Total = 0.0f;  // S2 of the cycle being reported
  // Where the report writes: the .out, .sum and .rpa streams (any may be
  // null) and the screen.
  std::ostream* Listing = nullptr;
  std::ostream* Summary = nullptr;
  std::ostream* Rpa = nullptr;
  std::function<void(const std::string&)> Screen;
  // The screen's message-and-value line (text, integer, real, selector).
  Integrated_Cycle::Message_Value Message_Value;
};

// The driver's settings from the model: NCY, Eps, Dum (the divergence stop
// only while the model allows it), Mat, N_Refined, the calculation-only
// switch, the initial Chi2 and the parameter names.
Refinement_Cycle::Cycle_Settings Settings_From_Model(const Control_File_Model& m);

// The screen line before the integrated-intensity pass of pattern k: the
// simulation of a single-crystal job (flipping ratios or intensities), else
// the calculation line of a control file without an NPATT line; empty: none.
std::string Integrated_Pass_Line(const Control_File_Model& m, int k);

// The first reason why the model cannot be refined here (empty when none).
std::string Refusal(const Control_File_Model& m);

// The point columns of pattern k for the statistics, from its last pass.
// The vectors hold what the spans of `points` view.
struct Point_Columns {
  std::vector<float> bk;
  std::vector<int> kr;
  Cycle_Statistics::Pattern_Points points;
};
void Pattern_Point_Columns(const Control_File_Model& m, int k, const Profile_Cw::Pattern_Work& w, Point_Columns& c);

// Statistics of pattern k over its last pass; false when a point set has no
// degrees of freedom.
bool Pattern_Cycle_Statistics(const Control_File_Model& m, int k, const Profile_Cw::Pattern_Work& w, int p_prime,
                              Cycle_Statistics::Pattern_Statistics& s);

// The report of one cycle as the driver hands it over: the cycle's Chi2 and
// the report status.
using Report_Function = std::function<bool(Control_File_Model& m, Cycle_Run& run, int cycle, int status, float chi2)>;

// The cycle report of the results (shifts, cell, parameter blocks, both
// point sets' reliability factors, Bragg R-factors); in the final report the
// correction for serially correlated residuals first.
bool Report_Cycle(Control_File_Model& m, Cycle_Run& run, int cycle, int status, float chi2);

// What a front end does between the solution of a cycle and its report
// (the windowed build: its window and the stop file).  It may set
// current_cycle past NCY: the cycles then end after this one, whose report
// becomes the final one.  False ends the run now, with run.Stop_Text set:
// the cycle's report is then written as the final one, the summary says at
// which cycle the run was stopped.
using Between_Function =
    std::function<bool(Control_File_Model& m, Refinement_Job::Job& job, Cycle_Run& run, int& current_cycle)>;

// Runs the cycles, writing through run's streams and screen.  False on an
// abnormal end; run.Stop_Text is set when the job must stop.
bool Run_Cycles(Control_File_Model& m, Cycle_Run& run, const Report_Function& report = Report_Cycle,
                const std::function<bool(int& current_cycle)>& between = {});

// Sets the job's two steps: the cycles (into `cycles`, on the job's listing,
// summary and keyword units and its screen, reporting through `report`) and
// the final results from what the cycles left.  `cycles` must outlive the job.
void Wire_Job_Steps(Refinement_Job::Job& job, Cycle_Run& cycles, Report_Function report = Report_Cycle,
                    Between_Function between = {});

}  // namespace Cycle_Driver
