#include <gtest/gtest.h>

#include <cmath>

#include "main/setup/preliminary.h"

namespace {

using Run_Model::Control_File_Model;

// Pattern count, one phase, cell values and parameter numbers of its slots.
void cell(Control_File_Model& m, int k, std::array<float, 6> c, std::array<int, 6> num) {
  auto& s = m.In_Pattern(1, k).Slots;
  m.In_Pattern(1, k).Phase_Cell = c;
  for (int p = 0; p < 6; ++p) {
    s.Par(6 + p) = 0.01f;  // the metric coefficients the reader leaves
    s.Num(6 + p) = num[static_cast<std::size_t>(p)];
  }
}

void limit(Control_File_Model& m, int ili, float lo, float hi) {
  auto& a = m.Arrays;
  a.ILI.push_back(ili);
  a.VLIM1.resize(20, 0.0f);
  a.VLIM2.resize(20, 0.0f);
  a.VLIM1[static_cast<std::size_t>(ili - 1)] = lo;
  a.VLIM2[static_cast<std::size_t>(ili - 1)] = hi;
  m.Nre = static_cast<int>(a.ILI.size());
}

TEST(CellLimits, CellConstantsBecomeMetricBounds) {
  Control_File_Model m;
  m.Npatt = 2;
  m.Nph = 1;
  m.Codes_Decoded = true;
  cell(m, 1, {4.1f, 4.1f, 4.1f, 90, 90, 90}, {3, 3, 3, 0, 0, 0});
  cell(m, 2, {4.1f, 4.1f, 4.1f, 90, 90, 90}, {3, 3, 3, 0, 0, 0});  // the same parameter in pattern 2
  limit(m, 3, 4.0f, 4.2f);
  limit(m, 7, 1.0f, 2.0f);  // a parameter of no cell
  EXPECT_TRUE(Prelim_Setup::Set_Cell_Limits(m));
  EXPECT_NEAR(m.Arrays.VLIM1[2], 1.0f / (4.2f * 4.2f), 1e-6f);
  EXPECT_NEAR(m.Arrays.VLIM2[2], 1.0f / (4.0f * 4.0f), 1e-6f);  // converted once
  EXPECT_FLOAT_EQ(m.Arrays.VLIM1[6], 1.0f);
}

TEST(CellLimits, AnglesUseTheirOwnComponentAndOrderedBounds) {
  Control_File_Model m;
  m.Npatt = 1;
  m.Nph = 1;
  m.Codes_Decoded = true;
  cell(m, 1, {5.0f, 6.0f, 7.0f, 90, 97.0f, 90}, {0, 0, 0, 0, 4, 0});
  limit(m, 4, 95.0f, 100.0f);
  EXPECT_TRUE(Prelim_Setup::Set_Cell_Limits(m));
  // Monoclinic: 2 G*13 = -2 cos(beta) / (a c sin^2(beta)).
  auto e = [](double b) {
    const double r = b * M_PI / 180.0;
    return -2.0 * std::cos(r) / (5.0 * 7.0 * std::sin(r) * std::sin(r));
  };
  EXPECT_NEAR(m.Arrays.VLIM1[3], std::min(e(95), e(100)), 1e-6);
  EXPECT_NEAR(m.Arrays.VLIM2[3], std::max(e(95), e(100)), 1e-6);
  Control_File_Model none;
  EXPECT_FALSE(Prelim_Setup::Set_Cell_Limits(none));
}

// Hexagonal: a, b and gamma's coefficient 2G*12 share one number; the limit
// is one on a, and c (not limited) keeps its value.
TEST(CellLimits, HexagonalLengthLimitLeavesTheSharedAngleToFollow) {
  Control_File_Model m;
  m.Npatt = 1;
  m.Nph = 1;
  m.Codes_Decoded = true;
  cell(m, 1, {2.665f, 2.665f, 4.947f, 90, 90, 120}, {11, 11, 0, 0, 0, 11});
  limit(m, 11, 2.6f, 2.7f);
  EXPECT_TRUE(Prelim_Setup::Set_Cell_Limits(m));
  // G*11 = 4 / (3 a^2) in a hexagonal cell.
  EXPECT_NEAR(m.Arrays.VLIM1[10], 4.0 / (3.0 * 2.7 * 2.7), 1e-6);
  EXPECT_NEAR(m.Arrays.VLIM2[10], 4.0 / (3.0 * 2.6 * 2.6), 1e-6);
}

}  // namespace
