// cardomex's readers of two counter files of the raw-data formats: the
// V83/V96 counter file (54, ".00") and the 4X8 scan file (55).  Both are
// read after the leading comment lines ("!", "#", "REM", blank), which the
// dispatcher has passed and decoded (a wavelength among them is kept).
//
// Format 54:  a line holding "DETEC. MOVE" (any case; the rest of the line
//             is free text), then a line with 2theta start, step and end
//             (free format), then the counts in free format over as many
//             lines as needed, one count a step from start to end:
//             nint((end - start) / step) + 1 counts.
// Format 55:  a line with the number of points n (a whole number), then n
//             lines of 2theta and count (free format; values after the two
//             first are ignored).
//
// Both give one pattern, sigma sqrt|count| (1 when that is 1e-5 or less).
// A file holding more points than Max_Points gives the point-limit notice
// and keeps its first Max_Points points.  A file that does not follow its
// layout is refused with the file, the line and what was expected.
#pragma once

#include <string>
#include <vector>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

bool counter_format(int n);
// The box of a refused file: what was wrong, the file and the line (from 0);
// `data_read_ok` false.  A `log` text replaces the log line " => " + what;
// a `title` the box's title "Cardomex message: " + file.
void refuse_at_line(Cardomex& c, const std::string& what, std::size_t line, const std::string& log = {},
                    const std::string& title = {});
// Every blank- or comma-separated value of the line, each a finite real,
// after those in out; false at the first that is not.
bool line_reals(const std::string& line, std::vector<float>& out);
// Reads the lines of `current_file` from line `first` (the first that is
// not a comment) into pattern `nb_patterns`; sets `data_read_ok`.
void data_format54(Cardomex& c, const std::vector<std::string>& lines, std::size_t first);
void read_format55_data(Cardomex& c, const std::vector<std::string>& lines, std::size_t first);

}  // namespace cardomex
