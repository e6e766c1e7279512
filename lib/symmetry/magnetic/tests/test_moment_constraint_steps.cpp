// Steps of the moment constraints of a site on their own.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "lib/symmetry/magnetic/magnetic_orbits_steps.h"

namespace MS = TELK_Magnetic_Symmetry;
using TELK_Crystallographic_Symmetry::IMat3;
using TELK_Crystallographic_Symmetry::Vec3;

// Follows a site's moment constraints in two steps. summed_moment_matrix adds up the moment
// matrices of the listed operators, and relate_components reads from such a sum which components
// are free, zero or tied to another. Both run on small hand-made matrices, so neither the database
// nor a real site is needed.
TEST(MomentConstraintSteps, SummedMomentMatrix) {
  MS::Magnetic_Space_Group_Type g;
  g.Multip = 3;
  g.SymOp.resize(3);
  g.MSymOp.resize(3);
  // The identity, a two-fold along z and an exchange of x and y with z reversed.
  g.MSymOp[0].Rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  g.MSymOp[1].Rot = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  g.MSymOp[2].Rot = {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
  // the first member stands for the identity; numbers out of range are passed over
  EXPECT_EQ(MS::detail::summed_moment_matrix(g, {1}), (IMat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  // Identity plus two-fold is diag(0,0,2), and the third matrix then gives the rows (0,1,0),
  // (1,0,0), (0,0,1). Numbers start at 1, so with Multip 3 both 4 and 0 are out of range.
  EXPECT_EQ(MS::detail::summed_moment_matrix(g, {1, 2, 3, 4, 0}), (IMat3{{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}}));
  EXPECT_EQ(MS::detail::summed_moment_matrix(g, {1, 2}), (IMat3{{{0, 0, 0}, {0, 0, 0}, {0, 0, 2}}}));
}

TEST(MomentConstraintSteps, RelateComponents) {
  struct Case {
    IMat3 S;
    Vec3 moment;
    std::array<std::string, 3> lab;
    std::array<float, 3> d;
    Vec3 moment_out;
    std::array<int, 3> par_out;  // from 1, 2, 3
  };
  // Proportional rows tie their components together, and a zero row forces a zero. In the fifth
  // case the third row is minus the first, so the moment (2,5,7) becomes (2,2,-2): the given 5 and
  // 7 are overwritten, and all three take code 1 with the sign kept in d. The twofold axis case
  // keeps b as the free one, so x becomes -1 x 2 = -2 and takes code 2.
  const Case cases[] = {
      {{{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}}, {1, 2, 3}, {"a", "b", "c"}, {1, 1, 1}, {1, 2, 3}, {1, 2, 3}},
      {{{{0, 0, 0}, {0, 0, 0}, {0, 0, 2}}}, {1, 2, 3}, {"0", "0", "c"}, {0, 0, 1}, {0, 0, 3}, {0, 0, 3}},
      {{{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}, {4, 2, 3}, {"a", "a", "a"}, {1, 1, 1}, {4, 4, 4}, {1, 1, 1}},
      {{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {4, 2, 3}, {"0", "0", "0"}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {{{{1, 1, 1}, {1, 1, 1}, {-1, -1, -1}}}, {2, 5, 7}, {"a", "a", "-a"}, {1, 1, -1}, {2, 2, -2}, {1, 1, 1}},
      {{{{1, 0, 1}, {0, 0, 0}, {1, 0, 1}}}, {2, 5, 7}, {"a", "0", "a"}, {1, 0, 1}, {2, 0, 2}, {1, 0, 1}},
      // a twofold axis along [1-10]: (-b, b, c)
      {{{{1, -1, 0}, {-1, 1, 0}, {0, 0, 2}}}, {1, 2, 3}, {"-1b", "b", "c"}, {-1, 1, 1}, {-2, 2, 3}, {2, 2, 3}},
      // rows in ratio 1:2, the last zero
      {{{{1, 2, 0}, {2, 4, 0}, {0, 0, 0}}}, {1, 5, 3}, {"a", " 2a", "0"}, {1, 2, 0}, {1, 2, 0}, {1, 1, 0}},
  };
  for (const Case& c : cases) {
    // relate_components changes the codes and the moment in place, so each case starts from fresh
    // copies.
    std::array<int, 3> par{1, 2, 3};
    Vec3 m = c.moment;
    const MS::detail::Moment_Relations r = MS::detail::relate_components(c.S, par, m);
    EXPECT_EQ(r.lab, c.lab) << c.lab[0] << c.lab[1] << c.lab[2];
    EXPECT_EQ(r.d, c.d) << c.lab[0] << c.lab[1] << c.lab[2];
    EXPECT_EQ(m, c.moment_out) << c.lab[0] << c.lab[1] << c.lab[2];
    EXPECT_EQ(par, c.par_out) << c.lab[0] << c.lab[1] << c.lab[2];
  }
}
