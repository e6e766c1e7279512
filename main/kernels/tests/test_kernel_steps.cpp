#include <gtest/gtest.h>

#include "lib/symmetry/magnetic/magnetic_symmetry.h"
#include "main/kernels/magnetic_kernels_steps.h"
#include "main/kernels/modulated_kernel_steps.h"

namespace {

using Run_Model::IMat3;

// The operator table of the crystal-magnetic kernel: h R, h.t and the moment
// matrix on unit axes, with and without a domain's rotation, and only as
// many operators as both lists hold.
TEST(KernelSteps, CrystalMagneticOperatorsOnUnitAxes) {
  TELK_Magnetic_Symmetry::Magnetic_Space_Group_Type G;
  const IMat3 one{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const IMat3 four{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};   // 4 along z
  const IMat3 mfour{{{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}}};  // its moment part, time-reversed
  G.SymOp = {{one, {0, 0, 0}}, {four, {0.0f, 0.5f, 0.25f}}, {one, {0.5f, 0.5f, 0.5f}}};
  G.MSymOp = {{one, 0.0f}, {mfour, 0.0f}};  // the third operator has no moment part
  const Run_Model::Vec3 h{1, 2, 3}, l{4, 5, 6};
  std::vector<Structure_Kernels::detail::Crystal_Magnetic_Op> ops;
  Structure_Kernels::detail::Crystal_Magnetic_Operators(G, h, nullptr, l, ops);
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[1].hg, (Run_Model::Vec3{2, -1, 3}));
  EXPECT_FLOAT_EQ(ops[1].ht, 1.75f);
  const Run_Model::RMat3 M{{{0, 0.8f, 0}, {-1.25f, 0, 0}, {0, 0, -1}}};  // l_i A_ij / l_j
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(ops[1].M[i][j], M[i][j]) << i << j;
  // A domain rotation (2 along z) multiplies the moment part on the right; a twin's does not.
  Structure_Kernels::Domain_Op dom;
  dom.Rot = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  Structure_Kernels::detail::Crystal_Magnetic_Operators(G, h, &dom, l, ops);
  EXPECT_EQ(ops[1].hg, (Run_Model::Vec3{2, -1, 3}));
  const Run_Model::RMat3 MD{{{0, -0.8f, 0}, {1.25f, 0, 0}, {0, 0, -1}}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(ops[1].M[i][j], MD[i][j]) << i << j;
  dom.Twin = true;
  Structure_Kernels::detail::Crystal_Magnetic_Operators(G, h, &dom, l, ops);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(ops[1].M[i][j], M[i][j]) << i << j;
}

// The waves that move a modulated atom: a line whose set of matrices or
// vector does not exist is skipped, the slots follow the line's number, and
// no more than six lines are read.
TEST(KernelSteps, ModulationWavesOfAnAtom) {
  Run_Model::Phase_Record ph;
  ph.Kvec = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.25f, 0.1f}};
  Run_Model::Atom_Record a;
  a.N_Dep_Lines = 7;
  a.Wave_Dep = {1, 3, 2, 0, 1, 2};  // set 3 is beyond nsets = 2, set 0 is none
  a.Wave_Vek = {2, 1, 1, 1, 3, 1};  // vector 3 is beyond the phase's two
  for (int s = 19; s <= 60; ++s) a.Slots.Par(s) = 0.01f * static_cast<float>(s);
  std::vector<Structure_Kernels::detail::Modulation_Wave> w;
  Structure_Kernels::detail::Modulation_Waves(ph, a, 2, w);
  ASSERT_EQ(w.size(), 3u);
  const int set[] = {0, 1, 1}, slot[] = {19, 33, 54};
  const Run_Model::Vec3 k[] = {ph.Kvec[1], ph.Kvec[0], ph.Kvec[0]};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(w[i].set, set[i]) << i;
    EXPECT_EQ(w[i].slot, slot[i]) << i;
    EXPECT_EQ(w[i].k, k[i]) << i;
    const float p = 0.01f * static_cast<float>(slot[i]);
    EXPECT_FLOAT_EQ(w[i].R[0], p);
    EXPECT_FLOAT_EQ(w[i].I[2], 0.01f * static_cast<float>(slot[i] + 5));
    EXPECT_FLOAT_EQ(w[i].ph, 0.01f * static_cast<float>(slot[i] + 6));
    EXPECT_FLOAT_EQ(w[i].ksum, k[i][0] + k[i][1] + k[i][2]);
  }
}

}  // namespace
