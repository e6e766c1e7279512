// The value-and-code grids: code-word states and arithmetic against the
// model's code words, and the grid operations on a grid of the kit, offscreen.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "editor/grids/value_code_grids.h"
#include "editor/refinement/constraint_groups.h"
#include "editor/refinement/refinement_dialog.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "main/codes/refinement_codes.h"
#include "platform/os.h"

namespace {

const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");

// One pattern, one phase of one atom: slots to put code words into.
Run_Model::Control_File_Model model() {
  Run_Model::Control_File_Model m;
  m.Npatt = 1;
  m.Nph = 1;
  Run_Model::Size_Records(m);
  m.Phase(1).Nat = 1;
  m.Atom(1);
  return m;
}

TEST(CodeWords, StatesFollowTheThresholdsAndTheSharing) {
  auto m = model();
  struct Case {
    float code;
    const char* state;
  };
  for (const Case& c : {Case{0.0005f, "fixed"}, {0.0f, "fixed"}, {-0.9995f, "refin"}, {1.0008f, "refin"},
                        {0.5f, "refin"}, {7.0f, "refin"}, {21.0f, "refin"}})
    EXPECT_EQ(Ovrin::Code_State_Text(m, c.code), c.state) << c.code;
  m.Atom(1).Slots.Code(1) = 21.0f;
  EXPECT_EQ(Ovrin::Code_State_Text(m, 21.0f), "refin");  // itself, alone
  EXPECT_EQ(Ovrin::Count_Shared_Codes(m, 21.0f), 0);
  for (float other : {20.5f, -21.0f}) {
    m.In_Pattern(1, 1).Slots.Code(40) = other;  // a phase slot anywhere in the model
    EXPECT_EQ(Ovrin::Code_State_Text(m, 21.0f), "refco") << other;
    EXPECT_EQ(Ovrin::Code_State_Text(m, other), "refco") << other;
    EXPECT_EQ(Ovrin::Count_Shared_Codes(m, 21.0f), 1);
  }
  m.Pattern(1).Glb_Code[4] = 21.0f;  // a pattern slot
  EXPECT_EQ(Ovrin::Count_Shared_Codes(m, 21.0f), 2);
  EXPECT_EQ(Ovrin::Count_Shared_Codes(m, 0.5f), -1);
  // 19.6 rounds to number 2 but is counted, truncated, under number 1.
  m.Atom(1).Slots.Code(2) = 19.6f;
  EXPECT_EQ(Ovrin::Count_Shared_Codes(m, 19.6f), 2);  // number 2: the other three
}

TEST(CodeWords, SplitAndComposeAreTheMainProgramsWords) {
  int n = 0;
  float mult = 0;
  Ovrin::Split_Code_Word(-21.5f, n, mult);
  EXPECT_EQ(n, 2);
  EXPECT_FLOAT_EQ(mult, -1.5f);
  EXPECT_FLOAT_EQ(Ovrin::Compose_Code_Word(2, -1.5f), -21.5f);
  EXPECT_FLOAT_EQ(Ovrin::Compose_Code_Word(3, 0.0f), 30.0f);
  EXPECT_FLOAT_EQ(Ovrin::Compose_Code_Word(3, -0.0f), 30.0f);
  for (float c : {-21.5f, 131.0f, 0.5f, -7.25f})
    EXPECT_FLOAT_EQ(Ovrin::Compose_Code_Word(Main_Codes::Decode_Code(c).number, Main_Codes::Decode_Code(c).multiplier), c);
}

TEST(CodeWords, ACodeBeyondTheMainProgramsCountIsNamedAsItNamesIt) {
  auto m = model();
  m.Aut = true;
  EXPECT_EQ(Ovrin::Code_Word_Refusal(m, 4991.0f), "");  // 499 of 500
  EXPECT_EQ(Ovrin::Code_Word_Refusal(m, 5011.0f),
            "Error in a code:      5011.00 The maximum number of parameters is:  500");
  m.Dims.MaxPARAM = 20;
  EXPECT_NE(Ovrin::Code_Word_Refusal(m, -211.0f), "");
  // Aut off: the file's count of refined parameters is the limit.
  m.Dims.MaxPARAM = 500;
  m.Aut = false;
  m.N_Refined = 14;
  EXPECT_EQ(Ovrin::Code_Word_Refusal(m, 141.0f), "");
  EXPECT_EQ(Ovrin::Code_Word_Refusal(m, 151.0f),
            "Refinement codes above the number of refined parameters (14): parameter(s) 15");
  EXPECT_EQ(Ovrin::Code_Word_Refusal(m, 1.0f), "");  // not numbered yet: numbered on OK
  m.N_Refined = 0;  // no count given: the main program numbers the codes itself
  EXPECT_EQ(Ovrin::Code_Word_Refusal(m, 151.0f), "");
  m.N_Refined = 14, m.Aut = true;
  EXPECT_EQ(Ovrin::Code_Word_Refusal(m, 151.0f), "");
}

TEST(CodeWords, RenumberingGivesNewCodesTheNextNumbersAndClosesGaps) {
  auto m = model();
  m.Aut = false;
  m.N_Refined = 5;
  m.Atom(1).Slots.Code(1) = 51.0f;  // number 5, the lowest in use: becomes 1
  m.Atom(1).Slots.Code(2) = 0.0f;
  m.Atom(1).Slots.Code(3) = -71.5f;  // number 7 becomes 2, its multiplier kept
  m.Atom(1).Slots.Code(4) = 1.0f;
  m.Pattern(1).Glb_Code[0] = -1.0f;
  m.In_Pattern(1, 1).Slots.Code(6) = 0.5f;
  m.Nre = 1;
  m.Arrays.ILI = {7};
  Run_Model::Linear_Restraint r;
  r.LR_Par = {5, 7};
  m.Linear_Restraints = {r};
  Ovrin::Number_Page_Codes(m);
  EXPECT_FLOAT_EQ(m.Atom(1).Slots.Code(1), 11.0f);
  EXPECT_FLOAT_EQ(m.Atom(1).Slots.Code(3), -21.5f);
  // New numbers in the walk order: patterns, phases in patterns, atoms.
  EXPECT_FLOAT_EQ(m.Pattern(1).Glb_Code[0], -31.0f);
  EXPECT_FLOAT_EQ(m.In_Pattern(1, 1).Slots.Code(6), 40.5f);
  EXPECT_FLOAT_EQ(m.Atom(1).Slots.Code(4), 51.0f);
  EXPECT_EQ(m.N_Refined, 5);
  EXPECT_EQ(m.Arrays.ILI[0], 2);
  EXPECT_EQ(m.Linear_Restraints[0].LR_Par, (std::vector<int>{1, 2}));
  // Numbered without gaps: nothing moves, the count stays; a count past the
  // highest number (a pattern removed) would leave holes and comes down.
  Ovrin::Number_Page_Codes(m);
  EXPECT_FLOAT_EQ(m.Atom(1).Slots.Code(4), 51.0f);
  EXPECT_EQ(m.N_Refined, 5);
  m.N_Refined = 9;
  Ovrin::Number_Page_Codes(m);
  EXPECT_EQ(m.N_Refined, 5);
}

class GridOnAPage : public ::testing::Test {
 protected:
  static constexpr int Page = 9901, Grid = 1;
  void SetUp() override {
    ASSERT_TRUE(kOffscreen && wkit::WInitialise());
    wkit::DialogTable t;
    t.resource = Page;
    t.title = "grid";
    wkit::DialogField g;
    g.id = Grid;
    g.kind = wkit::FieldKind::Grid;
    g.columns = {{wkit::GridColumnKind::Real, "X"}, {wkit::GridColumnKind::CheckBox, ""},
                 {wkit::GridColumnKind::Real, "Y"}, {wkit::GridColumnKind::CheckBox, ""}};
    g.rows = 2;
    t.fields = {g};
    ASSERT_TRUE(wkit::register_dialogs({t}));
    ASSERT_TRUE(wkit::WDialogLoad(Page));
  }
  void TearDown() override { wkit::WDialogUnload(Page); }
  static wkit::Message changed(int column, int row, int focus_column, int focus_row) {
    wkit::Message msg;
    msg.kind = wkit::MessageKind::FieldChanged;
    msg.value1 = msg.value3 = Grid;
    msg.value2 = Page;
    msg.column = column, msg.row = row, msg.focus_column = focus_column, msg.focus_row = focus_row;
    return msg;
  }
  static int box(int column, int row) {
    int on = -1;
    wkit::WGridGetCellCheckBox(Grid, column, row, on);
    return on;
  }
};

TEST_F(GridOnAPage, ValuesAreColouredByStateAndBoxesReadBackIntoCodes) {
  auto m = model();
  ASSERT_TRUE(Ovrin::Put_Grid_Value_Code(Grid, 1, 1, 0.25f, "refco", "(f10.5)"));
  std::string text;
  wkit::WGridGetCellString(Grid, 1, 1, text);
  EXPECT_EQ(text, "0.25000");
  EXPECT_EQ(box(2, 1), 1);
  Ovrin::Put_Grid_Value_Code(Grid, 3, 1, 0.5f, "fixed", "(f10.5)");
  EXPECT_EQ(box(4, 1), 0);
  Ovrin::Put_Grid_Value_Code(Grid, 3, 2, 0.5f, "other", "(f10.5)");  // not coloured, still ticked
  EXPECT_EQ(box(4, 2), 1);
  struct Case {
    int on;
    float in, out;
  };
  for (const Case& c : {Case{1, 0.0f, 1.0f}, {1, 0.0004f, 1.0f}, {1, 31.0f, 31.0f}, {0, 31.0f, 0.0f}, {0, 1.0f, 0.0f}}) {
    wkit::WGridPutCellCheckBox(Grid, 2, 2, c.on);
    float code = c.in;
    Ovrin::Grid_Code_Checkbox(Grid, 2, 2, code);
    EXPECT_FLOAT_EQ(code, c.out) << c.on << " " << c.in;
  }
  Ovrin::Put_Grid_Value_By_Code(Grid, 1, 2, 1.5f, 0.0005f, "(f10.5)");
  EXPECT_EQ(box(2, 2), 0);
}

TEST_F(GridOnAPage, ATickRecoloursItsValueAndOtherChangesLeaveTheGrid) {
  auto m = model();
  Ovrin::Put_Grid_Value_Code(Grid, 1, 1, 0.25f, "fixed", "(f10.5)");
  wkit::WGridPutCellCheckBox(Grid, 2, 1, 1);
  Ovrin::Cur_Code = 0.0f;
  Ovrin::Grid_Code_Cell_Changed(m, changed(2, 1, 2, 1), 2, "(f10.5)");
  EXPECT_FLOAT_EQ(Ovrin::Cur_Code, 1.0f);
  EXPECT_EQ(Ovrin::Cur_State, "refin");
  // A change between two cells, or in a value column, does nothing.
  Ovrin::Cur_Code = 0.0f;
  Ovrin::Grid_Code_Cell_Changed(m, changed(2, 1, 1, 1), 2, "(f10.5)");
  Ovrin::Grid_Code_Cell_Changed(m, changed(1, 1, 1, 1), 2, "(f10.5)");
  EXPECT_FLOAT_EQ(Ovrin::Cur_Code, 0.0f);
  // Cleared: code 0, the value rewritten black with its box cleared.
  wkit::WGridPutCellCheckBox(Grid, 2, 1, 0);
  Ovrin::Cur_Code = 31.0f;
  Ovrin::Grid_Code_Cell_Changed(m, changed(2, 1, 2, 1), 2, "(f10.5)");
  EXPECT_FLOAT_EQ(Ovrin::Cur_Code, 0.0f);
  EXPECT_EQ(Ovrin::Cur_State, "fixed");
  // A value cell without a number: only Cur_Code changes.
  wkit::WGridPutCellString(Grid, 3, 2, "abc");
  wkit::WGridPutCellCheckBox(Grid, 4, 2, 1);
  Ovrin::Cur_State = "keep ";
  Ovrin::Grid_Code_Cell_Changed(m, changed(4, 2, 4, 2), 2, "(f10.5)");
  EXPECT_FLOAT_EQ(Ovrin::Cur_Code, 1.0f);
  EXPECT_EQ(Ovrin::Cur_State, "keep ");
  std::string text;
  wkit::WGridGetCellString(Grid, 3, 2, text);
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(wkit::take_dialog_error(), wkit::DialogError::None);
}

// The constraint groups keep their numbers and their members' identifiers.
TEST(ConstraintGroups, DeletingRenumbersTheGroupsBehindAndTheirMembers) {
  Ovrin::Constraint_Group_List list(5);
  int last = 5;
  for (int g = 1; g <= 5; ++g) {
    list[static_cast<std::size_t>(g - 1)].Group_Number = g;
    for (int k = 1; k <= 3; ++k) ASSERT_TRUE(Ovrin::Constraint_Group_Add_Member("X_O" + std::to_string(k) + " Factor:  1.0", g, list));
  }
  EXPECT_EQ(list[4].Member_Id[2], 5003);
  EXPECT_EQ(list[0].Member_Text[0].size(), 50u);
  // Member 1 of three: the texts move up, the identifiers stay 1001, 1002.
  Ovrin::Constraint_Group_Delete_Member(1, last, 1, list);
  EXPECT_EQ(list[0].Member_Count, 2);
  EXPECT_EQ(list[0].Member_Text[0].substr(0, 4), "X_O2");
  EXPECT_EQ(list[0].Member_Id[1], 1002);
  EXPECT_EQ(list[0].Member_Id[2], 0);
  // Group 2 deleted: group 5's member 3 becomes 4003.
  Ovrin::Constraint_Group_Delete(2, last, list);
  EXPECT_EQ(last, 4);
  EXPECT_EQ(list[3].Group_Number, 4);
  EXPECT_EQ(list[3].Member_Id[2], 4003);
  // The only member of a group: the group goes.
  Ovrin::Constraint_Group_Delete_Member(4, last, 1, list);
  Ovrin::Constraint_Group_Delete_Member(4, last, 1, list);
  Ovrin::Constraint_Group_Delete_Member(4, last, 1, list);
  EXPECT_EQ(last, 3);
  Ovrin::Constraint_Group_Delete(9, last, list);  // no such group: nothing
  EXPECT_EQ(last, 3);
}

TEST(BackgroundImport, PointsOfTwoOrThreeNumbersAndTheCountsSign) {
  const std::string path = std::string(::testing::TempDir()) + "ovrin_points.bgr";
  struct Case {
    const char* text;
    int count;
  };
  for (const Case& c : {Case{"! only a comment\n\n", 0}, {"10 100\n20 200 1\n", -2}, {"10 100\n 20 200\n30 1 2 3\nab 4\n", 2},
                        {"!x\n10 100\n20 200\n30 300\n", 3},
                        // Numbers ahead of a word that is none still make a point.
                        {"10 100 bkg\n20 200 1 ! fixed\n30 300 1 2 x\n", -2}}) {
    std::ofstream(path) << c.text;
    std::vector<Ovrin::Background_Point> points;
    int count = 99;
    Ovrin::Import_Background_Points(path, points, count);
    EXPECT_EQ(count, c.count) << c.text;
    EXPECT_EQ(points.size(), static_cast<std::size_t>(std::abs(c.count))) << c.text;
  }
  std::ofstream(path) << "10 100\n20 200 1\n";
  std::vector<Ovrin::Background_Point> points;
  int count = 0;
  Ovrin::Import_Background_Points(path, points, count);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_FLOAT_EQ(points[0].code, 0.0f);
  EXPECT_FLOAT_EQ(points[1].code, 1.0f);
  EXPECT_FLOAT_EQ(points[1].y, 200.0f);
  // No more than the model's 277 points.
  {
    std::ofstream out(path);
    for (int i = 0; i < 400; ++i) out << i << " 5\n";
  }
  Ovrin::Import_Background_Points(path, points, count);
  EXPECT_EQ(count, 277);
  Ovrin::Import_Background_Points("   ", points, count);
  EXPECT_EQ(count, 0);
  Ovrin::Import_Background_Points(path + ".none", points, count);
  EXPECT_EQ(count, 0);
  std::remove(path.c_str());
}

TEST(RigidBodies, LabelsNumberTheBlockAtoms) {
  struct Case {
    const char* label;
    int number;
  };
  for (const Case& c : {Case{"Fe", 0}, {"C1", 1}, {"C23", 23}, {"C2345", 234}, {"CA1", 1}, {"CA12", 12}, {"CAR1", 0},
                        {"O2", 2}, {"L1", 1}, {"", 0}, {"N", 0}})
    EXPECT_EQ(Ovrin::Rigid_Label_Number(c.label), c.number) << c.label;
}

}  // namespace
