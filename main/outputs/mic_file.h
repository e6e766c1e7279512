// The micro-structure file (.mic) of one phase and pattern: the split of
// every listed reflection's widths into instrumental and sample parts, the
// apparent sizes and maximum strains, and their averages.
#pragma once

#include <array>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "main/model/control_model.h"
#include "main/model/mic_file_read.h"
#include "main/outputs/reflection_pass.h"

namespace Final_Outputs {

// Sums of one phase and pattern; Size_Cap is the largest running sum of the
// apparent sizes below 15000 A (read by the apparent-size file).
struct Micro_Tallies {
  double Size_Sum = 0.0, Size_Sq = 0.0, Strain_Sum = 0.0, Strain_Sq = 0.0;
  int Size_Count = 0, Strain_Count = 0;
  float Size_Cap = 0.0f;
};

void Write_Micro_Header(std::ostream& out, const Control_File_Model& m, int phase, int pattern,
                        const std::string& date_time);
// Writes at most one line for the reflection and adds it to the tallies.
void Write_Micro_Reflection(std::ostream& out, const Control_File_Model& m, int pattern, const Pass_Reflection& r,
                            Micro_Tallies& t);
void Write_Micro_Summary(std::ostream& out, const Micro_Tallies& t);

}  // namespace Final_Outputs
