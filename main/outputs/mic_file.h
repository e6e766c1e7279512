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
#include "main/outputs/reflection_pass.h"

namespace Final_Outputs {

// Sums of one phase and pattern; Size_Cap is the largest apparent size
// below 15000 A (read by the apparent-size file).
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

// One reflection line of the file, as Write_Micro_Reflection writes it.
struct Micro_Row {
  float s = 0, HGo = 0, HGi = 0, HLo = 0, HLi = 0;  // 1/d and the FWHM
  float betaG = 0, betaL = 0, beta = 0, betaVo = 0;  // integral breadths x 1000
  float size = 0, strain = 0;
  std::array<int, 3> h{};
  float tt = 0, HpVo = 0, eta = 0, Icalc = 0, Iobs = 0, beta_tch = 0;
};
// Reads the reflection lines that follow the comment lines ("!"), up to the
// end of the file, a blank line or the summary; resolution-limited lines are
// passed over.  False with the line number and what was wrong.
bool Read_Micro_File(std::istream& in, std::vector<Micro_Row>& rows, int& line, std::string& error);

}  // namespace Final_Outputs
