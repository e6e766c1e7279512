// TELK_Symmetry_Calculator: the space-group calculator's state and commands,
// away from the window: a group from a symbol, number or generators, in an
// optional new setting, and what its information panel shows.
#pragma once

#include <string>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "tools/quantrel/cell_metrics.h"

namespace TELK_Symmetry_Calculator {

using TELK_Crystallographic_Symmetry::Vec3;

// The current group as the panel and the listings read it; filled from the
// standard record or from a group in a new setting.
struct Group_View {
  int number = 0;
  std::string hm, hall, general, crystal_system, laue, point_group, lattice, centre_text, setting;
  int reduced_ops = 0;
  int multiplicity = 0;
  int centred = 0;                 // 1: no centre of symmetry
  std::vector<Vec3> lattice_points;  // the origin first
  std::vector<std::string> op_symbols;
};

struct Calculator_State {
  Group_View current;  // empty at start
  TELK_Crystallographic_Symmetry::Space_Group_Type group;  // the same group as a record, for the listings
  TELK_Crystal_Metrics::Cell_Type cell;                    // of the last "Metrics Data"
};

// Metrics Data: a blank axes or angles field does nothing.
TELK_Cell_Metrics::Metrics_Result Metrics_Command(Calculator_State& st, const std::string& axes,
                                                  const std::string& angles, std::string& setting_field);

// A setting text with its blanks removed is standard when its first 11
// characters are "a,b,c;0,0,0"; a blank field becomes that text.
bool Standard_Setting(std::string& setting_field);

// Go: a blank field does nothing.  The group is built into a separate record
// and replaces the current one only when it (and its setting) succeeded.
// Returns the message of a failure (empty on success).  A refused setting
// leaves the group in its standard setting, with the message.  With built,
// whether the group itself was built (a refused symbol leaves it false).
std::string Go_Command(Calculator_State& st, const std::string& group_field, std::string& setting_field,
                       bool* built = nullptr);

// The generators split off a ";"-separated text: at most ten, 60 characters each.
std::vector<std::string> Split_Generators(const std::string& text);
// Generators: a blank field gives the information text and no change.
std::string Generators_Command(Calculator_State& st, const std::string& generators_field,
                               std::string& setting_field, bool& information, bool* built = nullptr);

// The information panel: the fields, the rows of the operator grid and the
// text of the "Other Information" box.  radio 1 full list, 2 reduced set,
// 3 no centring.
struct Grid_Row {
  std::string label, text;
  bool enabled = false;
};
struct Panel {
  std::vector<Grid_Row> rows;  // at least six
  std::string text;            // lines ended by "\r\n"
};
Panel Group_Information(const Group_View& g, int radio);

// Listings for the "Other Information" box; lines ended by "\r\n" except the
// operators' last line.  The operator count follows the radio as the panel's.
std::string List_Symmetry_Operators(const Group_View& g, int radio);
// False with the error text when the coordinates are not three numbers.
bool List_Orbit(const Calculator_State& st, const std::string& coordinates, std::string& text);
std::string List_Extinctions(const Calculator_State& st);
// The special positions stored with the group, the highest letter first;
// empty when it has none.
std::string List_Wyckoff_Positions(const Calculator_State& st);

}  // namespace TELK_Symmetry_Calculator
