// The editor started offscreen on a copy of a fixture in a folder of its
// own, driven by the kit's script: the base of the dialog tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "editor/app/ovrin_window.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"

namespace ovrin_test {

namespace fs = std::filesystem;

// Before any window: the tests run without a display.
inline const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");

// A folder of its own (a short name: a settings line holding a path here
// is read to 80 characters) made the current one, HOME pointing into it;
// kept when the test failed.
class Folder_Test : public ::testing::Test {
 protected:
  fs::path dir, old = fs::current_path();
  std::string old_home = platform::get_env("HOME").value_or("");
  virtual const char* prefix() const { return "ovt"; }
  void SetUp() override {
    static int n = 0;
    dir = fs::temp_directory_path() / (prefix() + std::to_string(++n) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    platform::set_env("HOME", dir.string());
  }
  void TearDown() override {
    wkit::end_script();
    fs::current_path(old);
    platform::set_env("HOME", old_home);
    if (!HasFailure()) fs::remove_all(dir);
  }
  // The fixture (a path from the source folder) as <code>.pcr beside a copy
  // of the other files of its folder (its data).
  void fixture(const std::string& from, const std::string& code) {
    const fs::path src = fs::path(TELK_SOURCE_DIR) / from;
    for (const auto& e : fs::directory_iterator(src.parent_path()))
      if (e.is_regular_file() && e.path().extension() != ".pcr") fs::copy_file(e.path(), dir / e.path().filename());
    fs::copy_file(src, dir / (code + ".pcr"));
  }
  void script(const std::string& steps) {
    wkit::Script s;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(steps, s, why)) << why;
    wkit::set_script(s);
  }
};

class Editor_Test : public Folder_Test {
 protected:
  Ovrin::Editor_State E;
  void TearDown() override {
    wkit::end_script();
    Ovrin::End_Editor(E);
    Folder_Test::TearDown();
  }
  // The fixture opened by the editor.
  void start(const std::string& from, const std::string& code) {
    fixture(from, code);
    script("\n");
    ASSERT_TRUE(Ovrin::Start_Editor(E, {code + ".pcr"}));
    ASSERT_TRUE(E.Have_Model);
  }
  void followed() {
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
  }
  // Controls of the selected dialog.
  static std::string text(int field) {
    std::string t;
    wkit::WDialogGetString(field, t);
    return t;
  }
  static int integer(int field) {
    int v = -1;
    wkit::WDialogGetInteger(field, v);
    return v;
  }
  static int box(int field) {
    int v = -1;
    wkit::WDialogGetCheckBox(field, v);
    return v;
  }
  static std::string cell(int grid, int column, int row) {
    std::string t;
    wkit::WGridGetCellString(grid, column, row, t);
    return t;
  }
};

}  // namespace ovrin_test
