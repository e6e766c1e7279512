// Powers of a generator left to the pair closure: those whose translation is
// a centring vector of the lattice.
#include <gtest/gtest.h>

#include "lib/symmetry/spacegroups/generators_steps.h"

namespace CS = TELK_Crystallographic_Symmetry;
namespace sgb = CS::sgb;

TEST(GeneratorSteps, CentringPowersByLatticeCode) {
  sgb::Lattice12 own;  // a lattice of its own (code 8): the null vector and (0, 0, 1/2)
  own.vec.push_back({0, 0, 6});
  struct Case {
    CS::IVec3 t;
    int code;
    bool centring;
  };
  const Case cases[] = {
      {{0, 6, 6}, 1, false}, {{0, 6, 6}, 2, true},  {{3, 6, 6}, 2, true},  {{6, 0, 6}, 2, false},
      {{6, 0, 6}, 3, true},  {{6, 6, 0}, 4, true},  {{6, 6, 3}, 4, true},  {{6, 6, 6}, 5, true},
      {{6, 6, 0}, 5, false}, {{8, 4, 4}, 6, true},  {{4, 8, 8}, 6, true},  {{4, 4, 8}, 6, false},
      {{0, 6, 6}, 7, true},  {{6, 0, 6}, 7, true},  {{6, 6, 0}, 7, true},  {{6, 6, 6}, 7, false},
      {{0, 0, 6}, 8, true},  {{0, 0, 0}, 8, false}, {{0, 6, 0}, 8, false}, {{0, 0, 6}, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CS::detail::centring_power(c.t, c.code, own), c.centring)
        << c.t[0] << ' ' << c.t[1] << ' ' << c.t[2] << " code " << c.code;
}
