// Main_Codes: the refinement commands of a phase, from its name and its
// COMMANDS lines: d-spacing limits (DLIM), VARY and FIX flags with their
// multipliers, label lists, the FIX_ species and the SAME pairs.
#pragma once

#include <string>
#include <vector>

#include "main/model/control_model.h"

namespace Main_Codes {

struct Phase_Commands {
  bool vary_xyz = false, vary_mxmymz = false, vary_b = false, vary_cell = false;
  bool fix_xyz = false, fix_mxmymz = false, fix_b = false, fix_cell = false;
  float mult_xyz = 0.0f, mult_mxmymz = 0.0f, mult_b = 0.0f;
  // Label lists of VARY and FIX: xyz_, x_, y_, z_, b_ (they grow as needed).
  std::array<std::vector<std::string>, 5> vary_labels, fix_labels;
  std::vector<std::string> fix_species;                        // FIX_: 4 characters each
  std::vector<std::pair<std::string, std::string>> same_pairs;  // SAME: species, value
  std::vector<int> same_numbers;
};

enum Label_Kind { Lab_xyz = 0, Lab_x, Lab_y, Lab_z, Lab_b };

// DLIM entries of a text: every occurrence, n_pat and dlim after it.  An
// entry that does not read, or names no pattern of the job, warns and is
// not stored.
void Apply_Dlim(Run_Model::Control_File_Model& m, int n, const std::string& text);
// The commands of the phase name and of its command lines (DLIM lines
// included); SAME pairs take new numbers from Maximum_Lcode and the minus
// signs of the stored SAME line become blanks.
Phase_Commands Read_Phase_Commands(Run_Model::Control_File_Model& m, int n);
// True when the atom label is in the list (labels compared over 6 characters).
bool In_List(const std::vector<std::string>& list, const std::string& label);

}  // namespace Main_Codes
