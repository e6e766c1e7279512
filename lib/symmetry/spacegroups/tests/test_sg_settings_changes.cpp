// Descriptions of settings, groups in non-conventional cells, setting changes
// between tabulated conventions, similarity transformations and subgroup
// searches at their edges.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "lib/maths/strings/text_helpers.h"

namespace {

namespace CS = TELK_Crystallographic_Symmetry;

CS::Space_Group_Type build(const std::string& s) {
  CS::Space_Group_Type g;
  CS::Set_SpaceGroup(s, g);
  EXPECT_FALSE(CS::Symm_Error_Flag) << s << ": " << CS::Symm_Error_Text;
  return g;
}

std::set<std::string> texts(const CS::Space_Group_Type& g) {
  std::set<std::string> t;
  for (int i = 0; i < g.General_Multip; ++i) t.insert(text::rtrim(g.SymopSymb[i]));
  return t;
}

const CS::RMat3 kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

}  // namespace

TEST(SgSettingsChanges, SettingTexts) {
  struct Case {
    CS::RMat3 m;
    CS::Vec3 o;
    const char* kind;
    const char* text;
  };
  const Case cases[] = {
      {kIdentity, {0, 0, 0}, "", "a'=a, b'=b, c'=c  -> Origin: (0,0,0)"},
      {{{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}}, {0, 0, 0.25f}, "", "a'=a-b, b'=a+b, c'=c  -> Origin: (0,0,1/4)"},
      {{{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, "IT", "a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,0)"},
      {{{{0.5f, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, "", "a'=a/2, b'=b, c'=c  -> Origin: (0,0,0)"},
      {{{{-0.5f, 0.5f, 0}, {0, 2.0f / 3.0f, 0}, {2, 0, 0}}}, {0.5f, 0, 0}, "",
       "a'=-a/2+b/2, b'=2b/3, c'=2a  -> Origin: (1/2,0,0)"},
      {{{{0, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {0, 0, 0}, "it", "a'=0, b'=-b, c'=c  -> Origin: (0,0,0)"},
  };
  for (const Case& c : cases) {
    std::string s;
    CS::Get_Setting_Info(c.m, c.o, s, c.kind);
    EXPECT_EQ(s, c.text);
  }
  std::string cut;
  CS::Get_Setting_Info(kIdentity, {0, 0, 0}, cut, "", 10);
  EXPECT_EQ(cut, "a'=a, b'=b");
}

TEST(SgSettingsChanges, NonConventionalRecord) {
  const CS::Space_Group_Type g = build("P 21/c");
  CS::NS_Space_Group_Type n;
  CS::Setting_Change_NonConv(kIdentity, {0, 0, 0}, g, n);
  ASSERT_FALSE(CS::Symm_Error_Flag);
  EXPECT_EQ(n.HM_Symbol, "P21/c");
  EXPECT_EQ(n.Hall_Symbol, "From:-P 2ybc");
  EXPECT_EQ(n.Setting_Info, "a'=a, b'=b, c'=c  -> Origin: (0,0,0) det:   1.00");
  EXPECT_EQ(n.General_Multip, 4);
  EXPECT_EQ(n.Centred, 2);
  EXPECT_EQ(n.Centre_Text, "Centric, -1 at (0,0,0)");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(text::rtrim(n.SymopSymb[i]), text::rtrim(g.SymopSymb[i]));
  EXPECT_EQ(n.GHall_Symbol.substr(0, 2), "-P");

  // a doubled cell, right- or left-handed: the centring of the larger cell is found
  for (float s : {1.0f, -1.0f}) {
    const CS::RMat3 m{{{1, -1, 0}, {1, 1, 0}, {0, 0, s}}};
    CS::Setting_Change_NonConv(m, {0, 0, 0}, g, n);
    ASSERT_FALSE(CS::Symm_Error_Flag) << s;
    EXPECT_EQ(n.Lattice_Letter, "C") << s;
    EXPECT_EQ(n.Num_Lat, 2);
    EXPECT_EQ(n.Latt_trans[1], (CS::Vec3{0.5f, 0.5f, 0.0f}));
    EXPECT_EQ(n.General_Multip, 8);
    EXPECT_EQ(n.HM_Symbol, "From:P 21/c");
  }
  EXPECT_NE(n.Setting_Info.find(" det:  -2.00"), std::string::npos) << n.Setting_Info;

  // the primitive cell of a C lattice; a centre moved off the origin
  const CS::Space_Group_Type c = build("C 2/m");
  CS::Setting_Change_NonConv({{{0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, 1}}}, {0.25f, 0, 0}, c, n);
  ASSERT_FALSE(CS::Symm_Error_Flag);
  EXPECT_EQ(n.Lattice_Letter, "P");
  EXPECT_EQ(n.Num_Lat, 1);
  EXPECT_EQ(n.General_Multip, 4);
  EXPECT_EQ(n.Centred, 0);
  EXPECT_NE(n.Centre_Text.find("Centric, -1 at ("), std::string::npos);
  EXPECT_NE(n.Setting_Info.find(" det:   0.50"), std::string::npos);

  // a group without a number in another cell; a singular matrix
  CS::Space_Group_Type z = g;
  z.Spg_Num = 0;
  CS::Setting_Change_NonConv({{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 0, 0}, z, n);
  EXPECT_EQ(n.HM_Symbol, "From:P21/c");
  CS::Setting_Change_NonConv({{{1, 1, 0}, {1, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, g, n);
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Symm_Error_Text, "Inversion Matrix Failed on: Setting_Change_NonConv");
  EXPECT_EQ(n.General_Multip, 0);
  EXPECT_EQ(n.Num_Lat, 1);
  // a determinant that does not fit F6.2
  CS::Setting_Change_NonConv({{{10, 0, 0}, {0, 10, 0}, {0, 0, 10}}}, {0, 0, 0}, build("P 1"), n);
  EXPECT_NE(n.Setting_Info.find(" det: ******"), std::string::npos) << n.Setting_Info;
}

TEST(SgSettingsChanges, TabulatedConventions) {
  const CS::Space_Group_Type g = build("P 21/c");
  std::string x1, x2;

  CS::Space_Group_Type a = g;
  CS::Setting_Change_Conv("ko", "KO ", a, x1, x2);
  EXPECT_EQ(a.Setting_Info, "Changed from KO to KO");
  EXPECT_EQ(x1, "");
  EXPECT_EQ(x2, "");
  EXPECT_EQ(texts(a), texts(g));

  // there and back
  CS::Setting_Change_Conv("it", "ML", a, x1, x2);
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(x1, "z,x,y");
  EXPECT_EQ(x2, "y,z,x");
  EXPECT_EQ(a.Setting_Info, "Changed from IT to ML");
  EXPECT_NE(texts(a), texts(g));
  CS::Setting_Change_Conv("ML", "IT", a, x1, x2);
  EXPECT_EQ(texts(a), texts(g));

  // ML to KO in one step equals the way through IT
  CS::Space_Group_Type b = g, c = g;
  CS::Setting_Change_Conv("IT", "ML", b, x1, x2);
  c = b;
  CS::Setting_Change_Conv("ML", "KO", b, x1, x2);
  EXPECT_EQ(text::rtrim(x1), "-z+1/4,x,-y+1/4");
  // The new translations lie in [0, 1), also where the transformation turns them negative.
  for (const auto& op : b.SymOp)
    for (float t : op.Tr) {
      EXPECT_GE(t, 0.0f);
      EXPECT_LT(t, 1.0f);
    }
  std::string y1, y2;
  CS::Setting_Change_Conv("ML", "IT", c, y1, y2);
  CS::Setting_Change_Conv("IT", "KO", c, y1, y2);
  EXPECT_EQ(texts(b), texts(c));
  EXPECT_EQ(x1, y1);
  EXPECT_EQ(x2, y2);

  // an unknown first code: the translations are rounded to 1/24 and reduced
  CS::Space_Group_Type d = g;
  d.SymOp[1].Tr = {0.0f, 0.5001f, -0.5f};
  CS::Setting_Change_Conv("XX", "KO", d, x1, x2);
  EXPECT_EQ(x1, "");
  EXPECT_EQ(x2, "x,y,z");
  EXPECT_EQ(d.Setting_Info, "Changed from XX to KO");
  EXPECT_EQ(text::rtrim(d.SymopSymb[1]), "-x,y+1/2,-z+1/2");
  EXPECT_EQ(d.SymOp[1].Rot, g.SymOp[1].Rot);

  // failures
  CS::Space_Group_Type e = g;
  CS::Setting_Change_Conv(" ", "KO", e, x1, x2);
  EXPECT_EQ(CS::Symm_Error_Text, " Blank Option");
  e.Spg_Num = 0;
  CS::Setting_Change_Conv("IT", "KO", e, x1, x2);
  EXPECT_EQ(CS::Symm_Error_Text, " Space Group Not Defined...");
  e.Spg_Num = 14;
  CS::Setting_Change_Conv("IT", "QQ", e, x1, x2);
  EXPECT_EQ(CS::Symm_Error_Text, "Inversion Matrix Failed");
  EXPECT_EQ(e.Setting_Info, "Changed from IT to QQ");
  EXPECT_EQ(texts(e), texts(g));
  EXPECT_EQ(x2, "");

  // a tabulated transformation of determinant 2 is refused: nothing changes
  CS::Space_Group_Type f = build("C 2/m");
  const CS::Space_Group_Type f0 = f;
  CS::Setting_Change_Conv("IT", "BC", f, x1, x2);
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_NE(CS::Symm_Error_Text.find("not unimodular"), std::string::npos) << CS::Symm_Error_Text;
  EXPECT_EQ(texts(f), texts(f0));
  EXPECT_EQ(f.Setting_Info, f0.Setting_Info);
  EXPECT_EQ(x2, "");

  // a centred group: every operator is conjugated, the centring vectors stay
  CS::Space_Group_Type h = build("C m c m");
  CS::Setting_Change_Conv("IT", "KO", h, x1, x2);
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(h.Latt_trans, build("C m c m").Latt_trans);
  EXPECT_EQ(static_cast<int>(texts(h).size()), h.General_Multip);
}

TEST(SgSettingsChanges, SimilarityTransformations) {
  const CS::Space_Group_Type g = build("P 21/c");
  CS::Space_Group_Type n;
  CS::Similar_Transf_SG(kIdentity, {0, 0, 0}, g, n);
  EXPECT_EQ(n.HM_Symbol, "From(P21/c)");
  EXPECT_EQ(texts(n), texts(g));
  EXPECT_EQ(n.Setting_Info, "a'=a, b'=b, c'=c  -> Origin: (0,0,0)");
  EXPECT_EQ(n.Hall_Symbol, "-P 2ybc");  // derived from the generators; HM keeps "From("
  // the base constructor: the group is still found in the table
  CS::Use_Base_SpaceGroup_Constructor();
  CS::Similar_Transf_SG(kIdentity, {0, 0, 0}, g, n);
  CS::detail::derive_generator_symbols = true;
  EXPECT_EQ(n.HM_Symbol, "From(P21/c)");
  EXPECT_EQ(n.Spg_Num, 14);
  EXPECT_EQ(text::strip(n.Laue_Class), "2/m");
  EXPECT_EQ(text::strip(n.Setting_Choice), "b1");

  // P 2 2 2 with the origin at (1/8,0,0): only the twofold axis along a is kept
  CS::Similar_Transf_SG(kIdentity, {0.125f, 0, 0}, build("P 2 2 2"), n);
  EXPECT_EQ(n.General_Multip, 2);
  EXPECT_EQ(texts(n), (std::set<std::string>{"x,y,z", "x,-y,-z"}));

  // an imposed lattice: its centring is the first generator
  CS::Similar_Transf_SG(kIdentity, {0, 0, 0}, g, n, "", std::string("C"));
  EXPECT_EQ(n.HM_Symbol, "From(P21/c) Lat:C");
  EXPECT_EQ(n.Num_Lat, 2);
  EXPECT_EQ(n.General_Multip, 8);
  CS::Similar_Transf_SG(kIdentity, {0, 0, 0}, g, n, "", std::string("c"));
  EXPECT_EQ(n.Num_Lat, 1);

  // a left-handed doubled cell: the centring of the new cell is found; the
  // twofold axis along b mixes a' and b' and is not used as a generator
  CS::Similar_Transf_SG({{{1, -1, 0}, {1, 1, 0}, {0, 0, -1}}}, {0, 0, 0}, build("P 2/m"), n);
  EXPECT_EQ(n.Lattice_Letter, "C");
  EXPECT_EQ(n.Num_Lat, 2);
  EXPECT_EQ(texts(n), (std::set<std::string>{"x,y,z", "-x,-y,-z", "x+1/2,y+1/2,z", "-x+1/2,-y+1/2,-z"}));

  // the lattice points of a larger cell are searched only for a determinant
  // of 2 or more: a left-handed tripled cell of C 2/m keeps what the old
  // centring and cell edges give, its right-handed twin searches further
  CS::Similar_Transf_SG({{{0, -1, 1}, {1, 1, 1}, {1, 0, -1}}}, {0, 0, 0}, build("C 2/m"), n);
  EXPECT_EQ(n.Lattice_Letter, "P");
  EXPECT_EQ(n.General_Multip, 2);
  CS::Similar_Transf_SG({{{0, 1, -1}, {1, 1, 1}, {1, 0, -1}}}, {0, 0, 0}, build("C 2/m"), n);
  EXPECT_EQ(n.Lattice_Letter, "B");
  EXPECT_EQ(n.General_Multip, 4);

  CS::Similar_Transf_SG({{{1, 1, 0}, {1, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, g, n);
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Symm_Error_Text, "Inversion Matrix Failed on: similar_SG");
  EXPECT_EQ(n.General_Multip, 0);
}

TEST(SgSettingsChanges, SubgroupListsAndTables) {
  // a list shorter than the number of subgroups is filled and no more
  const CS::Space_Group_Type g = build("P 2/m");
  std::vector<CS::Space_Group_Type> sub(3);
  int n = -1;
  CS::Get_T_Subgroups(g, sub, n);
  EXPECT_EQ(n, 3);
  for (const auto& s : sub) EXPECT_GT(s.General_Multip, 0);
  // each accepted subgroup carries the Hall symbol derived from its generators
  for (const auto& s : sub) EXPECT_FALSE(s.Hall_Symbol.empty());
  std::vector<CS::Space_Group_Type> none;
  CS::Get_T_Subgroups(g, none, n);
  EXPECT_EQ(n, 0);

  // with the base constructor too, each subgroup is found in the settings
  // table through the Hall symbol of its operators
  CS::Use_Base_SpaceGroup_Constructor();
  std::vector<CS::Space_Group_Type> all(8);
  CS::Get_T_Subgroups(g, all, n);
  CS::detail::derive_generator_symbols = true;
  ASSERT_EQ(n, 5);
  std::vector<int> numbers;
  for (int k = 0; k < n; ++k) numbers.push_back(all[static_cast<std::size_t>(k)].Spg_Num);
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 10, 6}));
  EXPECT_EQ(text::strip(all[3].HM_Symbol), "P 1 2/M 1");
  EXPECT_EQ(text::strip(all[3].Point_Group), "2/m");
  EXPECT_EQ(text::strip(all[3].Setting_Choice), "b");

  // the complete table of a centred group tells the centring apart
  const CS::Space_Group_Type c = build("C 2/m");
  TELK_Math_General::Matrix<int> t;
  CS::Set_Spg_Mult_Table(c, t, true);
  ASSERT_EQ(t.rows(), 8);
  EXPECT_EQ(t(4, 4), 1);  // the centring translation twice
  CS::Set_Spg_Mult_Table(c, t);
  ASSERT_EQ(t.rows(), 4);

  // an operator list that is not closed
  CS::Space_Group_Type f;
  std::vector<std::string> ops{"x,y,z", "-y,x,z"};
  CS::Set_SpaceGroup("", f, ops, 2, "FIX");
  f.HM_Symbol = "Broken";
  CS::Init_Err_Symm();
  CS::Set_Spg_Mult_Table(f, t);
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Symm_Error_Text, " Problems constructing the multiplication Table of the space group: Broken");
}
