// The micro-structure file (CODE.mic) read back, for the plotting programs;
// its writer is in main/outputs/mic_file.
#pragma once

#include <array>
#include <istream>
#include <string>
#include <vector>

namespace Final_Outputs {

// One reflection line of the file, as the main program writes it.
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
