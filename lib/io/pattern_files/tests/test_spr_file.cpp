// The profile-intensity reader on a small hand-made file: counts, sums,
// contributions over two lines, the reflection cut and bad files.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "lib/io/pattern_files/spr_file.h"

namespace S = TELK_Spr_File;

namespace {
// Has no extension, so the tests can pass both the bare name and the full one.
const std::string kMini = std::string(TELK_TEST_DATA_DIR) + "/mini";
}

TEST(SprFile, ReadsEveryPointWithItsContributions) {
  // Passed by reference: 0 asks for no limit and comes back as the 12 reflections declared in the
  // file.
  int selected = 0;
  S::Profile_Intensity_Type p;
  S::Read_Spr_File(kMini, selected, p);  // ".spr" appended
  ASSERT_FALSE(S::Err_Spr) << S::Err_Spr_Mess;
  EXPECT_EQ(selected, 12);
  EXPECT_EQ(p.Declared_Reflections, 12);
  ASSERT_EQ(p.Npoints, 3);
  EXPECT_DOUBLE_EQ(p.Yobs_Sum, 45.0);
  EXPECT_FLOAT_EQ(p.Mean_Variance, 4.0f);
  const auto& q = p.Points[1];
  EXPECT_EQ(q.first, 1);
  EXPECT_EQ(q.last, 9);
  // nref is last - first + 1, here 9 - 1 + 1. A wrong value stops the test before contrib is
  // indexed.
  ASSERT_EQ(q.nref, 9);
  EXPECT_FLOAT_EQ(q.contrib[7], 0.8f);
  EXPECT_FLOAT_EQ(q.contrib[8], 0.9f);  // the second contribution line
  EXPECT_FLOAT_EQ(p.Points[2].x, 11.0f);
  EXPECT_FLOAT_EQ(p.Points[0].ycalc, 9.0f);
  EXPECT_TRUE(S::Spr_Cut_Mess.empty());
}

TEST(SprFile, CutsAtTheSelectedReflectionsOrTheShorterList) {
  struct Case {
    int selected, available, points;
    const char* reason;
  };
  // A point goes when its reflections reach past the limit: 9 keeps the second point, whose last
  // is 9, and 5 drops it. Zero sets no limit, and 40 is beyond the 12 declared.
  for (const Case c : {Case{9, 0, 2, "selected"}, Case{0, 11, 2, "reflection list"}, Case{5, 0, 1, "selected"},
                       Case{0, 40, 3, ""}}) {
    int selected = c.selected;
    S::Profile_Intensity_Type p;
    S::Read_Spr_File(kMini + ".spr", selected, p, c.available);
    ASSERT_FALSE(S::Err_Spr);
    EXPECT_EQ(p.Npoints, c.points) << c.selected << " " << c.available;
    if (*c.reason) {
      EXPECT_NE(S::Spr_Cut_Mess.find(c.reason), std::string::npos) << S::Spr_Cut_Mess;
    } else {
      EXPECT_TRUE(S::Spr_Cut_Mess.empty());
    }
    double sum = 0;
    // The sum must cover just the points kept, not the whole file.
    for (const auto& q : p.Points) sum += q.yobs;
    EXPECT_DOUBLE_EQ(p.Yobs_Sum, sum);
  }
}

TEST(SprFile, BadFilesNameTheFileAndTheLine) {
  int selected = 0;
  S::Profile_Intensity_Type p;
  // A marker value: a failed read must leave the caller's profile as it was, so 7 has to survive
  // each call below.
  p.Npoints = 7;
  S::Read_Spr_File("no_such_profile", selected, p);
  EXPECT_TRUE(S::Err_Spr);
  EXPECT_EQ(S::Err_Spr_Mess, " Error reading the profile intensity file: no_such_profile.spr");
  EXPECT_EQ(p.Npoints, 7);  // untouched
  std::ifstream in(kMini + ".spr");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct Bad {
    std::string from, to, what;
  };
  for (const Bad& b : {Bad{"0.9000", "  x.9y00", "line 9: contribution 9 of point 2"},
                       Bad{"     3    14    10    12", "     3    14    10", "line 10: expected N"}}) {
    std::string t = all;
    // If the data file no longer holds the text sought, find gives npos and replace throws, so the
    // case cannot pass unnoticed.
    t.replace(t.find(b.from), b.from.size(), b.to);
    const std::string f = "bad_profile.spr";
    std::ofstream(f) << t;
    S::Read_Spr_File(f, selected, p);
    EXPECT_TRUE(S::Err_Spr);
    EXPECT_NE(S::Err_Spr_Mess.find(b.what), std::string::npos) << S::Err_Spr_Mess;
    EXPECT_EQ(p.Npoints, 7);
  }
  // Cuts the file just before the third point, leaving two whole ones while three are still
  // declared.
  std::ofstream("short.spr") << all.substr(0, all.find("     3    14"));
  S::Read_Spr_File("short.spr", selected, p);
  EXPECT_NE(S::Err_Spr_Mess.find("point 3 of 3 is missing"), std::string::npos) << S::Err_Spr_Mess;
}
