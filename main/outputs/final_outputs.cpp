#include "main/outputs/final_outputs.h"

#include <cmath>
#include <ostream>

#include "lib/maths/strings/fortran_io.h"

namespace Final_Outputs {

namespace {

void listing(const std::string& line) {
  if (std::ostream* o = fortran_io::unit_stream(7)) *o << line << '\n';
}

}  // namespace

Pcr_Writer::Writer_Result Write_Updated_Control_File(Control_File_Model& m, float initial_chi2) {
  Pcr_Writer::Writer_Result r;
  if (m.Pcr == 0) return r;
  int pcr = m.Pcr;
  bool worse = false;
  if (pcr == 1 && std::abs(m.Cry) < 2 && m.Seq_Mode == 0) {
    bool fixed_job = false;
    for (int k = 1; k <= m.Npatt; ++k) {
      const auto& p = m.Pattern(k);
      if (p.Pat_Flag != 0 && std::abs(p.Job) >= 2 && p.Job != 4) fixed_job = true;
    }
    worse = !fixed_job && !(m.Global_Chi2 < 1.2f * initial_chi2);
    if (worse) pcr = 2;
  }
  r = Pcr_Writer::Write_Control_File(m, pcr);
  switch (r.Status) {
    case Pcr_Writer::Write_Status::Written:
      if (worse) {
        Run_Model::Write_Screen_Line(m, " W A R N I N G! ");
        Run_Model::Write_Screen_Line(
            m, " Current parameters not saved to the current PCR file: final(Chi2) > 1.2*initial(Chi2) ");
        Run_Model::Write_Screen_Line(m, " Current parameters are saved in a file of extension NEW ");
      }
      break;
    case Pcr_Writer::Write_Status::Kept:
      Run_Model::Write_Screen_Line(m, " The control file " + r.Path + " is not written: " + r.Message);
      listing(" => The control file " + r.Path + " is not written: " + r.Message);
      break;
    case Pcr_Writer::Write_Status::Failed:
      Run_Model::Write_Screen_Line(m, " " + r.Message + " (the old file is kept)");
      listing(" => " + r.Message + " (the old file is kept)");
      m.Main_Error = true;
      m.Main_Error_Mess = " " + r.Message;
      break;
  }
  return r;
}

}  // namespace Final_Outputs
