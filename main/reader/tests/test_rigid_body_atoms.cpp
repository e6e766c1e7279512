// Rigid-body atom lines (Jbt 4): free atoms, group heads and group atoms,
// coordinate systems and angle units.
#include <gtest/gtest.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cmath>
#include <fstream>

#include "lib/maths/strings/text_helpers.h"
#include "main/reader/reader_state.h"
#include "main/reader/tests/pcr_fixture.h"

namespace {

using Run_Model::Control_File_Model;

std::vector<std::string> nacl() { return pcr_test::data_lines("nacl-min.pcr"); }

// NaCl with its atoms replaced by a free atom with betas and one group of two.
std::string rigid(const std::string& group_line, const std::string& member_line) {
  auto v = nacl();
  v[12] = "   3   0   0 0.0 0.0 1.0   4   0   0   0   0        0.000     0   5   0";
  const std::vector<std::string> atoms = {
      "Na     Na      0.00000  0.00000  0.00000  1.00000  0.02083  1.60000  0.0 0.0  0",
      "                  0.00     0.00     0.00    41.00     0.00",
      "  0.001 0.001 0.001 0.0 0.0 0.0",
      "  0.0 0.0 0.0 0.0 0.0 0.0",
      "C1     C       0.10000  0.20000  0.30000  1.00000  0.50000  0.0  0.5  1.0  0",
      "    0 0 0 0 0 0 0 0",
      group_line,
      "    0 0 0 0 0 0 0",
      "C12    C       0.10000  0.20000  0.30000  1.00000  0.50000  0.0  0.0  0.0  0",
      "    0 0 0 0 0",
      member_line,
      "    0 0 0",
  };
  v.erase(v.begin() + 14, v.begin() + 18);
  v.insert(v.begin() + 14, atoms.begin(), atoms.end());
  std::string s;
  for (const auto& l : v) s += l + "\n";
  return s;
}

TEST(ReaderRigidBody, LabelTests) {
  using Pcr_Reader::detail::Word_Has_No_Digit;
  using Pcr_Reader::detail::Word_Index_Is_One;
  struct Case {
    const char* label;
    bool no_digit, head;
  };
  const Case cases[] = {{"C1", false, true},  {"Ca1", false, true}, {"C12", false, false}, {"O10", false, false},
                        {"C01", false, true}, {"CA", true, false},  {"C0", true, false},   {"C1x", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(Word_Has_No_Digit(text::fit(c.label, 6), 6), c.no_digit) << c.label;
    EXPECT_EQ(Word_Index_Is_One(text::fit(c.label, 6), 6), c.head) << c.label;
  }
}

TEST(ReaderRigidBody, GroupsConvertedAndAnglesInDegrees) {
  // Cylindrical to Cartesian, angles in degrees.
  Control_File_Model m;
  pcr_test::read_text(m, rigid("  1.0 90.0 0.0 0.25 0.25 0.25 50.0 3.0 1 -21", "  2.0 0.0 1.0"));
  ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
  const int k0 = m.Atom_Offset(1);
  const auto& na = m.Atom(k0 + 1);
  EXPECT_EQ(na.N_type, 2);  // P6 1.6 rounds to 2: betas read
  EXPECT_FLOAT_EQ(na.Slots.Par(13), 0.001f);
  EXPECT_EQ(na.Mag, 0);
  const auto& h = m.Atom(k0 + 2);
  EXPECT_NEAR(h.Slots.Par(9), 0.0f, 1e-6f);
  EXPECT_NEAR(h.Slots.Par(10), 1.0f, 1e-6f);
  EXPECT_NEAR(h.Slots.Par(11), 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(h.Slots.Par(12), 0.25f);
  EXPECT_FLOAT_EQ(h.Slots.Par(15), 50.0f);
  EXPECT_FLOAT_EQ(h.Slots.Par(16), 3.0f);
  EXPECT_EQ(h.Mag, 1);
  EXPECT_EQ(h.Vek, 1);
  const auto& g = m.Atom(k0 + 3);
  EXPECT_NEAR(g.Slots.Par(9), 2.0f, 1e-6f);
  EXPECT_NEAR(g.Slots.Par(10), 0.0f, 1e-6f);
  EXPECT_NEAR(g.Slots.Par(11), 1.0f, 1e-6f);
  EXPECT_EQ(g.Mag, 1);

  // Spherical in radians, turned into degrees: the head's angles and each atom's theta, phi.
  Control_File_Model b;
  pcr_test::read_text(b, rigid("  1.0 0.5 1.0 0.0 0.0 0.0 0.25 0.0 -1 0", "  1.5 1.0 0.5"));
  ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
  const double d = 57.29577951308232;
  const auto& hb = b.Atom(k0 + 2);
  EXPECT_NEAR(hb.Slots.Par(7), 0.5 * d, 1e-4);
  EXPECT_NEAR(hb.Slots.Par(8), 1.0 * d, 1e-4);
  EXPECT_NEAR(hb.Slots.Par(15), 0.25 * d, 1e-4);
  EXPECT_NEAR(hb.Slots.Par(10), 0.5 * d, 1e-4);
  EXPECT_FLOAT_EQ(hb.Slots.Par(9), 1.0f);
  const auto& gb = b.Atom(k0 + 3);
  EXPECT_NEAR(gb.Slots.Par(10), 1.0 * d, 1e-4);
  EXPECT_NEAR(gb.Slots.Par(11), 0.5 * d, 1e-4);
  EXPECT_EQ(gb.Vek, 1);
  EXPECT_EQ(gb.Mag, 0);

  // A KIND outside the table is kept as read.
  Control_File_Model c;
  pcr_test::read_text(c, rigid("  1.0 90.0 0.0 0.0 0.0 0.0 0.0 0.0 1 -5", "  2.0 0.0 1.0"));
  ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
  EXPECT_EQ(c.Atom(k0 + 2).Mag, -5);
  EXPECT_FLOAT_EQ(c.Atom(k0 + 2).Slots.Par(10), 90.0f);
}

TEST(ReaderRigidBody, BadGroupLineNamesTheLine) {
  Control_File_Model m;
  pcr_test::read_text(m, rigid("  1.0 9x.0 0.0 0.25 0.25 0.25 50.0 3.0 1 -21", "  2.0 0.0 1.0"));
  EXPECT_NE(pcr_test::status(), 0);
  EXPECT_NE(pcr_test::messages().find("at line:     21 !"), std::string::npos) << pcr_test::messages();
}

// Every atom of a group takes its head's coordinate system and kind, also
// when the atom records grow between the head and the atom: the head is
// the eighth record and the first group atom the ninth, past the room of
// eight.  Freed memory is overwritten (glibc's perturb byte) so that a
// reference left to a moved record reads garbage rather than the old values.
TEST(ReaderRigidBody, GroupAtomsTakeTheirHeadsSystemAsTheRecordsGrow) {
  auto v = nacl();
  v[12] = "   9   0   0 0.0 0.0 1.0   4   0   0   0   0        0.000     0   5   0";
  std::vector<std::string> atoms;
  for (int i = 1; i <= 7; ++i) {
    atoms.push_back("Fr     Na      0.1" + std::to_string(i) + "000  0.00000  0.00000  1.00000  0.02083  0.0  0.0 0.0  0");
    atoms.push_back("                  0.00     0.00     0.00     0.00     0.00");
  }
  const std::vector<std::string> group = {
      "C1     C       0.10000  0.20000  0.30000  1.00000  0.50000  0.0  0.5  1.0  0",
      "    0 0 0 0 0 0 0 0",
      "  1.0 90.0 0.0 0.25 0.25 0.25 50.0 3.0 1 -21",
      "    0 0 0 0 0 0 0",
      "C12    C       0.10000  0.20000  0.30000  1.00000  0.50000  0.0  0.0  0.0  0",
      "    0 0 0 0 0",
      "  2.0 0.0 1.0",
      "    0 0 0",
  };
  atoms.insert(atoms.end(), group.begin(), group.end());
  v.erase(v.begin() + 14, v.begin() + 18);
  v.insert(v.begin() + 14, atoms.begin(), atoms.end());
  std::string text;
  for (const auto& l : v) text += l + "\n";
#ifdef __GLIBC__
  mallopt(M_PERTURB, 0xA5);
#endif
  Control_File_Model m;
  pcr_test::read_text(m, text);
#ifdef __GLIBC__
  mallopt(M_PERTURB, 0);
#endif
  ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
  ASSERT_EQ(text::rtrim(m.Atom(8).Atom_Lab), "C1");
  EXPECT_EQ(m.Atom(8).Vek, 1);
  EXPECT_EQ(m.Atom(8).Mag, 1);  // -21 is kept as 1
  EXPECT_EQ(m.Atom(9).Vek, 1);
  EXPECT_EQ(m.Atom(9).Mag, 1);
}

}  // namespace
