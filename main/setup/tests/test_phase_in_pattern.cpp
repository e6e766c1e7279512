#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "main/reader/tests/pcr_fixture.h"
#include "main/setup/phase_report.h"
#include "main/setup/tests/setup_fixture.h"

namespace {

using namespace setup_test;
using Run_Model::Control_File_Model;

// The SiC_Zn model as read (phase 1 cubic SiC, phase 2 hexagonal Zn), an
// edit, then the report of phase n in its patterns.
struct Phase_Run {
  Control_File_Model m;
  Listing_Files files;
  bool ok = false;
  Phase_Run(int n, void (*edit)(Control_File_Model&) = nullptr) {
    pcr_test::read_file(m, pcr_test::data_path("SiC_Zn.pcr"));
    EXPECT_EQ(pcr_test::status(), 0);
    if (edit) edit(m);
    ok = Prelim_Setup::Report_Phase_In_Patterns(m, n);
  }
  bool has(const std::string& line) { return contains(files.out(), line); }
  bool has_prefix(const std::string& head) {
    const auto out = files.out();
    return std::any_of(out.begin(), out.end(), [&](const std::string& l) { return l.rfind(head, 0) == 0; });
  }
  bool screen(const std::string& line) const {
    return std::find(m.Screen_Log.begin(), m.Screen_Log.end(), line) != m.Screen_Log.end();
  }
};

TEST(PhaseInPattern, PowderReportInOrderWithCodeWordsAndCell) {
  Phase_Run r(2);
  ASSERT_TRUE(r.ok);
  const auto out = r.files.out();
  const std::vector<std::string> want = {
      " =>-------> PROFILE PARAMETERS FOR PATTERN:  1",
      " => Overall scale factor:   0.200000E+00",
      " => ETA (p-Voigt) OR M (Pearson VII):     0.4000",
      " => Halfwidth U,V,W:    0.01000  -0.00500   0.00500",
      " => Direct cell parameters:    2.66500   2.66500   4.94700  90.00000  90.00000 120.00000",
      " ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#  1",
      " => Overall scale factor:   91.000",
      " => ETA (p-Voigt) OR M (Pearson VII):  101.000",
      " => Direct cell parameters:  111.000 111.000 121.000   0.000   0.000 111.000",
      " => Cell constraints according to Laue symmetry: 6/mmm",
      " => Direct cell parameters:",
  };
  auto it = out.begin();
  for (const auto& w : want) {
    it = std::find(it, out.end(), w);
    ASSERT_NE(it, out.end()) << "missing or out of order: \"" << w << "\"";
  }
  // No shift model: no shift lines.
  EXPECT_FALSE(contains(out, " => Shift parameters:    0.00000   0.00000   0.00000"));
  // V = a^2 c sqrt(3)/2 (cctbx unit_cell((2.665,2.665,4.947,90,90,120)).volume() = 30.42755).
  EXPECT_NEAR(r.m.In_Pattern(2, 1).Cell_Volume, 30.4277f, 2e-3f);
}

// Only Uni 1 takes the time-of-flight labels; energy data keep the CW ones.
TEST(PhaseInPattern, TimeOfFlightLabels) {
  Phase_Run tof(1, [](Control_File_Model& m) {
    m.Pattern(1).Uni = 1;
    m.In_Pattern(1, 1).Npr_Phase = 10;
  });
  EXPECT_TRUE(tof.has_prefix(" => T.O.F. Extinction parameter: "));
  EXPECT_TRUE(tof.has_prefix(" => T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa: "));
  EXPECT_TRUE(tof.has_prefix(" => Thermal peak shape parameters alpha0t,beta0t,alpha1t,beta1t"));
  EXPECT_TRUE(tof.has(" => Codeword - Overall scale factor:   51.000"));
  EXPECT_TRUE(tof.has_prefix(" => Codewords - Thermal peak shape parameters"));
  EXPECT_FALSE(tof.has_prefix(" => Halfwidth U,V,W: "));
  Phase_Run energy(1, [](Control_File_Model& m) { m.Pattern(1).Uni = 2; });
  EXPECT_TRUE(energy.has_prefix(" => Halfwidth U,V,W: "));
  EXPECT_FALSE(energy.has_prefix(" => T.O.F."));
}

TEST(PhaseInPattern, CorrectionsBeforeTheReport) {
  // Pref1 = 1 becomes 0.999 only when refined with a code of 0.2 or more.
  for (auto [code, want] : {std::pair{0.1f, 1.0f}, {0.2f, 0.999f}, {11.0f, 0.999f}}) {
    static float c;
    c = code;
    Phase_Run r(1, [](Control_File_Model& m) {
      m.Pattern(1).Nor = 1;
      m.In_Pattern(1, 1).Slots.Par(12) = 1.0f;
      m.In_Pattern(1, 1).Slots.Code(12) = c;
    });
    EXPECT_FLOAT_EQ(r.m.In_Pattern(1, 1).Slots.Par(12), want) << code;
  }
  // Profile 7: a negative Y is set to 0.001, a zero X stays.
  Phase_Run tch(1, [](Control_File_Model& m) {
    m.In_Pattern(1, 1).Npr_Phase = 7;
    m.In_Pattern(1, 1).Slots.Par(15) = 0.0f;
    m.In_Pattern(1, 1).Slots.Par(16) = -0.01f;
  });
  EXPECT_FLOAT_EQ(tch.m.In_Pattern(1, 1).Slots.Par(15), 0.0f);
  EXPECT_FLOAT_EQ(tch.m.In_Pattern(1, 1).Slots.Par(16), 0.001f);
  EXPECT_TRUE(tch.screen(" Input X and/or Y parameters negative!"));
  EXPECT_TRUE(tch.screen("                (value fixed at 0.001)"));
  EXPECT_TRUE(tch.has(" => Further shape parameters (S_L and D_L):   0.00000   0.00000"));
  // Profile matching with a constant scale: the scale is not refined.
  Phase_Run pm(1, [](Control_File_Model& m) { m.Phase(1).Jbt = 2; });
  EXPECT_FLOAT_EQ(pm.m.In_Pattern(1, 1).Slots.Code(1), 0.0f);
  EXPECT_TRUE(pm.screen(" Scale factor fixed for phase:  1"));
}

TEST(PhaseInPattern, SingleCrystalBodies) {
  // Irf -4: the profile heading over the single-crystal lines.
  Phase_Run partial(1, [](Control_File_Model& m) { m.In_Pattern(1, 1).Irf = -4; });
  EXPECT_TRUE(partial.has(" =>-------> PROFILE PARAMETERS FOR PATTERN:  1"));
  EXPECT_TRUE(partial.has_prefix(" => Lambda/2    parameters: "));
  EXPECT_TRUE(partial.has(" ==> CODEWORDS FOR Scale and Extinction PARAMETERS for Pattern  1"));
  EXPECT_FALSE(partial.has_prefix(" => Scale factors ( 7:12)"));
  // One domain: the scale factor and an empty fractions line; seven: a full
  // row and an empty second one.
  Phase_Run one(1, [](Control_File_Model& m) {
    m.In_Pattern(1, 1).Irf = 4;
    m.Phase(1).N_Domains = 1;
  });
  EXPECT_TRUE(one.has(" =>-------> SCALE FACTORS, EXTINCTION AND CELL PARAMETERS FOR PATTERN:  1"));
  EXPECT_TRUE(one.has(" => Domain Fractions ( 1: 5): "));
  Phase_Run seven(1, [](Control_File_Model& m) {
    m.In_Pattern(1, 1).Irf = 4;
    m.Phase(1).N_Domains = 7;
  });
  const auto out = seven.files.out();
  const auto row = std::find_if(out.begin(), out.end(), [](const std::string& l) {
    return l.rfind(" => Domain Fractions ( 1: 6): ", 0) == 0;
  });
  ASSERT_NE(row, out.end());
  EXPECT_EQ(row->size(), std::string(" => Domain Fractions ( 1: 6): ").size() + 6 * 8);
  EXPECT_EQ(*(row + 1), "                     ( 7:12): ");
}

TEST(PhaseInPattern, ModelsAndSkippedPhases) {
  // A phase that contributes to no pattern gets nothing.
  Phase_Run none(1, [](Control_File_Model& m) { m.In_Pattern(1, 1).Phase_Contrib = 0; });
  EXPECT_TRUE(none.files.out().empty());
  EXPECT_FLOAT_EQ(none.m.In_Pattern(1, 1).Cell_Volume, 0.0f);
  // Str 1 with the cubic S_HKL model: the additional strain lines (model
  // above 8) before the m3m block; the size lines but no strain model lines.
  Phase_Run cubic(1, [](Control_File_Model& m) {
    m.Phase(1).Str = 1;
    m.Phase(1).Strain_Model = 14;
    m.Phase(1).Size_Model = -1;
    m.Phase(1).Platelet_Axis = {0.0f, 0.0f, 1.0f, 0.0f};
    m.Phase(1).ModS = 3;
  });
  const auto out = cubic.files.out();
  const auto add = std::find(out.begin(), out.end(), " => Additional strain parameters and codes: ");
  const auto shkl = std::find(out.begin(), out.end(), " => Generalized S_HKL Strain parameters and codes for Laue Class  m3m ");
  ASSERT_NE(add, out.end());
  ASSERT_NE(shkl, out.end());
  EXPECT_LT(add, shkl);
  EXPECT_EQ(*(shkl + 1), "        S_400         S_220");
  EXPECT_TRUE(contains(out, " => Platelet(1) or Needle(-1) axis:   0.0000  0.0000  1.0000"));
  EXPECT_FALSE(contains(out, " => The 14th model for strain is used"));
  // A shift model without a description still lists its parameters.
  EXPECT_TRUE(contains(out, " => The  3th model for hkl-dependent Shift is used"));
  EXPECT_TRUE(contains(out, " => Shift parameters:    0.00000   0.00000   0.00000"));
  // Multipolar form-factor atoms pass the report (their sites are set up later).
  Phase_Run multipolar(1, [](Control_File_Model& m) { m.Atom(2).Atom_Typ = "MULT"; });
  EXPECT_TRUE(multipolar.ok);
}

}  // namespace
