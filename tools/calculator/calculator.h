// TELK_Calculator: the crystallographic calculator `obranth`.  One run
// object (`Calculator`) owns the console, the log `Obranth.log`, the loaded
// structure and the geometry menu's current cell; every menu option is one
// function taking it by reference.  Answers are read by the console reader
// (whole lines, cut or padded to the field width, free-format numbers); at
// the end of the input any read throws `End_Of_Input`, which
// `Calculator_Main` catches to close the log and end the run with status 0.
#pragma once

#include <fstream>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Calculator {

using TELK_Crystal_Metrics::Cell_Type;
using TELK_Crystallographic_Symmetry::Space_Group_Type;
using Vec3 = std::array<float, 3>;
using IVec3 = std::array<int, 3>;

// Thrown by the console reader when the input has ended.
struct End_Of_Input {};

inline constexpr const char* Pause_Text = " => Press <enter> to continue ...";

// The one console reader and screen writer of the calculator.
class Console {
 public:
  Console(std::istream& in, std::ostream& out);
  std::ostream& out() { return out_; }
  // A plain line, as it stands.
  void line(const std::string& s);
  // A free-form line: the text after one extra blank.
  void free(const std::string& s);
  // Written without ending the line.
  void prompt(const std::string& s);
  // One whole input line, cut or padded with blanks to width (0: as typed).
  std::string read_text(std::size_t width = 0);
  // The prompt, then the answer left-adjusted without trailing blanks.
  std::string ask(const std::string& prompt_text, std::size_t width = 80);
  // A count answer: the first whole number typed, empty lines passed over;
  // a line that is no number gives a message and the prompt again.
  int read_count(const std::string& prompt_text);
  // A real read directly: empty lines passed over; nullopt when the answer
  // is not a number.
  std::optional<float> read_real_direct();
  void pause(const std::string& text = Pause_Text);
  void clear();

 private:
  std::istream& in_;
  std::ostream& out_;
};

// Free-format numbers of a line: exactly n values read (extra values
// ignored); false when fewer are there or one is not a number.
bool read_ints(const std::string& text, int n, std::vector<int>& v);
bool read_reals(const std::string& text, int n, std::vector<float>& v);

// The calculator's one loaded structure.
struct Loaded_Structure {
  Cell_Type Cell;
  Space_Group_Type SpG;
  TELK_Atoms::Atom_List_Type Atoms;
  bool Structure_Loaded = false;
  float Positive_Charge = 0.0f;
  float Negative_Charge = 0.0f;
};

struct Calculator {
  Calculator(std::istream& in, std::ostream& out);
  Console con;
  // The log stream; a sink that drops everything when the file could not be
  // opened.
  std::ostream& log() { return log_file.is_open() ? static_cast<std::ostream&>(log_file) : null_log; }
  std::ofstream log_file;
  std::ofstream null_log;
  Loaded_Structure structure;
  // Geometry menu.
  Cell_Type geom_cell;
  bool geom_cell_given = false;
  char cart_choice = 'C';
};

// Whole program: opens the log in the working directory, runs the principal
// menu, closes the log.  Returns the exit status.
int Calculator_Main(std::istream& in, std::ostream& out);

// Subject menus.
void Space_Groups_Menu(Calculator& calc);
void Reflections_Menu(Calculator& calc);
void Atomistic_Menu(Calculator& calc);
void Chemical_Menu(Calculator& calc);
void Geometry_Menu(Calculator& calc);

// Space-group options.
void Space_Group_Information(Calculator& calc);
void List_Symmetry_Operators(Calculator& calc);
void Group_From_Generators(Calculator& calc);
void Hall_Symbol_From_Generators(Calculator& calc);
void Compare_Space_Groups(Calculator& calc);
void Laue_Class_And_Point_Group(Calculator& calc);
void Symbols_Of_Operators(Calculator& calc);
void Convert_Settings_Conventions(Calculator& calc);
void Non_Conventional_Group(Calculator& calc);
void New_Base_And_Origin(Calculator& calc);

// Reflection options.
void Reflection_Asu_Option(Calculator& calc);
void Reflections_To_Asu_Option(Calculator& calc);
void Absence_Option(Calculator& calc);
void Equivalent_Reflections_Option(Calculator& calc);
void Unique_Reflections_File(Calculator& calc);
void Reflection_Multiplicity_Option(Calculator& calc);
// The unique reflections between s1 and s2 (sin(theta)/lambda), sorted, all
// of them; and the file of them, written whole.
std::vector<TELK_Reflections_Utilities::Reflect_Type> Unique_Reflections(const Cell_Type& cell,
                                                                       const Space_Group_Type& group, float s1,
                                                                       float s2);
bool Write_Unique_Reflections(const std::string& path, const Space_Group_Type& group, const Cell_Type& cell,
                              float s1, float s2,
                              const std::vector<TELK_Reflections_Utilities::Reflect_Type>& list,
                              std::string* error);

// Atomistic options.
void Position_Multiplicity_Option(Calculator& calc);
void Load_Structure_Option(Calculator& calc);
void Show_Structure_Option(Calculator& calc);
void Ionic_Polarisation(Calculator& calc);
float Vector_Angle(Console& con, const Vec3& u, const Vec3& v, bool& ok);

// Chemistry.
void Element_Lookup(Calculator& calc);

// Wyckoff checker (offered by no menu).
void Wyckoff_Information_Screen(Calculator& calc);
void Wyckoff_Information_Batch(Calculator& calc);
void Derive_Wyckoff_Positions(Calculator& calc, const Space_Group_Type& group);
// The special positions derived from the group's operators alone.
TELK_Crystallographic_Symmetry::Wyckoff_Block_Type Derive_Wyckoff_List(Calculator& calc,
                                                                         const Space_Group_Type& group);

// Geometry.
void Cell_Menu(Calculator& calc);
void Zone_Axis_Two_Planes(Calculator& calc);
void Angle_Direct_Directions(Calculator& calc);
void Angle_Reciprocal_Directions(Calculator& calc);
void Angle_Mixed_Directions(Calculator& calc);
void Direct_To_Reciprocal_Direction(Calculator& calc);
void Reciprocal_To_Direct_Direction(Calculator& calc);
void Basis_Change_Cell(Calculator& calc);
void Zone_Planes_Special_Angles(Calculator& calc);
void Index_Trapezoid_Edges(Calculator& calc);
void Planes_At_Zone_Axis(Calculator& calc);
void Euler_Frame_Angles(Calculator& calc);
void Index_Polygon_Edges(Calculator& calc);

// Plane nets.
struct Net_Vector_List {
  int nvec = 0;
  std::vector<float> vlen;
  std::vector<IVec3> vind;
  std::vector<Vec3> vcart;
};
using Mat3 = std::array<std::array<float, 3>, 3>;
void Get_Net_Frame(const Vec3& u, const Vec3& v, const Cell_Type& cell, Mat3& T, bool direct);
void Get_Net_Vectors(const IVec3& u, const IVec3& v, float limit, const Cell_Type& cell, Net_Vector_List& net,
                     bool direct);
// The number of lattice points that Get_Net_Vectors examines for the limit.
double Net_Search_Size(const IVec3& u, const IVec3& v, float limit, const Cell_Type& cell, bool direct);
// Angle in degrees between two vectors of given lengths.
float Vector_Angle(const Vec3& u, float lu, const Vec3& v, float lv);

}  // namespace TELK_Calculator
