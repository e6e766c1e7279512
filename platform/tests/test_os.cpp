/*
 * Exercises the operating system layer against the real system: environment, files and folders,
 * clocks, child processes, path splitting, option checks and the busy hook. The file tests work in
 * a temporary folder and read the outcome back from disk, so that both content and stray files are
 * checked. Failure cases mostly look for the offending name in the error text. The working
 * directory and the busy hook belong to the whole process, so the tests that change them put them
 * back at the end.
 */
#include "platform/os.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <stdlib.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, which the detached start test relies on
// while it polls. Binary mode keeps "\r\n" as it is on disk.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Counts the direct entries only, not those of subfolders.
std::size_t entries(const std::string& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

}  // namespace

TEST(PlatformEnv, SetThenGet) {
  EXPECT_TRUE(platform::set_env("TELK_PLATFORM_TEST_VAR", "a b=c"));
  EXPECT_EQ(platform::get_env("TELK_PLATFORM_TEST_VAR"), "a b=c");
  EXPECT_FALSE(platform::get_env("TELK_PLATFORM_TEST_UNSET_VAR").has_value());
  std::string err;
  // A name cannot hold "=", since that character ends the name in the environment.
  EXPECT_FALSE(platform::set_env("BAD=NAME", "x", &err));
  EXPECT_NE(err.find("BAD=NAME"), std::string::npos);
}

TEST(PlatformFiles, DirectoriesAndExistence) {
  test_support::TempDir d;
  const std::string sub = d.file("a/b/c");
  EXPECT_FALSE(platform::directory_exists(sub));
  // The parents a and a/b are made along with c.
  EXPECT_TRUE(platform::make_directory(sub));
  EXPECT_TRUE(platform::make_directory(sub));  // already there
  EXPECT_TRUE(platform::directory_exists(sub));
  EXPECT_FALSE(platform::file_exists(sub));

  ASSERT_TRUE(platform::replace_file(d.file("f.txt"), "x\n"));
  EXPECT_TRUE(platform::file_exists(d.file("f.txt")));
  EXPECT_FALSE(platform::directory_exists(d.file("f.txt")));
  std::string err;
  EXPECT_FALSE(platform::make_directory(d.file("f.txt"), &err));  // a file is in the way
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(platform::file_exists(""));
  EXPECT_FALSE(platform::directory_exists(""));

  // Kept so that the process can leave the temporary folder again before the test ends.
  const std::string here = platform::current_directory();
  ASSERT_TRUE(platform::change_directory(sub));
  // Both sides are made canonical, as the temporary path may run through a symbolic link.
  EXPECT_EQ(fs::canonical(platform::current_directory()), fs::canonical(sub));
  ASSERT_TRUE(platform::change_directory(here));
  EXPECT_FALSE(platform::change_directory(d.file("missing"), &err));
  EXPECT_NE(err.find("missing"), std::string::npos);
}

TEST(PlatformFiles, FilesWithAnExtension) {
  test_support::TempDir d;
  // Written out of order and with near misses: the result is sorted, the case must match, and only
  // the end of the name counts, so c.PRF and e.prf.bak are left out.
  for (const char* n : {"b.prf", "a.prf", "c.PRF", "d.xrf", "e.prf.bak"}) ASSERT_TRUE(platform::replace_file(d.file(n), "x\n"));
  // A directory is not listed, even when its name fits.
  ASSERT_TRUE(platform::make_directory(d.file("dir.prf")));
  EXPECT_EQ(platform::files_with_extension(d.path.string(), ".prf"), (std::vector<std::string>{"a.prf", "b.prf"}));
  EXPECT_EQ(platform::files_with_extension(d.path.string(), ".xrf"), (std::vector<std::string>{"d.xrf"}));
  EXPECT_TRUE(platform::files_with_extension(d.file("missing"), ".prf").empty());
}

TEST(PlatformFiles, TextFileFaults) {
  test_support::TempDir d;
  // Pairs of file content and expected fault, where an empty fault means text. The explicit length
  // keeps what follows the zero byte, and "\x7f" is split from "ELF" because the E would be read
  // as one more hex digit. In that last case 0x7f at offset 0 passes, and the byte 2 at offset 4
  // is the first one reported.
  const std::pair<std::string, std::string> cases[] = {
      {"TITLE t\r\nSPGR P 1\n\f\x1a", ""},
      {"caf\xc3\xa9 \xe9\n", ""},  // letters beyond ASCII are text
      {"", "is empty"},
      {" \n\t\r\n", "is empty"},
      {std::string("SPGR\0P 1\n", 10), "is not a text file (byte 0 at offset 4)"},
      {"\x7f" "ELF\x02\x01", "is not a text file (byte 2 at offset 4)"},
  };
  for (const auto& [text, fault] : cases) {
    ASSERT_TRUE(platform::replace_file(d.file("f"), text));
    EXPECT_EQ(platform::text_file_fault(d.file("f")), fault) << text;
  }
  EXPECT_EQ(platform::text_file_fault(d.file("missing")), "cannot be read");
}

TEST(PlatformFiles, CopyAndDelete) {
  test_support::TempDir d;
  // With the tail this makes 200005 bytes, so a copy cut short or one that translates line ends
  // would show.
  std::string data(200000, 'q');
  data += "\r\nend";
  ASSERT_TRUE(platform::replace_file(d.file("src"), data));
  ASSERT_TRUE(platform::replace_file(d.file("dst"), "old"));
  ASSERT_TRUE(platform::copy_file(d.file("src"), d.file("dst")));
  EXPECT_EQ(slurp(d.file("dst")), data);
  EXPECT_EQ(entries(d.path.string()), 2u);  // no temporary file left over

  std::string err;
  EXPECT_FALSE(platform::copy_file(d.file("none"), d.file("dst"), &err));
  EXPECT_NE(err.find("none"), std::string::npos);
  // The failed copy has not touched the old target.
  EXPECT_EQ(slurp(d.file("dst")), data);

  EXPECT_TRUE(platform::delete_file(d.file("dst")));
  EXPECT_FALSE(platform::file_exists(d.file("dst")));
  // Deleting a file that is already gone counts as a failure.
  EXPECT_FALSE(platform::delete_file(d.file("dst"), &err));
}

TEST(PlatformFiles, ReplaceFileIsAllOrNothing) {
  test_support::TempDir d;
  const std::string f = d.file("result.pcr");
  ASSERT_TRUE(platform::replace_file(f, "first\n"));
  ::chmod(f.c_str(), 0640);

  // A writer that fails half-way leaves the old file whole and no temporary.
  std::string err;
  EXPECT_FALSE(platform::replace_file(
      f, [](std::ostream& out) { out << "half"; return false; }, &err));
  EXPECT_EQ(slurp(f), "first\n");
  EXPECT_EQ(entries(d.path.string()), 1u);
  EXPECT_FALSE(err.empty());

  // The stream converts to true only if the write went well, and that is the writer's verdict.
  EXPECT_TRUE(platform::replace_file(f, [](std::ostream& out) { return bool(out << "second\n"); }));
  EXPECT_EQ(slurp(f), "second\n");
  // The new content keeps the 0640 mode set above on the old file.
  EXPECT_EQ(fs::status(f).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  EXPECT_FALSE(platform::replace_file(d.file("no/such/dir/file"), "x", &err));
  EXPECT_NE(err.find("no/such/dir/file"), std::string::npos);
}

TEST(PlatformTime, DateTimeAndCpuTime) {
  auto t = platform::local_date_time();
  EXPECT_GE(t.year, 2020);
  EXPECT_TRUE(t.month >= 1 && t.month <= 12);
  EXPECT_TRUE(t.day >= 1 && t.day <= 31);
  EXPECT_TRUE(t.hour >= 0 && t.hour <= 23);
  EXPECT_TRUE(t.minute >= 0 && t.minute <= 59);
  EXPECT_TRUE(t.second >= 0 && t.second <= 59);
  EXPECT_TRUE(t.millisecond >= 0 && t.millisecond <= 999);

  double c0 = platform::cpu_time();
  // volatile keeps the compiler from dropping the loop, whose only purpose is to use up CPU time.
  volatile double s = 0;
  for (int i = 0; i < 20000000; ++i) s = s + i * 1e-9;
  EXPECT_GT(platform::cpu_time(), c0);
}

TEST(PlatformRun, ExitStatus) {
  auto r = platform::run_program({"/bin/true"});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.exit_status, 0);
  r = platform::run_program({"/bin/false"});
  // ok tells that the program could be run; whether it succeeded is in exit_status alone.
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.exit_status, 1);
  r = platform::run_program({"sh", "-c", "exit 7"});  // looked up on PATH
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.exit_status, 7);
  r = platform::run_program({"sh", "-c", "kill -9 $$"});
  EXPECT_TRUE(r.ok);
  // A child ended by signal n is reported as 128 + n, here 137, and the signal is named in error
  // although ok is true.
  EXPECT_EQ(r.exit_status, 128 + 9);
  EXPECT_NE(r.error.find("signal 9"), std::string::npos);
}

TEST(PlatformRun, ArgumentsReachTheChildUnchanged) {
  test_support::TempDir d;
  // Each of these would come out changed if a shell read the command line: split, unquoted,
  // expanded or lost.
  const std::vector<std::string> args = {"two words", "it's \"quoted\"", "$HOME; rm -rf x", "", "*"};
  // After "sh -c script" the next argument becomes $0, here the output file, and the rest become
  // "$@". The brackets make an empty or split argument visible.
  std::vector<std::string> argv = {"/bin/sh", "-c", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$0\"",
                                   d.file("out")};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = platform::run_program(argv);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.exit_status, 0);
  std::string expected;
  for (const auto& a : args) expected += "[" + a + "]\n";
  EXPECT_EQ(slurp(d.file("out")), expected);
}

TEST(PlatformRun, MissingProgramIsAClearError) {
  // The first name is searched on PATH, the second is a path of its own.
  for (const char* prog : {"telk-no-such-program", "/no/such/dir/prog"}) {
    auto r = platform::run_program({prog, "x"});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(prog), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("No such file"), std::string::npos) << r.error;
    // A detached start must notice the missing program before it returns, not leave it to the
    // child.
    r = platform::start_program({prog});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(prog), std::string::npos) << r.error;
  }
  EXPECT_FALSE(platform::run_program({}).ok);
  EXPECT_FALSE(platform::start_program({}).ok);
}

TEST(PlatformRun, DetachedStartReturnsBeforeTheProgramEnds) {
  test_support::TempDir d;
  const std::string flag = d.file("done");
  // The child sleeps for a second before it writes, so the flag must still be missing right after
  // the start.
  auto r = platform::start_program({"/bin/sh", "-c", "sleep 1; echo done > \"$0\"", flag});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_FALSE(platform::file_exists(flag));
  // At most 200 waits of 50 ms, 10 s in all. The content is compared because the shell creates the
  // file before echo fills it.
  for (int i = 0; i < 200 && slurp(flag) != "done\n"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(slurp(flag), "done\n");
}

TEST(PlatformFiles, SplitPathTakesThisPlatformsSeparatorAndCutsTheNameOnly) {
  struct Case {
    const char *path, *folder, *name, *stem;
  };
  // The stem is cut at the first dot of the name, never at one in the folder: run.d/fe.sat.bak
  // gives run.d/fe. A leading dot leaves nothing, so .hidden has an empty stem. Outside Windows a
  // backslash is an ordinary character, which makes a.b\fe.sat a single name cut to a.
  for (const Case& c : {Case{"/home/u/data.v2/fe.sat", "/home/u/data.v2/", "fe.sat", "/home/u/data.v2/fe"},
                        Case{"run.d/fe.sat.bak", "run.d/", "fe.sat.bak", "run.d/fe"},
                        Case{"data.v2/noext", "data.v2/", "noext", "data.v2/noext"},
                        Case{"fe.sat", "", "fe.sat", "fe"}, Case{".hidden", "", ".hidden", ""},
#ifndef _WIN32
                        Case{"a.b\\fe.sat", "", "a.b\\fe.sat", "a"},
#endif
                        Case{"dir/", "dir/", "", "dir/"}}) {
    const platform::PathSplit p = platform::split_path(c.path);
    EXPECT_EQ(p.folder, c.folder) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
    EXPECT_EQ(platform::path_before_first_dot(c.path), c.stem) << c.path;
  }
}

TEST(PlatformFiles, NamePartsTakeTheLastSeparatorAndDot) {
  struct Case {
    const char *path, *name, *folder, *stem, *ext;
  };
  // These functions take a backslash as a separator with no regard to the platform, and cut at the
  // last dot: a.b.tkr gives the stem a.b and the extension .tkr.
  for (const Case& c : {Case{"x.cif_files/abc.cif", "abc.cif", "x.cif_files/", "abc", ".cif"},
                        Case{"data\\v2\\a.b.tkr", "a.b.tkr", "data\\v2\\", "a.b", ".tkr"},
                        Case{"plain", "plain", "", "plain", ""}, Case{"dir.d/", "", "dir.d/", "", ""}}) {
    EXPECT_EQ(platform::file_name_part(c.path), c.name) << c.path;
    EXPECT_EQ(platform::folder_part(c.path), c.folder) << c.path;
    EXPECT_EQ(platform::file_stem(c.path), c.stem) << c.path;
    EXPECT_EQ(platform::file_extension(c.path), c.ext) << c.path;
  }
}

TEST(PlatformCommandLine, UnknownOptionIsTheFirstDashArgumentThatIsNeitherANumberNorAnOption) {
  struct Case {
    std::vector<std::string> args, options;
    const char* unknown;
  };
  // -1 and -.5 pass as numbers, while a lone "-" does not. An empty result means that nothing was
  // unknown.
  for (const Case& c : {Case{{"fe", "-1", "-.5"}, {}, ""}, Case{{"--help"}, {}, "--help"},
                        Case{{"-b", "x", "-q"}, {"-b"}, "-q"}, Case{{"-"}, {}, "-"}, Case{{}, {}, ""}})
    EXPECT_EQ(platform::unknown_option(c.args, c.options), c.unknown);
  EXPECT_EQ(platform::unknown_option_line("kirenza", "--help"), "kirenza: unknown option --help");
}

// The busy hook: on its own thread only, at most once an interval, never
// inside itself, and served while a program is waited for.
TEST(PlatformBusy, HookRunsOnItsThreadAtItsIntervalAndDuringAWait) {
  int calls = 0, nested = 0;
  platform::set_busy_hook([&] {
    ++calls;
    platform::busy_point();  // a busy point inside the hook does not call it again
    for (int i = 0; i < 64; ++i) platform::busy_point();
    // Counts the calls that ran to their end; equal to calls if none was entered from inside
    // another.
    ++nested;
  }, 20);
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(210)) platform::busy_point();
  EXPECT_GE(calls, 2);
  EXPECT_LE(calls, 11);  // 210 ms at one call per 20 ms at most
  EXPECT_EQ(nested, calls);
  // another thread's busy points leave the hook alone
  const int before = calls;
  std::thread other([] {
    const auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(100)) platform::busy_point();
  });
  // Joined before calls is read, since calls is a plain int.
  other.join();
  EXPECT_EQ(calls, before);
  // waiting for a program serves the hook
  const platform::RunResult r = platform::run_program({"sleep", "0.3"});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.exit_status, 0);
  // 0.3 s leaves room for about 15 calls at 20 ms, so 3 is a loose bound for a busy machine.
  EXPECT_GE(calls - before, 3);
  // The hook refers to locals of this test, so it must be gone before they are.
  platform::clear_busy_hook();
  const int after = calls;
  for (int i = 0; i < 10000; ++i) platform::busy_point();
  EXPECT_EQ(calls, after);
}
