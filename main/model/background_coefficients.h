// Background_Model: the Chebyshev coefficients of a pattern's background as
// the control file holds them (argument over Thmin..Thmax), carried between
// argument ranges, and the points of the excluded regions; shared by the
// control-file writer and the refined background (main/cycle/background).
#pragma once

#include <vector>

#include "main/model/control_model.h"

namespace Background_Model {

// Points of the excluded regions (0-based mask over the NPTS points): from
// the index of the low limit to that of the high one, equal steps by
// trunc((x - Thmin) / Step + 1.5), else from the first point at or above the
// low limit to the last at or below the high one; a region ending at or below
// Thmin is ignored, and one reaching the last point ends the list.
std::vector<char> Excluded_Points(const Run_Model::Pattern_Record& p);

// Whether the Chebyshev argument runs over a range of its own (Cheb_Low <
// Cheb_High) rather than Thmin..Thmax.
inline bool Own_Chebyshev_Range(const Run_Model::Pattern_Record& p) { return p.Cheb_Low < p.Cheb_High; }

// The series c (any length) whose argument runs over [from_lo, from_hi]
// rewritten for the argument over [to_lo, to_hi]: the same polynomial of x.
void Rebase_Chebyshev(std::vector<double>& c, double from_lo, double from_hi, double to_lo, double to_hi);

// The coefficients as the control file holds them: argument over
// Thmin..Thmax.  Where those cannot carry the refined background (a value
// of 1e6 or more, or the values rounded to the file's three decimals move
// the background at a fitted point by more than 1/100 of its sigma), the
// coefficients as they were read, with faithful false.
std::vector<double> Chebyshev_File_Coefficients(const Run_Model::Pattern_Record& p, bool* faithful = nullptr);

}  // namespace Background_Model
