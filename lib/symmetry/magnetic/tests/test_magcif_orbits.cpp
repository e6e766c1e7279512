// Magnetic orbits, stabilizers, moment constraints, the completion of magnetic
// CIF operator lists and the form-factor codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "lib/symmetry/magnetic/magnetic_structures.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace MS = TELK_Magnetic_Symmetry;
namespace CS = TELK_Crystallographic_Symmetry;
using CS::IMat3;
using CS::Vec3;

namespace {

// A group given as "x,y,z;mx,my,mz" texts (the time reversal follows from the
// moment part).
MS::Magnetic_Space_Group_Type group_of(const std::vector<std::string>& ops) {
  MS::Magnetic_Space_Group_Type g;
  for (const std::string& op : ops) {
    const std::size_t c = op.find(';');
    CS::Sym_Oper_Type s;
    CS::Read_Xsym(op.substr(0, c), 1, s.Rot, s.Tr);
    std::string m = op.substr(c + 1);
    std::string u;
    for (char ch : m)
      if (ch != 'm') u += ch == 'x' ? 'u' : ch == 'y' ? 'v' : ch == 'z' ? 'w' : ch;
    CS::MSym_Oper_Type ms;
    float ph = 0;
    CS::Read_Msymm(u + ",0.0", ms.Rot, ph);
    std::string t;
    int inv = 1;
    CS::Get_Shubnikov_Operator_Symbol(s.Rot, ms.Rot, s.Tr, t, true, &inv);
    ms.Phas = static_cast<float>(inv);
    g.SymOp.push_back(s);
    g.MSymOp.push_back(ms);
    g.SymopSymb.push_back(op.substr(0, c));
    g.MSymopSymb.push_back(m);
  }
  g.Multip = static_cast<int>(ops.size());
  return g;
}

}  // namespace

TEST(MagcifOrbits, WorkedConstraintCases) {
  struct Case {
    std::string second;
    Vec3 moment_in;
    Vec3 moment_out;
    Vec3 codes_out;
  };
  // Counter at 0, input codes (1,1,1): parameters 1, 2, 3.
  const std::vector<Case> cases = {
      {"-x,-y,z;-mx,-my,mz", {1, 2, 3}, {0, 0, 3}, {0, 0, 31}},
      {"y,x,z;my,mx,mz", {1, 2, 3}, {1, 1, 3}, {11, 11, 31}},
      {"-y,-x,-z;-my,-mx,-mz", {1, 2, 3}, {-2, 2, 0}, {-21, 21, 0}},
      {"x,x-y,-z;mx,mx-my,-mz", {1, 2, 3}, {4, 2, 0}, {22, 21, 0}},
      // 2' along [110]: the test vector alone gives (10,-10,10), which would
      // tie the third component to the first.
      {"y,x,-z;-my,-mx,mz", {1, 2, 3}, {-2, 2, 3}, {-21, 21, 31}},
  };
  for (const Case& c : cases) {
    MS::Magnetic_Space_Group_Type g = group_of({"x,y,z;mx,my,mz", c.second});
    Vec3 m = c.moment_in;
    Vec3 codes{1, 1, 1};
    int counter = 0;
    std::ostringstream out;
    MS::Get_Moment_Constraints({0, 0, 0}, m, g, counter, codes, nullptr, {}, {}, &out);
    EXPECT_EQ(counter, 3);
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(m[j], c.moment_out[j], 1e-5) << c.second << " " << j;
      EXPECT_NEAR(codes[j], c.codes_out[j], 1e-4) << c.second << " " << j;
    }
    EXPECT_NE(out.str().find(" => Magnetic stabilizer without identity, order:  2"), std::string::npos)
        << out.str();
  }
  // Labels of the last case: a blank, 2 and b for the first component.
  MS::Magnetic_Space_Group_Type g = group_of({"x,y,z;mx,my,mz", "x,x-y,-z;mx,mx-my,-mz"});
  Vec3 m{1, 2, 3}, codes{1, 1, 1};
  int counter = 0;
  std::ostringstream out;
  MS::Get_Moment_Constraints({0, 0, 0}, m, g, counter, codes, nullptr, {}, {}, &out);
  EXPECT_NE(out.str().find("     Codes and multipliers:  2b b 0  "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("     Operator  2:  x,x-y,-z"), std::string::npos) << out.str();
}

TEST(MagcifOrbits, CodesCountersAndGivenStabilizer) {
  // Threefold axis along [111]: every component tied to the first.
  MS::Magnetic_Space_Group_Type g =
      group_of({"x,y,z;mx,my,mz", "z,x,y;mz,mx,my", "y,z,x;my,mz,mx", "-x,-y,-z;-mx,-my,-mz"});
  Vec3 m{1, 2, 3}, codes{1, 1, 1};
  int counter = 5;
  MS::Get_Moment_Constraints({0.2f, 0.2f, 0.2f}, m, g, counter, codes);
  EXPECT_EQ(counter, 8);
  EXPECT_EQ(codes, (Vec3{61, 61, 61}));
  EXPECT_EQ(m, (Vec3{1, 1, 1}));
  // A fixed input component stays fixed even when tied; a negative multiplier wins.
  m = {1, 2, 3};
  codes = {-11, 0, 21};
  counter = 2;
  MS::Get_Moment_Constraints({0.2f, 0.2f, 0.2f}, m, g, counter, codes);
  EXPECT_EQ(codes, (Vec3{-11, 0, 11}));
  EXPECT_EQ(m, (Vec3{1, 1, 1}));
  // Empty codes: nothing changes.
  m = {1, 2, 3};
  codes = {0, 0, 0};
  MS::Get_Moment_Constraints({0.2f, 0.2f, 0.2f}, m, g, counter, codes);
  EXPECT_EQ(m, (Vec3{1, 2, 3}));
  // A general position: all free.  A stabilizer given by the caller is used
  // (here the identity alone, although the point lies on the axis).
  m = {1, 2, 3};
  codes = {1, 1, 1};
  counter = 0;
  const int order = 1;
  const std::vector<int> ptr{1};
  const std::vector<Vec3> atr{Vec3{}};
  MS::Get_Moment_Constraints({0.2f, 0.2f, 0.2f}, m, g, counter, codes, &order, ptr, atr);
  EXPECT_EQ(codes, (Vec3{11, 21, 31}));
  EXPECT_EQ(m, (Vec3{1, 2, 3}));
}

TEST(MagcifOrbits, LargeStabilizerIsNotCut) {
  // 96 operators that all fix the axis (the time reversal and 2z, 2z'
  // repeated, as a flat list may give): the stabilizer grows past 48.
  std::vector<std::string> ops{"x,y,z;mx,my,mz", "x,y,z;-mx,-my,-mz"};
  for (int i = 0; i < 47; ++i) {
    ops.push_back("-x,-y,z;mx,my,-mz");
    ops.push_back("-x,-y,z;-mx,-my,mz");
  }
  MS::Magnetic_Space_Group_Type g = group_of(ops);
  int order = 0;
  std::vector<int> ptr(96);
  std::vector<Vec3> atr(96);
  MS::Get_Magnetic_Stabilizer({0, 0, 0.3f}, g, order, ptr, atr);
  EXPECT_EQ(order, 96);
  Vec3 m{1, 2, 3}, codes{1, 1, 1};
  int counter = 0;
  MS::Get_Moment_Constraints({0, 0, 0.3f}, m, g, counter, codes);
  // 2z and 2z' together forbid every moment.
  EXPECT_EQ(m, (Vec3{0, 0, 0}));
  EXPECT_EQ(codes, (Vec3{0, 0, 0}));
}

TEST(MagcifOrbits, OrbitsAndStabilizer) {
  MS::Magnetic_Space_Group_Type g = group_of({"x,y,z;mx,my,mz", "-x,-y,-z;-mx,-my,-mz", "x+1/2,y+1/2,z;mx,my,mz",
                                              "-x+1/2,-y+1/2,-z;-mx,-my,-mz"});
  int mult = 0;
  std::vector<Vec3> orb(4), morb(4);
  std::vector<int> ptr(4);
  MS::Get_Magnetic_Orbit({1.1f, 0.2f, 0.3f}, {1, 0, 0}, g, mult, orb, morb, ptr);
  ASSERT_EQ(mult, 4);
  EXPECT_FLOAT_EQ(orb[0][0], 1.1f);  // the first point is not reduced
  EXPECT_NEAR(orb[1][0], 0.9f, 1e-5);
  EXPECT_EQ(morb[1], (Vec3{-1, 0, 0}));  // -1' reverses the moment
  EXPECT_EQ(ptr, (std::vector<int>{1, 2, 3, 4}));
  // A special position: the inversion centre at 1/4,1/4,0 of the centred cell.
  MS::Get_Magnetic_Position_Orbit({0.25f, 0.25f, 0.0f}, g, mult, orb, ptr);
  ASSERT_EQ(mult, 2);
  EXPECT_EQ(ptr[1], 2);
  int order = 0;
  std::vector<int> sp(4, -1);
  std::vector<Vec3> sa(4);
  MS::Get_Magnetic_Stabilizer({0.25f, 0.25f, 0.0f}, g, order, sp, sa);
  ASSERT_EQ(order, 2);
  EXPECT_EQ(sp[1], 4);
  EXPECT_EQ(sa[1], (Vec3{0, 0, 0}));
  EXPECT_EQ(sp[2], 0);
  MS::Get_Magnetic_Stabilizer({0.75f, 0.25f, 0.0f}, g, order, sp, sa);
  ASSERT_EQ(order, 2);
  EXPECT_EQ(sp[1], 4);
  EXPECT_EQ(sa[1], (Vec3{1, 0, 0}));
}

TEST(MagcifCompletion, CanonicalListOfACentredGroup) {
  // C2'/m with the identity third in the list.
  MS::Magnetic_Space_Group_Type g =
      group_of({"-x,y,-z;mx,-my,mz", "-x,-y,-z;mx,my,mz", "x,y,z;mx,my,mz", "x,-y,z;mx,-my,mz",
                "-x+1/2,y+1/2,-z;mx,-my,mz", "-x+1/2,-y+1/2,-z;mx,my,mz", "x+1/2,y+1/2,z;mx,my,mz",
                "x+1/2,-y+1/2,z;mx,-my,mz"});
  MS::Err_MagSym = true;
  MS::Complete_Magnetic_CIF_Symmetry(g);
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  EXPECT_EQ(g.SymopSymb[0], "x,y,z");
  EXPECT_EQ(g.MSymopSymb[0], "mx,my,mz");
  EXPECT_EQ(g.Centred, 2);
  EXPECT_EQ(g.Centre, "Centric (-1 at origin)");
  EXPECT_EQ(g.NumOps, 2);
  EXPECT_EQ(g.Num_Lat, 2);
  EXPECT_EQ(g.MagType, 3);
  EXPECT_EQ(g.Latt_trans[1], (Vec3{0.5f, 0.5f, 0.0f}));
  // Operators 3..4 are the inversion images of 1..2, 5..8 the centred copies.
  for (int o = 0; o < 2; ++o) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(g.SymOp[2 + o].Rot[i][j], -g.SymOp[o].Rot[i][j]);
    EXPECT_EQ(g.MSymOp[2 + o].Rot, g.MSymOp[o].Rot);
  }
  EXPECT_EQ(g.SymopSymb[4], "x+1/2,y+1/2,z");
  EXPECT_EQ(g.MSymopSymb[1], "mx,-my,mz");
}

TEST(MagcifCompletion, TimeReversedInversionAntiCentringAndOffOrigin) {
  // P_a -1': -1' at the origin, anti-translation (1/2,0,0).
  MS::Magnetic_Space_Group_Type g = group_of(
      {"x+1/2,y,z;-mx,-my,-mz", "-x+1/2,-y,-z;mx,my,mz", "x,y,z;mx,my,mz", "-x,-y,-z;-mx,-my,-mz"});
  MS::Complete_Magnetic_CIF_Symmetry(g);
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  EXPECT_EQ(g.MagType, 4);
  EXPECT_EQ(g.Num_aLat, 1);
  EXPECT_EQ(g.aLatt_trans[0], (Vec3{0.5f, 0, 0}));
  EXPECT_EQ(g.SymopSymb[1], "-x,-y,-z");
  EXPECT_EQ(g.MSymopSymb[1], "-mx,-my,-mz");
  EXPECT_EQ(g.NumOps, 2);
  EXPECT_EQ(g.Centred, 0);  // the plain inversion at (1/4,0,0) is there too
  EXPECT_EQ(g.Centre_coord, (Vec3{0.25f, 0, 0}));
  EXPECT_EQ(g.MSymopSymb[2], "-mx,-my,-mz");
  EXPECT_FLOAT_EQ(g.MSymOp[2].Phas, -1.0f);

  // An inversion only at (1/2,0,0): centre at (1/4,0,0), kept in the reduced set.
  g = group_of({"x,y,z;mx,my,mz", "-x+1/2,-y,-z;mx,my,mz"});
  MS::Complete_Magnetic_CIF_Symmetry(g);
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  EXPECT_EQ(g.Centred, 0);
  EXPECT_EQ(g.Centre_coord, (Vec3{0.25f, 0, 0}));
  EXPECT_EQ(g.NumOps, 2);
}

TEST(MagcifCompletion, Failures) {
  MS::Magnetic_Space_Group_Type g = group_of({"-x,-y,-z;mx,my,mz", "x+1/2,y,z;mx,my,mz"});
  MS::Complete_Magnetic_CIF_Symmetry(g);
  EXPECT_TRUE(MS::Err_MagSym);
  EXPECT_EQ(MS::Err_MagSym_Mess, "The identity operator is not provided in the mCIF file");
  // A centred group with one operator missing.
  g = group_of({"x,y,z;mx,my,mz", "-x,y,-z;mx,-my,mz", "x+1/2,y+1/2,z;mx,my,mz"});
  MS::Complete_Magnetic_CIF_Symmetry(g);
  EXPECT_TRUE(MS::Err_MagSym);
  EXPECT_EQ(MS::Err_MagSym_Mess, " Warning! Multip=   3 Calculated Multip:    4");
  // An operator listed twice.
  g = group_of({"x,y,z;mx,my,mz", "-x,y,-z;mx,-my,mz", "-x,y,-z;mx,-my,mz"});
  MS::Complete_Magnetic_CIF_Symmetry(g);
  EXPECT_TRUE(MS::Err_MagSym);
  EXPECT_EQ(MS::Err_MagSym_Mess, " Warning! Multip=   3 Calculated Multip:    2");
  // An empty list.
  g = MS::Magnetic_Space_Group_Type{};
  MS::Complete_Magnetic_CIF_Symmetry(g);
  EXPECT_TRUE(MS::Err_MagSym);
  int pos = -1;
  const std::vector<Vec3> list{{0.5f, 0.5f, 0}, {0, 0.5f, 0.5f}};
  EXPECT_TRUE(MS::Translation_In_List({1, 0, -2}, list, 2, pos));
  EXPECT_EQ(pos, 0);
  EXPECT_TRUE(MS::Translation_In_List({0, -0.5f, 1.5f}, list, 2, pos));
  EXPECT_EQ(pos, 2);
  EXPECT_FALSE(MS::Translation_In_List({0.5f, 0, 0}, list, 2, pos));
}

TEST(MagcifFormCodes, SpeciesAndFourierOperators) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Fe3+", "MFE3  "}, {"Fe", "MFE2  "}, {"Mn2+", "MMN2  "}, {"Ho3+", "JHO3  "},
      {"Ho", "JHO3  "},   {"Dy", "JDY3  "}, {"TB3+", "JTB3  "}};
  for (const auto& [species, code] : cases) EXPECT_EQ(MS::Get_Magnetic_Form_Code(species), code) << species;
  using C = std::complex<float>;
  MS::MSym_Oper_Type op;
  op.Rot = IMat3{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  const std::array<C, 3> sk{C(1, 2), C(3, 0), C(0, -1)};
  op.Phas = 0.5f;
  auto r = MS::ApplyMSO(op, sk);
  EXPECT_NEAR(std::abs(r[0] - C(3, 0)), 0, 1e-5);
  EXPECT_NEAR(std::abs(r[1] - C(-1, -2)), 0, 1e-5);
  op.Phas = 0.25f;
  r = MS::ApplyMSO(op, sk);
  EXPECT_NEAR(std::abs(r[2] - C(1, 0)), 0, 1e-5);  // i times -i
  op.Rot = IMat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  op.Phas = 0;
  r = MS::ApplyMSO(op, sk);
  EXPECT_EQ(r, sk);
}

TEST(MagcifCompletion, GreyGroupKeepsTheIdentityApartFromTheTimeReversal) {
  // P-11': the time reversal alone listed before the identity.
  MS::Magnetic_Space_Group_Type g = group_of(
      {"x,y,z;-mx,-my,-mz", "-x,-y,-z;-mx,-my,-mz", "x,y,z;mx,my,mz", "-x,-y,-z;mx,my,mz"});
  MS::Complete_Magnetic_CIF_Symmetry(g);
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  EXPECT_EQ(g.MSymopSymb[0], "mx,my,mz");
  EXPECT_FLOAT_EQ(g.MSymOp[0].Phas, 1.0f);
  EXPECT_EQ(g.MagType, 2);
  EXPECT_EQ(g.Num_aLat, 1);
  EXPECT_EQ(g.NumOps, 1);
  EXPECT_EQ(g.Centred, 2);
  std::vector<std::string> ops;
  for (int k = 0; k < g.Multip; ++k) ops.push_back(g.SymopSymb[k] + " " + g.MSymopSymb[k]);
  std::sort(ops.begin(), ops.end());
  EXPECT_EQ(ops, (std::vector<std::string>{"-x,-y,-z -mx,-my,-mz", "-x,-y,-z mx,my,mz", "x,y,z -mx,-my,-mz",
                                           "x,y,z mx,my,mz"}));
}
