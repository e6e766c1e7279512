// The Wyckoff block of a space-group record holds its texts only once an
// entry is written; copies, resets and rebuilds keep what the record says.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

namespace CS = TELK_Crystallographic_Symmetry;

namespace {

TEST(WyckoffStorage, EmptyRecordReadsDefaultEntries) {
  const CS::Space_Group_Type sg;
  EXPECT_FALSE(sg.Wyckoff_Block.Orbits.Stored());
  EXPECT_EQ(sg.Wyckoff_Block.Orbits.size(), 26u);
  int entries = 0;
  for (const CS::Wyckoff_Orbit_Entry& e : sg.Wyckoff_Block.Orbits) {
    EXPECT_EQ(e.Multiplicity, 0);
    EXPECT_TRUE(e.Images[47].empty());
    ++entries;
  }
  EXPECT_EQ(entries, 26);
  EXPECT_FALSE(sg.Wyckoff_Block.Orbits.Stored());  // reading stores nothing
}

TEST(WyckoffStorage, CopiesResetsAndRebuilds) {
  CS::Space_Group_Type sg;
  CS::Set_SpaceGroup("P 21/c", sg);
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  ASSERT_TRUE(sg.Wyckoff_Block.Orbits.Stored());
  ASSERT_EQ(sg.Wyckoff_Block.Num_Orbits, 4);

  CS::Space_Group_Type copy = sg;  // a copy holds its own texts
  sg.Wyckoff_Block.Orbits[0].Images[0] = "changed";
  EXPECT_EQ(copy.Wyckoff_Block.Orbits[0].Images[0], "0,0,0");
  EXPECT_EQ(copy.Wyckoff_Block.Orbits[0].Multiplicity, 2);
  // The images after those of a listed orbit are blank, later entries empty.
  EXPECT_EQ(copy.Wyckoff_Block.Orbits[0].Images[47], " ");
  EXPECT_TRUE(copy.Wyckoff_Block.Orbits[25].Images[0].empty());

  copy = CS::Space_Group_Type{};  // assigning a record without a block clears it
  EXPECT_FALSE(copy.Wyckoff_Block.Orbits.Stored());
  EXPECT_EQ(std::as_const(copy).Wyckoff_Block.Orbits[0].Multiplicity, 0);

  CS::detail::clear_space_group(sg);  // the reset empties the texts where they stand
  EXPECT_EQ(sg.Wyckoff_Block.Num_Orbits, 0);
  EXPECT_TRUE(sg.Wyckoff_Block.Orbits[0].Images[0].empty());
  CS::detail::clear_space_group(copy);
  EXPECT_FALSE(copy.Wyckoff_Block.Orbits.Stored());

  CS::Set_SpaceGroup("P 1", copy);  // a group whose block lists nothing
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  CS::Set_SpaceGroup("P 21/c", sg);
  EXPECT_EQ(sg.Wyckoff_Block.Orbits[0].Images[0], "0,0,0");
  EXPECT_EQ(sg.Wyckoff_Block.Orbits[3].Multiplicity, 2);
}

}  // namespace
