// The kit's operating-system calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "platform/os.h"
#include "kits/wkit/wkit.h"

namespace {

namespace fs = std::filesystem;

// Checks the kit's variable, directory, file and command calls against real files in a scratch
// folder. The fixture notes the working directory and makes a folder named after the process id,
// then returns and deletes it after each test. Results are read back with slurp, which gives a
// whole file as text, or an empty string if it cannot be opened.
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class OsCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    home = platform::current_directory();
    dir = fs::temp_directory_path() / ("telk_wkit_os_calls_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    wkit::clear_error();
  }
  void TearDown() override {
    // Goes back first, because a test may have made the scratch folder the working directory.
    platform::change_directory(home);
    fs::remove_all(dir);
  }
  std::string home;
  fs::path dir;
};

TEST_F(OsCalls, VariablesDirectoriesCopyAndDelete) {
  std::string v = "old";
  ASSERT_TRUE(platform::set_env("TELK_WKIT_PROBE", "C:\\data dir"));
  EXPECT_TRUE(wkit::IOsVariable("TELK_WKIT_PROBE", v));
  EXPECT_EQ(v, "C:\\data dir");
  EXPECT_FALSE(wkit::IOsVariable("TELK_WKIT_SURELY_UNSET", v));
  // A failed lookup empties the string instead of keeping the earlier value.
  EXPECT_EQ(v, "");

  ASSERT_TRUE(wkit::IOsDirChange(dir.string()));
  // Both sides are made canonical, since the temporary path may contain symbolic links.
  EXPECT_EQ(fs::canonical(wkit::IOsDirName()), fs::canonical(dir));
  EXPECT_FALSE(wkit::IOsDirChange((dir / "missing").string()));
  EXPECT_TRUE(wkit::error_flag());
  wkit::clear_error();

  std::ofstream(dir / "a.pcr") << "COMM brucite\n";
  // Bare names resolve against dir because of the directory change above.
  ASSERT_TRUE(wkit::IOsCopyFile("a.pcr", "b.pcr"));
  EXPECT_EQ(slurp(dir / "b.pcr"), "COMM brucite\n");
  EXPECT_FALSE(wkit::IOsCopyFile("missing.pcr", "c.pcr"));
  EXPECT_FALSE(fs::exists(dir / "c.pcr"));
  ASSERT_TRUE(wkit::IOsDeleteFile("b.pcr"));
  EXPECT_FALSE(fs::exists(dir / "b.pcr"));
  EXPECT_FALSE(wkit::IOsDeleteFile("b.pcr"));
  EXPECT_NE(wkit::error_text().find("IOsDeleteFile"), std::string::npos);
}

// A stub program records its arguments one per line.
TEST_F(OsCalls, CommandsTakeArgumentVectorsWithoutAShell) {
  const fs::path stub = dir / "ovrin";
  std::ofstream(stub) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\nexit 3\n";
  fs::permissions(stub, fs::perms::owner_all);
  // Starts at -1, so the 3 checked below must come from the stub's exit code.
  int status = -1;
  // A shell would split this at the spaces and semicolon and expand the $(...); one unchanged line
  // in ovrin.args shows it arrived as a single argument.
  const std::string code = "my code; rm -rf x $(HOME).pcr";
  ASSERT_TRUE(wkit::IOsCommand({stub.string(), code}, wkit::CommandOption::Wait, &status));
  EXPECT_EQ(status, 3);
  EXPECT_EQ(slurp(dir / "ovrin.args"), code + "\n");

  EXPECT_FALSE(wkit::IOsCommand({(dir / "no-such-program").string()}, wkit::CommandOption::Wait, &status));
  EXPECT_TRUE(wkit::error_flag());
  EXPECT_FALSE(wkit::IOsCommand({}, wkit::CommandOption::None));
}

}  // namespace
