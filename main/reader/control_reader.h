// Pcr_Reader: the reader of a control file into the run model.
//
// Use:
//   Run_Model::Control_File_Model m;
//   m.Job_Code = "nacl";                 // control-file code
//   m.Pattern(1).Dat_Name = "nacl";      // data file when given on the command line
//   fortran_io::open_unit(1, "nacl.pcr", fortran_io::UnitMode::Read);
//   Pcr_Reader::Read_Control_File(m, 1);
//   if (TELK_String_Utilities::FindFMT_Status != 0 || m.Main_Error) ... report and stop
//
// The control file is read from unit 1 of the unit table, line by line in
// the file's fixed order.  A failure leaves the format reader's status
// (TELK_String_Utilities::FindFMT_Status) nonzero and its message block
// (FindFMT_Message) filled, message line numbers being those of the file:
// -2 for an unreadable first line, 100 for the reader's own checks (limits,
// missing files, inputs this program does not treat yet), the FindFMT codes
// for a data line that does not match its fields.  `Main_Error` (the job's
// error flag) stays for failures of the resolution-file reader.  Fields read
// before a failure keep their values.
//
// The reader releases the run arrays of the model, reads the dimensions file,
// allocates the run arrays and resets the model after the head of the file.
// When the title holds "print_pcr" every line consumed is echoed into
// "debug_PCR.lst" in the working directory (look-ahead lines only when they
// are consumed).
#pragma once

#include <optional>

#include "main/model/control_model.h"

namespace Pcr_Reader {

// plot_request: 1 from the single-run path (pattern 1 gets Ls2 = 4 when no
// pattern has it); absent in sequential mode.
void Read_Control_File(Run_Model::Control_File_Model& m, std::optional<int> plot_request = std::nullopt);

// The same from the file open on `unit`, without the echo file: the read-back
// of a control file just written, which leaves unit 1 to the job.
void Read_Control_File_From(Run_Model::Control_File_Model& m, int unit);

}  // namespace Pcr_Reader
