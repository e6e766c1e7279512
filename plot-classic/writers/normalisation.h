// Constant-time normalisation of multi-scan data (formats 56 and 58): every
// scan's counts brought to the mean counting time a step, the scans joined
// and sorted by angle (points at one angle averaged), written as an X, Y,
// sigma file NAME_INSTRM10.dat beside the data file; from the menu the file
// then replaces the scans in the plot.
#pragma once

#include <string>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// The name written, or empty after a message.  cmd: no box, no reload.
std::string constant_time_normalization(Cardomex& c, bool cmd);

}  // namespace cardomex
