// Groups from generators and from fixed lists, the constructor's modes and
// generator symbols.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "lib/symmetry/spacegroups/tests/test_support.h"
#include "lib/symmetry/tables/symmetry_tables.h"

namespace CS = TELK_Crystallographic_Symmetry;

namespace {

struct Gen {
  int isystm = 0, isymce = 0, ibravl = 0, n = 0, num_g = 0, nlat = -1;
  std::string latsym, letter;
  CS::Vec3 co{};
  std::vector<CS::Vec3> centring;
  std::vector<std::string> texts;
};

Gen gener(const std::vector<std::string>& g) {
  Gen o;
  std::vector<CS::IMat3> r(384);
  std::vector<CS::Vec3> t(384);
  for (std::size_t k = 0; k < g.size(); ++k) CS::Read_Xsym(g[k], 1, r[k], t[k]);
  o.n = static_cast<int>(g.size());
  CS::Get_SO_from_Gener(o.isystm, o.isymce, o.ibravl, o.n, r, t, o.latsym, o.co, o.num_g, o.letter, &o.nlat,
                        &o.centring);
  for (int k = 0; k < o.n && !CS::Symm_Error_Flag; ++k) o.texts.push_back(sg_test::text({r[k], t[k]}));
  return o;
}

// Every operator of a record once, modulo whole cell translations.
std::set<std::string> distinct(const CS::Space_Group_Type& sg) {
  std::set<std::string> s;
  for (int i = 0; i < sg.General_Multip; ++i) {
    CS::Sym_Oper_Type o = sg.SymOp[i];
    for (float& x : o.Tr) x = x - std::floor(x + 1e-4f);
    s.insert(sg_test::text(o));
  }
  return s;
}

}  // namespace

TEST(SgBuildersGener, LatticeCentreAndClosure) {
  Gen o = gener({"-x,-y,z", "-x+1/2,-y+1/2,z"});
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(o.ibravl, 4);
  EXPECT_EQ(o.letter, "C");
  EXPECT_EQ(o.latsym, "mC");
  EXPECT_EQ(o.texts, (std::vector<std::string>{"x,y,z", "-x,-y,z"}));
  EXPECT_EQ(o.num_g, 1);

  o = gener({"-x,-y,z", "-x,y,z", "x+1/2,y+1/2,z+1/2"});
  EXPECT_EQ(o.latsym, "oI");
  EXPECT_EQ(o.n, 4);

  o = gener({"x,y+1/2,z+1/2", "x+1/2,y,z+1/2"});
  EXPECT_EQ(o.ibravl, 7);
  EXPECT_EQ(o.nlat, 3);
  ASSERT_EQ(o.centring.size(), 3u);
  EXPECT_EQ(CS::Lattice_Count, 4);

  o = gener({"x+1/3,y,z"});
  EXPECT_EQ(o.ibravl, 8);
  EXPECT_EQ(o.latsym[1], 'Z');

  o = gener({"-x,-y,-z"});
  EXPECT_EQ(o.isymce, 2);
  o = gener({"-x+1/2,-y,-z"});
  EXPECT_EQ(o.isymce, 0);
  EXPECT_FLOAT_EQ(o.co[0], 0.25f);

  o = gener({"-x,-y,z", "x,y,-z"});
  EXPECT_EQ(o.n, 2);
  EXPECT_EQ(o.isymce, 2);
  EXPECT_EQ(o.isystm, 2);
}

TEST(SgBuildersGener, CentreOfAnExplicitInversion) {
  // The centre is half the inversion's translation brought into the cell and
  // lowered by the centring; a translation of the lattice puts it at the origin.
  struct Case {
    std::vector<std::string> gens;
    int isymce;
    CS::Vec3 co;
  };
  const std::vector<Case> cases = {
      {{"-x,-y+1,-z", "-x,y,-z"}, 2, {0, 0, 0}},
      {{"-x+1,-y+1,-z-1"}, 2, {0, 0, 0}},
      {{"-x-1/2,-y,-z"}, 0, {0.25f, 0, 0}},
      {{"-x+1/2,-y+1,-z+3/2"}, 0, {0.25f, 0, 0.25f}},
      {{"x+1/2,y+1/2,z", "-x+1/2,-y+1/2,-z"}, 2, {0, 0, 0}},
      {{"x+1/2,y+1/2,z", "-x+1/2,-y+1/2,-z+1/2"}, 0, {0, 0, 0.25f}},
      {{"x+1/2,y+1/2,z+1/2", "-x-1/2,-y+1/2,-z+1/2", "-x,-y,z"}, 2, {0, 0, 0}},
      // An inversion at the origin wins over one elsewhere, in either order.
      {{"-x+1/2,-y,-z", "-x,-y,-z"}, 2, {0, 0, 0}},
      {{"-x,-y,-z", "-x+1/2,-y,-z"}, 2, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Gen o = gener(c.gens);
    const std::string what = ::testing::PrintToString(c.gens);
    EXPECT_EQ(o.isymce, c.isymce) << what;
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(o.co[i], c.co[i]) << what;
  }
  // The record says the same.
  CS::Space_Group_Type sg;
  const std::vector<std::string> g = {"-x,-y+1,-z", "-x,y,-z"};
  CS::Set_SpaceGroup("", sg, g, 2, "GEN");
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(sg.Centred, 2);
  EXPECT_EQ(sg.General_Multip, 4);
  EXPECT_EQ(distinct(sg).size(), 4u);
}

TEST(SgBuildersGener, OneRepresentativePerInversionPair) {
  // The fourfold axis and the mirror normal to it: 4/m, eight operators.
  Gen o = gener({"-y,x,z", "x,y,-z"});
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(o.n, 4);
  EXPECT_EQ(o.isymce, 2);
  EXPECT_EQ(o.isystm, 4);
  EXPECT_EQ(o.latsym, "tP");
  // -x,-y,z is the partner of the mirror x,y,-z: the next fourfold operator is kept.
  EXPECT_EQ(o.texts, (std::vector<std::string>{"x,y,z", "-y,x,z", "x,y,-z", "y,-x,z"}));
  CS::Space_Group_Type sg;
  const std::vector<std::string> g = {"-y,x,z", "x,y,-z"};
  CS::Set_SpaceGroup("", sg, g, 2, "GEN");
  EXPECT_EQ(sg.General_Multip, 8);
  EXPECT_EQ(distinct(sg).size(), 8u);
  EXPECT_EQ(sg.Crystal_Sys, "Tetragonal");
  EXPECT_EQ(sg.Laue_Class, "4/m");

  // m-3m from three generators without the inversion: 48 operators.
  o = gener({"-y,x,z", "z,x,y", "x,y,-z"});
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(o.n, 24);
  EXPECT_EQ(o.isymce, 2);
  EXPECT_EQ(o.isystm, 7);
}

TEST(SgBuildersGener, ModuloLatticeAndImpliedTranslations) {
  // In C the translations (1/4,3/4,0) and (3/4,1/4,0) of one rotation are
  // the same operator.
  Gen o = gener({"x+1/2,y+1/2,z", "-x+1/4,-y+3/4,z", "-x,-y,-z"});
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(o.ibravl, 4);
  EXPECT_EQ(o.n, 2);
  // A mirror given with a centring translation: its products come back
  // lowered by the centring vector, and are still the same operators.
  o = gener({"x+1/2,y+1/2,z", "-x+1/4,-y+3/4,z", "x+1/2,y+1/2,-z"});
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(o.n, 2);
  EXPECT_EQ(o.isymce, 0);
  EXPECT_FLOAT_EQ(o.co[0], 0.375f);
  EXPECT_FLOAT_EQ(o.co[1], 0.125f);
  EXPECT_EQ(o.latsym, "mC");
  // The product of two twofold axes is a third one with another translation
  // than the one given: their difference is a centring vector.
  o = gener({"-x,-y,z", "x,-y,-z", "-x+1/2,y,-z"});
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(o.ibravl, 8);
  EXPECT_EQ(o.n, 4);
  ASSERT_EQ(o.centring.size(), 1u);
  EXPECT_FLOAT_EQ(o.centring[0][0], 0.5f);
  // Two inversions through different points.
  o = gener({"-x,-y,-z", "-x+1/2,-y,-z"});
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(o.ibravl, 8);
  EXPECT_EQ(o.n, 1);
  // Whole cell translations are no centring.
  o = gener({"x+1,y-1,z", "-x,-y,z+2"});
  EXPECT_EQ(o.ibravl, 1);
  EXPECT_EQ(o.n, 2);
}

TEST(SgBuildersGener, Failures) {
  // A shear has no finite order: the table fills up.
  Gen o = gener({"x+y,y,z"});
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Symm_Error_Text, " Dimension of Table exceeded (II):    49");
  // More distinct rotations of finite order among the generators than the
  // table holds: the same failure, not a hang.
  std::vector<std::string> many;
  for (int k = 1; k <= 200; ++k) many.push_back("-x+" + std::to_string(2 * k) + "y,y,z");
  o = gener(many);
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Symm_Error_Text, " Dimension of Table exceeded (II):    49");
  bool ok = true;
  std::string kind = "x";
  CS::Check_Generator("1/2-x,y,z", ok, &kind);
  EXPECT_TRUE(ok);
  EXPECT_EQ(kind, "m or g  [undet. loc.]");
  CS::Check_Generator("2x,y,z", ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(CS::Symm_Error_Text,
            "The matrix corresponding to a generator has a determinant with absolute value different of 1.0");
  CS::Check_Generator("x+0.5y,y,z", ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(CS::Symm_Error_Text, "The matrix corresponding to a generator has non-integer values!");
  CS::Check_Generator("-y,x-y,z+1/3", ok, &kind);
  EXPECT_TRUE(ok);
  EXPECT_EQ(kind, "3 or 31/32  [undet. loc.]");
}

TEST(SgBuildersGener, RememberedTextsKeepTheirOwnOutcome) {
  // more texts than the outcomes kept, good and bad in turn, checked twice
  for (int pass = 0; pass < 2; ++pass)
    for (int k = 0; k < 3000; ++k) {
      const bool good = k % 2 == 0;
      bool ok = !good;
      CS::Check_Generator((good ? "x,y,z+" : "2x,y,z+") + std::to_string(k), ok);
      ASSERT_EQ(ok, good) << k;
      ASSERT_EQ(CS::Symm_Error_Flag, !good) << k;
      if (!good) {
        ASSERT_NE(CS::Symm_Error_Text.find("determinant"), std::string::npos) << k;
      }
    }
}

TEST(SgBuildersGener, ShortCheckAgreesWithTheFullReading) {
  // Check_Generator with a kind line always reads the text in full; without
  // one the usual forms are read directly.  Both give the same outcome.
  const std::vector<std::string> texts = {
      "x,y,z", "-x,-y,-z", "X,Y,Z", "-Y,X-Y,Z", "1/2+x, 1/2-y ,z", "+x,+y,+z", "-y+x,x,z+1/3", "x,x,z",
      "x,y", "x,y,z,w", "x,-x,z", "x-y-z+1/2,y,z", "x-y+z,y,z", "-x+y-z,x,-z+1/2", "2x,y,z", "x/2,y,z",
      "x+0.5y,y,z", "-x-x,y,z", "xy,y,z", "x,,z", "--x,y,z", "+-x,y,z", "x\t,y,z", "0.5+x,y-0.25,z",
      "1/2-x,y,z", "-z,-x,-y", "y,z,x", "a,b,c", "-1/3+y,-x,z-2/3"};
  for (const std::string& t : texts) {
    bool quick = false, full = false;
    std::string kind;
    CS::Check_Generator(t, quick);
    const bool quick_flag = CS::Symm_Error_Flag;
    const std::string quick_text = CS::Symm_Error_Text;
    CS::Check_Generator(t, full, &kind);
    EXPECT_EQ(quick, full) << t;
    EXPECT_EQ(quick_flag, CS::Symm_Error_Flag) << t;
    EXPECT_EQ(quick_text, CS::Symm_Error_Text) << t;
  }
}

TEST(SgBuildersFix, LatticeAndCentre) {
  auto fix = [](const std::vector<std::string>& t, const std::string& lat, std::string& latsym, int& code,
                int& centre, CS::Vec3& co) {
    std::vector<CS::IMat3> r(t.size());
    std::vector<CS::Vec3> tr(t.size());
    for (std::size_t k = 0; k < t.size(); ++k) CS::Read_Xsym(t[k], 1, r[k], tr[k]);
    int sys = 0;
    std::string letter;
    CS::Get_SO_from_Fix(sys, centre, code, static_cast<int>(t.size()), r, tr, latsym, co, letter, lat);
    return letter;
  };
  std::string ls;
  int code = 0, centre = 0;
  CS::Vec3 co{};
  EXPECT_EQ(fix({"x,y,z", "x+1/2,y+1/2,z"}, "Z", ls, code, centre, co), "Z");
  EXPECT_EQ(code, 8);
  EXPECT_EQ(ls[1], 'Z');
  EXPECT_EQ(CS::Lattice_Count, 2);
  EXPECT_EQ(fix({"x,y,z", "x+1/2,y+1/2,z"}, "", ls, code, centre, co), "C");
  EXPECT_EQ(code, 4);
  EXPECT_EQ(fix({"x,y,z", "x,y+1/2,z+1/2", "x+1/2,y,z+1/2"}, " ", ls, code, centre, co), "F");
  EXPECT_EQ(fix({"x,y,z", "x+1/2,y+1/2,z+1"}, "", ls, code, centre, co), "Z");
  EXPECT_EQ(fix({"x,y,z", "x+2/3,y+1/3,z+1/3", "x+1/3,y+2/3,z+2/3"}, "", ls, code, centre, co), "R");
  EXPECT_EQ(fix({"x,y,z"}, "Z", ls, code, centre, co), "P");
  EXPECT_EQ(fix({"x,y,z", "-x,-y,z", "x,y,z"}, "Z", ls, code, centre, co), "Z");
  fix({"x,y,z", "-x,-y,-z"}, "", ls, code, centre, co);
  EXPECT_EQ(centre, 2);
  fix({"x,y,z", "-x+1/2,-y,-z"}, "", ls, code, centre, co);
  EXPECT_EQ(centre, 0);
  EXPECT_FLOAT_EQ(co[0], 0.25f);
  fix({"x,y,z", "-x,-y,z"}, "", ls, code, centre, co);
  EXPECT_EQ(centre, 1);
  EXPECT_EQ(ls, "mP");
}

TEST(SgBuildersConstructor, Modes) {
  CS::Space_Group_Type sg;
  CS::Set_SpaceGroup("P 21/c", sg);
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(sg.Setting_Info, "IT (Generated from Hermann-Mauguin symbol)");
  EXPECT_EQ(sg.Num_Generators, 1);
  EXPECT_EQ(sg.HM_Symbol, "P 21/c");
  EXPECT_EQ(sg.Setting_Choice, "b1");
  EXPECT_EQ(sg.Centred, 2);
  EXPECT_EQ(sg.Num_Ops, 2);
  EXPECT_EQ(sg.General_Multip, 4);
  EXPECT_EQ(sg.Spg_Num, 14);
  EXPECT_EQ(sg.Laue_Class, "2/m");
  EXPECT_EQ(sg.Crystal_Sys, "Monoclinic");
  EXPECT_EQ(sg.SymopSymb, (std::vector<std::string>{"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"}));
  ASSERT_GT(sg.Wyckoff_Block.Num_Orbits, 0);
  EXPECT_EQ(sg.Wyckoff_Block.Orbits[0].Images[0], "0,0,0");
  EXPECT_EQ(sg.Wyckoff_Block.Orbits[0].Multiplicity, 2);
  EXPECT_FLOAT_EQ(sg.Asym_Unit[1][1], 0.25f);

  CS::Set_SpaceGroup("14", sg);
  EXPECT_EQ(sg.Setting_Info, "Generated from Hall symbol");
  EXPECT_EQ(sg.HM_Symbol, "P 1 21/c 1");
  EXPECT_EQ(sg.Hall_Symbol, "-P 2ybc");
  // The Wyckoff table lists the short symbol "P 21/C" only.
  EXPECT_EQ(sg.Wyckoff_Block.Num_Orbits, 0);
  // Other settings without an entry of their own have no positions either.
  for (const char* sym : {"P 1 21/C 1", "P 1 1 21/A", "P M C B"}) {
    CS::Set_SpaceGroup(sym, sg);
    ASSERT_FALSE(CS::Symm_Error_Flag) << sym << ": " << CS::Symm_Error_Text;
    EXPECT_EQ(sg.Wyckoff_Block.Num_Orbits, 0) << sym;
  }
  CS::Set_SpaceGroup("P M M A", sg);
  EXPECT_EQ(sg.Wyckoff_Block.Num_Orbits, 11);

  CS::Set_SpaceGroup("-P 2ybc", sg);
  EXPECT_EQ(CS::detail::sg_mode, "HAL");
  EXPECT_EQ(sg.HM_Symbol, "P 1 21/c 1");

  CS::Set_SpaceGroup("p n n n:1", sg);
  EXPECT_EQ(sg.Setting_Info, "Generated from Hall symbol");
  EXPECT_EQ(sg.Setting_Choice, "1");
  CS::Set_SpaceGroup("P N N N", sg);
  EXPECT_EQ(sg.Setting_Info, "IT (Generated from Hermann-Mauguin symbol)");

  CS::Set_SpaceGroup("p n m 21", sg);
  EXPECT_EQ(sg.Setting_Info, "Generated from Hall symbol");
  // The rules read this symbol as another group: the HMS mode takes the
  // Hall symbol too.
  CS::Set_SpaceGroup("P N M 21", sg, nullptr, std::nullopt, std::string("HMS"));
  EXPECT_EQ(sg.Setting_Info, "Generated from Hall symbol");

  // A Hall symbol outside the table is named by its operators, as cctbx
  // reads "Hall: P 2x 2y".
  CS::Set_SpaceGroup("p 2x 2y", sg);
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(CS::detail::sg_mode, "HAL");
  EXPECT_EQ(sg.Hall_Symbol, "P 2 2");
  EXPECT_EQ(sg.Spg_Num, 16);
  EXPECT_EQ(sg.Point_Group, "222");
  const std::vector<std::string> g = {"-x,-y,z"};
  CS::Set_SpaceGroup("p 2x 2y", sg, &g, 1);
  EXPECT_EQ(CS::detail::sg_mode, "GEN");
  // The group is identified by the Hall symbol of its operators.
  EXPECT_EQ(sg.HM_Symbol, "P 1 1 2");
  EXPECT_EQ(sg.Hall_Symbol, " P 2");
  EXPECT_EQ(sg.General_Multip, 2);

  CS::Set_SpaceGroup("14", sg, nullptr, std::nullopt, std::string("itc"));
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(sg.Setting_Info, "Generated from explicit IT generators");
  EXPECT_EQ(sg.General_Multip, 4);

  const std::vector<std::string> none;
  CS::Set_SpaceGroup("", sg, none, 0, "gen");
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(sg.General_Multip, 1);
  EXPECT_EQ(sg.Num_Generators, 0);
}

TEST(SgBuildersConstructor, Failures) {
  CS::Space_Group_Type sg;
  CS::Set_SpaceGroup("0", sg);
  EXPECT_EQ(CS::Symm_Error_Text, " Number of Space Group out of limits: 0");
  CS::Set_SpaceGroup("231", sg);
  EXPECT_EQ(CS::Symm_Error_Text, " Number of Space Group out of limits: 231");
  CS::Set_SpaceGroup("231", sg, nullptr, std::nullopt, std::string("ITC"));
  EXPECT_EQ(CS::Symm_Error_Text, " The number of the space group should be in the interval [1,230]");
  CS::Set_SpaceGroup("Q 9", sg, nullptr, std::nullopt, std::string("ITC"));
  EXPECT_EQ(CS::Symm_Error_Text, " Problems in SpaceGroup: Q 9 => the HM symbol or the number is incorrect ");
  CS::Set_SpaceGroup("P 1", sg, nullptr, std::nullopt, std::string("XYZ"));
  EXPECT_EQ(CS::Symm_Error_Text, " Problems in SpaceGroup");
  CS::Set_SpaceGroup("P 1", sg, nullptr, std::nullopt, std::string(""));
  EXPECT_EQ(CS::Symm_Error_Text, " Problems in SpaceGroup");
  CS::Set_SpaceGroup("P 1", sg, nullptr, std::nullopt, std::string("FIX"));
  EXPECT_EQ(CS::Symm_Error_Text, " Generators should be provided if FIX option is Used");
  CS::Set_SpaceGroup("P 1", sg, nullptr, std::nullopt, std::string("GEN"));
  EXPECT_EQ(CS::Symm_Error_Text, " Generators should be provided in GEN calling Set_SpaceGroup");
  const std::vector<std::string> bad = {"-x,-y,z", "2x,y,z"};
  CS::Set_SpaceGroup("", sg, bad, 2, "GEN");
  EXPECT_EQ(CS::Symm_Error_Text,
            "The matrix corresponding to a generator has a determinant with absolute value different of 1.0");
  // More operators than the work lists hold, or than the texts given.
  const std::vector<std::string> many(385, "x,y,z");
  CS::Set_SpaceGroup("", sg, many, 385, "FIX");
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(sg.General_Multip, 0);
  CS::Set_SpaceGroup("", sg, bad, 3, "GEN");
  EXPECT_TRUE(CS::Symm_Error_Flag);
  // A symbol the Hall parser rejects.
  CS::Set_SpaceGroup("Q 9 9", sg);
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(sg.General_Multip, 0);
}

TEST(SgBuildersConstructor, CentreOffOriginAndFixedLists) {
  CS::Space_Group_Type sg;
  CS::Set_SpaceGroup("P 2 2 -1n", sg, nullptr, std::nullopt, std::string("HAL"));
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(sg.Centred, 0);
  EXPECT_EQ(sg.SymopSymb[4], "-x+1/2,-y+1/2,-z+1/2");
  EXPECT_EQ(sg.Centre_Text, "Centric (-1 not at origin)  Gen(-1):-x+1/2,-y+1/2,-z+1/2");

  const std::vector<std::string> ops = {"x,y,z", "-x+1/2,-y,-z", "x+1/2,y+1/2,z", "-x,-y+1/2,-z"};
  CS::Set_SpaceGroup("C", sg, ops, 4, "fix");
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(sg.HM_Symbol, "unknown");
  EXPECT_EQ(sg.Hall_Symbol, "unknown");
  EXPECT_EQ(sg.Setting_Choice, "Fixed");
  EXPECT_EQ(sg.Crystal_Sys, "");
  EXPECT_EQ(sg.General_Multip, 4);
  EXPECT_EQ(sg.Num_Generators, 3);
  EXPECT_EQ(sg.Lattice_Letter, "Z");
  EXPECT_EQ(sg.Num_Lat, 2);
  EXPECT_EQ(sg.Wyckoff_Block.Num_Orbits, 0);
  EXPECT_EQ(sg.Centred, 0);
  // The inversion shown is the last one of the list (the one the centre is taken from).
  EXPECT_EQ(sg.Centre_Text, "Centric (-1 not at origin)  Gen(-1):-x,-y+1/2,-z");
}

TEST(SgBuildersConstructor, BlocksOfACentredGroup) {
  CS::Space_Group_Type sg;
  CS::Set_SpaceGroup("C 2/c", sg);
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(sg.SymopSymb, (std::vector<std::string>{"x,y,z", "-x,y,-z+1/2", "-x,-y,-z", "x,-y,z+1/2", "x+1/2,y+1/2,z",
                                                    "-x+1/2,y+1/2,-z+1/2", "-x+1/2,-y+1/2,-z",
                                                    "x+1/2,-y+1/2,z+1/2"}));
  EXPECT_EQ(sg.Bravais, "  C: { 000; 1/2 1/2  0  }+");
  EXPECT_EQ(sg.Lattice_Symbol, "mC");
  EXPECT_EQ(sg.Num_Lat, 2);
  EXPECT_TRUE(CS::Spgr_Equal(sg, sg));
}

TEST(SgBuildersFix, TooManyCentringTranslations) {
  std::vector<CS::IMat3> r(200, CS::IMat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
  std::vector<CS::Vec3> t(200);
  for (int k = 1; k < 200; ++k) t[k] = {static_cast<float>(k) / 1000.0f, 0.0f, 0.0f};
  int sys = 0, centre = 0, code = 0;
  std::string ls, letter;
  CS::Vec3 co{};
  CS::Get_SO_from_Fix(sys, centre, code, 200, r, t, ls, co, letter, "Z");
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_NE(CS::Symm_Error_Text.find("191"), std::string::npos);
  CS::Get_SO_from_Fix(sys, centre, code, 192, r, t, ls, co, letter, "Z");
  EXPECT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(CS::Lattice_Count, 192);
}

TEST(SgBuildersGenSymb, Examples) {
  std::string s;
  CS::Get_GenSymb_from_Gener(std::vector<std::string>{"-P", "-x,y+1/2,-z+1/2"}, 2, s);
  EXPECT_EQ(s, "-P 2(0,1/2,0)");
  CS::Get_GenSymb_from_Gener(std::vector<std::string>{"x+1/2,y+1/2,z", "-x,-y,z", "-x+1/2,-y+1/2,-z+1/2"}, 3, s);
  EXPECT_EQ(s, "C 2 -1(1/4,1/4,1/4)");
  CS::Get_GenSymb_from_Gener(std::vector<std::string>{"x,y,z"}, 0, s);
  EXPECT_EQ(s, "P");
  CS::Get_GenSymb_from_Gener(std::vector<std::string>{"-C"}, 1, s);
  EXPECT_EQ(s, "-C");
  CS::Get_GenSymb_from_Gener(std::vector<std::string>{"C", "-x,-y,-z", "-y,x,z+1/4"}, 3, s);
  EXPECT_EQ(s, "-C 4(0,0,1/4)");
  CS::Get_GenSymb_from_Gener(std::vector<std::string>{"-x+1/2,-y+1/2,-z+1/2", "x,y,-z"}, 2, s);
  EXPECT_EQ(s, "P m -1(1/4,1/4,1/4)");
  CS::Get_GenSymb_from_Gener(std::vector<std::string>{"-y,x-y,z+1/3"}, 1, s);
  EXPECT_EQ(s, "P 3(0,0,1/3)");
  // The generator mode writes it into the record.
  CS::Space_Group_Type sg;
  CS::Set_SpaceGroup("", sg, std::vector<std::string>{"-x,y+1/2,-z+1/2", "-x,-y,-z"}, 2, "GEN");
  EXPECT_EQ(sg.GHall_Symbol, "-P 2(0,1/2,0)");
}

TEST(SgBuildersGenSymb, OperatorTextsInCapitalsAreNoLatticeSymbol) {
  // "X,Y,Z" holds the letter Z, "-Y,X-Y,Z" as well: neither names a lattice.
  const std::vector<std::vector<std::string>> lists = {
      {"X,Y,Z", "-Y,X-Y,Z", "-X,-Y,-Z"},
      {"-Y,X-Y,Z+1/3"},
      {"-X,Y+1/2,-Z+1/2", "-X,-Y,-Z"},
      {"X+1/2,Y+1/2,Z", "-X,-Y,Z", "-X+1/2,-Y+1/2,-Z+1/2"},
  };
  for (const auto& caps : lists) {
    std::vector<std::string> low;
    for (const std::string& t : caps) low.push_back(TELK_String_Utilities::L_Case(t));
    std::string a, b;
    CS::Get_GenSymb_from_Gener(caps, static_cast<int>(caps.size()), a);
    CS::Get_GenSymb_from_Gener(low, static_cast<int>(low.size()), b);
    EXPECT_EQ(a, b) << caps[0];
    CS::Space_Group_Type ga, gb;
    CS::Set_SpaceGroup("", ga, caps, static_cast<int>(caps.size()), "GEN");
    CS::Set_SpaceGroup("", gb, low, static_cast<int>(low.size()), "GEN");
    EXPECT_EQ(ga.GHall_Symbol, gb.GHall_Symbol) << caps[0];
    EXPECT_EQ(ga.Hall_Symbol, gb.Hall_Symbol) << caps[0];
  }
  std::string s;
  CS::Get_GenSymb_from_Gener(std::vector<std::string>{"-Y,X-Y,Z+1/3"}, 1, s);
  EXPECT_EQ(s, "P 3(0,0,1/3)");
  CS::Get_GenSymb_from_Gener(std::vector<std::string>{"X,Y,Z", "-Y,X-Y,Z", "-X,-Y,-Z"}, 3, s);
  EXPECT_EQ(s, "-P 3");
}

TEST(SgBuildersConstructor, WyckoffMultiplicitiesOfEveryTabulatedPosition) {
  // The multiplicity of each listed position is that of a general point of
  // the position (Get_Multip_Pos, checked against cctbx elsewhere).
  TELK_Symmetry_Tables::Set_Wyckoff_Info();
  int checked = 0;
  for (int i = 1; i <= TELK_Symmetry_Tables::Wyckoff_Info.size(); ++i) {
    const std::string hm(TELK_Symmetry_Tables::Wyckoff_Info(i).HM_Symbol);
    CS::Space_Group_Type sg;
    CS::Set_SpaceGroup(hm, sg);
    ASSERT_FALSE(CS::Symm_Error_Flag) << hm << ": " << CS::Symm_Error_Text;
    ASSERT_EQ(sg.Wyckoff_Block.Num_Orbits, TELK_Symmetry_Tables::Wyckoff_Info(i).Num_Orbits) << hm;
    for (int o = 0; o < sg.Wyckoff_Block.Num_Orbits; ++o) {
      const CS::Wyckoff_Orbit_Entry& e = sg.Wyckoff_Block.Orbits[o];
      CS::Sym_Oper_Type rep = sg_test::op(e.Images[0]);
      const CS::Vec3 x = CS::ApplySO(rep, {0.1234f, 0.2345f, 0.3456f});
      EXPECT_EQ(e.Multiplicity, CS::Get_Multip_Pos(x, sg)) << hm << " position " << o + 1 << " " << e.Images[0];
      ++checked;
    }
  }
  EXPECT_GT(checked, 1000);
}

TEST(SgBuildersConstructor, TabulatedGeneratorsOfEveryNumber) {
  // The generators of the tables give the group of the first setting of its
  // number, in the origin choice 2 where there are two.
  for (int n = 1; n <= 230; ++n) {
    CS::Space_Group_Type itc, ref;
    CS::Set_SpaceGroup(std::to_string(n), itc, nullptr, std::nullopt, std::string("ITC"));
    ASSERT_FALSE(CS::Symm_Error_Flag) << n << ": " << CS::Symm_Error_Text;
    CS::Set_SpaceGroup(std::to_string(n), ref);
    const std::string hm = ref.HM_Symbol;
    if (hm.size() > 2 && hm.substr(hm.size() - 2) == ":1") {
      // The table writes origin choice 2 without a suffix.
      CS::Set_SpaceGroup(hm.substr(0, hm.size() - 2), ref);
      ASSERT_FALSE(CS::Symm_Error_Flag) << n << " [" << hm << "] " << CS::Symm_Error_Text;
    }
    EXPECT_EQ(distinct(itc), distinct(ref)) << n;
    EXPECT_EQ(itc.General_Multip, ref.General_Multip) << n;
  }
}

TEST(SgBuildersConstructor, OperatorsOfASymbolAsTheWholeBuildGivesThem) {
  // The short build for comparing groups: the same operators, texts, size and
  // error state as Set_SpaceGroup, for every setting of the table written as
  // the table and a record write it, as its Hall symbol, and for symbols
  // outside the table or wrong.
  TELK_Symmetry_Tables::Set_Spgr_Info();
  std::vector<std::string> symbols = {"P 1 1 21/n", "P 21/n 21/m 21/a", "C m c e", "R 3 2 :H", "H 3 2",
                                      "-p 2ac 2n", "F d d d:3", "Q 4 4", "Unknown", "", "230", "P 42/n :1"};
  for (int i = 1; i <= TELK_Symmetry_Tables::Spgr_Info.size(); ++i) {
    const std::string hm(TELK_Symmetry_Tables::Spgr_Info(i).HM);
    symbols.push_back(hm);
    symbols.push_back(hm.substr(0, 1) + TELK_String_Utilities::L_Case(hm.substr(1)));
    symbols.push_back(std::string(TELK_Symmetry_Tables::Spgr_Info(i).Hall));
  }
  for (const std::string& s : symbols) {
    CS::Space_Group_Type whole, part;
    CS::Set_SpaceGroup(s, whole);
    const bool flag = CS::Symm_Error_Flag;
    const std::string text = CS::Symm_Error_Text;
    CS::detail::symbol_group_operators(s, part);
    ASSERT_EQ(CS::Symm_Error_Flag, flag) << s;
    ASSERT_EQ(CS::Symm_Error_Text, text) << s;
    ASSERT_EQ(part.General_Multip, whole.General_Multip) << s;
    for (int k = 0; k < whole.General_Multip; ++k) {
      ASSERT_EQ(part.SymOp[k].Rot, whole.SymOp[k].Rot) << s << " operator " << k + 1;
      ASSERT_EQ(part.SymOp[k].Tr, whole.SymOp[k].Tr) << s << " operator " << k + 1;
      ASSERT_EQ(part.SymopSymb[k], whole.SymopSymb[k]) << s << " operator " << k + 1;
    }
    EXPECT_EQ(CS::Spgr_Equal(part, whole), whole.General_Multip > 0) << s;
  }
}
