// The lattice letter of a closed set of centring vectors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/symmetry/spacegroups/lattice_steps.h"

namespace CS = TELK_Crystallographic_Symmetry;

// Sets of centring vectors go through centring_letter, which must return the one letter that fits
// the whole set. Order does not matter, as the two R rows show, but an extra vector does: F plus
// the body centre is Z. A component of 0.5002 still counts as 1/2, while 0.502 does not.
TEST(LatticeSteps, LetterOfAClosedCentringSet) {
  const float t = 1.0f / 3.0f, u = 2.0f / 3.0f;
  struct Case {
    std::vector<CS::Vec3> v;
    const char* letter;
  };
  const std::vector<Case> cases = {
      {{}, "P"},
      {{{0.5f, 0.5f, 0.5f}}, "I"},
      {{{0.0f, 0.5f, 0.5f}}, "A"},
      {{{0.5f, 0.0f, 0.5f}}, "B"},
      {{{0.5f, 0.5f, 0.0f}}, "C"},
      {{{0.5f, 0.5002f, 0.0f}}, "C"},  // within the tolerance
      {{{0.5f, 0.502f, 0.0f}}, "Z"},
      {{{0.0f, 0.0f, 0.5f}}, "Z"},
      {{{u, t, t}, {t, u, u}}, "R"},
      {{{t, u, u}, {u, t, t}}, "R"},
      {{{u, t, t}, {0.5f, 0.5f, 0.0f}}, "Z"},
      {{{0.5f, 0.5f, 0.0f}, {0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.5f}}, "F"},
      {{{0.5f, 0.5f, 0.0f}, {0.0f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}, "Z"},
      {{{0.5f, 0.5f, 0.0f}, {0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.5f}}, "Z"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(CS::detail::centring_letter(cases[i].v), cases[i].letter) << "case " << i;
}
