#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "main/reader/tests/pcr_fixture.h"
#include "main/setup/preliminary.h"
#include "main/setup/setup_report.h"
#include "main/setup/tests/setup_fixture.h"

namespace {

using namespace setup_test;
using Run_Model::Control_File_Model;

const std::string End_Line = " => End of preliminary calculations !";

// The set-up ran to its end without a stop and left reflection rows for
// every pattern.
::testing::AssertionResult reached_end(const Control_File_Model& m) {
  if (m.Main_Error) return ::testing::AssertionFailure() << "stopped: " << m.Main_Error_Mess;
  if (std::find(m.Screen_Log.begin(), m.Screen_Log.end(), End_Line) == m.Screen_Log.end())
    return ::testing::AssertionFailure() << "no end line";
  if (static_cast<int>(m.Reflections.size()) < m.Npatt) return ::testing::AssertionFailure() << "no reflection table";
  for (const auto& t : m.Reflections)
    if (t.Rows.empty()) return ::testing::AssertionFailure() << "a pattern without reflections";
  return ::testing::AssertionSuccess();
}

// Reads a fixture's control file and runs the set-up with the listing and
// summary in the test's directory.
struct Setup_Run {
  Control_File_Model m;
  Listing_Files files;
  explicit Setup_Run(const std::string& pcr, void (*edit)(Control_File_Model&) = nullptr) {
    pcr_test::read_file(m, pcr_test::data_path(pcr));
    EXPECT_EQ(pcr_test::status(), 0) << pcr;
    if (edit) edit(m);
    const auto here = fs::current_path();
    fs::current_path(files.dir);  // files the set-up writes or looks for in the working directory
    Prelim_Setup::Preliminary_Calculations(m);
    fs::current_path(here);
  }
};

// Each expected line found after the one before it.
void expect_in_order(const std::vector<std::string>& lines, const std::vector<std::string>& want) {
  auto it = lines.begin();
  for (const auto& w : want) {
    it = std::find(it, lines.end(), w);
    ASSERT_NE(it, lines.end()) << "missing or out of order: \"" << w << "\"";
    ++it;
  }
}

TEST(PreliminaryCalculations, XrayPatternOfFreeXYData) {
  Setup_Run r("SiC_Zn.pcr");
  auto& m = r.m;
  EXPECT_TRUE(reached_end(m));
  const auto& p = m.Pattern(1);
  EXPECT_EQ(p.NPTS, 4001);
  EXPECT_FLOAT_EQ(p.Thmin, 20.0f);
  EXPECT_NEAR(p.Thmax, 100.0f, 1e-4f);
  EXPECT_EQ(p.Prf, -3);  // variable steps: profile file for variable steps
  EXPECT_TRUE(p.Xray);
  EXPECT_EQ(p.Anode_Code, 3);
  EXPECT_FLOAT_EQ(p.BK[0], 80.0f);  // B1 alone, at the polynomial origin's scale
  const std::string dat = " => DAT file code: " + pcr_test::data_path("SiC_Zn") + " -> Relative contribution: 1.0000";
  const auto out = r.files.out();
  expect_in_order(out, {
                           dat,
                           "",
                           " ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1",
                           " => Global Refinement of X-ray powder diffraction data",
                           "    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)",
                           " => Title:SiC and Zn, two phases for SiC_Zn.dat",
                           " => Number of phases:    2",
                           " => Number of excluded regions:    0",
                           " => Number of scattering factors supplied:    0",
                           " => Conventional weights: w=1.0/Variance(yobs)",
                           " => Asymmetry correction as in J.Appl.Cryst. 26,128(1993)",
                           " => Background refined by polynomial function",
                           " => The    5th default profile function was selected",
                           " => Pseudo-Voigt function (ETA variable)",
                           " ==>  GLOBAL LINEAR RESTRAINTS",
                           " =>  A set of  1 linear restraints have been provided:",
                           " ==> INPUT/OUTPUT OPTIONS:",
                           " => Generate file *.PRF for plot",
                           " => Output Integrated Intensities",
                           " => Generate new input file *.PCR",
                           " => X-Y type of data: 2theta/TOF/E(Kev) Intens sigma for pattern:  1",
                           " => Wavelengths:  1.54051 1.54433",
                           " => Alpha2/Alpha1 ratio:   0.0000",
                           " => Cos(Monochromator angle)=   0.9100",
                           " => Absorption correction (AC), muR-eff =   0.0000  0.0000",
                           " => Base of peaks: 2.0*HW*    8.00",
                           " => Number of cycles:   10",
                           " => EPS-value for convergence:    0.1",
                           " => Number of Least-Squares parameters varied:    12",
                           " =>------->  PATTERN number:  1",
                           " => Zero-point:     0.0000   11.0000",
                           " => Background parameters and codes ==>",
                           " => Reading Intensity data  =>>",
                           " => Heading of input data file X,Y,sigma",
                           " ==> Angular range, step and number of points:",
                           "     2Thmin:      20.000000  2Thmax:     100.000000  Step:       0.020000  No. of points:   4001",
                       });
  const auto sum = r.files.sum();
  expect_in_order(sum, {
                           dat,
                           " => Title:SiC and Zn, two phases for SiC_Zn.dat",
                           " ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1",
                           " => The    5th default profile function was selected",
                           " => Wavelengths:  1.54051 1.54433",
                           " ==> Angular range, step and number of points:",
                       });
}

TEST(PreliminaryCalculations, NeutronPatternWithBackgroundPointsAndExcludedRegion) {
  Setup_Run r("D1A5.pcr");
  auto& m = r.m;
  EXPECT_TRUE(reached_end(m));
  const auto& p = m.Pattern(1);
  EXPECT_EQ(p.NPTS, 1680);
  EXPECT_FLOAT_EQ(p.Thmin, -10.0f);
  EXPECT_FALSE(p.Xray);
  EXPECT_EQ(p.Anode_Code, 0);
  // Linear between (10, 200), (50, 180), (90, 170), (140, 160), then flat.
  EXPECT_FLOAT_EQ(p.BK[0], 200.0f);
  EXPECT_NEAR(p.BK[500], 185.0f, 1e-3f);  // 40 degrees
  EXPECT_NEAR(p.BK[1650], 160.0f, 1e-3f);
  EXPECT_FLOAT_EQ(p.Glb_Code[15], 0.0f);  // 90 degrees lies in 85..95
  const auto out = r.files.out();
  expect_in_order(out, {
                           " => Global Refinement of neutron powder data ",
                           " => Background linearly interpolated between the    4 points given",
                           " => Data in GENERAL FORMAT for TWO AXIS instrument for pattern:  1",
                           " => Background height fixed to      170.00 at point (in excluded region):        90.00",
                           " => Excluded regions for Pattern#  1",
                           "     85.0000     95.0000",
                           " => Perpendicular Displacement parameter and code:     0.00    0.00",
                           " -> Heading of input data:",
                           "   -> NPTS:  1680 Temperature (Sample & Regul):    -1.00  100.02",
                           "     2Thmin:     -10.000000  2Thmax:     157.899994  Step:       0.100000  No. of points:   1680",
                       });
  EXPECT_FALSE(pcr_test::fs::exists(pcr_test::data_path("D1A5.sym")));
}

// The set-up stops, named, on what it refuses or cannot do.
TEST(PreliminaryCalculations, StopsAndRefusals) {
  struct Case {
    void (*edit)(Control_File_Model&);
    std::string message;
  } cases[] = {
      {[](Control_File_Model& m) { m.Pattern(1).Job = 5; }, " Invalid JOBTYP "},
      {[](Control_File_Model& m) { m.Pattern(1).Ins = 15; }, " Invalid INSTR parameter "},
      {[](Control_File_Model& m) { m.Pattern(1).Npr = 8; }, " ==> Error opening file global.shp"},
      {[](Control_File_Model& m) {
         m.Pattern(1).Job = 2;
         m.Pattern(1).Step = 0.001f;
       },
       " Too many data points "},
      {[](Control_File_Model& m) {
         m.Cry = 3;
         m.Nre = 0;
       },
       "Simulated Annealing for 0 parameters???"},
      {[](Control_File_Model& m) {
         m.Pattern(1).Nba = 2;
         m.Pattern(1).Nba_Sign = -1;
         m.Pattern(1).Window_Fourier = 100.0f;
         m.Dims.MaxPOINT = 8000;
       },
       " You should diminish your maximum 2Theta/TOF/En ! "},
  };
  for (const auto& c : cases) {
    Setup_Run r("SiC_Zn.pcr", c.edit);
    EXPECT_EQ(r.m.Main_Error_Mess, c.message);
  }
}

TEST(PreliminaryCalculations, CalculationPatternGetsItsGrid) {
  Setup_Run r("SiC_Zn.pcr", [](Control_File_Model& m) {
    m.Pattern(1).Job = 2;
    m.Pattern(1).Thmin = 10.0f;
    m.Pattern(1).Step = 0.02f;
    m.Pattern(1).Thmax = 100.0f;
  });
  const auto& p = r.m.Pattern(1);
  EXPECT_EQ(p.NPTS, 4501);
  EXPECT_NEAR(p.TXV[4500], 100.0f, 1e-3f);
  EXPECT_EQ(r.m.NCY, 1);
  const auto out = r.files.out();
  EXPECT_TRUE(contains(out, " => Pattern calculation, X-ray"));
  EXPECT_FALSE(contains(out, " => Global Refinement of X-ray powder diffraction data"));
  EXPECT_TRUE(contains(out, " => Number of cycles:    1"));
}

TEST(PreliminaryCalculations, ResultFileHeads) {
  Setup_Run r("SiC_Zn.pcr", [](Control_File_Model& m) {
    m.Rpa = 1;
    m.Sym = 1;
    m.Job_Code = setup_test::test_dir() + "job";
  });
  EXPECT_TRUE(reached_end(r.m));
  fortran_io::close_unit(2);  // the job closes them at its end
  fortran_io::close_unit(3);
  const auto rpa = lines_of(r.files.dir + "job.rpa");
  auto count = [&](const std::string& head) {
    return std::count_if(rpa.begin(), rpa.end(), [&](const std::string& l) { return l.rfind(head, 0) == 0; });
  };
  ASSERT_FALSE(rpa.empty());
  EXPECT_EQ(rpa[0], "TITL SiC and Zn, two phases for SiC_Zn.dat");
  EXPECT_EQ(count("GLB1 "), 2);  // the job's and the pattern's
  EXPECT_EQ(count("GLB2 "), 1);
  EXPECT_EQ(count("OUT1 "), 2);  // per pattern, then the compact record
  EXPECT_EQ(count("OUT2 "), 2);
  EXPECT_EQ(count("OUT3 "), 1);
  EXPECT_EQ(rpa[5], "GLB1     2       0       0       2       0   ");  // Nph Dum Ias Nre Cry
  EXPECT_EQ(lines_of(r.files.dir + "job.sym").at(0), " SiC and Zn, two phases for SiC_Zn.dat");
}

TEST(RunConditions, IntegratedSwitchKeepsOnlyTheHeadOfTheBlock) {
  Setup_Run r("SiC_Zn.pcr", [](Control_File_Model& m) {
    m.Cry = 1;
    m.Pattern(1).Job = 5;  // not checked with Cry 1
  });
  EXPECT_TRUE(reached_end(r.m));
  const auto out = r.files.out();
  EXPECT_TRUE(contains(out, " ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1"));
  EXPECT_FALSE(contains(out, " => Title:SiC and Zn, two phases for SiC_Zn.dat"));
  EXPECT_FALSE(contains(out, " => The    5th default profile function was selected"));
  EXPECT_FALSE(contains(out, " => X-Y type of data: 2theta/TOF/E(Kev) Intens sigma for pattern:  1"));
  EXPECT_TRUE(contains(out, " => Number of cycles:    1"));  // a job type above 3 is no refinement
}

TEST(AnodeCode, FromTheFirstWavelength) {
  Control_File_Model m;
  auto& p = m.Pattern(1);
  for (auto [job, lambda, code] : {std::tuple{0, 1.5406f, 3}, {0, 0.7093f, 4}, {0, 2.2897f, 1}, {0, 0.4f, 5},
                                   {4, 0.03f, 5}, {1, 1.54f, 0}, {2, 1.9f, 2}}) {
    p.Job = job;
    p.Lambda[0] = lambda;
    Prelim_Setup::Set_Anode_Code(m, 1);
    EXPECT_EQ(p.Anode_Code, code) << job << " " << lambda;
  }
}

TEST(RunConditions, TitleAndFilesLines) {
  EXPECT_EQ(Prelim_Setup::Shown_Title("COMMNaCl"), "NaCl");
  Listing_Files f;
  Control_File_Model m;
  m.Pattern(1).Dat_Name = std::string(45, 'a');
  m.Pattern(1).W_PAT = 0.5f;
  Prelim_Setup::Report_Data_Files(m);
  // A long name keeps every character; the contribution follows it.
  EXPECT_EQ(f.out().at(0), " => DAT file code: " + std::string(45, 'a') + " -> Relative contribution: 0.5000");
}

}  // namespace
