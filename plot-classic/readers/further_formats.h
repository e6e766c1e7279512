// cardomex's readers of the laboratory exports and multi-pattern files:
// ESRF multi-analyser lines (51, a pattern an analyser), CPI (12), normalised
// time-of-flight banks (14), the Rigaku text and ASC exports (15, chosen by
// the extension), every scan of a UXD or XRDML file (56, 58: from pattern 1
// on), the main program's micro-structure file (201) and saved Williamson-
// Hall and size-strain plots (202, 203).  A file holding more points than
// Max_Points gives the point-limit notice and keeps its first Max_Points
// points.
#pragma once

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// A Williamson-Hall point (d*, beta*) as an average size-strain point
// (beta*/d*^2, (beta*/d*)^2), and back; d* must not be 0.
inline void whp_to_ass_point(float& x, float& y) {
  const float s = x, beta = y;
  x = beta / (s * s);
  y = (beta / s) * (beta / s);
}
// The inverse for either sign of beta*: d* = sqrt(y) / |x|, beta* = y / x.
void ass_to_whp_point(float& x, float& y);

// The axis legends of a Williamson-Hall plot, or of an average size-strain
// plot with `ass`.
void micro_structure_legends(Cardomex& c, bool ass);

// One counter's scan: after the "FILE" line and six more, lines of the
// angle in hundredths of a degree, three integers and the count, into
// pattern `nb_patterns` (at most Max_Points of them, the rest of the file
// not read, without a notice); sets `data_read_ok`.
void read_single_counter_scan(Cardomex& c);
// A position-sensitive detector of 400 or 800 cells: the title line, six
// header lines, then lines of a cell number and eight counts (9 columns
// each), into pattern `nb_patterns` at a step of 0.2 (400 cells) or 0.1
// degree (800) from the start the header gives; sets `data_read_ok`.
void data_psd_400_800(Cardomex& c);
// A bank of 50 (or 20) counters at the shifts of header line 5, a pattern a
// counter from pattern 1 on; `n` the number of counters found (0 when the
// header does not read).  Sets `data_read_ok`.
void read_counter_bank(Cardomex& c, int& n);

bool further_format(int n);
// Before the read takes its pattern slot: formats 52 and 53 make the tables
// large enough for their counters (the patterns held are then dropped).
void prepare_further_format(Cardomex& c);
// Reads `current_file` into pattern `nb_patterns` (format 14: one pattern a
// bank from there on) and sets `data_read_ok`.
void read_further_format(Cardomex& c);

}  // namespace cardomex
