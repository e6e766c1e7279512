// Dialog tables of the refinement dialog (104), its pattern and phase tabs
// and its parameter pages.
#include <string>
#include <vector>

#include "editor/refinement/refinement_dialog.h"
#include "kits/wkit/wkit.h"

namespace Ovrin {
namespace {

using wkit::DialogField;
using wkit::FieldKind;
using wkit::GridColumn;
using wkit::GridColumnKind;

// Takes its field by value and hands back the changed copy, so it can wrap a field in the middle
// of a table's list. The field shares the row of the one listed just before it, so moving or
// inserting entries in a list changes what stands side by side.
DialogField beside(DialogField f) {
  f.same_row = true;
  return f;
}
// The group is the number of a frame in the table's own frame list; the default 0 matches none of
// the frames used here and leaves the field outside them.
DialogField ranged(int id, FieldKind kind, const std::string& caption, double lo, double hi, int group = 0) {
  DialogField f = dialog_field(id, kind, caption, group);
  // The flag has to go with the bounds: 0 is an ordinary lower limit in these tables, so min and
  // max alone could not tell a range from no range.
  f.has_range = true;
  f.min = lo, f.max = hi;
  return f;
}
// The two numbers are easily swapped. radio_group ties together the buttons that exclude one
// another, group only picks the frame: 1212 and 1213 are radio group 1 inside frame 4.
DialogField radio(int id, const std::string& caption, int radio_group, int group = 0) {
  DialogField f = dialog_field(id, FieldKind::RadioButton, caption, group);
  f.radio_group = radio_group;
  return f;
}
// The empty last member is the option list, which only Option columns fill.
GridColumn value(const std::string& heading, int width = 10) { return {GridColumnKind::Real, heading, width, {}}; }
// The heading stays blank because a box belongs to the value column on its left.
GridColumn box() { return {GridColumnKind::CheckBox, "", 2, {}}; }
GridColumn text(const std::string& heading, int width) { return {GridColumnKind::Text, heading, width, {}}; }
// rows is what the grid starts with, max_rows how far it may grow. Parameter grids with a fixed
// layout pass the same number twice, lists pass 0 and a limit. height is independent of both: grid
// 1353 starts with 0 rows, may reach 500 and has height 12.
DialogField grid(int id, std::vector<GridColumn> columns, int rows, int max_rows, int group = 0, int height = 0) {
  DialogField f = dialog_field(id, FieldKind::Grid, "", group);
  f.columns = std::move(columns);
  f.rows = rows;
  f.max_rows = max_rows;
  f.height = height;
  return f;
}
// Value-and-box pairs under the headings.
std::vector<GridColumn> pairs(const std::vector<std::string>& headings, int width = 10) {
  std::vector<GridColumn> c;
  // Heading i, counted from 0, gets its value in column 2i and its box in column 2i + 1. {"P0",
  // "Cp", "Tau"} makes six columns, with Tau in column 4 and its box in 5. Code that reads a grid
  // by column number relies on this, so a column put in between shifts all that follow.
  for (const auto& h : headings) c.push_back(value(h, width)), c.push_back(box());
  return c;
}
// OK is id 1 and Cancel id 2 on each page that has them. Pages shown inside a tab control carry
// neither and depend on the buttons of the dialog around them.
DialogField ok() { return dialog_field(1, FieldKind::PushButton, "OK"); }
DialogField cancel() { return beside(dialog_field(2, FieldKind::PushButton, "Cancel")); }
// Used on pages where one button can free every parameter. The atom pages offer separate buttons
// for positions and B factors instead, and share only Fix All.
DialogField refine_all() { return dialog_field(Refine_All_Button, FieldKind::PushButton, "Refine All"); }
// Already set beside its neighbour, so it must come straight after the button whose row it is to
// join.
DialogField fix_all() { return beside(dialog_field(Fix_All_Button, FieldKind::PushButton, "Fix All")); }

// The top dialog: its own settings first, then one tab control for the patterns and one for the
// phases. The tab pages are tables of their own, found by the page numbers listed here.
wkit::DialogTable refinement_dialog() {
  DialogField dum = dialog_field(1041, FieldKind::OptionList, "Others:", 2);
  dum.options = {"None", "Criterion of Convergence is NOT applied (Profile Matching Mode)",
                 "Local Divergence (Increase Chi**2)"};
  // The choice is held as text and is a number into the options, not the wording of one of them.
  dum.value = "1";
  DialogField patterns = dialog_field(1051, FieldKind::Tabs, "");
  // The position in the array decides the tab, not the size of the id: 151 stands third and is
  // titled "Pattern 3". Refinement_Tables() walks the same array to build the pages, so the
  // control and its pages stay in step.
  patterns.pages.assign(Pattern_Tabs.begin(), Pattern_Tabs.end());
  DialogField phases = dialog_field(1093, FieldKind::Tabs, "");
  // The first two ids are not in rising order: 263 is phase 1 and 262 is phase 2. Sorting the
  // array would swap those tabs.
  phases.pages.assign(Phase_Tabs.begin(), Phase_Tabs.end());
  // The members are given in the order page id, title, frames, fields, help page. Tables that stop
  // after the fields leave the help page at its default.
  return {Refinement_Dialog,
          "Refinement Information",
          {{2, "Stop Criterium of Covergence"}, {3, "Relaxation Factors for Shifts"}, {4, "Reflections ordering"}},
          {ranged(1045, FieldKind::Spinner, "Cycles of Refinement:", 0, 100000),
           dialog_field(1049, FieldKind::Real, "Forced Termination when  shifts <", 2),
           beside(dialog_field(1050, FieldKind::Label, " x  E.S.D.", 2)), dum,
           dialog_field(1052, FieldKind::Real, "Atomic", 3), beside(dialog_field(1054, FieldKind::Real, "Anisotropic", 3)),
           beside(dialog_field(1053, FieldKind::Real, "Profile", 3)), beside(dialog_field(1055, FieldKind::Real, "Global", 3)),
           radio(1212, "Only at the first cycle", 1, 4), beside(radio(1213, "Each cycle", 1, 4)),
           beside(dialog_field(1059, FieldKind::CheckBox, "Bragg R-Factor excluding  reflections limiting excluded regions", 4)),
           patterns, phases, ok(), cancel()},
          "dialog_refinement.htm"};
}

// The seven pattern tabs differ only in page id and title; the field ids repeat on each. An id
// such as 1125 therefore names a field only together with its page, and the right page must be
// selected before a field is read or set.
wkit::DialogTable pattern_tab(int page, int k) {
  return {page,
          "Pattern " + std::to_string(k),
          {{1, "Refinement weighting model"}},
          {radio(1209, "Least Squares", 1, 1), beside(radio(1210, "Maximum Likelihood", 1, 1)),
           beside(radio(1211, "Unit Weights", 1, 1)),
           ranged(1094, FieldKind::Spinner, "Reduction factor of number of data points:", 0, 1000),
           dialog_field(1125, FieldKind::PushButton, "Background"), beside(dialog_field(1127, FieldKind::PushButton, "Instrumental")),
           beside(dialog_field(1126, FieldKind::PushButton, "Micro-Absorption"))}};
}

// As with the pattern tabs, the same field ids recur on all eight pages. The fields are collected
// in a vector first because the row of pattern buttons is made in a loop.
wkit::DialogTable phase_tab(int page, int n) {
  std::vector<DialogField> f = {dialog_field(1034, FieldKind::PushButton, "Atoms"),
                                beside(dialog_field(1273, FieldKind::PushButton, "Prop. Vectors")),
                                dialog_field(1271, FieldKind::PushButton, "Profile"),
                                beside(dialog_field(1346, FieldKind::PushButton, "Micro-Structure")),
                                beside(dialog_field(1383, FieldKind::PushButton, "HKL Shifts")),
                                beside(dialog_field(1396, FieldKind::PushButton, "Further Parameters"))};
  // One button for each entry of Pattern_Tabs. The 7 is written out here, so a longer array would
  // not add a button by itself.
  for (int k = 1; k <= 7; ++k) {
    // Gives ids 1190 for pattern 1 to 1196 for pattern 7; the pattern number is the id less 1189.
    DialogField r = radio(1189 + k, std::to_string(k), 1, 1);
    // The first button opens a new row under the push buttons, and the other six join it.
    f.push_back(k == 1 ? r : beside(r));
  }
  return {page, "Phase " + std::to_string(n), {{1, "Patterns"}}, f};
}

// A single fixed row holds the three parameters with their boxes, next to a check box that
// switches the option as a whole.
wkit::DialogTable micro_absorption_page() {
  return {Micro_Absorption_Page,
          "Microabsorption (X-Rays)",
          {},
          {dialog_field(1344, FieldKind::CheckBox, "Active Microabsorption option"), grid(1103, pairs({"P0", "Cp", "Tau"}), 1, 1, 0, 1),
           refine_all(), fix_all(), ok(), cancel()},
          "dialog_refpatmicroabs.htm"};
}

// The grid starts empty, and nothing in the table ties its row count to the spinner; the code that
// runs the page has to do that. The limit of 50 is written in both fields and has to be changed in
// both.
wkit::DialogTable propagation_vector_page() {
  return {Propagation_Vector_Page,
          "Propagation vectors",
          {},
          {ranged(1347, FieldKind::Spinner, "Number of Propagation vectors:", 0, 50),
           beside(dialog_field(1348, FieldKind::CheckBox, "-k is added to the list")),
           grid(1349, pairs({"X", "Y", "Z"}, 12), 0, 50, 0, 8), refine_all(), fix_all(), ok(), cancel()},
          "dialog_refphapropvec.htm"};
}

// Coefficients come in rows of six, each row a grid of its own, since one grid with all of them
// would be too wide to pair with boxes in a single row.
wkit::DialogTable background_coefficients_page() {
  auto pairs_of = [](const char* letter, int first) {
    std::vector<std::string> h;
    // The number in the heading continues across grids: first 0 gives a_0 to a_5, and 18 gives
    // c_18 to c_23, the fourth six after three rows of 0 to 17.
    for (int i = 0; i < 6; ++i) h.push_back(std::string(letter) + "_" + std::to_string(first + i));
    return pairs(h, 12);
  };
  // The frames are numbered 1203 and 1202 rather than from 1; the fields only need to repeat the
  // same number. The Chebychev row shares the polynomial frame, and the Debye row is split into
  // d_0 to d_5 and d_6 to d_11.
  return {Background_Coefficients_Page,
          "Background Definition Parameters",
          {{1203, "Background Polynomial"}, {1202, "Debye Polynomial"}},
          {grid(1042, pairs_of("a", 0), 1, 1, 1203, 1), grid(Chebychev_Grid, pairs_of("c", 18), 1, 1, 1203, 1),
           grid(1106, pairs_of("d", 0), 1, 1, 1202, 1), grid(1197, pairs_of("d", 6), 1, 1, 1202, 1), refine_all(), fix_all(), ok(), cancel()},
          "dialog_refpatbackground.htm"};
}

// Each point has one box for its two numbers, so pairs() does not fit: position is column 0,
// counts column 1 and the box column 2. The grid's row limit is the model's own constant, so it
// follows the model when that changes.
wkit::DialogTable background_points_page() {
  return {Background_Points_Page,
          "Background Points",
          {},
          {radio(1198, "Linear Interpolation", 1), beside(radio(1199, "Cubic Splines Interpolation", 1)),
           ranged(1200, FieldKind::Spinner, "Number of Points:", 2, 1000),
           grid(1201, {value("2Theta", 12), value("Counts", 12), box()}, 0, Run_Model::IBACP, 0, 12),
           dialog_field(1506, FieldKind::PushButton, "Import from Background File"), refine_all(), fix_all(), ok(), cancel()},
          "dialog_refpatbackground.htm"};
}

// Both frames are always in the table, whatever kind of pattern is edited; choosing which of them
// applies is left to the code that runs the page. The first grid has 8 columns and the second 10,
// boxes included.
wkit::DialogTable instrumental_page() {
  return {Instrumental_Page,
          "Intrumental Parameters",
          {{1345, "2_Theta"}, {1050, "T.O.F. (TOF vs D_Spacing -> two functions: epithermal and thermal)"}},
          {grid(1415, pairs({"Zero", "Displacement", "Transparency", "Wavelength"}, 11), 1, 1, 1345, 1),
           grid(1416, pairs({"Zero-thermal", "Dtt1-thermal", "Dtt2-thermal", "Centre Crossover", "Width Crossover"}, 14),
                1, 1, 1050, 1),
           refine_all(), fix_all(), ok(), cancel()},
          "dialog_refpatinstrum.htm"};
}

// Here the parameter's name is data typed into column 0, not a heading, so each row is one
// parameter with its coefficient in column 1 and its box in column 2.
wkit::DialogTable further_page() {
  return {Further_Page,
          "Rigid Body Parameters",
          {},
          {ranged(1274, FieldKind::Spinner, "Number of Parameters:", 0, 100),
           grid(1350, {text("Name", 14), value("Coefficients"), box()}, 0, 100, 0, 10), refine_all(), fix_all(), ok(),
           cancel()},
          "dialog_refphapatfurther.htm"};
}

// The atom grids of the crystal-structure and symmetry-mode pages.
std::vector<GridColumn> atom_columns() {
  std::vector<GridColumn> atoms = {text("Label", 6), text("Ntyp", 4)};
  // Two text columns come first, so X is column 2 with its box in 3, and Occ is column 10 with its
  // box in 11. The thermal factor and species follow as 12 and 13, without boxes.
  for (const char* h : {"X", "Y", "Z", "B", "Occ"}) atoms.push_back(value(h)), atoms.push_back(box());
  atoms.push_back({GridColumnKind::Option, "Therm. Fact.", 0, {"Isotropic", "Anisotropic", "SpecFormFactor", "BIso -> BAniso"}});
  atoms.push_back({GridColumnKind::Integer, "Species", 4, {}});
  return atoms;
}
std::vector<GridColumn> extra_columns() {
  std::vector<std::string> h = {"B11/F1", "B22/F2", "B33/F3", "B12/F4", "B13/F5", "B23/F6"};
  // The first six columns serve either the B terms or F1 to F6, hence the count goes on from 7.
  // That makes 14 pairs, or 28 columns.
  for (int k = 7; k <= 14; ++k) h.push_back("F" + std::to_string(k));
  return pairs(h);
}

// The typed magnetic pages: 185 (with species) and 189 (with the displacement waves).
wkit::DialogTable typed_atom_page(bool modulated) {
  std::vector<GridColumn> atoms = {text("Label", 6), text("Ntyp", 4), {GridColumnKind::Integer, "Mag. Rot.", 9, {}},
                                   {GridColumnKind::Integer, "Prog. Vec.", 9, {}}};
  // The rotation and vector numbers push the coordinates two columns further than in
  // atom_columns(): X is column 4 and Occ column 12, with the thermal factor in 14.
  for (const char* h : {"X", "Y", "Z", "B", "Occ"}) atoms.push_back(value(h)), atoms.push_back(box());
  atoms.push_back({GridColumnKind::Option, "Therm. Fact.", 0,
                   {"Isotropic", "Magnetic", "Anisotropic", "Mag + Aniso", "Form Factor", "Biso -> BAniso"}});
  // Only the heading differs between the two pages; the number stays in column 15 on both.
  atoms.push_back({GridColumnKind::Integer, modulated ? "Ndvk" : "Species", 6, {}});
  std::vector<std::string> third = {"B11/F1", "B22/F2", "B33/F3", "B12/F4", "B13/F5", "B23/F6"};
  for (int k = 7; k <= 14; ++k) third.push_back("F" + std::to_string(k));
  // The three grids shared by both pages take consecutive ids: 1362 to 1364 on page 185, 1365 to
  // 1367 on page 189. The waves grid then takes 1368, the next one free in that run.
  const int base = modulated ? 1365 : 1362;
  std::vector<DialogField> f = {
      ranged(1356, FieldKind::Spinner, "Number of Atoms:", 0, 500, 1015), grid(base, atoms, 0, 500, 1015, 6),
      grid(base + 1, pairs({"RX/RM", "RY/RPHI", "RZ/RTHET", "IX/IM", "IY/IPHI", modulated ? "IZ/ITHET" : "IZ/ITHE", "MPhase"}), 0,
           500, 0, 5),
      grid(base + 2, pairs(third), 0, 500, 0, 5)};
  if (modulated) {
    // Seven pairs fill columns 0 to 13; Dep and Dvek come after them as plain integers in 14 and
    // 15 and have no box.
    std::vector<GridColumn> waves = pairs({"Dx", "Dy", "Dz", "Dxi", "Dyi", "Dzi", "DPhas"});
    waves.push_back({GridColumnKind::Integer, "Dep", 5, {}});
    waves.push_back({GridColumnKind::Integer, "Dvek", 5, {}});
    f.push_back(grid(1368, waves, 0, 500, 0, 5));
  }
  // The list must hold elements of one type for the loop to compile, which is why the helpers all
  // return a DialogField. Its order is the order on screen: each field set beside joins the one
  // before it.
  for (auto x : {dialog_field(1269, FieldKind::PushButton, "Refine Positions"), beside(dialog_field(1509, FieldKind::PushButton, "Refine B_iso")),
                 beside(dialog_field(1510, FieldKind::PushButton, "Refine B_aniso")), fix_all(), ok(), cancel()})
    f.push_back(x);
  return {modulated ? Modulated_Atom_Page : Typed_Atom_Page, "Atoms Information", {{1015, "List of Atoms"}}, f,
          modulated ? "dialog_refphaatm6.htm" : "dialog_refphaatm5.htm"};
}

// The cone parameters form a second grid in the same frame, five pairs wide. There are no
// anisotropic terms on this page, hence no button for them.
wkit::DialogTable conical_atom_page() {
  std::vector<GridColumn> atoms = {text("Label", 6), text("NTyp", 4)};
  for (const char* h : {"X", "Y", "Z", "B", "Occ"}) atoms.push_back(value(h)), atoms.push_back(box());
  return {Conical_Atom_Page,
          "Atoms Information",
          {{1015, "List of Atoms"}},
          {ranged(1356, FieldKind::Spinner, "Number of Atoms:", 0, 500, 1015), grid(1360, atoms, 0, 500, 1015, 8),
           grid(1440, pairs({"Moment", "Beta", "Phase", "Cone (Phi)", "Cone (Theta)"}), 0, 500, 1015, 8),
           dialog_field(1269, FieldKind::PushButton, "Refine Positions"), beside(dialog_field(1509, FieldKind::PushButton, "Refine B_iso")),
           fix_all(), ok(), cancel()},
          "dialog_refphaatm4.htm"};
}

// Three grids with different column plans: free atoms, the blocks as wholes, and the inner
// coordinates of block atoms. Free atoms and blocks are counted by separate spinners, 1411 and
// 1409.
wkit::DialogTable rigid_atom_page() {
  std::vector<GridColumn> free = {text("Label", 6), text("Ntyp", 4)};
  for (const char* h : {"X", "Y", "Z", "B", "Occ"}) free.push_back(value(h)), free.push_back(box());
  std::vector<GridColumn> blocks = {text("Name", 6), {GridColumnKind::Integer, "N. Atoms", 8, {}}};
  // Position and orientation of a block, from X in column 2 to Chi in column 12, each followed by
  // its box.
  for (const char* h : {"X", "Y", "Z", "Theta", "Phi", "Chi"}) blocks.push_back(value(h)), blocks.push_back(box());
  std::vector<GridColumn> inner = {text("Type", 4)};
  // With one leading column instead of two, values here fall on odd columns: R is 1 and Occ is 9,
  // and the plain integer N closes the row as column 11.
  for (const char* h : {"R", "Theta", "Phi", "B", "Occ"}) inner.push_back(value(h)), inner.push_back(box());
  inner.push_back({GridColumnKind::Integer, "N", 4, {}});
  return {Rigid_Atom_Page,
          "Atoms Information",
          {{1015, "Free Atoms"}, {1050, "Rigid Block Definition"}},
          {ranged(1411, FieldKind::Spinner, "Number of free Atoms:", 0, 500, 1015), grid(1361, free, 0, 500, 1015, 5),
           ranged(1409, FieldKind::Spinner, "Number of rigid blocks:", 0, 500, 1050), grid(1407, blocks, 0, 500, 1050, 4),
           dialog_field(1010, FieldKind::Label, "Internal Coordinates", 1050),
           dialog_field(1311, FieldKind::CheckBox, "Z Matrix Representation", 1050), grid(1408, inner, 0, 500, 1050, 6),
           dialog_field(1269, FieldKind::PushButton, "Refine Positions"), beside(dialog_field(1509, FieldKind::PushButton, "Refine B_iso")),
           fix_all(), ok(), cancel()},
          "dialog_refphaatm3.htm"};
}

wkit::DialogTable modes_atom_page() {
  // The vector components and the coefficient have no boxes, so nothing in this grid can be given
  // a code; of the two mode grids only the amplitude below can.
  std::vector<GridColumn> vectors = {{GridColumnKind::Integer, "Mode Number", 11, {}}, text("Atom Label", 6),
                                     text("Irrep Label", 12), value("Vx", 11), value("Vy", 11), value("Vz", 11),
                                     value("Coefficient", 11)};
  std::vector<GridColumn> modes = {text("Label Amplitude", 14), value("Amplitude", 11), box(),
                                   {GridColumnKind::Integer, "YKVX Output", 11, {}}};
  // The page has two Fix All buttons with different ids: the shared one for the atoms frame and
  // 1063 for the modes frame. Both are written out because fix_all() cannot place a button in a
  // frame.
  return {Modes_Atom_Page,
          "Atoms information (Symmetry Modes)",
          {{1015, "List of Atoms"}, {2, "Anisotropic Thermal Factors / Form Factors"}, {3, "Symmetry Modes"}},
          {ranged(1356, FieldKind::Spinner, "Number of Atoms:", 0, 500, 1015), grid(1028, atom_columns(), 0, 500, 1015, 6),
           dialog_field(1509, FieldKind::PushButton, "Refine B_iso", 1015), beside(dialog_field(1510, FieldKind::PushButton, "Refine B_aniso", 1015)),
           beside(dialog_field(Fix_All_Button, FieldKind::PushButton, "Fix All", 1015)), grid(1064, extra_columns(), 0, 500, 2, 4),
           ranged(1062, FieldKind::Spinner, "Number of Polarisation Vectors", 0, 500, 3), grid(1065, vectors, 0, 500, 3, 6),
           ranged(1061, FieldKind::Spinner, "Number of Symmetry Modes", 0, 500, 3), grid(1066, modes, 0, 500, 3, 6),
           dialog_field(1060, FieldKind::PushButton, "Refine Mode Amplitudes", 3), beside(dialog_field(1063, FieldKind::PushButton, "Fix All", 3)),
           ok(), cancel()}};
}

wkit::DialogTable nuclear_atom_page() {
  // These columns are the same as those of atom_columns(), in the same order, but built
  // separately; a change to one plan does not reach the other.
  std::vector<GridColumn> atoms = {text("Label", 6), text("Ntyp", 4)};
  for (const char* h : {"X", "Y", "Z", "B", "Occ"}) atoms.push_back(value(h)), atoms.push_back(box());
  atoms.push_back({GridColumnKind::Option, "Therm. Fact.", 0, {"Isotropic", "Anisotropic", "SpecFormFactor", "BIso -> BAniso"}});
  atoms.push_back({GridColumnKind::Integer, "Species", 4, {}});
  std::vector<std::string> h = {"B11/F1", "B22/F2", "B33/F3", "B12/F4", "B13/F5", "B23/F6"};
  for (int k = 7; k <= 14; ++k) h.push_back("F" + std::to_string(k));
  DialogField count = ranged(1356, FieldKind::Spinner, "Number of Atoms:", 0, 500, 1015);
  // A row here is not simply an atom: the grid may reach 1500 rows, three times the 500 of the
  // atom grids. None of its columns has a box.
  std::vector<GridColumn> sash = {{GridColumnKind::Option, "SASH-Type", 0, {"Spherical", "Cubic"}}, text("Matrix", 6)};
  // This h hides the vector of headings for the length of the loop only; the vector is still
  // needed for grid 1354 below.
  for (const char* h : {"j=1", "j=2", "j=3"}) sash.push_back(value(h, 8));
  sash.push_back({GridColumnKind::Integer, "N. Coeff.", 6, {}});
  sash.push_back(text("Indices", 4));
  // Places #1 to #12 fall in columns 7 to 18, after type, matrix, three values, the coefficient
  // count and the indices.
  for (int t = 1; t <= 12; ++t) sash.push_back({GridColumnKind::Integer, "#" + std::to_string(t), 3, {}});
  return {Nuclear_Atom_Page,
          "Atoms Information",
          {{1015, "List of Atoms"}},
          {count, grid(1353, atoms, 0, 500, 1015, 12),
           dialog_field(1352, FieldKind::Label, "Anisotropic Thermal Factors / Form Factors"),
           grid(1354, pairs(h), 0, 500, 0, 6), dialog_field(1011, FieldKind::Label, "Special Form Factors"),
           grid(1355, sash, 0, 1500, 0, 6), dialog_field(1269, FieldKind::PushButton, "Refine Positions"),
           beside(dialog_field(1509, FieldKind::PushButton, "Refine B_iso")),
           beside(dialog_field(1510, FieldKind::PushButton, "Refine B_aniso")), fix_all(), ok(), cancel()},
          "dialog_refphaatm1.htm"};
}

// Returns dialog 200 together with its three tab pages. The ids given to the tab control must be
// those of the tables that follow, or a tab would have no page to show.
std::vector<wkit::DialogTable> profile_pages() {
  DialogField tabs = dialog_field(1441, FieldKind::Tabs, "");
  tabs.pages = {143, 266, 287};
  DialogField factors = grid(1266, pairs({"Scale", "Overall B-factor"}, 12), 1, 1, 1);
  DialogField cell = grid(1378, pairs({"a", "b", "c", "alpha", "beta", "gamma"}, 11), 1, 1, 2);
  // The direction h, k, l has no boxes; only MD-r in column 3 and the fraction in column 5 do. All
  // five rows exist from the start, and spinner 1511 stops at the same five.
  std::vector<GridColumn> axes = {value("h", 6), value("k", 6), value("l", 6), value("MD-r"), box(), value("Fraction"), box()};
  return {{200,
           "Profile Parameters",
           {{1, "Factors"}, {2, "Cell Parameters"}},
           {factors, cell, tabs, refine_all(), fix_all(), ok(), cancel()},
           "dialog_refphapatprofile.htm"},
          {143,
           "FWHM / Shape Parameters",
           {},
           {dialog_field(1001, FieldKind::Label, "FWHM Parameters"),
            grid(1381, pairs({"U", "V", "W", "IG", "U_r", "V_r", "W_r", "Shp1", "Shp2"}, 10), 1, 1),
            dialog_field(1002, FieldKind::Label, "Shape Parameters"),
            grid(1380, pairs({"Shape", "Shape #1", "Shape #2", "Shape #3"}, 10), 1, 1),
            dialog_field(1104, FieldKind::CheckBox, "Refine FWHM for second wavelength"),
            grid(1222, pairs({"U2", "V2", "W2"}, 10), 1, 1)}},
          {266,
           "Asymmetry Parameters",
           {},
           {grid(1382, pairs({"P1", "P2", "P3", "P4"}, 10), 1, 1), grid(1383, pairs({"S_L", "D_L"}, 10), 1, 1),
            grid(1384, pairs({"P5", "P6", "P7", "P8"}, 10), 1, 1)}},
          {287,
           "Preferred Orientation",
           {},
           {grid(1068, pairs({"G1", "G2"}, 10), 1, 1), grid(1069, axes, 5, 5),
            ranged(1511, FieldKind::Spinner, "N. of Preferred Orientations:", 0, 5),
            ranged(1512, FieldKind::Spinner, "Integration Step:", 0, 100000)}}};
}

// Dialog 199 and its three tab pages, arranged as in profile_pages().
std::vector<wkit::DialogTable> shift_pages() {
  // Id 1204 is also Chebychev_Grid on page 128. Ids need to be distinct only within a page, so
  // neither can be looked up without its page.
  DialogField tabs = dialog_field(1204, FieldKind::Tabs, "");
  tabs.pages = {130, 207, 261};
  std::vector<GridColumn> rules;
  // The five integers of a rule are plain numbers in columns 0 to 4. Only the shift in column 5
  // has a box, in column 6.
  for (const char* n : {"n1", "n2", "n3", "n4", "n5"}) rules.push_back({GridColumnKind::Integer, n, 4, {}});
  rules.push_back(value("Shift", 12));
  rules.push_back(box());
  DialogField laue = dialog_field(1284, FieldKind::OptionList, "Laue Class:");
  // A class is known by its place in this list, so the order must not change without the code that
  // turns the choice into a model. There are 15 entries, as many as the formulations 101 to 114
  // and -102.
  laue.options = {"-1", "1 2/m 1", "1 1 2/m", "mmm", "4/m", "4/mmm", "-3R", "-3mR", "-3H", "-3m1", "-31m", "6/m", "6/mmm", "m3", "m3m"};
  laue.value = "1";
  std::vector<std::string> coefficients;
  for (int i = 1; i <= 21; ++i) coefficients.push_back("C" + std::to_string(i));
  return {{199,
           "Shift Parameters",
           {},
           {dialog_field(1386, FieldKind::CheckBox, "Shift Parameters in use"), grid(1259, pairs({"Shf1", "Shf2", "Shf3"}), 1, 1),
            tabs, refine_all(), fix_all(), ok(), cancel()},
           "dialog_refphapatshifts.htm"},
          {130, "Shift Axis Vector", {}, {grid(1260, {value("Sh1", 8), value("Sh2", 8), value("Sh3", 8)}, 1, 1)}},
          {207,
           "Rules for Shifts on Bragg Pos.",
           {},
           {grid(1277, rules, 10, 10, 0, 10), dialog_field(1001, FieldKind::Label, "n1 H+ n2 K+ n3 L=n4 N + n5")}},
          {261, "General Shift Formulation", {}, {laue, grid(1412, pairs(coefficients, 8), 1, 1)}}};
}

// The size and strain page (198): its strain side (210) and size side (134)
// with their tab pages.
std::vector<wkit::DialogTable> size_strain_pages() {
  auto option_list = [](int id, const std::string& caption, std::vector<std::string> options) {
    DialogField f = dialog_field(id, FieldKind::OptionList, caption);
    f.options = std::move(options);
    f.value = "1";
    return f;
  };
  auto tabs = [](int id, std::vector<int> pages) {
    DialogField f = dialog_field(id, FieldKind::Tabs, "");
    f.pages = std::move(pages);
    return f;
  };
  // Both ends count: ("Str", 4, 12) gives the nine names Str4 to Str12, which carry on from Str1
  // to Str3 on page 210, and ("S", 1, 15) covers the 15 terms of a full quartic form.
  auto names = [](const char* stem, int first, int last) {
    std::vector<std::string> h;
    for (int i = first; i <= last; ++i) h.push_back(stem + std::to_string(i));
    return h;
  };
  std::vector<GridColumn> rules;
  for (const char* n : {"n1", "n2", "n3", "n4", "n5"}) rules.push_back({GridColumnKind::Integer, n, 4, {}});
  rules.push_back(value("Sz", 12));
  rules.push_back(box());
  DialogField strains = grid(1385, pairs({"Str1", "Str2", "Str3"}), 1, 1, 0, 1);
  // grid() always leaves the caption empty, so these two grids get theirs afterwards.
  strains.caption = "Anisotropic strain parameters";
  DialogField lorentz = grid(1414, pairs({"XI"}), 1, 1, 0, 1);
  lorentz.caption = "Lorentzian strain mixing coefficient";
  // Tabs are nested two deep: 198 holds 210 and 134, and each of these holds a tab control of its
  // own. All ten tables are returned in one flat list and linked only by page id. Both Laue lists
  // end in a blank entry, a choice that names no class.
  return {{198,
           "Anisotropic Microestructure Information",
           {},
           {option_list(1413, "Model:",
                        {"Strain/Size parameters according to selected models", "General Strain formulation",
                         "General Size formulation", "General Size and Strain formulation (Quadratic form)",
                         "General Size and Strain formulation"}),
            tabs(1208, {210, 134}), refine_all(), fix_all(), ok(), cancel()},
           "dialog_refphapatmicrostruct.htm"},
          {210,
           "Strain",
           {},
           {strains, lorentz,
            option_list(1310, "Model:",
                        {"None", "Axial Vector", "Additional Strain Parameters", "Broadening Model (Quartic form)"}),
            tabs(1410, {169, 244, 269})}},
          {169, "Axial Vector", {}, {grid(1247, {value("Ax1", 8), value("Ax2", 8), value("Ax3", 8)}, 1, 1, 0, 1)}},
          {244, "Additional Parameters", {}, {grid(1398, pairs(names("Str", 4, 12), 12), 1, 1, 0, 1)}},
          {269,
           "Broadening model (Quartic form)",
           {},
           {option_list(1392, "Laue class:",
                        {"-1", "1 2/m 1", "1 1 2/m", "mmm", "4/m", "4/mmm", "-3R", "-3mR", "-3", "-3m1", "-31m", "6/m",
                         "6/mmm", "m3", "m3m", " "}),
            grid(1402, pairs(names("S", 1, 15), 12), 1, 1, 0, 1)}},
          {134,
           "Size",
           {},
           {option_list(1255, "Model:",
                        {"None", "Platelets Vector Size", "Rules for Broadening on reflections",
                         "Anisotropic Lorentzian size broadening (Spherical Harmonic)"}),
            tabs(1290, {205, 265, 280, 286})}},
          {205, "Platelets Vector", {}, {grid(1294, {value("V1", 12), value("V2", 12), value("V3", 12)}, 1, 1, 0, 1)}},
          {265,
           "Broadening rules on reflections",
           {},
           {grid(1387, rules, 9, 9, 0, 9), dialog_field(1001, FieldKind::Label, "n1 H + n2 K + n3 L = n4 N + n5")}},
          {280,
           "Broadening Size (SH)",
           {},
           {option_list(1393, "Laue class:", {"-1", "2/m", "-3mH", "m3", "m3m", "mmm", "6/m", "6/mmm", "-3H", "4/m", "4/mmm", " "}),
            grid(1391, pairs(names("Y", 1, 9), 12), 1, 1, 0, 1)}},
          {286, "Generalized Size Parameters", {}, {grid(1394, pairs(names("Sz", 1, 6), 12), 1, 1, 0, 1)}}};
}

wkit::DialogTable magnetic_atom_page() {
  // The plan stops after Occ and its box in column 13; unlike the typed pages, there is no thermal
  // factor or species column.
  std::vector<GridColumn> atoms = {text("Label", 6), text("Ntyp", 4), {GridColumnKind::Integer, "Mag. Rot.", 9, {}},
                                   {GridColumnKind::Integer, "Prog. Vec.", 9, {}}};
  for (const char* h : {"X", "Y", "Z", "B", "Occ"}) atoms.push_back(value(h)), atoms.push_back(box());
  std::vector<std::string> others;
  for (int i = 1; i <= 9; ++i) others.push_back("C" + std::to_string(i));
  // MPhase is a heading in both lower grids, so the heading alone does not tell them apart: it is
  // column 12 in grid 1358 and column 18 here, after nine pairs.
  others.push_back("MPhase");
  return {Magnetic_Atom_Page,
          "Atoms Information",
          {{1015, "List of Atoms"}},
          {ranged(1356, FieldKind::Spinner, "Number of Atoms:", 0, 500, 1015), grid(1357, atoms, 0, 500, 1015, 8),
           dialog_field(1406, FieldKind::Label, "Magnetic Parameters"),
           grid(1358, pairs({"Rx", "Ry", "Rz", "Ix", "Iy", "Iz", "MPhase"}), 0, 500, 0, 6),
           dialog_field(1397, FieldKind::Label, "Other Parameters"), grid(1272, pairs(others), 0, 500, 0, 6),
           dialog_field(1269, FieldKind::PushButton, "Refine Positions"), beside(dialog_field(1509, FieldKind::PushButton, "Refine B_iso")),
           fix_all(), ok(), cancel()},
          "dialog_refphaatm2.htm"};
}

// The cell is given as plain values without boxes, so its six numbers fill columns 0 to 5 and
// cannot be given codes on this page; in grid 1378 of the profile page the same six are paired.
wkit::DialogTable intensities_page() {
  std::vector<GridColumn> cell;
  for (const char* h : {"a", "b", "c", "alpha", "beta", "gamma"}) cell.push_back(value(h));
  return {194,
          "Integrate Intensity",
          {{1, "Cell Parameters"}, {2, "Scale Factors"}, {3, "Extintion Parameters"}},
          {grid(1267, cell, 1, 1, 1), grid(1359, pairs({"1", "2", "3", "4", "5", "6"}), 1, 1, 2),
           grid(1369, pairs({"1", "2", "3", "4", "5", "6", "7"}), 1, 1, 3), refine_all(), fix_all(), ok(), cancel()},
          "dialog_refphapatintensities.htm"};
}

}  // namespace

// Builds all tables afresh on each call and keeps none: 15 single pages, 4 for the profile, 4 for
// the shifts, 10 for size and strain, then 7 pattern and 8 phase tabs, 48 in all. A new page must
// be added here as well as in its builder.
std::vector<wkit::DialogTable> Refinement_Tables() {
  std::vector<wkit::DialogTable> t = {refinement_dialog(), micro_absorption_page(), propagation_vector_page(),
                                      background_coefficients_page(), background_points_page(), instrumental_page(),
                                      further_page(), nuclear_atom_page(), magnetic_atom_page(), intensities_page(), modes_atom_page(), rigid_atom_page(), conical_atom_page(), typed_atom_page(false),
                                      typed_atom_page(true)};
  // The returned vector lives until the loop ends, so its tables can be moved out. With const
  // auto& the same line would still compile but copy each one.
  for (auto& p : profile_pages()) t.push_back(std::move(p));
  for (auto& p : shift_pages()) t.push_back(std::move(p));
  for (auto& p : size_strain_pages()) t.push_back(std::move(p));
  // Arrays count from 0 and titles from 1, so the first entry, 124, becomes "Pattern 1".
  for (std::size_t k = 0; k < Pattern_Tabs.size(); ++k) t.push_back(pattern_tab(Pattern_Tabs[k], static_cast<int>(k) + 1));
  for (std::size_t n = 0; n < Phase_Tabs.size(); ++n) t.push_back(phase_tab(Phase_Tabs[n], static_cast<int>(n) + 1));
  return t;
}

}  // namespace Ovrin
