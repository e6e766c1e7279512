/*
 * Checks the corrections read from side files: intensity corrections (.cor), numerical peak shapes
 * (.shp) and variance corrections (.wgt). The tests write small files into a test directory, call
 * the reader and look at the stored tables or the changed Y and VAR. Some files are found through
 * the job or data name and others by a bare name in the current directory, so those tests switch
 * directory first. The correction functions change Y and VAR in place, which is why the arrays are
 * refilled between calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "main/setup/corrections.h"
#include "main/setup/tests/setup_fixture.h"

namespace {

using namespace setup_test;
using Run_Model::Control_File_Model;
namespace PS = Prelim_Setup;

// Changes the current directory for the life of the object. The member here is initialised before
// the constructor body runs, so it holds the old directory, and the destructor restores it even
// when an ASSERT leaves the test early.
struct In_Dir {
  fs::path here = fs::current_path();
  explicit In_Dir(const std::string& d) { fs::current_path(d); }
  ~In_Dir() { fs::current_path(here); }
};

TEST(CorrectionFiles, TableCountsAndCoefficients) {
  const std::string dir = test_dir();
  Control_File_Model m;
  auto& p = m.Pattern(1);
  m.Job_Code = dir + "obs";  // the file is the job's, not the data file's
  p.Dat_Name = dir + "data";
  p.Cor = 1;
  write_file(dir + "obs.cor", "title\n10 1.1\n20 x\n30 1.3\n");
  ASSERT_TRUE(PS::Read_Corrections(m, 1));
  EXPECT_EQ(p.Corrections.N, 3);  // the unreadable record counts too
  EXPECT_FLOAT_EQ(p.Corrections.A[2], 1.3f);
  std::string many = "title\n";
  // 200 records are more than the table takes: it is cut at 150 and the call still succeeds.
  for (int i = 0; i < 200; ++i) many += std::to_string(i) + " 1\n";
  write_file(dir + "obs.cor", many);
  ASSERT_TRUE(PS::Read_Corrections(m, 1));
  EXPECT_EQ(p.Corrections.N, 150);
  p.Cor = 2;
  // The last number of the second line is the coefficient count. Two coefficients are followed by
  // their two deviations, so S[1] is the last number of the file.
  write_file(dir + "obs.cor", "title\n2 1 2\n1.5 0.1\n0.01 0.001\n");
  ASSERT_TRUE(PS::Read_Corrections(m, 1));
  EXPECT_FLOAT_EQ(p.Corrections.S[1], 0.001f);
  // A count of 3 with two numbers left in the file runs into its end, which is an error.
  write_file(dir + "obs.cor", "title\n2 1 3\n1.5 0.1\n");
  EXPECT_FALSE(PS::Read_Corrections(m, 1));
  EXPECT_EQ(m.Main_Error_Mess, " End of file in the intensity-correction file " + dir + "obs.cor");
  write_file(dir + "obs.cor", "title\n1 1 151\n");
  EXPECT_FALSE(PS::Read_Corrections(m, 1));
}

TEST(CorrectionFunction, PolynomialExponentialAndGuards) {
  Control_File_Model m;
  std::ostringstream screen;
  m.Screen = &screen;
  auto& p = m.Pattern(1);
  grid(p, 10.0f, 10.0f, 3);
  p.Y = {100.0f, 0.0f, 50.0f};
  p.VAR = p.Y;
  auto& c = p.Corrections;
  c.Kind = 2;
  c.Function = 1;
  c.N = 1;
  c.A[0] = 2.0f;
  c.S[0] = 0.5f;
  ASSERT_TRUE(PS::Correct_Intensities_By_Function(m, 1));
  EXPECT_FLOAT_EQ(p.Y[0], 50.0f);
  // The factor is the constant 2, so Y is 100 / 2 = 50. The variance is divided by the factor
  // squared and gains a term from the deviation: 25 + 0.0025.
  EXPECT_FLOAT_EQ(p.VAR[0], 100.0f / 4.0f + 0.25f / 100.0f);
  EXPECT_FLOAT_EQ(p.Y[1], 0.0f);  // a zero intensity stays, with a warning
  EXPECT_FALSE(m.Screen_Log.empty());
  c.Function = 2;
  c.N = 3;
  c.A[0] = 1.0f, c.A[1] = 1000.0f, c.A[2] = 100.0f;
  p.Y = {100.0f, 0.0f, 50.0f};
  ASSERT_TRUE(PS::Correct_Intensities_By_Function(m, 1));
  // The third grid point is at 30 degrees. The correction there is only about 3.7e-5 of the
  // intensity, small but well above the tolerance of the float comparison.
  const float t = 30.0f, g = std::exp(-100.0f / (t * t)) / std::pow(t, 5.0f);
  EXPECT_FLOAT_EQ(p.Y[2], 50.0f / (1.0f + 1000.0f * g));
  c.N = 4;
  EXPECT_FALSE(PS::Correct_Intensities_By_Function(m, 1));
  c.Kind = 1;
  m.Main_Error = false;
  // N is still the refused 4, so success shows that Kind 1 returns before the count matters.
  EXPECT_TRUE(PS::Correct_Intensities_By_Function(m, 1));  // coefficients only: nothing done
}

TEST(NumericalProfile, CountLimits) {
  const std::string dir = test_dir();
  In_Dir in(dir);
  auto shape = [&](int np) {
    std::string s = "title\n" + std::to_string(np) + " 2 10.0 90.0\n";
    // A row is a position followed by two pairs of numbers, one pair per table. The 2 belongs to
    // the second table, which is why P[1] is checked for it.
    for (int i = 0; i < np; ++i) s += std::to_string(-3.0 + 0.04 * i) + " 1 0 2 0\n";
    write_file(dir + "global.shp", s);
  };
  shape(150);
  Control_File_Model m;
  ASSERT_TRUE(PS::Read_Numerical_Profile(m)) << m.Main_Error_Mess;
  EXPECT_EQ(m.Shape_Table.NP, 150);
  EXPECT_FLOAT_EQ(m.Shape_Table.T[1], 90.0f);
  EXPECT_FLOAT_EQ(m.Shape_Table.P[1][149], 2.0f);
  shape(151);
  // A new model is used so that nothing read from the 150-point file carries over.
  Control_File_Model big;
  EXPECT_FALSE(PS::Read_Numerical_Profile(big));
  EXPECT_EQ(big.Main_Error_Mess, " => Too many points in numerical profile!");
}

// The job's own CODE.shp is read before the shared global.shp.
TEST(NumericalProfile, JobFileBeforeGlobal) {
  const std::string dir = test_dir();
  In_Dir in(dir);
  auto shape = [&](const std::string& name, int np) {
    std::string s = "title\n" + std::to_string(np) + " 2 10.0 90.0\n";
    for (int i = 0; i < np; ++i) s += std::to_string(-3.0 + 0.04 * i) + " 1 0 2 0\n";
    write_file(dir + name, s);
  };
  // The two files differ in their number of points, 20 and 30, so NP tells which of them was read.
  shape("global.shp", 20);
  shape("job.shp", 30);
  Control_File_Model m;
  m.Job_Code = "job";
  ASSERT_TRUE(PS::Read_Numerical_Profile(m)) << m.Main_Error_Mess;
  EXPECT_EQ(m.Shape_Table.NP, 30);
  Control_File_Model other;
  other.Job_Code = "other";
  ASSERT_TRUE(PS::Read_Numerical_Profile(other)) << other.Main_Error_Mess;
  EXPECT_EQ(other.Shape_Table.NP, 20);
}

TEST(VarianceCorrections, InterpolatedFromTheFile) {
  const std::string dir = test_dir();
  In_Dir in(dir);
  Listing_Files files;
  Control_File_Model m;
  auto& p = m.Pattern(1);
  grid(p, 10.0f, 1.0f, 20);
  p.VAR.assign(20, 100.0f);
  p.Dat_Name = dir + "obs";
  // Both files exist at first, and the multiplier in the listing, 2.0 rather than 1.0, proves that
  // the data file's own .wgt wins.
  write_file(dir + "corr_var.wgt", "generic\n0 1.0\n1 1\n2 1\n3 1\n4 1\n5 1\n6 1\n7 1\n");
  std::string wgt = "own file\n0 2.0\n";
  for (int k = 0; k < 8; ++k) wgt += std::to_string(12 + 2 * k) + " " + std::to_string(1000 * (k + 1)) + "\n";
  write_file(dir + "obs.wgt", wgt);
  PS::Read_Variance_Corrections(m, 1);
  EXPECT_FLOAT_EQ(p.VAR[0], 100.0f);  // 10 degrees: below the first position
  // 1.0e6 / 3.0e7 is 1/30, so the variance drops from 100 to about 96.77.
  EXPECT_FLOAT_EQ(p.VAR[2], 100.0f / (1.0f + 1.0e6f / 3.0e7f));  // 12 degrees
  EXPECT_FLOAT_EQ(p.VAR[19], 100.0f);  // beyond the last interval used
  EXPECT_TRUE(fs::exists(dir + "test_var.xy"));
  const auto out = files.out();
  EXPECT_TRUE(contains(out, " => File for modifying variances => " + dir + "obs.wgt"));
  EXPECT_TRUE(contains(out, "    Multiplier factor:     2.0000"));
  // The own file must go before the shared one is consulted. That one now has five points after
  // its factor line, too few, so the variances stay as they are and a warning is listed.
  fs::remove(dir + "obs.wgt");
  write_file(dir + "corr_var.wgt", "generic\n0 1.0\n1 1\n2 1\n3 1\n4 1\n5 1\n");
  p.VAR.assign(20, 100.0f);
  Listing_Files again;
  PS::Read_Variance_Corrections(m, 1);
  EXPECT_FLOAT_EQ(p.VAR[2], 100.0f);
  EXPECT_TRUE(contains(again.out(), " => WARNING: too small number of points in file => corr_var.wgt"));
}

}  // namespace
