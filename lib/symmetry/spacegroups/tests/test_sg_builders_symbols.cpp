// Hermann-Mauguin check and the Hermann-Mauguin and Hall routes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/spacegroups/tests/test_support.h"

namespace CS = TELK_Crystallographic_Symmetry;

namespace {

// Lays up to three direction strings into a 3 by 4 character grid, left-justified and filled with
// blanks: "21/C" becomes the row '2', '1', '/', 'C'. Characters past the fourth are dropped
// silently, and case is kept, so a lower-case "m" reaches the check as written.
CS::HM_Direction_Table table(const std::string& a, const std::string& b = "", const std::string& c = "") {
  CS::HM_Direction_Table d;
  const std::string s[3] = {a, b, c};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) d[i][j] = j < static_cast<int>(s[i].size()) ? s[i][j] : ' ';
  return d;
}

// Collects the output arguments of both routes in one value. co and ngen are filled by hall()
// only, so after hms() they keep their zero defaults.
struct Ops {
  int ncrys = 0, ncent = 0, nlat = 0, n = 0, ngen = 0;
  std::string latsym;
  CS::Vec3 co{};
  std::vector<std::string> texts;
};

// Runs the Hermann-Mauguin route. The arrays have room for 24 operators, which is enough for "F m
// -3 m" because the inversion and the lattice centring are reported through ncent and nlat instead
// of being multiplied out.
Ops hms(const std::string& symbol) {
  Ops o;
  std::array<CS::IMat3, 24> r{};
  std::array<CS::Vec3, 24> t{};
  CS::Get_SO_from_HMS(o.ncrys, o.ncent, o.nlat, o.n, r, t, o.latsym, symbol);
  // The error flag is part of the loop condition, so after a refusal texts stays empty whatever
  // value n was left with.
  for (int k = 0; k < o.n && !CS::Symm_Error_Flag; ++k) o.texts.push_back(sg_test::text({r[k], t[k]}));
  return o;
}

// Runs the Hall route, which also returns the coordinates of the inversion centre and the number
// of generators. As in hms(), a refusal leaves texts empty.
Ops hall(const std::string& symbol) {
  Ops o;
  std::array<CS::IMat3, 24> r{};
  std::array<CS::Vec3, 24> t{};
  CS::Get_SO_from_Hall(o.ncrys, o.ncent, o.nlat, o.n, r, t, o.latsym, o.co, o.ngen, symbol);
  for (int k = 0; k < o.n && !CS::Symm_Error_Flag; ++k) o.texts.push_back(sg_test::text({r[k], t[k]}));
  return o;
}

}  // namespace

TEST(SgBuildersHMCheck, RulesAndMessages) {
  struct Case {
    CS::HM_Direction_Table d;
    std::string msg;
  };
  // The two-line messages break with a carriage return, not a newline.
  const std::string cr(1, '\r');
  // "5" is refused as an axis while "65" passes, because there the 5 is a screw subscript. The
  // last case has two faults: the unknown X in the third direction is reported rather than the
  // repeated M in the first, so the characters of the whole table are checked before the rules
  // within a direction.
  const std::vector<Case> cases = {
      {table(""), ""},
      {table("21/C"), ""},
      {table("1", "21/C", "1"), ""},
      {table("M", "-3", "M"), ""},
      {table("63/M", "M", "C"), ""},
      {table("2M"), " A rotation axis cannot be immediately followed by a plane" + cr +
                        " within the same symmetry direction"},
      {table("M2"), " A mirror plane cannot be immediately followed by a rotation axis" + cr +
                        " within the same symmetry direction"},
      {table("MM"), " The symbol: M has been repeated within the same symmetry direction"},
      {table("AB"), " There is more than one plane within the same symmetry direction"},
      {table("5"), " The fivefold axis is not allowed"},
      {table("65"), ""},
      {table("M", "C", "E"), " The symbol: E is not allowed"},
      {table("m"), " The symbol: m is not allowed"},
      {table("23"), " Screw axis: 2 3 not allowed"},
      {table("-31"), " Screw axis: - 3 not allowed"},
      {table("MM", "", "X"), " The symbol: X is not allowed"},
  };
  for (const Case& c : cases) {
    // Nothing resets the error state between cases. The accepted "65" comes straight after the
    // refused "5", so the check itself has to clear both the flag and the text.
    CS::Check_Symbol_HM(c.d);
    EXPECT_EQ(CS::Symm_Error_Flag, !c.msg.empty()) << c.msg;
    EXPECT_EQ(CS::Symm_Error_Text, c.msg);
  }
  // A trailing blank does not stop "2 " from being an axis, but a second digit does, as "21" below
  // shows.
  EXPECT_TRUE(CS::Is_Axis("2 "));
  EXPECT_FALSE(CS::Is_Axis("21"));
  EXPECT_FALSE(CS::Is_Axis("7"));
  EXPECT_FALSE(CS::Is_Axis(" "));
  // Plane letters are recognised in upper case only, whereas the x, y, z test below accepts both
  // cases.
  EXPECT_FALSE(CS::Is_Plane("m"));
  EXPECT_TRUE(CS::Is_Plane("N"));
  EXPECT_TRUE(CS::Is_Xyz("x"));
  EXPECT_TRUE(CS::Is_Xyz("Z"));
  EXPECT_TRUE(CS::Is_Digit("7"));
  EXPECT_FALSE(CS::Is_Digit("a"));
  EXPECT_FALSE(CS::Is_Digit(" "));
}

TEST(SgBuildersHMS, FamiliesAndCentre) {
  // ncent is 2 with an inversion at the origin and 1 without. n counts operators before the
  // inversion and the centring are applied: "F m -3 m" has n = 24, and 24 * 2 * 4 gives the 192
  // operators of the full group.
  struct Case {
    std::string symbol;
    int ncrys, ncent, nlat, n;
    std::string latsym;
    std::vector<std::string> ops;  // operators 2 onwards (as many as given)
  };
  // Centric orthorhombic groups list proper rotations. In "P b a m" the b plane -x+1/2,y+1/2,z
  // times the inversion gives x+1/2,-y+1/2,-z, since -1/2 equals 1/2 modulo the cell. Acentric "P
  // m a 2" has no inversion to do this with, so its planes appear as they are. Case makes no
  // difference ("p 21/C"), and the fourth item of "P 21 21 21 21" does not alter the result.
  const std::vector<Case> cases = {
      {"P 21/c", 2, 2, 1, 2, "mP", {"-x,y+1/2,-z+1/2"}},
      {"p 21/C", 2, 2, 1, 2, "mP", {"-x,y+1/2,-z+1/2"}},
      {"C 2/c", 2, 2, 4, 2, "mC", {"-x,y,-z+1/2"}},
      {"P c", 2, 1, 1, 2, "mP", {"x,-y,z+1/2"}},
      {"P 1", 1, 1, 1, 1, "aP", {}},
      {"P -1", 1, 2, 1, 1, "aP", {}},
      {"P 21 21 21", 3, 1, 1, 4, "oP", {"x+1/2,-y+1/2,-z", "-x,y+1/2,-z+1/2", "-x+1/2,-y,z+1/2"}},
      {"P 2 2 21", 3, 1, 1, 4, "oP", {"x,-y,-z", "-x,y,-z+1/2", "-x,-y,z+1/2"}},
      {"P 21 21 2", 3, 1, 1, 4, "oP", {"x+1/2,-y+1/2,-z", "-x+1/2,y+1/2,-z", "-x,-y,z"}},
      {"P m a 2", 3, 1, 1, 4, "oP", {"-x+1/2,y,z", "x+1/2,-y,z", "-x,-y,z"}},
      {"P n a 21", 3, 1, 1, 4, "oP", {"-x+1/2,y+1/2,z+1/2", "x+1/2,-y+1/2,z", "-x,-y,z+1/2"}},
      {"P m n 21", 3, 1, 1, 4, "oP", {"-x,y,z", "x+1/2,-y,z+1/2", "-x+1/2,-y,z+1/2"}},
      {"F d d 2", 3, 1, 7, 4, "oF", {"-x+1/4,y+1/4,z+1/4", "x+1/4,-y+1/4,z+1/4", "-x,-y,z"}},
      {"P b a m", 3, 2, 1, 4, "oP", {"x+1/2,-y+1/2,-z", "-x+1/2,y+1/2,-z", "-x,-y,z"}},
      {"P n n n", 3, 2, 1, 4, "oP", {"x,-y+1/2,-z+1/2", "-x+1/2,y,-z+1/2", "-x+1/2,-y+1/2,z"}},
      {"C m c a", 3, 2, 4, 4, "oC", {"x+1/2,-y+1/2,-z", "-x+1/2,y,-z+1/2", "-x,-y+1/2,z+1/2"}},
      {"I m m a", 3, 2, 5, 4, "oI", {"x+1/2,-y+1/2,-z+1/2", "-x+1/2,y,-z+1/2", "-x,-y+1/2,z"}},
      {"I b a m", 3, 2, 5, 4, "oI", {"x+1/2,-y+1/2,-z", "-x+1/2,y+1/2,-z", "-x,-y,z"}},
      {"P m m m", 3, 2, 1, 4, "oP", {"x,-y,-z", "-x,y,-z", "-x,-y,z"}},
      {"P N M 21", 3, 1, 1, 4, "oP", {"-x,y+1/2,z+1/2", "x,-y+1/2,z", "-x,-y,z+1/2"}},
      {"F d d d", 3, 2, 7, 4, "oF", {"x,-y+1/4,-z+1/4", "-x+1/4,y,-z+1/4", "-x+1/4,-y+1/4,z"}},
      {"P 4/n", 4, 2, 1, 4, "tP", {"-y+1/2,x,z", "-x+1/2,-y+1/2,z", "y,-x+1/2,z"}},
      {"P 42/n", 4, 2, 1, 4, "tP", {"-y,x+1/2,z+1/2"}},
      {"I 41/a", 4, 2, 5, 4, "tI", {"-y+3/4,x+1/4,z+1/4", "-x+1/2,-y,z+1/2", "y+3/4,-x+3/4,z+3/4"}},
      {"I 41/a m d", 4, 2, 5, 8, "tI", {"-y+1/4,x+3/4,z+1/4"}},
      {"P 3", 5, 1, 1, 3, "hP", {}},
      {"R -3", 5, 2, 6, 3, "hR", {}},
      {"R -3 m", 5, 2, 6, 6, "hR", {}},
      {"R 3 2", 5, 1, 6, 6, "hR", {}},
      {"P 31 1 2", 5, 1, 1, 6, "hP", {"-y,x-y,z+1/3"}},
      {"P 61 2 2", 6, 1, 1, 12, "hP", {"x-y,x,z+1/6"}},
      {"P -6", 6, 1, 1, 6, "hP", {}},
      {"P 6/m", 6, 2, 1, 6, "hP", {}},
      {"P 63/m m c", 6, 2, 1, 12, "hP", {}},
      {"P 2 3", 7, 1, 1, 12, "cP", {}},
      {"F m -3", 7, 2, 7, 12, "cF", {}},
      {"F m -3 m", 7, 2, 7, 24, "cF", {}},
      {"P 21 3", 7, 1, 1, 12, "cP", {"x+1/2,-y+1/2,-z", "-x,y+1/2,-z+1/2", "-x+1/2,-y,z+1/2"}},
      {"F d -3 m", 7, 2, 7, 24, "cF", {"x,-y+1/4,-z+1/4", "-x+1/4,y,-z+1/4", "-x+1/4,-y+1/4,z"}},
      {"P 21 21 21 21", 3, 1, 1, 4, "oP", {"x+1/2,-y+1/2,-z", "-x,y+1/2,-z+1/2", "-x+1/2,-y,z+1/2"}},
  };
  for (const Case& c : cases) {
    Ops o = hms(c.symbol);
    // This has to stop the test, because texts is empty after a refusal and the indexing below
    // would run past its end.
    ASSERT_FALSE(CS::Symm_Error_Flag) << c.symbol << ": " << CS::Symm_Error_Text;
    EXPECT_EQ(o.ncrys, c.ncrys) << c.symbol;
    EXPECT_EQ(o.ncent, c.ncent) << c.symbol;
    EXPECT_EQ(o.nlat, c.nlat) << c.symbol;
    EXPECT_EQ(o.n, c.n) << c.symbol;
    EXPECT_EQ(o.latsym, c.latsym) << c.symbol;
    // The identity takes the first place, so a case with k listed operators needs at least k + 1
    // texts. Cases that list fewer than n check only the leading ones.
    ASSERT_GE(o.texts.size(), c.ops.size() + 1) << c.symbol;
    EXPECT_EQ(o.texts[0], "x,y,z");
    // c.ops[0] is compared with texts[1], which the failure message calls op 2.
    for (std::size_t k = 0; k < c.ops.size(); ++k) EXPECT_EQ(o.texts[k + 1], c.ops[k]) << c.symbol << " op " << k + 2;
  }
}

TEST(SgBuildersHMS, SecondGenerators) {
  // Operator K+1 is the second generator composed with the identity.
  struct Case {
    std::string symbol;
    // Zero-based place of the second generator, equal to the number of operators built before it:
    // 4 in the tetragonal cases, 3 in the trigonal, 6 in the hexagonal and 12 in the cubic ones.
    int k;
    std::string op;
  };
  // The planes here stay improper even when the group is centric: "P 4/n b m" expects -x,y+1/2,z,
  // not its product with the inversion. That differs from the orthorhombic lists in the test
  // above.
  const std::vector<Case> cases = {
      {"P 4 21 2", 4, "y,x,-z"},           {"P 42/m n m", 4, "-x+1/2,y+1/2,z+1/2"},
      {"P 41 2 2", 4, "y,x,-z+3/4"},       {"P 4/n b m", 4, "-x,y+1/2,z"},
      {"P -4 21 c", 4, "x+1/2,-y+1/2,-z+1/2"}, {"I -4 2 d", 4, "x,-y+1/2,-z+1/4"},
      {"P 31 1 2", 3, "-y,-x,-z+2/3"},     {"P 32 2 1", 3, "y,x,-z"},
      {"P 61 2 2", 6, "y,x,-z+1/3"},       {"P -6 c 2", 6, "-y,-x,z+1/2"},
      {"P 6 c c", 6, "-y,-x,z+1/2"},       {"P 43 3 2", 12, "y+1/4,x+3/4,-z+3/4"},
      {"I 41 3 2", 12, "y+1/4,x+3/4,-z+3/4"}, {"I -4 3 d", 12, "y+1/4,x+1/4,z+1/4"},
      {"F d -3 m", 12, "y,x,z"},           {"P n -3 n", 12, "y+1/2,x+1/2,z+1/2"},
  };
  for (const Case& c : cases) {
    Ops o = hms(c.symbol);
    ASSERT_FALSE(CS::Symm_Error_Flag) << c.symbol << ": " << CS::Symm_Error_Text;
    ASSERT_GT(static_cast<int>(o.texts.size()), c.k) << c.symbol;
    EXPECT_EQ(o.texts[c.k], c.op) << c.symbol;
  }
  Ops p = hms("P 4 21 2");
  // The fourfold axis is moved off the origin although the symbol shows a plain 4. Following it
  // with the second generator y,x,-z gives x+1/2,-y+1/2,-z, which is the 21 axis of the symbol.
  // With -y,x,z instead, that screw part would be lost.
  EXPECT_EQ(p.texts[1], "-y+1/2,x+1/2,z");
  Ops m = hms("P 42/m n m");
  EXPECT_EQ(m.texts[1], "-y+1/2,x+1/2,z+1/2");
  Ops s = hms("P -6 c 2");
  EXPECT_EQ(s.n, 12);
  // Three steps of -6 give the mirror normal to z, here at z = 1/4. Combined with the second
  // generator -y,-x,z+1/2 it gives -y,-x,-z, because -(z+1/2)+1/2 = -z, and that is the twofold
  // axis in the last place of the symbol.
  EXPECT_EQ(s.texts[3], "x,y,-z+1/2");
}

TEST(SgBuildersHMS, Failures) {
  Ops o = hms("X 2/m");
  EXPECT_TRUE(CS::Symm_Error_Flag);
  // The message ends with the symbol exactly as passed in; the blank symbol below keeps its three
  // spaces.
  EXPECT_EQ(CS::Symm_Error_Text, " Wrong space-group symbol: X 2/m");
  o = hms("   ");
  EXPECT_EQ(CS::Symm_Error_Text, " Wrong space-group symbol:    ");
  o = hms("C m c e");
  // The lower-case e comes back as E, so the symbol is put into upper case before its letters are
  // checked.
  EXPECT_EQ(CS::Symm_Error_Text, " The symbol: E is not allowed");
  o = hms("R -3:H");
  // A setting suffix such as ":H" is not split off by this route; its colon is refused like any
  // unknown character.
  EXPECT_EQ(CS::Symm_Error_Text, " The symbol: : is not allowed");
  o = hms("P 1 1 1");
  // Three directions without any symmetry are an error, although "P 1" is accepted. Only the flag
  // is checked, not the wording.
  EXPECT_TRUE(CS::Symm_Error_Flag);
}

TEST(SgBuildersHall, Examples) {
  struct Case {
    std::string symbol;
    // ncent has a third value here: 0 means an inversion centre away from the origin, at co. ngen
    // leaves the inversion out, so "P 2 2 -1n" counts 2, while "P 1" counts 1 and a bare "P"
    // counts 0.
    int ncent, nlat, ngen;
    CS::Vec3 co;
    std::vector<std::string> ops;
  };
  // The centre lies at half the translation of the inversion. -1n moves by (1/2,1/2,1/2), so co is
  // (1/4,1/4,1/4); -1bw moves by (0,1/2,1/4), so co is (0,1/4,1/8). An origin shift v adds 2v
  // first: with (0 0 1) the z part is 1/2 + 2/12 = 2/3, and the centre is at 1/3.
  const std::vector<Case> cases = {
      {"-P 2ac 2ab", 2, 1, 2, {0, 0, 0}, {"x,y,z", "-x+1/2,-y,z+1/2", "x+1/2,-y+1/2,-z", "-x,y+1/2,-z+1/2"}},
      {"P 2 2 -1n", 0, 1, 2, {0.25f, 0.25f, 0.25f}, {"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z"}},
      {"R 3 2\"", 1, 6, 2, {0, 0, 0}, {"x,y,z", "-y,x-y,z", "y,x,-z", "-x+y,-x,z", "-x,-x+y,-z", "x-y,-y,-z"}},
      {"I 4bw 2bw -1bw", 0, 5, 2, {0, 0.25f, 0.125f},
       {"x,y,z", "-y,x+1/2,z+1/4", "x,-y+1/2,-z+1/4", "-x,-y,z", "y,x,-z", "y,-x+1/2,z+1/4", "-x,y+1/2,-z+1/4",
        "-y,-x,-z"}},
      {"P 1", 1, 1, 1, {0, 0, 0}, {"x,y,z"}},
      {"-p 1", 2, 1, 1, {0, 0, 0}, {"x,y,z"}},
      {"P", 1, 1, 0, {0, 0, 0}, {"x,y,z"}},
      {"P 3*", 1, 1, 1, {0, 0, 0}, {"x,y,z", "z,x,y", "y,z,x"}},
      // The origin shift moves the inversion with the other generators (gemmi, cctbx).
      {"P 2 -1n (0 0 1)", 0, 1, 1, {0.25f, 0.25f, 1.0f / 3.0f}, {"x,y,z", "-x,-y,z"}},
      // An inversion at the origin after other generators is not a fourth operator.
      {"P 2 2 -1", 2, 1, 2, {0, 0, 0}, {"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z"}},
  };
  for (const Case& c : cases) {
    Ops o = hall(c.symbol);
    ASSERT_FALSE(CS::Symm_Error_Flag) << c.symbol << ": " << CS::Symm_Error_Text;
    EXPECT_EQ(o.ncent, c.ncent) << c.symbol;
    EXPECT_EQ(o.nlat, c.nlat) << c.symbol;
    EXPECT_EQ(o.ngen, c.ngen) << c.symbol;
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(o.co[i], c.co[i]) << c.symbol;
    // The whole list is compared, order included: identity, then the generators, then their
    // products. For "-P 2ac 2ab" the last entry is the first generator applied after the second:
    // -(x+1/2)+1/2 = -x, y+1/2, -z+1/2.
    EXPECT_EQ(o.texts, c.ops) << c.symbol;
  }
  // The shift is v = -1/12 along z. The twofold axis turns z into -z and so picks up 2v = -1/6,
  // written as 5/6; the screw axis along z keeps its 1/6.
  Ops p = hall("P 61 2 (0 0 -1)");
  ASSERT_EQ(p.n, 12);
  const std::vector<std::string> head = {"x,y,z", "x-y,x,z+1/6", "-y,-x,-z+5/6", "-y,x-y,z+1/3", "x-y,-y,-z",
                                         "-x,-y,z+1/2"};
  EXPECT_EQ(std::vector<std::string>(p.texts.begin(), p.texts.begin() + 6), head);
  Ops m = hall("-P 4 2 3");
  // The leading minus does not add to the list: these are the 24 proper rotations, which just fill
  // the arrays in hall().
  ASSERT_EQ(m.n, 24);
  EXPECT_EQ(m.ncrys, 7);
  EXPECT_EQ(m.latsym, "cP");
  const std::vector<std::string> mhead = {"x,y,z", "-y,x,z", "x,-y,-z", "z,x,y", "-x,-y,z", "y,x,-z"};
  EXPECT_EQ(std::vector<std::string>(m.texts.begin(), m.texts.begin() + 6), mhead);
}

TEST(SgBuildersHall, Failures) {
  Ops o = hall("Q 2");
  EXPECT_TRUE(CS::Symm_Error_Flag);
  // A find() result of 0 means the message begins with this text; what follows it is left open.
  EXPECT_EQ(CS::Symm_Error_Text.find(" IBRAVL is Equal Zero"), 0u) << CS::Symm_Error_Text;
  EXPECT_EQ(o.nlat, 0);
  o = hall("P  2");  // runs of blanks read as one, as gemmi and cctbx do
  EXPECT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(o.n, 2);
  // Every refusal says which text and what in it is wrong.
  struct Case {
    // says is a fragment to look for in the message. Letters quoted from the symbol appear there
    // in upper case, whatever case the symbol had.
    std::string symbol, says;
  };
  // The length limit is tested from both sides: "P 2 2 -1n (0 0 1" has exactly 16 characters and
  // is refused for its missing bracket, while the closed form has 17 and is refused for its
  // length.
  const std::vector<Case> cases = {
      {"P 21", "screw subscript 1"},  // a screw subscript after a twofold axis
      {"P 4'", "no rotation"},
      {"P 2 2 2 2 2", "Too many generators"},
      {"AF", "a blank is expected after the lattice letter"},
      {"aR", "a blank is expected after the lattice letter"},
      {"C/", "a blank is expected after the lattice letter"},
      {"-I 2 2 3garbage", "the character G is not Hall notation"},
      {"-P 2ybc          xyz", "wrong rotation order in \"XYZ\""},
      {"P 2yb z", "wrong rotation order in \"Z\""},
      {"P 2 2 -1n (0 0 1", "not closed by"},
      {"P 4 -1n (z,x,y)", "A change of basis after the symbol is not read: (Z,X,Y)"},
      {"P -1 (a,b,c)", "A change of basis after the symbol is not read: (A,B,C)"},
      {"P 2 2 -1n       -1", "the inversion -1 must be the last generator"},
      {"P 2 -1n 2", "the inversion -1 must be the last generator"},
      {"P -1n (0 0 1 1)", "more than three components"},
      {"P -1n (0 0 1.5)", "not in twelfths"},
      {"P -1n (001)", "fewer than three components"},
      {"P 2 2 -1n (0 0 1)", "longer than 16 characters"},
      {"-P 6c 2c (0 0 -1)", "longer than 16 characters"},
      {"P 2x 2x 1 1 (0 0 0)", "longer than 16 characters"},
      {"P 44", "screw subscript 4 not allowed on a rotation of order 4"},
      {"P 31a1", "two screw subscripts"},
      {"P 2xy", "two axis symbols"},
      {"", "blank"},
  };
  for (const Case& c : cases) {
    o = hall(c.symbol);
    EXPECT_TRUE(CS::Symm_Error_Flag) << c.symbol;
    EXPECT_NE(CS::Symm_Error_Text.find(c.says), std::string::npos) << c.symbol << ": " << CS::Symm_Error_Text;
    // No partial result is returned: n is 0 even when the first generators were readable, as in "P
    // 2 -1n 2".
    EXPECT_EQ(o.n, 0) << c.symbol;
  }
  // The whole text is read: a tab, a line end or trailing blanks change nothing.
  for (const std::string s : {"P 31 2 (0 0 4)\r", "P 31 2 (0 0 4)\r\n", "\tP 31 2 (0 0 4)   "}) {
    // The tabbed text has 18 characters and is still accepted, so blanks around the symbol do not
    // count towards the limit of 16.
    o = hall(s);
    EXPECT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
    // This second call overwrites the global error state, so the flag of the first call has to be
    // checked before it.
    EXPECT_EQ(o.texts, hall("P 31 2 (0 0 4)").texts);
  }
  // Shift components of any size, read modulo 12 (gemmi, cctbx).
  EXPECT_EQ(hall("P 31 2 (0 0 16)").texts, hall("P 31 2 (0 0 4)").texts);
  // 16 - 12 = 4 and -8 + 12 = 4: twelve twelfths are a whole cell edge, so these shifts describe
  // the same origin.
  EXPECT_EQ(hall("P 31 2 (0 0 -8)").texts, hall("P 31 2 (0 0 4)").texts);
  EXPECT_EQ(hall("P 31 2 (0 0 +4)").texts, hall("P 31 2 (0 0 4)").texts);
}

namespace {

// Every operator of a Hall symbol's group, modulo whole cell translations.
std::set<std::string> all_ops(const std::string& hall_symbol, CS::Space_Group_Type& sg) {
  // "HAL" asks for the text to be read as a Hall symbol. sg is filled for the caller, who can
  // compare its other fields after using the returned set.
  CS::Set_SpaceGroup(hall_symbol, sg, nullptr, std::nullopt, std::string("HAL"));
  std::set<std::string> s;
  for (int i = 0; i < sg.General_Multip; ++i) {
    CS::Sym_Oper_Type o = sg.SymOp[i];
    // The small offset keeps rounding from splitting one translation into two texts: 0.99998
    // becomes -0.00002, close to 0, instead of staying close to 1. An ordinary -1/3 becomes 2/3. o
    // is a copy, so sg keeps its own values.
    for (float& x : o.Tr) x = x - std::floor(x + 1e-4f);
    s.insert(sg_test::text(o));
  }
  return s;
}

}  // namespace

TEST(SgBuildersHall, ImproperGeneratorsOfCentricGroups) {
  // Pairs cctbx reads as the same group (equal all_ops()); the second symbol
  // has proper generators only.
  struct Case {
    std::string symbol, same_as;
    // order counts the full group with inversion and centring: "R -3" has 6 operators times 3
    // lattice points, hence 18. centred is 2 for a centre at the origin and 0 for one elsewhere.
    int order, centred;
  };
  // In the first pair -2n combined with -1n leaves a plain twofold axis, as the two signs and the
  // two halves cancel. In "P -3" the third power of the generator is the inversion itself.
  const std::vector<Case> cases = {
      {"P -2n 2 3 -1n", "P 2 2 3 -1n", 24, 0},
      {"-P -2 2 3", "-P 2 2 3", 24, 2},
      {"-P -2 2", "-P 2 2", 8, 2},
      {"-P -4 2 3", "-P 4 2 3", 48, 2},
      {"-P -2ab -2x", "-P 2ab 2x", 8, 2},
      {"P -3", "-P 3", 6, 2},  // the inversion comes out of the closure
      {"R -3", "-R 3", 18, 2},  // so too on a centred lattice
      {"R -3 (1 2 3)", "-R 3 (1 2 3)", 18, 0},
  };
  for (const Case& c : cases) {
    CS::Space_Group_Type a, b;
    const std::set<std::string> ops = all_ops(c.symbol, a);
    ASSERT_FALSE(CS::Symm_Error_Flag) << c.symbol << ": " << CS::Symm_Error_Text;
    EXPECT_EQ(a.General_Multip, c.order) << c.symbol;
    // Equal operators collapse in the set, so this size shows that the record holds no duplicates,
    // which General_Multip alone would not.
    EXPECT_EQ(static_cast<int>(ops.size()), c.order) << c.symbol;
    EXPECT_EQ(a.Centred, c.centred) << c.symbol;
    // This call also fills b, so it must come before the centre coordinates are compared.
    EXPECT_EQ(ops, all_ops(c.same_as, b)) << c.symbol;
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(a.Centre_Coord[i], b.Centre_Coord[i]) << c.symbol;
  }
  // An inversion whose product with the others is a translation the lattice
  // letter does not have (cctbx reads a larger, non-primitive group).
  for (const std::string s : {"P -3 -1a", "P -2 2 3 -1n"}) {
    // In "P -3 -1a" the third power of -3 is -x,-y,-z. Together with -x+1/2,-y,-z it leaves the
    // pure translation x+1/2, which a P lattice lacks.
    Ops o = hall(s);
    EXPECT_TRUE(CS::Symm_Error_Flag) << s;
    EXPECT_NE(CS::Symm_Error_Text, "") << s;
  }
}

TEST(SgBuildersHall, DiagonalAxesAndOriginShiftMessages) {
  // A face-diagonal axis needs a principal axis before it; the first
  // generator has none.  And never a failure without a message.
  for (const std::string s : {"P 2\"", "P -2'n", "P 2'", "P 4'", "P 3 3'"}) {
    Ops o = hall(s);
    EXPECT_TRUE(CS::Symm_Error_Flag) << s;
    EXPECT_NE(CS::Symm_Error_Text, "") << s;
  }
  // The origin shift is read in twelfths only: the change-of-basis form, or a
  // shift cut at the 16th character, is refused rather than ignored.
  const std::vector<std::string> refused = {"P 31 2 (x,y,z+1/3)", "P 31 2 (0,0,1/3)", "P 31 2 (0 0 4 1)",
                                            "-P 6c 2c (0 0 -1)"};
  for (const std::string& s : refused) {
    Ops o = hall(s);
    EXPECT_TRUE(CS::Symm_Error_Flag) << s;
    EXPECT_NE(CS::Symm_Error_Text, "") << s;
    EXPECT_EQ(o.n, 0) << s;
  }
  // The constructor takes such a text, found in no table, as a Hall symbol.
  CS::Space_Group_Type sg;
  CS::Set_SpaceGroup("P 31 2 (0,0,1/3)", sg);
  EXPECT_TRUE(CS::Symm_Error_Flag);
  // The wording shows that the text got as far as the Hall reader and failed on its bracket, not
  // on an unknown symbol.
  EXPECT_EQ(CS::Symm_Error_Text.find(" Origin shift"), 0u) << CS::Symm_Error_Text;
  EXPECT_EQ(sg.Num_Ops, 0);
  // The digit form gives cctbx's group 151 (P 31 2 (x,y,z+1/3)).
  Ops p = hall("P 31 2 (0 0 4)");
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  const std::set<std::string> got(p.texts.begin(), p.texts.end());
  // The shift is v = 4/12 along z, so the twofold axis gets 2v = 2/3. After the screw step of 1/3
  // the sum is a whole cell, which gives x,x-y,-z. Sets are compared, so the order is not tested
  // here.
  const std::set<std::string> cctbx = {"x,y,z", "-y,x-y,z+1/3", "-x+y,-x,z+2/3", "-y,-x,-z+2/3", "x,x-y,-z",
                                       "-x+y,y,-z+1/3"};
  EXPECT_EQ(got, cctbx);
  // A component above 5 is read as written.
  Ops q = hall("P 31 2 (0 0 -8)");
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(std::set<std::string>(q.texts.begin(), q.texts.end()), cctbx);
}

TEST(SgBuildersHall, OriginShiftOfACentricGroup) {
  // The inversion at the origin moves with the origin (cctbx gives equal
  // all_ops() for each pair).
  struct Case {
    std::string symbol, same_as;
    int order;
    CS::Vec3 co;
  };
  // With v = 3/12 the inversion moves by 2v = 1/2, which is the c in "-1c", and its centre lies at
  // 1/4. For (3 3 3) the move is (1/2,1/2,1/2), a lattice vector of I, so there is still a centre
  // at the origin.
  const std::vector<Case> cases = {
      {"-P 4 2 (0 0 3)", "P 4 2c -1c", 16, {0, 0, 0.25f}},
      {"P 2 2 -1 (0 0 3)", "P 2 2c -1c", 8, {0, 0, 0.25f}},
      {"-P 6c 2c (0 0 1)", "", 24, {0, 0, 1.0f / 12.0f}},
      {"-I 4 2 (3 3 3)", "", 32, {0, 0, 0}},  // 2v is the centring vector
  };
  for (const Case& c : cases) {
    CS::Space_Group_Type a, b;
    const std::set<std::string> ops = all_ops(c.symbol, a);
    ASSERT_FALSE(CS::Symm_Error_Flag) << c.symbol << ": " << CS::Symm_Error_Text;
    EXPECT_EQ(a.General_Multip, c.order) << c.symbol;
    EXPECT_EQ(static_cast<int>(ops.size()), c.order) << c.symbol;
    const bool at_origin = c.co == CS::Vec3{0, 0, 0};
    EXPECT_EQ(a.Centred, at_origin ? 2 : 0) << c.symbol;
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(a.Centre_Coord[i], c.co[i]) << c.symbol;
    // An empty same_as marks a case without a partner symbol; only order and centre are checked
    // for it.
    if (!c.same_as.empty()) {
      EXPECT_EQ(ops, all_ops(c.same_as, b)) << c.symbol;
    }
  }
}
