// The scene file (.ykvx) of the 3-D structure viewer: header, cell and
// display lines, and the crystal atoms with their bond, connection and
// polyhedron instructions.
#pragma once

#include <ostream>
#include <string>

#include "main/model/control_model.h"

namespace Final_Outputs {

// Writes the scene file of phase n (atoms offset + 1 .. offset + Nat) on
// `out`, which the caller has opened and closes.  Flag 0 is a crystal
// structure in a file of its own; the magnetic kinds (-1, -10 and a host
// phase m > 0) are not written here and give false.
bool Write_Ykvx_File(const Run_Model::Control_File_Model& m, int n, int offset, std::ostream& out, int flag);

// A text with a colour name (19 names, tried from GOLD down to BLACK as
// 9-character blank-padded names) gets the name and everything after it
// replaced by the colour's red, green, blue and 1.00 (four F5.2 fields).
// With `need_color` only a text holding "COLOR" is changed; with `whole`
// the four values replace the whole text.  The text is taken as a
// 132-character buffer.
std::string Replace_Colour_Name(const std::string& text, bool need_color, bool whole);

}  // namespace Final_Outputs
