// The micro-structure list of a sequential run ("<code>_<k>_seq.mic"): one
// block of reflection lines a refined file.  One chosen reflection's
// apparent size or maximum strain is plotted against the order of the files.
#pragma once

#include <string>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// Lists the file's reflections, asks for one and the quantity, and plots
// it; a cancelled dialog changes nothing.  Errors name the file and line.
void lecture_seq_mic(Cardomex& c, const std::string& file);

}  // namespace cardomex
