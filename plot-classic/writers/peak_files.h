// The peaks of the last automatic peak search written to a file: the ".APS"
// layout (a header naming the data file, then position, intensity and
// background of each peak) or, while `prn_output` is set, the ".PRN" layout
// (the peak lines alone).  Each save adds a block at the end of the file
// chosen; the name proposed is the one chosen the time before.
#pragma once

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// Asks the file, writes the block and logs it; nothing when cancelled.
void save_peak_search_results(Cardomex& c);
// The Points Selection items "Save peaks" (403) and "Save peaks as .PRN
// file" (404); true when `id` is one of them.
bool peak_file_command(Cardomex& c, int id);

}  // namespace cardomex
