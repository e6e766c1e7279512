// Vesmaran: the windowed front end of tesvalor.  One main window whose
// client area is the input dialog 101; the document is the input file
// <code>.tkr (vesmaran_document.h), the shell of the front ends does the
// boxes, selectors, the result viewer and the runs (front_end_shell.h).
#pragma once

#include <string>
#include <vector>

#include "tools/bond-valence/vesmaran_document.h"

namespace Vesmaran {

// Menu 30001 and dialogs 101 (input), 105 (program running) and 107
// (symmetry operators) of the front end.
bool Register_Tables();

struct Front_End_State {
  Document doc;
  std::string vesta_path;  // from the toolbar's settings file, blank when none
  bool input_error = false;
};

// The whole program: the main window, the file of the first argument when
// there is one, the message loop until Exit.  Returns the exit status.
int Vesmaran_Main(Front_End_State& S, const std::vector<std::string>& args);

}  // namespace Vesmaran
