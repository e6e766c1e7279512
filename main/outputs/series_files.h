// Result files of a sequential series: the sequential results file
// (CODE.seq, Rpa below -1), one block per run, and the calculated pattern
// beside each data file (DATA.calc) when the series saves them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "main/model/control_model.h"
#include "main/model/seq_file.h"

namespace Final_Outputs {

// What the sequential block gives for phase ph (1-based index + 1).
struct Seq_Phase {
  double R_Bragg = 0.0, R_F = 0.0;
  double Volume = 0.0, Sigma_Volume = 0.0;      // in pattern 1
  double Fraction = 0.0, Sigma_Fraction = 0.0;  // of the last pattern treated
};

std::string Seq_Block_Text(const Run_Model::Control_File_Model& m, const std::vector<Seq_Phase>& phases);
// Appends the block to CODE.seq (Rpa -3 and -5 start it afresh and become
// -2); a file that cannot be written gives a listing line.
void Write_Seq_File(Run_Model::Control_File_Model& m, const std::vector<Seq_Phase>& phases);

// The calculated profile of pattern n (YC with the background) between its
// plot limits, clamped to the data; ymax chooses the value format.
std::string Calc_File_Text(const Run_Model::Control_File_Model& m, int n, float ymax);
void Write_Calc_File(Run_Model::Control_File_Model& m, int n, float ymax);

}  // namespace Final_Outputs
