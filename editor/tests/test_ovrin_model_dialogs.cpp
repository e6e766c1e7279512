// The dialogs that edit the symmetry, scattering sets, constraints,
// restraints and the template of the model, offscreen: what they show of
// the model, what OK stores, and the input they refuse with the model left
// as it was.  Their runs through zdvk are in dialog_runs.sh.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "editor/app/ovrin_template.h"
#include "editor/app/ovrin_window.h"
#include "editor/tests/dialog_titles.h"
#include "editor/tests/editor_test.h"
#include "editor/sections/constraints_dialog.h"
#include "editor/sections/patterns_dialog.h"
#include "editor/sections/restraints_dialog.h"
#include "editor/sections/scattering_page.h"
#include "editor/sections/symmetry_dialog.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/codes/parameter_names.h"
#include "main/model/resolution_file.h"

namespace fs = std::filesystem;

namespace {

class OvrinModelDialogs : public ovrin_test::Editor_Test {};

// ---- Symmetry

TEST_F(OvrinModelDialogs, SymmetryFromTheSymbolShowsTheReducedSetAndStoresItsSize) {
  start("examples/brucite/brucite.pcr", "brucite");
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Symmetry_Dialog));
  Ovrin::Fill_Symmetry_Pages(E, 1, 0, {0, 0, 0, 0}, "P -3 m 1");
  wkit::WDialogSelect(Ovrin::Symmetry_Operators_Page);
  EXPECT_EQ(integer(1234), 12);  // the general position
  EXPECT_EQ(box(1238), 1);
  EXPECT_EQ(wkit::WInfoGrid(1237, wkit::GridInfo::Rows), 3);  // six operators, two a row
  EXPECT_EQ(cell(1237, 2, 1), "x,y,z");
  EXPECT_EQ(wkit::dialog_field_state(1234), wkit::FieldState::Disabled);
  wkit::WDialogUnload(Ovrin::Symmetry_Dialog);
  script("snapshot dialog 148 symmetry.png\nbutton 1 148\n");
  Ovrin::Dialog_Phase_Symmetry(E, 1, 0);
  followed();
  EXPECT_GT(fs::file_size("symmetry.png"), 1000u);
  const auto& ph = E.Model.Phase(1);
  EXPECT_EQ(ph.Isy, 0);
  EXPECT_EQ(ph.Nsym, 6);
  EXPECT_EQ(ph.Cen, 2);
  EXPECT_EQ(ph.Laue, 9);  // -3m1
}

// A new symbol typed and the mode list entered: the pages show the new
// group at once and "Symm.Op. Automatic" is offered; Cancel stores nothing.
TEST_F(OvrinModelDialogs, SymmetrySymbolLeftForTheModeListRefillsThePages) {
  start("examples/brucite/brucite.pcr", "brucite");
  int shown = -1, rows = -1;
  wkit::FieldState automatic = wkit::FieldState::Disabled;
  wkit::set_script_probe([&](const std::string& name) {
    if (name == "leave") {
      wkit::WDialogSelect(Ovrin::Symmetry_Dialog);
      wkit::WDialogPutString(1233, "P 3");
      wkit::Message m;
      m.kind = wkit::MessageKind::FieldChanged;
      m.value1 = 1233;
      m.value2 = Ovrin::Symmetry_Dialog;
      m.value3 = 1236;
      wkit::post_message(m);
    } else {
      wkit::WDialogSelect(Ovrin::Symmetry_Operators_Page);
      shown = integer(1234);
      rows = wkit::WInfoGrid(1237, wkit::GridInfo::Rows);
      wkit::WDialogSelect(Ovrin::Symmetry_Dialog);
      automatic = wkit::dialog_field_state(1246);
    }
  });
  script("probe leave\nprobe look\nbutton 2 148\n");
  Ovrin::Dialog_Phase_Symmetry(E, 1, 0);
  followed();
  wkit::set_script_probe({});
  EXPECT_EQ(shown, 3);  // P 3: the general position, no longer that of P -3 m 1
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(automatic, wkit::FieldState::Enabled);
  EXPECT_EQ(E.Model.Phase(1).SpG_Symbol.substr(0, 8), "P -3 m 1");
  EXPECT_FALSE(E.Changed);
}

// A refill (here the mode list changed) shows the stored operator count with
// the stored lines; a new symbol left for another field than the list does
// not offer "Symm.Op. Automatic" again after it was pressed.
TEST_F(OvrinModelDialogs, SymmetryRefillShowsTheStoredCountAndTheButtonFollowsTheList) {
  start("examples/brucite/brucite.pcr", "brucite");
  auto& ph = E.Model.Phase(1);
  ph.Isy = -1, ph.Nsym = 2, ph.MagMat = 0, ph.DepMat = 0, ph.Cen = 1, ph.Laue = 1;
  ph.Sym_Lines = {"SYMM x,y,z", "SYMM -x,-y,z"};
  int shown = -1, rows = -1;
  std::string second;
  wkit::set_script_probe([&](const std::string&) {
    wkit::WDialogSelect(Ovrin::Symmetry_Operators_Page);
    shown = integer(1234);
    rows = wkit::WInfoGrid(1237, wkit::GridInfo::Rows);
    second = cell(1237, 5, 1);
  });
  script("field 1234 145 5\nfield 1236 148 3\nprobe look\nbutton 2 148\n");
  Ovrin::Dialog_Phase_Symmetry(E, 1, 0);
  followed();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(second, "-x,-y,z");

  ph.Isy = 0, ph.Nsym = 6;
  wkit::FieldState automatic = wkit::FieldState::Enabled;
  wkit::set_script_probe([&](const std::string& name) {
    wkit::WDialogSelect(Ovrin::Symmetry_Dialog);
    if (name == "leave") {
      wkit::WDialogPutString(1233, "P 3");
      wkit::Message m;
      m.kind = wkit::MessageKind::FieldChanged;
      m.value1 = 1233;
      m.value2 = Ovrin::Symmetry_Dialog;
      m.value3 = 1216;
      wkit::post_message(m);
    } else {
      automatic = wkit::dialog_field_state(1246);
    }
  });
  script("button 1246 148\nprobe leave\nprobe look\nbutton 2 148\n");
  Ovrin::Dialog_Phase_Symmetry(E, 1, 0);
  followed();
  wkit::set_script_probe({});
  EXPECT_EQ(automatic, wkit::FieldState::Disabled);
  EXPECT_FALSE(E.Changed);
}

TEST_F(OvrinModelDialogs, SymmetryRefusesASymbolTheLibraryCannotBuildAndResetsIrfOnlyForANewGroup) {
  start("examples/brucite/brucite.pcr", "brucite");
  auto& m = E.Model;
  script("field 1233 148 P 9 9 9\nbutton 1 148\nbox 1 is not understood\nbutton 2 148\n");
  Ovrin::Dialog_Phase_Symmetry(E, 1, 0);
  followed();
  EXPECT_EQ(m.Phase(1).SpG_Symbol.substr(0, 8), "P -3 m 1");
  EXPECT_FALSE(E.Changed);
  // A profile-matching phase: the case of the symbol alone keeps its reflection list.
  m.In_Pattern(1, 1).Irf = 2;
  script("field 1233 148 p -3 m 1\nbutton 1 148\n");
  Ovrin::Dialog_Phase_Symmetry(E, 1, 2);
  followed();
  EXPECT_EQ(m.In_Pattern(1, 1).Irf, 2);
  script("field 1233 148 P 3 m 1\nbutton 1 148\n");
  Ovrin::Dialog_Phase_Symmetry(E, 1, 2);
  followed();
  EXPECT_EQ(m.In_Pattern(1, 1).Irf, 0);
  EXPECT_EQ(m.Phase(1).Nsym, 6);
  EXPECT_EQ(m.Phase(1).Cen, 1);
  EXPECT_TRUE(E.Changed);
}

// A new symbol of a profile-matching phase resets the reflection list of
// every pattern slot, also of a pattern deleted last that Add brings back.
TEST_F(OvrinModelDialogs, SymmetryNewSymbolResetsTheReflectionListOfEveryPatternSlot) {
  start("main/reader/tests/data/two-patterns.pcr", "two");
  auto& m = E.Model;
  ASSERT_EQ(m.Npatt, 2);
  m.In_Pattern(1, 1).Irf = 2;
  m.In_Pattern(1, 2).Irf = 2;
  script("button 1141 107\nbutton 1139 107\nbutton 1 107\n");  // the last pattern dropped
  Ovrin::Dialog_Patterns(E);
  followed();
  ASSERT_EQ(m.Npatt, 1);
  script("field 1233 148 P 1\nbutton 1 148\n");
  Ovrin::Dialog_Phase_Symmetry(E, 1, 2);
  followed();
  EXPECT_EQ(m.In_Pattern(1, 1).Irf, 0);
  script("button 1138 107\nbox 1 is new\nbutton 1 107\n");
  Ovrin::Dialog_Patterns(E);
  followed();
  ASSERT_EQ(m.Npatt, 2);
  EXPECT_EQ(m.In_Pattern(1, 2).Irf, 0);
}

TEST_F(OvrinModelDialogs, SymmetryTypedLinesComeBackInOperatorOrderWithTheirPhases) {
  start("examples/brucite/brucite.pcr", "brucite");
  auto& ph = E.Model.Phase(1);
  ph.Isy = -1, ph.Nsym = 2, ph.MagMat = 2, ph.DepMat = 1, ph.Cen = 1, ph.Laue = 1;
  ph.Sym_Lines = {"SYMM x,y,z",       "MSYM u,v,w,0.5",   "MSYM -u,-v,-w, 0.0", "DSYM x,y,z,0.25",
                  "SYMM -x,-y,-z",    "MSYM u,v,w,0.0",   "MSYM -u,-v,-w,0.5",  "DSYM -x,-y,-z,0.0"};
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Symmetry_Dialog));
  Ovrin::Fill_Symmetry_Pages(E, 1, 15, {-1, 2, 2, 1}, "P -1");
  wkit::WDialogSelect(Ovrin::Symmetry_Matrices_Page);
  EXPECT_EQ(wkit::WInfoGrid(1241, wkit::GridInfo::Rows), 4);
  EXPECT_EQ(wkit::WInfoGrid(1242, wkit::GridInfo::Rows), 2);
  // The displacement line after two magnetic ones fills row 1 of its grid.
  EXPECT_EQ(cell(1242, 2, 1), "x,y,z");
  EXPECT_EQ(cell(1241, 2, 1), "u,v,w");
  wkit::WDialogUnload(Ovrin::Symmetry_Dialog);
  script("button 1 148\n");
  Ovrin::Dialog_Phase_Symmetry(E, 1, 15);
  followed();
  const std::vector<std::string> want = {"SYMM x,y,z",    "MSYM u,v,w, 0.500", "MSYM -u,-v,-w, 0.000", "DSYM x,y,z, 0.250",
                                         "SYMM -x,-y,-z", "MSYM u,v,w, 0.000", "MSYM -u,-v,-w, 0.500", "DSYM -x,-y,-z, 0.000"};
  EXPECT_EQ(E.Model.Phase(1).Sym_Lines, want);
  EXPECT_EQ(E.Model.Phase(1).Nsym, 2);
  // An operator left blank: the box, the dialog open, nothing stored.
  script("field 1234 145 3\nbutton 1 148\nbox 1 Symmetry Operators undefined\nbutton 2 148\n");
  Ovrin::Dialog_Phase_Symmetry(E, 1, 15);
  followed();
  EXPECT_EQ(E.Model.Phase(1).Sym_Lines, want);
}

TEST(SymmetryLines, MatrixTextsSplitAtTheirLastComma) {
  struct Case {
    const char* text;
    const char* matrix;
    double phase;
  };
  for (const Case& c : {Case{"u,v,w, 0.500", "u,v,w", 0.5}, Case{"-u,v,-w,0.25", "-u,v,-w", 0.25},
                        Case{"u,v,w", "u,v,w", 0.0}, Case{"u,v,w, x", "u,v,w, x", 0.0}}) {
    std::string matrix;
    double phase = -1;
    Ovrin::Split_Matrix_Text(c.text, matrix, phase);
    EXPECT_EQ(matrix, c.matrix) << c.text;
    EXPECT_DOUBLE_EQ(phase, c.phase) << c.text;
  }
  EXPECT_EQ(Ovrin::Matrix_Line("MSYM ", "u,v,w  ", 0.5), "MSYM u,v,w, 0.500");
}

// ---- Scattering sets

TEST_F(OvrinModelDialogs, ScatteringSetsOfANeutronPatternAreLengthsAndComeBackUnchanged) {
  start("main/reader/tests/data/neutron.pcr", "neutron");
  auto& p = E.Model.Pattern(1);
  ASSERT_EQ(std::abs(p.Job), 1);
  p.Nsc = p.Nsc_Abs = 2;
  p.Sf.assign(2, {});
  p.Sf[0].Sf_Label = "Ni", p.Sf[0].Sf_Anom_Real = 1.03f;
  p.Sf[1].Sf_Label = "O", p.Sf[1].Sf_Anom_Real = 0.58f;
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Scattering_Page));
  Ovrin::Scattering_Fill(E, 1);
  EXPECT_EQ(ovrin_test::dialog_title("User given"), "User given Scattering Sets: Pattern  1");
  EXPECT_EQ(box(1189), 1);
  EXPECT_EQ(integer(1186), 2);
  EXPECT_EQ(cell(1193, 1, 2), "O");
  EXPECT_FALSE(wkit::WInfoGridCell(1193, 3, 1));
  EXPECT_EQ(wkit::dialog_field_state(1297), wkit::FieldState::Disabled);
  EXPECT_TRUE(Ovrin::Scattering_Store(E, 1));
  EXPECT_FALSE(E.Changed);
  // Unticking the box disables the grid; its count still gives the sets.
  wkit::WDialogPutCheckBox(1189, 0);
  Ovrin::Scattering_Field_Changed(1189);
  EXPECT_EQ(wkit::dialog_field_state(1193), wkit::FieldState::Disabled);
  EXPECT_TRUE(Ovrin::Scattering_Store(E, 1));
  EXPECT_EQ(p.Nsc, 2);
  ASSERT_EQ(p.Sf.size(), 2u);
  EXPECT_FALSE(E.Changed);
  wkit::WDialogPutCheckBox(1189, 1);
  Ovrin::Scattering_Field_Changed(1189);
  // Form-factor coefficients are no neutron row: refused, nothing stored.
  for (int c = 3; c <= 12; ++c) wkit::WGridPutCellReal(1193, c, 1, 1.5);
  script("box 1 are for X-ray patterns\n");
  EXPECT_FALSE(Ovrin::Scattering_Store(E, 1));
  followed();
  EXPECT_FLOAT_EQ(p.Sf[0].Sf_Anom_Real, 1.03f);
  EXPECT_EQ(p.Sf[0].Sf_Kind, 0);
  wkit::WDialogUnload(Ovrin::Scattering_Page);
  // Through the Patterns dialog's button: shown, then left with Cancel.
  script("button 1129 107\nsnapshot dialog 122 scattering.png\nbutton 2 122\nbutton 2 107\n");
  Ovrin::Dialog_Patterns(E);
  followed();
  EXPECT_GT(fs::file_size("scattering.png"), 1000u);
}

TEST_F(OvrinModelDialogs, ScatteringTablesComeBackAndAreNotMixedWithAnalyticalSets) {
  start("main/reader/tests/data/nacl-min.pcr", "nacl");
  auto& p = E.Model.Pattern(1);
  p.Nsc = -1, p.Nsc_Abs = 1;
  p.Sf.assign(1, {});
  auto& t = p.Sf[0];
  t.Sf_Label = "na";
  t.Sf_Tab_X = {0.0f, 0.2f, 0.4f};
  t.Sf_Coef = {11.0f, 8.5f, 6.0f};
  t.Sf_Tab_N = 3;
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Scattering_Page));
  Ovrin::Scattering_Fill(E, 1);
  EXPECT_EQ(box(1192), 1);
  EXPECT_EQ(integer(1297), 1);
  EXPECT_EQ(wkit::dialog_field_state(1193), wkit::FieldState::Disabled);
  EXPECT_EQ(cell(1194, 1, 1), "na");
  EXPECT_FALSE(wkit::WInfoGridCell(1194, 1, 2));
  EXPECT_TRUE(Ovrin::Scattering_Store(E, 1));
  EXPECT_EQ(p.Nsc, -1);
  EXPECT_EQ(p.Sf[0].Sf_Tab_N, 3);
  EXPECT_FLOAT_EQ(p.Sf[0].Sf_Coef[2], 6.0f);
  EXPECT_FALSE(E.Changed);
  // An analytical X-ray row beside the table: the file cannot hold both.
  wkit::WDialogPutCheckBox(1189, 1);
  wkit::WDialogPutInteger(1186, 1);
  Ovrin::Scattering_Field_Changed(1186);
  wkit::WGridPutCellString(1193, 1, 1, "cl");
  for (int c = 2; c <= 10; ++c) wkit::WGridPutCellReal(1193, c, 1, 1.0 + c);
  script("box 1 cannot be given together\n");
  EXPECT_FALSE(Ovrin::Scattering_Store(E, 1));
  followed();
  // A row of five cells is no set.
  wkit::WDialogPutInteger(1297, 0);
  for (int c = 6; c <= 10; ++c) wkit::WGridClearCell(1193, c, 1);
  script("box 1 Format is incompatible\n");
  EXPECT_FALSE(Ovrin::Scattering_Store(E, 1));
  followed();
  EXPECT_EQ(p.Nsc, -1);
  EXPECT_EQ(p.Sf.size(), 1u);
  wkit::WDialogUnload(Ovrin::Scattering_Page);
}

// OK left alone keeps every value as read, not the five decimals the grid
// shows; an edited cell keeps what was typed, its neighbours as read.
TEST_F(OvrinModelDialogs, ScatteringSetsLeftAloneKeepTheirValuesAndAnEditedCellWhatWasTyped) {
  start("main/reader/tests/data/nacl-min.pcr", "nacl");
  auto& p = E.Model.Pattern(1);
  ASSERT_TRUE(p.Job == 0 || p.Job == 2);
  p.Nsc = p.Nsc_Abs = 1;
  p.Sf.assign(1, {});
  auto& e = p.Sf[0];
  e.Sf_Label = "na";
  e.Sf_Kind = 0;
  e.Sf_Anom_Real = 0.0123456f, e.Sf_Anom_Imag = 0.0234567f;
  e.Sf_Coef = {4.7626123f, 3.2850049f, 3.1736987f, 8.8421876f, 1.2673654f, 0.3135543f, 1.1128321f, 129.42432f, 0.6760987f};
  const Run_Model::Scattering_Entry read = e;
  ASSERT_TRUE(wkit::WDialogLoad(Ovrin::Scattering_Page));
  Ovrin::Scattering_Fill(E, 1);
  EXPECT_TRUE(Ovrin::Scattering_Store(E, 1));
  EXPECT_FALSE(E.Changed);
  EXPECT_EQ(p.Sf[0].Sf_Coef, read.Sf_Coef);
  EXPECT_EQ(p.Sf[0].Sf_Anom_Real, read.Sf_Anom_Real);
  EXPECT_EQ(p.Sf[0].Sf_Anom_Imag, read.Sf_Anom_Imag);
  wkit::WGridPutCellString(1193, 4, 1, "4.5");
  EXPECT_TRUE(Ovrin::Scattering_Store(E, 1));
  EXPECT_TRUE(E.Changed);
  EXPECT_EQ(p.Sf[0].Sf_Coef[0], 4.5f);
  EXPECT_EQ(p.Sf[0].Sf_Coef[1], read.Sf_Coef[1]);
  wkit::WDialogUnload(Ovrin::Scattering_Page);
}

// ---- Constraints

void clear_codes(Run_Model::Control_File_Model& m) {
  for (int k = 1; k <= m.Npatt; ++k) {
    m.Pattern(k).Glb_Code.fill(0.0f);
    for (int n = 1; n <= m.Nph; ++n)
      for (int s = 1; s <= m.In_Pattern(n, k).Slots.Size(); ++s) m.In_Pattern(n, k).Slots.Code(s) = 0.0f;
  }
  for (int i = 1; i <= m.Atom_Count(); ++i)
    for (int s = 1; s <= Run_Model::NAT_P; ++s) m.Atom(i).Slots.Code(s) = 0.0f;
  m.Nre = 0;
}

TEST_F(OvrinModelDialogs, ConstraintRelationsFollowTheSharedNumbers) {
  start("main/reader/tests/data/two-patterns.pcr", "two");
  auto& m = E.Model;
  clear_codes(m);
  m.Pattern(1).Glb_Code[0] = 21.0f;
  m.Pattern(2).Glb_Code[0] = 20.5f;
  m.Pattern(1).Glb_Code[1] = 31.0f;
  auto glb = Ovrin::Build_Constraint_Relations(m, "glb");
  ASSERT_EQ(glb.size(), 1u);
  EXPECT_EQ(glb[0].head, (Ovrin::Code_Place{Ovrin::Code_Place::Global, 1, 1, 0}));
  ASSERT_EQ(glb[0].children.size(), 1u);
  EXPECT_EQ(glb[0].children[0], (Ovrin::Code_Place{Ovrin::Code_Place::Global, 2, 1, 0}));
  EXPECT_NE(glb[0].child_texts[0].find("Factor:      0.5000"), std::string::npos) << glb[0].child_texts[0];
  EXPECT_EQ(glb[0].text.find("Factor:"), 29u);
  // Tied across two categories: a relation in each, both headed by the atom.
  m.Atom(1).Slots.Code(4) = 31.0f;
  for (const char* key : {"gl", "xl"}) {
    const auto r = Ovrin::Build_Constraint_Relations(m, key);
    ASSERT_EQ(r.size(), std::string(key) == "gl" ? 2u : 1u) << key;
    EXPECT_EQ(r.back().head.kind, Ovrin::Code_Place::Atom) << key;
  }
  EXPECT_EQ(Ovrin::Build_Refined_Name_List(m, "glb").size(), 3u);
  EXPECT_TRUE(Ovrin::Build_Refined_Name_List(m, "zz").empty());
}

// Opening the dialog imposes the ties of symmetry, as the main program
// does on reading: the cubic cell's b and c share the number of a, and an
// atom on a special position loses the codes its site fixes.
TEST_F(OvrinModelDialogs, ConstraintsOpenWithTheTiesOfSymmetry) {
  start("main/reader/tests/data/nacl-min.pcr", "nacl");
  auto& m = E.Model;
  ASSERT_TRUE(m.Aut);
  auto& s = m.In_Pattern(1, 1).Slots;
  s.Code(6) = 111.0f, s.Code(7) = 0.0f, s.Code(8) = 0.0f;
  m.Atom(1).Slots.Code(1) = 121.0f;  // x of Na at 0 0 0 (4a): fixed by the site
  script("button 2 129\n");
  Ovrin::Dialog_Constraints(E);
  followed();
  EXPECT_NE(s.Code(6), 0.0f);
  EXPECT_FLOAT_EQ(s.Code(7), s.Code(6));
  EXPECT_FLOAT_EQ(s.Code(8), s.Code(6));
  EXPECT_FLOAT_EQ(m.Atom(1).Slots.Code(1), 0.0f);
}

// A chosen name decodes to the value it names; the entry dialog offers that
// value's factor, so New on a value of factor 0.5 keeps its code word.
TEST_F(OvrinModelDialogs, ConstraintNamesDecodeToTheirValues) {
  start("main/reader/tests/data/two-patterns.pcr", "two");
  auto& m = E.Model;
  using P = Ovrin::Code_Place;
  const std::string atom = Main_Codes::Atom_Parameter_Name(m, 1, 4, 1);
  const struct {
    std::string name;
    bool found;
    P place;
  } cases[] = {{"Zero_pat2", true, {P::Global, 2, 1, 0}},
               {"Bck_0_pat1", true, {P::Global, 1, 14, 0}},
               {atom, true, {P::Atom, 1, 4, 1}},
               {"Scale_ph1_pat2", true, {P::Phase, 1, 1, 2}},
               {"Zero_pat3", false, {}},       // a pattern the model lacks
               {"Scale_ph2_pat1", false, {}},  // a phase the model lacks
               {"Kx_1_ph1", false, {}},        // no propagation vector
               {"Zero_patx", false, {}}};
  for (const auto& c : cases) {
    P p;
    EXPECT_EQ(Ovrin::Place_Of_Name(m, c.name, p), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(p, c.place) << c.name;
    }
  }
  clear_codes(m);
  m.Pattern(1).Glb_Code[0] = 20.5f;
  m.Pattern(2).Glb_Code[0] = 31.0f;
  script("field 1443 129 279\nbutton 1449 129\nbutton 1 246\nbutton 1 129\n");
  Ovrin::Dialog_Constraints(E);
  followed();
  EXPECT_FLOAT_EQ(m.Pattern(1).Glb_Code[0], 10.5f);  // renumbered at OK, its factor kept
  // A new relation with another factor typed: no code word changes.
  clear_codes(m);
  m.Pattern(1).Glb_Code[0] = 10.5f;
  m.Pattern(2).Glb_Code[0] = 21.0f;
  script("field 1443 129 279\nbutton 1449 129\nfield 1444 246 2\nbutton 1 246\nbutton 1 129\n");
  Ovrin::Dialog_Constraints(E);
  followed();
  EXPECT_FLOAT_EQ(m.Pattern(1).Glb_Code[0], 10.5f);
  EXPECT_FLOAT_EQ(m.Pattern(2).Glb_Code[0], 21.0f);
  // A factor of more digits than its field shows (0.3333) is kept as read.
  clear_codes(m);
  m.Pattern(1).Glb_Code[0] = 20.33333f;
  m.Pattern(2).Glb_Code[0] = 31.0f;
  script("field 1443 129 279\nbutton 1449 129\nbutton 1 246\nbutton 1 129\n");
  Ovrin::Dialog_Constraints(E);
  followed();
  EXPECT_NEAR(m.Pattern(1).Glb_Code[0], 10.33333f, 3e-6);
}

// Items built from the model read "Factor:" from column 30 (28 for a child);
// those the buttons make read "Factor: ", one blank more.
TEST_F(OvrinModelDialogs, ConstraintItemTextsOfTheModelAndOfTheButtons) {
  start("main/reader/tests/data/two-patterns.pcr", "two");
  auto& m = E.Model;
  clear_codes(m);
  m.Pattern(1).Glb_Code[0] = 11.0f;
  m.Pattern(2).Glb_Code[0] = 10.5f;
  m.Pattern(1).Glb_Code[1] = 21.0f;
  std::map<std::string, std::string> items;
  wkit::set_script_probe([&](const std::string& name) {
    wkit::WDialogSelect(279);
    int id = 0;
    std::string t;
    wkit::dialog_select_tree_item(1446, name == "child" ? 2001 : name == "head" ? 1 : 2);
    wkit::WDialogGetTreeView(1446, id, t);
    items[name] = t;
  });
  script("field 1443 129 279\nprobe head\nbutton 1449 129\nbutton 1 246\nprobe new\n"
         "field 1446 279 2\nbutton 1454 129\nfield 1046 246 3\nfield 1444 246 0.5\nbutton 1 246\nprobe child\n"
         "button 2 129\n");
  Ovrin::Dialog_Constraints(E);
  followed();
  wkit::set_script_probe({});
  EXPECT_EQ(items["head"].substr(29), "Factor:      1.0000") << items["head"];
  EXPECT_EQ(items["new"].substr(29), "Factor:       1.0000") << items["new"];
  EXPECT_EQ(items["child"].substr(27), "Factor:       0.5000") << items["child"];
}

TEST_F(OvrinModelDialogs, ConstraintsDeleteAnOnlyChildWithItsRelationAndCancelKeepsEdits) {
  start("main/reader/tests/data/two-patterns.pcr", "two");
  auto& m = E.Model;
  clear_codes(m);
  m.Aut = false;
  m.Pattern(1).Glb_Code[0] = 11.0f;
  m.Pattern(2).Glb_Code[0] = 10.5f;
  m.Pattern(1).Glb_Code[1] = 21.0f;
  m.N_Refined = 2;
  // Add then Cancel: the tie written by Add stays, not numbered again.
  script("field 1443 129 279\nfield 1446 279 1\nbutton 1454 129\nfield 1046 246 2\nfield 1444 246 -0.5\nbutton 1 246\n"
         "button 2 129\n");
  Ovrin::Dialog_Constraints(E);
  followed();
  EXPECT_FLOAT_EQ(m.Pattern(1).Glb_Code[1], -10.5f);
  EXPECT_EQ(m.N_Refined, 2);
  EXPECT_TRUE(E.Changed);
  m.Pattern(1).Glb_Code[1] = 21.0f;
  // Add on parameter 1 with factor -0.5 writes -10.5.
  script("field 1443 129 279\nfield 1446 279 1\nbutton 1454 129\nfield 1046 246 2\nfield 1444 246 -0.5\nbutton 1 246\n"
         "button 1 129\n");
  Ovrin::Dialog_Constraints(E);
  followed();
  EXPECT_FLOAT_EQ(m.Pattern(1).Glb_Code[1], -10.5f);
  EXPECT_EQ(m.N_Refined, 1);
  // The only child of the relation of parameter 1 deleted twice over: the relation goes.
  m.Pattern(1).Glb_Code[1] = 21.0f;
  m.N_Refined = 2;
  script("field 1443 129 279\nsnapshot dialog 129 constraints.png\nfield 1446 279 1001\nbutton 1455 129\nbutton 1 129\n");
  Ovrin::Dialog_Constraints(E);
  followed();
  EXPECT_FLOAT_EQ(m.Pattern(1).Glb_Code[0], 11.0f);  // the head keeps its number
  EXPECT_FLOAT_EQ(m.Pattern(2).Glb_Code[0], 31.0f);  // refined alone, numbered after the others
  EXPECT_TRUE(Ovrin::Build_Constraint_Relations(m, "glb").empty());
  EXPECT_EQ(m.N_Refined, 3);
  EXPECT_GT(fs::file_size("constraints.png"), 1000u);
  // Nothing refined: the box, no dialog.
  clear_codes(m);
  script("box 1 Nor refinable parameters were found!\n");
  Ovrin::Dialog_Constraints(E);
  followed();
}

// A magnetic domain population names its number before the pattern's values:
// a relation of the global tab is then headed by the population, every
// global value of the number is its child, and Modify and Delete of the head
// act on the population's code word.
TEST_F(OvrinModelDialogs, ConstraintRelationHeadedByADomainPopulation) {
  start("main/kernels/tests/data/mag_domain_codes.pcr", "dom");
  auto& m = E.Model;
  const auto& set = m.Mag_Domain_Set[static_cast<std::size_t>(m.Phase(1).Dom_Set - 1)];
  ASSERT_GE(set.N_Dom, 2);
  m.Pattern(1).Glb_Code[13] = 40.5f;  // Bck_0 and Bck_1 tied to the first population
  m.Pattern(1).Glb_Code[14] = 41.0f;
  std::map<std::string, std::string> items;
  wkit::set_script_probe([&](const std::string& name) {
    wkit::WDialogSelect(279);
    int id = 0;
    std::string t;
    wkit::dialog_select_tree_item(1446, name == "child" ? 1001 : name == "child2" ? 1002 : 1);
    wkit::WDialogGetTreeView(1446, id, t);
    items[name] = t;
  });
  script("field 1443 129 279\nprobe head\nprobe child\nprobe child2\nfield 1446 279 1\nbutton 1453 129\n"
         "field 1444 246 0.8\nbutton 1 246\nprobe modified\nbutton 2 129\n");
  Ovrin::Dialog_Constraints(E);
  followed();
  wkit::set_script_probe({});
  const auto rtrim_to = [](const std::string& t, std::size_t n) { return text::rtrim(t.substr(0, std::min(n, t.size()))); };
  EXPECT_EQ(rtrim_to(items["head"], 29), "Pop_MagD_1_ph1") << items["head"];
  EXPECT_EQ(items["head"].substr(std::min<std::size_t>(29, items["head"].size())), "Factor:      0.5000");
  EXPECT_EQ(rtrim_to(items["child"], 27), "Bck_0_pat1") << items["child"];
  EXPECT_EQ(rtrim_to(items["child2"], 27), "Bck_1_pat1") << items["child2"];
  EXPECT_EQ(rtrim_to(items["modified"], 29), "Pop_MagD_1_ph1") << items["modified"];
  EXPECT_EQ(items["modified"].substr(std::min<std::size_t>(29, items["modified"].size())), "Factor:       0.8000");
  // Opening numbered the codes afresh; the tie keeps one number n.
  const float bck0 = m.Pattern(1).Glb_Code[13], n10 = bck0 - 0.5f;
  EXPECT_FLOAT_EQ(set.Dom_Pop_Code[0][0], n10 + 0.8f);
  EXPECT_FLOAT_EQ(m.Pattern(1).Glb_Code[14], n10 + 1.0f);
  EXPECT_FLOAT_EQ(set.Dom_Pop_Code[1][0], -(n10 + 1.0f));
  // Delete of the head: the population is refined alone, the others keep the number.
  script("field 1443 129 279\nfield 1446 279 1\nbutton 1455 129\nbutton 2 129\n");
  Ovrin::Dialog_Constraints(E);
  followed();
  EXPECT_FLOAT_EQ(set.Dom_Pop_Code[0][0], 1.0f);
  EXPECT_FLOAT_EQ(m.Pattern(1).Glb_Code[13], bck0);
  EXPECT_FLOAT_EQ(m.Pattern(1).Glb_Code[14], n10 + 1.0f);
  EXPECT_FLOAT_EQ(set.Dom_Pop_Code[1][0], -(n10 + 1.0f));
}

// ---- Restraints

TEST(RestraintCodes, EveryRotationCodeHasItsEntryBothWays) {
  for (int code = 1; code <= 36; ++code) {
    const int e = Ovrin::Rotation_Entry_Of_Code(code);
    EXPECT_EQ(e, code <= 24 ? code + 2 : code + 3);
    EXPECT_EQ(Ovrin::Rotation_Code_Of_Entry(e), code);
  }
  for (int heading : {1, 2, 27, 40}) EXPECT_EQ(Ovrin::Rotation_Code_Of_Entry(heading), 0) << heading;
  EXPECT_EQ(Ovrin::Rotation_Entry_Of_Code(37), 1);
}

TEST_F(OvrinModelDialogs, RestraintsComeBackUnchangedAndRefuseARowWithoutItsRotation) {
  start("examples/brucite/brucite.pcr", "brucite");
  auto& ph = E.Model.Phase(1);
  Run_Model::Angle_Restraint a;
  a.Ang_Lab = {"O", "Mg", "O"};
  a.Ang_Sym = {-26, 3};
  a.Ang_Trans = {0, 0, 0, 1, 0, 0};
  a.Ang_Val = 98.5f, a.Ang_Sig = 0.5f;
  ph.Ang = 1;
  ph.Ang_Restraints = {a};
  script("snapshot dialog 139 restraints.png\nbutton 1 139\n");
  Ovrin::Dialog_Restraints(E);
  followed();
  ASSERT_EQ(ph.Ang_Restraints.size(), 1u);
  EXPECT_EQ(ph.Ang_Restraints[0].Ang_Sym, (std::array<int, 2>{-26, 3}));
  EXPECT_FLOAT_EQ(ph.Ang_Restraints[0].Ang_Trans[3], 1.0f);
  EXPECT_FLOAT_EQ(ph.Ang_Restraints[0].Ang_Val, 98.5f);
  // A distance row with no rotation chosen: the box, nothing stored; a
  // blank translation is 0, 0, 0.
  script("field 1508 139 297\nfield 1256 297 1\ncell 1320 297 1 1 Mg\ncell 1320 297 2 1 O\ncell 1320 297 6 1 2.1\n"
         "cell 1320 297 7 1 0.01\nbutton 1 139\nbox 1 Option no valid\n"
         "cell 1320 297 3 1 (-x,-y, z)\ncell 1320 297 4 1 1\nbutton 1 139\n");
  Ovrin::Dialog_Restraints(E);
  followed();
  ASSERT_EQ(ph.Dis, 1);
  EXPECT_EQ(ph.Dis_Restraints[0].Dis_Sym, -2);
  EXPECT_EQ(ph.Dis_Restraints[0].Dis_Trans, (Run_Model::Vec3{0, 0, 0}));
  EXPECT_TRUE(fs::exists("restraints.png"));
}

// ---- Template and the plain import

TEST_F(OvrinModelDialogs, TemplateWithDefaultsGivesOneXrayCalculation) {
  start("examples/brucite/brucite.pcr", "brucite");
  script("field 1450 213 1\nbutton 1 213\nbox 1 Instrumental Resolution File is neccesary\nbutton 2 213\n");
  Ovrin::Dialog_Template(E, "");
  followed();
  script("snapshot dialog 213 template.png\nbutton 1 213\n");
  Ovrin::Dialog_Template(E, "");
  followed();
  EXPECT_GT(fs::file_size("template.png"), 1000u);
  const auto& m = E.Model;
  EXPECT_EQ(m.Nph, 1);
  EXPECT_EQ(m.Npatt, 1);
  EXPECT_EQ(m.Phase(1).Nat, 0);
  EXPECT_EQ(m.Pattern(1).Job, 2);
  EXPECT_EQ(m.Pattern(1).Ls2, 4);
  EXPECT_EQ(m.Pattern(1).Prf, 3);
  EXPECT_TRUE(E.New_File_Flag);
  EXPECT_EQ(E.Pcr_Code, "brucite");  // a later Save writes it under the file open before
}

TEST_F(OvrinModelDialogs, TemplateAfterACancelledConversionStartsANewFileAndEnablesThePanel) {
  script("menu 40015\nselector\nbutton 1 213\nmenu 40005\nbox 2 unsaved changes\n");
  ASSERT_TRUE(Ovrin::Start_Editor(E, {}));
  Ovrin::Run_Message_Loop(E);
  followed();
  EXPECT_TRUE(E.Have_Model);
  EXPECT_EQ(E.Model.Nph, 1);
  EXPECT_EQ(E.Model.Pattern(1).Job, 2);
  wkit::WDialogSelect(Ovrin::Main_Panel);
  EXPECT_EQ(wkit::dialog_field_state(1457), wkit::FieldState::Enabled);
}

TEST_F(OvrinModelDialogs, TemplateOfTimeOfFlightTakesItsInstrumentFromTheResolutionFile) {
  start("examples/brucite/brucite.pcr", "brucite");
  Instrument_Resolution_Files::Irf_File_Values v;
  v.Title = "bank";
  v.Kind = 5;
  v.Has_Jobt = true, v.Jobt = 5;
  v.Has_Twoth = true, v.Two_Theta_Bank = 145.5f;
  v.Has_Tofrg = true, v.Range = {1000, 5, 19000};
  v.Has_D2tof = true, v.D2tof = {7476.9f, -1.5f};
  v.Has_Sigma = true, v.Sigma = {12, 3, 0.5f};
  std::string why;
  ASSERT_TRUE(Instrument_Resolution_Files::Write_Irf_File("bank.irf", v, why)) << why;
  script("field 1384 213 1\nfield 1450 213 1\nfield 1370 213 bank.irf\nbutton 1 213\n");
  Ovrin::Dialog_Template(E, "cif");  // on the model as it is (brucite's phase)
  followed();
  const auto& m = E.Model;
  EXPECT_EQ(m.Phase(1).Nat, 3);
  EXPECT_EQ(m.Pattern(1).Job, -3);
  EXPECT_EQ(m.Pattern(1).Uni, 1);
  EXPECT_EQ(m.Pattern(1).Res, 5);
  EXPECT_EQ(m.In_Pattern(1, 1).Npr_Phase, 9);
  EXPECT_FLOAT_EQ(m.In_Pattern(1, 1).Slots.Par(4), 0.0f);  // V from the file, not the model
  EXPECT_FLOAT_EQ(m.Pattern(1).Thmax, 19000.0f);
}

TEST_F(OvrinModelDialogs, PlainKeywordFilesGiveTheirAtomsOrAreRefusedWithTheModelKept) {
  start("examples/brucite/brucite.pcr", "brucite");
  std::ofstream("good.txt") << "! a comment\nTitle  Rock salt\ncell 5.64 5.64 5.64 90 90 90\nSpgr F m -3 m\n"
                               "atom Na NA 0 0 0\natom Cl CL 0.5 0.5 0.5 0.8\natom X X 0.1\natom\natom O O 0.1 0.2 0.3 0.5 0.25\n";
  std::ofstream("five.txt") << "title bad\ncell 5.64 5.64 5.64 90 90\nspgr F m -3 m\natom Na NA 0 0 0\n";
  std::ofstream("group.txt") << "title bad\ncell 5.64 5.64 5.64 90 90 90\nspgr Q 7 7\natom Na NA 0 0 0\n";
  std::string message;
  for (const char* bad : {"five.txt", "group.txt"}) {
    EXPECT_FALSE(Ovrin::Import_Plain_File(E, bad, message)) << bad;
    EXPECT_EQ(E.Model.Phase(1).Nat, 3) << bad;
  }
  EXPECT_NE(message.find("is not understood"), std::string::npos) << message;
  ASSERT_TRUE(Ovrin::Import_Plain_File(E, "good.txt", message)) << message;
  const auto& m = E.Model;
  EXPECT_EQ(m.Title.substr(0, 14), "COMM Rock salt");
  ASSERT_EQ(m.Phase(1).Nat, 3);  // the line with one number and the bare one are skipped
  const auto& na = m.Atom(1).Slots;
  EXPECT_FLOAT_EQ(na.Par(4), 1.0f);
  EXPECT_FLOAT_EQ(na.Par(5), 1.0f);
  EXPECT_FLOAT_EQ(m.Atom(2).Slots.Par(4), 0.8f);
  EXPECT_FLOAT_EQ(m.Atom(3).Slots.Par(5), 0.25f);
  EXPECT_FLOAT_EQ(m.In_Pattern(1, 1).Phase_Cell[0], 5.64f);
}

}  // namespace
