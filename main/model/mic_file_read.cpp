// The reader of the micro-structure file, in the layout of its writer:
// 9F10.4, F10.2, F10.4, 3I6, 2X, 3F8.4, 2F10.2, F10.4.
#include <string>

#include "lib/maths/strings/fortran_io.h"
#include "main/model/mic_file_read.h"

namespace Final_Outputs {

bool Read_Micro_File(std::istream& in, std::vector<Micro_Row>& rows, int& line, std::string& error) {
  rows.clear();
  line = 0;
  error.clear();
  static const fortran_io::Format row_format =
      fortran_io::Format::parse("(9F10.4,F10.2,F10.4,3I6,2X,3F8.4,2F10.2,F10.4)");
  bool data = false;
  for (std::string l; std::getline(in, l);) {
    ++line;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    // the comment lines at the head ("!" their first non-blank character);
    // after them every line is a reflection line
    const std::size_t first = l.find_first_not_of(' ');
    if (!data && first != std::string::npos && l[first] == '!') continue;
    data = true;
    if (l.find_first_not_of(' ') == std::string::npos) break;  // the summary follows a blank line
    if (l.find("<- Resolution limited") != std::string::npos) continue;
    if (l.size() < 184) {  // the writer's record is 184 characters: a shorter line is cut
      error = "!! Erroneous ZDVRMIC format !!";
      return false;
    }
    Micro_Row r;
    const std::vector<fortran_io::Target> t = {&r.s,      &r.HGo,    &r.HGi,  &r.HLo,  &r.HLi,  &r.betaG,
                                               &r.betaL,  &r.beta,   &r.betaVo, &r.size, &r.strain, &r.h[0],
                                               &r.h[1],   &r.h[2],   &r.tt,   &r.HpVo, &r.eta,  &r.Icalc,
                                               &r.Iobs,   &r.beta_tch};
    const auto res = row_format.read({l}, t);
    if (res.status > 0) {
      error = "!! Erroneous ZDVRMIC format !!";
      return false;
    }
    if (r.s < 1e-6f) break;
    rows.push_back(r);
  }
  return true;
}

}  // namespace Final_Outputs
