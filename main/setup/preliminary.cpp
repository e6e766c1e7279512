#include "main/setup/preliminary.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/io/pattern_files/pattern_files.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/codes/refinement_codes.h"
#include "main/data/observed_data.h"
#include "main/data/resolution.h"
#include "main/setup/corrections.h"
#include "main/setup/phase_report.h"
#include "main/setup/setup_report.h"

namespace Prelim_Setup {

namespace fio = fortran_io;
using Observed_Data::Stop_Run;
using Run_Model::Pattern_Record;

namespace {

constexpr int Temperature_Unit = 53;

// The sample temperature of pattern n from the job's file of temperatures.
void read_sample_temperature(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  const std::string file = text::rtrim(m.Temperature_File);
  const std::string data = Observed_Data::Data_File_Name(m, n);
  W7(" => Trying to read temperature in the external file: " + file);
  bool found = false;
  if (fio::open_unit(Temperature_Unit, file, fio::UnitMode::Read)) {
    std::string line;
    while (fio::read_line(Temperature_Unit, line) == 0) {
      line = line.substr(0, 132);
      const auto t = line.find("TSAMP");
      if (line.find(data) == std::string::npos || t == std::string::npos) continue;
      float v = 0.0f;
      bool bad = false;
      if (TELK_Pattern_Files::scan::read_reals(line.substr(t + 5), std::span<float>(&v, 1), &bad) == 1) {
        p.TSAMP = v;
        found = true;
      }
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
    if (p.Int) continue;
    Report_Pattern_Block(m, n);
    if (!Set_Up_Observed_Data(m, n)) return false;
    if (!m.Temperature_File.empty()) read_sample_temperature(m, n);
  }
  // Steps 14 to 16.
  for (int n = 1; n <= m.Npatt; ++n)
    if (!Read_Additional_Backgrounds(m, n)) return false;
  for (int n = 1; n <= m.Npatt; ++n)
    if (!Starting_Background(m, n)) return false;
  for (int n = 1; n <= m.Npatt; ++n) Set_Anode_Code(m, n);
  return true;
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
  Main_Codes::Encode_Refinement_Codes(m);
  if (!patterns(m)) return;
  // Step 17: the phases.
  for (int n = 1; n <= m.Nph; ++n) {
    const int jbt = m.Phase(n).Jbt;
    if (std::abs(jbt) == 4 || std::abs(jbt) == 5) {
      Stop_Run(m, " Jbt = " + fio::write_I(jbt, 2) +
                      ": rigid-body and user magnetic phases are not set up by this program yet ");
      return;
    }
  }
  if (m.Nph >= 1 && !Report_Phase_Conditions(m, 1)) return;
  Stop_Run(m, " The set-up stops after the phase conditions: atom tables and reflection lists are not set up yet ");
}

}  // namespace Prelim_Setup
