// Site-symmetry codes of positions and betas on a few sites whose answer is
// known by hand; the full comparison with cctbx is a reference test.
#include <gtest/gtest.h>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/codes/site_codes.h"
#include "main/reader/reader_state.h"

namespace {

namespace MC = Main_Codes;
namespace CS = TELK_Crystallographic_Symmetry;

CS::Space_Group_Type group(const std::string& hm) {
  CS::Space_Group_Type g;
  CS::Set_SpaceGroup(hm, g);
  return g;
}

TEST(SiteCodes, PositionsOnSpecialSites) {
  struct Case {
    std::string group;
    MC::Vec3 x;
    MC::Vec3 want;
  };
  const Case cases[] = {
      {"P 1 21/m 1", {0.1f, 0.25f, 0.3f}, {11, 0, 31}},            // mirror x,1/4,z
      {"P m -3 m", {0.2f, 0.2f, 0.2f}, {11, 11, 11}},              // x,x,x
      {"P 6/m m m", {0.2f, 0.4f, 0.3f}, {11, 12, 31}},             // x,2x,z
      {"P 6/m m m", {0.4f, 0.2f, 0.3f}, {11, 10.5f, 31}},          // 2x,x,z: y takes half of x
      {"P -4", {0.5f, 0.5f, 0.0f}, {0, 0, 0}},                     // on the -4 inversion point
      {"P 1", {0.1f, 0.2f, 0.3f}, {11, 21, 31}},                   // general position
      {"P 1 2/m 1", {0.0f, 0.0f, 0.0f}, {0, 0, 0}},                // 2/m: the order of elements does not matter
      {"P m -3 m", {0.1f, 0.3f, 0.3f}, {11, 21, 21}},              // mirror x,y,y: x free, z follows y
      {"P m -3 m", {0.3f, 0.1f, 0.3f}, {11, 21, 11}},              // mirror x,y,x
      {"P 4/m m m", {0.3f, 0.3f, 0.1f}, {11, 11, 31}},             // mirror x,x,z
  };
  for (const Case& c : cases) {
    const auto g = group(c.group);
    MC::Vec3 codes{11, 21, 31};
    int lcode = 3;
    MC::Get_atompos_ctr(c.x, g, lcode, codes);
    for (int i = 0; i < 3; ++i)
      EXPECT_FLOAT_EQ(codes[static_cast<std::size_t>(i)], c.want[static_cast<std::size_t>(i)]) << c.group << " " << i;
  }
  // A bare multiplier gets a new number; a fixed coordinate loses its code.
  const auto g = group("P 1 21/m 1");
  MC::Vec3 codes{0.5f, 31.0f, 1.0f};
  int lcode = 7;
  MC::Get_atompos_ctr({0.1f, 0.25f, 0.3f}, g, lcode, codes);
  EXPECT_FLOAT_EQ(codes[0], 80.5f);
  EXPECT_FLOAT_EQ(codes[1], 0.0f);
  EXPECT_FLOAT_EQ(codes[2], 91.0f);
  EXPECT_EQ(lcode, 9);
}

TEST(SiteCodes, BetasTiedBySiteSymmetry) {
  // Threefold axis x,x,x: a a a d d d.
  auto g = group("P m -3 m");
  MC::Six b{0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f}, c{41, 51, 61, 71, 81, 91};
  int lcode = 9;
  MC::get_atombet_ctr({0.2f, 0.2f, 0.2f}, b, g, lcode, c);
  EXPECT_FLOAT_EQ(c[0], 41.0f);
  EXPECT_FLOAT_EQ(c[1], 41.0f);
  EXPECT_FLOAT_EQ(c[2], 41.0f);
  EXPECT_FLOAT_EQ(c[3], 71.0f);
  EXPECT_FLOAT_EQ(c[5], 71.0f);
  EXPECT_FLOAT_EQ(b[1], 0.01f);
  EXPECT_FLOAT_EQ(b[4], 0.004f);
  // Codes all 0: nothing is touched, even on a special site.
  MC::Six b0{0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f}, c0{};
  MC::get_atombet_ctr({0.0f, 0.0f, 0.0f}, b0, g, lcode, c0);
  EXPECT_FLOAT_EQ(b0[1], 0.02f);
  // Hexagonal axis 0,0,z of P 6/m m m: beta22 = beta11, beta12 = beta11/2.
  auto h = group("P 6/m m m");
  MC::Six bh{0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f}, ch{41, 51, 61, 71, 81, 91};
  MC::get_atombet_ctr({0.0f, 0.0f, 0.3f}, bh, h, lcode, ch);
  EXPECT_FLOAT_EQ(ch[1], 41.0f);
  EXPECT_FLOAT_EQ(ch[3], 40.5f);
  EXPECT_FLOAT_EQ(ch[4], 0.0f);
  EXPECT_FLOAT_EQ(bh[3], 0.005f);
}

TEST(SiteCodes, BetasFromAnIsotropicB) {
  Run_Model::Control_File_Model m;
  TELK_Crystal_Metrics::Set_Crystal_Cell({4, 5, 6}, {90, 90, 90}, m.Phase(1).Cell_Rec, std::string("A"));
  MC::Six b{}, c{};
  MC::Get_Betas_from_Biso_Codes(m, 1, 1.6f, 31.0f, b, c);
  EXPECT_NEAR(b[0], 1.6f / 16 / 4, 1e-7f);
  EXPECT_NEAR(b[2], 1.6f / 36 / 4, 1e-7f);
  EXPECT_NEAR(b[3], 0.0f, 1e-9f);
  EXPECT_FLOAT_EQ(c[0], 31.0f);
  EXPECT_FLOAT_EQ(c[5], 1.0f);
  MC::Get_Betas_from_Biso_Codes(m, 1, 1.6f, 0.0f, b, c);
  for (float v : c) EXPECT_EQ(v, 0.0f);
}

}  // namespace

#include "lib/symmetry/magnetic/magnetic_structures.h"
#include "main/codes/refinement_codes.h"

namespace {

const std::vector<std::string> shubnikov_lines = {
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
      "  1  x,y,z              u,v,w        +1",
      "  2  -x+1/2,-y,z+1/2    -u,-v,w      +1",
      "  3  -x,y+1/2,-z        -u,v,-w      +1",
      "  4  x+1/2,-y+1/2,-z+1/2  u,-v,-w    +1"};

// One magnetic atom at a general position of a Shubnikov phase of the given
// kind, its moment codes bare multipliers, after the pass.
Run_Model::Control_File_Model shubnikov_model(int jbt, const MC::Symmetry_Pass_Options& o) {
  namespace MS = TELK_Magnetic_Symmetry;
  Run_Model::Control_File_Model m;
  m.Aut = true;
  m.Npatt = 1;
  m.Nph = 1;
  Run_Model::Size_Records(m);
  auto& ph = m.Phase(1);
  ph.Jbt = jbt;
  ph.Isy = 2;
  ph.Nat = 1;
  const std::string uvw = "uvw";
  MS::Read_Magnetic_Space_Group(shubnikov_lines, 1, static_cast<int>(shubnikov_lines.size()), ph.MSpG, "PCR", &uvw);
  Pcr_Reader::detail::Copy_MagSpG_to_SpG(ph.MSpG, ph.SpG);
  auto& a = m.Atom(1);
  a.N_type = 1;
  a.Slots.Par(1) = 0.13f, a.Slots.Par(2) = 0.21f, a.Slots.Par(3) = 0.37f;
  a.Slots.Par(6) = 1.0f, a.Slots.Code(6) = 1.0f, a.Slots.Code(7) = 1.0f, a.Slots.Code(8) = 1.0f;
  MC::Apply_Symmetry_Constraints(m, o);
  return m;
}

// The program lets the moments follow the group for JBT 10 and -6; the
// editor's pass for |JBT| 10 (so -10 too) and not for -6.
TEST(SiteCodes, WhoseMomentsFollowTheGroup) {
  const MC::Symmetry_Pass_Options program{}, editor{.debug = false, .editor_moments = true};
  struct Case {
    int jbt;
    bool program, editor;
  };
  for (const Case& c : {Case{10, true, true}, Case{-10, false, true}, Case{-6, true, false}}) {
    for (const bool in_editor : {false, true}) {
      const auto m = shubnikov_model(c.jbt, in_editor ? editor : program);
      const bool numbered = m.Atom(1).Slots.Code(6) > 10.0f;
      EXPECT_EQ(numbered, in_editor ? c.editor : c.program) << "JBT " << c.jbt << (in_editor ? " editor" : " program");
    }
  }
}

TEST(SiteCodes, MomentsFollowTheShubnikovGroupUnderAut) {
  const auto m = shubnikov_model(10, {});
  ASSERT_FALSE(TELK_Magnetic_Symmetry::Err_MagSym) << TELK_Magnetic_Symmetry::Err_MagSym_Mess;
  const auto& a = m.Atom(1);
  // Every component free: three new numbers, multipliers 1.
  for (int c = 6; c <= 8; ++c) EXPECT_EQ(static_cast<int>(a.Slots.Code(c)) % 10, 1) << c;
  EXPECT_NE(a.Slots.Code(6), a.Slots.Code(7));
  EXPECT_FLOAT_EQ(a.Slots.Par(6), 1.0f);
}

}  // namespace

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The debug file of the pass: its head, the phase's group and counts, and
// the site routines' lines for an atom on a mirror.
TEST(SiteCodes, DebugFileOfThePass) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("site_debug_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  Run_Model::Control_File_Model m;
  m.Job_Code = (dir / "job").string();
  m.Dims = Run_Model::Standard_Dimensions;
  m.Aut = true;
  m.Npatt = 1;
  m.Nph = 1;
  Run_Model::Size_Records(m);
  auto& ph = m.Phase(1);
  ph.Jbt = 0;
  ph.Nat = 1;
  ph.Laue = 2;
  CS::Set_SpaceGroup("P 1 21/m 1", ph.SpG);
  ph.Phase_Name = "VARY xyz 1.0";
  auto& a = m.Atom(1);
  a.Slots.Par(1) = 0.1f, a.Slots.Par(2) = 0.25f, a.Slots.Par(3) = 0.3f;
  MC::Apply_Symmetry_Constraints(m);
  EXPECT_FALSE(fs::exists(dir / "job_debug.inf"));  // nothing asked for
  MC::Apply_Symmetry_Constraints(m, {.debug = true});
  std::ifstream f(dir / "job_debug.inf");
  std::stringstream t;
  t << f.rdbuf();
  const std::string text = t.str();
  for (const std::string& want : std::vector<std::string>
       {"    -----------------------------------------------------------------\n    Debug symmetry constraints on PCR-file: " +
            m.Job_Code + ".pcr\n",
        "    Space Group        of phase:   1  P 1 21/m 1\n", "    Space Group number of phase:   1 ->  11\n",
        "    Hall Symbol of Space Group : -P 2yb\n", "    Maximum_Lcode before CELL_const:     3\n",
        "    Multiplier for    xyz:    1.000\n", "    Maximum_Lcode  after CELL_const: ", " => Atom Position:",
        " => List of symmetry element of the stabilizer without identity:\n", "     Operator  2: ",
        "     Codes   string : (   a  0  c )\n", "    Maximum_Lcode after Get_atompos_ctr/get_atombet_ctr: "})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n--- in ---\n" << text;
  if (std::getenv("SHOW_DEBUG_FILE")) std::cout << text;
  fs::remove_all(dir);
}

}  // namespace
