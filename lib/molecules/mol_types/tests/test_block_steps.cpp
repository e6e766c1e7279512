// Steps of the molecule block reader on their own.
#include <gtest/gtest.h>

#include "lib/molecules/mol_types/mol_detail.h"

using namespace TELK_Molecules;

TEST(MoleculeBlockSteps, CleanLine) {
  struct Case {
    std::string raw;
    bool from_unit;
    bool kept;
    std::string out;
  };
  // With 148 blanks in front, A and B fill columns 149 and 150, so the cut at 150 loses CD.
  const std::string pad(148, ' ');
  const Case cases[] = {
      {"   MOLE 3 Ben Z  ! a comment", false, true, "MOLE 3 Ben Z  "},
      {"  ! a whole comment line", true, false, ""},
      {"!", false, false, ""},
      {"\tC1 C 0 0 0", true, true, "C1 C 0 0 0"},
      {"", false, true, ""},
      // from a unit the line is cut to 150 before it is left-adjusted
      {pad + "ABCD", true, true, "AB"},
      {pad + "ABCD", false, true, "ABCD"},
  };
  for (const Case& c : cases) {
    // The marker shows that a rejected line leaves the output untouched, while a kept empty line
    // must overwrite it.
    std::string out = "unchanged";
    EXPECT_EQ(detail::clean_block_line(c.raw, c.from_unit, out), c.kept) << c.raw;
    EXPECT_EQ(out, c.kept ? c.out : "unchanged") << c.raw;
  }
}

TEST(MoleculeBlockSteps, BadConnectivity) {
  struct Case {
    IVec3 cn;
    int atom;
    bool bad;
  };
  // References must point to earlier atoms: atom 3 needs two, so {2, 1, 0} passes and {2, 0, 0}
  // fails; {4, 2, 1} fails for atom 4 because it names itself. Atom 2 also passes with all zeros.
  const Case cases[] = {
      {{0, 0, 0}, 1, false}, {{1, 0, 0}, 1, true},  {{0, 0, 0}, 2, false}, {{1, 0, 0}, 2, false},
      {{2, 0, 0}, 2, true},  {{2, 1, 0}, 3, false}, {{2, 0, 0}, 3, true},  {{3, 2, 1}, 4, false},
      {{3, 2, 0}, 4, true},  {{4, 2, 1}, 4, true},  {{1, 2, 3}, 9, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(detail::bad_connectivity(c.cn, c.atom), c.bad) << c.atom << ": " << c.cn[0] << c.cn[1] << c.cn[2];
}
