// Dremlin: the powder-pattern calculator's state, its input file, the
// calculation and its two output files, without any window.
//
// One `Program_State` lives for the whole run.  Every step that can fail
// shows its message through the library's message routines, sets `status`
// to 1 and returns; -1 asks the program to end.  Texts are kept without
// their blank padding.  File names are relative to the current directory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/io/pattern_files/pattern_files.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace Dremlin {

struct Pattern_Conditions {
  std::string Title = "Default Powder Pattern (neutrons)";
  int Job = 1;  // 1 neutrons, 0 X-rays
  float Lambda = 1.56f;
  float U = 0.02f, V = -0.02f, W = 0.12f, X = 0.0015f;
  float Ls = 4900.0f, Gs = 4900.0f;
  float Thmin = 1.0f, Thmax = 140.0f, Step = 0.05f;
  float Scalef = 0.0f;
  float Bkg = 20.0f;
  float Stlmax = 0.61918f;
};

struct Program_State {
  std::string file_name, code, output_file, work_directory;
  char separator = '/';
  int status = 0;
  Pattern_Conditions conditions;
  std::array<int, 3> supercell{1, 1, 1};
  float random_distortion = 0.0f;
  bool supercell_flag = false, atom_list_flag = false, reflection_list_flag = false;
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystallographic_Symmetry::Space_Group_Type space_group;
  TELK_Atoms::Atom_List_Type atoms;
  TELK_Structure_Files::Line_List_Type file_lines;
  // The .tkr last read or written, whose lines that the writer does not own
  // are carried into the next file written.
  std::string source_file;
  std::vector<std::string> source_lines;

  // Seed of the supercell's random generator: drawn from the clock when unset.
  std::optional<std::uint64_t> seed;
  std::uint64_t last_seed = 0;
  // Threads of the structure factors (0: as many as the machine offers, up to 8).
  int threads = 0;
  // Asks for a file name to save under (blank: cancelled).  Unset: cancelled.
  std::function<std::string()> ask_save_name;

  // Results of the last calculation.
  TELK_Atoms::Atom_List_Type working_atoms;
  TELK_Crystal_Metrics::Cell_Type supercell_cell;
  TELK_Crystallographic_Symmetry::Space_Group_Type p1_group;
  TELK_Reflections_Utilities::Reflection_List_Type reflections;
  TELK_Pattern_Files::Diffraction_Pattern pattern;
};

// ---- State
void Set_Defaults(Program_State& S);
float Stlmax_Of(float thmax, float lambda);
// The file name without its directory, and the code: the name up to its last ".".
std::string Name_Part(const std::string& path);
std::string Code_Of(const std::string& file_name);
// The code of a template: the name up to its first dot (blank without one).
std::string Template_Code(const std::string& file_name);
std::string Listing_Name(const Program_State& S);

// Values the calculation cannot use: a message, or nothing when all are usable.
std::optional<std::string> Condition_Problem(const Program_State& S);

// An atom as a row of the dialog gives it: label, chemical symbol (also the
// scattering-factor code), position, Biso and occupancy; the rest as
// Allocate_Atom_List leaves it.
TELK_Atoms::Atom_Type Dialog_Atom(const std::string& label, const std::string& chem, const TELK_Atoms::Vec3& x, float biso,
                                  float occ);
// The atoms reduced to what the dialog shows.
void Keep_Dialog_Fields(TELK_Atoms::Atom_List_Type& atoms);

// ---- Input file
void Read_Input_File(Program_State& S);
// True when a file was written (false: cancelled, or failed with status 1).
bool Write_Input_File(Program_State& S);
void Write_Template(Program_State& S);
// The calculator's keyword lines, scanned up to the first atom line.
void Scan_Keywords(Program_State& S, const std::vector<std::string>& lines);
// The lines Write_Input_File writes for the state, with the lines of `old`
// (an earlier file) that it does not own carried through.
std::vector<std::string> Input_File_Lines(const Program_State& S, const std::vector<std::string>& old);

// ---- Calculation
// Atoms of one cell (positions, occupancies, Biso, symbols) to the working
// list of N1 N2 N3 cells, each atom displaced within the half-box.
struct Cell_Content {
  std::vector<TELK_Atoms::Vec3> position;
  std::vector<float> occupancy, biso;
  std::vector<std::string> symbol;
};
void Generate_Supercell_Atoms(const Cell_Content& c, const std::array<int, 3>& n, const TELK_Atoms::Vec3& half_box,
                              std::uint64_t seed, TELK_Atoms::Atom_List_Type& out);
// Bytes the supercell calculation needs (atoms, reflections, tables), an estimate.
double Supercell_Memory(long long atoms, long long reflections);
void Calculate_Pattern(Program_State& S);
// Step D: F^2, A, B and phase of every reflection of S.reflections from the
// working atoms (threads over reflections; the same bits for any count).
void Fill_Structure_Factors(Program_State& S);
void Calc_Profile(const Pattern_Conditions& C, const TELK_Reflections_Utilities::Reflection_List_Type& R,
                  TELK_Pattern_Files::Diffraction_Pattern& P);
bool Write_Pattern_File(const Program_State& S, std::string& error);
bool Write_Listing(const Program_State& S, std::string& error);

}  // namespace Dremlin
