// Site constraints on a symmetric rank-2 tensor.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "lib/crystal/atoms/atoms.h"
#include "tests/support/groups.h"

namespace AT = TELK_Atoms;
namespace CS = TELK_Crystallographic_Symmetry;

namespace {

using test_support::group;

// Checks how Get_Tensor_Site_Constraints ties the six components (11, 22, 33, 12, 13, 23) of a
// symmetric tensor to the symmetry of a site. The call changes values, refinement codes,
// multipliers and the running code number in place, so the tests compare these after it returns.
// The table covers stabilizers worked out from the site; the later tests pass a stabilizer by hand
// or read the printed report. In a pattern, the letter at place i names the component that i
// follows.
struct Case {
  const char* group;
  AT::Vec3 site;
  const char* pattern;  // expected ties: letter of the component followed, '0' for zero
  AT::Tensor6 mult;
};

}  // namespace

TEST(TensorSiteConstraints, DecisionTable) {
  const Case cases[] = {
      {"P 1", {0.1f, 0.2f, 0.3f}, "abcdef", {1, 1, 1, 1, 1, 1}},
      {"P -1", {0, 0, 0}, "abcdef", {1, 1, 1, 1, 1, 1}},
      {"P 1 2 1", {0, 0.3f, 0}, "abc0e0", {1, 1, 1, 0, 1, 0}},
      {"P m -3 m", {0, 0, 0}, "aaa000", {1, 1, 1, 0, 0, 0}},
      {"P 2 3", {0.2f, 0.2f, 0.2f}, "aaaddd", {1, 1, 1, 1, 1, 1}},
      {"P 6", {0, 0, 0.3f}, "aaca00", {1, 1, 1, 0.5f, 0, 0}},
      {"P 4 2 2", {0.2f, 0.2f, 0}, "aacdee", {1, 1, 1, 1, 1, -1}},
      {"P 4/m m m", {0, 0, 0}, "aac000", {1, 1, 1, 0, 0, 0}},
      {"P m m m", {0, 0, 0}, "abc000", {1, 1, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    const auto sg = group(c.group);
    // Six different values, so a tie that was not applied shows up as a mismatch.
    AT::Tensor6 v{0.011f, 0.012f, 0.013f, 0.004f, 0.005f, 0.006f};
    AT::ITensor6 codes{};
    AT::Tensor6 mult{1, 1, 1, 1, 1, 1};
    int next = 10;
    AT::Get_Tensor_Site_Constraints(c.site, v, sg, next, codes, mult);
    // Six zero codes with multiplier 1 take the numbers 11 to 16 before the ties are applied, so
    // the counter reaches 16 even where components end up zero or shared.
    EXPECT_EQ(next, 16);
    for (int i = 0; i < 6; ++i) {
      EXPECT_FLOAT_EQ(mult[i], c.mult[i]) << i;
      const char p = c.pattern[i];
      if (p == '0') {
        EXPECT_EQ(v[i], 0.0f) << i;
        EXPECT_EQ(codes[i], 0) << i;
      } else {
        const int j = p - 'a';
        if (j == i) {
          EXPECT_EQ(codes[i], 11 + i) << i;
        } else {
          // For P 6, T12 follows T11 with multiplier 0.5: 0.5 x 0.011 = 0.0055, and both carry
          // code 11.
          EXPECT_FLOAT_EQ(v[i], c.mult[i] * v[j]) << i;
          EXPECT_EQ(codes[i], codes[j]) << i;
        }
      }
    }
  }
}

TEST(TensorSiteConstraints, CodesKeptAndStabilizerGiven) {
  const auto sg = group("P m -3 m");
  AT::Tensor6 v{0.01f, 0.02f, 0.03f, 0.001f, 0.002f, 0.003f};
  AT::ITensor6 codes{5, 0, 0, 0, 0, 0};
  // A zero multiplier beside a zero code asks for no new number, which is why the counter stays at
  // 5 in the first call.
  AT::Tensor6 mult{1, 0, 0, 0, 0, 0};
  int next = 5;
  // Only the identity is passed: the site is then treated as general.
  const int order = 1;
  const int ops[] = {1};
  AT::Get_Tensor_Site_Constraints({0, 0, 0}, v, sg, next, codes, mult, &order, ops);
  EXPECT_EQ(next, 5);
  EXPECT_EQ(codes, (AT::ITensor6{5, 0, 0, 0, 0, 0}));
  EXPECT_EQ(v[1], 0.02f);
  // Without a given stabilizer the site is cubic: T22 and T33 follow T11.
  AT::Get_Tensor_Site_Constraints({0, 0, 0}, v, sg, next, codes, mult);
  EXPECT_EQ(codes, (AT::ITensor6{5, 5, 5, 0, 0, 0}));
  // T11 keeps its 0.01 and the others copy it; the three values are not averaged to 0.02.
  EXPECT_EQ(v, (AT::Tensor6{0.01f, 0.01f, 0.01f, 0, 0, 0}));
  EXPECT_EQ(next, 10);  // the multipliers of the first call asked for five new codes
}

TEST(TensorSiteConstraints, StabilizerWithoutLeadingIdentity) {
  const auto sg = group("P -1");
  AT::Tensor6 v{1, 2, 3, 4, 5, 6};
  AT::ITensor6 codes{};
  AT::Tensor6 mult{};
  int next = 0;
  const int order = 1;
  // Inversion leaves a rank-2 tensor unchanged because its two sign changes cancel.
  const int ops[] = {2};  // the inversion alone
  std::ostringstream os;
  AT::Get_Tensor_Site_Constraints({0, 0, 0}, v, sg, next, codes, mult, &order, ops, &os);
  EXPECT_NE(os.str().find("                           34.0000     14.0000      6.0000\n"), std::string::npos)
      << os.str();
}

TEST(TensorSiteConstraints, Report) {
  const auto sg = group("P m -3 m");
  AT::Tensor6 v{0.01f, 0.02f, 0.03f, 0.001f, 0.002f, 0.003f};
  AT::ITensor6 codes{};
  AT::Tensor6 mult{1, 1, 1, 1, 1, 1};
  int next = 0;
  std::ostringstream os;
  AT::Get_Tensor_Site_Constraints({0.5f, 0.5f, 0.5f}, v, sg, next, codes, mult, nullptr, {}, &os);
  // A tensor summed over the cubic operations is a multiple of the unit matrix, hence equal
  // diagonal terms and zeros elsewhere.
  EXPECT_EQ(os.str(),
            "     Codes on TensVal       :      1    1    1    0    0    0\n"
            "     Codes and multipliers:  a a a 0 0 0   1.000  1.000  1.000  0.000  0.000  0.000\n"
            "     Tensor_TOT matrix:  \n"
            "                          656.0000      0.0000      0.0000\n"
            "                            0.0000    656.0000      0.0000\n"
            "                            0.0000      0.0000    656.0000\n");
}
