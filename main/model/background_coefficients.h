// Background_Model: the Chebyshev coefficients of a pattern's background as
// the control file holds them (argument over Thmin..Thmax), carried between
// argument ranges, and the points of the excluded regions; shared by the
// control-file writer and the refined background (main/cycle/background).
//
// A fit over part of Thmin..Thmax carried back to the whole range can need
// coefficients far larger than the background they sum to: they are carried
// in quadruple precision and written with the decimals the background needs,
// and the words the file gave are kept so that a value read is taken, and
// written back, with all its digits.
#pragma once

#include <string>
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

// The model's coefficients (argument over Cheb_Low..Cheb_High) carried to
// the range [lo, hi] of the argument, in single precision.  While the range
// is the file's, the source is each value as the file gave it, every digit
// of its word (Cheb_Text), where the model still holds the value read.
std::vector<float> Chebyshev_Carried(const Run_Model::Pattern_Record& p, float lo, float hi);

// The 24 words of the coefficients as the control file is to hold them
// (argument over Thmin..Thmax).  With a range of its own, the refined
// coefficients carried back, all with the decimals (three at least) that
// give the refined background at every fitted point again to 1/10000 of its
// sigma once read back; where even quadruple precision cannot carry them,
// the words as read, with faithful false.  Without one, the words as read
// of the values the model still holds where they carry more than the
// values' own F12.3 texts, and empty words for the others (the writer
// writes those values).
std::vector<std::string> Chebyshev_File_Words(const Run_Model::Pattern_Record& p, bool* faithful = nullptr);

namespace detail {
// The same two routines in the double-double arithmetic that stands in for
// quadruple precision on compilers without it, on every machine.
std::vector<float> Chebyshev_Carried_Double_Double(const Run_Model::Pattern_Record& p, float lo, float hi);
std::vector<std::string> Chebyshev_File_Words_Double_Double(const Run_Model::Pattern_Record& p, bool* faithful = nullptr);
}  // namespace detail

}  // namespace Background_Model
