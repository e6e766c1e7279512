// The translation part of one rotation of a Hall symbol: screw digits and
// translation letters, reduced by the lattice centring.
#include <gtest/gtest.h>

#include <string>

#include "lib/symmetry/spacegroups/hall_from_generators_steps.h"

namespace CS = TELK_Crystallographic_Symmetry;

// A table of rotation order, axis, translation and lattice letter goes through
// rotation_translation, and the returned text is compared. Whole cells drop out, so -1/2 gives c
// just as 1/2 does. A shift that is a centring vector of the lattice gives an empty text.
// Otherwise letters add up: 3/4 along each edge is 1/2 plus 1/4, hence nd.
TEST(HallSteps, TranslationPartOfOneRotation) {
  struct Case {
    int k;
    char axis;
    CS::Vec3 t;
    char lattice;
    const char* expected;
  };
  const Case cases[] = {
      {2, 'z', {0, 0, 0}, 'P', ""},
      {2, 'z', {0, 0, 0.5f}, 'P', "c"},
      {2, 'z', {0, 0, -0.5f}, 'P', "c"},
      {2, 'x', {0.5f, 0.5f, 0.5f}, 'P', "n"},
      {2, 'x', {0.5f, 0.5f, 0.5f}, 'I', ""},
      {2, 'z', {0.5f, 0.5f, 0}, 'C', ""},
      {2, 'z', {0.5f, 0, 0}, 'C', "a"},
      {2, 'z', {0.25f, 0.25f, 0.25f}, 'P', "d"},
      {2, 'z', {0.75f, 0.75f, 0.75f}, 'P', "nd"},
      {4, 'z', {0, 0, 0.25f}, 'P', "w"},
      {4, 'z', {0, 0.5f, 0.25f}, 'P', "bw"},
      {3, 'z', {0, 0, 1.0f / 3}, 'P', "1"},
      {3, 'z', {0, 0, 2.0f / 3}, 'P', "2"},
      {3, 'x', {1.0f / 3, 0, 0}, 'P', "1"},
      {3, 'z', {0.5f, 0, 1.0f / 3}, 'P', "aw"},
      {3, '*', {0, 0, 1.0f / 3}, 'P', "w"},
      {6, 'z', {0, 0, 1.0f / 6}, 'P', "1"},
      {6, 'z', {0, 0, 1.0f / 3}, 'P', "2"},
      {6, 'z', {0, 0, 2.0f / 3}, 'P', "4"},
      {6, 'z', {0, 0, 5.0f / 6}, 'P', "5"},
      {6, 'z', {0, 0, 0.5f}, 'P', "c"},
  };
  // The message repeats the inputs, since many rows share an expected text and the text alone
  // would not identify the row.
  for (const Case& c : cases)
    EXPECT_EQ(CS::detail::rotation_translation(c.k, c.axis, c.t, c.lattice), c.expected)
        << c.k << c.axis << " (" << c.t[0] << ',' << c.t[1] << ',' << c.t[2] << ") " << c.lattice;
}
