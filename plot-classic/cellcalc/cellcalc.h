// cardomex's cell and group calculators (Tools menu): the list of the 230
// space-group symbols, the reflection list of a cell and group, the report
// of a space group, the unit-cell volume and the molecular weight of a
// formula.  The crystallography is the library's (cell record, space-group
// constructor and report, reflection generator, element table).
//
// Conventions: angles in degrees, lengths in angstroms; the cell of the run
// is `Cardomex::cell_parameters` (a, b, c, alpha, beta, gamma), the cell of
// the reflection list `Cardomex::hkl_cell`.  Output files are written whole
// in the working folder.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// ---- Space-group symbols: entry n (1..230) is the short Hermann-Mauguin
// symbol of group n, upper case, blank between the parts ("P 21/C").
void definition_space_groups();
const std::string& space_group_symbol(int number);
// The list entry of group n: the number in 3 columns, ". ", the symbol.
std::string space_group_entry(int number);

// ---- Reflection list
// The cell forced to the lattice of the group number.
void verif_cell_parameters(int group, std::array<float, 6>& cell);
float calcul_2theta(float s, float lambda);
struct Hkl_Line {
  int h = 0, k = 0, l = 0, mult = 0;
  float stl = 0;
};
// The reflections of the group between the two sin(theta)/lambda limits,
// in increasing sin(theta)/lambda; false with why when the group or the
// cell cannot be built.
bool generate_hkl_list(const std::array<float, 6>& cell, const std::string& symbol, float stl_min, float stl_max,
                       std::vector<Hkl_Line>& list, std::string& why);
void init_hkl_generation_parameters(Cardomex& c);
// The dialog; true when valid values were accepted.
bool get_hkl_generation_parameters(Cardomex& c);
void hkl_generation(Cardomex& c);

// ---- Space-group report ("PCR": the group of the control file read last;
// anything else: groups typed in a console window until an empty line).
// The report of one group, as written to "sg.out"; false when the library
// cannot build it.
bool space_group_report(const std::string& symbol, std::string& text);
void get_spg_info(Cardomex& c, const std::string& mode);

// ---- Unit-cell volume; false when the angles form no cell.
bool volume_calculation(const std::array<float, 6>& cell, float& volume);
bool get_unit_cell_parameters(Cardomex& c);
void uc_volume(Cardomex& c);

// ---- Molecular weight: the dialogue in a text window of its own.
struct Weight_Row {
  std::string label;  // as shown: "Fe", "O"
  float weight = 0, count = 0, atomic_percent = 0, weight_percent = 0;
};
// The calculator's element table: the symbols (upper case) and weights of
// elements 1 to 103, then deuterium; the same table at every call.
std::vector<std::pair<std::string, float>> definition_data();
// The atomic weight of a label (one or two letters, any case, "D" for
// deuterium); false when no element has that symbol.
bool element_weight(const std::string& label, float& weight);
// Rows, formula and weight of the compound; the percentages filled.
void molecular_formula(std::vector<Weight_Row>& rows, std::string& formula, double& weight);
void molecular_weight(Cardomex& c);

// The point tools of the Points menu and the calculators of the Tools menu;
// true when the id was handled.
bool tools_command(Cardomex& c, int id);

}  // namespace cardomex
