/*
 * Checks the calculator's commands and listings without a window, by calling them on a local
 * Calculator_State and comparing the returned text and the stored group. Within a test the steps
 * share that state and the setting string, so their order matters: a later expectation often rests
 * on the group left by an earlier command.
 */
#include <gtest/gtest.h>

#include "tools/symmetry-calculator/symmetry_calculator.h"

using namespace TELK_Symmetry_Calculator;

TEST(SymmetryCalculator, SettingTextAndGeneratorSplitting) {
  std::string s;
  EXPECT_TRUE(Standard_Setting(s));
  // A blank setting counts as standard and is also filled in for the caller.
  EXPECT_EQ(s, "a,b,c;0,0,0");
  s = " a, b, c ;  0,0,0 anything";
  // Blanks are packed out and only the first 11 characters compared, so trailing words do not
  // matter.
  EXPECT_TRUE(Standard_Setting(s));
  s = "b,a,-c;0,0,0";
  EXPECT_FALSE(Standard_Setting(s));
  EXPECT_EQ(Split_Generators("  -x,-y,z;"), (std::vector<std::string>{"-x,-y,z"}));
  // An empty piece between two semicolons is kept, while nothing is added after a closing
  // semicolon.
  EXPECT_EQ(Split_Generators("-x,-y,z;;x,-y,-z"), (std::vector<std::string>{"-x,-y,z", "", "x,-y,-z"}));
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += "x,y,z;";
  // Twelve pieces go in and the splitter stops at ten.
  EXPECT_EQ(Split_Generators(twelve).size(), 10u);
}

TEST(SymmetryCalculator, FailedCommandsKeepTheCurrentGroup) {
  Calculator_State st;
  std::string setting;
  ASSERT_EQ(Go_Command(st, "C 2/c", setting), "");
  EXPECT_EQ(st.current.number, 15);
  // A refused symbol returns before the state is assigned, so number 15 from the step above must
  // survive.
  EXPECT_FALSE(Go_Command(st, "Q 99 zz", setting).empty());
  EXPECT_EQ(st.current.number, 15);
  bool info = false;
  EXPECT_FALSE(Generators_Command(st, "-x,-y,z;;x,-y,-z", setting, info).empty());
  EXPECT_EQ(st.current.number, 15);
  EXPECT_EQ(Generators_Command(st, "   ", setting, info), "You need introduce generators separed by \";\" !");
  EXPECT_TRUE(info);
  EXPECT_EQ(st.current.number, 15);
  // A blank field does nothing.
  EXPECT_EQ(Go_Command(st, "  ", setting), "");
  EXPECT_EQ(st.current.number, 15);
  // A refused setting: its message, the group in its standard setting.
  setting = "a,b;0,0";
  // Unlike a refused symbol, a refused setting still replaces the group, hence a message together
  // with number 14.
  EXPECT_FALSE(Go_Command(st, "P 21/c", setting).empty());
  EXPECT_EQ(st.current.number, 14);
  EXPECT_EQ(st.current.multiplicity, 4);
}

TEST(SymmetryCalculator, Panel) {
  Group_View empty;
  Panel p = Group_Information(empty, 1);
  // No operators at all still gives six rows, all disabled, so the grid keeps its minimum height.
  ASSERT_EQ(p.rows.size(), 6u);
  EXPECT_FALSE(p.rows[0].enabled);
  EXPECT_EQ(p.text, "Setting: \r\n\r\n");
  Calculator_State st;
  std::string setting;
  ASSERT_EQ(Go_Command(st, "F m -3 m", setting), "");
  p = Group_Information(st.current, 1);
  // The three counts belong together: 24 reduced operators, doubled by the centre to 48, times 4
  // lattice points make 192.
  EXPECT_EQ(p.rows.size(), 192u);
  EXPECT_EQ(p.rows[0].label, "  1");
  EXPECT_EQ(Group_Information(st.current, 2).rows.size(), 24u);
  EXPECT_EQ(Group_Information(st.current, 3).rows.size(), 48u);
  // The origin is not listed, so four lattice points give vectors 1 to 3 and this is the last.
  EXPECT_NE(p.text.find("   Lattice centring vector #   3   "), std::string::npos);
  ASSERT_EQ(Go_Command(st, "P 2 2 2", setting), "");
  p = Group_Information(st.current, 3);  // acentric: the reduced set
  ASSERT_EQ(p.rows.size(), 6u);
  // Four operators fill rows 0 to 3; rows 4 and 5 are padding.
  EXPECT_TRUE(p.rows[3].enabled);
  EXPECT_FALSE(p.rows[4].enabled);
  ASSERT_EQ(Go_Command(st, "C 1 2/c 1", setting), "");
  EXPECT_EQ(Group_Information(st.current, 1).text.substr(0, 9), "Setting: ");
  EXPECT_NE(Group_Information(st.current, 1).text.find("   Lattice centring vector #   1   (1/2,1/2,0)\r\n"),
            std::string::npos);
}

TEST(SymmetryCalculator, Listings) {
  Calculator_State st;
  std::string setting;
  ASSERT_EQ(Go_Command(st, "P 21/c", setting), "");
  // Choice 2 lists the reduced set, two of the group's four operators.
  EXPECT_EQ(List_Symmetry_Operators(st.current, 2),
            "SymmOp   1:  x,y,z                          Symbol: 1\r\n"
            "SymmOp   2:  -x,y+1/2,-z+1/2                Symbol: 2 (0,1/2,0) 0,y,1/4");
  std::string text;
  EXPECT_FALSE(List_Orbit(st, "Enter coordinates in this field", text));
  EXPECT_TRUE(List_Orbit(st, "1/4, 1/4, 1/4", text));
  EXPECT_NE(text.find("  1:   0.250000  0.250000  0.250000\r\n"), std::string::npos);
  EXPECT_NE(List_Extinctions(st).find("l=2n"), std::string::npos);
  EXPECT_EQ(List_Symmetry_Operators(Group_View{}, 1), "");
  const std::string w = List_Wyckoff_Positions(st);
  const std::string last = "\r\n      2       a              0,0,0               0,1/2,1/2\r\n";
  ASSERT_GT(w.size(), last.size());
  // Only the tail is compared, which leaves the wording of the table's head free.
  EXPECT_EQ(w.substr(w.size() - last.size()), last);
  ASSERT_EQ(Go_Command(st, "P 1", setting), "");
  EXPECT_EQ(List_Wyckoff_Positions(st), "");
}

TEST(SymmetryCalculator, MetricsData) {
  Calculator_State st;
  std::string setting;
  auto r = Metrics_Command(st, "", "90 90 90", setting);
  EXPECT_FALSE(r.reported);
  EXPECT_EQ(r.message, "");  // a blank axes field does nothing here
  r = Metrics_Command(st, "5 5 5", "90 90 90", setting);
  ASSERT_TRUE(r.reported);
  EXPECT_EQ(setting, "a,b,c;0,0,0");
  EXPECT_NE(r.text.find("Direct Cell Volume =     125.0000\r\n"), std::string::npos);
  // The volume, 5 x 5 x 5, must reach the stored cell as well as the report.
  EXPECT_FLOAT_EQ(st.cell.Cell_Vol, 125.0f);
  // In another setting the report begins as in the standard one, with the
  // carried cell.
  setting = "b,c,a;0,0,0";
  // With b,c,a the new a is the old b (6.2), the new b the old c (7.3) and the new c the old a
  // (5.1). The angles follow: the new alpha lies between old c and a, which is the old beta, 97.
  r = Metrics_Command(st, "5.1 6.2 7.3", "85 97 103", setting);
  ASSERT_TRUE(r.reported);
  // Searching backwards from position 0 can match only at the start, so this tests how the report
  // begins.
  EXPECT_EQ(r.text.rfind(" => Direct cell parameters:\r\n"
                         "         a =       6.2000      b =       7.3000      c =       5.1000\r\n"
                         "     alpha =       97.000   beta =      103.000  gamma =       85.000\r\n", 0),
            0u);
  setting = "";
  r = Metrics_Command(st, "5.1 6.2 7.3", "85 97 103", setting);
  EXPECT_EQ(r.text.rfind(" => Direct cell parameters:", 0), 0u);
}
