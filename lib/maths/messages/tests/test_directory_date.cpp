/*
 * Checks the directory test on real paths in the temporary directory, and the stamp both on a
 * fixed time and on the running clock. The fixed time goes straight to detail::write_date_time so
 * that exact texts can be compared; the clock test can compare only the shape of the line and the
 * agreement of the two outputs.
 */
#include "lib/maths/messages/directory_date.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace TELK_Directory_Date;

TEST(DirectoryExists, RealDirectoriesWithEitherSeparator) {
  namespace fs = std::filesystem;
  const fs::path base = fs::path(::testing::TempDir()) / "telk_dir_exists";
  // create_directories accepts a directory that is already there, so remains of an interrupted run
  // do not stop the test.
  fs::create_directories(base / "sub dir");
  const std::string b = base.string();
  { std::ofstream(base / "file.txt") << "x"; }

  struct Case {
    std::string path;
    bool exists;
  } cases[] = {
      {b, true},
      {b + "/", true},
      {b + "\\", true},
      {b + "/sub dir", true},
      {b + "\\sub dir\\", true},
      {b + "/sub dir   ", true},  // trailing blanks do not count
      {b + "/file.txt", false},   // a file is not a directory
      {b + "/missing", false},
      {"", false},
      {"     ", false},
      {"/", true},
      {".", true},
  };
  // The quotes in the failure text make trailing blanks and empty paths visible.
  for (const auto& k : cases) EXPECT_EQ(Directory_Exists(k.path), k.exists) << "'" << k.path << "'";
  fs::remove_all(base);
}

// One-digit values and a millisecond of 42 show the zero padding: 7 becomes 07 and 42 becomes 042.
TEST(WriteDateTime, StampTexts) {
  platform::DateTime t;
  t.year = 2026;
  t.month = 3;
  t.day = 7;
  t.hour = 9;
  t.minute = 5;
  t.second = 4;
  t.millisecond = 42;
  std::ostringstream unit;
  std::string stamp;
  detail::write_date_time(t, &unit, &stamp, 40);
  EXPECT_EQ(unit.str(), "\n => Date: 07/03/2026  Time: 09:05:04.042\n");
  EXPECT_EQ(stamp, "#   Date: 07/03/2026  Time: 09:05:04.042");
  EXPECT_EQ(stamp.size(), 40u);

  detail::write_date_time(t, nullptr, &stamp, 20);  // a short stamp is cut
  EXPECT_EQ(stamp, "#   Date: 07/03/2026");
  detail::write_date_time(t, nullptr, &stamp, 132);  // a long one blank-padded
  EXPECT_EQ(stamp.size(), 132u);
  EXPECT_EQ(stamp.substr(0, 40), "#   Date: 07/03/2026  Time: 09:05:04.042");
  // Index 39 is the last character of the 40-character text; the other 92 are padding.
  EXPECT_EQ(stamp.find_last_not_of(' '), 39u);
}

// The two outputs differ only in their prefixes: "#   Date: " takes 10 characters, and the line
// end with " => Date: " takes 11. The 30 characters after them must be equal.
TEST(WriteDateTime, ReadsTheClock) {
  std::ostringstream unit;
  std::string stamp;
  Write_Date_Time(unit, stamp);
  // Shape of the line: '9' stands for any digit.
  std::string shape = unit.str();
  for (auto& c : shape)
    if (c >= '0' && c <= '9') c = '9';
  EXPECT_EQ(shape, "\n => Date: 99/99/9999  Time: 99:99:99.999\n");
  // One clock reading serves both.
  EXPECT_EQ(stamp.substr(10), unit.str().substr(11, 30));
  Write_Date_Time();  // neither: only reads the clock
}
