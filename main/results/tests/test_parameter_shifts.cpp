/*
 * Checks how the shift of a refined parameter is applied to the values tied to it, and how limits
 * alter that. A Fixture holds the arrays and the cycle state that points to them. Successive
 * Apply_Parameter_Shift calls on one state depend on each other: the first value that meets a
 * limit settles the change for the values after it. The list of exceeded limits gathered on the
 * way is then printed by Write_Out_Of_Limits.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "main/results/parameter_shifts.h"

namespace CS = Cycle_Shifts;

namespace {

// Two refined parameters: 1 with limits [lo, hi], 2 without.
struct Fixture {
  Run_Model::Run_Arrays a;
  CS::Shift_State st;
  Fixture(float lo, float hi, float vx1, float vx2 = 0.0f) {
    a.NUMPAR = {1, 0};
    a.VLIM1 = {lo, 0};
    a.VLIM2 = {hi, 0};
    a.IANA = {0, 0};
    a.SHF = {0, 0};
    a.VX = {vx1, vx2};
    a.DVX = {0, 0};
    // These have three slots because they are indexed by the parameter number itself (VALX[2] is
    // parameter 2), while DVX and VX start at 0 (DVX[1] is parameter 2).
    a.VALX = {0, 0, 0};
    a.SVALX = {0, 0, 0};
    // The diagonal of this 2 x 2 matrix holds variances: 0.25 gives parameter 2 a sigma of 0.5 per
    // unit multiplier.
    a.RJAC = {0.04f, 0, 0, 0.25f};
    // The state points into this same object, so a copied Fixture would still work on the arrays
    // of the original.
    st.arrays = &a;
    st.NFIT = 2;
    st.Nre = 1;
    st.ld = 2;
    CS::Begin_Cycle(st);
  }
};

}  // namespace

// Values of one number moved in the report's order.
TEST(ParameterShifts, LimitsAndLinkedMultipliers) {
  struct Value { float start, m, end; };
  struct Case {
    const char* what;
    float lo, hi, vx;
    std::vector<Value> values;
    std::vector<int> listed;
  };
  // In "upper, linked 1 and 1", 5 + 8 = 13 is cut to 10, a settled change of 5, so the second
  // value goes from 1 to 6 and not to 9. The sign in the last column tells the limit: 1 for the
  // upper, -1 for the lower.
  const Case cases[] = {
      {"inside", 0, 10, 1, {{5, 1, 6}, {2, 1, 3}}, {}},
      {"exactly on the upper limit", 0, 10, 5, {{5, 1, 10}}, {}},
      {"upper, linked 1 and 1", 0, 10, 8, {{5, 1, 10}, {1, 1, 6}}, {1}},
      {"lower, linked 1 and -1", 0, 10, -8, {{5, 1, 0}, {5, -1, 10}}, {-1}},
      // First multiplier 0.5: settled change 5 - 4.5 = 0.5, per unit 1; the second (m 1) moves by 1.
      {"upper, linked 0.5 and 1", 0, 5, 4, {{4.5, 0.5, 5}, {1, 1, 2}}, {1}},
      {"later value not tested", 0, 10, 8, {{5, 1, 10}, {9, 1, 14}}, {1}},
      {"reversed limits, below lower", 8, 2, -20, {{5, 1, 8}}, {-1}},
      {"reversed limits, above both", 8, 2, 4, {{5, 1, 2}}, {1}},
  };
  for (const auto& c : cases) {
    Fixture f(c.lo, c.hi, c.vx);
    // The values of a case share one state and their order matters; each case starts from a new
    // one.
    for (const auto& v : c.values) {
      float value = v.start;
      CS::Apply_Parameter_Shift(f.st, value, 1, v.m, 1.0f);
      EXPECT_FLOAT_EQ(value, v.end) << c.what;
    }
    EXPECT_EQ(f.st.Out_Of_Limits_List, c.listed) << c.what;
    EXPECT_EQ(f.st.Out_Of_Limits_Count, static_cast<int>(c.listed.size())) << c.what;
  }
}

TEST(ParameterShifts, BookkeepingFromTheFirstPositiveMultiplier) {
  Fixture f(0, 100, 2.0f, 3.0f);
  f.st.Nre = 0;
  float v1 = 1.0f, v2 = 10.0f, v3 = 0.0f;
  const auto r1 = CS::Apply_Parameter_Shift(f.st, v1, 2, -1.0f, 0.5f);  // m <= 0: moves, not recorded
  EXPECT_FLOAT_EQ(v1, -0.5f);
  EXPECT_FLOAT_EQ(r1.sigma, 0.5f);
  EXPECT_FLOAT_EQ(f.a.VALX[2], 0.0f);
  // The value moves by 2 * 3 * 0.5 = 3, but its sigma is 2 * 0.5 = 1: the factor 0.5 scales the
  // shift, not the sigma.
  CS::Apply_Parameter_Shift(f.st, v2, 2, 2.0f, 0.5f);
  EXPECT_FLOAT_EQ(v2, 13.0f);
  EXPECT_FLOAT_EQ(f.a.VALX[2], 13.0f);
  EXPECT_FLOAT_EQ(f.a.SVALX[2], 1.0f);
  EXPECT_FLOAT_EQ(f.a.DVX[1], 3.0f);
  CS::Apply_Parameter_Shift(f.st, v3, 2, 1.0f, 1.0f);  // already recorded this cycle
  EXPECT_FLOAT_EQ(f.a.VALX[2], 13.0f);
  // Atom tables cap a sigma of 1 or more below 1.
  float v4 = 0.0f;
  EXPECT_FLOAT_EQ(CS::Apply_Parameter_Shift(f.st, v4, 2, 2.0f, 1.0f, true).sigma, 0.99999899f);
  float v5 = 7.0f;
  // Number 0 means no refined parameter, so the value stays put.
  const auto r0 = CS::Apply_Parameter_Shift(f.st, v5, 0, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(v5, 7.0f);
  EXPECT_FLOAT_EQ(r0.shift, 0.0f);
}

TEST(ParameterShifts, ClippedValueKeepsTheUnclippedShiftAndIsReported) {
  Fixture f(0, 10, 8.0f);
  float v = 5.0f;
  CS::Apply_Parameter_Shift(f.st, v, 1, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(v, 10.0f);
  // The value moved by only 5, from 5 to 10, yet the recorded shift stays 8.
  EXPECT_FLOAT_EQ(f.a.DVX[0], 8.0f);
  std::ostringstream listing, summary;
  CS::Write_Out_Of_Limits(f.st, true, f.st.Out_Of_Limits_Count, listing, &summary);
  const std::string block =
      "\n => WARNING!! the following parameters have gone out of limits!\n\n"
      "  -> Parameter no.:   1 Fixed to:    10.0000\n \n";
  EXPECT_EQ(listing.str(), block);
  EXPECT_EQ(summary.str(), block);
  std::ostringstream l2, s2;
  // With the flag false the summary stays empty even though a stream is passed.
  CS::Write_Out_Of_Limits(f.st, false, f.st.Out_Of_Limits_Count, l2, &s2);
  EXPECT_EQ(s2.str(), "");
}
