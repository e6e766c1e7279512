// The calculator without windows: input file, keyword scan, calculation,
// supercell, pattern file and listing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/io/pattern_files/pattern_files.h"
#include "platform/messages.h"
#include "tools/dremlin/dremlin_core.h"

namespace fs = std::filesystem;

namespace {

// Records the boxes instead of showing them.
class Boxes : public platform::MessageService {
 public:
  // Kept in order of appearance; tests read the last text, or count them to prove that exactly one
  // box was shown.
  std::vector<std::string> texts;
  // Answers Ok at once, so a calculation that reports an error never waits for a person.
  platform::BoxAnswer message_box(platform::ButtonSet, platform::BoxIcon, int, const std::string& text,
                                  const std::string&) override {
    texts.push_back(text);
    return platform::BoxAnswer::Ok;
  }
  int screen_height() override { return 24; }
  // Returns a fixed window number and, with the two empty methods below, discards whatever is
  // written to it.
  int open_text_window(const std::string&, int, platform::TextEditor) override { return 1; }
  void append_line(int, const std::string&) override {}
  void close_text_window(int) override {}
};

// A file that cannot be opened gives an empty string, not an error, so comparing two missing files
// would pass.
std::string slurp(const std::string& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test its own working folder, message recorder and default state. The process id and
// the test name in the folder name keep parallel runs apart.
class DremlinCore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("dremlin-core-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    old_ = fs::current_path();
    // The tests use bare names such as st.powder, so the working folder decides where files are
    // read and written.
    fs::current_path(dir_);
    platform::set_message_service(&boxes_);
    Dremlin::Set_Defaults(S);
  }
  void TearDown() override {
    // The service must be unregistered while boxes_ still exists, and the folder has to be left
    // before it is removed.
    platform::set_message_service(nullptr);
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // The template under a name, read back.
  void template_file(const std::string& name) {
    S.file_name = name;
    S.code = Dremlin::Code_Of(name);
    S.output_file = S.code + "_dremlin.dat";
    // Name, code and output file must be set before this call, as the shell's template command
    // does. A failed ASSERT here returns from this helper only; the calling test carries on.
    Dremlin::Write_Template(S);
    ASSERT_EQ(S.status, 0);
    Dremlin::Read_Input_File(S);
    ASSERT_EQ(S.status, 0) << (boxes_.texts.empty() ? "" : boxes_.texts.back());
  }
  fs::path dir_, old_;
  Boxes boxes_;
  Dremlin::Program_State S;
};

// Looks for exactly these indices, not for equivalent ones, and gives null if they are not listed.
// The pointer goes into S.reflections, so it holds only until that list is rebuilt.
const TELK_Reflections_Utilities::Reflection_Type* find(const Dremlin::Program_State& S, int h, int k, int l) {
  for (int i = 0; i < S.reflections.NRef; ++i)
    if (S.reflections.Ref[i].H == std::array<int, 3>{h, k, l}) return &S.reflections.Ref[i];
  return nullptr;
}

}  // namespace

TEST_F(DremlinCore, TemplateGivesTheCifOccupanciesAndEveryReflection) {
  template_file("SrTiO3_Template.tkr");
  // Occupancies are site multiplicity over the 48 operations of Pm-3m: 1/48 = 0.02083 for a
  // onefold site and 3/48 = 0.0625 for the threefold oxygen site.
  EXPECT_NEAR(S.atoms.Atoms[0].Occ, 0.02083f, 1e-5f);
  EXPECT_NEAR(S.atoms.Atoms[2].Occ, 0.0625f, 1e-5f);
  Dremlin::Calculate_Pattern(S);
  ASSERT_EQ(S.status, 0) << boxes_.texts.back();
  // Pm-3m, 3.9 A, lambda 1.56 up to 150 degrees 2theta: 23 unique reflections.
  EXPECT_EQ(S.reflections.NRef, 23);
  // For a cubic cell the limit is h2+k2+l2 <= (2 * 3.9 * sin 75 / 1.56)^2 = 23.3. These three have
  // sums of 18, 20 and 21, so they show that the list runs on close to its end.
  EXPECT_NE(find(S, 4, 1, 1), nullptr);
  EXPECT_NE(find(S, 4, 2, 0), nullptr);
  EXPECT_NE(find(S, 4, 2, 1), nullptr);
  const auto* r100 = find(S, 1, 0, 0);
  ASSERT_NE(r100, nullptr);
  EXPECT_NEAR(r100->Fc * r100->Fc, 0.2167f, 0.002f);
  EXPECT_TRUE(fs::exists("SrTiO3_Template_dremlin.dat"));
  EXPECT_TRUE(fs::exists("SrTiO3_Template.powder"));
}

TEST_F(DremlinCore, KeywordScanTable) {
  // Each row is one input line and the state expected after it. A column that the line does not
  // touch holds the default, so a row also shows what must stay. "Pattern 10 0.02" lacks its third
  // number and leaves all three range values at 1, 0.05 and 140.
  const struct {
    const char* line;
    float lambda, u, thmin, step, thmax;
    int job;
  } cases[] = {
      {"Lambda 1.5406", 1.5406f, 0.02f, 1.0f, 0.05f, 140.0f, 1},
      {"LAMBDA1.5406", 1.56f, 0.02f, 1.0f, 0.05f, 140.0f, 1},  // keyword field holds more than the keyword
      {"Lambda abc", 1.56f, 0.02f, 1.0f, 0.05f, 140.0f, 1},
      {"UVWX 0.1 -0.02 0.12 0.0015", 1.56f, 0.02f, 1.0f, 0.05f, 140.0f, 1},  // "UVWX 0." is not the keyword
      {"UVWX   0.1 -0.02 0.12 0.0015", 1.56f, 0.1f, 1.0f, 0.05f, 140.0f, 1},
      {"  pattern 10 0.02 100", 1.56f, 0.02f, 10.0f, 0.02f, 100.0f, 1},
      {"Pattern 10 0.02", 1.56f, 0.02f, 1.0f, 0.05f, 140.0f, 1},
      {"Jobtype xray", 1.56f, 0.02f, 1.0f, 0.05f, 140.0f, 0},
      {"Jobtype   X-rays", 1.56f, 0.02f, 1.0f, 0.05f, 140.0f, 0},
      {"Jobtype", 1.56f, 0.02f, 1.0f, 0.05f, 140.0f, 0},
      {"JOBTYPE neut", 1.56f, 0.02f, 1.0f, 0.05f, 140.0f, 1},
  };
  for (const auto& c : cases) {
    Dremlin::Set_Defaults(S);
    // With 9 in place beforehand, "Lambda abc" must bring back the default 1.56, whereas
    // "LAMBDA1.5406" is not taken as the keyword and must leave the 9. That is why the second line
    // is checked apart below.
    S.conditions.Lambda = 9.0f;  // a value the line must set or replace
    if (std::string(c.line).find("ambda") == std::string::npos && std::string(c.line).find("AMBDA") == std::string::npos)
      S.conditions.Lambda = 1.56f;
    Dremlin::Scan_Keywords(S, {c.line});
    if (std::string(c.line) == "LAMBDA1.5406") {
      EXPECT_EQ(S.conditions.Lambda, 9.0f) << c.line;
    } else {
      EXPECT_FLOAT_EQ(S.conditions.Lambda, c.lambda) << c.line;
    }
    EXPECT_FLOAT_EQ(S.conditions.U, c.u) << c.line;
    EXPECT_FLOAT_EQ(S.conditions.Thmin, c.thmin) << c.line;
    EXPECT_FLOAT_EQ(S.conditions.Step, c.step) << c.line;
    EXPECT_FLOAT_EQ(S.conditions.Thmax, c.thmax) << c.line;
    EXPECT_EQ(S.conditions.Job, c.job) << c.line;
  }
  // SUPCEL needs its answer; keywords after the first atom are not seen; flags never switch off.
  Dremlin::Set_Defaults(S);
  S.supercell = {1, 1, 1};
  S.reflection_list_flag = true;
  // Without a trailing Y or N the supercell line does not switch the supercell on. The title loses
  // its outer blanks, and an unreadable RandomB gives 0.5.
  Dremlin::Scan_Keywords(S, {"SupCel 2 2 2", "Title  ABC  ", "RandomB xx"});
  EXPECT_FALSE(S.supercell_flag);
  EXPECT_EQ(S.conditions.Title, "ABC");
  EXPECT_FLOAT_EQ(S.random_distortion, 0.5f);
  // The final Y sets atom_list_flag. The wavelength after the Atom line must be ignored, and
  // reflection_list_flag stays on although no line mentions it.
  Dremlin::Scan_Keywords(S, {"SupCel   3   4   5    Y", "Atom Sr Sr 0 0 0 0 1", "Lambda 2.0"});
  EXPECT_TRUE(S.supercell_flag);
  EXPECT_TRUE(S.atom_list_flag);
  EXPECT_TRUE(S.reflection_list_flag);
  EXPECT_EQ(S.supercell, (std::array<int, 3>{3, 4, 5}));
  EXPECT_NE(S.conditions.Lambda, 2.0f);
  // An empty POWfile builds the name from the code, so the code has to be set first; a given name
  // keeps its inner blank.
  S.code = "abc";
  Dremlin::Scan_Keywords(S, {"POWfile   "});
  EXPECT_EQ(S.output_file, "abc_dremlin.dat");
  Dremlin::Scan_Keywords(S, {"POWfile my pattern.dat"});
  EXPECT_EQ(S.output_file, "my pattern.dat");
}

TEST_F(DremlinCore, WriteReadWriteIsTheSameFileAndForeignLinesStay) {
  // The comment line and the U_ij line are foreign to the calculator. U_ij belongs to the atom
  // above it, so the check below wants it directly after that atom, not just somewhere in the
  // file.
  std::ofstream("fe.tkr") << "Title  iron\n! a comment of another program\nCell 2.8665 2.8665 2.8665 90 90 90\n"
                             "Spgr I m -3 m\nLambda 1.2\nPOWfile fe_pattern.dat\nAtom Fe Fe 0 0 0 0.35 0.02083\n"
                             "U_ij 0.01 0.01 0.01 0 0 0\nAtom Fe2 Fe 0.5 0.5 0.5 0.35 0.0\n";
  S.file_name = "fe.tkr";
  S.code = "fe";
  Dremlin::Read_Input_File(S);
  ASSERT_EQ(S.status, 0) << boxes_.texts.back();
  EXPECT_EQ(S.output_file, "fe_pattern.dat");
  S.supercell_flag = true;
  S.supercell = {2, 3, 4};
  S.random_distortion = 0.25f;
  S.conditions.Step = 0.025f;  // the dialog's four decimals
  Dremlin::Write_Input_File(S);
  ASSERT_EQ(S.status, 0);
  const std::string first = slurp("fe.tkr");
  EXPECT_NE(first.find("Pattern         1.00      0.0250      140.00"), std::string::npos) << first;
  EXPECT_NE(first.find("! a comment of another program"), std::string::npos);
  EXPECT_NE(first.find("POWfile fe_pattern.dat"), std::string::npos);
  EXPECT_NE(first.find("Atom       Fe  Fe        0.0000        0.0000        0.0000      0.3500    0.020830\nU_ij"),
            std::string::npos)
      << first;
  // The N stands for atom_list_flag, which is off here; the presence of the three numbers and an
  // answer is what keeps the supercell on when the file is read again.
  EXPECT_NE(first.find("SupCel    2   3   4    N\nRandomB        0.250"), std::string::npos) << first;
  EXPECT_NE(first.find("Lambda      1.20000"), std::string::npos);
  // A second state shares nothing with S, so the values checked on it cannot be left over from the
  // first one.
  Dremlin::Program_State T;
  T.file_name = "fe.tkr";
  T.code = "fe";
  Dremlin::Read_Input_File(T);
  ASSERT_EQ(T.status, 0);
  Dremlin::Write_Input_File(T);
  // Equal text after a second round shows that writing neither adds lines nor loses digits that
  // reading had kept.
  EXPECT_EQ(slurp("fe.tkr"), first);
  EXPECT_EQ(T.supercell, S.supercell);
  EXPECT_FLOAT_EQ(T.conditions.Step, 0.025f);
}

TEST_F(DremlinCore, FileNamesAndFailures) {
  // Only the last extension is cut, and a name without a dot stays whole. Name_Part goes by the
  // last slash, so the dot in folder a.b does no harm.
  EXPECT_EQ(Dremlin::Code_Of("Fe.2.tkr"), "Fe.2");
  EXPECT_EQ(Dremlin::Code_Of("Fe"), "Fe");
  EXPECT_EQ(Dremlin::Name_Part("/a.b/c/Fe.tkr"), "Fe.tkr");
  S.file_name = "x.xyz";
  Dremlin::Read_Input_File(S);
  EXPECT_EQ(S.status, 1);
  EXPECT_EQ(boxes_.texts.back(), "Extention file unknown!");
  S.file_name = "";
  Dremlin::Read_Input_File(S);
  EXPECT_EQ(S.status, -1);
  // An empty name has left -1, and the helper below asserts a status of 0 after each of its steps.
  S.status = 0;
  // Both completions exist: read as CIF.
  template_file("both.tkr");
  fs::copy_file(std::string(TELK_SOURCE_DIR) + "/tools/dremlin/tests/data/SrTiO3_tausonite.cif", "both.cif");
  // Given without an extension, so that the read has to complete the name itself.
  S.file_name = "both";
  Dremlin::Read_Input_File(S);
  ASSERT_EQ(S.status, 0);
  EXPECT_EQ(S.file_name, "both.cif");
  // A save whose name is cancelled writes nothing and keeps the code blank.
  S.code.clear();
  S.ask_save_name = [] { return std::string(); };
  Dremlin::Write_Input_File(S);
  EXPECT_EQ(S.status, 0);
  EXPECT_TRUE(S.code.empty());
  // The folder part of the answer is dropped: the file appears in the working folder, and the code
  // becomes Fe.2.
  S.ask_save_name = [] { return std::string("/somewhere/Fe.2.tkr"); };
  Dremlin::Write_Input_File(S);
  EXPECT_TRUE(fs::exists("Fe.2.tkr"));
  EXPECT_EQ(S.code, "Fe.2");
}

TEST_F(DremlinCore, BadInputIsRefusedWithOneMessageAndEarlierFilesStay) {
  template_file("st.tkr");
  Dremlin::Calculate_Pattern(S);
  ASSERT_EQ(S.status, 0);
  // Contents from a good run, against which every refused run below is compared.
  const std::string pattern = slurp("st_dremlin.dat"), listing = slurp("st.powder");
  const Dremlin::Program_State good = S;
  // Each case spoils one thing in a good state and names a part of the message expected. Sides of
  // 200 pass the limit that refuses 201, but 200 x 200 x 200 cells of five atoms make 40 million
  // atoms, which is refused for its total.
  const struct {
    const char* what;
    std::function<void(Dremlin::Program_State&)> spoil;
    const char* message;
  } cases[] = {
      {"lambda 0", [](auto& s) { s.conditions.Lambda = 0; }, "wavelength"},
      {"step 0", [](auto& s) { s.conditions.Step = 0; }, "step"},
      {"range", [](auto& s) { s.conditions.Thmax = 0.5f; }, "last 2theta"},
      {"beyond 180", [](auto& s) { s.conditions.Thmax = 181; }, "180"},
      {"supcel 0", [](auto& s) { s.supercell_flag = true; s.supercell = {0, 1, 1}; }, "Habrinel"},
      {"supcel 201", [](auto& s) { s.supercell_flag = true; s.supercell = {1, 201, 1}; }, "Habrinel"},
      {"no atoms", [](auto& s) { s.atoms.Natoms = 0; }, "No atoms was defined!"},
      {"zero cell", [](auto& s) { s.cell.Cell_Len[1] = 0; }, "cell"},
      {"powfile", [](auto& s) { s.output_file = "x;rm -rf y.dat"; }, "pattern file name"},
      {"unknown element", [](auto& s) { s.atoms.Atoms[0].Chem_Symbol = s.atoms.Atoms[0].Sfac_Symbol = "Xq"; },
       "not found"},
      {"huge supercell", [](auto& s) { s.supercell_flag = true; s.supercell = {200, 200, 200}; }, "too large"},
  };
  for (const auto& c : cases) {
    // Restoring the whole state also resets the status, so one refused case cannot influence the
    // next.
    S = good;
    boxes_.texts.clear();
    c.spoil(S);
    Dremlin::Calculate_Pattern(S);
    EXPECT_EQ(S.status, 1) << c.what;
    // An ASSERT, because the next line reads the first text and there must be one.
    ASSERT_EQ(boxes_.texts.size(), 1u) << c.what;
    EXPECT_NE(boxes_.texts[0].find(c.message), std::string::npos) << c.what << ": " << boxes_.texts[0];
    // A refused calculation must leave the earlier pattern and listing as they were, byte for
    // byte.
    EXPECT_EQ(slurp("st_dremlin.dat"), pattern) << c.what;
    EXPECT_EQ(slurp("st.powder"), listing) << c.what;
  }
  // A file with a space-group symbol the library cannot read: its message, nothing changes.
  std::ofstream("bad.tkr") << "Title  bad\nCell 3.9 3.9 3.9 90 90 90\nSpgr Q 9 z\nAtom Sr Sr 0 0 0 0 1\n";
  S = good;
  boxes_.texts.clear();
  S.file_name = "bad.tkr";
  Dremlin::Read_Input_File(S);
  EXPECT_EQ(S.status, 1);
  ASSERT_EQ(boxes_.texts.size(), 1u);
  // The symbol in the state must still be that of the last good file, not of the one refused.
  EXPECT_EQ(S.space_group.HM_Symbol, good.space_group.HM_Symbol);
  // An unwritable folder: the message names the file, nothing is left half-written.
  S = good;
  boxes_.texts.clear();
  S.output_file = "no/such/folder/x.dat";
  Dremlin::Calculate_Pattern(S);
  EXPECT_EQ(S.status, 1);
  ASSERT_EQ(boxes_.texts.size(), 1u);
  EXPECT_NE(boxes_.texts[0].find("no/such/folder/x.dat"), std::string::npos);
  // A scale that does not fit F16.4.
  S = good;
  boxes_.texts.clear();
  // Huge sizes and a tiny W make the peak extremely narrow and so very high, and the occupancy of
  // 10000 raises it further. F16.4 has room for 99999999999.9999 at most.
  S.conditions.Ls = S.conditions.Gs = 1e7f;
  S.conditions.U = S.conditions.V = S.conditions.X = 0;
  S.conditions.W = 1e-8f;
  S.atoms.Atoms[0].Occ = 1e4f;
  Dremlin::Calculate_Pattern(S);
  EXPECT_EQ(S.status, 1);
  ASSERT_EQ(boxes_.texts.size(), 1u);
  EXPECT_NE(boxes_.texts[0].find("F16.4"), std::string::npos);
  EXPECT_EQ(slurp("st_dremlin.dat"), pattern);
}

TEST_F(DremlinCore, PatternFileReadsBackAndHoldsTheGrid) {
  template_file("st.tkr");
  S.conditions.Title = "ABC";
  Dremlin::Calculate_Pattern(S);
  ASSERT_EQ(S.status, 0);
  // (140 - 1) / 0.05 = 2780 steps, and both ends count, which gives 2781 points.
  EXPECT_EQ(S.pattern.npts, 2781);
  std::ifstream in("st_dremlin.dat");
  std::string line1, line2;
  std::getline(in, line1);
  std::getline(in, line2);
  EXPECT_EQ(line1, "ABC  => lambda,Ls,Gs:  1.5600 4900.0 4900.0!");
  EXPECT_EQ(line2, "    1.0000    0.0500  140.0000");
  TELK_Pattern_Files::Diffraction_Pattern P;
  TELK_Pattern_Files::Read_Pattern("st_dremlin.dat", P, std::string("FREE"));
  ASSERT_FALSE(TELK_Pattern_Files::ERR_Patt) << TELK_Pattern_Files::ERR_Patt_Mess;
  ASSERT_EQ(P.npts, 2781);
  for (int i = 0; i < P.npts; ++i) {
    // The file holds profile plus background, while S.pattern.y is the profile alone; hence no
    // value below 20 here and the added 20 in the next check.
    EXPECT_GE(P.y[i], 20.0f);
    // The tolerance is relative for large values but never smaller than 1e-4, to allow for the
    // decimals written.
    EXPECT_NEAR(P.y[i], S.pattern.y[i] + 20.0f, 1e-4f * std::max(1.0f, P.y[i]));
  }
  // Ten points per range given: 10 to 10.05 step 0.03 is 2 points.
  Dremlin::Pattern_Conditions C;
  // 0.05 / 0.03 is 1.67, so one whole step fits and the points are 10 and 10.03. An empty
  // reflection list still yields the grid.
  C.Thmin = 10, C.Step = 0.03f, C.Thmax = 10.05f;
  Dremlin::Calc_Profile(C, {}, S.pattern);
  EXPECT_EQ(S.pattern.npts, 2);
}

TEST_F(DremlinCore, SupercellAgainstThePlainCalculation) {
  template_file("st.tkr");
  // A fixed seed makes the random displacements the same on every run.
  S.seed = 42;
  Dremlin::Calculate_Pattern(S);
  ASSERT_EQ(S.status, 0);
  const auto plain = S.pattern.y;
  S.supercell_flag = true;
  // One undistorted cell written out atom by atom must reproduce the plain pattern. It has five
  // atoms, Sr, Ti and three O, each fully occupied instead of weighted by symmetry.
  S.supercell = {1, 1, 1};
  S.random_distortion = 0;
  Dremlin::Calculate_Pattern(S);
  ASSERT_EQ(S.status, 0);
  ASSERT_EQ(S.working_atoms.Natoms, 5);
  EXPECT_EQ(S.working_atoms.Atoms[0].Label, "Sr_000000");
  EXPECT_NEAR(S.working_atoms.Atoms[4].Occ, 1.0f, 1e-3f);
  // Deviations are measured against the highest point, since a relative test would fail on the
  // nearly empty stretches between peaks.
  double peak = 0;
  for (float v : plain) peak = std::max<double>(peak, v);
  for (std::size_t i = 0; i < plain.size(); ++i) ASSERT_NEAR(S.pattern.y[i], plain[i], 2e-3 * peak) << i;
  // 2 x 2 x 2, no distortion: eight times the plain pattern (one scale 1/V of the supercell).
  S.supercell = {2, 2, 2};
  Dremlin::Calculate_Pattern(S);
  ASSERT_EQ(S.status, 0);
  EXPECT_EQ(S.working_atoms.Natoms, 40);
  EXPECT_EQ(S.working_atoms.Atoms[39].Label, "O_010101");
  for (std::size_t i = 0; i < plain.size(); ++i) ASSERT_NEAR(S.pattern.y[i], 8 * plain[i], 2e-3 * 8 * peak) << i;
  // Distorted: every atom within half the box of its site.
  S.random_distortion = 0.3f;
  Dremlin::Calculate_Pattern(S);
  ASSERT_EQ(S.status, 0);
  // Half of the 0.3 box is 0.15 angstrom, or 0.0385 of a subcell and 0.0192 of the doubled cell.
  const float h = 0.15f / 3.9f / 2;  // fractional half-box in the supercell
  for (int i = 0; i < S.working_atoms.Natoms; ++i)
    for (int k = 0; k < 3; ++k) {
      // Doubling turns supercell fractions into subcell units. Rounding to the nearest half finds
      // the ideal site because a shift of at most 0.0385 is far below the 0.25 at which it would
      // pick another.
      const float x = S.working_atoms.Atoms[i].Coord[k] * 2;
      const float site = std::round(x * 2) / 2;  // sites at multiples of 1/2 of a subcell
      EXPECT_LE(std::fabs(x - site) / 2, h + 1e-6f) << i;
    }
  EXPECT_EQ(slurp("st.powder").find("Seed"), std::string::npos);  // no seed is listed
  // The same bits for any number of threads.
  S.threads = 1;
  Dremlin::Fill_Structure_Factors(S);
  // A copy is needed, as the next call fills the same list again. The comparison is exact, so the
  // order of summation must not depend on how the work is shared out.
  const auto one = S.reflections.Ref;
  S.threads = 5;
  Dremlin::Fill_Structure_Factors(S);
  for (int i = 0; i < S.reflections.NRef; ++i) {
    ASSERT_EQ(S.reflections.Ref[i].Fc, one[i].Fc) << i;
    ASSERT_EQ(S.reflections.Ref[i].F_Imag, one[i].F_Imag) << i;
  }
  // Labels as wide as the index needs.
  Dremlin::Cell_Content c;
  c.position = {{0, 0, 0}};
  c.occupancy = {1};
  c.biso = {0};
  c.symbol = {"O"};
  TELK_Atoms::Atom_List_Type big;
  // Indices run from 0 to 100 along the first axis, so three digits are needed, and all three
  // indices take that width: cell 5 gives 005, 000, 000.
  Dremlin::Generate_Supercell_Atoms(c, {101, 1, 1}, {0, 0, 0}, 1, big);
  EXPECT_EQ(big.Atoms[100].Label, "O_100000000");
  EXPECT_EQ(big.Atoms[5].Label, "O_005000000");
}

TEST_F(DremlinCore, NoPolarisationInTheProfile) {
  // The same reflections give the same profile for X-rays and neutrons: only
  // the Lorentz factor weights the peaks.
  template_file("st.tkr");
  Dremlin::Calculate_Pattern(S);
  ASSERT_EQ(S.status, 0);
  Dremlin::Pattern_Conditions C = S.conditions;
  TELK_Pattern_Files::Diffraction_Pattern n, x;
  // Only Job differs between the two runs, and the values must agree exactly.
  C.Job = 1;
  Dremlin::Calc_Profile(C, S.reflections, n);
  C.Job = 0;
  Dremlin::Calc_Profile(C, S.reflections, x);
  ASSERT_EQ(n.npts, x.npts);
  int peaks = 0;
  for (int i = 0; i < n.npts; ++i) {
    EXPECT_EQ(x.y[i], n.y[i]) << n.x[i];
    // Counts grid points above the threshold, not separate maxima. The check after the loop keeps
    // two empty patterns from passing as equal.
    if (n.y[i] > 1e-3f) ++peaks;
  }
  EXPECT_GT(peaks, 15);
}

TEST(DremlinProfile, OneReflectionKeepsItsIntegratedIntensity) {
  // A peak in the middle of a fine grid: sum(y) * step is its integrated
  // intensity, for a nearly Gaussian and a mostly Lorentzian shape (the
  // Lorentzian tails beyond 90 widths hold 0.7 % of the area).
  for (const float ls : {1e7f, 200.0f}) {
    // One reflection on a bare set of conditions, so that the expected area can be worked out by
    // hand. Sizes of 1e7 make size broadening negligible; 200 brings in the Lorentzian part.
    Dremlin::Pattern_Conditions C;
    C.Lambda = 1.5f, C.U = 0, C.V = 0, C.W = 0.01f, C.X = 0, C.Ls = ls, C.Gs = 1e7f, C.Job = 1;
    C.Thmin = 10, C.Step = 0.002f, C.Thmax = 170, C.Scalef = 1;
    TELK_Reflections_Utilities::Reflection_List_Type R;
    R.NRef = 1;
    R.Ref.resize(1);
    R.Ref[0].Mult = 2;
    R.Ref[0].Fc = 3;
    const float s = std::sin(45.0f / 57.29577951308232f);  // 2theta 90
    // S is sin(theta)/lambda, here 0.7071 / 1.5 = 0.4714, which puts the peak at 90 degrees.
    R.Ref[0].S = s / C.Lambda;
    TELK_Pattern_Files::Diffraction_Pattern P;
    Dremlin::Calc_Profile(C, R, P);
    double area = 0, top = 0;
    int at = 0;
    for (int i = 0; i < P.npts; ++i) {
      area += P.y[i] * C.Step;
      if (P.y[i] > top) top = P.y[i], at = i;
    }
    // Multiplicity 2 times F squared 9 times the Lorentz factor 0.5 / (cos * sin^2) = 1.414 gives
    // about 25.46. The looser limit of 1e-2 leaves room for the Lorentzian tails that are cut off.
    const double c = std::sqrt(1 - s * s), I = 2 * 9 * 0.5 / (c * s * s);
    EXPECT_NEAR(area / I, 1.0, ls > 1e6f ? 1e-4 : 1e-2) << ls;
    EXPECT_NEAR(P.x[at], 90.0f, C.Step) << ls;
  }
}

TEST_F(DremlinCore, ListingLinesKeepTheirFormats) {
  template_file("st.tkr");
  // Three different sides would show up any mix-up of the axes in the listing.
  S.supercell_flag = true;
  S.supercell = {2, 1, 3};
  S.random_distortion = 0.2f;
  S.seed = 5;
  S.reflection_list_flag = true;
  Dremlin::Calculate_Pattern(S);
  ASSERT_EQ(S.status, 0);
  const std::string L = slurp("st.powder");
  // Each string begins and ends with a line break, so whole lines are compared, blanks and
  // spelling included. The fractional box is half the side over the cell edge, 0.1 / 3.9 =
  // 0.02564, the same on every axis because it refers to the subcell. The limit 0.61918 is sin 75
  // / 1.56, so reflections are generated up to 150 degrees, ten beyond the end of the pattern.
  for (const char* line : {
           "\n\n              ------ PROGRAM: POWDER PATTERN CALCULATION  ------\n",
           "\n    * Calculates powder diffraction patterns from a *.TKR or a *.CIF file *\n",
           "\n -- SUPERCELL Calculations, atoms randomly generated around ideal positions\n",
           "\n -- The Effective Space Group after atom ramdomization is 'P 1' \n",
           "\n -- Box side for atom generation in angstroms:   0.2000\n",
           "\n    Habrinel :   2 x   1 x   3\n",
           "\n    Fractional (Subcell) Box Values for atom generation:   0.02564  0.02564  0.02564\n",
           "\n\n    THE LIST OF RAMDOMLY GENERATED ATOMS IS GIVEN BELOW .... \n",
           "\n \n \n\n => CALCULATION OF NEUTRON POWDER DIFFRACTION PATTERN\n",
           "\n => Resolution parameters UVWX:    0.02000  -0.02000   0.12000   0.00150\n",
           "\n => Lambda:    1.56000\n",
           "\n => Background level:   20.00000 counts\n",
           "\n => Lorentzian and Gaussian sizes:    4900.00   4900.00\n",
           "\n => 2Theta range and step:    1.00000   0.05000 140.00000\n",
           "\n => Maximum sin(Theta)/Lambda (for generating reflections):    0.61918\n",
       })
    EXPECT_NE(L.find(line), std::string::npos) << line;
  // The reflection list follows the conditions.
  EXPECT_GT(L.size(), L.find("(for generating reflections)") + 1000);
}
