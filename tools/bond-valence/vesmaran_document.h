// Vesmaran's document: the bond-valence input file <code>.tkr as the input
// dialog edits it, its reading and writing, the CIF import and the checks
// of a dialog reading.  No windowing here: messages come back as texts for
// the window shell to show in its boxes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace Vesmaran {

// Map kind: 0 unknown, 1 bond-valence map, 2 energy landscape, 3 no map.
// ASCII-map kind: 0 unknown, 1 none, 2 "x,y,z,Energy", 3 the map viewer's format.
struct Document {
  std::string full_code, name_code;
  std::string title, spg_symbol;
  bool ops_given = false;
  std::string cell_text;
  std::string tol_text = "   30.00";
  std::string dmax_text = "  3.200  0.000";
  std::string restda_text = "  2.500  95.00";
  std::string restraints_file = "TELK_Restraints.tpcr";
  bool distances = false, restraints = false, softbvs = false;
  int map_kind = 0;
  std::string map_text;
  int ascii_kind = 0;
  std::vector<std::string> atoms, bv_params, vesta_cmds;
  // Instruction lines the dialog does not edit (VDIST, BVELPAR), written
  // back as read.
  std::vector<std::string> kept_lines;
  std::string working_dir;
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystallographic_Symmetry::Space_Group_Type spg;
  TELK_Atoms::Atom_List_Type atom_list;
  TELK_Structure_Files::Line_List_Type lines;
};

struct Messages {
  std::vector<std::string> errors;  // Error_Message boxes
  std::vector<std::string> infos;   // Info_Message boxes
};

// New: the starting values; the map kinds and the space-group record stay.
void Clear_Input_Data(Document& d);

// full_code: the path without the file name's extension (after the last
// separator, from its last "."); name_code: full_code after the last separator.
void Set_Codes_From_Path(Document& d, const std::string& path);

// Reads path (a .tkr file) into the document.
Messages Read_Input_Keywords(Document& d, const std::string& path);

// The lines of the input file, in order.
std::vector<std::string> Input_File_Lines(const Document& d);
// Writes them whole to path; false with the reason in error.
bool Write_Input_File(const Document& d, const std::string& path, std::string* error = nullptr);

// Imports a CIF as <folder>/<name>_tkr.tkr.  An existing file of that name
// is replaced only when replace_ok (asked with its name) says yes.  On
// success the codes name the new file; false when nothing was written.
bool Import_Cif_File(Document& d, const std::string& cif_path,
                     const std::function<bool(const std::string&)>& replace_ok, Messages& m);

// The checks of a dialog reading: an empty list when the document can be
// saved and run.
std::vector<std::string> Check_Document(const Document& d);

// The toolbar's settings file under the home folder: <home>/.qmx/kvzq.set.
std::string Settings_File(const std::string& home);
// The VESTA path of a settings file: the left-adjusted text after the "="
// of its first line that begins with "VESTA" (all of that line when it has
// none); lines beginning with "!" and blank lines are skipped.  Blank when
// the file or the line is missing.
std::string Read_Vesta_Path(const std::string& settings_file);
// The argument vector that starts VESTA on a file: the path is the program
// as it stands, without the double quotes a Windows-style setting puts
// around it.
std::vector<std::string> Vesta_Arguments(const std::string& vesta_path, const std::string& file);

// The operator list of dialog 107: one "Symm  " line per operator of the
// record, each ending in separator.
std::string Operator_List_Text(const TELK_Crystallographic_Symmetry::Space_Group_Type& spg,
                               const std::string& separator = "\n");

}  // namespace Vesmaran
