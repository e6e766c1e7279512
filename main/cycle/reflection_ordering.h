// The reflections that reach each point of a pattern: every phase's rows
// merged by position, each row's peak range (Wdt widths each side) turned
// into a span of points, and per point the first and the last row whose span
// covers it.  Points of the excluded regions have none.
//
// Point indices of a range's ends: with equal steps the nearest point,
// int((x - Thmin)/Step + 1.5); otherwise the point at or below x (Locate_R).
// A range wholly below the first point or above the last marks nothing.
// First and Last of Pattern_Work are 0-based positions in the merged order
// (Pattern_Work::Row); a point with none has First > Last.
#pragma once

#include <iosfwd>

#include "main/cycle/profile_cw.h"

namespace Profile_Cw {

// The merged order and each point's span of rows (no messages, no checks).
void Reflection_Ranges(const Control_File_Model& m, int pattern, Pattern_Work& w);

// Reflection_Ranges with what the user sees of it.  With `report`: the screen
// line naming the pattern, the rows (Ls3 nonzero) and the points (Ls2 = 1)
// listed to `listing` when given, and the checks that stop the run through
// the model's error state: more rows at a point than MaxOVERL, no point with
// a reflection, asymmetry refined above AsyLim, preferred orientation refined
// from zero.  False when the run must stop.
bool Order_Contributing_Reflections(Control_File_Model& m, int pattern, Pattern_Work& w, std::ostream* listing,
                                    bool report);

}  // namespace Profile_Cw
