// The asymmetric-unit equivalent of every reflection of a box, one group per
// Laue class, against cctbx's members (data/asu_members_cctbx.txt, made by
// scripts/generate/asu-members/make_fixture.py).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "lib/crystal/reflct_util/tests/test_support.h"

namespace {

using namespace TELK_Reflections_Utilities;
using namespace refl_test;

// The fixture gives cctbx's member for each reflection, and two maps, one in each direction, show
// that the two choices pair off one to one. The members themselves may differ between the
// libraries; only the division into sets must agree.
TEST(AsuMembers, OneMemberPerSetOfEquivalents) {
  std::ifstream in(std::string(TELK_SOURCE_DIR) + "/lib/crystal/reflct_util/tests/data/asu_members_cctbx.txt");
  ASSERT_TRUE(in) << "fixture missing";
  std::string line;
  int groups = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    ++groups;
    // The Hall symbol stands before the bar; after it come the members, 9 x 9 x 9 - 1 = 728 of
    // them, separated by semicolons.
    const auto bar = line.find('|');
    const std::string hall = line.substr(0, bar);
    const CS::Space_Group_Type sg = group(hall);
    ASSERT_FALSE(CS::Symm_Error_Flag) << hall;
    std::istringstream ms(line.substr(bar + 1));
    // cctbx's member of each set -> ours, and back
    std::map<IVec3, IVec3> ours_of;
    std::map<IVec3, IVec3> cctbx_of;
    std::string m;
    for (int h = -4; h <= 4; ++h)
      for (int k = -4; k <= 4; ++k)
        for (int l = -4; l <= 4; ++l) {
          if (h == 0 && k == 0 && l == 0) continue;
          // Entries carry no indices of their own, so these loops must keep the fixture's order
          // and skip (0,0,0) before reading.
          ASSERT_TRUE(std::getline(ms, m, ';')) << hall;
          IVec3 c{};
          std::istringstream(m) >> c[0] >> c[1] >> c[2];
          const IVec3 hh{h, k, l};
          const IVec3 r = Get_Hequiv_Asu(hh, sg);
          EXPECT_TRUE(Hkl_EquivI(hh, r, sg, true)) << hall << " " << h << " " << k << " " << l;
          // emplace leaves an existing entry alone and returns it, so a->second is the first
          // answer recorded for this set.
          const auto [a, fresh] = ours_of.emplace(c, r);
          EXPECT_EQ(a->second, r) << hall << ": two answers for the set of " << h << " " << k << " " << l;
          const auto [b, fresh2] = cctbx_of.emplace(r, c);
          EXPECT_EQ(b->second, c) << hall << ": one answer for two sets, " << r[0] << " " << r[1] << " " << r[2];
          // the -3m1 rule is cctbx's own: the same member
          if (sg.Spg_Num == 164 || sg.Spg_Num == 166) {
            EXPECT_EQ(r, c) << hall << " " << h << " " << k << " " << l;
          }
        }
  }
  // Without this count a truncated fixture would pass unnoticed.
  EXPECT_EQ(groups, 16);
}

}  // namespace
