// The fixture of cardomex's tests in a folder of their own: the kit started,
// a fresh folder made current (removed afterwards), the kit's script steps
// answering boxes, selectors and dialogs in turn, and a program state as the
// start-up makes it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "plot-classic/shell/cardomex.h"

namespace cardomex_tests {

namespace fs = std::filesystem;

// Every test runs offscreen, without an installed program's folder or a
// script of the kit from the environment.
inline const bool offscreen_run = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("CARDOMEX");
  unsetenv("CARDOMEX_SCRIPT");
  return true;
}();

inline std::string file_text(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Closes every window of the kit, the main window first: what one test
// leaves open, the next would find (the kit numbers its windows from 1 and
// a test process opens far fewer than this).
inline void close_every_window() {
  if (const int main = rwkit::main_window()) rwkit::destroy_window(main);
  for (int w = 1; w < 10000; ++w)
    if (rwkit::window_exists(w)) rwkit::destroy_window(w);
}

class Session_Folder : public ::testing::Test {
 protected:
  fs::path dir, home;
  // The folder PREFIX<pid>_<test> with SUBFOLDER in it, made current; the
  // settings file written there unless SETTINGS is empty.
  void open_folder(const std::string& prefix, const std::string& settings = "[OPTIONS]\nwrite_log_file = y\n",
                   const std::string& subfolder = {}) {
    ASSERT_TRUE(rwkit::initialise_kit());
    home = fs::current_path();
    dir = fs::temp_directory_path() /
          (prefix + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(subfolder.empty() ? dir : dir / subfolder);
    if (!settings.empty()) std::ofstream(dir / "cardomex.set") << settings;
    fs::current_path(dir);
  }
  void TearDown() override {
    done();
    fs::current_path(home);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // The steps, with a last box that checks that every one was taken.
  void script(const std::string& steps) {
    done();
    wkit::Script s;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(steps + "box 1 end of the steps\n", s, why)) << why;
    wkit::set_script(s);
  }
  void done() {
    if (!wkit::scripted()) return;
    rwkit::message_box("end of the steps", "test");
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
  }
  // A state of a command-file run in the folder, its settings read when it has any.
  cardomex::Cardomex run() {
    cardomex::Cardomex c;
    c.command_file_mode = true;
    c.program_directory = dir.string() + "/";
    c.working_directory = dir.string() + "/";
    const bool settings = fs::exists(dir / "cardomex.set");
    if (settings) c.settings_file_name = (dir / "cardomex.set").string();
    cardomex::allocate_arrays(c);
    cardomex::init_param(c);
    c.program_directory = dir.string() + "/";  // as CARDOMEX would give it
    if (settings) cardomex::read_cardomex_set(c, false);
    cardomex::definition_couleurs(c);
    return c;
  }
  std::string log() { return file_text(dir / "cardomex.log"); }
};

}  // namespace cardomex_tests
