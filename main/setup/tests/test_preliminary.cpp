/*
 * Runs the whole set-up, Preliminary_Calculations, on control files and checks the state it leaves
 * for the cycles. Setup_Run reads a file, lets the test edit the model, and runs the set-up inside
 * the test's directory; the test then checks reached_end or the expected error and searches the
 * listing with expect_in_order or contains. Some tests call a single step directly, such as
 * Set_Anode_Code or Report_Soft_Constraints, on a model built by hand, or Check_Before_Cycles on
 * one the set-up has finished. Edits have to be in place before the set-up, and the listing must
 * be open when it runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "main/reader/tests/pcr_fixture.h"
#include "main/setup/phase_report.h"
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
  // A stop is looked at first, so that its message is shown rather than the missing end line it
  // causes.
  if (m.Main_Error) return ::testing::AssertionFailure() << "stopped: " << m.Main_Error_Mess;
  if (std::find(m.Screen_Log.begin(), m.Screen_Log.end(), End_Line) == m.Screen_Log.end())
    return ::testing::AssertionFailure() << "no end line";
  // Too few tables must fail here, because the loop below would pass over an empty list without a
  // complaint.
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
  // The edit is a plain function pointer, so a lambda passed here cannot capture. A name without a
  // slash is looked up in the test data; one with a slash is taken as a path.
  explicit Setup_Run(const std::string& pcr, void (*edit)(Control_File_Model&) = nullptr, const std::string& data = "") {
    pcr_test::read_file(m, pcr.find('/') == std::string::npos ? pcr_test::data_path(pcr) : pcr, data);
    EXPECT_EQ(pcr_test::status(), 0) << pcr;
    if (edit) edit(m);
    // Kept so that later tests start where this one did. It is put back after a refused run too,
    // since a stop is reported in the model and the call returns normally.
    const auto here = fs::current_path();
    fs::current_path(files.dir);  // files the set-up writes or looks for in the working directory
    Prelim_Setup::Preliminary_Calculations(m);
    fs::current_path(here);
  }
};

// Each expected line found after the one before it.
void expect_in_order(const std::vector<std::string>& lines, const std::vector<std::string>& want) {
  // The search resumes behind the last match, so other lines may lie between, and a line wanted
  // twice must occur twice. The ASSERT leaves this function alone; the calling test goes on.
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
  // 20 to 100 degrees in steps of 0.02 makes 80 / 0.02 + 1 = 4001 points.
  EXPECT_EQ(p.NPTS, 4001);
  EXPECT_FLOAT_EQ(p.Thmin, 20.0f);
  EXPECT_NEAR(p.Thmax, 100.0f, 1e-4f);
  EXPECT_EQ(p.Prf, -3);  // variable steps: profile file for variable steps
  EXPECT_TRUE(p.Xray);
  EXPECT_EQ(p.Anode_Code, 3);
  EXPECT_FLOAT_EQ(p.BK[0], 80.0f);  // B1 alone, at the polynomial origin's scale
  const std::string dat = " => DAT file code: " + pcr_test::data_path("SiC_Zn") + " -> Relative contribution: 1.0000";
  const auto out = r.files.out();
  // The wanted lines are a selection: they fix the order of the blocks, from the run conditions
  // through options and cycles to the data, not the full text.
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
  // -10 to 157.9 degrees in steps of 0.1 makes 167.9 / 0.1 + 1 = 1680 points.
  EXPECT_EQ(p.NPTS, 1680);
  EXPECT_FLOAT_EQ(p.Thmin, -10.0f);
  EXPECT_FALSE(p.Xray);
  EXPECT_EQ(p.Anode_Code, 0);
  // Linear between (10, 200), (50, 180), (90, 170), (140, 160), then flat.
  EXPECT_FLOAT_EQ(p.BK[0], 200.0f);
  // Entry 500 lies at -10 + 500 * 0.1 = 40 degrees, between 10 and 50: 200 - 20 * 30 / 40 = 185.
  // Entry 1650 lies at 155, beyond the last given point, and keeps 160.
  EXPECT_NEAR(p.BK[500], 185.0f, 1e-3f);  // 40 degrees
  EXPECT_NEAR(p.BK[1650], 160.0f, 1e-3f);
  // The third of the four background points falls into the excluded region, so its code must be 0;
  // the listing reports the same point with its height fixed to 170.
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
  // The run must not leave a symmetry file among the test data.
  EXPECT_FALSE(pcr_test::fs::exists(pcr_test::data_path("D1A5.sym")));
}

// The set-up stops, named, on what it refuses or cannot do.
TEST(PreliminaryCalculations, StopsAndRefusals) {
  // The message is compared in full, leading and trailing blanks included. In the cases below, a
  // step of 0.001 asks for 1000 points per degree, and MaxPOINT = 8000 is still above the 4001
  // points read, so the points alone do not exceed it in the case with the Fourier window.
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
    // A new run per case, because a stop leaves the model partly set up with its error recorded.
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
  // The grid comes from the edited range, not from the data file: (100 - 10) / 0.02 + 1 = 4501
  // points, so the last index is 4500.
  EXPECT_EQ(p.NPTS, 4501);
  EXPECT_NEAR(p.TXV[4500], 100.0f, 1e-3f);
  // A calculation has nothing to refine, so the 10 cycles of the control file are cut to 1.
  EXPECT_EQ(r.m.NCY, 1);
  const auto out = r.files.out();
  EXPECT_TRUE(contains(out, " => Pattern calculation, X-ray"));
  EXPECT_FALSE(contains(out, " => Global Refinement of X-ray powder diffraction data"));
  EXPECT_TRUE(contains(out, " => Number of cycles:    1"));
}

TEST(PreliminaryCalculations, ResultFileHeads) {
  std::remove((setup_test::test_dir() + "job.rpa").c_str());  // the file is appended to
  Setup_Run r("SiC_Zn.pcr", [](Control_File_Model& m) {
    m.Rpa = 1;
    m.Sym = 1;
    // The lambda cannot reach r.files, so the result files are named through test_dir. They are
    // read back below from r.files.dir, which must be the same directory.
    m.Job_Code = setup_test::test_dir() + "job";
  });
  // The site-symmetry records of Sym 1 follow the heads in the symmetry file.
  EXPECT_FALSE(r.m.Main_Error) << r.m.Main_Error_Mess;
  // Closed before they are read, so that text still held in buffers is in the files.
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
  const auto sym = lines_of(r.files.dir + "job.sym");
  // The at() call throws on an empty file and so fails the test, where [] would read past the end.
  EXPECT_EQ(sym.at(0), " SiC and Zn, two phases for SiC_Zn.dat");
  EXPECT_EQ(std::count_if(sym.begin(), sym.end(),
                          [](const std::string& l) { return l.rfind("  -> Information on Atom: ", 0) == 0; }),
            3);  // Si and C of SiC, Zn
}

TEST(RunConditions, IntegratedSwitchKeepsOnlyTheHeadOfTheBlock) {
  // With Cry 0 a Job of 5 stops the set-up, as StopsAndRefusals shows. With Cry 1 it must pass,
  // and the title, profile and data format lines are left out of the conditions.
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
  // Job 1 gives 0 at 1.54, although job 0 gives 3 at nearly the same wavelength, so the job is
  // looked at before the wavelength. One pattern serves for the whole list, so a call must
  // overwrite the code of the one before, also with 0.
  for (auto [job, lambda, code] : {std::tuple{0, 1.5406f, 3}, {0, 0.7093f, 4}, {0, 2.2897f, 1}, {0, 0.4f, 5},
                                   {4, 0.03f, 5}, {1, 1.54f, 0}, {2, 1.9f, 2}}) {
    p.Job = job;
    p.Lambda[0] = lambda;
    Prelim_Setup::Set_Anode_Code(m, 1);
    EXPECT_EQ(p.Anode_Code, code) << job << " " << lambda;
  }
}

TEST(RunConditions, TitleAndFilesLines) {
  // The leading COMM of a title line is cut off before the title is shown.
  EXPECT_EQ(Prelim_Setup::Shown_Title("COMMNaCl"), "NaCl");
  Listing_Files f;
  Control_File_Model m;
  m.Pattern(1).Dat_Name = std::string(45, 'a');
  m.Pattern(1).W_PAT = 0.5f;
  Prelim_Setup::Report_Data_Files(m);
  // A long name keeps every character; the contribution follows it.
  EXPECT_EQ(f.out().at(0), " => DAT file code: " + std::string(45, 'a') + " -> Relative contribution: 0.5000");
}

// The end of the set-up: limits, names, the end line, the checks and the
// calculation modes.
TEST(EndOfSetUp, LimitsNamesAndModes) {
  Setup_Run r("SiC_Zn.pcr");
  ASSERT_TRUE(reached_end(r.m));
  const auto out = r.files.out();
  // Limits are given as lengths but kept as metric coefficients, so they are inverted and change
  // places. Parameter 7, cubic: 1 / 4.42^2 = 0.05119 and 1 / 4.30^2 = 0.05408. Parameter 11,
  // hexagonal: 4 / (3 * 2.70^2) = 0.18290 and 4 / (3 * 2.60^2) = 0.19724.
  expect_in_order(out, {
                           " => Cell constraints according to Laue symmetry: m-3m",
                           " => Cell constraints according to Laue symmetry: 6/mmm",
                           " => The following parameter limits have been read:",
                           "  -> Parameter no.:    7 Limits:     4.3000    4.4200 Step for SA & BoundaryCond:     0.0100    1",
                           "  -> Parameter no.:   11 Limits:     2.6000    2.7000 Step for SA & BoundaryCond:     0.0100    0",
                           "  -> Modified internal limit for cell parameter no.:    7 Limits:      0.05119     0.05408",
                           "  -> Modified internal limit for cell parameter no.:   11 Limits:      0.18290     0.19724",
                           "      SYMBOLIC NAMES AND INITIAL VALUES OF PARAMETERS TO BE VARIED:",
                           // Cell parameters are listed as lengths, not as metric coefficients.
                           "      ->  Parameter number    7   -> Symbolic Name: Cell_A_ph1_pat1         0.43596001E+01",
                           "      ->  Parameter number   12   -> Symbolic Name: Cell_C_ph2_pat1         0.49470000E+01",
                           "  ",
                       });
  // The modes are those of the mode routine, stored per pattern.
  EXPECT_EQ(r.m.Pattern(1).Calc_Mode, Prelim_Setup::Set_Calculation_Modes(r.m).at(0));
  EXPECT_TRUE(r.m.Divergence_Stop);
}

TEST(EndOfSetUp, CalculationJobsEndAtTheEndLine) {
  Setup_Run r("SiC_Zn.pcr", [](Control_File_Model& m) {
    m.Pattern(1).Job = 2;
    m.Pattern(1).Thmin = 10.0f;
    m.Pattern(1).Step = 0.02f;
    m.Pattern(1).Thmax = 100.0f;
  });
  ASSERT_TRUE(reached_end(r.m));
  // Nothing may reach the screen after the end line in a calculation, which has no refinement to
  // prepare.
  EXPECT_EQ(r.m.Screen_Log.back(), End_Line);
  EXPECT_FALSE(contains(r.files.out(), " => No optimization for routine tasks"));
}

TEST(EndOfSetUp, SearchJobsListShortNames) {
  Setup_Run r("SiC_Zn.pcr", [](Control_File_Model& m) {
    // Cry = 3 selects simulated annealing, whose block must show the temperature, the factor and
    // the number of temperatures set here.
    m.Cry = 3;
    m.T_ini = 2.0f;
    m.Anneal = 0.9f;
    m.NumTemps = 50;
    m.NCyclM = 100;
  });
  ASSERT_TRUE(reached_end(r.m));
  const auto out = r.files.out();
  expect_in_order(out, {
                           "  => SIMULATED ANNELING PARAMETERS    ",
                           "  => The Initial temperature for SA is    :  2.00000",
                           "  => The annealing parameter        is    :    0.900",
                           "  => The maximum number of temperatures is:       50",
                           "  => The initial configuration is selected at random",
                           "     The scale factor is fixed (or in the parameter set)",
                           "     The Corana Algorithm is selected (variable steps)",
                           // Cut before "_ph1", eight characters right-justified.
                           "      ->  Parameter number    3   -> Symbolic Name:  Biso_Si                0.40000001E+00",
                           "      ->  Parameter number    5   -> Symbolic Name:    Scale                0.50000000E+00",
                           "      ->  Parameter number   11   -> Symbolic Name: Cell_A_ph2_pat1         0.26650000E+01",
                       });
}

// Holes, zero counts and room for points, on the model the set-up left.
TEST(EndOfSetUp, ChecksBeforeTheCycles) {
  Setup_Run r("SiC_Zn.pcr");
  ASSERT_TRUE(reached_end(r.m));
  auto& m = r.m;
  auto& p = m.Pattern(1);
  // A variance of 1.0e-6 is treated as a zero count and one of 1.1e-6 is not. Index 4 is step no.
  // 5, at 20 + 4 * 0.02 = 20.08 degrees.
  p.VAR[4] = 1.0e-6f;
  p.VAR[5] = 1.1e-6f;
  // A second listing takes the lines of this call, so that those of the set-up cannot satisfy the
  // checks.
  Listing_Files f;
  EXPECT_TRUE(Prelim_Setup::Check_Before_Cycles(m));
  EXPECT_FLOAT_EQ(p.Y[4], 1.0f);
  EXPECT_FLOAT_EQ(p.VAR[4], 1.0e6f);
  EXPECT_FLOAT_EQ(p.VAR[5], 1.1e-6f);
  EXPECT_TRUE(contains(f.out(), " => Zero counts at step no.      5 at 2theta/TOF/E(KeV):        20.0800"
                                "  Intensity fixed to 1.0 and variance to 1E6"));
  // A number used only by a domain population is no hole; one used nowhere is.
  m.N_Refined = 14;
  // The model itself refines 12 numbers. The pair {13, 0} gives 13 to a population of the first
  // domain, and 14 is left without a parameter, so the normal matrix would have an empty row
  // there.
  m.Mag_Domain_Set[0].N_Dom = 1;
  m.Mag_Domain_Set[0].Dom_Pop_Num[0] = {13, 0};
  Listing_Files g;
  EXPECT_FALSE(Prelim_Setup::Check_Before_Cycles(m));
  EXPECT_EQ(m.Main_Error_Mess, " Hole(s) in the Normal Matrix ");
  const auto out = g.out();
  EXPECT_TRUE(contains(out, " => Hole in the matrix!, element  14in the Normal matrix is missing"));
  EXPECT_FALSE(contains(out, " => Hole in the matrix!, element  13in the Normal matrix is missing"));
  // Points and reflections beyond the run dimensions.
  m.Main_Error = false;
  // Back to 12, which takes the hole away, so that the next refusal comes from the dimension. Ten
  // places beyond the points are too few for the reflections.
  m.N_Refined = 12;
  m.Dims.MaxPOINT = p.NPTS + 10;
  EXPECT_FALSE(Prelim_Setup::Check_Before_Cycles(m));
  EXPECT_EQ(m.Main_Error_Mess, " Too many reflections or too many points! ");
  // The observed integrated intensities of a phase count beside its reflections.
  int reflections = 0;
  // Here f is a phase number and hides the listing f of the enclosing test.
  for (int f = 1; f <= m.Nph; ++f) reflections += m.Reflections[0].Nref(f);
  // The sum has to stay below MaxPOINT: points + reflections + 19 is one less and passes, while +
  // 20 reaches it and is refused.
  m.Dims.MaxPOINT = p.NPTS + reflections + 20;
  m.Main_Error = false;
  m.In_Pattern(2, 1).Int_Set.Nobs = 19;
  EXPECT_TRUE(Prelim_Setup::Check_Before_Cycles(m)) << m.Main_Error_Mess;
  m.In_Pattern(2, 1).Int_Set.Nobs = 20;
  EXPECT_FALSE(Prelim_Setup::Check_Before_Cycles(m));
  EXPECT_EQ(m.Main_Error_Mess, " Too many reflections or too many points! ");
}

TEST(EndOfSetUp, SoftConstraintsWithTheirOperators) {
  // No control file is needed. Dis, Ang and Mom are the counts of the restraint lists, so they
  // have to match the entries pushed.
  Control_File_Model m;
  auto& ph = m.Phase(1);
  ph.Dis = 1;
  // Code -25 is the inversion on hexagonal axes, listed as 12 + 1 = 13 and applied to the second
  // atom with a shift of 1/2 along y.
  ph.Dis_Restraints.push_back({{"Zn1", "O2"}, -25, {0.0f, 0.5f, 0.0f}, 2.05f, 0.01f, {}});
  ph.Ang = 1;
  // An angle has two operators, with their shifts in one row of six numbers: 2 goes with (0, 0,
  // 0), and -1, listed as 24 + 1 = 25, goes with (1, 0, 0).
  ph.Ang_Restraints.push_back({{"O1", "Zn1", "O2"}, {2, -1}, {0, 0, 0, 1, 0, 0}, 109.5f, 0.5f, {}});
  ph.Mom = 1;
  ph.Mom_Restraints.push_back({"Fe1", 4.5f, 0.1f});
  Listing_Files f;
  Prelim_Setup::Report_Soft_Constraints(m, 1);
  expect_in_order(f.out(), {
                               " => Constraints on distances for phase  1",
                               "    Distance between Zn1    and O2     is   2.05000 with standard error:   0.01000",
                               " -> The following operation will be applied to the second atom:",
                               "    ITnum  Rotation part       Associated Translation",
                               "     (13) (-x  ,  -y,-z) + {  0.0000  0.5000  0.0000}",
                               " => Constraints on angles for phase  1",
                               "    Angle between atoms O1    , Zn1    and O2     is 109.50000 with standard error:   0.50000",
                               "     ( 2) (-x,-y, z)     + {  0.0000  0.0000  0.0000}",
                               "     (25) (-x,-y,-z)     + {  1.0000  0.0000  0.0000}",
                               " => Constraints on magnetic moments for phase  1",
                               "    Moment of Fe1    is    4.500 with standard error:  0.10000",
                           });
  // The summary leaves the operators out and points to the listing for them.
  expect_in_order(f.sum(), {
                               " => Constraints on distances for phase  1",
                               "    Distance between Zn1    and O2     is   2.05000 with standard error:   0.01000",
                               "    (See output file *.OUT for symmetry details)",
                               " => Constraints on angles for phase  1",
                               "    (See output file *.OUT for symmetry details)",
                               "    Moment of Fe1    is    4.500 with standard error:  0.10000",
                           });
}

// The bundled examples run through the whole set-up.
TEST(EndOfSetUp, BundledExamples) {
  // The examples are found from the test data directory, four levels up.
  const auto examples = fs::path(TELK_TEST_DATA_DIR).parent_path().parent_path().parent_path().parent_path() / "examples";
  for (auto [pcr, data, laue] : {std::tuple{"zn2dobdc/zn2dobdc.pcr", "", "-3"}, {"brucite/brucite.pcr", "brucite/brucite", "-3m1"}}) {
    // The plus sign turns the lambda into a function pointer, without which the conditional would
    // find no common type with nullptr. An empty data text means no edit and no data name; brucite
    // has both, with the extension .xy.
    Setup_Run r((examples / pcr).string(), *data ? +[](Control_File_Model& m) { m.Pattern(1).Dat_Ext = ".xy"; } : nullptr,
                *data ? (examples / data).string() : std::string());
    EXPECT_TRUE(reached_end(r.m)) << pcr;
    EXPECT_TRUE(contains(r.files.out(), std::string(" => Cell constraints according to Laue symmetry: ") + laue)) << pcr;
  }
}

// A code word beyond the parameter dimension stops the set-up at the first
// decoding with the format reader's error, before any pattern is read.
TEST(EndOfSetUp, RefusedCodeStopsAtTheFirstDecoding) {
  // The edit comes after Setup_Run has checked the reader's status for 0, so the 100 found below
  // was set during the set-up itself.
  Setup_Run r("SiC_Zn.pcr", [](Control_File_Model& m) { m.In_Pattern(1, 1).Slots.Code(2) = 100001.0f; });
  // This error travels by the reader's status and messages, not by Main_Error, so the status, the
  // unread pattern and the missing end line are what show the stop.
  EXPECT_FALSE(r.m.Main_Error) << r.m.Main_Error_Mess;
  EXPECT_EQ(pcr_test::status(), 100);
  EXPECT_NE(pcr_test::messages().find("Error in a code:"), std::string::npos) << pcr_test::messages();
  EXPECT_EQ(r.m.Pattern(1).NPTS, 0);
  const auto& log = r.m.Screen_Log;
  EXPECT_EQ(std::find(log.begin(), log.end(), End_Line), log.end());
}

}  // namespace
