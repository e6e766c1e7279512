/*
 * Carries a job from its decoded control file to the point where the cycles can start, by calling
 * the set-up steps in a fixed order. Preliminary_Calculations loads the scattering tables and
 * settles the refinement codes, then hands over to patterns() for the pattern steps and to phase()
 * once for each phase. Results are kept in the shared Control_File_Model, where later steps find
 * them. A step that returns false ends the whole sequence, so no later step works on a
 * half-prepared model.
 */
#include "main/setup/preliminary.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/io/pattern_files/pattern_files.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/codes/refinement_codes.h"
#include "main/data/observed_data.h"
#include "main/data/resolution.h"
#include "main/setup/atom_tables.h"
#include "main/setup/corrections.h"
#include "main/setup/multipolar_setup.h"
#include "main/setup/phase_reflections.h"
#include "main/setup/phase_report.h"
#include "main/setup/setup_report.h"
#include "main/reflections/laue_tables.h"

namespace Prelim_Setup {

namespace fio = fortran_io;
using Observed_Data::Stop_Run;
using Run_Model::Pattern_Record;

namespace {

constexpr int Temperature_Unit = 53;

// The sample temperature of pattern n from the job's file of temperatures.
void read_sample_temperature(Control_File_Model& m, int n) {
  // The value is taken from the first line that holds both the name of the pattern's data file and
  // the word TSAMP. Failure to open the file or to find a number is not fatal: p.TSAMP keeps its
  // earlier value and the listing says so.
  Pattern_Record& p = m.Pattern(n);
  const std::string file = text::rtrim(m.Temperature_File);
  const std::string data = Observed_Data::Data_File_Name(m, n);
  W7(" => Trying to read temperature in the external file: " + file);
  bool found = false;
  if (fio::open_unit(Temperature_Unit, file, fio::UnitMode::Read)) {
    std::string line;
    while (fio::read_line(Temperature_Unit, line) == 0) {
      // Only the first 132 characters count; a name or TSAMP beyond them is not seen.
      line = line.substr(0, 132);
      const auto t = line.find("TSAMP");
      if (line.find(data) == std::string::npos || t == std::string::npos) continue;
      float v = 0.0f;
      bool bad = false;
      // The reading starts behind the five letters of TSAMP, so "TSAMP 12.5" gives 12.5.
      if (TELK_Pattern_Files::scan::read_reals(line.substr(t + 5), std::span<float>(&v, 1), &bad) == 1) {
        p.TSAMP = v;
        found = true;
      }
      // The first matching line decides, even when its number could not be read.
      break;
    }
    fio::close_unit(Temperature_Unit);
  }
  if (found)
    W7(" => The temperature of pattern " + fio::write_I(n, 3) + " is " + fio::write_F(p.TSAMP, 8, 2));
  else
    W7(" => Unable to read the temperature of pattern " + fio::write_I(n, 3) + ":  " + file);
}

bool patterns(Control_File_Model& m) {
  // Steps 3 to 5.
  Report_Data_Files(m);
  for (int n = 1; n <= m.Npatt; ++n) {
    // The numerical profile belongs to the whole job, so a second pattern with Npr 8 does not read
    // it again once Shape_Table.Read is set.
    if (m.Pattern(n).Npr == 8 && !m.Shape_Table.Read && !Read_Numerical_Profile(m)) return false;
    if (m.Pattern(n).Cor != 0 && !Read_Corrections(m, n)) return false;
    if (!Report_Pattern_Conditions(m, n)) return false;
  }
  if (!Report_Searches_And_Restraints(m)) return false;
  // Steps 6 to 12.
  if (!Open_Result_Files(m)) return false;
  Report_Output_Options(m);
  Report_Refinement_Controls(m);
  for (int n = 1; n <= m.Npatt; ++n) Report_Background_Points(m, n);
  for (int n = 1; n <= m.Npatt; ++n) Report_Scattering_Factors(m, n);
  // The control-file reader read the resolution files; here their report.
  for (int n = 1; n <= m.Npatt; ++n)
    if (m.Pattern(n).Res != 0) Instrument_Resolution_Files::Report_Instrument_Resolution(m, n);
  W7(" => Number of Least-Squares parameters varied: " + fio::write_I(m.N_Refined, 5));
  // Step 13.
  for (int n = 1; n <= m.Npatt; ++n) {
    Pattern_Record& p = m.Pattern(n);
    // A pattern with Uni 10 gets its own block and skips the observed-data set-up and the external
    // temperature; its reflections are prepared after the phases.
    if (p.Uni == 10) {
      if (!Report_Laue_Block(m, n)) return false;
      continue;
    }
    if (p.Int) continue;
    Report_Pattern_Block(m, n);
    if (!Set_Up_Observed_Data(m, n)) return false;
    if (!m.Temperature_File.empty()) read_sample_temperature(m, n);
  }
  // Steps 14 to 16.
  for (int n = 1; n <= m.Npatt; ++n)
    if (!Read_Additional_Backgrounds(m, n)) return false;
  // A separate loop, so the additional backgrounds of all patterns have been read before the first
  // starting background is built.
  for (int n = 1; n <= m.Npatt; ++n)
    if (!Starting_Background(m, n)) return false;
  for (int n = 1; n <= m.Npatt; ++n) Set_Anode_Code(m, n);
  return true;
}

// Step 17 for phase n: its conditions, atom part and cell content, its
// parameters in every pattern, its propagation vectors and constraints, and
// its reflections in every pattern.
bool phase(Control_File_Model& m, int n) {
  if (!Report_Phase_Conditions(m, n)) return false;
  if (!Initial_Atom_Tables(m, n)) return false;
  if (!Report_Phase_In_Patterns(m, n)) return false;
  std::ostream* listing = fio::unit_stream(7);
  Phase_Reflection_Setup::Report_Propagation_Vectors(m, n, listing);
  Report_Soft_Constraints(m, n);
  // A failure here is seen through Main_Error, which is why the flag is tested before the
  // multipolar atoms are set up and once more for the result.
  Phase_Reflection_Setup::Set_Pattern_Reflections(m, n, m.Dims.MaxREFLX, listing);
  if (!m.Main_Error && !Multipolar_Setup::Set_Up_Multipolar_Atoms(m, n, listing)) return false;
  return !m.Main_Error;
}

}  // namespace

void Preliminary_Calculations(Control_File_Model& m) {
  namespace CT = TELK_Scattering_Chemical_Tables;
  // Steps 1 and 2.
  CT::Set_Chem_Info();
  CT::Set_Anomalous_Info();
  CT::Set_Xray_Form_Info();
  CT::Set_Magnetic_Form_Info();
  Main_Codes::Decode_Refinement_Codes(m);
  // A code the decoding refused would be lost by the encoding (and its
  // status by the data readers): the job reports it now.
  if (TELK_String_Utilities::FindFMT_Status > 0) return;
  Main_Codes::Encode_Refinement_Codes(m);
  if (!patterns(m)) return;
  // Step 17: the phases.
  for (int n = 1; n <= m.Nph; ++n)
    if (!phase(m, n)) return;
  for (int k = 1; k <= m.Npatt; ++k)
    if (m.Pattern(k).Uni == 10) {
      // One call receives the whole model, so the loop stops at the first pattern with Uni 10.
      if (!Laue_Tables::Prepare_Laue_Reflections(m)) return;
      break;
    }
  // Steps 18 to 20.
  if (!Report_Varied_Parameters(m)) return;
  // Step 21.
  W7("  ");
  Run_Model::Write_Screen_Line(m, " => End of preliminary calculations !");
  // Step 22: nothing more for calculated patterns.
  if (Any_Calculation_Pattern(m)) return;
  // Step 23.
  if (!Check_Before_Cycles(m)) return;
  // Reached only when no pattern is merely calculated and the checks have passed. The symmetry
  // file and the chemical and form-factor tables were needed up to the phase reports and are
  // released here.
  if (m.Sym == 1) fio::close_unit(3);
  CT::Remove_Chem_Info();
  CT::Remove_Anomalous_Info();
  CT::Remove_Magnetic_Form_Info();
  CT::Remove_Xray_Form_Info();
  const std::vector<int> modes = Set_Calculation_Modes(m);
  // Calc_Mode is stored last; modes[0] belongs to pattern 1.
  for (int k = 1; k <= m.Npatt && k <= static_cast<int>(modes.size()); ++k)
    m.Pattern(k).Calc_Mode = modes[static_cast<std::size_t>(k - 1)];
}

}  // namespace Prelim_Setup
