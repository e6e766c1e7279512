// Final_Outputs: the result files written after the last cycle.
#pragma once

#include "main/model/control_model.h"
#include "main/writer/control_writer.h"

namespace Final_Outputs {

using Run_Model::Control_File_Model;

// The updated control file of the final output.  With Pcr 1 the control
// file read is rewritten, unless the final Chi2 (Global_Chi2) is not below
// 1.2 times initial_chi2 (the Chi2 of the file read) in a job that could
// have improved it; then, like with Pcr 2, CODE.new is written instead and
// the screen says why.  A file that cannot be written, or a model that
// needs a section the writer does not write, keeps the old file and is
// reported on the screen and in the listing (unit 7); a failed write also
// sets the job's error (Main_Error), so the run ends non-zero.
Pcr_Writer::Writer_Result Write_Updated_Control_File(Control_File_Model& m, float initial_chi2);

}  // namespace Final_Outputs
