/*
 * Checks the quantrel commands without a window, by calling them on a Quantrel_State and comparing
 * the message, the shown flag, the output text and the output file. The fixture loads the database
 * and points the state at a file in a directory named after the running test. Output text in the
 * state has \r\n line ends, while the file is expected to have plain \n. Several tests call
 * commands in sequence on one state, so the order of their lines is part of what they check.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/quantrel/quantrel.h"

using namespace TELK_Quantrel;

namespace {

// Binary mode keeps the line ends as they are stored, which the check for \r in the file depends
// on. A file that cannot be opened reads as an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Written with plain \n because it is compared with the file, not with the output text.
const std::string Header =
    "  ---------------------------------------------\n"
    "        Output of the program Quantrel\n"
    "     (1.0, December 2016)\n"
    "  ---------------------------------------------\n\n";

class Quantrel : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(Load_Database(why)) << why;
    // The test name keeps tests that run at the same time out of each other's files; remove_all
    // clears what an interrupted run left behind.
    dir = std::filesystem::temp_directory_path() /
          ("quantrel_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Set before any test ticks the write switch, so that no test writes to the default path.
    st.file_path = (dir / "Pyrvant.txt").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string file() const { return read_file(st.file_path); }
  std::filesystem::path dir;
  Quantrel_State st;
};

}  // namespace

// Number, symbol and symbol with trailing blanks must reach the same group, and a blank or loosely
// spaced setting must come out as a,b,c;0,0,0.
TEST_F(Quantrel, GoByNumberBnsAndOgSymbol) {
  for (const char* name : {"546", "Pn'ma'", "Pn'ma'  "}) {
    for (const char* setting : {"", "a,b,c;0,0,0", " a, b, c ; 0,0,0"}) {
      // A new state for each pair, so that a group left by the previous pass cannot satisfy the
      // checks.
      Quantrel_State s;
      Command_Result r = Go_Command(s, name, setting);
      ASSERT_EQ(r.message, "") << name << " / " << setting;
      EXPECT_TRUE(r.shown);
      const General_Fields f = Group_Fields(s.current);
      EXPECT_EQ(f.number, 546);
      EXPECT_EQ(f.bns, "Pn'ma'");
      EXPECT_EQ(f.og, "Pn'ma'");
      EXPECT_EQ(f.crystal_system, "Orthorhombic");
      EXPECT_EQ(f.lattice, "P");
      EXPECT_EQ(f.multiplicity, 8);
      EXPECT_EQ(s.output, "\r\nSetting: a,b,c;0,0,0\r\n\r\n");  // no centring, no anti-centring
    }
  }
  // A type-4 group by its OG symbol: centring and anti-centring vectors listed.
  ASSERT_EQ(Go_Command(st, "P_2cm'mn", "").message, "");
  EXPECT_EQ(Group_Fields(st.current).number, 548);
  EXPECT_EQ(count(st.output, "   Anti-centring vector #   1   "), 1);
  EXPECT_EQ(count(st.output, "Lattice centring vector"), 0);
  // An F lattice has three centring vectors besides the zero vector, so number 3 must be listed.
  ASSERT_EQ(Go_Command(st, "Fm-3m", "").message, "");  // three centring vectors
  EXPECT_NE(st.output.find("   Lattice centring vector #   3   "), std::string::npos);
}

// A blank name gives a message and shows nothing, whereas an unknown name gives a message with
// shown set. Neither may replace the current group.
TEST_F(Quantrel, FailedGoKeepsTheCurrentGroup) {
  Command_Result r = Go_Command(st, "   ", "");
  EXPECT_EQ(r.message, "The symbol or the number of a group must be given");
  EXPECT_FALSE(r.shown);
  // The label belongs to group 546: 62.441 is 539, and seven further on is 62.448. Go takes the
  // number or the symbol, but not this form.
  ASSERT_EQ(Go_Command(st, "62.448", "").message != "", true);  // a label is no symbol
  // 0 marks the empty group that a new state starts with.
  EXPECT_EQ(st.current.Sh_number, 0);
  ASSERT_EQ(Go_Command(st, "Pnma", "").message, "");
  // 0 and 1652 lie just outside the valid numbers 1 to 1651.
  for (const char* bad : {"Xyz'", "0", "1652"}) {
    r = Go_Command(st, bad, "");
    EXPECT_FALSE(r.message.empty()) << bad;
    EXPECT_TRUE(r.shown);
    EXPECT_EQ(Group_Fields(st.current).bns, "Pnma");
  }
  // The setting fails here, and the group asked for with it must not be taken over either.
  r = Go_Command(st, "Pnma'", "a,b;0");  // a setting that does not read
  EXPECT_FALSE(r.message.empty());
  EXPECT_EQ(Group_Fields(st.current).bns, "Pnma");
}

TEST_F(Quantrel, SymbolOperators) {
  Symbol_Operators_Command(st);  // the empty group: the title lines alone
  // The underline is 66 characters whatever the length of the symbol, so it is the same with no
  // group at all.
  EXPECT_EQ(st.output, "\r\n Full List of Symmetry Operators and Symbols of Group: \r\n " + std::string(66, '=') +
                           "\r\n\r\n");
  ASSERT_EQ(Go_Command(st, "Pn'ma'", "").message, "");
  Symbol_Operators_Command(st);
  const std::string head = "\r\n Full List of Symmetry Operators and Symbols of Group: Pn'ma'\r\n " +
                           std::string(66, '=') + "\r\n\r\n\r\n";
  ASSERT_EQ(st.output.substr(0, head.size()), head);
  // A final -1 in the operator appears as a prime in the symbol. In operator 2 the shift of 1/2
  // along x stays as the screw part, and y = -y+1/2 puts the axis at y = 1/4, likewise z. The last
  // line has no line end.
  EXPECT_EQ(st.output.substr(head.size()),
            "SymmOp   1:  x,y,z, 1                       Symbol: 1\r\n"
            "SymmOp   2:  x+1/2,-y+1/2,-z+1/2,-1         Symbol: 2' (1/2,0,0) x,1/4,1/4\r\n"
            "SymmOp   3:  -x,y+1/2,-z, 1                 Symbol: 2 (0,1/2,0) 0,y,0\r\n"
            "SymmOp   4:  -x+1/2,-y,z+1/2,-1             Symbol: 2' (0,0,1/2) 1/4,0,z\r\n"
            "SymmOp   5:  -x,-y,-z, 1                    Symbol: -1 0,0,0\r\n"
            "SymmOp   6:  -x+1/2,y+1/2,z+1/2,-1          Symbol: n' (0,1/2,1/2) 1/4,y,z\r\n"
            "SymmOp   7:  x,-y+1/2,z, 1                  Symbol: m x,1/4,z\r\n"
            "SymmOp   8:  x+1/2,y,-z+1/2,-1              Symbol: a' x,y,1/4");
}

TEST_F(Quantrel, OrbitOfAnAtom) {
  // The empty group: the position alone.
  ASSERT_TRUE(Orbit_Command(st, "0.1 0.2 0.3 1 2 3").shown);
  EXPECT_EQ(st.output, "\r\n  Equivalent positions and moments of the atom provided in Orbit of an Atom\r\n  " +
                           std::string(73, '=') + "\r\n\r\n" +
                           "  1:   0.100000  0.200000  0.300000  M=   1.000000  2.000000  3.000000\r\n");
  ASSERT_EQ(Go_Command(st, "Pn'ma'", "").message, "");
  // Commas or blanks, a seventh number ignored; on 4c only my survives.
  ASSERT_TRUE(Orbit_Command(st, "0.1,0.25,0.3,1,2,3,99").shown);
  const std::string by_commas = st.output;
  ASSERT_TRUE(Orbit_Command(st, "0.1 0.25 0.3 1 2 3").shown);
  EXPECT_EQ(st.output, by_commas);
  // The group has 8 general positions, but y = 0.25 lies on the mirror x,1/4,z, so they coincide
  // in pairs and 4 remain.
  EXPECT_EQ(count(st.output, "  M= "), 4);
  // An unprimed mirror normal to y reverses the x and z parts of a moment, so of (1,2,3) only
  // (0,2,0) is compatible with the site.
  EXPECT_NE(st.output.find("  1:   0.100000  0.250000  0.300000  M=   0.000000  2.000000  0.000000\r\n"),
            std::string::npos);
  // Operator 2 gives x = 0.1+1/2 = 0.6, y = -0.25+1/2 = 0.25 and z = -0.3+1/2 = 0.2. The rotation
  // about x reverses my and the prime reverses it back, so it stays 2.
  EXPECT_NE(st.output.find("  2:   0.600000  0.250000  0.200000  M=   0.000000  2.000000  0.000000\r\n"),
            std::string::npos);
  // Refusals keep the text.
  for (const char* bad : {"0.1 0.25 0.3 1 2", "Enter coordinates & moments in this field as 6 real numbers",
                          "0.1 0.25 0.3 1 2 x", ""}) {
    // Too few numbers, plain words, a letter as the sixth value and an empty field all get the
    // same message.
    Command_Result r = Orbit_Command(st, bad);
    EXPECT_EQ(r.message, "The coordinates in (x,y,z)-field are not correct!") << bad;
    EXPECT_FALSE(r.shown);
    EXPECT_EQ(st.output, by_commas);
  }
}

TEST_F(Quantrel, FullInformation) {
  for (int bad : {0, -3, 1652}) {
    Command_Result r = Full_Info_Command(st, bad, false, "a,b,c;0,0,0");
    EXPECT_EQ(r.message, "Bad Magnetic Space Group Number");
    EXPECT_FALSE(r.shown);
  }
  // Text after the standard setting is ignored: the report must not claim a transformation.
  Command_Result r = Full_Info_Command(st, 548, false, "a,b,c;0,0,0 anything");
  ASSERT_TRUE(r.shown);
  const std::string head = "\r\n Full information on Magnetic Space Group: 62.450      \r\n " +
                           std::string(49, '=') + "\r\n\r\n";
  EXPECT_EQ(st.output.substr(0, head.size()), head);
  EXPECT_NE(st.output.find("Group Ordering Number (BNS):  548"), std::string::npos);
  EXPECT_EQ(st.output.find("transformed from the standard setting"), std::string::npos);
  const std::string bns = st.output;
  ASSERT_TRUE(Full_Info_Command(st, 548, true, "a,b,c;0,0,0").shown);
  EXPECT_NE(st.output, bns);  // the OG description of a type-4 group
  // Exchanging a and b and reversing c is a real change of axes, so the report has to name the new
  // setting.
  ASSERT_TRUE(Full_Info_Command(st, 548, false, "b,a,-c;0,0,0").shown);
  EXPECT_NE(st.output.find("   The operators are transformed from the standard setting to: "), std::string::npos);
  // The blank field is no standard setting: the setting reader refuses it.
  const std::string before = st.output;
  r = Full_Info_Command(st, 548, false, "");
  EXPECT_FALSE(r.message.empty());
  EXPECT_FALSE(r.shown);
  EXPECT_EQ(st.output, before);
}

TEST_F(Quantrel, FamilyLists) {
  Command_Result r = Family_Command(st, "  ", false);
  EXPECT_EQ(r.message, "The symbol of a Crystallographic Space Group must be given!");
  EXPECT_FALSE(r.shown);
  ASSERT_TRUE(Family_Command(st, "62", false).shown);
  const std::string by_number = st.output;
  // The BNS family of space group 62 has 16 members, beginning with number 539.
  EXPECT_EQ(count(by_number, " -> Group Number: "), 16);
  EXPECT_NE(by_number.find("  #   1 -> Group Number:  539 BNS: 62.441       Pnma            OG: 62.1.502     "
                           "Pnma              Type:1\r\n"),
            std::string::npos);
  EXPECT_NE(by_number.find("Type:4\r\n           OG-BNS transformation: (1/2,1/2,1/2; 2c,-b,a)\r\n"),
            std::string::npos);
  ASSERT_TRUE(Family_Command(st, "Pn'ma'", false).shown);
  // The title repeats the text as typed, so the comparison starts at the end of the underline. Any
  // member's symbol must give the same list as the space group number.
  EXPECT_EQ(st.output.substr(st.output.find("=\r\n")), by_number.substr(by_number.find("=\r\n")));
  ASSERT_TRUE(Family_Command(st, "62", true).shown);
  EXPECT_NE(st.output.substr(st.output.find("=\r\n")), by_number.substr(by_number.find("=\r\n")));
  EXPECT_EQ(st.output.substr(0, 52), "\r\n List of the OG Family of Magnetic Space Group: 62");
  // 0 and 231 fall outside the 230 space groups, and pnma shows that case counts. An unknown
  // family is no refusal: the title is shown with an empty list.
  for (const char* none : {"0", "231", "Qxyz", "pnma"}) {
    ASSERT_TRUE(Family_Command(st, none, false).shown);
    EXPECT_EQ(st.output, "\r\n List of the BNS Family of Magnetic Space Group: " + std::string(none) + "\r\n " +
                             std::string(56, '=') + "\r\n\r\n");
  }
}

TEST_F(Quantrel, ListsByCrystalSystem) {
  List_Groups_Command(st, 7, 1);
  EXPECT_EQ(st.output.substr(0, 92),
            "\r\n List of Magnetic Space Group of all types for Crystal System: Cubic       \r\n " +
                std::string(12, '='));
  // Numbers 1503 to 1651 inclusive make 149 groups, which agrees with the first and last entries
  // below.
  EXPECT_EQ(count(st.output, " -> Number: "), 149);
  EXPECT_NE(st.output.find("  #   1 -> Number: 1503 "), std::string::npos);
  EXPECT_NE(st.output.find("  # 149 -> Number: 1651 "), std::string::npos);
  // The second argument is one more than the type, because 1 stands for all types; 5 therefore
  // lists type 4.
  List_Groups_Command(st, 1, 5);
  EXPECT_EQ(st.output.substr(0, 77),
            "\r\n List of Magnetic Space Group of type: 4 for Crystal System: Triclinic   \r\n");
  EXPECT_EQ(count(st.output, " -> Number: "), 2);
  EXPECT_NE(st.output.find("  #   1 -> Number:    3 BNS: 1.3          P_S1            OG: 1.3.3        P_2s1"
                           "           Type:4\r\n           OG-BNS transformation: (0,0,0; a,b,2c)\r\n"),
            std::string::npos);
  // A list longer than 65,500 characters is kept whole.
  List_Groups_Command(st, 4, 1);
  EXPECT_GT(st.output.size(), 65500u);
  EXPECT_EQ(count(st.output, " -> Number: "), 570);
  EXPECT_NE(st.output.find("  # 570 -> Number: 1230 "), std::string::npos);
}

TEST_F(Quantrel, MetricsData) {
  std::string setting;
  Command_Result r = Metrics_Command(st, "", "90 90 90", setting);
  EXPECT_EQ(r.message, "The unit cell parameters must be given");
  // Missing angles are treated unlike missing axes: no message, but nothing shown.
  r = Metrics_Command(st, "5 5 5", "", setting);
  EXPECT_EQ(r.message, "");
  EXPECT_FALSE(r.shown);
  r = Metrics_Command(st, "5,5,5", "90 90 90", setting);
  ASSERT_TRUE(r.shown);
  // The setting is passed in and out, so the blank one comes back as the standard setting that was
  // used.
  EXPECT_EQ(setting, "a,b,c;0,0,0");
  EXPECT_NE(st.output.find("Direct Cell Volume =     125.0000\r\n"), std::string::npos);
  setting = "2a,b,c;0,0,0";
  ASSERT_TRUE(Metrics_Command(st, "5 5 5", "90 90 90", setting).shown);
  // The new a is twice the old one, 2 x 5 = 10.
  EXPECT_NE(st.output.find("         a =      10.0000"), std::string::npos);
}

// The steps build on each other: the switch creates the file with its header, commands add blocks
// while it is on, and unticking closes the file for the rest of that state's run.
TEST_F(Quantrel, OutputFile) {
  EXPECT_EQ(Write_Switch(st, 1), "");  // ticked before any command: the header
  EXPECT_EQ(file(), Header);
  ASSERT_EQ(Go_Command(st, "Pn'ma'", "").message, "");  // two blocks: the old text, then the new one
  // Each block is the text without \r plus one \n. The old text is still empty here, so the first
  // block is a single line end.
  EXPECT_EQ(file(), Header + "\n" + "\nSetting: a,b,c;0,0,0\n\n\n");
  Symbol_Operators_Command(st);
  Symbol_Operators_Command(st);
  Write_Switch(st, 0);
  Symbol_Operators_Command(st);  // not written
  EXPECT_EQ(count(file(), "Full List of Symmetry Operators"), 2);
  Write_Switch(st, 1);  // ticked again: the file stays closed
  Symbol_Operators_Command(st);
  {
    const std::string f = file();
    EXPECT_EQ(f.substr(0, Header.size()), Header);
    EXPECT_EQ(count(f, "Full List of Symmetry Operators"), 2);
    EXPECT_EQ(count(f, "\r"), 0);
    // The operator list ends without a line end, so the only \n here is the one added after the
    // block. The 19 characters are the 18 of the text plus that \n.
    EXPECT_EQ(f.substr(f.size() - 19), "Symbol: a' x,y,1/4\n");
  }
  // The rest in a new run, whose file is open.
  Quantrel_State on;
  on.file_path = st.file_path;
  // Copying the group avoids a Go, which would add blocks of its own to the file.
  on.current = st.current;
  Write_Switch(on, 1);
  Symbol_Operators_Command(on);
  const std::string f = file();
  // One and not three: ticking the switch in a new state started the file afresh.
  EXPECT_EQ(count(f, "Full List of Symmetry Operators"), 1);
  // Which commands append: not the BNS family, not the lists by system, not a refusal.
  const std::size_t size = f.size();
  Family_Command(on, "62", false);
  List_Groups_Command(on, 1, 1);
  Go_Command(on, "", "");
  Full_Info_Command(on, 0, false, "a,b,c;0,0,0");
  std::string setting;
  Metrics_Command(on, "", "", setting);
  // Compared by size, so that anything appended by one of these calls would show.
  EXPECT_EQ(file().size(), size);
  Family_Command(on, "62", true);
  EXPECT_GT(file().size(), size);
  const std::size_t size2 = file().size();
  Orbit_Command(on, "1 2");  // refused, and still appended
  EXPECT_GT(file().size(), size2);
  // The report's last line reaches the file.
  Full_Info_Command(on, 1651, false, "a,b,c;0,0,0");
  EXPECT_NE(file().find("Group Ordering Number (BNS): 1651"), std::string::npos);
  // Cuts trailing blanks and line ends first; otherwise the text after the last \n would be empty
  // and the check would prove nothing.
  std::string last = on.output.substr(0, on.output.find_last_not_of(" \r\n") + 1);
  last = last.substr(last.rfind('\n') + 1);
  EXPECT_EQ(file().substr(file().size() - last.size() - 2), last + "\n\n");
  // A new run replaces the file.
  Quantrel_State again;
  again.file_path = st.file_path;
  Write_Switch(again, 1);
  EXPECT_EQ(file(), Header);
}

TEST_F(Quantrel, OutputFileThatCannotBeWritten) {
  // The directory missing is not created, so the file cannot be opened for writing.
  st.file_path = (dir / "missing" / "Pyrvant.txt").string();
  EXPECT_NE(Write_Switch(st, 1), "");
  EXPECT_FALSE(st.writing);
  EXPECT_EQ(Write_Switch(st, 1), "");  // said once while the box stays ticked
  // The failed tick left writing off, so the command does not try the file and has no error to
  // report.
  EXPECT_EQ(Symbol_Operators_Command(st).file_error, "");
  // Unticking clears the remembered failure, which lets the next tick try again and report again.
  Write_Switch(st, 0);
  EXPECT_NE(Write_Switch(st, 1), "");  // ticked again: tried again
  // A file that fails later: writing stops with the message.
  st.file_path = (dir / "Pyrvant.txt").string();
  Write_Switch(st, 0);
  ASSERT_EQ(Write_Switch(st, 1), "");
  std::filesystem::create_directories(dir / "blocked");
  // A directory cannot be opened as a file for writing, so the next append fails although the
  // switch had succeeded.
  st.file_path = (dir / "blocked").string();
  EXPECT_NE(Symbol_Operators_Command(st).file_error, "");
  EXPECT_FALSE(st.writing);
  // The box is still ticked after the failure, so the repeated call must not give a second
  // message.
  EXPECT_EQ(Write_Switch(st, 1), "");
}
