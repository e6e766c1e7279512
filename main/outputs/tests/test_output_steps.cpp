#include <gtest/gtest.h>

#include <array>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/magnetic/magnetic_symmetry.h"
#include "main/outputs/atm_file_steps.h"
#include "main/outputs/magnetic_files_steps.h"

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
    std::vector<std::array<float, 3>> t;
  };
  const Case cases[] = {
      {false, false, {identity, negated(two_z)}, {0, 2}, {{0, 0, 0}, {0, 0.5f, 0.25f}}},
      {true, false, {identity, negated(two_z), negated(identity), two_z}, {0, 2, 0, 2},
       {{0, 0, 0}, {0, 0.5f, 0.25f}, {0, 0, 0}, {0, -0.5f, -0.25f}}},
      {true, true, {identity}, {0}, {{0, 0, 0}}},
  };
  for (const auto& c : cases) {
    const auto ops = Image_Operators(ph, c.magnetic, false, c.cone);
    ASSERT_EQ(ops.size(), c.R.size()) << c.magnetic << c.cone;
    for (std::size_t k = 0; k < ops.size(); ++k) {
      EXPECT_EQ(ops[k].R, c.R[k]) << k;
      EXPECT_EQ(ops[k].base, c.base[k]) << k;
      for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(ops[k].t[i], c.t[k][i]) << k << ' ' << i;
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

// The translations of the P1 file's magnetic cell, each followed by its
// centrings.
TEST(MagneticFilesSteps, P1TranslationsOfTheMagneticCell) {
  using V = std::vector<Run_Model::Vec3>;
  EXPECT_EQ(Final_Outputs::detail::P1_Translations(" I 4/m m m", {2, 1, 1}),
            (V{{0, 0, 0}, {0.5f, 0.5f, 0.5f}, {1, 0, 0}, {1.5f, 0.5f, 0.5f}}));
  EXPECT_EQ(Final_Outputs::detail::P1_Translations("P n m a", {1, 1, 2}), (V{{0, 0, 0}, {0, 0, 1}}));
  EXPECT_EQ(Final_Outputs::detail::P1_Translations("", {1, 1, 1}), (V{{0, 0, 0}}));
  EXPECT_EQ(Final_Outputs::detail::P1_Translations("F m -3 m", {1, 1, 1}).size(), 4u);
}

// Sites reduced to the magnetic cell: the same site after a whole cell or
// within 0.001 is dropped, a coordinate just below 1 is 0, and labels count
// along each run of one label, cut to 10 characters.
TEST(MagneticFilesSteps, P1SitesReducedAndLabelled) {
  using Final_Outputs::detail::P1_Site;
  auto site = [](const char* label, float x) {
    P1_Site s;
    s.label = label, s.r = {x, 0.5f, 0.25f};
    return s;
  };
  std::vector<P1_Site> sites{site("Fe", 0.0f),        site("Fe", 2.0f),      site("Fe", 1.0f),
                             site("O", -0.5f),        site("O", 1.5004f),    site("Fe", 1.9999999f),
                             site("Abcdefghij", 0.3f), site("Fe", 0.6f)};
  Final_Outputs::detail::P1_Reduce_Sites(sites, {2, 1, 1});
  const bool kept[] = {true, false, true, true, false, false, true, true};
  const char* label[] = {"Fe_1", "", "Fe_2", "O_1", "", "", "Abcdefghij", "Fe_1"};
  const float x[] = {0.0f, 0.0f, 0.5f, 0.75f, 0.7502f, 0.0f, 0.15f, 0.3f};
  for (std::size_t i = 0; i < sites.size(); ++i) {
    EXPECT_EQ(sites[i].active, kept[i]) << i;
    if (kept[i]) {
      EXPECT_EQ(sites[i].label, label[i]) << i;
    }
    EXPECT_NEAR(sites[i].r[0], x[i], 1e-6f) << i;
    EXPECT_FLOAT_EQ(sites[i].r[1], 0.5f);
  }
}

}  // namespace
