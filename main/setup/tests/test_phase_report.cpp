/*
 * Checks what the set-up reports about a phase, through Report_Phase_Conditions and
 * Report_Cell_Content. A test reads the two-phase control file into a model of its own, edits a
 * few fields, makes a Listing_Files and calls a report routine. It then compares lines of the
 * listing or summary and the values written back into the model, such as ATZ, Str or
 * Divergence_Stop. The listing object has to exist before the call, because the lines are read
 * back through it. The cell content tests also need the unit cell and the chemical tables, which
 * sic() prepares.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "main/reader/tests/pcr_fixture.h"
#include "main/setup/phase_report.h"
#include "main/setup/tests/setup_fixture.h"

namespace {

using namespace setup_test;
using Run_Model::Control_File_Model;

// Returned by value, so a test can edit its model freely. A failed read is recorded but does not
// end the test, since ASSERT macros cannot be used in a function that returns a value.
Control_File_Model two_phases() {
  Control_File_Model m;
  pcr_test::read_file(m, pcr_test::data_path("SiC_Zn.pcr"));
  EXPECT_EQ(pcr_test::status(), 0);
  return m;
}

TEST(PhaseConditions, CrystalPhaseInItsPattern) {
  Control_File_Model m = two_phases();
  Listing_Files files;
  ASSERT_TRUE(Prelim_Setup::Report_Phase_Conditions(m, 1));
  const auto out = files.out();
  const auto sum = lines_of(files.dir + "job.sum");
  const std::string dashes = " " + std::string(80, '-');
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(out[0], dashes);
  EXPECT_EQ(out[1], " => Phase  No. 1");
  EXPECT_EQ(out[2], "      SiC 3C");
  EXPECT_EQ(out[3], dashes);
  for (const char* l : {" =>-------> Pattern#  1", " => Crystal Structure Refinement", " =>-------> Data for PHASE:  1",
                        " => Number of atoms:    2", " => Number of distance  constraints:    0",
                        " => Number of angle     constraints:    0"})
    EXPECT_TRUE(contains(out, l)) << l;
  EXPECT_TRUE(contains(sum, " => Crystal Structure Refinement for phase:SiC 3C"));
  EXPECT_FALSE(contains(out, " => Different job for phase:   1"));  // Jtyp equals the pattern's job
}

// Edits of phase 1 and the lines they must (or must not) bring.
TEST(PhaseConditions, KindsJobsAndOptions) {
  // The edit is applied to a model fresh from the file, so cases do not add up. The text in what
  // labels a failure and also selects the case whose Str is checked at the end of the loop.
  struct Case {
    const char* what;
    std::function<void(Control_File_Model&)> edit;
    std::vector<std::string> present, absent;
  };
  // Two neighbouring cases differ in More: Jvi = 2 brings the output line with More = 1 and must
  // not with More = 0. With Phase_Contrib = 0 the data heading of the phase stays, but the pattern
  // heading and the kind of refinement drop out.
  const std::vector<Case> cases = {
      {"other radiation", [](Control_File_Model& m) { m.In_Pattern(1, 1).Jtyp = 1; },
       {" => Different job for phase:   1", "    Neutron diffraction data"}, {}},
      {"output option", [](Control_File_Model& m) { m.Phase(1).More = 1, m.Phase(1).Jvi = 2; },
       {" => STRUPLO File (*.sch) is output for phase:  1"}, {}},
      {"option without More", [](Control_File_Model& m) { m.Phase(1).More = 0, m.Phase(1).Jvi = 2; }, {},
       {" => STRUPLO File (*.sch) is output for phase:  1"}},
      {"no contribution", [](Control_File_Model& m) { m.In_Pattern(1, 1).Phase_Contrib = 0; },
       {" =>-------> Data for PHASE:  1"}, {" =>-------> Pattern#  1", " => Crystal Structure Refinement"}},
      {"profile matching", [](Control_File_Model& m) { m.Phase(1).Jbt = -2; },
       {" => Profile Matching (fixed scale)", " => Input data if irf=2: F(H)^2"}, {" => Crystal Structure Refinement"}},
      {"magnetic", [](Control_File_Model& m) { m.Phase(1).Jbt = 1, m.Phase(1).Mom = 3; },
       {" => Magnetic Structure Refinement", " => Number of magnetic moment constraints:    3",
        "  GENERATED SPACE GROUP WITH OPERATORS GIVEN IN A MAGNETIC PHASE"}, {}},
      {"layered helix", [](Control_File_Model& m) { m.Phase(1).Layer_Axis = 2, m.Phase(1).Hel = 1; },
       {" => Crystal Structure Refinement",
        " => Layered structure along b: y-coordinates in Angstroms trasformed to fractional ",
        " => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0"}, {}},
      {"integrated intensities", [](Control_File_Model& m) { m.In_Pattern(1, 1).Irf = -4, m.Phase(1).Str = 1; },
       {" => Integrated intensities or Flipping Ratios as observations for phase:   1",
        "    Partial Structure Factors, Fp=A+iB, read from file"}, {}},
      {"own profile", [](Control_File_Model& m) { m.In_Pattern(1, 1).Npr_Phase = 7; },
       {" => The  7th profile function was selected for phase no.  1"}, {}},
  };
  for (const auto& c : cases) {
    Control_File_Model m = two_phases();
    c.edit(m);
    std::vector<std::string> out;
    {
      Listing_Files files;
      EXPECT_TRUE(Prelim_Setup::Report_Phase_Conditions(m, 1)) << c.what;
      out = files.out();
    }
    for (const auto& l : c.present) EXPECT_TRUE(contains(out, l)) << c.what << ": " << l;
    for (const auto& l : c.absent) EXPECT_FALSE(contains(out, l)) << c.what << ": " << l;
    // The edit sets Str to 1, and the report must put it back to 0 in the model besides printing
    // its lines.
    if (std::string(c.what) == "integrated intensities") {
      EXPECT_EQ(m.Phase(1).Str, 0);
    }
  }
}

// The refusal has to show in the return value, the listing, the screen log and the Main_Error
// fields. The accepted case needs a new model, because the refused one already carries the error.
TEST(PhaseConditions, VariableScaleNeedsIrf2OutsideIntegratedPatterns) {
  Control_File_Model m = two_phases();
  m.Phase(1).Jbt = 3;
  m.In_Pattern(1, 1).Irf = 0;
  {
    Listing_Files files;
    EXPECT_FALSE(Prelim_Setup::Report_Phase_Conditions(m, 1));
    EXPECT_TRUE(contains(files.out(), "  Illegal JBT and IRF for phase:  1"));
  }
  // The screen has both lines before the stop.
  ASSERT_GE(m.Screen_Log.size(), 2u);
  EXPECT_NE(std::find(m.Screen_Log.begin(), m.Screen_Log.end(), "  Illegal JBT and IRF for phase:       1"), m.Screen_Log.end());
  EXPECT_NE(std::find(m.Screen_Log.begin(), m.Screen_Log.end(), "  If ABS(JBT)=3 then IRF must be = 2"), m.Screen_Log.end());
  EXPECT_TRUE(m.Main_Error);
  EXPECT_EQ(m.Main_Error_Mess, " Illegal JBT and IRF ");
  Control_File_Model ok = two_phases();
  ok.Phase(1).Jbt = 3;
  ok.Pattern(1).Int = true;  // integrated intensities: no check
  Listing_Files files;
  EXPECT_TRUE(Prelim_Setup::Report_Phase_Conditions(ok, 1));
  EXPECT_FALSE(ok.Main_Error);
}

// Profile matching with a constant scale turns off the cycles' divergence
// stop; a variable scale leaves it.
TEST(PhaseConditions, ConstantScaleClearsTheDivergenceStop) {
  // Irf is set to 2 throughout because Jbt = 3 would otherwise be refused before the flag could be
  // judged. Jbt = 0 is no profile matching and must leave the flag set as well.
  for (auto [jbt, stop] : {std::pair{2, false}, {-2, false}, {3, true}, {0, true}}) {
    Control_File_Model m = two_phases();
    m.Phase(1).Jbt = jbt;
    m.In_Pattern(1, 1).Irf = 2;
    Listing_Files files;
    EXPECT_TRUE(Prelim_Setup::Report_Phase_Conditions(m, 1)) << jbt;
    EXPECT_EQ(m.Divergence_Stop, stop) << jbt;
  }
}

TEST(PhaseConditions, MagneticDomainsPerContributingPattern) {
  Control_File_Model m = two_phases();
  m.Npatt = 1;
  m.Phase(1).Dom_Set = 1;
  auto& d = m.Mag_Domain_Set[0];
  d.N_Dom = 2;
  d.Dom_Rot[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  d.Dom_Rot[1] = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
  d.Dom_Pop[0] = {0.6f, 0.0f};
  d.Dom_Pop[1] = {0.4f, 0.0f};
  Listing_Files files;
  ASSERT_TRUE(Prelim_Setup::Report_Phase_Conditions(m, 1));
  const auto out = files.out();
  EXPECT_TRUE(contains(out, " => Magnetic Domains read for phase:  1"));
  EXPECT_TRUE(contains(out, "      Matrix of Magnetic Domain #:  2 -> Population:   0.4000  Code:    0.00"));
  EXPECT_TRUE(contains(out, std::string(20, ' ') + "   0   1   0"));
  // The row -1 0 0 belongs to the second matrix alone, while 0 1 0 is a row of both, so this check
  // is the one that proves the second matrix was written, and by rows.
  EXPECT_TRUE(contains(out, std::string(20, ' ') + "  -1   0   0"));
  EXPECT_FALSE(contains(out, "    Chirality domains are included for this phase"));
}

// Phase 1 of the fixture (SiC, F-43m, a = 4.3596) with its cell set.
Control_File_Model sic() {
  // Report_Cell_Content is called here without the rest of the set-up, so the cell and the
  // chemical tables behind volume and atomic masses are prepared by hand.
  Control_File_Model m = two_phases();
  TELK_Crystal_Metrics::Set_Crystal_Cell({4.3596f, 4.3596f, 4.3596f}, {90.0f, 90.0f, 90.0f}, m.Phase(1).Cell_Rec);
  TELK_Scattering_Chemical_Tables::Set_Chem_Info();
  return m;
}

TEST(CellContent, FullSitesGiveContentAtzAndDensity) {
  Control_File_Model m = sic();
  m.Phase(1).ATZ = 0.0f;
  Listing_Files files;
  Prelim_Setup::Report_Cell_Content(m, 1);
  const auto out = files.out();
  const auto sum = lines_of(files.dir + "job.sum");
  // 0.04167 of 96 over 4: slightly above 1.
  EXPECT_TRUE(contains(out, "    The given occupation factors have been obtained mutiplying m/M by   1.0001"));
  EXPECT_TRUE(contains(out, "       4.0000 SI +   4.0000 C   "));
  EXPECT_TRUE(contains(out, "     100.0000 Si :      100.0000 C   "));
  // 4 (28.0855 + 12.0107) u in 4.3596^3 A^3.
  const double rho = 4.0 * (28.0855 + 12.0107) * 1.66058 / (4.3596 * 4.3596 * 4.3596);
  std::string line;
  for (const auto& l : out)
    if (l.rfind(" => The density (volumic mass) of the compound is: ", 0) == 0) line = l;
  ASSERT_FALSE(line.empty());
  // The text before the number is 51 characters long and the number takes the next 8. The expected
  // density is 160.3848 * 1.66058 / 82.859, about 3.214 g/cm3; the powers of ten of the mass unit
  // in grams and of the cubic angstrom in cm3 cancel.
  EXPECT_NEAR(std::stod(line.substr(51, 8)), rho, 0.002);
  // The summary has the density of the set-up cell too.
  ASSERT_EQ(sum.size(), 1u);
  const std::string head = " => The density (volumic mass) of phase 1 is: ";
  ASSERT_EQ(sum[0].substr(0, head.size()), head);
  EXPECT_NEAR(std::stod(sum[0].substr(head.size(), 8)), rho, 0.002);
  EXPECT_NEAR(m.Phase(1).Cell_Mass, 4.0 * (28.0855 + 12.0107), 0.01);
  const float c = m.Phase(1).Occ_Normaliser;
  // ATZ carries the square of the occupation normaliser, which Cell_Mass does not, so the expected
  // value is built from the stored normaliser.
  EXPECT_NEAR(m.Phase(1).ATZ, c * c * 4.0f * (28.0855f + 12.0107f), 0.1f);
  EXPECT_TRUE(contains(out, "    This value will be used for quantitative analysis and ouput to the PCR/NEW file"));
}

// A given ATZ is kept from 2.0 upwards with Seq_Mode 0. Just below, at 1.99, it is calculated
// anew, and with Seq_Mode 1 even 250 is replaced.
TEST(CellContent, GivenAtzKeptFromTwoOutsideSequentialMode) {
  struct Case {
    float atz;
    int seq;
    bool kept;
  } cases[] = {{1.99f, 0, false}, {2.0f, 0, true}, {250.0f, 1, false}};
  for (const auto& k : cases) {
    Control_File_Model m = sic();
    m.Phase(1).ATZ = k.atz;
    m.Seq_Mode = k.seq;
    Listing_Files files;
    Prelim_Setup::Report_Cell_Content(m, 1);
    const auto out = files.out();
    // Compared without a tolerance, because a kept value must come through unchanged.
    EXPECT_EQ(m.Phase(1).ATZ == k.atz, k.kept) << k.atz;
    EXPECT_EQ(contains(out, "    The value of ATZ given in the input PCR file will be used for quantitative analysis"),
              k.kept)
        << k.atz;
  }
}

TEST(CellContent, PartialSitesLayersEmptyFirstSiteAndNoAtoms) {
  {  // half occupied sites: no m/M line
    Control_File_Model m = sic();
    // A full site of this group has an occupation of 4/96 = 1/24, so 0.5/24 is a half-filled one.
    // Both sites are halved alike, so normalising by the first still gives 4 and 4.
    m.Atom(1).Slots.Par(5) = m.Atom(2).Slots.Par(5) = 0.5f / 24.0f;
    Listing_Files files;
    Prelim_Setup::Report_Cell_Content(m, 1);
    const auto out = files.out();
    EXPECT_TRUE(contains(out, "    The phase contains sites partially occupied"));
    EXPECT_TRUE(contains(out, "       4.0000 SI +   4.0000 C   "));  // normalised by the first site
  }
  {  // layers along c: z from angstroms to a fraction, once
    Control_File_Model m = sic();
    m.Phase(1).Layer_Axis = 3;
    // Given as 0.25 * 4.3596 = 1.0899 angstroms, z must be back at 0.25 after the call, while x,
    // already a fraction, is left alone. A second conversion would give about 0.057.
    m.Atom(2).Slots.Par(3) = 0.25f * 4.3596f;
    Listing_Files files;
    Prelim_Setup::Report_Cell_Content(m, 1);
    EXPECT_NEAR(m.Atom(2).Slots.Par(3), 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(m.Atom(2).Slots.Par(1), 0.25f);
  }
  {  // empty first site: the given ATZ stays, with a warning
    Control_File_Model m = sic();
    // An ATZ of 1.5 lies below 2 and would normally be replaced. With no occupation on the first
    // site there is nothing to normalise by, so it has to survive and no content may be printed.
    m.Phase(1).ATZ = 1.5f;
    m.Atom(1).Slots.Par(5) = 0.0f;
    Listing_Files files;
    Prelim_Setup::Report_Cell_Content(m, 1);
    const auto out = files.out();
    EXPECT_FLOAT_EQ(m.Phase(1).ATZ, 1.5f);
    EXPECT_TRUE(contains(out, " => W A R N I N G: the first site has occupancy 0: no cell content, the given ATZ"
                              "          1.50 is kept"));
    EXPECT_FALSE(contains(out, " => The chemical content of the unit cell is: "));
  }
  {  // no atoms, or a profile-matching phase: nothing
    Control_File_Model m = sic();
    m.Phase(2).Jbt = 2;
    Listing_Files files;
    // Both calls write to the same listing, so finding it empty at the end proves that neither the
    // profile-matching phase nor the phase without atoms printed a line.
    Prelim_Setup::Report_Cell_Content(m, 2);
    m.Phase(1).Nat = 0;
    Prelim_Setup::Report_Cell_Content(m, 1);
    EXPECT_TRUE(files.out().empty());
  }
}

}  // namespace
