// Laue classes and point groups, geometric symbols, reference tables and
// the Seitz, Kovalev and magnetic symbols.
#include <gtest/gtest.h>

#include "lib/symmetry/spacegroups/tests/test_support.h"

namespace CS = TELK_Crystallographic_Symmetry;
using sg_test::op;

namespace {

// Checks the routines that classify operators and write their symbols by feeding them operators as
// x,y,z texts and comparing the numbers and strings they return. The helpers turn texts into
// rotation matrices or into small group records. Error flag, error text and the Hexa switch are
// shared state of the library, so the result of a call can depend on what was set before it.
// Output variables are often reused or preset to a marker, which shows whether a failing call
// clears them or leaves them alone.
CS::IMat3 rot(const char* t) { return op(t).Rot; }

// A record holding only a reduced set.
CS::Space_Group_Type reduced(std::initializer_list<const char*> ops, int centred, bool hexa = false) {
  CS::Space_Group_Type g;
  for (const char* t : ops) g.SymOp.push_back(op(t));
  // Both counts are the length of the list. Operators implied by the centre code are not added.
  g.Num_Ops = static_cast<int>(g.SymOp.size());
  g.General_Multip = g.Num_Ops;
  g.Centred = centred;
  g.Hexagonal_Axes = hexa;
  return g;
}

// Switches the shared Hexa setting on for one scope. The destructor puts back false, not the
// earlier value, so guards are not meant to be nested.
struct HexaFlag {
  explicit HexaFlag(bool v) { CS::Hexa = v; }
  ~HexaFlag() { CS::Hexa = false; }
};

}  // namespace

TEST(LauePointGroup, Lookups) {
  EXPECT_EQ(CS::Get_Laue_Num("m3"), 13);
  EXPECT_EQ(CS::Get_Laue_Num("  m3m"), 14);
  // Plain -3m is not a name the lookup knows and gives 0. The orientation or the R has to be
  // spelled out.
  EXPECT_EQ(CS::Get_Laue_Num("-3m"), 0);
  EXPECT_EQ(CS::Get_Laue_Num("-3m1"), 9);
  EXPECT_EQ(CS::Get_Laue_Num("-3m R"), 7);
  EXPECT_EQ(CS::Get_PointGroup_Num("m3m"), 39);
  EXPECT_EQ(CS::Get_PointGroup_Num("312"), 24);
  EXPECT_EQ(CS::Get_PointGroup_Num("321"), 0);
  std::string s = "keep";
  // Number to text is not the inverse of text to number: 15 gives m3, which the lookup above
  // numbers 13.
  CS::Get_Laue_Str(15, s);
  EXPECT_EQ(s, "m3");
  s = "keep";
  for (int n : {0, 17}) {
    CS::Get_Laue_Str(n, s);
    EXPECT_EQ(CS::Symm_Error_Text, " Laue Number Incorrect");
    EXPECT_EQ(s, "keep");
  }
  CS::Get_PointGroup_Str(42, s);
  EXPECT_EQ(CS::Symm_Error_Text, " Point Group Number Incorrect");
  CS::Get_PointGroup_Str(33, s);
  // The failure for 42 just before must not linger: a good call clears the flag itself, as the
  // test does not.
  EXPECT_FALSE(CS::Symm_Error_Flag);
  EXPECT_EQ(s, "-6m2");
}

TEST(LauePointGroup, OrdersAndSystems) {
  // Determinant and trace fix the expected values. For -y,x-y,z the determinant is 1 and the trace
  // 0-1+1 = 0, hence 3; for the mirror x,y,-z they are -1 and 1, hence -2. 2x,y,z has determinant
  // 2, is no rotation and gives 0.
  const std::pair<const char*, int> orders[] = {{"x,y,z", 1},  {"-x,-y,-z", -1}, {"-y,x-y,z", 3}, {"-x,-y,z", 2},
                                                {"y,-x,-z", -4}, {"x,y,-z", -2},  {"x-y,x,z", 6},  {"-x+y,-x,-z", -6},
                                                {"2x,y,z", 0}};
  for (const auto& [t, n] : orders) EXPECT_EQ(CS::Axes_Rotation(rot(t)), n) << t;
  EXPECT_EQ(CS::Axes_Rotation(CS::IMat3{}), 0);

  const std::vector<CS::IMat3> hex = {rot("x,y,z"), rot("-y,x-y,z")};
  EXPECT_TRUE(CS::Is_Hexa(2, hex));
  // Only the first n matrices count, so with n = 1 the three-fold in second place is not seen.
  EXPECT_FALSE(CS::Is_Hexa(1, hex));
  // A three-fold alone does not make a set hexagonal: z,x,y turns about the body diagonal.
  EXPECT_FALSE(CS::Is_Hexa(2, std::vector<CS::IMat3>{rot("x,y,z"), rot("z,x,y")}));

  const std::vector<std::string> t23 = {"x,y,z",  "-x,-y,z", "-x,y,-z", "x,-y,-z", "z,x,y",  "z,-x,-y",
                                        "-z,-x,y", "-z,x,-y", "y,z,x",   "-y,z,-x", "y,-z,-x", "-y,-z,x"};
  int ncr = 0;
  char c = ' ';
  CS::Get_Crystal_System_R_St(12, t23, ncr, c);
  EXPECT_EQ(ncr, 7);
  EXPECT_EQ(c, 'c');
  CS::Get_Crystal_System_R_St(6, {{"x,y,z", "-y,x-y,z", "-x+y,-x,z", "y,x,-z", "x-y,-y,-z", "-x,-x+y,-z"}}, ncr, c);
  EXPECT_EQ(ncr, 5);
  EXPECT_EQ(c, 'h');
  CS::Get_Crystal_System_R_St(4, {{"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"}}, ncr, c);
  EXPECT_EQ(ncr, 1);
  EXPECT_EQ(c, 'a');
  // The marker 9 must survive, since an operator that cannot be read leaves the system number
  // unwritten.
  ncr = 9;
  CS::Get_Crystal_System_R_St(2, {{"x,y,z", "x;y,z"}}, ncr, c);
  EXPECT_EQ(CS::Symm_Error_Text, " Axes rotation wrong");
  EXPECT_EQ(ncr, 9);
}

TEST(LauePointGroup, FromReducedSets) {
  std::string laue, pg;
  CS::Space_Group_Type empty;
  CS::Get_Laue_PG(empty, laue, pg);
  EXPECT_EQ(CS::Symm_Error_Text, " No symmetry operators are given");

  // The twelve operators are all proper rotations and would give 622 by themselves. Centre code 2
  // supplies the inversion and so the mirrors of 6/mmm.
  CS::Get_Laue_PG(reduced({"x,y,z", "x-y,x,z", "-y,x-y,z", "-x,-y,z", "-x+y,-x,z", "y,-x+y,z", "-y,-x,-z",
                           "x-y,-y,-z", "x,x-y,-z", "y,x,-z", "-x+y,y,-z", "-x,-x+y,-z"},
                          2, true),
                  laue, pg);
  EXPECT_EQ(laue, "6/mmm");
  EXPECT_EQ(pg, "6/mmm");
  // The mirrors -x,y,z and x,-y,z stand across the cell axes and the two-folds lie on the
  // diagonals, so m comes before 2.
  CS::Get_Laue_PG(reduced({"x,y,z", "-x,-y,z", "y,-x,-z", "-y,x,-z", "-x,y,z", "x,-y,z", "-y,-x,-z", "y,x,-z"}, 1),
                  laue, pg);
  EXPECT_EQ(pg, "-4m2");
  EXPECT_EQ(laue, "4/mmm");
  // -y,-x,-z leaves the line x,-x,0 fixed, a long diagonal of the hexagonal cell, so the two-fold
  // belongs in third place: 312.
  CS::Get_Laue_PG(reduced({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"}, 1, true), laue,
                  pg);
  EXPECT_EQ(pg, "312");
  EXPECT_EQ(laue, "-31m");
  CS::Get_Laue_PG(reduced({"x,y,z", "-x,y,z", "x,-y,z", "-x,-y,z"}, 1), laue, pg);
  EXPECT_EQ(pg, "mm2");
  CS::Get_Laue_PG(reduced({"x,y,z", "x,-y,-z", "x,y,-z", "x,-y,z"}, 1), laue, pg);
  EXPECT_EQ(pg, "2mm");
  // a centrosymmetric trigonal set on hexagonal axes that holds twofold
  // axes rather than mirrors
  CS::Get_Laue_PG(reduced({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"}, 2, true), laue,
                  pg);
  EXPECT_EQ(pg, "-31m");
  EXPECT_EQ(laue, "-31m");
  // the orientation does not hang on which of three equivalent axes or
  // planes comes first
  CS::Get_Laue_PG(reduced({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x,y,-z", "-y,x-y,-z", "-x+y,-x,-z", "x-y,-y,-z",
                           "y,x,-z", "-x,-x+y,-z", "y,x,z", "x-y,-y,z", "-x,-x+y,z"},
                          1, true),
                  laue, pg);
  EXPECT_EQ(pg, "-62m");
  // Here x-y,-y,-z fixes x,0,0, a cell edge, which gives 32 and Laue class -3m instead of 312 and
  // -31m.
  CS::Get_Laue_PG(reduced({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x-y,-y,-z", "y,x,-z", "-x,-x+y,-z"}, 1, true), laue,
                  pg);
  EXPECT_EQ(pg, "32");
  EXPECT_EQ(laue, "-3m");
  CS::Get_Laue_PG(reduced({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-x+y,y,-z", "-y,-x,-z", "x,x-y,-z"}, 1, true), laue,
                  pg);
  EXPECT_EQ(pg, "312");
  // A mirror is placed by its normal: x-y,-y,z reverses the direction x,2x,0, a long diagonal, so
  // m stands third.
  CS::Get_Laue_PG(reduced({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x-y,-y,z", "y,x,z", "-x,-x+y,z"}, 1, true), laue,
                  pg);
  EXPECT_EQ(pg, "31m");
  CS::Get_Laue_PG(reduced({"x,y,z", "-x,-y,z", "y,-x,-z", "-y,x,-z", "x,-y,z", "-x,y,z", "-y,-x,-z", "y,x,-z"}, 1),
                  laue, pg);
  EXPECT_EQ(pg, "-4m2");
  CS::Get_Laue_PG(reduced({"x,y,z", "2x,y,z"}, 1), laue, pg);
  EXPECT_EQ(CS::Symm_Error_Text, " Rotation Not Determined");
  // Unlike the number lookups, this routine blanks the class on failure instead of keeping the
  // previous one.
  EXPECT_EQ(laue, "");
}

TEST(GeometricSymbols, Forms) {
  // The translation splits into a part along the element, shown in brackets, and a part that moves
  // it. For -y+1/4,x+3/4,z+1/4 the 1/4 along z is the screw part, while x = -y+1/4 and y = x+3/4
  // meet at x = -1/4, y = 1/2. Translations are not reduced modulo 1: -z-1/2 puts the mirror at z
  // = -1/4.
  const std::pair<const char*, const char*> cases[] = {
      {"-x,-y,z", "2 0,0,z"},
      {"-x+1/2,-y,z+1/2", "2 (0,0,1/2) 1/4,0,z"},
      {"-x,-y,-z", "-1 0,0,0"},
      {"-x+1/2,-y+1/2,-z+1/2", "-1 1/4,1/4,1/4"},
      {"x,y,-z", "m x,y,0"},
      {"x+1/2,y,-z", "a x,y,0"},
      {"x+1/2,y+1/2,-z", "n (1/2,1/2,0) x,y,0"},
      {"-x,y,z-1/2", "g (0,0,-1/2) 0,y,z"},
      {"x,y,-z-1/2", "m x,y,-1/4"},
      {"x+1/4,y+1/4,-z", "d (1/4,1/4,0) x,y,0"},
      {"x-3/4,y+1/4,-z", "d (-3/4,1/4,0) x,y,0"},
      {"y,-x,-z", "-4+ 0,0,z; 0,0,0"},
      {"-z,-x,-y", "-3+ x,x,x; 0,0,0"},
      {"z,x,y", "3+ x,x,x"},
      {"-y+1/4,x+3/4,z+1/4", "4+ (0,0,1/4) -1/4,1/2,z"},
      {"x+1/2,y+1/2,z", "t (1/2,1/2,0)"},
      {"x,y,z", "1"},
  };
  for (const auto& [t, s] : cases) {
    std::string out;
    CS::Symmetry_Symbol_Xyz(t, out);
    EXPECT_EQ(out, s) << t;
  }
  std::string out = "junk";
  // Shifts this small count as zero; otherwise the result would be a translation symbol, not 1.
  CS::Symmetry_Symbol_Str(op("x,y,z").Rot, {0.0002f, 0.0002f, 0.0001f}, out);
  EXPECT_EQ(out, "1");
  CS::Symmetry_Symbol_Str(rot("2x,y,z"), {0, 0, 0}, out);
  EXPECT_EQ(out, "");
  // a reading failure inside is not reported after the symbol
  CS::Symmetry_Symbol_Xyz("x,y,y", out);
  EXPECT_FALSE(CS::Symm_Error_Flag);

  CS::Get_String_Resolv({0, 0, 0}, {0, 0, 1}, {0, 0, 3}, out);
  EXPECT_EQ(out, "0,0,z");
  // The arguments are constants, coefficients and the parameter of each component (1 is x, 3 is
  // z). Here y is -1 times x plus 1/4.
  CS::Get_String_Resolv({0, 0.25f, 0}, {1, -1, 0}, {1, 1, 0}, out);
  EXPECT_EQ(out, "x,-x+1/4,0");
  CS::Get_String_Resolv({0.25f, 0.25f, 0.25f}, {0, 0, 0}, {0, 0, 0}, out);
  EXPECT_EQ(out, "1/4,1/4,1/4");
  // Equal halves are written without the factor, as x/2,x/2,0 and x,x,0 run along the same line.
  CS::Get_String_Resolv({0, 0, 0}, {0.5f, 0.5f, 0}, {1, 1, 0}, out);
  EXPECT_EQ(out, "x,x,0");
}

TEST(GeometricSymbols, SenseDoesNotDependOnEarlierCalls) {
  std::string a, b;
  CS::Symmetry_Symbol_Xyz("x,-z,y", a);
  CS::Symmetry_Symbol_Xyz("x,z,-y", b);
  EXPECT_EQ(a, "4+ x,0,0");
  EXPECT_EQ(b, "4- x,0,0");
  // A three-fold is worked out in between, so a sense kept from it would change the repeated
  // four-fold.
  CS::Symmetry_Symbol_Xyz("-y,-z,x", b);
  CS::Symmetry_Symbol_Xyz("x,-z,y", b);
  EXPECT_EQ(b, a);
}

TEST(GeometricSymbols, GeneratorsOfHMSymbol) {
  CS::Space_Group_Type g;
  g.HM_Symbol = "P 1 21/c 1";
  for (const char* t : {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"}) g.SymopSymb.push_back(t);
  g.General_Multip = 4;
  std::vector<std::string> gen(6);
  std::vector<int> ptr(6, -1);
  int n = 0;
  CS::Get_Gener_from_HMS(g, gen, ptr, n);
  EXPECT_EQ(n, 2);
  // Positions count from 1 in the operator list. The inversion in third place is passed over,
  // because 21/c names only the screw axis and the glide plane.
  EXPECT_EQ(ptr[0], 2);
  EXPECT_EQ(ptr[1], 4);
  EXPECT_EQ(gen[0], "-x,y+1/2,-z+1/2");
  EXPECT_EQ(gen[1], "x,-y+1/2,z+1/2");
  g.HM_Symbol = "P 1";
  CS::Get_Gener_from_HMS(g, gen, ptr, n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(ptr[0], 0);
  // a component no operator serves keeps position 0 and a blank text
  g.HM_Symbol = "P 42/n b c";
  CS::Get_Gener_from_HMS(g, gen, ptr, n);
  // The count follows the symbol (42, n, b, c), not the operators found.
  EXPECT_EQ(n, 4);
  EXPECT_EQ(ptr[0], 0);
  EXPECT_EQ(gen[0], "");
}

TEST(ReferenceSymbols, SearchAndTables) {
  int k = 0;
  CS::SearchOp(rot("x,y,z"), 1, 36, k);
  EXPECT_EQ(k, 1);
  // The identity is in both parts of the table, so the range searched decides between 1 and 25.
  CS::SearchOp(rot("x,y,z"), 25, 36, k);
  EXPECT_EQ(k, 25);
  CS::SearchOp(rot("-x,-y,-z"), 1, 24, k);
  EXPECT_EQ(k, -1);
  CS::SearchOp(rot("x-y,x,z"), 1, 24, k);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(CS::Symm_Error_Text,
            " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group P m -3 m");
  k = 5;
  // An empty range leaves the index as it was and still clears the error of the previous call.
  CS::SearchOp(rot("x-y,x,z"), 30, 20, k);
  EXPECT_EQ(k, 5);
  EXPECT_FALSE(CS::Symm_Error_Flag);
  // every entry is found at its own place, its negative at minus it
  for (int j = 1; j <= 36; ++j) {
    const int lo = j <= 24 ? 1 : 25, hi = j <= 24 ? 24 : 36;
    CS::SearchOp(CS::Rot_Ref_Table[static_cast<std::size_t>(j - 1)], lo, hi, k);
    EXPECT_EQ(k, j);
  }
  // the x,y,z texts describe the matrices
  for (int j = 1; j <= 24; ++j) {
    std::string t(CS::Cubic_Xyz_Table[static_cast<std::size_t>(j - 1)]);
    // Drops the enclosing character at each end, which the operator reader is not given.
    t = t.substr(1, t.size() - 2);
    EXPECT_EQ(rot(t.c_str()), CS::Rot_Ref_Table[static_cast<std::size_t>(j - 1)]) << j;
  }
  for (int j = 1; j <= 12; ++j) {
    std::string t(CS::Hexa_Xyz_Table[static_cast<std::size_t>(j - 1)]);
    t = t.substr(1, t.size() - 2);
    // Hexagonal entry j is number 24 + j of the joint table, hence index 23 + j from zero.
    EXPECT_EQ(rot(t.c_str()), CS::Rot_Ref_Table[static_cast<std::size_t>(23 + j)]) << j;
  }
  // the Seitz texts name rotations of their holohedry, proper ones first
  for (std::size_t j = 0; j < 48; ++j) {
    CS::SearchOp(rot(std::string(CS::Cubic_Seitz_Xyz[j]).c_str()), 1, 24, k);
    EXPECT_EQ(k > 0, j < 24) << CS::Cubic_Seitz_Xyz[j];
  }
  for (std::size_t j = 0; j < 24; ++j) {
    CS::SearchOp(rot(std::string(CS::Hexa_Seitz_Xyz[j]).c_str()), 25, 36, k);
    EXPECT_EQ(k > 0, j < 12) << CS::Hexa_Seitz_Xyz[j];
  }
}

TEST(ReferenceSymbols, ElementsKovalevAndMoments) {
  std::string s;
  CS::Get_SymEl(rot("-x,-y,-z"), s);
  EXPECT_EQ(s, " -1           ");
  CS::Get_SymKov(rot("-x,-y,z"), s);
  EXPECT_EQ(s, "  2 ( 0, 0, z) ->  h4");
  // With Hexa off, the six-fold is not found among the cubic rotations, so the text is emptied and
  // the error set.
  CS::Get_SymEl(rot("x-y,x,z"), s);
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(s, "");
  EXPECT_NE(CS::Symm_Error_Text.find(" identical to a S.O. of the space group P m -3 m"), std::string::npos);
  {
    HexaFlag h(true);
    CS::Get_SymEl(rot("x-y,x,z"), s);
    EXPECT_EQ(s, " 6+ ( 0, 0, z)");
    CS::DecodMatMag(rot("y,x,-z"), s);
    EXPECT_EQ(s, "( My, Mx,-Mz)      ");
    // Hexa does not confine this routine to hexagonal operators: this one exchanges x and z and is
    // still written.
    CS::DecodMatMag(rot("-z,-y,-x"), s);
    EXPECT_EQ(s, "(-Mz,-My,-Mx)      ");
    CS::DecodMatMag(rot("x-y,x,z"), s);
    EXPECT_EQ(s, "( Mx-My, Mx   , Mz)");
  }
  // a hexagonal rotation outside a hexagonal setting takes its own form
  CS::DecodMatMag(rot("x-y,x,z"), s);
  EXPECT_FALSE(CS::Symm_Error_Flag);
  EXPECT_EQ(s, "( Mx-My, Mx   , Mz)");
  CS::DecodMatMag(rot("2x,y,z"), s);
  EXPECT_EQ(s, "");
  EXPECT_NE(CS::Symm_Error_Text.find("P m -3 m or P 6/m m m"), std::string::npos);
}

TEST(ReferenceSymbols, Seitz) {
  std::string s;
  CS::Get_Seitz(2, {0, 0, 0.5f}, s);
  EXPECT_EQ(s, "{-x,-y, z|  0   0  1/2}");
  s = std::string(30, '#');
  // 0.3 is not written as a fraction, so its column drops out and the text is shorter. The # after
  // it shows that the rest of the caller's string is not blanked.
  CS::Get_Seitz(2, {0, 0.3f, 0.5f}, s);
  EXPECT_EQ(s.substr(0, 20), "{-x,-y, z|  0  1/2}#");
  CS::Get_Seitz(49, {0, 0, 0}, s);
  EXPECT_EQ(s, "");
  // The numbering differs from Get_Seitz: 2 is the two-fold along x here, along z there.
  CS::Get_Seitz_Symbol(2, 1, {0, 0.5f, -0.25f}, s);
  EXPECT_EQ(s, "(2x|0,1/2,-1/4)");
  CS::Get_Seitz_Symbol(0, 1, {0, 0, 0}, s);
  EXPECT_EQ(s, "");
  // Lasts to the end of the test, so the same numbers now select hexagonal operators and 25 lies
  // past their 24 entries.
  HexaFlag h(true);
  CS::Get_Seitz_Symbol(3, 1, {0, 0, 1.0f / 3}, s);
  EXPECT_EQ(s, "(3z|0,0,1/3)");
  // A time reversal of -1 adds the prime.
  CS::Get_Seitz_Symbol(3, -1, {0, 0, 1.0f / 3}, s);
  EXPECT_EQ(s, "(3z|0,0,1/3)'");
  CS::Get_Seitz_Symbol(25, 1, {0, 0, 0}, s);
  EXPECT_EQ(s, "");
  CS::Get_Seitz(2, {0, 0, 0}, s);
  EXPECT_EQ(s.substr(0, 27), "{  -y, x-y, z|  0   0   0 }");
}

TEST(ReferenceSymbols, ShubnikovOperator) {
  const CS::IMat3 w = rot("-x,-y,z");
  CS::IMat3 m = rot("-x,-y,z");
  std::string s;
  int inv = 0;
  CS::Get_Shubnikov_Operator_Symbol(w, m, {0, 0, 0.5f}, s, false, &inv);
  EXPECT_EQ(s, "(-x,-y,z+1/2;-u,-v,w)");
  EXPECT_EQ(inv, 1);
  // Moments are axial vectors, so the moment matrix equals time reversal times determinant times
  // rotation. Here the determinant is 1 and the matrix is the negative of the rotation, hence -1.
  CS::Get_Shubnikov_Operator_Symbol(w, rot("x,y,-z"), {0, 0, 0}, s, true, &inv);
  EXPECT_EQ(s, "-x,-y,z mx,my,-mz -1");
  EXPECT_EQ(inv, -1);
  const CS::IMat3 mirror = rot("x,y,-z");
  // The mirror has determinant -1, so a moment matrix equal to it means time reversal -1, and its
  // negative below means 1.
  CS::Get_Shubnikov_Operator_Symbol(mirror, mirror, {0, 0, 0}, s, false, &inv);
  EXPECT_EQ(inv, -1);
  CS::Get_Shubnikov_Operator_Symbol(mirror, rot("-x,-y,z"), {0, 0, 0}, s, false, &inv);
  EXPECT_EQ(inv, 1);
  // empty components become 0
  CS::Get_Shubnikov_Operator_Symbol(rot("x,y,z"), CS::IMat3{{{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}}, {0, 0, 0}, s);
  EXPECT_EQ(s, "(x,y,z;u,0,w)");
}
