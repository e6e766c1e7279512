// What cardomex asks of the instrument formats 2 to 10 beyond the points
// that the library's readers give: the refusals of a 2theta range that
// holds no pattern ("! THmin <= THmax !", "! Problem with THmin, step &
// THmax !", with the line of the range, the format-4 reader with its 180-degree limits,
// the titles that the library does not take (format 2: the text after the
// three numbers of the range line; format 4: line 2 from column 33), and
// format 5's rule for a count below 1e-5 (the previous point's count).
#pragma once

#include <string>
#include <vector>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// Pattern `nb_patterns` as the library read it from `current_file`; false
// (after the message) when the file is refused.
bool instrument_rules(Cardomex& c);
// The range check alone (before the points are read); false after the
// message.
bool instrument_range(Cardomex& c);
// Format 10's normalised counts with a time of 0: the box naming the point,
// true; false when every time is above 0.
bool zero_time_refused(Cardomex& c);
// A format-2 grid that the library's reader does not take (fewer than 11
// points, or more than seven text lines before the range line) read into
// pattern `nb_patterns`: 1 read, 0 no such grid, -1 refused after the
// message.
int read_short_grid(Cardomex& c);
// Format 2: the index of the last line searched for the range line (the
// 15th after the comments, or the last of a shorter file).
std::size_t range_search_end(const Cardomex& c);
// Format 2: the line of a "-NaN" field among the lines searched for the
// range (the first 15 after the comments, up to the range line), or
// npos when there is none; `column` the field's place in its line.
std::size_t nan_before_range(const Cardomex& c, int& column);
// A format-2 file with a line of counts longer than the 180 columns that
// the library's reader takes: read by read_short_grid, every count kept.
bool long_count_lines(const Cardomex& c);
// Format 8: the title, a line, the range "start step end", then the counts
// and their standard deviations, each block free over as many lines as it
// takes; standard deviations of 1e-5 or less count 1.  1 read, 0 another
// format, -1 refused after the message.
int read_counts_and_sigmas(Cardomex& c);
// Format 3: the mean of the counter numbers of the first npts (counters,
// count) pairs, a counter number of 1e-5 or less counting 1.
float instrm1_mean_counters(Cardomex& c, int npts);
// Format 3: the counter number of each of the first npts points (1 for 1e-5 or less).
std::vector<float> instrm1_counters(Cardomex& c, int npts);
// The line where the free-format start, step and end of a format-3 file
// stop reading (the last line when the file ends first); npos when they read.
// `skip` lines after the comments (format 5: 0, format 10: 4) the same.
std::size_t instrm1_range_failure(Cardomex& c, std::size_t skip = 0);
// Format 7: the title, the step (16X,F8.3), the start (F8.3), the monitors
// m1 and m2 (2F8.3), then lines of ten (counters F2.0, count F6.0) pairs,
// at most Max_Points / 10 of them, up to the line whose first count is
// -1000; the points of every line but the last read; counts and counter
// numbers below 1e-6 count 1; sigma sqrt(|y| f / counters), f = m1/m2 when
// m2 is 1 or more.  1 read, 0 another format, -1 refused after the message.
int read_instrm6(Cardomex& c);
// Format 4: three lines (the second's text from column 33 the title), nine
// free numbers (the third the start, the ninth the step; over more lines
// when they run on), the point count in columns 1-4 of the next line, then
// ten (counters F2.0, count F8.0) pairs a line; sigma sqrt(|count| /
// counters), a counter number of 1e-5 or less counting 1; the grid within
// 180 degrees.  1 read, 0 another format, -1 refused after the message.
int read_instrm3(Cardomex& c);
// Format 6: the title, two lines, the fixed line I6,1X,2F10.3,I5,2F10.1
// (a count and two values not used, the sigma-block flag F, r1, r2), the
// range "start step end", the counts free; with F not 0 the standard
// deviations follow as lines of ten F8.2 fields, else sigma sqrt|f y| with
// f = (r1/r2)^2 when both are above 1; sigmas of 1e-5 or less count 1.
// 1 read, 0 another format, -1 refused after the message.
int read_instrm5(Cardomex& c);
// Format 5 whose start, step and end run over more than one line: the
// text from the range on with the three on one line, `offset` the file's
// lines before its second line; empty otherwise.
std::string instrm4_joined_range(const Cardomex& c, int& offset);
// Format 10 read as raw un-normalised data: the counts of the (time F6.0,
// count F10.0) pairs replace the normalised ones, sigma sqrt|count|.
bool raw_time_variable_counts(Cardomex& c);

}  // namespace cardomex
