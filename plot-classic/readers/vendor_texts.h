// cardomex's readers of two laboratory text exports that no library reader
// takes:
//
// DQL (format 9, extension ".dql"): header lines, among them "Alpha1=" and
//   the wavelength; a "[Data]" line; one line of column titles; then one
//   point a line, "x,y[,...]": x before the first comma, y between the first
//   and the last comma (a third field is not read).
// Old Philips (format 13, a file name without extension): one value a line;
//   records follow one another up to the end of the file, each
//     N (whole number), the scan code k, the monitor, the start and the end
//     angles in tenths of a degree, then N + 1 counts, one a line;
//   x = start + i (end - start) / (N - 0.5).  A code of 1 fills the current
//   pattern again, 2 moves on to the next one.
//
// Both give sigma sqrt|y| (1 when that is 1e-5 or less).  A file holding more
// points than Max_Points gives the point-limit notice and keeps its first
// Max_Points points; a line that does not follow the layout is refused with
// the file and the line.
#pragma once

#include <string>
#include <vector>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// The format and the file name choose one of these readers.
bool vendor_text_format(const Cardomex& c);
// Reads the lines of `current_file` into pattern `nb_patterns` (old Philips:
// from there on, one pattern a scan code); sets `data_read_ok`.
void data_baxs_dql(Cardomex& c, const std::vector<std::string>& lines);
void data_old_philips(Cardomex& c, const std::vector<std::string>& lines);
// After the library has read the points of a PANalytical UDF, JCP or CSV
// file (format 13): the plot's title and the pattern's wavelength from the
// header lines ("SampleIdent,", "LabdaAlpha1,"; "## TITLE=",
// "##$WAVELENGTH ALPHA1="; "Title 1", "K-Alpha1 wavelength").
void panalytical_header(Cardomex& c);
// The header values of a UDF, JCP or CSV file (format 13) that do not read
// as numbers: the file is refused with the keyword and the line (a UDF
// "DataAngleRange," without the comma between its angles without a
// message); true when the file may be read.
bool panalytical_values_readable(Cardomex& c);
// The wavelengths and the ratio of a PANalytical file, the program's own, kept from
// before where the file gives none; lambda2 = lambda1 and a ratio of 1 for
// a UDF file whose monochromator is used or an XRDML file that intends
// K-Alpha 1 (a file that does not say keeps the last file's word).  An
// XRDML file lacking a value takes the last XRDML file's; its lambda1 is
// returned (0 when no XRDML file gave one).
float panalytical_wavelengths(Cardomex& c, float lambda1, float lambda2, float ratio);

}  // namespace cardomex
