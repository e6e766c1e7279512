/*
 * Checks which calculation mode Set_Calculation_Modes picks for a pattern and what it writes to
 * the listing. A common base model is edited by one small function per case, so a changed mode can
 * be traced to that edit. The result has one entry per pattern, and the contributing phases of a
 * pattern decide its entry together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/reader/tests/pcr_fixture.h"
#include "main/setup/phase_report.h"
#include "main/setup/tests/setup_fixture.h"

namespace {

using namespace setup_test;
using Run_Model::Control_File_Model;

// One pattern, two phases of the two-phase fixture, both contributing.
Control_File_Model base() {
  // Forces the settings that the cases vary to plain values after reading the fixture, so the
  // unedited model gives mode 1 whatever the file holds for them.
  Control_File_Model m;
  pcr_test::read_file(m, pcr_test::data_path("SiC_Zn.pcr"));
  EXPECT_EQ(pcr_test::status(), 0);
  m.Opt = true;
  m.Npatt = 1;
  for (int n = 1; n <= 2; ++n) {
    auto& pp = m.In_Pattern(n, 1);
    pp.Phase_Contrib = 1, pp.Npr_Phase = 5, pp.Jtyp = 1;
    m.Phase(n).Jbt = 0, m.Phase(n).Str = 0, m.Phase(n).Size_Model = 0, m.Phase(n).Strain_Model = 0;
  }
  m.Pattern(1).Uni = 0;
  return m;
}

TEST(CalculationModes, RulesAndReport) {
  struct Case {
    const char* what;
    void (*edit)(Control_File_Model&);
    int mode;
    const char* name;
  } cases[] = {
      {"plain neutrons", [](Control_File_Model&) {}, 1, "CM_NEUTRONS_N  "},
      {"T-C-H neutrons", [](Control_File_Model& m) { m.In_Pattern(1, 1).Npr_Phase = m.In_Pattern(2, 1).Npr_Phase = 7; },
       11, "PV_NEUTRONS_N  "},
      {"plain X-rays, Npr 12",
       [](Control_File_Model& m) {
         // Both phases must change together here: a mixture of radiation types is a different
         // case, tested below with profile 7.
         for (int n = 1; n <= 2; ++n) m.In_Pattern(n, 1).Jtyp = 0, m.In_Pattern(n, 1).Npr_Phase = 12;
       },
       5, "CM_XRAYS       "},
      {"a size model", [](Control_File_Model& m) { m.Phase(2).Size_Model = 1; }, 0, "CM_GENERAL     "},
      {"special reflections", [](Control_File_Model& m) { m.In_Pattern(2, 1).Nsp_Ref = 1; }, 0, "CM_GENERAL     "},
      {"a magnetic phase", [](Control_File_Model& m) { m.Phase(2).Jbt = -1; }, 0, "CM_GENERAL     "},
      {"T-C-H, mixed classes",
       [](Control_File_Model& m) {
         // Both phases have profile 7, as in the case that gives 11, but one is now X-ray and the
         // other neutron. The pattern falls back to 10, not to the general mode 0.
         m.In_Pattern(1, 1).Npr_Phase = m.In_Pattern(2, 1).Npr_Phase = 7;
         m.In_Pattern(2, 1).Jtyp = 0;
       },
       10, "CM_PSEUDO_VOIGT"},
      {"non-contributing phase ignored",
       [](Control_File_Model& m) { m.In_Pattern(2, 1).Phase_Contrib = 0, m.Phase(2).Jbt = 1; }, 1, "CM_NEUTRONS_N  "},
      {"no contributing phase",
       [](Control_File_Model& m) { m.In_Pattern(1, 1).Phase_Contrib = m.In_Pattern(2, 1).Phase_Contrib = 0; }, 10,
       "CM_PSEUDO_VOIGT"},
      {"T-C-H outside 2theta is not plain",
       [](Control_File_Model& m) {
         m.In_Pattern(1, 1).Npr_Phase = m.In_Pattern(2, 1).Npr_Phase = 7;
         // The sole difference from the case giving 11 is Uni, which is enough to turn the result
         // into 10.
         m.Pattern(1).Uni = 1;
       },
       10, "CM_PSEUDO_VOIGT"},
  };
  for (const auto& c : cases) {
    // A fresh model for each case keeps one edit from leaking into the next.
    Control_File_Model m = base();
    c.edit(m);
    Listing_Files files;
    const auto mode = Prelim_Setup::Set_Calculation_Modes(m);
    ASSERT_EQ(mode.size(), 1u) << c.what;
    EXPECT_EQ(mode[0], c.mode) << c.what;
    // The whole listing is compared, so the blanks that pad the mode names to 15 characters count,
    // as do the empty first and last lines.
    const std::vector<std::string> want = {"", " => Optimizations for routine tasks applied:",
                                           std::string(" => Calculation mode for patter#:   1  ") + c.name, ""};
    EXPECT_EQ(files.out(), want) << c.what;
  }
}

TEST(CalculationModes, NoOptimisationAndNoPattern) {
  Control_File_Model m = base();
  m.Opt = false;
  {
    Listing_Files files;
    // Without optimisation the pattern still gets an entry, the general mode 0, so the result can
    // be indexed by pattern.
    EXPECT_EQ(Prelim_Setup::Set_Calculation_Modes(m), std::vector<int>{0});
    EXPECT_EQ(files.out(), (std::vector<std::string>{"", " => No optimization for routine tasks"}));
  }
  m.Opt = true;
  m.Npatt = 0;
  Listing_Files files;
  // With no pattern the result is empty, yet the heading and closing empty line are still written.
  EXPECT_TRUE(Prelim_Setup::Set_Calculation_Modes(m).empty());
  EXPECT_EQ(files.out(), (std::vector<std::string>{"", " => Optimizations for routine tasks applied:", ""}));
}

}  // namespace
