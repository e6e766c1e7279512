// Stacking_Model_Type: the stacking-fault model read from a control file
// (.kwep), and the reader that fills it.  Layer types, distinct layers and
// atoms are 0-based in the arrays and 1-based in files and messages.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace Strafex_Engine {
struct Engine;
}

namespace Strafex_Control {

inline constexpr int MAX_LAYER_TYPES = 20;
inline constexpr int MAX_ATOMS = 200;
inline constexpr int MAX_SEQUENCE = 5000;
inline constexpr int MAX_CHEB = 24;
inline constexpr int MAX_BGR_PATTERNS = 15;
inline constexpr int N_GLOBAL = 56;
inline constexpr int MAX_SCENE_COMMANDS = 40;
inline constexpr int MAX_AVERAGE_STACK = 31;
inline constexpr int MAX_REFINED = 300;
inline constexpr int MAX_EXCLUDED = 100;
inline constexpr int FIXED_GLOBALS = 17;  // scale ... num_layers; then Chebyshev, then pattern scales

inline constexpr int SIMULATION = 0, LOCAL_OPTIMIZER = 3, LMA = 4;
inline constexpr int STREAK = 1, POWDER = 3, SADP = 4;

template <class T>
using Pair_Table = std::array<std::array<T, MAX_LAYER_TYPES>, MAX_LAYER_TYPES>;  // [from][to]

struct Layer_Atom_Entry {
  std::string name = "    ";
  int number = 0;
  std::array<double, 3> pos{};
  double Biso = 0, occ = 0;
  std::array<double, 5> codes{};  // x, y, z, Biso, occupancy: multipliers once numbered
  std::array<int, 5> numbers{};   // parameter numbers, 0 when fixed
};

// A refined item: its name (reports), its parameter and multiplier, and the
// value it changes, found by kind and indices (never by parsing the name).
enum class Refined_Kind { Global, Atom, Transition };
struct Refined_Entry {
  std::string name;
  int number = 0;  // free parameter, 1 ... Parameter_Count
  double value = 0, multiplier = 1;
  Refined_Kind kind = Refined_Kind::Global;
  int slot = 0;         // global slot (0-based) or component: x y z Biso occ; alpha tx ty tz FW11 ... FW23
  int first = 0, second = 0;  // atom and distinct layer, or layer types from and to (0-based)
};

struct Stacking_Model_Type {
  // ---- Reading state
  std::vector<std::string> lines;
  std::array<int, 8> section_line{};  // 1-based line numbers of the heads, 0 when absent
  bool Reader_Error = false;
  std::string Reader_Message;
  std::string file_name;

  std::string Title;

  // ---- Instrument
  int Radiation = 0;
  double Lambda1 = 0, Lambda2 = 0, Ratio = 0;
  double zero_shift = 0, sycos = 0, sysin = 0;
  int Profile_Kind = 0;
  double u = 0, v = 0, w = 0, x = 0, Dg = 0, Dl = 0;
  bool Trim_Origin = false, Aberrations_On = false;

  // ---- Structure
  double cell_a = 0, cell_b = 0, cell_c = 0, cell_gamma = 0;  // gamma in radians
  double cell_gamma_deg = 0;
  int Laue_Code = 0;
  std::string Laue_Symbol;
  double Symmetry_Tolerance = 0.01;
  int N_Layer_Types = 0;
  bool Finite_Width = false;
  double width_a = 0, width_b = 0;
  std::string Average_Spg_Symbol;
  TELK_Crystallographic_Symmetry::Space_Group_Type Average_Spg;
  bool Average_Spg_Given = false;
  std::array<double, 6> average_cell{};
  bool Average_Cell_Given = false;
  bool Calc_Average_Cell = false;
  std::vector<int> Average_Stack;  // layer types, the first repeated at the end
  std::vector<std::string> Scene_Commands;
  bool Scene_Sequence = false;

  // ---- Layers
  int Layers_Read = 0, N_Distinct_Layers = 0;
  std::array<int, MAX_LAYER_TYPES> Layer_Of_Type{};  // 0-based distinct layer
  std::array<int, MAX_LAYER_TYPES> Own_Atoms{}, Equal_To{};
  std::array<int, MAX_LAYER_TYPES> Layer_Symmetry{};
  std::array<std::vector<Layer_Atom_Entry>, MAX_LAYER_TYPES> atoms;

  // ---- Stacking
  bool Explicit_Stacking = false, Recursive_Stacking = false, Infinite_Thickness = false;
  bool Specific_Sequence = false, Semirandom_Sequence = false, Random_Sequence = false;
  bool Generate_Sequence = false;
  double Layer_Count = 0;
  std::vector<int> Layer_Sequence = std::vector<int>(MAX_SEQUENCE, 0);
  int Sequence_Runs = 0;
  std::array<int, 4> Sequence_Run{};

  // ---- Transitions [from][to]
  Pair_Table<double> Alpha{};
  Pair_Table<std::array<double, 3>> Transition_Vector{};
  Pair_Table<std::array<double, 6>> FW{};  // FW11, FW22, FW33, FW12, FW13, FW23
  Pair_Table<std::array<double, 10>> Transition_Codes{};
  Pair_Table<std::array<int, 10>> Transition_Numbers{};
  std::array<bool, 10> Table_Given{};

  // ---- Run settings
  int Run_Mode = SIMULATION, Calculation_Type = 0;
  double th2_min = 0, th2_max = 0, d_theta = 0;
  float Th2_Min_Deg = 0, Th2_Max_Deg = 0, Step_Deg = 0;
  int N_Points = 0;
  double Scale_Factor = 1, Bckg_Level = 100;
  int i_plane = 1, loglin = 0;
  double l_upper = 0, brightness = 1;
  int adapt_quad = 1;
  std::vector<int> h_streak, k_streak, Streak_Points;
  std::vector<float> l0_streak, l1_streak;
  std::vector<double> dl_streak;
  bool Unbroaden = false, Logarithm = false, Replace_Files = false;
  int corrmax = 50, maxfun = 0, nprint = 0;
  double tol = 1e-5;
  // The local optimiser's block: read, written back and reported; the run
  // modes calculate nothing with it.
  struct Local_Optimizer_Settings {
    std::string Method;  // 20 characters, upper case
    int Mxfun = 0, Iout = 0, Switch = 0;
    double Eps = 0, Acc = 0;
  } Local_Optimizer;

  // ---- Global refinable values and codes
  std::array<double, N_GLOBAL> Global_Values{}, Global_Codes{};
  std::array<int, N_GLOBAL> Global_Numbers{};
  int Global_Count = 17;
  int Parameter_Count = 0;  // parameter numbers in use: 1 ... Parameter_Count

  // ---- Experimental settings (refinements)
  std::string Data_File, File_Format;
  std::vector<std::array<double, 2>> Excluded;  // low, high (both included)
  bool Exp_Streak = false;
  std::vector<std::string> Streak_File;
  bool Bgr_Inter = false, Bgr_Cheb = false, Bgr_Patt = false;
  std::string Background_File, Background_Type;
  int N_Cheb = 0;
  std::array<double, MAX_CHEB> Cheb_Coeff{};
  std::vector<std::string> Bgr_Pattern_File, Bgr_Hkl_File;
  std::vector<double> Bgr_Pattern_Scale;

  // ---- Refined items, in parameter order; the value of each parameter
  std::vector<Refined_Entry> Refined;
  std::vector<double> Parameter_Value;  // index p-1
};

// A model of n_layers layer types of the given thickness (a fraction of c)
// from a CIF, its atoms expanded by the symmetry; false with the error text.
bool Template_From_CIF(const std::string& cif_name, int n_layers, double thickness, Stacking_Model_Type& m,
                       std::string& error);

// The refined items from the numbered codes.
void Build_Refinable_Parameters(Stacking_Model_Type& m);

// Reads the control file into the model; false with Reader_Error and
// Reader_Message set, or with the failing reader's own lines on out.
// The file's lines and the line numbers of its section heads (each head
// looked for after the one before it); ok false when the file holds nothing.
void Index_Control_File(const std::string& file_name, Stacking_Model_Type& m, bool& ok);
// The line numbers of the section heads from the model's lines.
void Find_Kwep_Sections(Stacking_Model_Type& m);
// The model back to its empty state.
void Allocate_Stacking_Model(Stacking_Model_Type& m);
// The section readers, each on the lines of its section (Find_Kwep_Sections
// first); ok false with Reader_Error and Reader_Message set, or with the
// reader's own lines on out.
void Read_Instrumental_Section(Stacking_Model_Type& m, std::ostream& out, bool& ok);
void Read_Structural_Section(Stacking_Model_Type& m, std::ostream& out, bool& ok);
void Read_Layer_Section(Stacking_Model_Type& m, std::ostream& out, bool& ok);
void Read_Stacking_Section(Stacking_Model_Type& m, std::ostream& out, bool& ok);
void Read_Transitions_Section(Stacking_Model_Type& m, std::ostream& out, bool& ok);
void Read_Calculation_Section(Stacking_Model_Type& m, std::ostream& out, bool& ok);
void Read_Experimental_Section(Stacking_Model_Type& m, std::ostream& out, bool& ok);
// The title: the last line between the TITLE and INSTRUMENTAL heads that is
// neither blank nor a comment.
void Read_Title_Line(Stacking_Model_Type& m, bool& ok);
// NAME_new.kwep copied over NAME.kwep (whole or not at all).
bool Copy_New_Control_File(const std::string& name);
bool Read_Kwep_File(const std::string& file_name, Stacking_Model_Type& m, std::ostream& out);

// Splits every code into a parameter number and a multiplier, numbers the
// codes that ask for a parameter of their own and closes up the gaps.
void Number_Refinement_Codes(Stacking_Model_Type& m);

// A viewer command whose first 16 characters hold SEQ lists layers of the
// explicit stack: the position after "SEQ", npos for any other command.
std::size_t Scene_Sequence_Start(const std::string& command);
// The layer types of a SEQ command: free-format, the number of layers (at
// least 1), then that many layer types of 1 to n_types.  False with the
// message when the list cannot be read or a type is out of range.
bool Read_Scene_Sequence(const std::string& command, int n_types, std::vector<int>& layers, std::string& message);

// Reads a real or a fraction such as 1/3; false with the message set.
bool Read_Real_Or_Fraction(const std::string& text, double& value, std::string& message);

// Copies every item of the model that the engine uses into the engine.
void Load_Model_Into_Engine(const Stacking_Model_Type& m, Strafex_Engine::Engine& e);

}  // namespace Strafex_Control

namespace Strafex_Control {
// Every refinement code of the model as its code word, sign(multiplier) x
// (10 x parameter number + |multiplier|), as the control file holds it.
void Encode_Stacking_Codes(Stacking_Model_Type& m);
// The control file of the model; false with the error text on a model that
// cannot be written.  The model is not changed.
bool Kwep_File_Text(const Stacking_Model_Type& m, std::string& text, std::string& error);
// The file written whole through a temporary file; errors on out.
bool Write_Kwep_File(const Stacking_Model_Type& m, const std::string& name, std::ostream& out);
}  // namespace Strafex_Control
