// The raw-data tree: cycle folders, plain and compressed numors, scratch
// copies, header and frame counts, instrument directories.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lib/io/instrument_data/instrument_data.h"
#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace TELK_Instrument_Data;
namespace fs = std::filesystem;

// Stands in for the clock, so the cycle folders searched do not depend on the day the test runs.
int year_2026() { return 2026; }

// A raw-data tree in a temporary folder, with the library's global paths pointed at it. The
// destructor takes back the year source but leaves the paths, so a test that needs them must build
// its own Tree.
struct Tree {
  test_support::TempDir dir{"telk_tree"};
  Tree() {
    Set_Calendar_Year_Source(year_2026);
    fs::create_directories(dir.path / "scratch");
    Data_Root_Dir = dir.path.string();
    Data_Root_Exists = true;
    Scratch_Dir = (dir.path / "scratch").string() + "/";
    Scratch_Dir_Exists = true;
    Set_Uncompress_Command("");
  }
  ~Tree() { Set_Calendar_Year_Source(nullptr); }
  // Creates the folders on the way and returns the full path, which the tests compare with what
  // the search reports.
  std::string put(const std::string& rel, const std::string& text) {
    const fs::path p = dir.path / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  // compress removes the plain file, so the numor exists just as .Z and the search has to unpack
  // it.
  std::string compress(const std::string& rel, const std::string& text) {
    const std::string p = put(rel, text);
    EXPECT_EQ(platform::run_program({"compress", "-f", p}).exit_status, 0);
    return p + ".Z";
  }
};

bool have_compress() {
  return platform::run_program({"sh", "-c", "command -v compress >/dev/null"}).exit_status == 0;
}

std::string slurp(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CycleFolders, BackwardSearchFromTheClock) {
  Set_Calendar_Year_Source(year_2026);
  std::string f;
  const bool reset = true;
  Next_Cycle_Folder(f, &reset);
  // A folder name is the two-digit year followed by the cycle: 2026 and cycle 7 give 267. The
  // search then steps back through the cycles, and after 261 comes 257.
  EXPECT_EQ(f, "267");
  const char* want[] = {"266", "265", "264", "263", "262", "261", "257"};
  for (const char* w : want) {
    Next_Cycle_Folder(f);
    EXPECT_EQ(f, w);
  }
  // Passed as false, the flag neither restarts nor steps the search: the folder remains 257.
  const bool keep = false;
  Next_Cycle_Folder(f, &keep);
  EXPECT_EQ(f, "257");
  // Going back from year 00 wraps to 99, so 001 is followed by 997.
  Search_Year = 0;
  Search_Cycle = 1;
  Next_Cycle_Folder(f);
  EXPECT_EQ(f, "997");
  // 731 is the last folder of the search; the blank name after it tells the caller to stop.
  Search_Year = 73;
  Search_Cycle = 1;
  Next_Cycle_Folder(f);
  EXPECT_TRUE(f.empty());
  Set_Calendar_Year_Source(nullptr);
}

TEST(RawDataTree, FindsPlainFilesInOrder) {
  Tree t;
  std::string path, actual;
  // The numor is padded to six digits and the instrument folder is in small letters. With no other
  // copy around, the file in data-1 is found.
  const std::string d1 = t.put("data-1/pl1/000042", "d1");
  Get_Numor_File(42, "PL1", path, nullptr, nullptr, &actual);
  EXPECT_EQ(path, d1);
  EXPECT_EQ(actual, d1);
  // The same numor now also lies in data, which is tried before data-1.
  const std::string d = t.put("data/pl1/000042", "d");
  // Leading blanks and capitals in the instrument name make no difference.
  Get_Numor_File(42, " pl1", path);
  EXPECT_EQ(path, d);
  // Group folders: the word, "_" and the second digit of the numor.
  const std::string g = t.put("263/pl5/pl5_1/012345", "g");
  Get_Numor_File(12345, "PL5", path);
  EXPECT_EQ(path, g);
  // 2009 and cycle 3 lead to folder 093, and a year given as 9 leads to the same one. Numor 000005
  // has 0 as its second digit, hence sl1_0.
  const int year = 2009, cycle = 3, year2 = 9;
  const std::string y = t.put("093/sl1/sl1_0/000005", "y");
  Get_Numor_File(5, "SL1", path, &year, &cycle);
  EXPECT_EQ(path, y);
  Get_Numor_File(5, "SL1", path, &year2, &cycle);
  EXPECT_EQ(path, y);
  Get_Numor_File(5, "SL1", path, &year, nullptr);  // the year alone counts for nothing, found by the search
  EXPECT_EQ(path, y);
  // A numor that is not found blanks both outputs, so the paths of the previous call do not
  // linger.
  Get_Numor_File(77, "PL1", path, nullptr, nullptr, &actual);
  EXPECT_TRUE(path.empty());
  EXPECT_TRUE(actual.empty());
  // The instrument name becomes a folder name, so one with a slash, a backslash or a step upwards
  // is refused with an error.
  for (const char* bad : {"../x", "a/b", "a\\b"}) {
    Get_Numor_File(42, bad, path);
    EXPECT_TRUE(path.empty()) << bad;
    EXPECT_TRUE(Err_Instrument_Data) << bad;
  }
}

TEST(RawDataTree, CompressedNumorsUnpackToScratch) {
  if (!have_compress()) GTEST_SKIP() << "compress missing";
  Tree t;
  const std::string text(5000, 'x');
  // The same numor for two instruments, with texts that differ in their last character, shows
  // which of them was unpacked.
  const std::string z1 = t.compress("261/pl1/000007", text + "1");
  const std::string z2 = t.compress("261/pl3/000007", text + "2");
  // The search looks for .Z files in the cycle folders but not in data: the reported file below is
  // the one under 261.
  t.put("data/pl1/000007.Z", "never tried");
  // A search that finds no archiver set stores the default one.
  std::string p0;
  Get_Numor_File(99, "PL1", p0);
  EXPECT_EQ(Uncompress_Command, "7z e -y -so");

  // The archiver runs without a shell; the copy is the scratch folder and the numor.
  Set_Uncompress_Command("gzip -dc");
  std::string p1, p2, actual;
  Get_Numor_File(7, "PL1", p1, nullptr, nullptr, &actual);
  EXPECT_EQ(actual, z1);
  EXPECT_EQ(p1, Scratch_Dir + "000007");
  EXPECT_EQ(slurp(p1), text + "1");
  Get_Numor_File(7, "PL3", p2, nullptr, nullptr, &actual);
  EXPECT_EQ(actual, z2);
  EXPECT_EQ(p2, p1);  // the next unpacking of the same numor takes its place
  EXPECT_EQ(slurp(p2), text + "2");

  // A gzip stream under a .Z name opens too.
  const std::string gz = t.put("252/pl2/pl2_0/000008", "gzipped");
  // gzip leaves a file ending in .gz, which is then renamed because the search looks for .Z.
  ASSERT_EQ(platform::run_program({"gzip", "-f", gz}).exit_status, 0);
  fs::rename(gz + ".gz", gz + ".Z");
  std::string p3;
  Get_Numor_File(8, "PL2", p3);
  EXPECT_EQ(slurp(p3), "gzipped");

  // A damaged stream, or an archiver that fails: blank path and the error,
  // no scratch file.
  t.put("251/pl4/000009.Z", std::string("\x1f\x9d\x91", 3) + "junk");
  std::string p4;
  Get_Numor_File(9, "PL4", p4);
  EXPECT_TRUE(p4.empty());
  EXPECT_TRUE(Err_Instrument_Data);
  EXPECT_FALSE(fs::exists(t.dir.path / "scratch" / "000009"));
  // The program false does nothing but exit with a failure status, which must be reported like a
  // damaged stream.
  Set_Uncompress_Command("false");
  Get_Numor_File(7, "PL3", p4);
  EXPECT_TRUE(p4.empty());
  EXPECT_TRUE(Err_Instrument_Data);
}

TEST(RawDataTree, HeaderAndFrameCounts) {
  Tree t;
  const std::string s(10, 'S');
  int h = -1, l = -1;
  // Three header lines, then two frames that each have a line of S and 20 more. The expected
  // counts are thus 3 and 1 + 20 = 21.
  std::string frames = "a\nb\nc\n";
  for (int f = 0; f < 2; ++f) {
    frames += s + "\n";
    for (int i = 0; i < 20; ++i) frames += "x\n";
  }
  const std::string ok = t.put("ok", frames);
  Count_Numor_Header_Frame(ok, h, l);
  EXPECT_FALSE(Err_Instrument_Data);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(l, 21);
  // Left open on its unit and rewound; a second count takes the same unit.
  const int lun = fortran_io::unit_of_file(ok);
  ASSERT_GT(lun, 0);
  std::string first;
  ASSERT_EQ(fortran_io::read_line(lun, first), 0);
  EXPECT_EQ(first, "a");
  Count_Numor_Header_Frame(ok, h, l);
  EXPECT_EQ(fortran_io::unit_of_file(ok), lun);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(l, 21);
  ASSERT_EQ(fortran_io::read_line(lun, first), 0);
  EXPECT_EQ(first, "a");
  // The count leaves the file open, so the unit has to be closed here.
  fortran_io::close_unit(lun);
  // An S line at the very top leaves no header lines. In the next file the S line is the last one,
  // so no frame follows it.
  const std::string noheader = t.put("nh", s + "\nx\n");
  Count_Numor_Header_Frame(noheader, h, l);
  EXPECT_EQ(Err_Instrument_Data_Mess, " " + noheader + " has no header.");
  const std::string noframe = t.put("nf", "a\n" + s + "\n");
  Count_Numor_Header_Frame(noframe, h, l);
  EXPECT_EQ(Err_Instrument_Data_Mess, " " + noframe + " has no frame.");
}

TEST(InstrumentDirectories, SettersBuildAndCheck) {
  Tree t;
  fs::create_directories(t.dir.path / "data" / "abc");
  fs::create_directories(t.dir.path / "081" / "abc");
  // The root is given without a closing slash and the setter adds it; the paths below are built on
  // that.
  Set_Data_Root_Directory(t.dir.path.string());
  EXPECT_EQ(Data_Root_Dir, t.dir.path.string() + "/");
  const std::string name = "abc";
  const int year = 2008, cycle = 1;
  Set_Instrm_Directory(nullptr, &name);
  EXPECT_EQ(Instrm_Dir, t.dir.path.string() + "/data/abc/");
  // Year and cycle replace the data folder by the cycle folder: 2008 and 1 give 081.
  Set_Instrm_Directory(nullptr, &name, &year, &cycle);
  EXPECT_EQ(Instrm_Dir, t.dir.path.string() + "/081/abc/");
  EXPECT_TRUE(Instrm_Dir_Exists);
  // Backslashes are turned into slashes. The working directory wins over the name given with it,
  // so abc is not appended.
  const std::string wd = t.dir.path.string() + "\\data";
  Set_Instrm_Directory(&wd, &name);
  EXPECT_EQ(Instrm_Dir, t.dir.path.string() + "/data/");
  const std::string missing = "nowhere";
  Set_Instrm_Directory(nullptr, &missing);
  EXPECT_EQ(Err_Instrument_Data_Mess, "The INSTRM directory: '" + t.dir.path.string() + "/data/nowhere/' doesn't exist");
  // After a failure the directory is blank and does not keep the last good value.
  EXPECT_TRUE(Instrm_Dir.empty());
  Set_Instrm_Directory();
  EXPECT_EQ(Err_Instrument_Data_Mess, "A working directory or an instrument name must be at least provided.");
  Set_Data_Root_Directory("/no/such/root");
  EXPECT_EQ(Err_Instrument_Data_Mess, "The raw-data directory: '/no/such/root/' doesn't exist");
  EXPECT_FALSE(Data_Root_Exists);
  // A blank root is accepted and sets the flag again that the missing root had cleared.
  Set_Data_Root_Directory(" ");
  EXPECT_TRUE(Data_Root_Exists);
  Set_Instrm_Geometry_Directory();  // keeps an earlier error flag
  EXPECT_TRUE(Geometry_Dir_Exists);
}

}  // namespace
