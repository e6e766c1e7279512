// Space-group symbols and operator texts as users and files write them, and
// site questions for points anywhere in the lattice.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

namespace {

namespace CS = TELK_Crystallographic_Symmetry;

struct Built {
  bool ok;
  std::string message;
  int number, multip;
  std::string hm, info;
};

Built build(const std::string& text, const char* mode = nullptr) {
  CS::Space_Group_Type sg;
  if (mode)
    CS::Set_SpaceGroup(text, sg, nullptr, std::nullopt, std::string(mode));
  else
    CS::Set_SpaceGroup(text, sg);
  return {!CS::Symm_Error_Flag, CS::Symm_Error_Text, sg.Spg_Num, sg.General_Multip, sg.HM_Symbol, sg.Setting_Info};
}

std::vector<std::string> ops_text(const std::string& text) {
  CS::Space_Group_Type sg;
  CS::Set_SpaceGroup(text, sg);
  std::vector<std::string> v(sg.SymopSymb.begin(), sg.SymopSymb.begin() + std::max(sg.General_Multip, 0));
  std::sort(v.begin(), v.end());
  return v;
}

TEST(TypedSymbols, SpellingsResolveToTheTabulatedSetting) {
  struct Case {
    const char* text;
    int number, multip;
    const char* hm;  // as stored
  };
  const Case cases[] = {
      {"Pnma", 62, 8, "P n m a"},          {"P21/c", 14, 4, "P 21/c"},
      {"C2/c", 15, 8, "C 2/c"},            {"P212121", 19, 4, "P 21 21 21"},
      {"Fd-3m", 227, 192, "F d -3 m"},     {"Im-3m", 229, 96, "I m -3 m"},
      {"Ia-3d", 230, 96, "I a -3 d"},      {"I41/amd", 141, 32, "I 41/a m d"},
      {"P63/mmc", 194, 24, "P 63/m m c"},  {"R-3c", 167, 36, "R -3 c"},
      {"R32", 155, 18, "R 3 2"},           {"P 1 21/c 1", 14, 4, "P 1 21/c 1"},
      {" P 1 2 1", 3, 2, "P 1 2 1"},       {"p  21/c", 14, 4, "P 21/c"},
      {"\tP 21/c\r", 14, 4, "P 21/c"},     {"P 4/n:2", 85, 8, "P 4/n"},
      {"P 4/n :1", 85, 8, "P 4/n:1"},      {"R 3 2:H", 155, 18, "R 3 2"},
      {"R 3 2 :R", 155, 6, "R 3 2:r"},     {"P n n n :1", 48, 8, "P n n n:1"},
      {"P 21/n 21/m 21/a", 62, 8, "P n m a"}, {"F 4/m -3 2/m", 225, 192, "F m -3 m"},
      {"P 42/m 2/m 2/c", 131, 16, "P 42/m m c"}, {"H 3 2", 155, 18, "R 3 2"},
  };
  for (const Case& c : cases)
    for (const char* mode : {static_cast<const char*>(nullptr), "HMS"}) {
      const Built b = build(c.text, mode);
      ASSERT_TRUE(b.ok) << c.text << ": " << b.message;
      EXPECT_EQ(b.number, c.number) << c.text;
      EXPECT_EQ(b.multip, c.multip) << c.text;
      EXPECT_EQ(b.hm, c.hm) << c.text;
    }
  // Every spelling gives the operators of the tabulated symbol.
  EXPECT_EQ(ops_text("Fd-3m"), ops_text("F D -3 M"));
  EXPECT_EQ(ops_text("P 4/n:2"), ops_text("P 4/N"));
  EXPECT_EQ(ops_text("p n n n :1"), ops_text("P N N N:1"));
  EXPECT_NE(ops_text("P N N N:1"), ops_text("P N N N"));
}

TEST(TypedSymbols, TextsOfNoGroupAreRefused) {
  const char* texts[] = {
      "P 21/c:1",   // no origin choice
      "P 21/c:H", "R 3:1", "P 4/n:", "P42/mmcc", "P 21/c 21", "Q 21/c",
      "P 1 1 1 2",  // reads as a Hall text it is not
      "B 2 2b :2", "B 2 2b  :2",  // a Hall symbol with a suffix
      "C a", "C 1 a 1",           // C m with its mirror at y = 1/4
  };
  for (const char* t : texts)
    for (const char* mode : {static_cast<const char*>(nullptr), "HMS"}) {
      const Built b = build(t, mode);
      EXPECT_FALSE(b.ok) << t << " gave group " << b.number << " " << b.hm;
      EXPECT_NE(b.message, "") << t;
    }
  EXPECT_NE(build("C a").message.find("C 1 m 1 (No. 8) with the origin moved by (0,1/4,0)"), std::string::npos)
      << build("C a").message;
  // A Hall symbol outside the table is named by its operators, as cctbx
  // names "Hall: -P 4a 2bx" (P 4/n b m :2).
  for (const char* t : {"-P 4a 2bx", "-p 4a 2bx"}) {
    CS::Space_Group_Type sg;
    CS::Set_SpaceGroup(t, sg);
    ASSERT_FALSE(CS::Symm_Error_Flag) << t << ": " << CS::Symm_Error_Text;
    EXPECT_EQ(sg.Spg_Num, 125) << t;
    EXPECT_EQ(sg.HM_Symbol, "P 4/n b m") << t;
    EXPECT_EQ(sg.Hall_Symbol, "-P 4a 2b") << t;
    EXPECT_EQ(sg.Setting_Choice, "2") << t;
  }
  // A setting outside the table that is a tabulated group under another
  // name, and one the rules build as the references do.
  Built b = build("B b m b");
  ASSERT_TRUE(b.ok) << b.message;
  EXPECT_EQ(b.hm, "B a m b");
  EXPECT_EQ(b.number, 66);
  b = build("C 1 1 2");
  ASSERT_TRUE(b.ok) << b.message;
  EXPECT_EQ(b.multip, 4);
  EXPECT_EQ(ops_text("C 1 1 2"), (std::vector<std::string>{"-x+1/2,-y+1/2,z", "-x,-y,z", "x+1/2,y+1/2,z", "x,y,z"}));
}

TEST(TypedSymbols, HallSymbolsWhoseLatticeDoesNotFitAreRefused) {
  for (const char* t : {"-A 3", "F 3", "I 3", "A 4", "F 6", "C 4 2 3"}) {
    const Built b = build(t, "HAL");
    EXPECT_FALSE(b.ok) << t;
    EXPECT_NE(b.message.find(t), std::string::npos) << b.message;
  }
  for (const char* t : {"-I 4 2", "F 4 2 3", "R 3", "C 2y"}) EXPECT_TRUE(build(t, "HAL").ok) << t;
  // The Hall builder itself refuses them too.
  std::array<CS::IMat3, 24> rot{};
  std::array<CS::Vec3, 24> tr{};
  int ncrys = 0, ncent = 0, nlat = 0, n = 0, ngen = 0;
  std::string latsym;
  CS::Vec3 co{};
  CS::Get_SO_from_Hall(ncrys, ncent, nlat, n, rot, tr, latsym, co, ngen, "F 3");
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(n, 0);
}

TEST(TypedSymbols, GeneratorsOfInfiniteOrderOrTooManyOperators) {
  CS::Space_Group_Type sg;
  std::vector<std::string> gens{"x+y,x,z"};
  CS::Set_SpaceGroup("", sg, &gens, 1, std::string("GEN"));
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Symm_Error_Text.find(" Dimension of Table exceeded"), 0u) << CS::Symm_Error_Text;
  EXPECT_EQ(sg.General_Multip, 0);
  // Two reflections whose product has infinite order: the group is infinite
  // though each generator is of order 2.
  gens = {"y,x,z", "x,2x-y,z"};
  CS::Set_SpaceGroup("", sg, &gens, 2, std::string("GEN"));
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Symm_Error_Text.find(" Dimension of Table exceeded"), 0u) << CS::Symm_Error_Text;
  EXPECT_EQ(sg.General_Multip, 0);

  // A corrupted list: one rotation with a hundred translations and no
  // centring to hold them.
  std::vector<std::string> list{"x,y,z"};
  for (int k = 0; k < 99; ++k) list.push_back("-x,-y,z+" + std::to_string(k) + "/100");
  CS::Set_SpaceGroup("", sg, &list, static_cast<int>(list.size()), std::string("FIX"));
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(sg.General_Multip, 0);

  // A record whose operators outnumber its lattice is refused by the site
  // routines before they loop.
  CS::Set_SpaceGroup("P 1", sg);
  sg.SymOp.assign(49, CS::Sym_Oper_Type{});
  sg.General_Multip = 49;
  EXPECT_EQ(CS::Get_Multip_Pos({0.1f, 0.2f, 0.3f}, sg), 0);
  EXPECT_TRUE(CS::Symm_Error_Flag);
}

TEST(OperatorTexts, BlanksAndSeveralConstants) {
  struct Case {
    const char* text;
    std::array<float, 3> t;
  };
  const Case cases[] = {
      {"x,y,z+1/2+1/4", {0, 0, 0.75f}}, {"x+1/2-1/2,y,z", {0, 0, 0}},  {"1/2-x+1/4,y,z", {0.75f, 0, 0}},
      {"x\t,y,\tz+1/3\r", {0, 0, 1.0f / 3}}, {"x,y,z+1/12", {0, 0, 1.0f / 12}}, {"x,y,.5+z-0.25", {0, 0, 0.25f}},
      {"x+1,y-2,z", {1, -2, 0}},
  };
  for (const Case& c : cases) {
    CS::IMat3 r{};
    CS::Vec3 t{};
    CS::Read_Xsym(c.text, 1, r, t);
    ASSERT_FALSE(CS::Symm_Error_Flag) << c.text << ": " << CS::Symm_Error_Text;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(t[i], c.t[i], 1e-6) << c.text;
  }
  CS::IMat3 r{};
  CS::Vec3 t{};
  CS::Read_Xsym("-x,y,-z\t", 1, r, t);
  EXPECT_EQ(r, (CS::IMat3{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}));
  // Denominators and constants the writers cannot give back are refused.
  for (const char* bad : {"x,y,z+1/99999999999", "x,y11111,z", "x,y,z+1/0", "x,y,z+1/", "x,y,z+1/2/3",
                          "x+99999999999999999999999,y,z"}) {
    CS::Read_Xsym(bad, 1, r, t);
    EXPECT_TRUE(CS::Symm_Error_Flag) << bad;
  }
}

TEST(Orbits, PointsAnywhereInTheLattice) {
  struct Case {
    const char* group;
    std::array<float, 3> x;
    int order;  // stabiliser order
  };
  const Case cases[] = {
      {"-F 4 2 3", {0, 0, 0}, 48}, {"-F 4 2 3", {0.25f, 0.25f, 0.25f}, 24}, {"P 2y", {0, 0.3f, 0}, 2},
      {"-P 2ybc", {0.5f, 0, 0}, 2}, {"-R 3 2\"", {0, 0, 0.5f}, 12},
  };
  const std::array<std::array<float, 3>, 4> shifts = {{{1, 1, 1}, {-1, 0, 2}, {0, 0, 1}, {-3, 5, -1}}};
  for (const Case& c : cases) {
    CS::Space_Group_Type sg;
    CS::Set_SpaceGroup(c.group, sg, nullptr, std::nullopt, std::string("HAL"));
    ASSERT_FALSE(CS::Symm_Error_Flag) << c.group;
    const int mult = CS::Get_Multip_Pos(c.x, sg);
    for (const auto& s : shifts) {
      const CS::Vec3 x{c.x[0] + s[0], c.x[1] + s[1], c.x[2] + s[2]};
      int order = 0;
      std::vector<int> ptr(sg.General_Multip);
      std::vector<CS::Vec3> atr(sg.General_Multip);
      CS::Get_Stabilizer(x, sg, order, ptr, atr);
      EXPECT_EQ(order, c.order) << c.group << " shifted by " << s[0] << "," << s[1] << "," << s[2];
      // Each operator with its translation fixes the caller's point.
      for (int k = 0; k < order; ++k) {
        const CS::Vec3 y = CS::ApplySO(sg.SymOp[ptr[k] - 1], x);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(y[i] + atr[k][i], x[i], 1e-4) << c.group << " op " << ptr[k];
      }
      EXPECT_EQ(CS::Get_Multip_Pos(x, sg), mult) << c.group;
      EXPECT_FLOAT_EQ(CS::Get_Occ_Site(x, sg), static_cast<float>(mult) / sg.General_Multip) << c.group;
    }
  }
}

}  // namespace

namespace {

// Trigonal and hexagonal groups on permuted axes, whose rotations the tables
// of the Laue-class search do not hold: built, and classed as the group they
// are, from a Hall symbol outside the table and from their operators.
TEST(TypedSymbols, HexagonalGroupsOnPermutedAxesAreBuiltAndClassed) {
  struct Case {
    const char* what;
    std::vector<std::string> ops;  // one entry: a Hall symbol
    int multip;
    const char* laue;
    const char* point;
  };
  const std::vector<Case> cases = {
      {"P 3y 2' (P 3 1 2 on b,c,a)", {"P 3y 2'"}, 6, "-31m", "312"},
      {"P 31 2 1 on b,c,a",
       {"x,y,z", "-x+z,y+1/3,-x", "-z,y+2/3,x-z", "x-z,-y+1/3,-z", "-x,-y+2/3,-x+z", "z,-y,x"},
       6,
       "-3m1",
       "32"},
      {"P 6/m m m on c,a,b", {"x,y,z", "x,y-z,y", "-x,z,y", "-x,-y,-z"}, 24, "6/mmm", "6/mmm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CS::Space_Group_Type sg;
    CS::Init_Err_Symm();
    if (c.ops.size() == 1)
      CS::Set_SpaceGroup(c.ops[0], sg, nullptr, std::nullopt, std::string("HAL"));
    else
      CS::Set_SpaceGroup("", sg, &c.ops, static_cast<int>(c.ops.size()), std::string("GEN"));
    ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
    EXPECT_EQ(sg.General_Multip, c.multip);
    EXPECT_EQ(text::rtrim(sg.Laue_Class), c.laue);
    EXPECT_EQ(text::rtrim(sg.Point_Group), c.point);
  }
}

}  // namespace
