// Pcr_Writer: the updated control file of a job, in the line formats that
// the control-file reader reads.
//
// Use, after the last cycle:
//   Pcr_Writer::Writer_Result w = Pcr_Writer::Write_Control_File(m, m.Pcr);
//   if (w.Status == Pcr_Writer::Write_Status::Failed) ... report w.Message, end non-zero
//
// The model is read only: the changes the file needs (signs of Nba, Ratio
// and muR, encoded code words, the Aut rules) are applied to what is
// written.  A job with Cry not 0 is written with its first pattern only,
// the one pattern the reader takes for such a job.  The file goes to a
// temporary file beside its target and is renamed into place when
// complete, so a failed write keeps the old file.
#pragma once

#include <string>
#include <vector>

#include "main/model/control_model.h"

namespace Pcr_Writer {

enum class Write_Status {
  Written,  // the file is in place
  Kept,     // the model needs a section this writer does not write: nothing written
  Failed    // the file could not be written: the old file is kept
};

struct Writer_Result {
  Write_Status Status = Write_Status::Written;
  std::string Path;     // the file written (or that would have been)
  std::string Message;  // why it was kept, or what failed
};

// The limits of the parameters as written: VLIM1 and VLIM2 with the user's
// limits put back on the cell parameters whose limits the set-up turned
// into limits on the metric coefficients (every match applied in pattern,
// phase, entry and slot order).
void Restore_Cell_Limits(const Run_Model::Control_File_Model& m, std::vector<float>& low, std::vector<float>& high);

// The whole text of the control file, with pcr the value written for the
// switch Pcr.  False with why filled when a section is not written by this
// program or a value is not finite.
bool Control_File_Text(const Run_Model::Control_File_Model& m, int pcr, std::string& text, std::string& why);

// The lines of phase n from its name to its atoms (and mode block), in the
// single-pattern layout of a search's solution files (the phase line with
// ATZ in F12.2, the symbol line after it, crystal atoms without a Spc
// column) with Irf written as `irf`: a phase block that the reader takes in
// place of the phase's own.  False with why for a phase type this writer
// does not write.
bool Phase_Block_Text(const Run_Model::Control_File_Model& m, int n, int irf, std::string& text, std::string& why);

// The file: with pcr 1 the control file the job read (Job_Code + ".pcr"),
// otherwise Job_Code + ".new".  With read_back the text is first read by
// the control-file reader (in the working directory, from a temporary file):
// a text it refuses is not written (Failed, with the reader's message).
Writer_Result Write_Control_File(const Run_Model::Control_File_Model& m, int pcr, bool read_back = false);

}  // namespace Pcr_Writer
