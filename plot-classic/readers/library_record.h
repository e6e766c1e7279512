// The library record that cardomex's single-pattern reads fill.  It is kept
// from one read to the next so that its arrays serve again, and the points
// it read are swapped into a pattern's tables, not copied.
#pragma once

#include "lib/io/pattern_files/pattern_files.h"
#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// The record in its initial state, its arrays empty but keeping their room.
TELK_Pattern_Files::Diffraction_Pattern& library_record();
// The first n points of the record's x, y and sigma (zeros past their ends)
// become the pattern's tables; the pattern's earlier tables go to the record.
void take_points(Pattern& p, TELK_Pattern_Files::Diffraction_Pattern& d, int n);
// The pattern in its initial state, its tables empty but keeping their room.
void clear_pattern(Pattern& p);
// The mean number of counters a point of the last file of the multi-counter
// formats 3 and 7 (1 at start and after a reset): the instrument-format-0
// export multiplies the counts by it.
float& mean_detector_number();

}  // namespace cardomex
