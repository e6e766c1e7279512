// gkirenza: the windowed front end of kirenza, on the front ends' shell
// (kits/wkit/front_end_shell.h).  One main window whose client
// area is the input dialog 101; the document is <code>.smb.
#pragma once

#include <string>
#include <vector>

#include "tools/representations/gkirenza_document.h"

namespace Gkirenza {

// Menu 30001 and dialog 101.
bool Register_Tables();

struct Front_End_State {
  Document doc;
  bool input_error = false;
  Database_Link pir;  // the suite directory's PIR_data.txt
};

int Gkirenza_Main(Front_End_State& S, const std::vector<std::string>& args);

}  // namespace Gkirenza
