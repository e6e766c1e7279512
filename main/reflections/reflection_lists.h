// Reflection_Lists: the reflection rows of each pattern (generation from a
// phase's cell and symmetry, satellites, wavelength components) and their
// ordering by peak position.
//
// Patterns and phases are 1-based; rows of a pattern live in
// `m.Reflections[pattern - 1]`, phase after phase.  A failure (too many rows,
// a failed generation, a kind of phase that is not built) sets the job error
// state (`Main_Error`, `Main_Error_Mess`) and leaves the pattern's rows of
// earlier phases untouched.  Listing lines go to `listing` when given.
#pragma once

#include <iosfwd>

#include "main/model/control_model.h"

namespace Reflection_Lists {

using Run_Model::Control_File_Model;

// All phases of the pattern, for Sort_Pattern_Reflections.
inline constexpr int All_Phases = 1000;

// Builds the rows of `phase` in `pattern` after those of the earlier phases,
// at most MaxREFLX rows for the pattern, sorted by position.
void Generate_Reflections(Control_File_Model& m, int pattern, int MaxREFLX, int phase,
                          std::ostream* listing = nullptr);

// Builds the rows of `phase` in `pattern` from the phase's reflection file
// (Irf 1: indices and multiplicities; 2: with an intensity; 3: with the two
// structure-factor parts) instead of generating them.  Profile-matching
// phases take their first intensities from the file (Irf 2) or from the
// observed pattern (Irf 1).
void Read_Reflection_File(Control_File_Model& m, int pattern, int MaxREFLX, int phase,
                          std::ostream* listing = nullptr);

// Stable ascending order of the rows of one phase (or All_Phases) by
// position; whole rows move.
void Sort_Pattern_Reflections(Control_File_Model& m, int pattern, int phase);

}  // namespace Reflection_Lists
