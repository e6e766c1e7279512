// Observed_Data: the observed pattern of each pattern of a job, read from its
// data file in the layout the pattern's `Ins` selects.
//
// Read_Intensity_Data(m, n) fills the pattern's point columns (TXV, Y, VAR,
// IWW; YC cleared) and its NPTS, Thmin, Step, Thmax, Const_Step, Var_Scale,
// Ymax and, where the file gives them, TSAMP and Numor.  Patterns are read
// in increasing order: when pattern n+1 names the same file, the file stays
// open on unit 4 and the next call reads on from where this one stopped.
// The listing (unit 7) and the `.rpa` file (unit 2) are written when open.
//
// A failure stops the run: the text goes to the job's error flag and message
// (`Main_Error`, `Main_Error_Mess`), the data file is closed and the call
// returns false; the job shows the message in its stop box.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "main/model/control_model.h"
#include "main/model/job_error.h"

namespace Observed_Data {

bool Read_Intensity_Data(Run_Model::Control_File_Model& m, int n);

// The point columns of pattern n for MaxPOINT points, zero (IWW 1).
bool Allocate_Point_Columns(Run_Model::Control_File_Model& m, int n);

// The stop of a run: the job's error flag and message set; false.
using Run_Model::Stop_Run;
// One line to the listing (unit 7) when it is open; to any unit when open.
void Listing(const std::string& line);
void Write_Unit_Line(int unit, const std::string& line);
// Reals in free form from the following records of a unit, as many records
// as needed; the rest of the last record used is skipped.  False at the end
// of the file or on a word that is not a number; got (when given) receives the
// number of values read.
bool Read_Free_Values(int unit, std::span<float> out, std::size_t* got = nullptr);
// The data-file name of pattern n with its extension.
std::string Data_File_Name(const Run_Model::Control_File_Model& m, int n);

// The names under which the data file of pattern n is looked for, in order:
// its own extension (".dat" when blank), then ".uxd", ".acq", ".csv",
// ".udf", ".jcp" and ".xrdml" (each tried once).
std::vector<std::string> Data_File_Tries(const Run_Model::Control_File_Model& m, int n);
// The message when none of them opened: the program's own text with the code
// (the data-file name without extension) and unit, followed by the names
// looked for and the directory.
std::string Data_File_Open_Error(const std::string& name, const std::vector<std::string>& tries, int unit);

// The pattern suffix of the job's file names: "_n" when the job has several
// patterns, else blank.
std::string Job_Pattern_Suffix(const Run_Model::Control_File_Model& m, int n);
// The intensity-correction file of pattern n: the control-file code with the
// suffix and ".cor", then "cor" with the suffix and ".cor".
std::vector<std::string> Correction_File_Tries(const Run_Model::Control_File_Model& m, int n);
// The background file of pattern n: the control-file code with the suffix
// and ".bac", then the data-file name with ".bac".
std::vector<std::string> Background_File_Tries(const Run_Model::Control_File_Model& m, int n);

}  // namespace Observed_Data
