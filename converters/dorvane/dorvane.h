// Dorvane: the molecules of a library input file (.tkr) turned into
// rigid-body blocks of the refinement program's control file, in a .tpcr
// file that the user pastes from: the cell report, the listing of each
// molecule in its four descriptions and, for a molecule with an xyz_frame
// line, its spherical, Cartesian and Z-matrix blocks.
//
// The output is built in memory and written whole at the end (temporary
// file, then rename): a run that stops keeps the file that was there.
#pragma once

#include <array>
#include <iosfwd>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/molecules/mol_types/molecules.h"

namespace Dorvane {

inline constexpr int Max_Molecules = 10;
using Vec3 = std::array<float, 3>;

// Failed conversions of one molecule: 1 fractional, 2 spherical, 3 Cartesian, 4 Z-matrix.
using Failures = std::set<int>;

// The four descriptions of the molecule being treated, fresh per molecule.
struct Work_Molecules {
  TELK_Molecules::Molecule_Type Mol_Spherical, Mol_Fractional, Mol_Cartesian, Mol_Zmatrix;
};

struct Run {
  std::ostream* Out = nullptr;  // the console
  std::istream* In = nullptr;   // the keyboard
  std::string Input_Name, Output_Name;
  bool No_Input = false;
  bool End_Of_Input = false;  // the keyboard closed at the first prompt
  std::vector<TELK_Molecules::Molecule_Type> Molecules;  // at most 10, in input order
  std::vector<bool> Xyz_Frame_Given;
  std::vector<std::array<Vec3, 3>> Xyz_Frame_Points;  // P1, P2, P3 (fractional)
  bool Cell_Given = false;
  TELK_Crystal_Metrics::Cell_Type Cell;
  std::ostringstream File;  // the text of the .tpcr file
};

// The whole program: 0 when the output file was written.
int Dorvane_Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out);

// The input and output names from the arguments or the prompts.
void Get_File_Names(Run& r, const std::vector<std::string>& args);
// Molecules, frame lines and cell of the input file; false when it cannot be read.
bool Read_Input_File(Run& r);
// The listing and blocks of every molecule, after the head of the file.
void Transform_Molecules(Run& r);
// The blocks of one framed molecule, leaving out those whose data failed.
void Write_Rigid_Body_Blocks(std::ostream& out, const Work_Molecules& w, const Failures& failed);

}  // namespace Dorvane
