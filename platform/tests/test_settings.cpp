// The "! comment / Key = value" settings files.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>

#include "platform/os.h"
#include "platform/settings.h"

namespace {

TEST(Settings, KeyLinesSkipCommentsAndTakeTheValueAfterTheFirstEquals) {
  const std::vector<std::string> lines = {
      "! LastDirectory = /not/this",   // a comment never counts
      "",
      "   Editor =   gedit -s  \r",
      "  Tools Defined = a=b Text= Notes",
      "LastDirectory",                 // no "=": the whole line
      "  lastdirectory = /lower",
  };
  const auto l = platform::parse_settings(lines);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0].line, 3);
  EXPECT_EQ(l[0].value, "gedit -s");
  EXPECT_EQ(l[1].value, "a=b Text= Notes");
  EXPECT_FALSE(l[2].has_value);
  EXPECT_EQ(l[2].value, "LastDirectory");
  // A key is found by its beginning and its case. With true the case is ignored and the first line
  // that fits wins, here the one without "=".
  EXPECT_EQ(platform::settings_value(l, "LastD").value_or("?"), "LastDirectory");
  EXPECT_EQ(platform::settings_value(l, "lastd").value_or("?"), "/lower");
  EXPECT_EQ(platform::settings_value(l, "LASTD", true).value_or("?"), "LastDirectory");
  EXPECT_FALSE(platform::settings_value(l, "Browser").has_value());
}

TEST(Settings, LimitsOnCharactersAndLines) {
  const std::vector<std::string> lines = {"Key = " + std::string(100, 'x'), "Other = 1"};
  // Limits of 10 characters a line and 1 line: "Key = " takes six, which leaves four x, and Other
  // is not read.
  auto l = platform::parse_settings(lines, 10, 1);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].value, "xxxx");
}

TEST(Settings, WrittenFileReadsBack) {
  const std::string path = (std::filesystem::temp_directory_path() / "telk_settings_test.set").string();
  // A file left by an earlier run must not be mistaken for the one written here.
  std::filesystem::remove(path);
  ASSERT_TRUE(platform::write_settings_file(path, {platform::settings_comment("! Last Directory Worked"),
                                                   platform::settings_key("LastDirectory", "/data/a b   "),
                                                   platform::settings_blank()}));
  std::ifstream in(path);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A key is indented by two blanks, and blanks at the end of the value are cut while those inside
  // stay.
  EXPECT_EQ(all, "! Last Directory Worked\n  LastDirectory = /data/a b\n\n");
  std::vector<platform::Settings_Line> l;
  ASSERT_TRUE(platform::read_settings_file(path, l));
  EXPECT_EQ(platform::settings_value(l, "LastD").value_or("?"), "/data/a b");
  EXPECT_FALSE(platform::read_settings_file(path + ".missing", l));
  std::filesystem::remove(path);
}

TEST(Settings, ToolbarFileOnWindowsInTheSuiteFolderElseAtTheDriveRoot) {
  // Kept so that the end of the test can restore the variable, or unset it again if it was not
  // set.
  const auto old = platform::get_env("ZANDROVI");
  unsetenv("ZANDROVI");
  EXPECT_EQ(platform::toolbar_settings_path(true), "\\kvzq.set");
  // Blanks around the folder and a backslash at its end are dropped, so one separator joins the
  // name.
  setenv("ZANDROVI", "  C:\\Suite\\ ", 1);
  EXPECT_EQ(platform::toolbar_settings_path(true), "C:\\Suite\\kvzq.set");
  setenv("ZANDROVI", "C:\\Suite", 1);
  EXPECT_EQ(platform::toolbar_settings_path(true), "C:\\Suite\\kvzq.set");
  if (old) setenv("ZANDROVI", old->c_str(), 1); else unsetenv("ZANDROVI");
}

}  // namespace
