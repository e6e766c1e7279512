// Counts or counts per second for a single-scan UXD (format 9) or XRDML
// (format 13) file: the question is asked unless the file was named on the
// command line or the settings give "data_cps"; the answer is kept in
// `data_cps`.  With counts per second the intensities are divided by the
// step time (sigma sqrt|counts| / t); a UXD file written in counts per
// second ("_CPS", "_2THETACPS") is turned into counts without it; an XRDML
// file's time is the counting time of its first scan.  A UXD file of phi or
// omega scans ("_DRIVE") is plotted on that axis; one of several scans read
// as a single scan says that only the first is shown.  "_SAMPLE=" gives the
// plot title, "_DATEMEASURED" the measurement date, "_WL1", "_WL2" and
// "_WLRATIO" the wavelengths; a file without "_STEPTIME" has no step time.
#pragma once

#include <string>
#include <vector>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// Format 9 (not .dql) and 13 with the extension .xrdml.
bool counts_question_format(const Cardomex& c);
// The text of the counts-per-second question: the name last chosen in a
// file dialog and `tail` (" :" for XRDML, " !" for UXD).
std::string cps_question(const Cardomex& c, const std::string& tail);
// After the points of pattern `nb_patterns` are read in the file's own unit:
// the question and the conversion with the UXD step time (an XRDML file's is
// looked up); false after a cancelled question or a missing time.
bool counts_per_second(Cardomex& c, float step_time);
// The same for every scan of a UXD file read whole (format 56, patterns 1
// to nb_patterns), each scan with its own form and step time.
bool uxd_scans_counts_per_second(Cardomex& c);
// Every scan of an XRDML file read whole (format 58): the question for each
// scan and its own counting time.
bool xrdml_scans_counts_per_second(Cardomex& c);
// The numbers of a UXD file's header lines: false after the file is refused
// for a value that is not a number (its line named).
bool uxd_header_numbers(Cardomex& c);
// The characters of a UXD line that are read.
inline constexpr std::size_t uxd_line_width = 512;
// The text of a UXD file without the values of its "_STEPCOUNT" lines (the
// lines kept, so that errors name the file's own lines): read again from
// it, a scan that ends before its count keeps the counts read.  Its "_CPS"
// keywords lose what follows an "=": their data begin on the next line.
std::string uxd_text_without_step_counts(const std::string& path);
// Whether a "_CPS" data keyword of the file holds "=".
bool uxd_cps_keyword_with_value(const std::string& path);
// For each scan of a UXD file, its data lines checked as the reader reads
// them: `kept` the count kept (-1: every count) before a blank-separated line
// that would bring the count to max_points or beyond (`full`), or before a
// line or field that does not read (`error`, the text of its report: " >>  "
// and the line, " >> " and the count in the two-column forms, "n = " and the
// count with a separator).
struct Uxd_Scan_Check {
  int kept = -1;
  bool full = false;
  bool comment_end = false;  // the data end on a line beginning ";"
  std::string error;
};
std::vector<Uxd_Scan_Check> uxd_scan_checks(const std::string& path, int max_points);
// The "_STEPCOUNT" of each scan's header (0 where none is given).
std::vector<int> uxd_step_counts(const std::string& path);
// The measurement date of the last UXD file ("_DATEMEASURED").
std::string& measure_date();

}  // namespace cardomex
