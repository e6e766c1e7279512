// Site-symmetry codes of positions and betas on a few sites whose answer is
// known by hand; the full comparison with cctbx is a reference test.
#include <gtest/gtest.h>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/codes/site_codes.h"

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
