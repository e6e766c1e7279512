// Dimensions file, run-array byte count, allocation failure and the
// dimension report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "main/model/control_model.h"
#include "platform/os.h"
#include "tests/support/lines.h"

namespace {

namespace fs = std::filesystem;
using Run_Model::Control_File_Model;

// A private working directory and ZANDROVI for one test.
class DimensionsFile : public ::testing::Test {
 protected:
  // Saves the process-wide directory and variable before changing them, since TearDown needs the
  // old values. The test name is part of the path, so two tests of this fixture do not share
  // files.
  void SetUp() override {
    old_dir = platform::current_directory();
    old_env = platform::get_env("ZANDROVI").value_or("");
    dir = fs::path(::testing::TempDir()) / ("dims_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A zandrovi.dim left by an earlier run would be found before the one in the suite directory,
    // so the old tree goes first.
    fs::remove_all(dir);
    fs::create_directories(dir / "suite");
    ASSERT_TRUE(platform::change_directory(dir.string()));
    platform::set_env("ZANDROVI", (dir / "suite").string());
    // The model only points at the stream. screen is declared before m and so outlives it.
    m.Screen = &screen;
  }
  void TearDown() override {
    platform::change_directory(old_dir);
    platform::set_env("ZANDROVI", old_env);
  }
  // Binary mode keeps the line ends exactly as given; the temporary stream is closed at the end of
  // the statement, so the file is complete when the reader opens it.
  static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  // Puts the text in the current directory, where the reader looks first, and returns a copy of
  // the dimensions. Messages stay in m.Screen_Log and add up over calls.
  Run_Model::Run_Dimensions read(const std::string& text) {
    write("zandrovi.dim", text);
    Run_Model::Read_Dimensions_File(m);
    return m.Dims;
  }
  fs::path dir;
  std::string old_dir, old_env;
  std::ostringstream screen;
  Control_File_Model m;
};

// The usual layout: four integers in fixed order, each between '=' and '!', then the real value
// shorten on the fifth line.
const std::string kToolbarFile =
    "MaxPOINT  = 50000     ! Maximum number of data points per pattern\n"
    "MaxREFLX  = 20000     ! Maximum number of reflections\n"
    "MaxPARAM  =   300     ! Maximum number of free parameters\n"
    "MaxOVERL  =  2000     ! Maximum number of reflections contributing to a point\n"
    "shorten   =  0.7      ! Control the size of the window corresponding to the wzdvk program\n";

// Adds the places of the file one by one, from the last resort to the first choice: standard
// values, then the ZANDROVI directory, then the current directory. A missing file is no error and
// logs nothing.
TEST_F(DimensionsFile, LocationAndStandardValues) {
  Run_Model::Read_Dimensions_File(m);  // no file anywhere
  EXPECT_EQ(m.Dims.MaxPOINT, 70000);
  EXPECT_EQ(m.Dims.MaxREFLX, 20000);
  EXPECT_EQ(m.Dims.MaxPARAM, 500);
  EXPECT_EQ(m.Dims.MaxOVERL, 2024);
  EXPECT_TRUE(m.Screen_Log.empty());
  write(dir / "suite" / "zandrovi.dim", kToolbarFile);
  Run_Model::Read_Dimensions_File(m);  // ZANDROVI without a trailing separator
  EXPECT_EQ(m.Dims.MaxPOINT, 50000);
  EXPECT_EQ(m.Dims.MaxPARAM, 300);
  write("zandrovi.dim", "MaxPOINT = 1234 !\nMaxREFLX = 2 !\nMaxPARAM = 3 !\nMaxOVERL = 4 !\n");
  Run_Model::Read_Dimensions_File(m);  // the current directory first
  EXPECT_EQ(m.Dims.MaxPOINT, 1234);
  EXPECT_EQ(m.Dims.MaxOVERL, 4);
  EXPECT_TRUE(m.Screen_Log.empty());
}

// Each value is judged alone: a bad line costs its own standard value and two log lines, while the
// others are still taken.
TEST_F(DimensionsFile, UnreadableValuesTakeTheirStandardValue) {
  struct Case {
    std::string file;
    Run_Model::Run_Dimensions want;
    std::vector<std::string> lines;
  };
  // The label that follows has one blank after MaxPOINT but two after the other names; the log is
  // compared exactly.
  const std::string w = "=>       WARNING: error reading ";
  // Values go by line position, not by name: in the second case the line named MaxREFLX comes
  // first and its 11 becomes MaxPOINT. A number needs '=' before it and '!' after it, in that
  // order. "20 30" gives 20, whereas 4.5 and abc are refused. In the fourth case the '!' is the
  // 84th character, too far along to be seen.
  const Case cases[] = {
      {"MaxPOINT = 100\nMaxREFLX = 20 30 !\nMaxPARAM = 4.5 !\nMaxOVERL = 7 !\n",
       {70000, 20, 500, 7},
       {w + "MaxPOINT in file zandrovi.dim", "                  Standard value MaxPOINT = 70000 adopted",
        w + "MaxPARAM  in file zandrovi.dim", "                  Standard value MaxPARAM = 500 adopted"}},
      {"MaxREFLX = 11 !\nMaxPOINT = 22 !\nx = 33 ! \nMaxOVERL = 44 !\n", {11, 22, 33, 44}, {}},
      {"MaxPOINT = 1 !\nMaxREFLX = abc !\nMaxPARAM = 3 !\nMaxOVERL = 4 !\n",
       {1, 20000, 3, 4},
       {w + "MaxREFLX  in file zandrovi.dim", "                  Standard value MaxREFLX = 20000 adopted"}},
      {"MaxPOINT = 9 " + std::string(70, ' ') + "!\nMaxREFLX = 1 !\nMaxPARAM = 1 !\nMaxOVERL = 1 !\n",
       {70000, 1, 1, 1},
       {w + "MaxPOINT in file zandrovi.dim", "                  Standard value MaxPOINT = 70000 adopted"}},
      // A short file and values below 1: the warning and the standard value.
      {"MaxPOINT = 0 !\nMaxREFLX = -5 !\n",
       {70000, 20000, 500, 2024},
       {w + "MaxPOINT in file zandrovi.dim", "                  Standard value MaxPOINT = 70000 adopted",
        w + "MaxREFLX  in file zandrovi.dim", "                  Standard value MaxREFLX = 20000 adopted",
        w + "MaxPARAM  in file zandrovi.dim", "                  Standard value MaxPARAM = 500 adopted",
        w + "MaxOVERL  in file zandrovi.dim", "                  Standard value MaxOVERL = 2024 adopted"}},
      {"! = 5 =\nMaxREFLX = 2 !\nMaxPARAM ! = 3\nMaxOVERL 4 !\n",
       {70000, 2, 500, 2024},
       {w + "MaxPOINT in file zandrovi.dim", "                  Standard value MaxPOINT = 70000 adopted",
        w + "MaxPARAM  in file zandrovi.dim", "                  Standard value MaxPARAM = 500 adopted",
        w + "MaxOVERL  in file zandrovi.dim", "                  Standard value MaxOVERL = 2024 adopted"}},
  };
  for (const Case& c : cases) {
    // One model serves every case, so lines of the case before would spoil the comparison.
    m.Screen_Log.clear();
    const auto d = read(c.file);
    EXPECT_EQ(d.MaxPOINT, c.want.MaxPOINT) << c.file;
    EXPECT_EQ(d.MaxREFLX, c.want.MaxREFLX) << c.file;
    EXPECT_EQ(d.MaxPARAM, c.want.MaxPARAM) << c.file;
    EXPECT_EQ(d.MaxOVERL, c.want.MaxOVERL) << c.file;
    EXPECT_EQ(m.Screen_Log, c.lines) << c.file;
  }
}

// Follows the byte counter through allocation, release and the annealing layout. It starts at
// 97726916 before any run array exists, and a release must bring it back to exactly that.
TEST(RunArrays, ByteCountOfTheStandardJobAndRelease) {
  Control_File_Model m;
  m.Dims = Run_Model::Standard_Dimensions;
  EXPECT_EQ(m.Allocated_Memory, 97726916);
  Run_Model::Allocate_Run_Arrays(m);
  EXPECT_EQ(m.Allocated_Memory - 97726916, 12506813);
  ASSERT_EQ(m.Arrays.WGHT.size(), 1u);
  // Allocation also fills the weight coefficients, so checking sizes alone would not be enough.
  EXPECT_FLOAT_EQ(m.Arrays.WGHT[0].Coef[0], 0.2f);
  EXPECT_FLOAT_EQ(m.Arrays.WGHT[0].Coef[5], 0.33333334f);
  // One entry more than MaxPARAM = 500.
  EXPECT_EQ(m.Arrays.VALX.size(), 501u);
  Run_Model::Deallocate_Run_Arrays(m);
  // A second release must not subtract the bytes again, or the counter would fall below its start.
  Run_Model::Deallocate_Run_Arrays(m);  // twice acts like once
  EXPECT_EQ(m.Allocated_Memory, 97726916);
  EXPECT_TRUE(m.Arrays.NAMPAR.empty());
  // Three patterns of an annealing job: Y goes from three columns to two.
  m.Npatt = 3;
  Run_Model::Allocate_Run_Arrays(m);
  const auto before = m.Allocated_Memory;
  Run_Model::Allocate_Annealing_Arrays(m);
  // With 4 bytes a value, three columns of 70000 take 840000 bytes and two take 560000, so the
  // counter drops by 280000. The 140000 entries checked next are the two new columns.
  EXPECT_EQ(m.Allocated_Memory - before, -12LL * 70000 + 8LL * 70000);
  EXPECT_EQ(m.Arrays.Y_SimAnneal.size(), 140000u);
}

TEST(RunArrays, FailedAllocationWritesThreeLinesAndExits) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer stops a huge allocation instead of failing it";
#endif
  // Only mode 0 lets the test go on. If the file cannot be opened, overcommit stays -1 and the
  // test is skipped.
  std::ifstream mode("/proc/sys/vm/overcommit_memory");
  int overcommit = -1;
  mode >> overcommit;
  if (overcommit != 0) GTEST_SKIP() << "the kernel grants any allocation";
  // Runs in the child process of EXPECT_EXIT, so the exit does not end the test program. The
  // messages go to cerr because that is the stream the macro matches.
  auto run = [] {
    Control_File_Model m;
    m.Screen = &std::cerr;
    // RJAC is square in MaxPARAM: 3000000 x 3000000 x 4 bytes. The smaller arrays before it can
    // still be allocated and counted.
    m.Dims = {70000, 20000, 3000000, 2024};  // RJAC of 36 TB cannot be had
    Run_Model::Allocate_Run_Arrays(m);
  };
  // Count before RJAC: 97726916 + the fourteen arrays of 3000000 entries.
  const long long before = 97726916LL + 3000000LL * (20 + 4 * 7 + 1 + 4 * 3 + 4 * 2);
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(1),
              " => Error allocating RJAC\n =>     Already allocated memory:  " + std::to_string(before) +
                  " bytes\n =>     Deallocation of memory and stop proceeds");
}

// Pins the report's line count, headings and column widths; a change of one blank in a compared
// line fails the test.
TEST(DimensionReport, ByteForByteForTheStandardDimensions) {
  Control_File_Model m;
  m.Dims = Run_Model::Standard_Dimensions;
  // The start value plus the run arrays of the standard job: 97726916 + 12506813. Its nine digits
  // just fill the field.
  m.Allocated_Memory = 110233729;
  std::ostringstream out;
  Run_Model::Write_Dimensions_Report(m, out);
  const auto l = test_support::lines_of(out.str());
  ASSERT_EQ(l.size(), 38u);
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1], " " + std::string(66, '-'));
  EXPECT_EQ(l[2], " => Number of bytes for floating point variables: 4");
  EXPECT_EQ(l[3], " => Dimensions of dynamic allocated arrays in this run of Zandrovi:");
  EXPECT_EQ(l[6], " => Total approximate array memory (dynamic + static): 110233729 bytes");
  EXPECT_EQ(l[8], "    MaxPOINT=    70000 Max.num. of points(+int. Inten.)/diffraction pattern       ");
  // Label of 14 characters, number of 8, description padded to 59.
  EXPECT_EQ(l[9].size(), 14u + 8u + 59u);
  EXPECT_EQ(l[9].substr(0, 22), "    MaxREFLT=    20000");
  EXPECT_EQ(l[13], " " + std::string(58, '-'));
  EXPECT_EQ(l[14], " => Number of bytes for floating point arrays: 4");
  EXPECT_EQ(l[15], " => Dimensions of fixed arrays in this release of Zandrovi:");
  EXPECT_EQ(l[18], "    NPATT   =       80 Max.num. of powder diffraction patterns" + std::string(20, ' '));
  EXPECT_EQ(l[27], "    N_EQ    =      384 Max.num. of user-supplied symmetry operators/propagation vectors");
  EXPECT_EQ(l[29].size(), 14u + 8u + 61u);
  EXPECT_EQ(l[37], "    NSOL    =       10 Max.num. of solutions to be stored in Montecarlo searchs   ");
  // Values too wide for their fields.
  m.Allocated_Memory = 1000000000;
  m.Dims.MaxPOINT = 100000000;
  std::ostringstream wide;
  Run_Model::Write_Dimensions_Report(m, wide);
  const auto w = test_support::lines_of(wide.str());
  EXPECT_EQ(w[6], " => Total approximate array memory (dynamic + static): ********* bytes");
  EXPECT_EQ(w[8].substr(14, 8), "********");
}

}  // namespace

// The writer of the dimensions file: the values where the reader takes them,
// every other line kept, refusals leave the file as it was.
TEST_F(DimensionsFile, WriterKeepsTheLayoutTheReaderReads) {
  const Run_Model::Dimension_File_Values v{{60000, 15000, 400, 1500}, 0.55f};
  std::string comments;
  // With the five lines of the toolbar file these make 41, all of which must still be there
  // afterwards.
  for (int k = 0; k < 36; ++k) comments += "! note " + std::to_string(k) + "\n";
  // Missing lines are added up to five. A '!' keeps its column when the new value fits before it:
  // the MaxREFLX and MaxPARAM lines of the second case. "MaxPOINT = 1 !a" is too tight and gets
  // the standard spacing. A comment ahead of shorten stays in place, and a line without '=' is
  // replaced whole.
  struct Case {
    std::string file;
    std::vector<std::string> want;  // lines that must be there, by number (blank: not checked)
    std::size_t lines;
  } cases[] = {
      {"", {"MaxPOINT  =  60000    ! Maximum number of data points per pattern"}, 5},
      {"MaxPOINT = 1 !a\nMaxREFLX = abc       ! b\nMaxPARAM =  3       ! c\n",
       {"MaxPOINT  =  60000    !a", "MaxREFLX =  15000    ! b", "MaxPARAM =    400   ! c"}, 5},
      {kToolbarFile.substr(0, kToolbarFile.find("shorten")) + "! a comment\nshorten = 0.3   ! share\n",
       {"", "", "", "", "! a comment", "shorten   =  0.550    ! share"}, 6},
      {kToolbarFile + comments, {"", "", "", "", "shorten   =  0.550    ! Control the size of the window corresponding to the wzdvk program"}, 41},
      {"! no value here\n=1!\nx\n!=\n", {"MaxPOINT  =  60000    ! Maximum number of data points per pattern",
                                            "          =  15000    !"}, 5}};
  for (const Case& c : cases) {
    // Without this, the case with empty text would find the file of the case before instead of
    // none.
    fs::remove("zandrovi.dim");
    if (!c.file.empty()) write("zandrovi.dim", c.file);
    std::string why;
    ASSERT_TRUE(Run_Model::Write_Dimensions_File("zandrovi.dim", v, &why)) << why << "\n" << c.file;
    std::ifstream in("zandrovi.dim");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    EXPECT_EQ(lines.size(), c.lines) << c.file;
    const auto back = Run_Model::Read_Dimension_Values("zandrovi.dim");
    EXPECT_EQ(back.Dims.MaxPOINT, 60000);
    EXPECT_EQ(back.Dims.MaxOVERL, 1500);
    EXPECT_FLOAT_EQ(back.Shorten, 0.55f);
    Run_Model::Read_Dimensions_File(m);
    EXPECT_EQ(m.Dims.MaxPARAM, 400);
    // An empty screen shows that the reader accepted the values without a warning.
    EXPECT_TRUE(screen.str().empty()) << screen.str();
    for (std::size_t k = 0; k < c.want.size(); ++k)
      if (!c.want[k].empty() && k < lines.size()) {
        EXPECT_EQ(lines[k], c.want[k]) << c.file;
      }
  }
  const std::string before = kToolbarFile;
  write("zandrovi.dim", before);
  // One integer below 1 and one shorten of zero, each with the other values valid, so each rule is
  // tested alone.
  for (const auto& bad : {Run_Model::Dimension_File_Values{{0, 1, 1, 1}, 0.7f},
                          Run_Model::Dimension_File_Values{{1, 1, 1, 1}, 0.0f}}) {
    std::string why;
    EXPECT_FALSE(Run_Model::Write_Dimensions_File("zandrovi.dim", bad, &why));
    EXPECT_FALSE(why.empty());
  }
  // Compares the whole text, since a refused write must not even shorten the file.
  std::ifstream in("zandrovi.dim");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}
