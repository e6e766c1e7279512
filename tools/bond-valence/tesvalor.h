// Tesvalor: distances, angles, bond-valence sums, bond-length distributions,
// polyhedron distortions and bond-valence maps of one structure read from
// <code>.tkr (with the program's instructions) or <code>.cif.
//
// One run record holds the structure, the settings of the instruction lines
// and the listing; the run is a short driver over the helpers below.  The
// listing <code>.bvs is kept in memory and written whole at the end of the
// run (also when it stops on an error).
#pragma once

#include <iosfwd>
#include <sstream>
#include <string>
#include <vector>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/bond_valence/bond_valence.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace Tesvalor {

// What the instruction lines of a .tkr file set.
struct Settings {
  std::string title = " ";
  float dmax = 3.2f, dangl = 0.0f, rdmax = 2.5f, ramin = 45.0f, tol = 30.0f, delta = 0.0f;
  bool distance = false, restraints = false, vdist = false, softbvs = false;
  bool outmap = false, map_format = false, bvs_map = false, bvel_map = false;
  std::string restraints_file;  // blank: the library's default name
  int na = 32, nb = 32, nc = 32;
  std::string species = "    ";  // test ion, upper case
  std::string ion_symbol;
  float ion_charge = 0.0f;
  float rcut = 4.0f;
  std::vector<std::string> bv_lines, bvel_lines, vesta_lines;  // BVPARM, BVELPAR, YKVX_CMD
  // One message per instruction line that cannot be used (a map request
  // that would reach the map routines with unusable values).
  std::vector<std::string> errors;
};

// The settings of a list of input lines; source names the file in messages.
Settings Scan_Instructions(const std::vector<std::string>& lines, const std::string& source);

struct Run {
  std::ostream* Out = nullptr;  // the console
  std::istream* In = nullptr;   // the keyboard
  std::string code;
  bool from_cif = false;
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystallographic_Symmetry::Space_Group_Type spg;
  TELK_Atoms::Atom_List_Type atoms;
  TELK_Structure_Files::Line_List_Type file_lines;
  Settings set;
  bool charges_ok = true;
  bool map_done = false;
  bool error = false;  // an error line was written
  TELK_Bond_Valence::BV_Atom_List_Type bv;
  std::ostringstream lst;  // the listing <code>.bvs
  double cpu0 = 0.0;
};

// The whole program: 0 after a run without error lines, 1 otherwise.
int Tesvalor_Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out);

// The code of a command-line argument: the file's extension is dropped when
// it is .tkr or .cif (in lower case); folders and blanks are kept.
std::string Code_From_Argument(const std::string& arg);

// Bond-length distributions up to dmax from the coordination table.
void Bond_Distributions(const TELK_Atoms::Atom_List_Type& A, float dmax, std::ostream& lun);
// Distortion of the coordination polyhedra of the bond-valence list.
void Polyhedra_Distortion(const TELK_Bond_Valence::BV_Atom_List_Type& A,
                          const TELK_Crystallographic_Symmetry::Space_Group_Type& spg,
                          const TELK_Crystal_Metrics::Cell_Type& cell, std::ostream& lun, std::ostream* console);
// The VESTA file <code>_str.vesta of a map run.
bool Write_Map_Vesta_File(const Run& r, std::string* error = nullptr);

}  // namespace Tesvalor
