/*
 * Checks the starting background of a pattern on small synthetic grids: interpolated points, a
 * cosine series, values read from a .bac file, and extra profiles added on top. The tests fill the
 * pattern record by hand, call Prelim_Setup and compare the curve in BK, the codes or the listing
 * text. Nba and Nba_Sign together choose the kind of background. Glb holds the point heights from
 * index 13 and the profile coefficients from index 290, so the two ranges must not run into one
 * another. Profiles have to be read before Starting_Background can add them.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "main/setup/preliminary.h"
#include "main/setup/tests/setup_fixture.h"

namespace {

using namespace setup_test;
using Run_Model::Control_File_Model;

// Sets up a point background, with positions in Bkpos_Points and heights in Glb. Give it two or
// more pairs: a count of 1 with a positive sign selects a background file instead. Heights from an
// earlier, longer list stay in Glb beyond Nba.
void points(Run_Model::Pattern_Record& p, std::vector<std::pair<float, float>> pts) {
  p.Nba = static_cast<int>(pts.size());
  p.Nba_Sign = 1;
  p.Bkpos_Points.clear();
  for (std::size_t j = 0; j < pts.size(); ++j) {
    p.Bkpos_Points.push_back(pts[j].first);
    p.Glb[13 + j] = pts[j].second;  // entry 13 + point
  }
}

TEST(StartingBackground, LinearInterpolationWithTheAppendedEndPoint) {
  Control_File_Model m;
  auto& p = m.Pattern(1);
  grid(p, 10.0f, 0.5f, 161);  // 10 to 90
  points(p, {{20.0f, 100.0f}, {80.0f, 200.0f}});
  ASSERT_TRUE(Prelim_Setup::Starting_Background(m, 1));
  // The grid runs past the points on both sides, and there the nearest height is held. Between
  // them the line is straight: 50 degrees is halfway from 20 to 80, so 100 + 100 * 30 / 60 = 150.
  EXPECT_FLOAT_EQ(p.BK[0], 100.0f);
  EXPECT_FLOAT_EQ(p.BK[20], 100.0f);   // 20 degrees
  EXPECT_FLOAT_EQ(p.BK[80], 150.0f);   // 50 degrees
  EXPECT_FLOAT_EQ(p.BK[150], 200.0f);  // 85 degrees
  EXPECT_FLOAT_EQ(p.BK[160], p.BK[159]);
  EXPECT_EQ(p.Bkpos_Points.size(), 2u);  // the end point stays out of the model

  // Two points closer than 1e-4: a flat segment.
  points(p, {{20.0f, 100.0f}, {50.0f, 300.0f}, {50.00005f, 100.0f}, {80.0f, 100.0f}});
  ASSERT_TRUE(Prelim_Setup::Starting_Background(m, 1));
  // Index 79 is the last grid point before the narrow segment, so it still lies on the rising one:
  // 100 + 200 * 29.5 / 30 = 296.6667.
  EXPECT_NEAR(p.BK[79], 296.6667f, 1e-3f);  // 49.5 degrees
}

TEST(StartingBackground, AFullPointListLeavesTheProfileSlotsAlone) {
  Control_File_Model m;
  auto& p = m.Pattern(1);
  grid(p, 10.0f, 0.05f, 1601);
  std::vector<std::pair<float, float>> pts;
  // Uses the full IBACP positions, so the end point appended for interpolation comes on top of a
  // full list. Equal heights make the expected curve 50 everywhere.
  for (int j = 0; j < Run_Model::IBACP; ++j) pts.emplace_back(10.0f + 0.25f * static_cast<float>(j), 50.0f);
  points(p, pts);
  p.Glb[290] = 0.75f;  // entry 291, the first additional-profile coefficient
  ASSERT_TRUE(Prelim_Setup::Starting_Background(m, 1));
  EXPECT_FLOAT_EQ(p.Glb[290], 0.75f);
  EXPECT_FLOAT_EQ(p.BK[1600], 50.0f);
}

TEST(StartingBackground, OnePointPatternAndConstantCosineSeries) {
  Control_File_Model m;
  auto& p = m.Pattern(1);
  grid(p, 10.0f, 0.05f, 1);
  // The single grid point, 10 degrees, lies between the two positions. The check is just that the
  // call succeeds without a second grid point.
  points(p, {{5.0f, 100.0f}, {80.0f, 200.0f}});
  EXPECT_TRUE(Prelim_Setup::Starting_Background(m, 1));
  grid(p, 10.0f, 0.05f, 100);
  p.Nba = 4;
  // The negative sign selects the cosine series, here with four coefficients. Since the constant
  // term alone is nonzero, the result is 10 at every grid point.
  p.Nba_Sign = -1;
  p.Glb.fill(0.0f);
  p.Glb[13] = 10.0f;
  ASSERT_TRUE(Prelim_Setup::Starting_Background(m, 1));
  for (float b : p.BK) EXPECT_FLOAT_EQ(b, 10.0f);
}

TEST(BackgroundReport, PointsTableAndHeightsFixedInExcludedRegions) {
  // The heading line is listed for 6 points but not for 4, while the fixing of heights must work
  // the same for both.
  for (int nba : {4, 6}) {
    Listing_Files files;
    Control_File_Model m;
    auto& p = m.Pattern(1);
    std::vector<std::pair<float, float>> pts;
    for (int j = 0; j < nba; ++j) pts.emplace_back(static_cast<float>(2 * j + 4), 100.0f + static_cast<float>(j));
    points(p, pts);  // 4, 6, 8, ...
    // The codes start as 11, 21, 31 and so on, all nonzero, so a zero after the call shows that
    // the height was fixed. Of the points at 4, 6 and 8 degrees, the region from 5 to 8 takes in
    // the last two.
    for (int j = 0; j < nba; ++j) p.Glb_Code[13 + static_cast<std::size_t>(j)] = 11.0f + 10.0f * static_cast<float>(j);
    p.Nex = 1;
    p.Excl_Low = {5.0f};
    p.Excl_High = {8.0f};
    Prelim_Setup::Report_Background_Points(m, 1);
    EXPECT_FLOAT_EQ(p.Glb_Code[13], 11.0f);
    EXPECT_FLOAT_EQ(p.Glb_Code[14], 0.0f);  // 6 degrees
    EXPECT_FLOAT_EQ(p.Glb_Code[15], 0.0f);  // 8 degrees: limit included
    const auto out = files.out();
    EXPECT_EQ(contains(out, " => Background ==> "), nba == 6) << nba;
    EXPECT_TRUE(contains(out, " => Background height fixed to      102.00 at point (in excluded region):         8.00"));
    EXPECT_TRUE(contains(out, " => Excluded regions for Pattern#  1"));
    EXPECT_TRUE(contains(out, "      5.0000      8.0000"));
  }
}

TEST(AdditionalBackgrounds, DefaultNamesMissingRecordsAndFailures) {
  Listing_Files files;
  Control_File_Model m;
  std::ostringstream screen;
  m.Screen = &screen;
  auto& p = m.Pattern(1);
  grid(p, 10.0f, 0.1f, 100);
  // No file names are given, so they are built from Dat_Name as obs_1.bac and obs_2.bac.
  p.Dat_Name = files.dir + "obs";
  p.MORE = 2;
  p.N_Add_Back = 2;
  p.Ins = 10;
  p.Glb[290] = 1.0f;
  p.Glb[291] = 0.5f;
  std::string head = "h\nh\nh\nh\nh\nh\n", recs;
  // Fifty records reach from 10.0 to 14.9 degrees, half of the 100-point grid. In obs_1 the other
  // 50 points have no data and are nullified with one message apiece; obs_2 holds the records
  // twice and adds no message.
  for (int i = 0; i < 50; ++i) recs += std::to_string(10.0 + 0.1 * i) + " 4\n";
  write_file(files.dir + "obs_1.bac", head + recs);
  write_file(files.dir + "obs_2.bac", head + recs + recs);
  const std::int64_t memory = m.Allocated_Memory;
  ASSERT_TRUE(Prelim_Setup::Read_Additional_Backgrounds(m, 1)) << m.Main_Error_Mess;
  // The profiles' array counts in the memory total: 100 points x 2 profiles x 1 pattern.
  EXPECT_EQ(m.Allocated_Memory - memory, 4 * 100 * 2 * m.Npatt);
  int nullified = 0;
  for (const auto& l : m.Screen_Log) nullified += l.rfind(" Read background has been nullified", 0) == 0;
  EXPECT_EQ(nullified, 50);
  ASSERT_TRUE(Prelim_Setup::Starting_Background(m, 1));
  EXPECT_FLOAT_EQ(p.BK[10], 6.0f);   // 4 + 0.5 * 4
  EXPECT_FLOAT_EQ(p.BK[60], 2.0f);   // the first profile nullified there
  const auto out = files.out();
  EXPECT_TRUE(contains(out, " => Additional background profiles read :  2"));
  EXPECT_TRUE(contains(out, "    Background profile #2 read from file: " + files.dir + "obs_2.bac"));

  p.N_Add_Back = 10;
  // The blanks around the name must be trimmed and .bac appended, as the expected message shows.
  p.Add_Back_File[0] = "  " + files.dir + "obs_1  ";
  p.Ins = 0;
  EXPECT_FALSE(Prelim_Setup::Read_Additional_Backgrounds(m, 1));  // obs_2.bac holds x-y records
  EXPECT_EQ(m.Main_Error_Mess, " Error reading background profile in the file: " + files.dir + "obs_1.bac");
  // With Ins 0 the file is a title followed by plain values. One value and a long run of blanks
  // cannot serve 100 grid points, so the read fails.
  write_file(files.dir + "obs_1.bac", "title\n" + std::string("3 ") + std::string(99 * 2, ' ') + "\n");
  m.Main_Error = false;
  EXPECT_FALSE(Prelim_Setup::Read_Additional_Backgrounds(m, 1));
  write_file(files.dir + "obs_1.bac", "title\n");
  for (int i = 0; i < 10; ++i) {
    std::string v = "title\n";
    // One value per grid point, in ten files, so the default names also have to work with the
    // two-digit suffix _10.
    for (int k = 0; k < 100; ++k) v += "1 ";
    write_file(files.dir + "obs_" + std::to_string(i + 1) + ".bac", v + "\n");
  }
  p.Add_Back_File[0].clear();
  m.Main_Error = false;
  ASSERT_TRUE(Prelim_Setup::Read_Additional_Backgrounds(m, 1)) << m.Main_Error_Mess;
  std::remove((files.dir + "obs_10.bac").c_str());
  EXPECT_FALSE(Prelim_Setup::Read_Additional_Backgrounds(m, 1));
  EXPECT_EQ(m.Main_Error_Mess, " Error opening additional background file: " + files.dir + "obs_10.bac");
}

TEST(BackgroundFile, EqualAndVariableSteps) {
  const std::string dir = test_dir();
  Control_File_Model m;
  auto& p = m.Pattern(1);
  grid(p, 10.0f, 0.1f, 4);
  p.Dat_Name = dir + "obs";
  // A count of 1 with a positive sign reads the curve from Dat_Name plus .bac. With equal steps
  // the values run on across lines, so "1 2" and "3 4" fill the four grid points.
  p.Nba = 1;
  p.Nba_Sign = 1;
  write_file(dir + "obs.bac", "title\n1 2\n3 4\n");
  ASSERT_TRUE(Prelim_Setup::Starting_Background(m, 1));
  EXPECT_FLOAT_EQ(p.BK[3], 4.0f);
  write_file(dir + "obs.bac", "title\n1 2\n3\n");
  EXPECT_FALSE(Prelim_Setup::Starting_Background(m, 1));
  EXPECT_EQ(m.Main_Error_Mess, " End of file *.BAC ");
  p.Const_Step = 0;
  // With variable steps the file holds x-y records, and the line starting with ! is skipped. BK is
  // zeroed so that index 2 shows where reading stopped. Unlike the short equal-step file, a bad
  // record here still returns success.
  p.BK.assign(4, 0.0f);
  write_file(dir + "obs.bac", "title\n! note\n10 5\n  10.1 6\n10.2 x\n10.3 8\n");
  ASSERT_TRUE(Prelim_Setup::Starting_Background(m, 1));
  EXPECT_FLOAT_EQ(p.BK[1], 6.0f);
  EXPECT_FLOAT_EQ(p.BK[2], 0.0f);  // reading stops at the unreadable record
}

}  // namespace
