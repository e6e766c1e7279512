/*
 * Tests the space-group test at three levels. Reflection lists given as text go through the
 * readers and Test_Space_Groups in memory, hand-made lists go straight to the helpers in detail,
 * and whole runs work on files in a temporary directory. The SorvinelRun fixture supplies that
 * directory and a message service that records boxes instead of showing them. Several tests pass
 * one settings record through more than one call, and because a run changes its threshold, they
 * set it again in between.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "lib/maths/messages/messages.h"
#include "platform/messages.h"
#include "platform/os.h"
#include "tools/sorvinel/sorvinel.h"
#include "tools/sorvinel/sorvinel_steps.h"

using namespace TELK_Sorvinel;

namespace {

// Records the boxes; text windows keep nothing.
class Boxes : public platform::MessageService {
 public:
  // In order of arrival, so back() is the latest box.
  std::vector<std::string> texts;
  platform::BoxAnswer message_box(platform::ButtonSet, platform::BoxIcon, int, const std::string& text,
                                  const std::string&) override {
    // Answering Ok at once lets a run go on without a user.
    texts.push_back(text);
    return platform::BoxAnswer::Ok;
  }
  int screen_height() override { return 24; }
  int open_text_window(const std::string&, int, platform::TextEditor) override { return 1; }
  void append_line(int, const std::string&) override {}
  void close_text_window(int) override {}
};

// Gives each test its own current directory and message service, since the code under test reads
// and writes files by bare names. The service is a member of the fixture, so TearDown must
// unregister it before the fixture is destroyed.
struct SorvinelRun : ::testing::Test {
  std::string old;
  Boxes boxes;
  void SetUp() override {
    old = platform::current_directory();
    auto dir = std::filesystem::temp_directory_path() /
               ("sorvinel_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Leftovers of an earlier run would break checks such as the one that no job.spg exists.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    platform::change_directory(dir.string());
    platform::set_message_service(&boxes);
  }
  void TearDown() override {
    // Closed while boxes is still registered, in the same order as at the end of Sorvinel_Main.
    TELK_Messages::Close_Scroll_Window();
    platform::set_message_service(nullptr);
    platform::change_directory(old);
  }
  // The temporary stream is closed at the end of the statement, so the text is complete on disk
  // before the next call reads it. An existing file is replaced.
  static void write(const std::string& name, const std::string& text) { std::ofstream(name) << text; }
};

// Reads the text in layout 1, where the numbers are separated by blanks and need no fixed columns.
Test_Reflection_List read_free(const std::string& text) {
  std::istringstream in(text);
  Test_Reflection_List l;
  Read_Single_Crystal_List(in, 1, l);
  return l;
}

// Compares the whole Hall symbol, so another setting of the same group does not count as a match.
bool accepted(const Group_Test_Report& r, const std::string& hall) {
  for (const auto& a : r.accepted)
    if (a.hall == hall) return true;
  return false;
}

// Strong general reflections of P 1 21/c 1 and its absences 0k0 k odd, h0l l odd.
const char* kP21c =
    "1 1 1 100 1\n2 1 1 80 1\n1 2 1 90 1\n1 1 2 70 1\n2 2 1 60 1\n1 2 2 50 1\n"
    "0 1 0 0.1 1\n0 3 0 0.2 1\n1 0 1 0.1 1\n2 0 3 0.3 1\n0 2 0 40 1\n2 0 2 30 1\n";

}  // namespace

TEST(SorvinelTest, SingleCrystalKeepsTheTrueGroupAndRejectsThoseItViolates) {
  Group_Test_Settings s;
  auto l = read_free(kP21c);
  ASSERT_EQ(l.ref.size(), 12u);
  auto r = Test_Space_Groups(s, l);
  ASSERT_FALSE(r.ended);
  // The eight strong rows run from 30 to 100; the four weak ones, 0.1 to 0.3, lie below both their
  // sigma of 1 and the threshold.
  EXPECT_EQ(r.n_good, 8);
  EXPECT_TRUE(accepted(r, "-P 2ybc"));
  EXPECT_FALSE(accepted(r, "C 2y"));   // 111 and 221 violate C centring
  EXPECT_TRUE(accepted(r, "P 2y"));    // P 1 2 1 has no absences
  // The group that explains the four absences comes first, P 1 2 1 (none) after it.
  EXPECT_EQ(r.accepted.front().absences, 4);
  EXPECT_EQ(r.accepted.back().absences, 0);
  // The run replaces the percentage in s by the absolute limit. The two are equal here only
  // because the strongest intensity is 100.
  EXPECT_NEAR(s.threshold, 3.0f, 1e-5f);  // 3 % of 100
}

// Both rejected symbols are exactly 16 characters long, so losing even one character would cut off
// the closing bracket.
TEST(SorvinelTest, SixteenCharacterHallSymbolsAreTestedWhole) {
  // 0 0 2 observed: 00l l = 3n of P 32 1 2 and P 64 2 2 is violated.
  const std::string list = "1 0 0 50 1\n1 1 0 60 1\n1 0 1 70 1\n1 1 1 80 1\n2 0 1 90 1\n0 0 2 100 1\n1 2 1 40 1\n";
  for (auto [sys, rejected, kept] : {std::tuple{'R', "P 32 2c (0 0 -1)", "P 3 2"}, std::tuple{'H', "P 64 2c (0 0 -1)", "P 6 2"}}) {
    Group_Test_Settings s;
    s.system_letter = sys;
    auto l = read_free(list);
    auto r = Test_Space_Groups(s, l);
    ASSERT_FALSE(r.ended) << sys;
    EXPECT_TRUE(accepted(r, kept)) << sys;
    // Seven characters cover "P 32 2c" or "P 64 2c", so no accepted setting may begin that way,
    // whatever origin shift follows.
    for (const auto& a : r.accepted) EXPECT_NE(a.hall.substr(0, 7), std::string(rejected).substr(0, 7)) << sys << " " << a.hall;
    // A symbol that failed to build would also be missing from the accepted list; this check shows
    // that it was really tested.
    for (const auto& line : r.file) EXPECT_EQ(line.find("could not be built"), std::string::npos) << line;
  }
}

TEST(SorvinelTest, FirstReflectionIsTakenAsGoodButCountedOnlyWhenItPasses) {
  // A weak 0 1 0 first, above the absolute threshold: flagged good, it
  // rejects P 1 21/c 1, and is not counted among the good reflections.
  Group_Test_Settings s;
  // 0.01 % of the strongest intensity, 100, is a limit of 0.01. The leading 0.5 exceeds it but is
  // only half its sigma, so it fails as a good reflection while still violating the absence.
  s.threshold = 0.01f;
  auto l = read_free(std::string("0 1 0 0.5 1\n") + kP21c);
  auto r = Test_Space_Groups(s, l);
  // The marks are written into the caller's list. The first row is marked, yet n_good stays at the
  // eight strong rows.
  EXPECT_EQ(l.ref[0].good, 1);
  EXPECT_EQ(r.n_good, 8);
  EXPECT_FALSE(accepted(r, "-P 2ybc"));
  EXPECT_TRUE(accepted(r, "P 2y"));
}

TEST(SorvinelTest, RefusedSettingsAndTooFewGoodReflections) {
  struct Case {
    char sys;
    bool powder;
    float lambda, a;
    std::string message;
  };
  // The last case is accepted with neither wavelength nor a valid cell, since single-crystal data
  // need neither.
  for (const Case& c : {Case{' ', false, 0, 0, "Crystallographic system was undefined!"},
                        Case{'M', true, 0.0f, 5.0f, "The wavelength must be positive for powder data"},
                        Case{'M', true, 1.54f, 0.0f, "The cell is not valid for powder data"},
                        Case{'O', false, 0, 0, ""}}) {
    Group_Test_Settings s;
    s.system_letter = c.sys;
    s.powder = c.powder;
    s.wavelength = c.lambda;
    s.cell_lengths = {c.a, 5, 5};
    s.cell_angles = {90, 90, 90};
    std::string m = Check_Run_Settings(s);
    EXPECT_EQ(m.substr(0, c.message.size()), c.message) << c.sys;
    // The prefix check above holds for any message when the expected text is empty, so acceptance
    // has to be tested separately.
    EXPECT_EQ(m.empty(), c.message.empty());
  }
  Group_Test_Settings s;
  // Only 100 and 80 are good; the third row, equal to its sigma, is not, and two are too few.
  auto l = read_free("1 1 1 100 1\n2 1 1 80 1\n1 0 0 1 1\n");
  auto r = Test_Space_Groups(s, l);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.stop_text, "Too few GOOD reflections! \r\nHumm..., re-measure your crystal!");
  // The reflections are already listed when the test stops; the closing 0 is the mark of the weak
  // last row.
  EXPECT_EQ(r.file.back(), "       1   0   0      1.0000      1.0000   0");
}

// Powder: an inner peak is good when both neighbours lie farther than
// width_factor times the mean FWHM of the three; the first is always good,
// the last never.
TEST(SorvinelTest, GoodReflectionsOfAPowderList) {
  Group_Test_Settings s;
  s.powder = true;
  s.width_factor = 2.0f;
  const float tt[] = {10.0f, 10.5f, 12.0f, 13.5f, 13.9f, 16.0f, 20.0f};
  std::vector<Test_Reflection> ref;
  for (float t : tt) {
    Test_Reflection x;
    x.two_theta = t;
    x.fwhm = 0.3f;  // 2 x mean FWHM = 0.6
    // Neither 0 nor 1, so a mark that was never written would show up below.
    x.good = 7;
    ref.push_back(x);
  }
  // Inner peaks: 10.5 is only 0.5 from 10.0, and 13.5 and 13.9 are 0.4 apart, so these three fail.
  // 12.0 has 1.5 on both sides and 16.0 has 2.1 and 4.0, so they pass. With the first peak that
  // makes 3; unlike in the single-crystal case, it is counted.
  EXPECT_EQ(detail::Mark_Good_Reflections(s, ref), 3);
  std::vector<int> good;
  for (const auto& x : ref) good.push_back(x.good);
  EXPECT_EQ(good, (std::vector<int>{1, 0, 1, 0, 0, 1, 0}));

  // Single crystal: above sigma_factor sigmas; the first is marked but not counted.
  s.powder = false;
  s.sigma_factor = 3.0f;
  // The third value lies exactly at 3 sigma and is not good, as the limit itself does not pass.
  const float in[] = {2.0f, 3.1f, 3.0f, 10.0f};
  ref.clear();
  for (float i : in) {
    Test_Reflection x;
    x.intensity = i;
    x.sigma = 1.0f;
    ref.push_back(x);
  }
  // Three rows are marked but 2 is returned, because the first, 2.0, fails the limit.
  EXPECT_EQ(detail::Mark_Good_Reflections(s, ref), 2);
  good.clear();
  for (const auto& x : ref) good.push_back(x.good);
  EXPECT_EQ(good, (std::vector<int>{1, 1, 0, 1}));
}

TEST(SorvinelTest, SingleCrystalOrderByDecreasingAbsences) {
  std::vector<Accepted_Setting> acc;
  for (int n : {2, 7, 0, 5}) {
    Accepted_Setting a;
    a.absences = n;
    acc.push_back(a);
  }
  // The result holds positions in acc, not absences: 7 is at 1, 5 at 3, 2 at 0 and 0 at 2.
  EXPECT_EQ(detail::Absences_Order(acc), (std::vector<int>{1, 3, 0, 2}));
  EXPECT_TRUE(detail::Absences_Order({}).empty());
}

TEST(SorvinelTest, ReflectionLayouts) {
  {  // Fixed columns, with and without decimal points; a 0 0 0 row does not end it.
    std::istringstream in("   1   2   3  123.45   10.00\n   0   0   0       0       0\n  -1   0   4   12345    1000\n");
    Test_Reflection_List l;
    Read_Single_Crystal_List(in, 0, l);
    ASSERT_EQ(l.ref.size(), 3u);
    // Without a decimal point the last two digits are decimals: 12345 gives 123.45, and 1000 gives
    // a sigma of 10.
    EXPECT_FLOAT_EQ(l.ref[2].intensity, 123.45f);
    EXPECT_FLOAT_EQ(l.ref[2].sigma, 10.0f);
    EXPECT_EQ(l.ref[2].hkl[0], -1);
  }
  {  // CIF rows by item names, one row over two lines, ended by 0 0 0.
    std::istringstream in(
        "data_x\nloop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_squared_calc\n"
        "_refln_F_squared_meas\n_refln_F_squared_sigma\n_refln_observed_status\n"
        "2 0 0 1505.76 1436.12 41.04 o\n  12 150 -3\n 1.5 2.5 0.5 o\n0 0 0 1 1 1 o\n 1 1 1 5 5 5 o\n");
    Test_Reflection_List l;
    Read_CIF_Reflections(in, l);
    // The row after 0 0 0 is not read.
    ASSERT_EQ(l.ref.size(), 2u);
    EXPECT_EQ(l.ref[0].hkl, (std::array<int, 3>{2, 0, 0}));
    // The measured value is taken although the calculated one comes first in the row; the maximum
    // below leaves out 1505.76 as well.
    EXPECT_FLOAT_EQ(l.ref[0].intensity, 1436.12f);
    EXPECT_FLOAT_EQ(l.ref[0].sigma, 41.04f);
    EXPECT_EQ(l.ref[1].hkl, (std::array<int, 3>{12, 150, -3}));
    EXPECT_FLOAT_EQ(l.max_intensity, 1436.12f);
    // This loop has no squared structure factors. The same list is passed again to show that the
    // rows of the first read are cleared.
    std::istringstream none("data_x\nloop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_meas\n1 1 1 4\n");
    Read_CIF_Reflections(none, l);
    EXPECT_TRUE(l.ref.empty());
  }
  {  // Powder: several reflections a line; the one past the angle ends the list but
     // stays in the maximum; a half-read reflection does not.
    Group_Test_Settings s;
    s.maximum_angle = 30;
    std::istringstream in(
        "Rutile pattern\n 7 extra\n1 0 0 1 10 1 10 0.1 1 1 0 1 20 1 12 0.1\n"
        "1 1 1 1 30 1 14 0.1\n2 0 0 1 40 1 16 0.1\n2 1 0 1 50 1 18 0.1\n3 0 0 1 900 1 40 0.1\n");
    Test_Reflection_List l;
    std::string m;
    ASSERT_TRUE(Read_Powder_List(in, "r.hkl", s, l, m));
    // The last reflection, at 40 degrees, is beyond the maximum of 30. It is dropped, but its 900
    // still sets the maximum intensity. Text after the count is ignored, and fewer reflections
    // than announced are accepted.
    EXPECT_EQ(l.ref.size(), 5u);
    EXPECT_FLOAT_EQ(l.max_intensity, 900.0f);
    EXPECT_EQ(s.title, "Rutile pattern");
    // The third reflection breaks off at its angle, after 77777 was read, so neither the list nor
    // the maximum may contain it.
    std::istringstream half("T\n6\n1 0 0 1 10 1 10 0.1\n1 1 0 1 20 1 12 0.1\n1 1 1 1 77777 1 x 0.1\n");
    ASSERT_TRUE(Read_Powder_List(half, "r.hkl", s, l, m));
    EXPECT_EQ(l.ref.size(), 2u);
    EXPECT_FLOAT_EQ(l.max_intensity, 20.0f);
    // Four reflections follow, but the announced 3 decides.
    std::istringstream low("T\n3\n1 0 0 1 10 1 10 0.1\n1 0 0 1 10 1 10 0.1\n1 0 0 1 10 1 10 0.1\n1 0 0 1 10 1 10 0.1\n");
    EXPECT_FALSE(Read_Powder_List(low, "r.hkl", s, l, m));
    EXPECT_EQ(m, "The number of reflections read  3 is too low!");
    std::istringstream bad("T\nmany\n");
    EXPECT_FALSE(Read_Powder_List(bad, "r.hkl", s, l, m));
    EXPECT_EQ(m, "Error reading the number of reflections in file r.hkl");
  }
}

TEST_F(SorvinelRun, RunWritesTheResultFileWholeAndRefusalsLeaveNone) {
  Group_Test_Settings s;
  s.code = "job";
  s.list_format = 1;
  // The extension .hkl is added by the run, as the message below shows.
  s.reflection_file = "data";
  EXPECT_FALSE(Run_Group_Test(s));
  EXPECT_EQ(boxes.texts.back(), "Sorry, not found the reflection file data.hkl");
  EXPECT_FALSE(platform::file_exists("job.spg"));
  // An empty list is not refused: the test stops the program for lack of
  // good reflections.
  write("data.hkl", "");
  Group_Test_Report empty;
  EXPECT_FALSE(Run_Group_Test(s, &empty));
  // Besides returning false, the report asks for the program to end, which is what makes
  // Run_Group_Test_Dialog return.
  EXPECT_TRUE(empty.program_ends);
  EXPECT_EQ(boxes.texts.back().rfind("Too few GOOD reflections!", 0), 0u) << boxes.texts.back();
  write("data.hkl", kP21c);
  s.threshold = 3.0f;
  Group_Test_Report r;
  ASSERT_TRUE(Run_Group_Test(s, &r));
  std::ifstream in("job.spg");
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_NE(all.str().find("        14                   P 1 21/c 1            -P 2ybc               4\n"),
            std::string::npos);
  // A second run starts again from the percentage.
  s.threshold = 3.0f;
  ASSERT_TRUE(Run_Group_Test(s, &r));
  // A powder list that announces too few reflections leaves an empty result file.
  s.powder = true;
  s.wavelength = 1.54f;
  // Wavelength and cell are valid, so the refusal comes from the list and not from
  // Check_Run_Settings.
  s.cell_lengths = {5, 6, 7};
  s.cell_angles = {90, 90, 90};
  write("data.hkl", "Pattern\n3\n1 0 0 1 10 1 10 0.1\n");
  EXPECT_FALSE(Run_Group_Test(s));
  EXPECT_EQ(boxes.texts.back(), "The number of reflections read  3 is too low!");
  ASSERT_TRUE(platform::file_exists("job.spg"));
  // The file of the previous successful run is emptied, not kept, while the missing reflection
  // file above was refused before any result file was created.
  EXPECT_EQ(std::filesystem::file_size("job.spg"), 0u);
}

TEST_F(SorvinelRun, KeywordFile) {
  struct Case {
    std::string text;
    int error;
    std::string box;
  };
  // A keyword without its letter or with an unknown one sets the error flag. An unreadable THRE
  // value only shows a box, and the flag stays 0. Keywords and system letters may be in lower
  // case.
  for (const Case& c : {Case{"SYST\n", 1, "Crystallographic system was undefined!"},
                        Case{"syst x\n", 1, "Illegal crystal system: X"},
                        Case{"TITL none\n", 0, ""},
                        Case{"THRE abc\nSYST o\n", 0, "Error reading the value of THRE in file k.tkr, line 1: THRE abc"}}) {
    // Keeps a box of the previous case from being taken for one of this case.
    boxes.texts.clear();
    write("k.tkr", c.text);
    Group_Test_Settings s;
    s.input_file = "k.tkr";
    Read_Group_Test_Input(s);
    EXPECT_EQ(s.error_flag, c.error) << c.text;
    EXPECT_EQ(boxes.texts.empty() ? "" : boxes.texts.back(), c.box) << c.text;
  }
  write("k.tkr", "title Mixed Case\nFILE /data/dir/my.hkl\nSYST o\nCENT n\nNSIG 2.5\nHKL_ 2\n"
                 "CELL 5 6 7 90 91 92\nLAMB 1.5406\nTHRE 4\n");
  Group_Test_Settings s;
  s.input_file = "k.tkr";
  Read_Group_Test_Input(s);
  EXPECT_EQ(s.title, "Mixed Case");
  // The directory in the FILE line is dropped.
  EXPECT_EQ(s.reflection_file, "my.hkl");
  EXPECT_EQ(s.system_letter, 'O');
  EXPECT_FALSE(s.test_centred);
  EXPECT_EQ(s.list_format, 2);
  EXPECT_FLOAT_EQ(s.cell_angles[2], 92.0f);
  EXPECT_FLOAT_EQ(s.wavelength, 1.5406f);
  s.input_file = "missing.tkr";
  Read_Group_Test_Input(s);
  EXPECT_EQ(s.error_flag, 1);
  EXPECT_EQ(boxes.texts.back(), "Error opening the file: missing.tkr");
}

TEST_F(SorvinelRun, InspectionOfAPickedFile) {
  write("p.hkl", "Pattern of rutile  CELL: 4.59 4.59 2.96 90 90 90 Lambda: 1.5406  CELL: 4.6 4.6 3.0 90 90 90\n"
                 "  20  SPGr: P 42/m n m <- from the job\n");
  auto f = Inspect_Reflection_File("p.hkl", false, 0.0f);
  EXPECT_EQ(f.kind, File_Kind::Powder);
  EXPECT_FLOAT_EQ(f.wavelength, 1.5406f);
  EXPECT_EQ(f.wavelength_format, "(f12.4)");
  EXPECT_EQ(f.cell_text, "4.6 4.6 3.0 90 90 90");  // the one after Lambda:
  // P 42/m n m is tetragonal, and 'T' is the third letter of the system list.
  EXPECT_EQ(f.system_entry, 3);
  write("s.hkl", "single crystal\nSPGr: P 21/c\n");
  f = Inspect_Reflection_File("s.hkl", false, 0.0f);
  EXPECT_EQ(f.kind, File_Kind::Single_Crystal);
  EXPECT_FALSE(f.has_wavelength);
  EXPECT_EQ(f.system_entry, 0);  // no "<-" marker
  write("c.cif",
        "data_x\n_cell_length_a 5.0\n_cell_length_b 6.0\n_cell_length_c 7.0\n_cell_angle_alpha 90\n"
        "_cell_angle_beta 95.5\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 1'\n"
        "_symmetry_cell_setting Monoclinic\nloop_\n_diffrn_radiation_wavelength\n_diffrn_radiation_wavelength_id\n"
        " 0.71073 1\n 0.5 2\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
        "O1 0.1 0.2 0.3\n");
  f = Inspect_Reflection_File("c.cif", true, 1.0f);
  EXPECT_EQ(f.kind, File_Kind::CIF);
  // The value in the file is reported although 1.0 was passed in, and of the two wavelengths in
  // the loop the first is taken.
  EXPECT_FLOAT_EQ(f.wavelength, 0.71073f);
  EXPECT_EQ(f.wavelength_format, "(f12.5)");
  EXPECT_EQ(f.cell_text, "          5.00000          6.00000          7.00000   90.0000   95.5000   90.0000");
  EXPECT_EQ(f.system_entry, 0);  // triclinic group; "Monoclinic" with a capital is not a known word
  std::ifstream in("c.cif");
  bool found = true;
  EXPECT_EQ(Read_CIF_Item_Value(in, "_cell_angle_beta", found), "95.5");
  EXPECT_TRUE(found);
  // found is still true from the call before, so a missing item must actively set it to false.
  Read_CIF_Item_Value(in, "_missing_item", found);
  EXPECT_FALSE(found);
}
