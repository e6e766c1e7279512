// Reflection files: after the comment lines of a data file, one reflection a
// line, its position (in the units of the plot's x axis) and, after the first
// blank, its label.  The positions and labels are kept apart from the
// patterns and from the profile file's own reflections, and drawn as
// reflection texts on the plot.
#pragma once

#include <string>
#include <vector>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

struct Reflection_Line {
  float x = 0;
  std::string label;
};

// The reflections of a reflection file's text; false with the line (from 1)
// and what was wrong at the first line that does not read.
bool parse_reflections(const std::vector<std::string>& lines, std::size_t first, std::vector<Reflection_Line>& out,
                       std::size_t& bad_line, std::string& why);
// Reads `current_file`; on success the reflections replace those of an
// earlier reflection file, `reflections_file_read` is set and the texts are
// switched on (labels shown, positions not).  A file that cannot be opened or
// read is named with its line in a box, `data_read_ok` false, and what was
// held before stays.
void read_reflections_file(Cardomex& c);

}  // namespace cardomex
