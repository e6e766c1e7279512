// The refinement dialog (104) and its parameter pages.  The dialog's own
// fields reach the model on its OK; each page stores its values on its own
// OK, and that stays when the dialog is then cancelled.
//
// Pages follow one protocol (page_protocol.h): values with their code boxes
// in grids, a cell that does not read refused at the cell, and an OK that
// stores nothing unless every cell reads and every code is one the main
// program takes.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "editor/app/ovrin_state.h"

namespace wkit {
struct DialogTable;
}

namespace Ovrin {

inline constexpr int Refinement_Dialog = 104;
inline constexpr std::array<int, 7> Pattern_Tabs = {124, 125, 151, 272, 273, 274, 275};
inline constexpr std::array<int, 8> Phase_Tabs = {263, 262, 264, 290, 298, 306, 314, 322};
inline constexpr int Background_Points_Page = 127, Background_Coefficients_Page = 128, Instrumental_Page = 131,
                     Micro_Absorption_Page = 132, Propagation_Vector_Page = 170, Further_Page = 172,
                     Nuclear_Atom_Page = 174, Magnetic_Atom_Page = 178, Modes_Atom_Page = 115,
                     Rigid_Atom_Page = 167, Conical_Atom_Page = 183, Typed_Atom_Page = 185,
                     Modulated_Atom_Page = 189;
inline constexpr int Refine_All_Button = 1342, Fix_All_Button = 1343;
// The fourth row of six coefficients of a Chebychev background (Nba -5).
inline constexpr int Chebychev_Grid = 1204;

std::vector<wkit::DialogTable> Refinement_Tables();

void Dialog_Refinement(Editor_State& E);
void Setup_Pattern_Tab(Editor_State& E, int p);
void Setup_Phase_Tab(Editor_State& E, int ph);

// Pattern pages.
void Dialog_Ref_Background_Points(Editor_State& E, int p);
void Dialog_Ref_Background_Coefficients(Editor_State& E, int p);
void Dialog_Ref_Instrumental(Editor_State& E, int p);
void Dialog_Ref_Micro_Absorption(Editor_State& E, int p);
// Phase pages.
void Dialog_Ref_Propagation_Vectors(Editor_State& E, int ph);
void Dialog_Ref_Further(Editor_State& E, int ph, int q);
void Dialog_Ref_Atoms_Nuclear(Editor_State& E, int ph);
// Phase in a pattern: the profile page (dialog 200 and its tab pages).
void Page_Profile_Parameters(Editor_State& E, int ph, int q);
void Dialog_Ref_Profile(Editor_State& E, int ph, int q);
// Phase in a pattern: the hkl-dependent shifts (dialog 199 and its tab pages).
void Page_Shifts(Editor_State& E, int ph, int q);
// Phase in a pattern: the size and strain page (dialog 198, its strain side
// 210 and size side 134 with their tab pages).
void Page_Size_Strain(Editor_State& E, int ph, int q);
// The quartic strain coefficients of a Laue-class strain model (1 to 14,
// -2) and the harmonic size coefficients of a size model (15 to 22), in
// grid order; empty for another model.
std::vector<std::string> Strain_Coefficient_Names(int strain_model);
std::vector<std::string> Size_Harmonic_Names(int size_model);
// Grid 1402 of the selected page 269 / grid 1391 of the selected page 280
// laid out for the model, the class chosen in its combo box.
void Set_Strain_Labels(int strain_model);
void Set_Size_Harmonic_Labels(int size_model);
// Phase in a pattern of integrated intensities (|Irf| 4): dialog 194.
void Page_Intensities(Editor_State& E, int ph, int q);
// The coefficient names of a Laue class's shift formulation (ModS 101 to
// 114 and -102): quadratic, then quartic; empty for another model.
std::pair<std::vector<std::string>, std::vector<std::string>> Shift_Coefficient_Names(int mods);
// Grid 1412 of the selected tab page 261 laid out for the class.
void Set_Shift_Labels(int mods);

// The page that fits the pattern's background kind, the phase's atom kind;
// none for Nba -2 or an atom kind without a page.  Dialog 104 selected after.
void Open_Background_Page(Editor_State& E, int p);
void Open_Atoms_Page(Editor_State& E, int ph);

// A .bgr file's points: lines of two numbers (position, intensity) or three
// (and a code); blank lines, lines beginning with "!" and lines of other
// counts are skipped, reading stops at the model's 277 points.  count: the
// points read, negative when a line gave a code; 0 for a blank name or a
// file that cannot be opened.
struct Background_Point {
  float x = 0, y = 0, code = 0;
};
void Import_Background_Points(const std::string& path, std::vector<Background_Point>& points, int& count);

// Atoms of phase ph: n of them from now on (rows deleted at the end, new
// ones blank), the atoms of the later phases kept.  False, with why, when a
// restraint names an atom that would go, or the table would pass its 830.
bool Resize_Phase_Atoms(Run_Model::Control_File_Model& m, int ph, int n, std::string& why);
// Why atom i of phase ph cannot go (blank: it can).
std::string Atom_Deletion_Refusal(const Run_Model::Control_File_Model& m, int ph, int i);
// The phase's atoms replaced by those an atom page edited (count included),
// the codes renumbered; false with why as Resize_Phase_Atoms.
bool Commit_Phase_Atoms(Editor_State& E, int ph, const std::vector<Run_Model::Atom_Record>& atoms, std::string& why);
void Dialog_Ref_Atoms_Magnetic(Editor_State& E, int ph);
void Dialog_Ref_Atoms_Conical(Editor_State& E, int ph);
void Dialog_Ref_Atoms_Multipolar(Editor_State& E, int ph);
void Dialog_Ref_Atoms_Modulated(Editor_State& E, int ph);
void Dialog_Ref_Atoms_Modes(Editor_State& E, int ph);
void Dialog_Ref_Atoms_Rigid(Editor_State& E, int ph);
// The number a rigid-body phase's atom label carries (0: a free atom).
int Rigid_Label_Number(const std::string& label);

}  // namespace Ovrin
