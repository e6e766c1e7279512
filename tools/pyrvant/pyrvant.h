// TELK_Pyrvant: the console program that describes one magnetic space group
// of the database (by Litvin number, OG or BNS symbol or label, optionally in
// a new setting) or lists families and OG-BNS transformations.
#pragma once

#include <iosfwd>
#include <string>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Pyrvant {

using TELK_Crystallographic_Symmetry::RMat3;
using TELK_Crystallographic_Symmetry::Vec3;

struct Pyrvant_Run {
  Pyrvant_Run(std::istream& i, std::ostream& o) : in(i), out(o) {}
  std::istream& in;
  std::ostream& out;
  std::string option;   // 4
  std::string query;    // 14
  std::string setting;  // 80
  RMat3 setting_matrix{};
  Vec3 setting_origin{};
  bool found = false;
  int found_index = 0;
  bool first_pass = true;
  bool end_of_input = false;
  std::string results_path = "pyrvant_results.txt";
  std::string results_text;  // everything written to the results file so far
};

// One input line cut to width characters and padded with blanks; false at
// end of input (the run's end_of_input is then set).
bool Read_Answer(Pyrvant_Run& run, std::size_t width, std::string& answer);

bool Query_Litvin(Pyrvant_Run& run);
bool Query_OG_Symbol(Pyrvant_Run& run);
bool Query_OG_Label(Pyrvant_Run& run);
bool Query_BNS_Symbol(Pyrvant_Run& run);
bool Query_BNS_Label(Pyrvant_Run& run);
void Describe_Group(Pyrvant_Run& run, bool og_setting);
void List_Family_OG(Pyrvant_Run& run);
void List_Family_BNS(Pyrvant_Run& run);
void List_Type4_Transformations(Pyrvant_Run& run);

// The whole program; returns the exit status.
int Run_Pyrvant(std::istream& in, std::ostream& out);

}  // namespace TELK_Pyrvant
