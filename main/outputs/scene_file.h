// The scene file (.ykvx) of the 3-D structure viewer: header, cell and
// display lines, and the crystal atoms with their bond, connection and
// polyhedron instructions.
#pragma once

#include <ostream>
#include <string>

#include "lib/io/structure_writers/scene_file.h"
#include "main/model/control_model.h"

namespace Final_Outputs {

// Writes the scene file of phase n (atoms offset + 1 .. offset + Nat) on
// `out`, which the caller has opened and closes.  Flag 0 is a crystal
// structure in a file of its own, -1 a magnetic phase in its own file, -10
// a phase of the crystal and its moments, m > 0 a magnetic phase appended
// to the file of phase m.
bool Write_Ykvx_File(const Run_Model::Control_File_Model& m, int n, int offset, std::ostream& out, int flag);

// The flag of phase n's scene file and the phase whose file receives it: a
// magnetic phase goes to the first earlier phase whose name holds "magph"
// and n (its host), else to a file of its own.  final: a symmetry-mode
// phase with moments (type -6) takes the crystal-and-moments form.
struct Scene_Target {
  int Flag = 0, File_Phase = 0;
};
Scene_Target Scene_File_Target(const Run_Model::Control_File_Model& m, int n, bool final);

// Colour names of display texts: the scene-file rule of lib/io/structure_writers.
using Scene_File::Replace_Colour_Name;

namespace Scene_Text {
// 1-based position of `key` in `s`, 0 when absent.
std::size_t Position(const std::string& s, const std::string& key);
// s(a:b), 1-based and inclusive, empty when b < a.
std::string Part(const std::string& s, std::size_t a, std::size_t b);
// The element field (4 characters) of a species: characters 1-2, or 2-3 for
// a magnetic form-factor name.
std::string Element_Of(const std::string& species, bool magnetic);
// The view line and background text of a phase name.
void View_And_Background(const std::string& phase_name, std::string& view, std::string& background);
// The cell, box, view and background lines.
void Cell_Lines(const Run_Model::Phase_Record& ph, const std::string& view, const std::string& background,
                std::ostream& out);
}  // namespace Scene_Text

}  // namespace Final_Outputs
