// The simulated pattern file of points not equally spaced reads back as
// x, y, sigma data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "main/data/observed_data.h"
#include "main/outputs/sim_file.h"

namespace {

namespace fs = std::filesystem;

// The steps between the four positions are 4.5, 4.5 and 11, so a start, step and end cannot
// describe them.
TEST(SimFile, UnequalStepsGiveXYDataThatReadsBack) {
  Run_Model::Control_File_Model m;
  m.Title = "COMM Nickel bank";
  auto& p = m.Pattern(1);
  p.TXV = {3000.0f, 3004.5f, 3009.0f, 3020.0f};
  p.Step = 4.5f;
  const std::vector<int> counts{12, 0, 345, 7};
  const std::string text = Final_Outputs::Sim_File_Text(m, 1, counts);
  // The first newline is at index 6, so the search from 7 finds the end of the second line; the
  // title loses COMM but keeps the blank after it.
  EXPECT_EQ(text.substr(0, text.find('\n', 7) + 1), "XYDATA\n Nickel bank\n");
  EXPECT_FALSE(Final_Outputs::Equally_Spaced(p, 4));
  // A count of 3 leaves out the point at 3020, and the two steps that remain are both 4.5.
  EXPECT_TRUE(Final_Outputs::Equally_Spaced(p, 3));

  const fs::path dir = fs::path(::testing::TempDir()) / "SimFile.Unequal";
  fs::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // read.
  std::ofstream(dir / "sim.dat") << text;
  Run_Model::Control_File_Model r;
  std::ostringstream screen;
  r.Screen = &screen;
  r.Dims.MaxPOINT = 100;
  r.Npatt = 1;
  r.Pattern(1).Ins = 10;
  r.Pattern(1).Dat_Name = (dir / "sim").string();
  r.Pattern(1).Dat_Ext = ".dat";
  ASSERT_TRUE(Observed_Data::Read_Intensity_Data(r, 1)) << screen.str();
  const auto& q = r.Pattern(1);
  ASSERT_EQ(q.NPTS, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(q.TXV[static_cast<std::size_t>(i)], p.TXV[static_cast<std::size_t>(i)]) << i;
    EXPECT_NEAR(q.Y[static_cast<std::size_t>(i)], static_cast<float>(counts[static_cast<std::size_t>(i)]), 1e-4f) << i;
  }
}

TEST(SimFile, EqualStepsKeepTheRangeAndCountLayout) {
  Run_Model::Control_File_Model m;
  m.Title = "Brucite";
  auto& p = m.Pattern(1);
  p.TXV = {5.0f, 5.02f, 5.04f};
  p.Step = 0.02f;
  // Start, step and end are each 16 wide, the counts 10 wide.
  EXPECT_EQ(Final_Outputs::Sim_File_Text(m, 1, {1, 2, 3}),
            "        5.000000        0.020000        5.040000  Brucite\n         1         2         3\n");
}

}  // namespace
