// cardomex's readers of the fit-profile file of its own profile fitting (format
// 100: Yobs, Ycalc, the difference, the background and the peaks) and of the
// result files of other refinement programs, and the main program's profile
// file in its IGOR text form (format 101, first line "IGOR");
// the Rietan plot file (format 103, an IGOR text file), the DEBVIN plot file
// (104: x, Yobs, Ycalc, background a line) and the XND plot file (106) with
// its reflection file (.hkl) when one lies beside it, and the powder-profile
// CIF (105: the first diffractogram, with its reflection loop).  They fill patterns
// Yobs, Ycalc, Yobs-Ycalc and either Bragg_position or Background_points.
#pragma once

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

bool other_profile_format(int n);
// The forms of the main program's profile file read here rather than by the
// library's reader: 1 an IGOR text file (first line "IGOR"), 2 a
// pair-distribution file (second line "# R", its pairs file beside it), 3 a
// single-crystal file (second line " Sinthet/lamb"); 0 any other.
int own_profile_form(const std::string& path);
// Reads `current_file` (format `current_format`); sets `data_read_ok`.
void read_other_profile(Cardomex& c);

}  // namespace cardomex
