/*
 * Runs the setup of a phase's reflections on a small NaCl model and checks the rows, the listing
 * text and the error state it leaves. The fixture reads the control file afresh for each test, so
 * a test may change the model freely; the anode code check needs no model.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "main/reader/tests/pcr_fixture.h"
#include "main/reflections/intensity_corrections.h"
#include "main/setup/phase_reflections.h"

namespace {

using Run_Model::Control_File_Model;
namespace PRS = Phase_Reflection_Setup;

class NaclSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    pcr_test::read_file(m, pcr_test::data_path("nacl-min.pcr"));
    ASSERT_EQ(pcr_test::status(), 0);
  }
  Control_File_Model m;
};

TEST_F(NaclSetup, RowsSpeciesListingAndMultiplicityInTheFactor) {
  m.Pattern(1).Ls1 = 1;
  std::ostringstream out;
  PRS::Set_Phase_Reflections(m, 1, 20000, &out);
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  const auto& rows = m.Reflections[0].Rows;
  ASSERT_FALSE(rows.empty());
  const auto& p = m.Pattern(1);
  for (const auto& r : rows) {
    // REFS[1] is 2theta in degrees; half of it in radians gives the theta from which the factor is
    // recomputed. REFS[2] must equal that factor times the multiplicity, within 1e-4 of its size.
    const float th = 0.5f * r.REFS[1] / 57.29578f;
    const float lp = Intensity_Corrections::Lorentz_Polarisation_Factor(m, 1, 1, r.REFS[3], std::sin(th), std::cos(th), r.REFS[1], r.Component);
    EXPECT_NEAR(r.REFS[2], lp * static_cast<float>(r.MLT), 1e-4f * lp * static_cast<float>(r.MLT));
  }
  EXPECT_EQ(m.Scattering.Pattern[0].Nspe, 2);
  EXPECT_NE(out.str().find("1No.  Code    H   K   L   Mult"), std::string::npos);
  EXPECT_GT(p.Plot_Max, p.Plot_Min);
}

TEST_F(NaclSetup, ReadListsStopWithMessages) {
  m.In_Pattern(1, 1).Irf = 3;
  PRS::Set_Phase_Reflections(m, 1, 20000);
  EXPECT_TRUE(m.Main_Error);
  // Cleared by hand so that the second run does not start in the error state left by the first.
  m.Main_Error = false;
  m.In_Pattern(1, 1).Irf = 7;
  PRS::Set_Phase_Reflections(m, 1, 20000);
  EXPECT_EQ(m.Main_Error_Mess, " Illegal IRF value ");
}

TEST_F(NaclSetup, PropagationVectorsOfTheAugmentedListEquivalentToTheirOppositeAreNotUsed) {
  auto& ph = m.Phase(1);
  ph.Nvk = 2, ph.K_Equiv_Flag = "Y";
  ph.Kvec = {{0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}};
  std::ostringstream out;
  const auto eq = PRS::Report_Propagation_Vectors(m, 1, &out);
  // The result holds a 1-based vector number for each entry: vector 1 stands for itself, and
  // vector 2, its opposite, points back to 1.
  EXPECT_EQ(eq, (std::vector<int>{1, 1}));
  EXPECT_NE(out.str().find(" => The list of [K] vectors has been augmented with [-K]"), std::string::npos);
  const auto second = out.str().find(" => Vector [K]:   2");
  ASSERT_NE(second, std::string::npos);
  // The search begins at the heading of vector 2, so a remark printed for vector 1 alone would not
  // satisfy it.
  EXPECT_NE(out.str().find(" -> Not used (eq. to a previous k-vector)", second), std::string::npos);
}

TEST(AnodeCode, WavelengthsPickTheirTube) {
  // Codes rise from 1 to 6 as the wavelength falls.
  const std::vector<std::pair<float, int>> cases = {{2.2909f, 1}, {1.936f, 2}, {1.5406f, 3}, {0.7093f, 4}, {0.5594f, 5}, {0.40f, 6}};
  for (const auto& [w, c] : cases) EXPECT_EQ(PRS::Anode_Code(w), c) << w;
}

}  // namespace
