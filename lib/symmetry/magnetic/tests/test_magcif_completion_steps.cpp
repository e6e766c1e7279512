// Steps of the completion of a magnetic CIF operator list on their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/symmetry/magnetic/magnetic_cif_symmetry_steps.h"

namespace MS = TELK_Magnetic_Symmetry;
namespace CS = TELK_Crystallographic_Symmetry;

namespace {

// Operators from "x,y,z" texts with a time-reversal sign; the moment texts
// carry the position texts so that the lists can be followed.
MS::Magnetic_Space_Group_Type flat_list(const std::vector<std::pair<std::string, float>>& ops) {
  MS::Magnetic_Space_Group_Type g;
  for (const auto& [xyz, phas] : ops) {
    CS::Sym_Oper_Type s;
    CS::Read_Xsym(xyz, 1, s.Rot, s.Tr);
    g.SymOp.push_back(s);
    g.MSymOp.push_back(CS::MSym_Oper_Type{s.Rot, phas});
    g.SymopSymb.push_back(xyz);
    g.MSymopSymb.push_back("m" + xyz);
  }
  g.Multip = static_cast<int>(ops.size());
  return g;
}

std::vector<std::string> texts(const MS::Magnetic_Space_Group_Type& g) {
  std::vector<std::string> t;
  for (std::size_t i = 0; i < g.SymopSymb.size(); ++i) t.push_back(g.SymopSymb[i] + ";" + g.MSymopSymb[i]);
  return t;
}

}  // namespace

TEST(MagcifCompletionSteps, SortByTranslationKeepsTheListsTogether) {
  MS::Magnetic_Space_Group_Type g =
      flat_list({{"x+1/2,y+1/2,z", 1}, {"-x,y,-z+1/2", -1}, {"x,y,z", 1}, {"-x+1/2,y,-z+1/2", 1}});
  MS::detail::sort_by_translation(g, 4);
  EXPECT_EQ(texts(g), (std::vector<std::string>{"x,y,z;mx,y,z", "-x,y,-z+1/2;m-x,y,-z+1/2",
                                                "x+1/2,y+1/2,z;mx+1/2,y+1/2,z", "-x+1/2,y,-z+1/2;m-x+1/2,y,-z+1/2"}));
  EXPECT_EQ(g.MSymOp[1].Phas, -1.0f);
  EXPECT_EQ(g.SymOp[2].Tr, (CS::Vec3{0.5f, 0.5f, 0}));
}

TEST(MagcifCompletionSteps, MoveIdentityFirst) {
  struct Case {
    std::vector<std::pair<std::string, float>> ops;
    bool found;
    std::string first, moved;  // texts at 0 and at the identity's old place
    std::size_t old_place;
  };
  const Case cases[] = {
      // already first: nothing moves
      {{{"x,y,z", 1}, {"-x,-y,z", 1}}, true, "x,y,z;mx,y,z", "-x,-y,z;m-x,-y,z", 1},
      // third: swapped with the first; the identity gets the canonical texts
      {{{"-x,-y,z", 1}, {"x,-y,z", -1}, {"x,y,z", 1}}, true, "x,y,z;mx,my,mz", "-x,-y,z;m-x,-y,z", 2},
      // the time reversal alone and a pure translation are not the identity
      {{{"-x,-y,z", 1}, {"x,y,z", -1}, {"x+1/2,y,z", 1}}, false, "-x,-y,z;m-x,-y,z", "x,y,z;mx,y,z", 1},
  };
  for (const Case& c : cases) {
    MS::Magnetic_Space_Group_Type g = flat_list(c.ops);
    EXPECT_EQ(MS::detail::move_identity_first(g, c.ops.size()), c.found) << c.first;
    const std::vector<std::string> t = texts(g);
    EXPECT_EQ(t[0], c.first);
    EXPECT_EQ(t[c.old_place], c.moved);
    if (c.found) {
      EXPECT_EQ(g.MSymOp[0].Phas, 1.0f);
      EXPECT_EQ(g.SymOp[0].Tr, (CS::Vec3{0, 0, 0}));
    }
  }
}
