// Edge cases of the reader as small variants of the NaCl file: limits,
// look-aheads, refused inputs, error messages with the file's line numbers.
#include <gtest/gtest.h>

#include <tuple>

#include <fstream>
#include <sstream>

#include "lib/maths/strings/text_helpers.h"
#include "main/reader/tests/pcr_fixture.h"
#include "platform/os.h"

namespace {

using Run_Model::Control_File_Model;

// The NaCl file as lines (1-based numbers in the comments of the tests).
std::vector<std::string> nacl() { return pcr_test::data_lines("nacl-min.pcr"); }
std::string join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& l : v) s += l + "\n";
  return s;
}
// The job line with one item replaced (item numbers from 1).
std::string job_line(std::initializer_list<std::pair<int, int>> items) {
  std::array<int, 19> v{0, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (auto [i, x] : items) v[static_cast<std::size_t>(i - 1)] = x;
  std::string s;
  for (int x : v) s += " " + fortran_io::write_I(x, 11);
  return s;
}
bool message_has(const std::string& text) { return pcr_test::messages().find(text) != std::string::npos; }

TEST(ReaderHead, FirstLineMissingAndMixedCaseNpatt) {
  Control_File_Model m;
  pcr_test::read_text(m, "");
  EXPECT_EQ(pcr_test::status(), -2);
  EXPECT_EQ(pcr_test::messages(), "  Error reading the *.PCR at the first line\n");
  // "Npatt" is not the NPATT line: the one-pattern layout reads it as the job line.
  auto v = nacl();
  v.insert(v.begin() + 1, "Npatt 2 1 1");
  Control_File_Model b;
  pcr_test::read_text(b, join(v));
  EXPECT_GT(pcr_test::status(), 0);
  EXPECT_TRUE(message_has("at line:      2 !")) << pcr_test::messages();
}

TEST(ReaderHead, NpattLineReadAsWordsAndWeightsFallBack) {
  auto v = nacl();
  // Two patterns, the second excluded; an unreadable W_PAT line gives 1.0 each.
  const std::string head = "title\nNPATT 2 1 0\nW_PAT x y\n";
  Control_File_Model m;
  pcr_test::read_text(m, head + "   1   0   0   0   0   0   0\n");
  EXPECT_EQ(m.Npatt, 2);
  EXPECT_EQ(m.Pattern(1).Pat_Flag, 1);
  EXPECT_EQ(m.Pattern(2).Pat_Flag, 0);
  EXPECT_FLOAT_EQ(m.Pattern(1).W_PAT, 1.0f);  // divided by the sum over active patterns
  EXPECT_FLOAT_EQ(m.Pattern(2).W_PAT, 1.0f);
  Control_File_Model b;
  pcr_test::read_text(b, "title\nNPATT 81\nW_PAT 1\n");
  EXPECT_EQ(pcr_test::status(), 100);
  EXPECT_TRUE(message_has("NPATT"));
}

TEST(ReaderHead, DataFileAnswerSplitsAtTheLastPointOfTheBaseName) {
  Control_File_Model m;
  m.Read_User_Line = [] { return std::string("run.1/nacl.v2.xy"); };
  std::ostringstream sink;
  m.Screen = &sink;
  m.Job_Code = "nacl";
  const std::string path = pcr_test::test_dir() + "ask.pcr";
  std::ofstream(path) << join(nacl());
  fortran_io::open_unit(1, path, fortran_io::UnitMode::Read);
  Pcr_Reader::Read_Control_File(m, 1);
  fortran_io::close_unit(1);
  ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
  EXPECT_EQ(m.Pattern(1).Dat_Name, "run.1/nacl.v2");
  EXPECT_EQ(m.Pattern(1).Dat_Ext, ".xy");
  ASSERT_GE(m.Screen_Log.size(), 3u);
  EXPECT_EQ(m.Screen_Log[0], "==> Give the name of data file (yy for yy.dat)  ");
  EXPECT_EQ(m.Screen_Log[2], "                 (<cr> =nacl): ");
}

TEST(ReaderGeneral, BackgroundAndExcludedRegionLimits) {
  // Each count out of range is refused on the job line (line 3), named.
  struct Case {
    int nba, nex, nsc;
    std::string text;
  };
  const Case cases[] = {{278, 0, 0, " Too many background points "},
                        {-278, 0, 0, " The count Nba of the job line of pattern  1 is        -278"},
                        {0, 31, 0, " Too many excluded regions "},
                        {0, -1, 0, " The count Nex of the job line of pattern  1 is          -1, below its least value    0"},
                        {0, -2147483647, 0, " The count Nex"},
                        {0, 0, 17, " Too many additional scattering factors"},
                        {0, 0, -17, " The count Nsc of the job line"}};
  for (const Case& c : cases) {
    auto v = nacl();
    v[2] = job_line({{4, c.nba}, {5, c.nex}, {6, c.nsc}});
    Control_File_Model m;
    pcr_test::read_text(m, join(v));
    EXPECT_EQ(pcr_test::status(), 100) << c.text;
    EXPECT_TRUE(message_has(c.text)) << pcr_test::messages();
    EXPECT_TRUE(message_has("at line:      3 !")) << pcr_test::messages();
  }
  // In a single-crystal job the profile counts are cleared, not refused.
  {
    auto v = nacl();
    v[2] = job_line({{5, -1}, {15, 1}});
    Control_File_Model m;
    pcr_test::read_text(m, join(v));
    EXPECT_FALSE(message_has("The count Nex")) << pcr_test::messages();
  }
  // Nba 2 reads two points; -5 reads its four coefficient pairs, the
  // optional ones present; -6 reads six points.
  auto v = nacl();
  v[2] = job_line({{4, 2}});
  v.insert(v.begin() + 7, {"  20.0  10.0  0.0", "  120.0  12.0  0.0"});
  v.erase(v.begin() + 11, v.begin() + 13);  // no coefficient pair
  Control_File_Model m;
  pcr_test::read_text(m, join(v));
  ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
  EXPECT_FLOAT_EQ(m.Pattern(1).Bkpos_Points[1], 120.0f);
  EXPECT_FLOAT_EQ(m.Pattern(1).Glb[14], 12.0f);
}

TEST(ReaderGeneral, OptionalBackgroundPairsAndTheFirstColumnComment) {
  auto with = [](const std::string& after) {
    auto v = nacl();
    v[2] = job_line({{4, -4}});
    std::vector<std::string> pairs = {"1 2 3 4 5 6", "21 0 0 0 0 0", "7 8 9 10 11 12", "0 0 0 0 0 0"};
    v.erase(v.begin() + 9, v.begin() + 11);
    v.insert(v.begin() + 9, pairs.begin(), pairs.end());
    v.insert(v.begin() + 13, after);
    return join(v);
  };
  Control_File_Model m;
  pcr_test::read_text(m, with("! no third pair"));
  ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
  EXPECT_FLOAT_EQ(m.Pattern(1).Glb[19], 7.0f);
  EXPECT_FLOAT_EQ(m.Pattern(1).Glb[25], 0.0f);
  EXPECT_EQ(m.Phase(1).Phase_Name, "NaCl");
  // Indented: the look-ahead does not see it; the next data lines are the pair.
  Control_File_Model b;
  pcr_test::read_text(b, with(" ! indented\n13 14 15 16 17 18\n0 0 0 0 0 0"));
  ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
  EXPECT_FLOAT_EQ(b.Pattern(1).Glb[25], 13.0f);
}

TEST(ReaderGeneral, VaryAndFixLookAheadAndBackKeyword) {
  auto v = nacl();
  v.insert(v.begin() + 6, {"! switches", "vary zero", "FIX back_3 zero"});
  Control_File_Model m;
  pcr_test::read_text(m, join(v));
  // "vary" in small letters is no VARY line: it is read again as data.
  EXPECT_GT(pcr_test::status(), 0);
  EXPECT_TRUE(message_has("at line:      8 !")) << pcr_test::messages();
  v = nacl();
  v.insert(v.begin() + 6, {"VARY zero back_5", "FIX zero"});
  Control_File_Model b;
  pcr_test::read_text(b, join(v));
  ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
  const auto& p = b.Pattern(1);
  EXPECT_FLOAT_EQ(p.Glb_Code[0], 0.0f);  // FIX wins
  EXPECT_FLOAT_EQ(p.Glb_Code[13], 21.0f);
  EXPECT_FLOAT_EQ(p.Glb_Code[15], 1.0f);
  EXPECT_FLOAT_EQ(p.Glb_Code[17], 1.0f);
  EXPECT_FLOAT_EQ(p.Glb_Code[18], 0.0f);
  // A count past the 300 slots of the pattern is an error, nothing is written.
  v[6] = "VARY back_288";
  Control_File_Model c;
  pcr_test::read_text(c, join(v));
  EXPECT_EQ(pcr_test::status(), 100);
  EXPECT_TRUE(message_has("back_288")) << pcr_test::messages();
}

TEST(ReaderErrors, FaultsReportTheirLineAndRefusedInputsTheirSwitch) {
  struct Case {
    int line;  // 1-based line replaced
    std::string text;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {15, "Na     Na      0.0x000  0.00000", 0, "at line:     15 !"},
      {23, "   5.640000   5.64.0000", 0, "at line:     23 !"},
      // Res 1 takes the next line as the resolution-file name.
      {3, job_line({{12, 1}}), 100, " does not exist! -> Pattern#  1"},
      // A modulated phase reads its own atom layout: a crystal atom line is a fault of its line.
      {13, "   2   0   0 0.0 0.0 1.0  15   0   0   0   0        0.000     0   5   0", 3, "at line:     15 !"},
      // Uni 10 reads an intensity-set block where the wavelength line stands.
      {3, job_line({{16, 10}}), 0, "at line:      6 !"},
      {23, "   0.000000   5.640000   5.640000  90.0 90.0 90.0", 100, " Bad cell parameters "},
      {21, "   0.0 0.0 0.0 0.0 0.0 0.0 0.0 0", 100, " Zero half-width parameters for phase 1"},
  };
  for (const Case& c : cases) {
    auto v = nacl();
    v[static_cast<std::size_t>(c.line - 1)] = c.text;
    Control_File_Model m;
    pcr_test::read_text(m, join(v));
    if (c.status != 0) EXPECT_EQ(pcr_test::status(), c.status) << c.text;
    else EXPECT_NE(pcr_test::status(), 0) << c.text;
    EXPECT_TRUE(message_has(c.message)) << c.text << "\n" << pcr_test::messages();
  }
  // End of the file inside the phase.
  auto v = nacl();
  v.resize(20);
  Control_File_Model m;
  pcr_test::read_text(m, join(v));
  EXPECT_EQ(pcr_test::status(), -1);
  EXPECT_TRUE(message_has("after line:     20")) << pcr_test::messages();
}

TEST(ReaderErrors, LimitNumbersAndCountsOutsideTheModel) {
  auto v = nacl();
  v[2] = job_line({{14, 1}});  // Nre 1
  v.push_back("  501   0.0   1.0   0.1   0   Name");
  Control_File_Model m;
  pcr_test::read_text(m, join(v));
  EXPECT_EQ(pcr_test::status(), 100);
  EXPECT_TRUE(message_has("outside 1 to MaxPARAM")) << pcr_test::messages();
  auto c = nacl();
  c[2] = job_line({{3, 17}});
  Control_File_Model b;
  pcr_test::read_text(b, join(c));
  EXPECT_EQ(pcr_test::status(), 100);
  EXPECT_TRUE(message_has("Too many phases")) << pcr_test::messages();
}

TEST(ReaderPhase, CommandsBlockAndSpaceGroupLine) {
  auto v = nacl();
  v.insert(v.begin() + 12, {"! comment", "COMMANDS", "! stored as a command", "NN_GRID 20 20 40",
                            "LAYER_B 3 MAG_MERGE", "END COMMANDS"});
  v[19] = "F  m   -3  m        <-- symbol with doubled blanks";
  Control_File_Model m;
  pcr_test::read_text(m, join(v));
  ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
  const auto& ph = m.Phase(1);
  EXPECT_EQ(ph.N_Commands, 3);
  EXPECT_EQ(ph.Command_Lines[0], "! stored as a command");
  EXPECT_EQ(ph.NN_Grid[2], 40);
  EXPECT_EQ(ph.Layer_Axis, 2);
  EXPECT_EQ(ph.Layer_Order, 3);
  EXPECT_EQ(ph.Mag_Merge, 0);  // the layer test ends the line
  EXPECT_EQ(ph.SpG_Symbol, "F m -3 m");
  // CONTENT: leading non-zero counts only; a line without pairs keeps the count.
  for (const auto& [line, count, z2] : std::vector<std::tuple<std::string, int, int>>{
           {"CONTENT NA 4 cl 4", 2, 17}, {"CONTENT Na 4 Cl 0 O 2", 1, 0}, {"CONTENT", 0, 0}}) {
    auto c = nacl();
    c.insert(c.begin() + 12, {"COMMANDS", line, "END COMMANDS"});
    Control_File_Model cm;
    pcr_test::read_text(cm, join(c));
    ASSERT_EQ(pcr_test::status(), 0) << line << pcr_test::messages();
    EXPECT_EQ(cm.N_Content, count) << line;
    EXPECT_EQ(cm.Content_Z[1], z2) << line;
    EXPECT_EQ(cm.Phase(1).Content_Flag, -1) << line;
    if (count > 0) {
      EXPECT_EQ(cm.Content_Z[0], 11) << line;
    }
  }
  std::vector<std::string> many = {"COMMANDS"};
  for (int i = 0; i < 21; ++i) many.push_back("EFF_MOMENT");
  many.push_back("END");
  auto w = nacl();
  w.insert(w.begin() + 12, many.begin(), many.end());
  Control_File_Model b;
  pcr_test::read_text(b, join(w));
  EXPECT_EQ(pcr_test::status(), 100);
  EXPECT_TRUE(message_has(" Too many command lines for Phase:   1 # limited to:  20")) << pcr_test::messages();
}

TEST(ReaderJobs, NothingOfAnEarlierJobLeaks) {
  Control_File_Model m;
  auto v = nacl();
  v[11] = "NaCl MAG_ONLY";
  pcr_test::read_text(m, join(v));
  ASSERT_EQ(pcr_test::status(), 0);
  EXPECT_EQ(m.Phase(1).Mag_Only, -1);
  pcr_test::read_text(m, join(nacl()));
  ASSERT_EQ(pcr_test::status(), 0);
  EXPECT_EQ(m.Phase(1).Mag_Only, 0);
  EXPECT_EQ(m.Allocated_Memory, 110233729);  // the count of one job, not two
}

TEST(ReaderEcho, DebugFileHoldsTheConsumedLinesOnce) {
  // The echo file is written in the working directory of the reading, the
  // control file's directory here.
  const std::string dir = pcr_test::test_dir();
  auto v = nacl();
  v[0] += "  print_pcr";
  v.insert(v.begin() + 6, "VARY zero");
  Control_File_Model m;
  pcr_test::read_text(m, join(v), "echo.pcr");
  ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
  std::ifstream in(dir + "/debug_PCR.lst");
  std::vector<std::string> echoed;
  for (std::string l; std::getline(in, l);) echoed.push_back(l);
  // Every consumed line once, in order; the space-group line is not echoed.
  v.erase(v.begin() + 14);
  ASSERT_EQ(echoed.size(), v.size());
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(echoed[i], text::strip(v[i])) << i;
}

}  // namespace

namespace {

// The profile points of a search (Ipr -2): the list ends at the point whose
// last reflection lies beyond Num_Ref (2, the file's Neff), and the mean
// variance sums that point's sigma2 too over the file's three points.
TEST(ProfilePointsFile, MeanVarianceOverTheFilesPoints) {
  const std::string dir = pcr_test::test_dir();
  {
    std::ofstream spr(dir + "pts.spr");
    spr << "! Npoi  Neff x-unit\n     3     2     0\n! headings\n! N i NRef1 NRef2 yobs sigma2 ycal backg x\n"
        << "1 10 1 1 100.0 4.0 0.0 1.0 10.0\n" << std::string(24, ' ') << "      1.0000\n"
        << "2 11 1 2 120.0 6.0 0.0 1.0 10.1\n" << std::string(24, ' ') << "      0.5000      0.5000\n"
        << "3 12 2 3 140.0 10.0 0.0 1.0 10.2\n" << std::string(24, ' ') << "      0.5000      0.5000\n";
  }
  const std::string pcr =
      "COMM search on profile points\n"
      "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
      "   0   0   1   0   0   0   0   0   1   0   0   0   0   1  -2   0   0   0   0\n"
      "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
      "  -2   0   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0\n"
      "!  File name (or filecode) of the *.spr file containing profile points information\n"
      "pts\n"
      "!NCY  Eps  R_at  R_an  R_pr  R_gl\n"
      "   1  0.01  1.00  1.00  1.00  1.00\n"
      "       1    !Number of refined parameters\n"
      "Brucite\n"
      "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
      "   1   0   0 0.0 0.0 1.0   0   4   0   0   0         0.000   0   0   0\n"
      "P -3 m 1                  <--Space group symbol\n"
      "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
      "O      O       0.33333  0.66667  0.25000  0.80000   0.16667   0   0   0    0\n"
      "                  0.00     0.00    11.00     0.00      0.00\n"
      "!-------> Profile Parameters for Pattern #  1\n"
      "    1.000000     0.00000     0.00000     0.00000     0.00000     0.00000     1\n"
      "        0.00        0.00        0.00        0.00        0.00        0.00\n"
      "   0.000000     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000   0\n"
      "       0.00       0.00       0.00       0.00       0.00       0.00       0.00\n"
      "   3.150200   3.150200   4.771200  90.000000  90.000000 120.000000\n"
      "       0.00       0.00       0.00       0.00       0.00       0.00\n"
      "   0.00000     0.0000     0.0000     0.0000     0.0000\n"
      "      0.00       0.00       0.00       0.00       0.00\n"
      "! Limits for selected parameters (+ steps & BoundCond for SA):\n"
      "    1    0.0000    0.5000    0.1000    0   z_O\n";
  Control_File_Model m;
  pcr_test::read_text(m, pcr, "pts.pcr");
  ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
  ASSERT_TRUE(m.Spr_Points.Read);
  EXPECT_EQ(m.Spr_Points.Points.size(), 2u);
  EXPECT_DOUBLE_EQ(m.Spr_Points.Sum_Obs, 220.0);
  EXPECT_NEAR(m.Spr_Points.Mean_Variance, 20.0 / 3.0, 1e-9);
}

}  // namespace
