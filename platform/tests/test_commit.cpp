// The shared all-or-nothing commit: where temporary files go and what the
// next process removes, targets that are links, devices and pipes, a
// file-size limit, and a fault injected at every step of a result set.
#include "platform/os.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

#include <csignal>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> n;
  for (const auto& e : fs::directory_iterator(dir)) n.insert(e.path().filename().string());
  return n;
}

// The pid of a process that has ended.
long ended_pid() {
  const pid_t p = ::fork();
  if (p == 0) ::_exit(0);
  ::waitpid(p, nullptr, 0);
  return p;
}

// This host's part of a temporary name, read from one made elsewhere.
std::string host_tag() {
  test_support::TempDir d("telk_host");
  const platform::Temp_File t = platform::create_temp_file(d.file("x"));
  const std::string name = fs::path(t.path).filename().string();  // x.~<pid>-<host>-XXXXXX.tmp
  ::unlink(t.path.c_str());
  platform::release_temp_file(t.slot);
  const auto dash = name.find('-');
  return name.substr(dash + 1, 8);
}

struct Fault {
  explicit Fault(const std::string& spec) { platform::set_commit_faults(spec); }
  ~Fault() { platform::set_commit_faults(""); }
};

// Runs body in a child process as the user nobody; true when it exits 0.
bool as_nobody(const std::function<bool()>& body) {
  const pid_t p = ::fork();
  if (p == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(p, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// A temporary file is named after its target, this process and this host;
// the first one made in a folder removes what a process gone left there,
// and no other file.
TEST(Commit, LeftoversOfAProcessGoneAreRemovedAndNoOtherFile) {
  test_support::TempDir d;
  const std::string host = host_tag(), gone = std::to_string(ended_pid());
  const std::string alive = std::to_string(::getppid());
  const std::string other_host = host == "00000000" ? "11111111" : "00000000";
  put(d.file("c.out"), "in place\n");
  const std::vector<std::pair<std::string, bool>> files{
      {"c.out.~" + gone + "-" + host + "-Ab12Cd.tmp", false},       // left by a killed run
      {"c.dis.~" + gone + "-" + host + "-x9YZ0q.tmp", false},
      {"c.out.~" + gone + "-" + host + "-Ab12Cd.old", false},       // equals the file in place
      {"c.out.~" + gone + "-" + host + "-Qr56St.old", true},        // the only copy of an earlier c.out
      {"c.out.~" + alive + "-" + host + "-Ab12Cd.tmp", true},       // a run still going
      {"c.out.~" + gone + "-" + other_host + "-Ab12Cd.tmp", true},  // another host's
      {"c.out.tmp", true},                                          // a user's names
      {"c.pcr.40XNgE", true},
      {"c.out.~" + gone + "-" + host + "-Ab1.tmp", true},
      {"notes.~" + gone + "-" + host + "-Ab12Cd.txt", true},
  };
  for (const auto& [name, stays] : files) put(d.file(name), name.find("Ab12Cd.old") != std::string::npos ? "in place\n" : "x\n");
  std::string why;
  ASSERT_TRUE(platform::replace_file(d.file("c.sum"), "new\n", &why)) << why;
  for (const auto& [name, stays] : files) EXPECT_EQ(fs::exists(d.file(name)), stays) << name;
  EXPECT_EQ(slurp(d.file("c.sum")), "new\n");
  EXPECT_EQ(slurp(d.file("c.out")), "in place\n");
  // The temporary file of this process: beside the target, of that form.
  const platform::Temp_File t = platform::create_temp_file(d.file("c.prf"));
  const std::string name = fs::path(t.path).filename().string();
  EXPECT_EQ(name.rfind("c.prf.~" + std::to_string(::getpid()) + "-" + host + "-", 0), 0u) << name;
  EXPECT_EQ(name.size(), std::string("c.prf.~-12345678-XXXXXX.tmp").size() + std::to_string(::getpid()).size());
  ::unlink(t.path.c_str());
  platform::release_temp_file(t.slot);
}

// A device or a pipe in place of a result is written into, not replaced by
// a plain file; a pipe no program reads, or a device that refuses the
// bytes, fails the commit and leaves the other files of the set.
TEST(Commit, DevicesAndPipesAreWrittenIntoInPlace) {
  test_support::TempDir d;
  ASSERT_EQ(::mkfifo((d.file("c.prf")).c_str(), 0644), 0);
  // A program reading the pipe (what it is sent fits in the pipe's buffer).
  const int reader = ::open((d.file("c.prf")).c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string err;
  EXPECT_TRUE(platform::replace_file(d.file("c.prf"), "profile\n", &err)) << err;
  char buf[64] = {};
  EXPECT_EQ(::read(reader, buf, sizeof buf), 8);
  ::close(reader);
  EXPECT_EQ(std::string(buf), "profile\n");
  EXPECT_TRUE(fs::is_fifo(d.file("c.prf")));
  // No reader: refused at once, in a set of two files.
  put(d.file("c.sum"), "old sum\n");
  platform::begin_result_set();
  ASSERT_TRUE(platform::replace_file(d.file("c.sum"), "new sum\n"));
  ASSERT_TRUE(platform::replace_file(d.file("c.prf"), "profile\n"));
  EXPECT_FALSE(platform::commit_result_set({}, &err));
  EXPECT_NE(err.find("no program reads that pipe"), std::string::npos) << err;
  EXPECT_EQ(slurp(d.file("c.sum")), "old sum\n");
  EXPECT_TRUE(fs::is_fifo(d.file("c.prf")));
  EXPECT_EQ(names_in(d.path.string()), (std::set<std::string>{"c.prf", "c.sum"}));
  if (::geteuid() != 0) GTEST_SKIP() << "device nodes need root";
  // The system's null and full devices, made here.
  ASSERT_EQ(::mknod((d.file("null")).c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_EQ(::mknod((d.file("full")).c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  platform::begin_result_set();
  ASSERT_TRUE(platform::replace_file(d.file("c.sum"), "new sum\n"));
  ASSERT_TRUE(platform::replace_file(d.file("null"), "listing\n"));
  // Its bytes wait in the system's temporary folder, not in the device's.
  EXPECT_EQ(platform::result_set_temp(d.file("null")).rfind((fs::temp_directory_path() / "null.~").string(), 0), 0u)
      << platform::result_set_temp(d.file("null"));
  EXPECT_TRUE(platform::commit_result_set({}, &err)) << err;
  EXPECT_EQ(slurp(d.file("c.sum")), "new sum\n");
  EXPECT_TRUE(fs::is_character_file(d.file("null")));
  platform::begin_result_set();
  ASSERT_TRUE(platform::replace_file(d.file("c.sum"), "newer sum\n"));
  ASSERT_TRUE(platform::replace_file(d.file("full"), "listing\n"));
  EXPECT_FALSE(platform::commit_result_set({}, &err));
  EXPECT_NE(err.find("full"), std::string::npos) << err;
  EXPECT_EQ(slurp(d.file("c.sum")), "new sum\n");
  EXPECT_TRUE(fs::is_character_file(d.file("full")));
  EXPECT_EQ(names_in(d.path.string()), (std::set<std::string>{"c.prf", "c.sum", "full", "null"}));
}

// A symbolic link is written through to the file it names (its temporary
// file beside that one); a file with other names is replaced, and the note
// names it.
TEST(Commit, LinksAreWrittenThroughAndABrokenHardLinkIsNamed) {
  test_support::TempDir d;
  fs::create_directories(d.file("shared"));
  put(d.file("shared/c.pcr"), "old\n");
  fs::create_symlink("shared/c.pcr", d.file("c.pcr"));
  fs::create_symlink("c.pcr", d.file("again.pcr"));  // a link to the link
  fs::create_symlink("shared/new.pcr", d.file("new.pcr"));  // names a file not there yet
  for (const char* name : {"c.pcr", "again.pcr", "new.pcr"}) {
    std::string err;
    ASSERT_TRUE(platform::replace_file(d.file(name), std::string("via ") + name + "\n", &err)) << err;
    EXPECT_TRUE(fs::is_symlink(d.file(name))) << name;
  }
  EXPECT_EQ(slurp(d.file("shared/c.pcr")), "via again.pcr\n");
  EXPECT_EQ(slurp(d.file("shared/new.pcr")), "via new.pcr\n");
  EXPECT_EQ(names_in(d.file("shared")), (std::set<std::string>{"c.pcr", "new.pcr"}));
  EXPECT_EQ(names_in(d.path.string()), (std::set<std::string>{"again.pcr", "c.pcr", "new.pcr", "shared"}));

  put(d.file("c.out"), "old\n");
  fs::create_hard_link(d.file("c.out"), d.file("kept.out"));
  platform::take_commit_notes();
  ASSERT_TRUE(platform::replace_file(d.file("c.out"), "new\n"));
  EXPECT_EQ(slurp(d.file("c.out")), "new\n");
  EXPECT_EQ(slurp(d.file("kept.out")), "old\n");
  const std::vector<std::string> notes = platform::take_commit_notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find(d.file("c.out")), std::string::npos) << notes[0];
  EXPECT_NE(notes[0].find("hard links"), std::string::npos) << notes[0];
  EXPECT_TRUE(platform::take_commit_notes().empty());
}

// A write past the file-size limit is a write error (no SIGXFSZ): a false
// return that says so, and the earlier file kept.
TEST(Commit, AFileSizeLimitIsAWriteError) {
  test_support::TempDir d;
  put(d.file("c.out"), "old\n");
  EXPECT_EXIT(
      {
        ::signal(SIGXFSZ, SIG_DFL);
        struct rlimit lim;
        lim.rlim_cur = lim.rlim_max = 4096;
        ::setrlimit(RLIMIT_FSIZE, &lim);
        std::string err;
        const bool ok = platform::replace_file(d.file("c.out"), std::string(20000, 'x'), &err);
        std::exit(!ok && err.find("the file-size limit of 4096 bytes is reached") != std::string::npos ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(slurp(d.file("c.out")), "old\n");
  EXPECT_EQ(names_in(d.path.string()), std::set<std::string>{"c.out"});
}

// A fault at any step of a commit: false with the step's reason, every
// earlier file as it was and no file left of the commit; a failed link
// alone is met with a copy.  A put-back that fails names where the
// earlier content stays.
TEST(Commit, AFaultAtEveryStepLeavesTheEarlierSet) {
  struct Case {
    const char* fault;
    bool commits;
    const char* says;
  };
  const Case cases[] = {
      {"create:2", false, "cannot write"},
      {"sync:2", false, "saved to disk"},
      {"link", true, ""},
      {"link:2,copy", false, "no copy of the earlier file"},
      {"rename:1", false, "cannot replace"},
      {"rename:3", false, "cannot replace"},
      {"dirsync", false, "folder cannot be saved"},
  };
  for (const Case& c : cases) {
    test_support::TempDir d;
    put(d.file("a.txt"), "old a\n");
    put(d.file("b.txt"), "old b\n");
    std::string err;
    bool ok;
    {
      const Fault fault(c.fault);
      platform::begin_result_set();
      for (const char* f : {"a.txt", "b.txt", "c.txt"}) platform::replace_file(d.file(f), std::string("new ") + f + "\n");
      ok = platform::commit_result_set({d.file("b.txt")}, &err);
    }
    EXPECT_EQ(ok, c.commits) << c.fault << ": " << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.fault << ": " << err;
    if (c.commits) {
      for (const char* f : {"a.txt", "b.txt", "c.txt"}) EXPECT_EQ(slurp(d.file(f)), std::string("new ") + f + "\n") << c.fault;
      EXPECT_EQ(names_in(d.path.string()), (std::set<std::string>{"a.txt", "b.txt", "c.txt"})) << c.fault;
    } else {
      EXPECT_EQ(slurp(d.file("a.txt")), "old a\n") << c.fault;
      EXPECT_EQ(slurp(d.file("b.txt")), "old b\n") << c.fault;
      EXPECT_EQ(names_in(d.path.string()), (std::set<std::string>{"a.txt", "b.txt"})) << c.fault;
    }
  }
  // The third rename fails and a.txt, renamed first, cannot be put back.
  test_support::TempDir d;
  put(d.file("a.txt"), "old a\n");
  put(d.file("b.txt"), "old b\n");
  std::string err;
  {
    const Fault fault("rename:3,restore:2");
    platform::begin_result_set();
    for (const char* f : {"a.txt", "b.txt", "c.txt"}) platform::replace_file(d.file(f), std::string("new ") + f + "\n");
    EXPECT_FALSE(platform::commit_result_set({d.file("b.txt")}, &err));
  }
  const auto at = err.find("its earlier content is in '");
  ASSERT_NE(at, std::string::npos) << err;
  const std::string kept = err.substr(at + 27, err.find('\'', at + 27) - at - 27);
  EXPECT_EQ(slurp(kept), "old a\n") << err;
  EXPECT_NE(err.find("'" + (d.file("a.txt")) + "' cannot be put back"), std::string::npos) << err;
  EXPECT_EQ(slurp(d.file("b.txt")), "old b\n");
  EXPECT_FALSE(fs::exists(d.file("c.txt")));
}

// The single-file commit takes the same steps.
TEST(Commit, AFaultInASingleFileCommitKeepsTheFile) {
  for (const char* step : {"sync", "rename", "dirsync", "create"}) {
    test_support::TempDir d;
    put(d.file("c.pcr"), "old\n");
    std::string err;
    {
      const Fault fault(step);
      EXPECT_FALSE(platform::replace_file(d.file("c.pcr"), "new\n", &err)) << step;
    }
    EXPECT_FALSE(err.empty()) << step;
    EXPECT_EQ(slurp(d.file("c.pcr")), "old\n") << step;
    EXPECT_EQ(names_in(d.path.string()), std::set<std::string>{"c.pcr"}) << step;
  }
}

// Steps that fail for real, not by a fault asked for: a rename refused in a
// folder with the sticky bit (the second file of the set is another user's),
// and a folder that cannot be opened to be saved to disk (no read right).
TEST(Commit, ARealFailureOfARenameOrAFolderSaveLeavesTheEarlierSet) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
  test_support::TempDir d;
  fs::permissions(d.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  const std::string sticky = d.file("sticky"), closed = d.file("closed");
  fs::create_directories(sticky);
  fs::create_directories(closed);
  ::chmod(sticky.c_str(), 01777);
  ::chmod(closed.c_str(), 0333);
  put(sticky + "/a.txt", "old a\n");
  put(sticky + "/b.txt", "old b\n");  // root's
  put(closed + "/c.txt", "old c\n");
  for (const std::string& f : {sticky + "/a.txt", closed + "/c.txt"}) ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0);
  EXPECT_TRUE(as_nobody([&] {
    std::string err;
    platform::begin_result_set();
    for (const char* f : {"/a.txt", "/b.txt"}) platform::replace_file(sticky + f, "new\n");
    const bool ok = platform::commit_result_set({sticky + "/b.txt"}, &err);
    std::cerr << err << "\n";
    return !ok && err.find("'" + sticky + "/b.txt': " + std::strerror(EPERM)) != std::string::npos;
  }));
  EXPECT_EQ(slurp(sticky + "/a.txt"), "old a\n");
  EXPECT_EQ(slurp(sticky + "/b.txt"), "old b\n");
  EXPECT_EQ(names_in(sticky), (std::set<std::string>{"a.txt", "b.txt"}));
  EXPECT_TRUE(as_nobody([&] {
    std::string err;
    const bool ok = platform::replace_file(closed + "/c.txt", "new\n", &err);
    std::cerr << err << "\n";
    return !ok && err.find("folder cannot be saved to disk: " + std::string(std::strerror(EACCES))) != std::string::npos;
  }));
  EXPECT_EQ(slurp(closed + "/c.txt"), "old c\n");
  EXPECT_EQ(names_in(closed), std::set<std::string>{"c.txt"});
}
