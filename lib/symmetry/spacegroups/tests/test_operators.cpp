// Operator algebra and operator texts.
#include <gtest/gtest.h>

#include "lib/maths/general/math_general.h"
#include "lib/symmetry/spacegroups/tests/test_support.h"

namespace CS = TELK_Crystallographic_Symmetry;
using sg_test::op;
using sg_test::text;

// Operators and their texts are compared, multiplied, inverted, read and written, mostly by
// turning results back into text. Errors travel through the shared Symm_Error_Flag and
// Symm_Error_Text: the text readers start afresh on each call, while Write_SymTrans_Code leaves an
// earlier failure standing. Equal_Symop does not reduce by whole cells, so x and x+1 differ, and
// its tolerance on translations lies between 0.0002 and 0.0003. Is_New_Op looks only at the first
// n entries, which is why an operator in third place is still new for n = 2.
TEST(SymOperators, EqualityAndMembership) {
  EXPECT_FALSE(CS::Equal_Symop(op("x,y,z"), op("x+1,y,z")));
  CS::Sym_Oper_Type a = op("x,y,z"), b = a;
  a.Tr[0] = 0.5f;
  b.Tr[0] = 0.5002f;
  EXPECT_TRUE(CS::Equal_Symop(a, b));
  b.Tr[0] = 0.5003f;
  EXPECT_FALSE(CS::Equal_Symop(a, b));
  EXPECT_FALSE(CS::Equal_Symop(op("-x,y,z"), op("x,y,z")));

  const std::vector<CS::Sym_Oper_Type> list = {op("x,y,z"), op("-x,-y,z"), op("-x,y,-z")};
  EXPECT_TRUE(CS::Is_New_Op(op("x,y,z"), 0, list));
  EXPECT_FALSE(CS::Is_New_Op(op("-x,-y,z"), 2, list));
  EXPECT_TRUE(CS::Is_New_Op(op("-x,y,-z"), 2, list));
  EXPECT_TRUE(CS::Is_New_Op(op("-x,y,-z"), 10, std::span(list).first(2)));  // count cut to the list
}

// Sym_Prod applies the right operator first: -y,x,z after x+1/2,y,z gives -y,x+1/2,z, and the
// other order gives -y+1/2,x,z. By default the translation is reduced into the cell, so 1/2 + 1/2
// becomes 0; with false, or through Product_Symop, it stays 1. ApplySO does not reduce either: y =
// 0.2 gives -0.2.
TEST(SymOperators, ProductsAndReduction) {
  const auto h = op("x+1/2,y,z");
  EXPECT_EQ(text(CS::Sym_Prod(h, h)), "x,y,z");
  EXPECT_EQ(text(CS::Sym_Prod(h, h, false)), "x+1,y,z");
  EXPECT_EQ(text(CS::Product_Symop(h, h)), "x+1,y,z");
  EXPECT_EQ(text(CS::Sym_Prod(op("-y,x,z"), h)), "-y,x+1/2,z");
  EXPECT_EQ(text(CS::Sym_Prod(h, op("-y,x,z"))), "-y+1/2,x,z");
  const auto p = CS::ApplySO(op("-y,x-y,z+1/3"), {0.1f, 0.2f, 0.3f});
  EXPECT_NEAR(p[0], -0.2f, 1e-6);
  EXPECT_NEAR(p[1], -0.1f, 1e-6);
  EXPECT_NEAR(p[2], 0.3f + 1.0f / 3.0f, 1e-6);

  std::vector<CS::Vec3> tr = {{-0.25f, 1.0f, 0.5f}};
  int k = -7;
  // With 0 as the first argument the vector is left alone. With 1 it is brought into the cell:
  // -1/4 becomes 3/4 and 1 becomes 0. The start value -7 shows that k is overwritten.
  CS::Mod_Trans(0, 1, tr, &k);
  EXPECT_EQ(k, 1);
  EXPECT_FLOAT_EQ(tr[0][0], -0.25f);
  CS::Mod_Trans(1, 0, tr, &k);
  EXPECT_EQ(k, 2);
  EXPECT_FLOAT_EQ(tr[0][0], 0.75f);
  EXPECT_FLOAT_EQ(tr[0][1], 0.0f);
  EXPECT_FLOAT_EQ(tr[0][2], 0.5f);
}

// The inverse translation is not reduced, so +1/3 comes back as -1/3 and not 2/3.
TEST(SymOperators, Inverse) {
  const auto o = op("-y,x-y,z+1/3");
  CS::IMat3 s;
  CS::Vec3 t;
  CS::Inverse_Symm(o.Rot, o.Tr, s, t);
  EXPECT_FALSE(CS::Symm_Error_Flag);
  CS::Sym_Oper_Type inv{s, t};
  EXPECT_EQ(text(inv), "-x+y,-x,z-1/3");
  // An all-zero matrix has no inverse. s and t still hold the good result from above, so the zeros
  // checked below prove that a failure clears them.
  CS::Inverse_Symm(CS::IMat3{}, o.Tr, s, t);
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Symm_Error_Text, "Inversion Matrix Failed");
  EXPECT_EQ(s, CS::IMat3{});
  EXPECT_EQ(t, CS::Vec3{});
  CS::Init_Err_Symm();
  EXPECT_FALSE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Symm_Error_Text, "");
}

// Signs, fractions, decimals and coefficients are read in either order within a field, and
// translations keep their sign and cell. A fourth field is ignored. The star has two roles: after
// a digit it joins a coefficient to its letter, as in 2*x, while in x*y*z it separates fields.
TEST(OperatorTexts, ReadXsymForms) {
  struct Case {
    const char* text;
    CS::IMat3 rot;
    CS::Vec3 tr;
  };
  const CS::IMat3 id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const Case cases[] = {
      {"X,Y,Z", id, {0, 0, 0}},
      {"-x+1/2,y,z", {{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.5f, 0, 0}},
      {"1/2-x,y,z", {{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.5f, 0, 0}},
      {"x,y,z+0.25", id, {0, 0, 0.25f}},
      {"x,y,.5+z", id, {0, 0, 0.5f}},
      {"2x,y,z", {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},
      {"x,y,z,+1", id, {0, 0, 0}},
      {"x*y*z", id, {0, 0, 0}},
      {"x+1/12,y-5/24,z+11/12", id, {1.0f / 12, -5.0f / 24, 11.0f / 12}},
      {"1/12-x,y,z", {{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {1.0f / 12, 0, 0}},
      {"1/2-2x,y,z", {{{-2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.5f, 0, 0}},
      {" -y , x-y , z+1/3 ", {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, {0, 0, 1.0f / 3}},
      // a coefficient written with "*", as cctbx and gemmi write it
      {"x+1/3,x-z+2/3,2*x+y-z+2/3", {{{1, 0, 0}, {1, 0, -1}, {2, 1, -1}}}, {1.0f / 3, 2.0f / 3, 2.0f / 3}},
      {"-2*y,x,z", {{{0, -2, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    CS::IMat3 r;
    CS::Vec3 t;
    CS::Read_Xsym(c.text, 1, r, t);
    EXPECT_FALSE(CS::Symm_Error_Flag) << c.text << ": " << CS::Symm_Error_Text;
    EXPECT_EQ(r, c.rot) << c.text;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(t[k], c.tr[k], 1e-6) << c.text;
  }
  // reading from a later position
  CS::IMat3 r;
  // The start position counts from 1: characters 1 to 5 are the keyword and its blank, so the
  // operator begins at 6.
  CS::Read_Xsym("SYMM -x,y,-z", 6, r);
  EXPECT_FALSE(CS::Symm_Error_Flag);
  EXPECT_EQ(r, (CS::IMat3{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}));
}

// Three kinds of failure have their own messages: a foreign character, an empty or missing field,
// and a singular rotation. In x,y,-y the last two rows are dependent, so the determinant is 0; the
// final false switches that check off. The flag then drops without a reset, so the reader clears
// it on entry.
TEST(OperatorTexts, ReadXsymErrors) {
  CS::IMat3 r;
  CS::Vec3 t;
  CS::Read_Xsym("x,y,z;1", 1, r, t);
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Symm_Error_Text, " Invalid character... ; in operator string");
  for (const char* s : {"x,,z", "x,y,", "x,y", ""}) {
    CS::Read_Xsym(s, 1, r, t);
    EXPECT_TRUE(CS::Symm_Error_Flag) << s;
    EXPECT_EQ(CS::Symm_Error_Text, " Blank operator field") << s;
  }
  CS::Read_Xsym("x,y,-y", 1, r, t);
  EXPECT_EQ(CS::Symm_Error_Text, " The above operator is wrong: x,y,-y");
  CS::Read_Xsym("x,y,-y", 1, r, t, false);
  EXPECT_FALSE(CS::Symm_Error_Flag);
}

// A magnetic operator has three fields in u, v, w and a phase as the fourth; a leading keyword is
// skipped. An unreadable phase gives 0 without an error. Digits before a letter are refused here,
// unlike in Read_Xsym, and the determinant check is off unless asked for.
TEST(OperatorTexts, ReadMsymm) {
  CS::IMat3 r;
  float ph = 9;
  CS::Read_Msymm("MSYM -u,v,-w,-1", r, ph);
  EXPECT_FALSE(CS::Symm_Error_Flag);
  EXPECT_EQ(r, (CS::IMat3{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}));
  EXPECT_FLOAT_EQ(ph, -1.0f);
  CS::Read_Msymm("u,v,w,0.5", r, ph);
  EXPECT_FLOAT_EQ(ph, 0.5f);
  CS::Read_Msymm("dsym u,v,w,abc", r, ph);
  EXPECT_FALSE(CS::Symm_Error_Flag);
  EXPECT_FLOAT_EQ(ph, 0.0f);
  CS::Read_Msymm("mx,my,mz,+1", r, ph);
  EXPECT_EQ(CS::Symm_Error_Text, " Invalid character... m in Sym. Op.");
  CS::Read_Msymm("u,2v,w,+1", r, ph);
  EXPECT_EQ(CS::Symm_Error_Text, " Invalid character... 2 in Sym. Op.");
  CS::Read_Msymm("u,,w,+1", r, ph);
  EXPECT_EQ(CS::Symm_Error_Text, " Blank operator field u,,w,+1");
  CS::Read_Msymm("u,v,v,1", r, ph);
  EXPECT_FALSE(CS::Symm_Error_Flag);
  CS::Read_Msymm("u,v,v,1", r, ph, true);
  EXPECT_EQ(CS::Symm_Error_Text, " The above operator is wrong u,v,v,1");
}

// Get_SymSymbI writes small fractions and does not reduce, so a shift of 1 appears as z+1. A shift
// of 0.0001 is dropped, and a zero rotation row leaves the translation alone, as in 1/2,y,z.
TEST(OperatorTexts, WritersAndRoundTrip) {
  struct Case {
    CS::IMat3 rot;
    CS::Vec3 tr;
    const char* text;
  };
  const Case cases[] = {
      {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, "x,y,z"},
      {{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0, 0.5f, 0}, "-x,y+1/2,-z"},
      {{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, {0, 0, 1.0f / 3}, "-y,x-y,z+1/3"},
      {{{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, "2x,y,z"},
      {{{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.5f, 0, 0}, "1/2,y,z"},
      {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.0001f, 0, 1}, "x,y,z+1"},
      {{{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {1.0f / 12, 7.0f / 24, -5.0f / 12}, "-x+1/12,y+7/24,z-5/12"},
  };
  for (const auto& c : cases) {
    std::string s;
    CS::Get_SymSymbI(c.rot, c.tr, s);
    EXPECT_EQ(s, c.text);
    // the reader gives back what the writer wrote
    CS::IMat3 r;
    CS::Vec3 t;
    // The determinant check is off because the table holds a matrix with a zero row, which it
    // would refuse.
    CS::Read_Xsym(s, 1, r, t, false);
    EXPECT_FALSE(CS::Symm_Error_Flag) << s;
    EXPECT_EQ(r, c.rot) << s;
    for (int k = 0; k < 3; ++k) {
      // Shifts below the writer's threshold never reach the text, so they cannot be read back and
      // are left out.
      if (std::fabs(c.tr[k]) > 0.0002f) {
        EXPECT_NEAR(t[k], c.tr[k], 1e-6) << s;
      }
    }
  }
  // every twelfth and twenty-fourth survives the round trip
  for (int n = -23; n <= 23; ++n) {
    // The range goes past one cell in both directions, up to 23/12, so a reduction in the writer
    // or the reader would show.
    const CS::Vec3 tr{n / 24.0f, n / 12.0f, 0};
    std::string s;
    CS::Get_SymSymbI(op("x,y,z").Rot, tr, s);
    CS::IMat3 r;
    CS::Vec3 t;
    CS::Read_Xsym(s, 1, r, t);
    EXPECT_NEAR(t[0], tr[0], 1e-6) << s;
    EXPECT_NEAR(t[1], tr[1], 1e-6) << s;
  }

  std::string s;
  // The writer for real matrices puts the denominator after the letter: 0.5 is x/2 and -1.5 is
  // -3x/2. A row without rotation or translation is written as 0.
  CS::Get_SymSymbR({{{0.5f, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, s);
  EXPECT_EQ(s, "x/2,y,z");
  CS::Get_SymSymbR({{{-1.5f, 0, 0}, {1, 1, 0}, {0, 0, 0}}}, {0, 0.25f, 0}, s);
  EXPECT_EQ(s, "-3x/2,x+y+1/4,0");
  CS::Get_SymSymbR({{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, {0.5f, 0, -1.0f / 3}, s);
  EXPECT_EQ(s, "-y+1/2,x-y,z-1/3");
  CS::Get_SymSymbR({{{5.5f, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, s);
  EXPECT_EQ(s, "11x/2,y,z");
}

// A code is an operator number and three digits, each 5 plus the cell shift: (-1,0,0) gives 455.
// Shifts are rounded first, so 0.3 counts as 0. Digits run from 0 to 9, which limits shifts to -5
// to 4. The identity without a shift gives an empty code, as does operator number 0.
TEST(OperatorTexts, SymmetryCodes) {
  struct Case {
    int n;
    CS::Vec3 tr;
    const char* code;
  };
  const Case cases[] = {{3, {0, 0, 0}, "_3"},    {1, {0, 0, 0}, ""},          {1, {0, 0, 1}, "_1.556"},
                        {12, {-1, 0, 0}, "_12.455"}, {2, {1, 0, -1}, "_2.654"}, {0, {1, 0, 0}, ""},
                        {10, {0, 0, 0}, "_10"},   {5, {-5, 4, 0.3f}, "_5.095"}};
  CS::Init_Err_Symm();
  for (const auto& c : cases) {
    std::string code = "junk";
    CS::Write_SymTrans_Code(c.n, c.tr, code);
    EXPECT_FALSE(CS::Symm_Error_Flag);
    EXPECT_EQ(code, c.code);
    // An empty code stands for both operator 0 and the unshifted identity, so the number cannot be
    // recovered from it.
    if (code.empty()) continue;
    int n;
    CS::Vec3 t;
    CS::Read_SymTrans_Code(code, n, t);
    EXPECT_EQ(n, c.n);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(t[k], std::round(c.tr[k])) << code;
  }
  // components that three digits cannot hold are refused
  for (const CS::Vec3& tr : {CS::Vec3{5, 0, 0}, CS::Vec3{0, -6, 0}, CS::Vec3{0, 0, 1e9f}}) {
    std::string code = "junk";
    CS::Write_SymTrans_Code(4, tr, code);
    EXPECT_TRUE(CS::Symm_Error_Flag);
    EXPECT_EQ(code, "");
  }
  std::string code;
  CS::Write_SymTrans_Code(1000, {0, 0, 0}, code);
  EXPECT_TRUE(CS::Symm_Error_Flag);
  // A code written after a failed inversion keeps that failure for the caller.
  CS::Init_Err_Symm();
  CS::Vec3 tin{};
  CS::IMat3 singular{};
  CS::IMat3 inv{};
  CS::Vec3 tout{};
  CS::Inverse_Symm(singular, tin, inv, tout);
  ASSERT_TRUE(CS::Symm_Error_Flag);
  const std::string failure = CS::Symm_Error_Text;
  CS::Write_SymTrans_Code(2, {1, 0, -1}, code);
  EXPECT_EQ(code, "_2.654");
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Symm_Error_Text, failure);

  int n;
  CS::Vec3 t;
  CS::Read_SymTrans_Code("7", n, t);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(t, CS::Vec3{});
  // A blank code reads as operator 1, the identity, whereas unreadable text gives 0.
  CS::Read_SymTrans_Code("   ", n, t);
  EXPECT_EQ(n, 1);
  CS::Read_SymTrans_Code("_ab.5x5", n, t);  // unreadable: no operator, no shift
  EXPECT_EQ(n, 0);
  EXPECT_EQ(t, CS::Vec3{});
}

// Get_Transl_Symbol keeps a place for the sign, so a positive fraction has a blank where a minus
// would stand, and zero has none. Get_Trasfm_Symbol writes no such blank. It puts the translation
// first unless the last argument is true, and it writes each matrix row as a sum of a, b and c.
TEST(OperatorTexts, BracketedSymbols) {
  std::string s;
  CS::Get_Transl_Symbol({0.5f, 0.5f, 0}, s);
  EXPECT_EQ(s, "( 1/2, 1/2,0)");
  CS::Get_Transl_Symbol({-0.5f, 0, 0.25f}, s);
  EXPECT_EQ(s, "(-1/2,0, 1/4)");
  const CS::IMat3 id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  CS::Get_Trasfm_Symbol(id, {0, 0, 0}, s);
  EXPECT_EQ(s, "(0,0,0; a,b,c)");
  CS::Get_Trasfm_Symbol(id, {0, 0, 0}, s, true);
  EXPECT_EQ(s, "(a,b,c; 0,0,0)");
  CS::Get_Trasfm_Symbol({{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}}, {0, 0, 0.5f}, s, true);
  EXPECT_EQ(s, "(a-b,a+b,c; 0,0,1/2)");
  CS::Get_Trasfm_Symbol(id, {-0.25f, 0, 0.5f}, s);
  EXPECT_EQ(s, "(-1/4,0,1/2; a,b,c)");
}

TEST(OperatorTexts, ProductOfTexts) {
  std::string s = "junk";
  CS::Sym_Prod_St("-y,x,z", "x+1/2,y,z", s);
  EXPECT_FALSE(CS::Symm_Error_Flag);
  EXPECT_EQ(s, "-y,x+1/2,z");
  CS::Sym_Prod_St("x+1/2,y,z", "x+1/2,y,z", s, false);
  EXPECT_EQ(s, "x+1,y,z");
  // a failure in the first text is not hidden by a good second one
  CS::Sym_Prod_St("x,y;z", "x,y,z", s);
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Symm_Error_Text, " Invalid character... ; in operator string");
  EXPECT_EQ(s, "");
  CS::Sym_Prod_St("x,y,z", "x,y,y", s);
  EXPECT_EQ(CS::Symm_Error_Text, " The above operator is wrong: x,y,y");
}
