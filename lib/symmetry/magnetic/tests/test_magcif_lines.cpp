// Magnetic space groups from control-file lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/symmetry/magnetic/magnetic_structures.h"

namespace MS = TELK_Magnetic_Symmetry;
using TELK_Crystallographic_Symmetry::IMat3;
using TELK_Crystallographic_Symmetry::Vec3;

namespace {

// Feeds magnetic space groups as text lines to Read_Magnetic_Space_Group and compares the expanded
// operators, their symbols and the error texts with expected values. Most calls go through read,
// which hands over a whole vector and uses mode "PCR" unless told otherwise. Failure shows in the
// shared Err_MagSym and Err_MagSym_Mess, so a test looks at the flag before it reads the group.
// kExplicit is the common input with its operators written out; one test edits a copy of it.
const std::vector<std::string> kExplicit = {
    "P_C n'm'a'  number:62.455     <--Magnetic Space group symbol (BNS symbol & number)",
    "Transform to standard: a,b,c;0,0,0   <--Basis transformation",
    "Parent Space Group: P n m a  IT_number:   62    <--Non-magnetic Parent Space group",
    "Transform from Parent: a,b,c;0,0,0",
    "! Nsym   Cen  N_Clat N_Ant",
    "   4      2     1     1",
    "! Centring vectors",
    " 0.50000 0.50000 0.00000",
    "! Anti-Centring vectors",
    " 0.00000 0.00000 0.50000",
    "! Symmetry operators",
    "  1  x,y,z              mx,my,mz        +1",
    "  2  -x+1/2,-y,z+1/2    -mx,-my,mz      +1",
    "  3  -x,y+1/2,-z        -mx,my,-mz      +1",
    "  4  x+1/2,-y+1/2,-z+1/2  mx,-my,-mz    +1",
};

// The line range counts from 1 and includes its end: kExplicit has 15 lines and is passed as 1 to
// 15. With xyz null the moment symbols keep the notation of the input lines.
void read(const std::vector<std::string>& lines, MS::Magnetic_Space_Group_Type& g, const std::string* xyz = nullptr,
          const std::string& mode = "PCR") {
  MS::Read_Magnetic_Space_Group(lines, 1, static_cast<int>(lines.size()), g, mode, xyz);
}

IMat3 diag(int a, int b, int c) { return IMat3{{{a, 0, 0}, {0, b, 0}, {0, 0, c}}}; }

}  // namespace

TEST(MagcifLines, ExplicitGroupIsExpandedInTheStatedOrder) {
  MS::Magnetic_Space_Group_Type g;
  MS::Err_MagSym = true;  // a stale flag from an earlier failure
  MS::Err_MagSym_Mess = "old";
  read(kExplicit, g);
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  EXPECT_EQ(g.BNS_symb, "P_C n'm'a'");
  EXPECT_EQ(g.BNS_num, "62.455");
  EXPECT_EQ(g.trn_to_standard, "a,b,c;0,0,0   <--Basis transformation");
  EXPECT_EQ(g.Parent_spg, "P n m a");
  EXPECT_EQ(g.Parent_num, 62);
  EXPECT_EQ(g.trn_from_parent, "a,b,c;0,0,0");
  EXPECT_EQ(g.Centred, 2);
  EXPECT_EQ(g.NumOps, 4);
  // Num_Lat counts the zero translation as well, so one centring vector gives 2; Num_aLat has no
  // such entry and stays 1.
  EXPECT_EQ(g.Num_Lat, 2);
  EXPECT_EQ(g.Num_aLat, 1);
  EXPECT_EQ(g.MagType, 4);
  // 4 operators, doubled by the centre to 8, times 3 for the plain, centred and anti-translated
  // blocks: 24.
  ASSERT_EQ(g.Multip, 24);
  ASSERT_EQ(g.SymOp.size(), 24u);
  EXPECT_TRUE(g.MxMyMz);
  EXPECT_EQ(g.SymopSymb[1], "-x+1/2,-y,z+1/2");
  EXPECT_EQ(g.MSymopSymb[1], "-mx,-my,mz");
  // 5..8 inverted, 9..16 centred copies of 1..8, 17..24 anti-translated.
  for (int k = 0; k < 4; ++k) {
    const auto& o = g.SymOp[k];
    const auto& inv = g.SymOp[4 + k];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(inv.Rot[i][j], -o.Rot[i][j]);
    // Moments are axial vectors: inversion turns R into -R but also flips det(R), so the moment
    // matrix stays the same.
    EXPECT_EQ(g.MSymOp[4 + k].Rot, g.MSymOp[k].Rot);
  }
  for (int k = 0; k < 8; ++k) {
    const auto& c = g.SymOp[8 + k];
    EXPECT_EQ(g.SymOp[16 + k].Rot, g.SymOp[k].Rot);
    EXPECT_EQ(c.Rot, g.SymOp[k].Rot);
    EXPECT_EQ(g.MSymOp[8 + k].Rot, g.MSymOp[k].Rot);
    EXPECT_FLOAT_EQ(g.MSymOp[16 + k].Phas, -g.MSymOp[k].Phas);
    for (int i = 0; i < 3; ++i) {
      // Sums must be brought back into the cell: operator 4 has x+1/2, and the centring adds
      // another 1/2, which gives 1 and has to be stored as 0.
      EXPECT_GE(c.Tr[i], 0.0f);
      EXPECT_LT(c.Tr[i], 1.0f);
      for (int j = 0; j < 3; ++j) EXPECT_EQ(g.MSymOp[16 + k].Rot[i][j], -g.MSymOp[k].Rot[i][j]);
    }
  }
  EXPECT_EQ(g.SymopSymb[16], "x,y,z+1/2");
  EXPECT_EQ(g.MSymopSymb[16], "-mx,-my,-mz");
  EXPECT_EQ(g.SymopSymb[8], "x+1/2,y+1/2,z");
}

TEST(MagcifLines, NotationOfTheMomentParts) {
  MS::Magnetic_Space_Group_Type g;
  const std::string xyz = "uvw";
  read(kExplicit, g, &xyz);
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  EXPECT_FALSE(g.MxMyMz);
  EXPECT_EQ(g.MSymopSymb[1], "-u,-v,w");
  EXPECT_EQ(g.MSymopSymb[20], "-u,-v,-w");  // anti-translated copy of the inverted identity

  // Form 2 without moment letters: the moment follows from det(R) R and the sign.
  std::vector<std::string> l = {"P-1'  number: 2.6  <--Magnetic Space group", "! N_Clat", "2 0 0 0",
                                "1 x,y,z,1", "2 -x,-y,-z,-1"};
  // g still holds the 24 operators of the first read, so Multip 2 below also shows that the reader
  // starts afresh.
  read(l, g);
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  ASSERT_EQ(g.Multip, 2);
  EXPECT_EQ(g.SymopSymb[1], "-x,-y,-z");
  // For -x,-y,-z det(R) is -1, so det(R) R is the identity; the sign -1 then makes it
  // diag(-1,-1,-1).
  EXPECT_EQ(g.MSymOp[1].Rot, diag(-1, -1, -1));
  EXPECT_FLOAT_EQ(g.MSymOp[1].Phas, -1.0f);
  EXPECT_EQ(g.MSymOp[0].Rot, diag(1, 1, 1));
  EXPECT_FLOAT_EQ(g.MSymOp[0].Phas, 1.0f);
  EXPECT_EQ(g.Centred, 1);

  // Form 3 in u,v,w: the sign comes from the moment part.
  l = {"P2'  number: 3.3 <--Magnetic Space", "!N_Clat", "2,0,0,0", "! operators", "1 x,y,z u,v,w",
       "2 -x,y,-z u,-v,w  ! comment", "3 x,-y,z u,v,w"};
  read(l, g);
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  // R is diag(-1,1,-1) with det(R) = 1. The moment u,-v,w is the negative of that matrix, hence
  // the sign -1 below, though the line states none.
  EXPECT_EQ(g.MSymOp[1].Rot, diag(1, -1, 1));
  EXPECT_FLOAT_EQ(g.MSymOp[1].Phas, -1.0f);
  EXPECT_EQ(g.MSymopSymb[1], "u,-v,w");
  EXPECT_EQ(g.Multip, 2);  // the third line is beyond Nsym
}

TEST(MagcifLines, FirstLineAndKeywordDetails) {
  MS::Magnetic_Space_Group_Type g;
  std::vector<std::string> l = kExplicit;
  l[0] = "Pn'ma' number:  62.448  <--Magnetic Space group";
  l[2] = "Parent Space Group: P n m a  IT_number: ??";
  read(l, g);
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  EXPECT_EQ(g.BNS_symb, "Pn'ma'");
  EXPECT_EQ(g.BNS_num, "  62.448");  // blanks after the colon stay
  EXPECT_EQ(g.Parent_num, 0);
}

TEST(MagcifLines, FailuresAndShortInput) {
  struct Case {
    std::vector<std::string> lines;
    // Only the start of the message is compared; an empty text means that the case is run without
    // a check of its outcome.
    std::string message_start;
  };
  const std::vector<Case> cases = {
      {{"P1 number: 1.1 <-- nothing"}, " The Magnetic Space Group symbol is not provided"},
      {{"P1 number: 1.1  <--Magnetic Space", "1 x,y,z,1"}, " The number of symmetry operators is not provided"},
      {{"P1 number: 1.1  <--Magnetic Space", "! N_Clat"}, " The line of the counts"},
      {{"P1 number: 1.1  <--Magnetic Space", "! N_Clat", "1 0 x 0"}, " Error reading the counts"},
      {{"P1 number: 1.1  <--Magnetic Space", "! N_Clat", "1 0 1 0", "1 x,y,z,1"},
       " 'Centring vectors' line is not provided"},
      {{"P1 number: 1.1  <--Magnetic Space", "! N_Clat", "1 0 1 0", "! Centring vectors"}, " Only 0 of 1 vectors"},
      {{"P1 number: 1.1  <--Magnetic Space", "! N_Clat", "1 0 0 1", "! Centring vectors", "0 0 0.5", "1 x,y,z,1"},
       " 'Anti-Centring vectors' line is not provided"},
      {{"P1 number: 1.1  <--Magnetic Space", "! N_Clat", "2 0 0 0", "1 x,y,z,1"}, " Only 1 of the 2 symmetry"},
      {{"P1 number: 1.1  <--Magnetic Space", "! N_Clat", "1 0 0 0"}, " No symmetry operator follows"},
      {{"P1 number: 1.1  <--Magnetic Space", "! N_Clat", "1 0 0 0", "1 x,y,z mx,my,mz 1 2"},
       " Error in Shubnikov operator: 1 x,y,z mx,my,mz 1 2"},
      {{"P1 number: 1.1  <--Magnetic Space", "! N_Clat", "1 0 0 0", "1 x,y,z,a"},
       " Error reading the time inversion in line: 1 x,y,z,a"},
      {{"P1 number: 1.1  <--Magnetic Space", "! N_Clat", "1 3 0 0", "1 x,y,z,1"}, " Wrong counts"},
      {{"P1 <--Magnetic Space", "Transform from standard:"}, ""},  // database form, see below
      {{"P1 <--Magnetic Space", "x", "Transform from standard: a,b,c;0,0,0"},
       " The transformation from standard is needed"},
  };
  for (const Case& c : cases) {
    MS::Magnetic_Space_Group_Type g;
    read(c.lines, g);
    if (c.message_start.empty()) continue;
    EXPECT_TRUE(MS::Err_MagSym) << c.lines.back();
    // rfind from position 0 can match only at the start. The text ties the failure to this case,
    // since the flag alone could be left over from the case before.
    EXPECT_EQ(MS::Err_MagSym_Mess.rfind(c.message_start, 0), 0u) << MS::Err_MagSym_Mess;
  }
}

TEST(MagcifLines, OtherModes) {
  MS::Magnetic_Space_Group_Type g;
  // Neither this mode nor the one below expands the explicit lines, and neither counts as a
  // failure, so a caller sees an empty group with the flag down.
  MS::Read_Magnetic_Space_Group(kExplicit, 1, static_cast<int>(kExplicit.size()), g, "tkr");
  EXPECT_FALSE(MS::Err_MagSym);
  EXPECT_EQ(g.Multip, 0);
  MS::Read_Magnetic_Space_Group(kExplicit, 1, static_cast<int>(kExplicit.size()), g, "other");
  EXPECT_FALSE(MS::Err_MagSym);
  EXPECT_TRUE(g.SymOp.empty());
}

TEST(MagcifLines, MomentSymbolFromPositionText) {
  // The result has the length of the input: blanks inside are dropped, each letter becomes two
  // characters, and the end is padded, here to 16. A caller needs spare blanks at the end to get
  // the whole symbol.
  EXPECT_EQ(MS::Xyz_To_Moment_Symbol("-x, y+z ,z      ", true), "-mx,my+mz,mz    ");
  EXPECT_EQ(MS::Xyz_To_Moment_Symbol("x,-y,X", false), "u,-v,X");
  EXPECT_EQ(MS::Xyz_To_Moment_Symbol("x,y,z", true), "mx,my");  // cut to the length of the text
}

TEST(MagcifLines, DatabaseReference) {
  const std::vector<std::string> l = {
      "Pn'ma'                <--Magnetic Space group symbol",
      "Transform from standard: b,c,a;0,0,1/2   <-- setting",
  };
  MS::Magnetic_Space_Group_Type g, ref;
  MS::Err_MagSym = true;
  read(l, g);  // mode "PCR": the transformation line selects the database
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  MS::Set_Magnetic_Space_Group("Pn'ma'", "b,c,a;0,0,1/2", ref);
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  EXPECT_EQ(g.BNS_num, ref.BNS_num);
  ASSERT_EQ(g.Multip, ref.Multip);
  // Two empty groups would pass the comparisons around this line.
  EXPECT_GT(g.Multip, 0);
  for (std::size_t k = 0; k < g.SymopSymb.size(); ++k) EXPECT_EQ(g.SymopSymb[k], ref.SymopSymb[k]);
  // Without a marker the setting is the first word after the keyword.
  const std::vector<std::string> l2 = {"Pnma Magnetic Space", "Transform from standard: a,b,c;0,0,0 x"};
  read(l2, g, nullptr, "database");
  ASSERT_FALSE(MS::Err_MagSym) << MS::Err_MagSym_Mess;
  EXPECT_EQ(g.Multip, 8);
  EXPECT_EQ(g.Parent_spg, "Pnma");
}
