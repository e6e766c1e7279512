// Structure files (CIF, SHELX, library input and control-file phases) into
// the phases of a starting control-file model, with the fixed starting
// values of a conversion: the converter's run and the editor's imports.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "lib/crystal/atoms/atoms.h"
#include "main/model/control_model.h"

namespace Velmarot {

inline constexpr int Max_Phases = 16;

struct Run {
  std::vector<std::string> Args;
  std::ostream* Out = nullptr;
  std::istream* In = nullptr;
  // Entry 0: the first argument cut to its base name; 1..16 the phase files.
  std::array<std::string, Max_Phases + 1> Phase_File{};
  int Phase_Count = 0;
  int Res_Number = 0;
  std::string Title_Source;
  std::string Base_Name;     // folder and stem of the control file
  bool Error_Flag = false;   // the phase being imported failed
  std::string Error_Text;    // 180 characters
  bool Stop = false;         // the model cannot take the phases: nothing is written
  Run_Model::Control_File_Model Model;
};

// ---- Model filling
// Fixed values of the run, the pattern and every phase slot.
void Set_Conversion_Values(Run& r, int n_phases, int res_number);
// Phase n from one structure file; Error_Flag and Error_Text on failure.
// `read_atoms`, when given, receives the atom list as the file's reader gave it.
void Load_Phase_File(Run& r, int n, const std::string& name, TELK_Atoms::Atom_List_Type* read_atoms = nullptr);
// Profile start values of pattern 1 and the starting Chi2.
void Set_Profile_Start_Values(Run& r);

}  // namespace Velmarot
