// TELK_Structure_Files (VESTA): the text file that tells VESTA which
// structure and density grid to load, the drawn region, the bond search
// rules and the drawing style.  Written whole (temporary file and rename).
#pragma once

#include <string>
#include <vector>

namespace TELK_Structure_Files {

struct Vesta_Bond_Rule {
  std::string Rule;        // "Fe  O   0.0  2.5": central species, ligand, distances
  bool Polyhedra = false;  // draw coordination polyhedra of the central species
};

struct Vesta_File_Type {
  std::string Title;
  std::string Structure_File;  // a CIF
  std::string Density_File;    // a grid; empty: no density block
  std::string Bound;           // the drawn region; empty: -0.1 to 1.1 along each axis
  std::vector<Vesta_Bond_Rule> Bonds;
  bool Polyhedra = false;      // the polyhedra style switch
  bool Density_Place = true;   // without a density: one more blank line before BOUND
};

// The file text.  Title, bound and bond rules are written right-trimmed.
std::string Vesta_File_Text(const Vesta_File_Type& V);
// The display commands of the suite's input files into V: the first BOX gives
// the bound, each CONN a bond rule ("CONN Fe O 0.0 2.5" -> "Fe  O   0.0 2.5"),
// each POLY a species drawn with polyhedra (the bond rules it heads, and the
// style switch).  Only the first 80 characters of a command count.
void Vesta_Display_Commands(const std::vector<std::string>& commands, Vesta_File_Type& V);
// False, with the reason in error when given, when the file cannot be
// written; an existing file is then left as it was.
bool Write_Vesta_File(const std::string& Filename, const Vesta_File_Type& V, std::string* error = nullptr);

}  // namespace TELK_Structure_Files
