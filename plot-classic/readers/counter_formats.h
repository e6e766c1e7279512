// cardomex's readers of two raw-data formats: a position-sensitive
// detector of 400 or 800 cells (54, ".00") and a one-counter scan with its
// angles in hundredths of a degree (55).  Both are read after the leading
// comment lines ("!", "#", "REM", blank), which the dispatcher has passed
// and decoded (a wavelength among them is kept).
//
// Format 54:  a title line (the plot title), six header lines, then lines
//             of an I3 and eight F9 counts (a short line gives zeros).
//             400 cells: step 0.2, the start from columns 19-25 of the
//             file's line 7, plus 343 minus 22300; 800 cells: step 0.1,
//             the start from the 8 columns that begin 12 after "DETEC.
//             MOVE" on line 6; both in hundredths of a degree.  Any other
//             number of cells is refused.
// Format 55:  lines up to one beginning "FILE", six more, then records of
//             the angle (hundredths of a degree), three integers and the
//             count (free format).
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
