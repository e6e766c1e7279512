// Steps of the change of setting of a magnetic space group on their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/symmetry/magnetic/magnetic_setting_steps.h"

namespace MS = TELK_Magnetic_Symmetry;
using Vec3 = TELK_Crystallographic_Symmetry::Vec3;

// Runs two steps of a setting change without the database: read_setting turns the text into a
// Setting_Transform, and centring_translations uses that to find the lattice points of the new
// cell. The second test therefore relies on what the first one checks. Errors come back both as a
// false result and through the shared Err_MagSym.
TEST(MagneticSettingSteps, ReadSetting) {
  struct Case {
    std::string setting;
    bool ok;
    float det;
    std::string error;  // start of the message
  };
  const Case cases[] = {
      {"a,b,c;0,0,0", true, 1.0f, ""},
      {"a-b,a+b,c;1/4,0,0", true, 2.0f, ""},
      {"b,a,c;0,0,0", false, 0, " => The transformation matrix should have a positive determinant!"},
      {"a,b;0,0", false, 0, " => Wrong setting: a,b;0,0 "},
  };
  for (const Case& c : cases) {
    // A refused case leaves the flag raised, so it is cleared before each pass to keep the cases
    // independent.
    MS::Init_Err_MagSym();
    MS::detail::Setting_Transform tf;
    EXPECT_EQ(MS::detail::read_setting(c.setting, tf), c.ok) << c.setting;
    EXPECT_EQ(MS::Err_MagSym, !c.ok) << c.setting;
    if (c.ok) {
      // For a-b,a+b,c the determinant is 1 x 1 - (-1) x 1 = 2, the ratio of new to old cell
      // volume.
      EXPECT_FLOAT_EQ(tf.d, c.det) << c.setting;
      // Ti inverts the transpose of M
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          float s = 0;
          // M is indexed [j][k], row by row, so the sum is Ti times the transpose of M; with
          // [k][j] it would test the plain inverse.
          for (int k = 0; k < 3; ++k) s += tf.Ti[i][k] * tf.M[j][k];
          EXPECT_NEAR(s, i == j ? 1.0f : 0.0f, 1e-6f) << c.setting;
        }
    } else {
      EXPECT_EQ(MS::Err_MagSym_Mess.rfind(c.error, 0), 0u) << MS::Err_MagSym_Mess;
    }
  }
}

TEST(MagneticSettingSteps, CentringTranslationsOfTheNewCell) {
  struct Case {
    std::vector<Vec3> old_lattice;  // besides the origin
    std::string setting;
    std::vector<Vec3> want;
  };
  // The count is old lattice points x determinant, less the origin: 1 x 1 - 1 = 0, 1 x 2 - 1 = 1
  // and 2 x 2 - 1 = 3. Doubling c halves z, which takes (1/2,1/2,1/2) to (1/2,1/2,1/4).
  const Case cases[] = {
      {{}, "a,b,c;1/4,0,0", {}},
      {{}, "2a,b,c;0,0,0", {{0.5f, 0, 0}}},
      // the old centring, the old axis c, and their sum
      {{{0.5f, 0.5f, 0.5f}}, "a,b,2c;0,0,0", {{0.5f, 0.5f, 0.25f}, {0, 0, 0.5f}, {0.5f, 0.5f, 0.75f}}},
  };
  for (const Case& c : cases) {
    MS::Magnetic_Space_Group_Type g;
    // Num_Lat counts the origin too, which has to be entry 0 of Latt_trans.
    g.Num_Lat = static_cast<int>(c.old_lattice.size()) + 1;
    g.Latt_trans.assign(1, Vec3{});
    g.Latt_trans.insert(g.Latt_trans.end(), c.old_lattice.begin(), c.old_lattice.end());
    MS::detail::Setting_Transform tf;
    ASSERT_TRUE(MS::detail::read_setting(c.setting, tf)) << c.setting;
    std::vector<Vec3> list;
    ASSERT_TRUE(MS::detail::centring_translations(g, tf, list)) << c.setting;
    // A fatal check, because the loop below indexes want by the length of list.
    ASSERT_EQ(list.size(), c.want.size()) << c.setting;
    for (std::size_t i = 0; i < list.size(); ++i)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(list[i][k], c.want[i][k], 1e-6f) << c.setting << " " << i;
  }
}
