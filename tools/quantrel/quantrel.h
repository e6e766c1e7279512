// TELK_Quantrel: the magnetic symmetry calculator's state and commands, away
// from the window.  Each command reads the texts of its fields, rebuilds the
// output text (lines ended by "\r\n", no length limit) and, while writing is
// on, appends it to the output file.  A command that fails leaves the state
// as it was.
#pragma once

#include <string>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/magnetic/magnetic_symmetry.h"
#include "tools/quantrel/cell_metrics.h"

namespace TELK_Quantrel {

using TELK_Magnetic_Symmetry::Magnetic_Space_Group_Type;

struct Quantrel_State {
  std::string output;                // the output text
  Magnetic_Space_Group_Type current;  // empty until the first good "Go!"
  TELK_Crystal_Metrics::Cell_Type cell;  // of the last "Metrics Data"
  // Output file: opened (emptied, with its header) the first time writing is
  // switched on; once unticked it is not opened again in the run.
  std::string file_path = "Pyrvant.txt";
  bool writing = false;
  bool first_opening = true;
  bool write_refused = false;  // the file failed: nothing tried until the box is unticked
  std::string file_text;  // what the file holds while writing is on
};

struct Command_Result {
  bool shown = false;     // the output text was rebuilt: put it into the box
  std::string message;    // an error box to show
  std::string file_error; // the output file could not be written
};

// The database, loaded once for the run; false with its message.
bool Load_Database(std::string& message);

// The state of the "Write into File" box as the loop sees it: 1 on, 0 off.
// Returns the error of a file that cannot be written: writing stays off, and
// is not tried again before the box has been seen unticked.
std::string Write_Switch(Quantrel_State& st, int box_state);
// Appends the output text to the file when writing is on; the error, if any.
std::string Append_Output(Quantrel_State& st);

// The general-information fields of the main dialog for a group.
struct General_Fields {
  int number = 0, multiplicity = 0;
  std::string bns, og, crystal_system, lattice, centre;
};
General_Fields Group_Fields(const Magnetic_Space_Group_Type& g);

// "Go!": the group of the text (number, BNS or OG symbol) in the setting of
// the field (blanks removed).  Built apart, it replaces the current group
// only when it was built.
Command_Result Go_Command(Quantrel_State& st, const std::string& group_field, const std::string& setting_field);
void Show_Magnetic_Group(Quantrel_State& st);
// "Symbol Operators".
Command_Result Symbol_Operators_Command(Quantrel_State& st);
void List_Magnetic_Operators(Quantrel_State& st);
// "Full Info + Wyckoff": the group numbered in field 1011, in the standard
// setting when the setting text as typed starts "a,b,c;0,0,0".
Command_Result Full_Info_Command(Quantrel_State& st, int number, bool og_description,
                                 const std::string& setting_field);
// "Orbit of an Atom": x y z mx my mz in free format.
Command_Result Orbit_Command(Quantrel_State& st, const std::string& field);
void List_Magnetic_Orbit(Quantrel_State& st, const TELK_Magnetic_Symmetry::Vec3& x,
                         TELK_Magnetic_Symmetry::Vec3 moment);
// "Metrics Data": the setting field becomes "a,b,c;0,0,0" when blank.
Command_Result Metrics_Command(Quantrel_State& st, const std::string& axes, const std::string& angles,
                               std::string& setting_field);
// "Family Groups (BNS)" / "(OG)".
Command_Result Family_Command(Quantrel_State& st, const std::string& group_field, bool og);
void List_Magnetic_Family(Quantrel_State& st, const std::string& group_text, bool og);
// "List Magnetic Groups": system 1-7, type choice 1 (all) or 2-5 (types 1-4).
Command_Result List_Groups_Command(Quantrel_State& st, int system, int type_choice);
void List_Magnetic_Groups(Quantrel_State& st, int system, int type_choice);

}  // namespace TELK_Quantrel
