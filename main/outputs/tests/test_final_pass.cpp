// The final reflection pass over a pattern's reflection list and the final
// output driver, on a synthetic pattern with isolated Gaussian peaks.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "lib/maths/strings/findfmt.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/cycle/bragg_r_factors.h"
#include "main/job/job.h"
#include "main/outputs/final_outputs.h"
#include "main/outputs/listing_reports.h"
#include "main/outputs/reflection_pass.h"
#include "main/outputs/tests/synthetic_pattern.h"
#include "main/reader/control_reader.h"
#include "tests/support/work_dir.h"

namespace {

using Run_Model::Control_File_Model;
using synthetic::kB;
using synthetic::kZero;
using synthetic::Synthetic;

// The calculated areas are 2 * 3 * 50 * 1.5 = 450 and 2 * 3 * 60 * 1.5 = 540, the observed ones
// 1.1 times as large. At 25 and 32 degrees the peaks are far enough apart for a plain integral
// over each window to serve as the reference.
TEST(FinalReflectionPass, IsolatedGaussianIobsIsTheIntegralOfYMinusBackground) {
  Synthetic s({25.0f, 32.0f});
  // The pass expects the background in YC, while the synthetic pattern holds the Bragg part alone;
  // it must be added exactly once.
  s.add_background();
  const auto pass = Final_Outputs::Final_Reflection_Pass(s.m, 1, 1, &s.work[0]);
  ASSERT_EQ(pass.Refl.size(), 2u);
  double sum_io = 0.0, sum_dif = 0.0;
  for (std::size_t k = 0; k < 2; ++k) {
    const auto& r = pass.Refl[k];
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(r.t, r.T + kZero);
    EXPECT_NEAR(r.I.Iobs, s.trapz(r.t), 2e-3 * s.trapz(r.t));
    EXPECT_NEAR(r.I.Icalc, s.calc_area[k], 2e-3 * s.calc_area[k]);
    // The 6 is the multiplicity given to every synthetic reflection, so the first Fc is about
    // sqrt(450 / 6) = 8.66.
    EXPECT_NEAR(r.I.Fc, std::sqrt(r.I.Icalc / 6.0f), 1e-3f * r.I.Fc);
    EXPECT_GT(r.I.Sigma_Iobs, 0.0f);
    EXPECT_EQ(r.Number, static_cast<int>(k) + 1);
    EXPECT_TRUE(r.Listed);
    // FOBS: the structure-factor term over the scale correction.
    EXPECT_FLOAT_EQ(s.m.Reflections[0].Rows[k].FOBS, r.F2 / r.I.k);
    sum_io += r.I.Iobs;
    sum_dif += std::abs(r.I.Iobs - r.I.Icalc);
  }
  // The sums of the pass are checked against sums formed here from the individual reflections, so
  // a reflection missed or counted twice would show.
  EXPECT_NEAR(pass.Sums.Sum_Io, sum_io, 1e-6 * sum_io);
  const auto rb = Final_Outputs::Bragg_R_Factors(pass.Sums);
  EXPECT_NEAR(rb.R_Bragg, 100.0 * sum_dif / sum_io, 1e-4);
  // Observed areas 1.1 times the calculated ones give 100 * 0.1 / 1.1, about 9.09; the ripple
  // nearly averages out over a peak, and the tolerance takes up the rest.
  EXPECT_NEAR(rb.R_Bragg, 100.0 * 0.1 / 1.1, 0.3);
}

TEST(FinalReflectionPass, RFactorsEqualThoseOfTheLastCycle) {
  // Overlapping and isolated peaks, one reflection beyond the pattern.
  Synthetic s({24.0f, 24.3f, 31.0f, 38.0f, 45.0f});
  std::ostringstream screen;
  s.m.Screen = &screen;
  // The cycle's factors are taken first, while YC still holds the Bragg part alone; the background
  // goes in only for the final pass. Swapping the two steps would feed the cycle routine a
  // different YC.
  const auto cycle = Bragg_Factors::Bragg_R_Factors(s.m, s.work, 0, nullptr);
  ASSERT_EQ(cycle.size(), 1u);
  s.add_background();
  const auto pass = Final_Outputs::Final_Reflection_Pass(s.m, 1, 1, &s.work[0]);
  const auto r = Final_Outputs::Bragg_R_Factors(pass.Sums);
  EXPECT_NEAR(r.R_Bragg, cycle[0].R_Bragg, 1e-3 * cycle[0].R_Bragg);
  EXPECT_NEAR(r.R_F, cycle[0].R_F, 1e-3 * cycle[0].R_F);
  // Keeps the comparison from passing on two values near 0.
  EXPECT_GT(r.R_Bragg, 1.0);
}

TEST(FinalReflectionPass, RangeExcludedRegionsAndListingGate) {
  // Beyond the last point, inside an excluded region, and a second-wavelength
  // reflection: table of Ioc.
  struct Row {
    int ioc;
    std::vector<int> numbers;  // of the reflections at 25, 26 (code 2), 33
    std::vector<bool> listed;
  };
  const Row rows[] = {{0, {1, 0, 2}, {false, false, false}},
                      {1, {1, 0, 2}, {true, false, true}},
                      {2, {1, 2, 3}, {true, true, true}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ioc);
    // Of the five reflections, the one at 30 lies in the excluded region and the one at 45 beyond
    // the last point at 40, which leaves three. The second entry of the component list makes the
    // one at 26 a second-wavelength reflection.
    Synthetic s({25.0f, 26.0f, 30.0f, 33.0f, 45.0f}, {1, 2, 1, 1, 1});
    auto& p = s.m.Pattern(1);
    p.Ioc = row.ioc;
    p.Nex = 1, p.Excl_Low = {29.9f}, p.Excl_High = {30.1f};
    s.add_background();
    const auto pass = Final_Outputs::Final_Reflection_Pass(s.m, 1, 1, &s.work[0]);
    ASSERT_EQ(pass.Refl.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
      // Numbering and listing are separate: with Ioc 0 nothing is listed, yet the first-wavelength
      // reflections are still numbered 1 and 2. The one at 26 has number 0 until Ioc 2 counts it,
      // which moves the last one from 2 to 3.
      EXPECT_EQ(pass.Refl[k].Number, row.numbers[k]);
      EXPECT_EQ(pass.Refl[k].Listed, row.listed[k]);
    }
    // A reflection that is not listed keeps its FOBS.
    EXPECT_EQ(s.m.Reflections[0].Rows[1].FOBS != 0.0f, row.ioc >= 2);
  }
  // With the margin of Dum 3 the region takes the half-ranges too.
  Synthetic s({25.0f, 30.5f});
  // With the zero shift the second peak sits at 30.53, outside the region's upper limit of 30.1,
  // so it is kept until Dum is 3. Both passes run on the same model, with the background added
  // once.
  s.m.Pattern(1).Nex = 1, s.m.Pattern(1).Excl_Low = {29.9f}, s.m.Pattern(1).Excl_High = {30.1f};
  s.add_background();
  EXPECT_EQ(Final_Outputs::Final_Reflection_Pass(s.m, 1, 1, &s.work[0]).Refl.size(), 2u);
  s.m.Dum = 3;
  EXPECT_EQ(Final_Outputs::Final_Reflection_Pass(s.m, 1, 1, &s.work[0]).Refl.size(), 1u);
}

TEST(FinalReflectionPass, EmptyWindowsCalculatedPatternsAndTimeOfFlight) {
  // Without the cycle's shapes every window is empty: floor values.
  Synthetic s({25.0f});
  s.add_background();
  auto pass = Final_Outputs::Final_Reflection_Pass(s.m, 1, 1, nullptr);
  ASSERT_EQ(pass.Refl.size(), 1u);
  // The floor is a factor of 1e-8 on the calculated area: 450 becomes 4.5e-6 and not 0, and the
  // scale correction stays 1.
  EXPECT_FLOAT_EQ(pass.Refl[0].I.Icalc, 1e-8f * s.calc_area[0]);
  EXPECT_EQ(pass.Refl[0].I.k, 1.0f);
  // A calculated pattern: R-factors 0.
  s.m.Pattern(1).Job = 2;
  pass = Final_Outputs::Final_Reflection_Pass(s.m, 1, 1, &s.work[0]);
  // With Job 2 the observed intensity is the calculated one, so every difference in the R-factor
  // vanishes.
  EXPECT_FLOAT_EQ(pass.Refl[0].I.Iobs, s.calc_area[0]);
  EXPECT_EQ(Final_Outputs::Bragg_R_Factors(pass.Sums).R_Bragg, 0.0);
  // Time of flight: Zero + D2 d^2 + the resolution file's zero.
  Synthetic t({25.0f});
  auto& p = t.m.Pattern(1);
  // The two D2 parts add to 0.12 and d is the default 2.5, so the position is 25 + 0.75 + 0.03 +
  // 0.4 = 26.18.
  p.Uni = 1, p.Dtt2_Eff = 0.1f, p.Dtt2_i = 0.02f, p.Zero_i = 0.4f;
  t.m.In_Pattern(1, 1).Npr_Phase = 9;
  pass = Final_Outputs::Final_Reflection_Pass(t.m, 1, 1, nullptr);
  ASSERT_EQ(pass.Refl.size(), 1u);
  EXPECT_FLOAT_EQ(pass.Refl[0].t, 25.0f + 0.12f * 2.5f * 2.5f + kZero + 0.4f);
}

// The background is not added here, because the driver does that itself. Units 7 and 8 must be
// open before the call, and they are closed before the files are read back so that the whole text
// is there.
TEST(FinalResults, DriverWritesTheListingSummaryAndProfileFile) {
  test_support::WorkDir dir;
  Synthetic s({25.0f, 32.0f});
  s.m.Pattern(1).Prf = 3;
  s.m.Mat = 1;
  std::ostringstream screen;
  s.m.Screen = &screen;
  Refinement_Job::Job job;
  job.Screen = &screen;
  ASSERT_TRUE(fortran_io::open_unit(7, "synth.out", fortran_io::UnitMode::Write));
  ASSERT_TRUE(fortran_io::open_unit(8, "synth.sum", fortran_io::UnitMode::Write));
  Final_Outputs::Cycle_Results in;
  in.Work = &s.work;
  Final_Outputs::Final_Tables tables;
  Final_Outputs::Write_Final_Results(s.m, job, in, &tables);
  fortran_io::close_unit(7);
  fortran_io::close_unit(8);
  EXPECT_FALSE(s.m.Main_Error) << s.m.Main_Error_Mess;
  // YC now holds the background, BK the background of every point.
  EXPECT_FLOAT_EQ(s.m.Pattern(1).YC[0], kB + 0.0f);
  EXPECT_NEAR(tables.R_Bragg[0][0], 100.0 * 0.1 / 1.1, 0.3);
  EXPECT_FLOAT_EQ(tables.Bmin[0], kB);
  const std::string out = test_support::file_text("synth.out"), sum = test_support::file_text("synth.sum");
  EXPECT_NE(out.find(" Pattern#  1 Phase No:   1 Phase name: Gaussian test phase           \n"), std::string::npos);
  EXPECT_NE(out.find("   No.  Code     H   K   L  Mult      Hw      ETA/M    2theta/TOF     Icalc"), std::string::npos);
  EXPECT_NE(out.find("     BRAGG R-Factors and weight fractions for Pattern #  1"), std::string::npos);
  EXPECT_NE(sum.find("     BRAGG R-Factors and weight fractions for Pattern #  1"), std::string::npos);
  EXPECT_NE(sum.find(" => Bragg R-factor:"), std::string::npos);
  EXPECT_NE(out.find(" SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:"), std::string::npos);
  // The scene file of the phase; steps without a writer say which file is
  // not written.
  EXPECT_EQ(test_support::file_text("synth1.ykvx").rfind("!   FILE for Lumidor", 0), 0u);
  // A second run on the same model, now with the Fourier file and without a profile file. Unit 7
  // is opened again for it, and `screen` goes on collecting, so the message check below covers
  // both runs.
  s.m.Pattern(1).Fou = 1;
  s.m.Pattern(1).Prf = 0;
  ASSERT_TRUE(fortran_io::open_unit(7, "synth.out", fortran_io::UnitMode::Write));
  Final_Outputs::Write_Final_Results(s.m, job, in, &tables);
  fortran_io::close_unit(7);
  // Fou 1 writes the Fourier file: the phase header, then a line per reflection.
  EXPECT_EQ(test_support::file_text("synth.fou").rfind(" Phase no.:   1 Gaussian test phase", 0), 0u);
  EXPECT_EQ(screen.str().find("The Fourier file (.fou) is not written"), std::string::npos);
  // The profile file.
  const std::string prf = test_support::file_text("synth.prf");
  EXPECT_NE(prf.find("CELL:"), std::string::npos);
  // Setting SHOW_OUT in the environment prints the first run's listing and summary with the screen
  // text of both runs.
  if (getenv("SHOW_OUT")) std::cerr << out << sum << screen.str();
}

// Each row changes one setting, or a few that belong together, on a fresh model, then looks for
// texts in the listing. `present` and `absent` concern the listing only; which files exist is
// checked after them from the model's own settings.
TEST(FinalResults, StepGates) {
  struct Row {
    const char* what;
    void (*set)(Control_File_Model&);
    std::vector<std::string> present, absent;  // in the listing
  };
  const Row rows[] = {
      {"background file", [](Control_File_Model& m) { m.Pattern(1).Ppl = 2; }, {}, {"(.bac)", "BAC-file"}},
      {"integrated intensities: no Bragg block, no profile file",
       [](Control_File_Model& m) { m.Pattern(1).Int = true; }, {"Pattern#  1 Phase No:   1"},
       {"BRAGG R-Factors", "profile file"}},
      {"a job on integrated intensities", [](Control_File_Model& m) { m.Cry = 1; },
       {"Pattern#  1 Phase No:   1"}, {"BRAGG R-Factors"}},
      {"profile matching: no scene file, the per-phase reflection file",
       [](Control_File_Model& m) { m.Phase(1).Jbt = 2; }, {}, {"synth1.ykvx", "synth1.hkl"}},
      {"profile matching in a sequential series: the intensity file",
       [](Control_File_Model& m) {
         // The range 20 to 30 keeps the reflection at 25 and drops the one at 32, which gives the
         // single reflection line counted further down.
         m.Phase(1).Jbt = 2, m.Rpa = 2;
         m.Pattern(1).Plot_Min = 20.0f, m.Pattern(1).Plot_Max = 30.0f;  // the reflection at 32 degrees is left out
       },
       {}, {"synth.sav"}},
      {"a phase contributing to no pattern", [](Control_File_Model& m) { m.In_Pattern(1, 1).Phase_Contrib = 0; },
       {}, {"Pattern#  1 Phase No:"}},
      {"an integrated-intensity phase: no profile reflection list", [](Control_File_Model& m) { m.In_Pattern(1, 1).Irf = 4; },
       {"Pattern#  1 Phase No:   1"}, {"   No.  Code", "not part of this program"}},
      {"no reflection listing with Ioc 0", [](Control_File_Model& m) { m.Pattern(1).Ioc = 0; },
       {"BRAGG R-Factors"}, {"   No.  Code"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    test_support::WorkDir dir;
    Synthetic s({25.0f, 32.0f});
    // Asked for before the row's own change, so that a missing profile file can only come from
    // that change.
    s.m.Pattern(1).Prf = 3;
    std::ostringstream screen;
    s.m.Screen = &screen;
    r.set(s.m);
    Refinement_Job::Job job;
    job.Screen = &screen;
    ASSERT_TRUE(fortran_io::open_unit(7, "synth.out", fortran_io::UnitMode::Write));
    Final_Outputs::Cycle_Results in;
    in.Work = &s.work;
    Final_Outputs::Write_Final_Results(s.m, job, in);
    fortran_io::close_unit(7);
    const std::string out = test_support::file_text("synth.out");
    for (const auto& t : r.present) EXPECT_NE(out.find(t), std::string::npos) << t;
    for (const auto& t : r.absent) EXPECT_EQ(out.find(t), std::string::npos) << t;
    const bool prf = std::filesystem::exists("synth.prf");
    // The expectation is derived from the model, so a new row that sets Int or Cry needs no entry
    // of its own for it.
    EXPECT_EQ(prf, !s.m.Pattern(1).Int && s.m.Cry == 0);
    // Profile matching: the extracted intensities, one line per reflection
    // of the first wavelength after the two header lines.
    EXPECT_EQ(std::filesystem::exists("synth1.hkl"), s.m.Phase(1).Jbt == 2);
    if (s.m.Phase(1).Jbt == 2) {
      const std::string hkl = test_support::file_text("synth1.hkl");
      EXPECT_EQ(hkl.rfind(" Pattern#  1 Phase No:   1 ", 0), 0u) << hkl;
      EXPECT_NE(hkl.find("  SPGr: "), std::string::npos) << hkl;
      // Two header lines and one line for each of the two reflections; the plot range of the
      // series row does not shorten this file.
      EXPECT_EQ(std::count(hkl.begin(), hkl.end(), '\n'), 2 + 2) << hkl;
    }
    // Sequential series: title, counts, the reflection inside the plot
    // range and the closing -100.
    EXPECT_EQ(std::filesystem::exists("synth.sav"), s.m.Rpa == 2);
    if (s.m.Rpa == 2) {
      const std::string sav = test_support::file_text("synth.sav");
      // Two lines of title and counts, one reflection and the closing line make four.
      EXPECT_EQ(std::count(sav.begin(), sav.end(), '\n'), 2 + 1 + 1) << sav;
      EXPECT_NE(sav.find("\n       1"), std::string::npos) << sav;
      EXPECT_EQ(sav.substr(sav.size() - 5), "-100\n") << sav;
    }
  }
}

TEST(FinalResults, AModelStraightFromTheReaderEndsCleanly) {
  // No points and no reflections yet: every phase reports no reflections,
  // the control file is rewritten, nothing crashes.  The file gives no Chi2:
  // the final one, five times the first cycle's, is compared with 1e8, so
  // no .new.
  namespace fs = std::filesystem;
  test_support::WorkDir dir;
  fs::copy_file(fs::path(TELK_SOURCE_DIR) / "examples/zn2dobdc/zn2dobdc.pcr", "zn2dobdc.pcr");
  Control_File_Model m;
  std::ostringstream screen;
  m.Screen = &screen;
  m.Job_Code = "zn2dobdc";
  ASSERT_TRUE(fortran_io::open_unit(1, "zn2dobdc.pcr", fortran_io::UnitMode::Read));
  Pcr_Reader::Read_Control_File(m, 1);
  fortran_io::close_unit(1);
  ASSERT_EQ(TELK_String_Utilities::FindFMT_Status, 0);
  // The check further down that no .new file appears rests on this start value, so the test stops
  // here if the example ever comes with a Chi2 of its own.
  ASSERT_EQ(m.Initial_Chi2, 1.0e8f) << "the file gives no Chi2";
  m.Global_Chi2 = 5.0f;
  Refinement_Job::Job job;
  job.Screen = &screen;
  ASSERT_TRUE(fortran_io::open_unit(7, "zn2dobdc.out", fortran_io::UnitMode::Write));
  ASSERT_TRUE(fortran_io::open_unit(8, "zn2dobdc.sum", fortran_io::UnitMode::Write));
  Final_Outputs::Final_Tables t;
  // The empty results carry no profile pass, so the final output has to manage without shapes as
  // well as without points.
  Final_Outputs::Write_Final_Results(m, job, {}, &t);
  fortran_io::close_unit(7);
  fortran_io::close_unit(8);
  EXPECT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  EXPECT_NE(screen.str().find(Final_Outputs::No_Reflections_Message), std::string::npos);
  // A phase without reflections reports an R-factor of 0 rather than the outcome of a division by
  // an empty sum.
  EXPECT_EQ(t.R_Bragg[0][0], 0.0f);
  EXPECT_GT(m.Phase(1).ATZ, 0.0f);
  EXPECT_NE(test_support::file_text("zn2dobdc.sum").find("BRAGG R-Factors"), std::string::npos);
  EXPECT_NE(test_support::file_text("zn2dobdc.pcr").find("! Current global Chi2 (Bragg contrib.) ="), std::string::npos);
  EXPECT_FALSE(fs::exists("zn2dobdc.new"));
  EXPECT_EQ(screen.str().find("not saved to the current PCR file"), std::string::npos);
  // The scene file is written even though there is no reflection to report.
  EXPECT_TRUE(fs::exists("zn2dobdc1.ykvx"));
}

}  // namespace
