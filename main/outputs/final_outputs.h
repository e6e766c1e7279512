// Final_Outputs: the result files written after the last cycle.
#pragma once

#include "lib/maths/strings/fortran_io.h"

#include <array>
#include <string>
#include <vector>

#include "main/cycle/integrated_cycle.h"
#include "main/cycle/profile_cw.h"
#include "main/model/control_model.h"
#include "main/results/pattern_statistics.h"
#include "main/writer/control_writer.h"

namespace Refinement_Job {
struct Job;
}

namespace Final_Outputs {

using Run_Model::Control_File_Model;

// The updated control file of the final output.  With Pcr 1 the control
// file read is rewritten, unless the final Chi2 (Global_Chi2) is not below
// 1.2 times initial_chi2 (the Chi2 of the file read, or of the first cycle
// when the file gives one below 1e-4; 0: none to compare with) in a job that could
// have improved it; then, like with Pcr 2, CODE.new is written instead and
// the screen says why.  The text is read back by the control-file reader
// before it replaces the file.  A file that cannot be written or does not
// read back, or a model that
// needs a section the writer does not write, keeps the old file and is
// reported on the screen and in the listing (unit 7); a failed write also
// sets the job's error (Main_Error), so the run ends non-zero.
Pcr_Writer::Writer_Result Write_Updated_Control_File(Control_File_Model& m, float initial_chi2);

// What the final output takes from the cycles.
struct Cycle_Results {
  // The last profile pass of each pattern, [pattern - 1]: positions, widths
  // and shapes of the reflection rows.  Without it (or for a pattern it does
  // not cover) the reflections get the values of an empty window.
  const std::vector<Profile_Cw::Pattern_Work>* Work = nullptr;
  // The last pass of each pattern of integrated intensities, [pattern - 1].
  const std::vector<Integrated_Cycle::Work>* Integrated = nullptr;
  // Inverse normal matrix of the last cycle (N_Refined x N_Refined used,
  // row-major with leading dimension Ld) and the last shifts; may be null.
  const float* RJAC = nullptr;
  int Ld = 0;
  const float* VX = nullptr;
  int Max_Phases = 16;
  // The last cycle's statistics of each pattern, [pattern - 1]; may be null.
  const std::vector<Cycle_Statistics::Pattern_Statistics>* Statistics = nullptr;
  // The Chi2 of the first cycle, at the starting values: what the final
  // Chi2 is compared with when the control file gave one below 1e-4 (0: no
  // cycle).
  float Start_Chi2 = 0.0f;
};

// The result tables of the final output, [pattern - 1][phase - 1], and the
// two per-pattern values kept for the profile writers.
struct Final_Tables {
  std::vector<std::array<float, 16>> R_Bragg, Chi2, Sum_Io, R_F;
  std::vector<float> Ymax, Bmin;
};

// The final output of a job after normal cycles: every step in order, from
// the pattern passes to the dimension report; steps whose writers this
// program does not have write one screen and listing line naming the file
// not written.  Units 7 and 8 stay open for the job.  With `tables` the
// result tables are returned.
void Write_Final_Results(Control_File_Model& m, Refinement_Job::Job& job, const Cycle_Results& in,
                         Final_Tables* tables = nullptr);

// The scene files CODEn.ykvx of every phase after a cycle, when Ls2 of the
// first pattern is 5 (nothing otherwise): profile-matching phases and
// phases with a drawing file included; the magnetic kinds (|Jbt| 1, 5, 10)
// are left out, their magnetic block is not written by this program.
void Write_Cycle_Scene_Files(Control_File_Model& m);

// One screen line and the same in the listing (" => " in front).
void Report_Line(Control_File_Model& m, const std::string& text);
// Writes `body` as the file `name` on `unit` (replaced whole, or appended);
// false, with a report line naming `what` and the reason, when it is not
// written.
bool Write_Result_Text(Control_File_Model& m, int unit, const std::string& name, const std::string& what,
                       const std::string& body, fortran_io::UnitMode mode = fortran_io::UnitMode::Replace);
// The line of a file not written because its writer is not in this program.
void Report_Not_Written(Control_File_Model& m, const std::string& what);

}  // namespace Final_Outputs
