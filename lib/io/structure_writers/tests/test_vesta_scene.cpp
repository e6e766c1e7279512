// VESTA scene text: the default range, BOX, CONN entries and POLY flags.
#include <gtest/gtest.h>

#include "lib/io/structure_writers/vesta_scene.h"
#include "lib/maths/strings/text_helpers.h"

namespace SF = TELK_Structure_Files;

// Calls Vesta_Scene_Text and compares chosen lines of its result by index, so a line added to the
// scene text shifts the checks after it.
TEST(VestaScene, DefaultsWithoutCommands) {
  const auto lines = text::split_lines(SF::Vesta_Scene_Text("Paracetamol", "para.cif", {}));
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], "#VESTA_FORMAT_VERSION 3.1.9");
  EXPECT_EQ(lines[5], "  Paracetamol");
  EXPECT_EQ(lines[8], "para.cif");
  EXPECT_EQ(lines[12], "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ");
  EXPECT_EQ(lines[14], "SBOND");
  EXPECT_EQ(lines[15], "  0 0 0 0");
  EXPECT_EQ(lines.back(), "POLYS  0");
}

TEST(VestaScene, BoxBondsAndPolyhedra) {
  const auto lines = text::split_lines(
      SF::Vesta_Scene_Text("t", "x.cif", {"box -0.5 1.5 0 1 0 1", "conn   Si O 0.0 2.0", "poly Si", "CONN C H 0 1.2"}));
  EXPECT_EQ(lines[12], " -0.5 1.5 0 1 0 1");
  // The third flag is 1 for Si O, which "poly Si" selects although it comes after the conn
  // command, and 0 for C H.
  EXPECT_EQ(lines[15], "  1  Si  O   0.0 2.0  0  1  1  0  1");
  EXPECT_EQ(lines[16], "  2  C   H   0 1.2  0  1  0  0  1");
  EXPECT_EQ(lines.back(), "POLYS  1");
}
