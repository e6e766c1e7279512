#include <gtest/gtest.h>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/magnetic/magnetic_symmetry.h"
#include "main/outputs/atm_file_steps.h"

namespace {

using Final_Outputs::detail::Image_Operators;
using Run_Model::RMat3;

const RMat3 identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
const RMat3 two_z{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};  // table entry 2

RMat3 negated(const RMat3& a) {
  RMat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = -a[i][j];
  return r;
}

// The operators that expand the atom file's atoms: unusable entries are
// skipped, a centrosymmetric magnetic phase adds each operator times the
// inversion (keeping its base), a cone or an empty set takes the identity.
TEST(AtmFileSteps, ImageOperatorsOfTheReducedSet) {
  Run_Model::Phase_Record ph;
  ph.Nsym = 4;
  ph.Op_Rot = {1, 0, -2, 99};  // 0 and 99 are not operators of the table
  ph.Op_Tr = {{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0.25f}, {0, 0, 0}};
  ph.Cen = 2;
  struct Case {
    bool magnetic, cone;
    std::vector<RMat3> R;
    std::vector<int> base;
    std::vector<float> tz;
  };
  const Case cases[] = {
      {false, false, {identity, negated(two_z)}, {0, 2}, {0.0f, 0.25f}},
      {true, false, {identity, negated(two_z), negated(identity), two_z}, {0, 2, 0, 2}, {0.0f, 0.25f, -0.0f, -0.25f}},
      {true, true, {identity}, {0}, {0.0f}},
  };
  for (const auto& c : cases) {
    const auto ops = Image_Operators(ph, c.magnetic, false, c.cone);
    ASSERT_EQ(ops.size(), c.R.size()) << c.magnetic << c.cone;
    for (std::size_t k = 0; k < ops.size(); ++k) {
      EXPECT_EQ(ops[k].R, c.R[k]) << k;
      EXPECT_EQ(ops[k].base, c.base[k]) << k;
      EXPECT_FLOAT_EQ(ops[k].t[2], c.tz[k]) << k;
      EXPECT_FALSE(ops[k].fixed_moment);
    }
  }
  ph.Op_Rot = {0, 0, 0, 0};
  const auto none = Image_Operators(ph, true, false, false);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].R, identity);
}

// A Shubnikov phase takes its group's operators, the moment matrices fixed
// by the group and taken to the unit axis vectors.
TEST(AtmFileSteps, ImageOperatorsOfAShubnikovGroup) {
  Run_Model::Phase_Record ph;
  TELK_Crystal_Metrics::Set_Crystal_Cell({4.0f, 5.0f, 6.0f}, {90, 90, 90}, ph.Cell_Rec);
  const Run_Model::IMat3 one{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const Run_Model::IMat3 four{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  ph.MSpG.SymOp = {{one, {0, 0, 0}}, {four, {0.5f, 0, 0}}};
  ph.MSpG.MSymOp = {{one, 0.0f}, {four, 0.0f}};
  ph.Cen = 2;
  const auto ops = Image_Operators(ph, true, true, false);
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_TRUE(ops[1].fixed_moment);
  EXPECT_FLOAT_EQ(ops[1].t[0], 0.5f);
  const RMat3 Q{{{0, -0.8f, 0}, {1.25f, 0, 0}, {0, 0, 1}}};  // l_i A_ij / l_j
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(ops[1].Q[i][j], Q[i][j]) << i << j;
}

}  // namespace
