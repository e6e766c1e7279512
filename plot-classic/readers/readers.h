// cardomex's data readers: the reading dispatcher (a data file and its
// format number into the pattern tables), the free-format column reader
// with its comment lines and legends, the multi-column XYY reader and the
// profile-file (.prf) reader.  The main program's instrument formats, GSAS
// and the vendor formats are read by the library's pattern readers and the
// profile files by the library's .prf reader; this module only stores what
// they read.
//
// Every reader reports through a box naming the file (and the line where a
// line does not read) and leaves `data_read_ok` false; the dispatcher then
// gives back the pattern slot it took.
#pragma once

#include <cmath>
#include <string>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// Reads `current_file` with the reader of `current_format`.
void lecture_fichier(Cardomex& c);
// The micro-structure file `current_file` (formats 201 to 204) as one more
// pattern, in the plot kind set before.
void lecture_mic_file(Cardomex& c);
// The main program's instrument formats into pattern `nb_patterns`:
// instrm0 (format 2), instrm1 (3), instrm3 (4), instrm4 (5), instrm5 (6),
// instrm6 (7), instrm8 (8) and instrm11 (10).
void lecture_fichier_instrm0(Cardomex& c);
void lecture_fichier_instrm1(Cardomex& c);
void lecture_fichier_instrm3(Cardomex& c);
void lecture_fichier_instrm4(Cardomex& c);
void lecture_fichier_instrm5(Cardomex& c);
void lecture_fichier_instrm6(Cardomex& c);
void lecture_fichier_instrm8(Cardomex& c);
void lecture_fichier_instrm11(Cardomex& c);
// The UXD reader (format 9 "single"; 56 "multi": every scan from pattern 1 on).
void data_socabim(Cardomex& c, const std::string& mode);
// The PANalytical exports of format 13; the XRDML reader also takes every
// scan with "multi" (format 58).
void data_panalytical_udf(Cardomex& c);
void data_panalytical_jcp(Cardomex& c);
void data_panalytical_csv(Cardomex& c);
void data_panalytical_xrdml(Cardomex& c, const std::string& mode);
// Formats 1 and 16: free-format columns into pattern `nb_patterns`.
void lecture_fichier_format1(Cardomex& c, const std::vector<std::string>& lines, std::size_t first);
// A comment line of a data file's head: blank, or beginning "!", "#" or "REM".
bool is_comment_line(const std::string& line);
// The library's next pattern read starts after the comment lines at the top
// of the current file.
void pass_comment_lines_at_top(Cardomex& c);
// Index of the first line that is not a comment ("!", "#", "REM", blank);
// lines.size() when the file holds no data.
std::size_t lecture_lignes_commentaires(Cardomex& c, const std::vector<std::string>& lines);
void definition_legendes(Cardomex& c);
// Profile files (format 100 to 106): the main program's .prf (101) into
// patterns Yobs, Ycalc, Yobs-Ycalc and Bragg_position.
void lecture_rietveld_file(Cardomex& c);
// The main program's profile file (format 101) of any kind; the older
// layout (IPL2 = 1, line 2 beginning "3111") and the current one (IPL2 = 3
// or -3) into patterns Yobs, Ycalc, Yobs-Ycalc and Bragg_position.
void lecture_fichier_prf(Cardomex& c);
void lecture_fichier_prf_1(Cardomex& c);
void lecture_fichier_prf_3(Cardomex& c);
// The capacities grow to hold n points a pattern, n reflections; true when
// they do.
bool verif_allocate_xy(Cardomex& c, int n);
bool verif_allocate_reflexions(Cardomex& c, int n);
// Format -2: one pattern per Y column of a TAB-separated file.
void lecture_fichier_xyy(Cardomex& c);
// The number of TAB characters among the first 512 of a line of `length`
// characters.
void get_tab_nb(const std::string& line, int& ntab, int length);
// Places the difference curve and the reflection marks below the profiles.
void position_y3y4(Cardomex& c);
// The point-limit notice: names the count and the setting; the read fails.
void increase_maxpoints(Cardomex& c, int n);
// A result file of one point: "! Erroneous format: NPTS = 1 !", the read fails.
// The line where the file was found to end, when known (from 1).
void erroneous_npts_1(Cardomex& c, std::size_t line = 0);
// Fills the pattern's tables from points read.
void store(Pattern& p, std::vector<float> x, std::vector<float> y, std::vector<float> s);
// A count or switch that a file writes as a real: its whole part, or -1
// (outside every range) when it is not a number of a sane size.
inline int whole_number(float v) { return v >= -1e6f && v <= 1e6f ? static_cast<int>(v) : -1; }
// sqrt|y|, or 1 when that is not above 1e-5.
inline float sigma_of(float y) {
  const float s = std::sqrt(std::fabs(y));
  return s <= 1e-5f ? 1.0f : s;
}
// Formats whose readers take the data file's header (instrument and vendor
// formats, counter files), not free columns nor multi-pattern files: a read
// of one raises `header_features_read`, a profile file lowers it.
bool header_format(int n);
// Whether the format number has a reader in this build.
bool format_readable(int n);

}  // namespace cardomex
