// System calls of the call-back kit: programs started from command lines
// (stub programs on PATH record what they were given), files, times.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/os.h"
#include "kits/rwkit/rwkit_system.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty text, so recorded() returns an empty list when a
// stub wrote nothing.
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const fs::path& p, const std::string& text, bool executable = false) {
  // The stream is a temporary and closes at the end of the statement. The text is then on file
  // before the mode changes, and Linux refuses to run a program that is still open for writing.
  std::ofstream(p) << text;
  if (executable) fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
}

// A folder of stub programs put first on PATH: "rec" (also under a folder
// with a blank) writes its arguments one a line and its folder, "sh" leaves
// a mark, so that a start through a shell shows.
class RwkitSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test name keep runs side by side apart. The folder is still
    // emptied first, in case an earlier run with the same name left files.
    root = fs::temp_directory_path() / ("rwkit_sys_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    fs::create_directories(root / "with blank");
    // The stub writes to a side file and renames it when complete, so a test that waits for
    // REC_OUT cannot read half a record. The first line is the working folder, the rest are the
    // arguments; the exit status comes from REC_STATUS.
    const std::string rec =
        "#!/usr/bin/python3\nimport os, sys\n"
        "with open(os.environ['REC_OUT'] + '.tmp', 'w') as f:\n"
        "    f.write(os.getcwd() + '\\n')\n"
        "    for a in sys.argv[1:]: f.write(a + '\\n')\n"
        "os.rename(os.environ['REC_OUT'] + '.tmp', os.environ['REC_OUT'])\n"
        "sys.exit(int(os.environ.get('REC_STATUS', '0')))\n";
    write_file(root / "bin" / "rec", rec, true);
    write_file(root / "with blank" / "rec two", rec, true);
    write_file(root / "bin" / "x-terminal-emulator", rec, true);
    const std::string mark = "#!/usr/bin/python3\nopen('" + (root / "sh-ran").string() + "', 'w').close()\n";
    // These take the place of shells looked up by name. The stubs name their Python interpreter by
    // its full path, so running one does not set the mark.
    for (const char* shell : {"sh", "bash", "dash", "cmd"}) write_file(root / "bin" / shell, mark, true);
    old_path = std::getenv("PATH");
    // The stub folder goes in front so that its programs are found before installed ones of the
    // same name. The old value is restored in TearDown.
    platform::set_env("PATH", (root / "bin").string() + ":" + old_path);
    platform::set_env("REC_OUT", (root / "rec.out").string());
    platform::set_env("REC_STATUS", "0");
  }
  void TearDown() override {
    platform::set_env("PATH", old_path);
    EXPECT_FALSE(fs::exists(root / "sh-ran")) << "a shell was run";
    fs::remove_all(root);
  }
  // What the stub wrote: its folder, then one argument a line.
  std::vector<std::string> recorded(bool wait_for_it = false) {
    const fs::path out = root / "rec.out";
    for (int i = 0; wait_for_it && i < 400 && !fs::exists(out); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::vector<std::string> lines;
    std::istringstream in(slurp(out));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    fs::remove(out);
    return lines;
  }
  fs::path root;
  std::string old_path;
};

}  // namespace

TEST_F(RwkitSystem, SpawnSplitsTheCommandLineIntoArgumentsNeverThroughAShell) {
  struct Case {
    std::string line;
    std::vector<std::string> args;
  };
  const std::string blank = (root / "with blank" / "rec two").string();
  // Double quotes join blanks into one argument and are dropped, also inside a word: a"b c"d
  // becomes "ab cd", and an empty pair becomes an empty argument. Single quotes, semicolons,
  // pipes, redirections, backquotes and dollar signs are plain characters, and backslashes in a
  // quoted path stay.
  const std::vector<Case> cases = {
      {"rec \"a file.dat\" b", {"a file.dat", "b"}},
      {"rec 'x y'", {"'x", "y'"}},
      {"rec a;b ; touch " + (root / "pwned").string(), {"a;b", ";", "touch", (root / "pwned").string()}},
      {"rec $(touch " + (root / "pwned").string() + ") `id` $HOME",
       {"$(touch", (root / "pwned").string() + ")", "`id`", "$HOME"}},
      {"rec -rf \"--x y\" | > out", {"-rf", "--x y", "|", ">", "out"}},
      {"rec \"\" a\"b c\"d", {"", "ab cd"}},
      {"\"" + blank + "\" \"C:\\data\\fe.dat\"", {"C:\\data\\fe.dat"}},
  };
  for (const Case& c : cases) {
    int status = -5;
    ASSERT_EQ(rwkit::spawn(c.line, true, &status), 0) << c.line;
    EXPECT_EQ(status, 0);
    std::vector<std::string> got = recorded();
    ASSERT_FALSE(got.empty()) << c.line;
    // The first recorded line is the working folder, so only what follows is compared with the
    // expected arguments.
    got.erase(got.begin());
    EXPECT_EQ(got, c.args) << c.line;
  }
  // Either file would appear only if something had interpreted the line: the first from a touch
  // that was run, the second from a redirection.
  EXPECT_FALSE(fs::exists(root / "pwned"));
  EXPECT_FALSE(fs::exists(fs::current_path() / "out"));
}

TEST_F(RwkitSystem, SpawnGivesTheExitStatusAndNonzeroWhenItCannotStart) {
  platform::set_env("REC_STATUS", "3");
  int status = 0;
  EXPECT_EQ(rwkit::spawn("rec x", true, &status), 0);
  EXPECT_EQ(status, 3);
  // Called to delete the record of this run. The wait further down looks for the file's existence
  // and would otherwise stop at this old one.
  recorded();
  // An unknown program, an unclosed quote, an empty or blank line and an empty program name all
  // count as not started. The return value tells of the start, the status of how the program
  // ended.
  for (const char* bad : {"telk-no-such-program x", "\"rec x", "", "   ", "\"\" x"})
    EXPECT_NE(rwkit::spawn(bad, true, &status), 0) << bad;
  EXPECT_NE(rwkit::spawn("telk-no-such-program", false), 0);
  // Without waiting the call returns and the program runs on.
  EXPECT_EQ(rwkit::spawn("rec later", false), 0);
  const auto got = recorded(true);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], "later");
}

TEST_F(RwkitSystem, TerminalStartsInTheFolder) {
  fs::create_directories(root / "work dir");
  // The terminal found on PATH is the recording stub, so the only line it writes is the folder it
  // was started in, with no arguments.
  EXPECT_EQ(rwkit::open_terminal((root / "work dir").string()), 0);
  const auto got = recorded(true);
  ASSERT_EQ(got.size(), 1u);
  // The stub reports its folder with symbolic links resolved, so the expected path is resolved
  // too.
  EXPECT_EQ(fs::path(got[0]), fs::canonical(root / "work dir"));
  EXPECT_NE(rwkit::open_terminal((root / "missing").string()), 0);
}

TEST_F(RwkitSystem, DeletionByPatternStaysInItsFolder) {
  const fs::path d = root / "d";
  fs::create_directories(d / "sub");
  fs::create_directories(root / "other");
  for (const char* n : {"a1.hkl", "a2.hkl", "b.hkl", "a1.dat", "sub/a3.hkl"}) write_file(d / n, "x");
  write_file(root / "other" / "a9.hkl", "x");
  fs::create_directories(d / "a_dir.hkl");
  EXPECT_EQ(rwkit::list_files((d / "a?.hkl").string()),
            (std::vector<std::string>{(d / "a1.hkl").string(), (d / "a2.hkl").string()}));
  // The pattern also fits the folder a_dir.hkl, which is left alone and not counted, and sub is
  // not searched. That leaves a1.hkl and a2.hkl, hence 2.
  EXPECT_EQ(rwkit::delete_file((d / "a*.hkl").string()), 2);
  for (const char* n : {"b.hkl", "a1.dat", "sub/a3.hkl", "a_dir.hkl"}) EXPECT_TRUE(fs::exists(d / n)) << n;
  EXPECT_FALSE(fs::exists(d / "a1.hkl"));
  EXPECT_TRUE(fs::exists(root / "other" / "a9.hkl"));
  // Wildcards in the folder part are refused; a plain name deletes that file.
  EXPECT_EQ(rwkit::delete_file((root / "*" / "*.hkl").string()), -1);
  EXPECT_TRUE(fs::exists(d / "b.hkl"));
  EXPECT_EQ(rwkit::delete_file((d / "b.hkl").string()), 1);
  EXPECT_EQ(rwkit::delete_file((d / "b.hkl").string()), 0);
  EXPECT_EQ(rwkit::delete_file((d / "*.none").string()), 0);
}

TEST_F(RwkitSystem, CopyReplacesAndTheCurrentFolderIsReported) {
  write_file(root / "from", "new");
  write_file(root / "to", "old text");
  EXPECT_TRUE(rwkit::copy_file((root / "from").string(), (root / "to").string()));
  EXPECT_EQ(slurp(root / "to"), "new");
  EXPECT_FALSE(rwkit::copy_file((root / "none").string(), (root / "to").string()));
  EXPECT_EQ(rwkit::get_current_directory(), fs::current_path().string());
}

TEST_F(RwkitSystem, FileTimeAgreesWithPythonInLocalTime) {
  // A zone with a half-hour offset, so that a UTC or rounded reading shows.
  const char* old_tz = std::getenv("TZ");
  const std::string tz = old_tz ? old_tz : "";
  platform::set_env("TZ", "Asia/Kolkata");
  ::tzset();
  const fs::path f = root / "t.prf";
  // The file time set below is 05:06:07 UTC on Thursday 4 March 2021, in this zone 10:36:07. The
  // expected fields are 2021, 3, 4, 4, 10, 36, 7 and 250; the weekday counts from Sunday as 0, so
  // Python's 3 for Thursday becomes 4.
  write_file(f, "x");
  // A time away from midnight and with milliseconds, set to the nanosecond.
  struct timespec ts[2] = {{1614834367, 250000000}, {1614834367, 250000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), ts, 0), 0);
  const fs::path out = root / "py.out";
  const auto r = platform::run_program(
      {"/usr/bin/python3", "-c",
       "import os, sys, time\n"
       "st = os.stat(sys.argv[1]); t = time.localtime(st.st_mtime_ns // 10**9)\n"
       "print(t.tm_year, t.tm_mon, (t.tm_wday + 1) % 7, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,"
       " st.st_mtime_ns // 10**6 % 1000)\n",
       f.string()},
      out.string());
  ASSERT_TRUE(r.ok && r.exit_status == 0) << r.error;
  std::istringstream in(slurp(out));
  rwkit::FileTime expected{};
  for (int& v : expected) in >> v;
  EXPECT_EQ(rwkit::get_file_time(f.string()), expected);
  EXPECT_EQ(expected[7], 250);
  // Starts with a value other than zero, so that the failing call has to clear all the fields for
  // the comparison to hold.
  rwkit::FileTime t{1};
  EXPECT_FALSE(rwkit::get_file_time((root / "none").string(), t));
  EXPECT_EQ(t, rwkit::FileTime{});
  // A zone that was not set before is removed again, not left as an empty text. tzset makes the C
  // library take up the change.
  if (old_tz) platform::set_env("TZ", tz);
  else ::unsetenv("TZ");
  ::tzset();
}

TEST(RwkitSystemTexts, CaseConversionAndPlatformKind) {
  // The conversion works in place and touches only ASCII letters: the two bytes of the umlaut come
  // through both directions unchanged.
  std::string s = "Cardomex.SET 2theta_Ä";
  rwkit::lower_case(s);
  EXPECT_EQ(s, "cardomex.set 2theta_Ä");
  rwkit::upper_case(s);
  EXPECT_EQ(s, "CARDOMEX.SET 2THETA_Ä");
  const rwkit::PlatformKind k = rwkit::platform_kind();
  EXPECT_TRUE(k.windows_nt);
  EXPECT_FALSE(k.win32s || k.windows_95 || k.windows_98);
}
