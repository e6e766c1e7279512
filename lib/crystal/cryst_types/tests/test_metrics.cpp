// Cell record, frame matrices, metric utilities and displacement conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/maths/math3d/math_3d.h"

using namespace TELK_Crystal_Metrics;

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The record comes back even when the parameters are refused. The outcome is in the shared
// Crys_Err_Flag and Crys_Err_Text, which the next call overwrites, so check them first.
Cell_Type make(Vec3 l, Vec3 a, std::optional<std::string> code = std::nullopt) {
  Cell_Type c;
  Set_Crystal_Cell(l, a, c, code);
  return c;
}
}  // namespace

TEST(CellRecord, ZeroAnglesGiveTheOrthorhombicCell) {
  // Zero angles stand for 90 degrees, which makes the volume 5 * 6 * 7 = 210.
  Cell_Type c = make({5, 6, 7}, {0, 0, 0});
  ASSERT_FALSE(Crys_Err_Flag);
  EXPECT_EQ(c.Cell_Ang, (Vec3{90, 90, 90}));
  EXPECT_NEAR(c.Cell_Vol, 210.0f, 1e-3);
  EXPECT_NEAR(c.RCell_Len[0], 0.2f, 1e-7);
  EXPECT_NEAR(c.GD[0][0], 25.0f, 1e-5);
  EXPECT_NEAR(c.GD[1][1], 36.0f, 1e-5);
  EXPECT_NEAR(c.GD[2][2], 49.0f, 1e-5);
  EXPECT_EQ(c.Orth_Code, "C");
  EXPECT_NEAR(c.RCell_Vol * c.Cell_Vol, 1.0f, 1e-6);
}

TEST(CellRecord, CubicFrameA) {
  Cell_Type c = make({4, 4, 4}, {90, 90, 90}, "A");
  ASSERT_FALSE(Crys_Err_Flag);
  EXPECT_EQ(c.Orth_Code, "A");
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(c.Cr_Orth_cel[i][j], i == j ? 4.0f : 0.0f, 1e-6);
      EXPECT_NEAR(c.BL_M[i][j], i == j ? 0.25f : 0.0f, 1e-7);
    }
}

// Columns of Cr_Orth_cel are the cell axes. The default frame puts c on z, and with alpha = 90 b
// falls on y; frame A puts a on x instead.
TEST(CellRecord, MonoclinicColumnsInBothFrames) {
  Cell_Type c = make({5, 6, 7}, {90, 100, 90});
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(c.Cr_Orth_cel[i][2], i == 2 ? 7.0f : 0.0f, 1e-6);  // c = (0, 0, c)
    EXPECT_NEAR(c.Cr_Orth_cel[i][1], i == 1 ? 6.0f : 0.0f, 1e-6);  // b = (0, b, 0)
  }
  // The lower-case code selects the same frame as "A".
  Cell_Type a = make({5, 6, 7}, {90, 100, 90}, "a");
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.Cr_Orth_cel[i][0], i == 0 ? 5.0f : 0.0f, 1e-6);
  // the B matrix is the same whichever frame the record uses
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.BL_M[i][j], c.BL_M[i][j], 1e-6);
}

TEST(CellRecord, DeviationsNeedBothArrays) {
  Cell_Type c;
  c.Len_Aux = {1, 2, 3};
  // Only the length deviations are given, so they are ignored, and Len_Aux, filled beforehand, is
  // reset.
  Set_Crystal_Cell({5, 6, 7}, {90, 100, 90}, c, std::nullopt, Vec3{0.1f, 0.1f, 0.1f});
  EXPECT_EQ(c.Len_Sigma, (Vec3{0, 0, 0}));
  EXPECT_EQ(c.Len_Aux, (std::array<std::int32_t, 3>{0, 0, 0}));
  c.Len_Aux = {1, 2, 3};
  // With both arrays the deviations are stored and Len_Aux keeps what the caller put there.
  Set_Crystal_Cell({5, 6, 7}, {90, 100, 90}, c, std::nullopt, Vec3{0.1f, 0.2f, 0.3f}, Vec3{0.5f, 0.6f, 0.7f});
  EXPECT_EQ(c.Len_Sigma, (Vec3{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(c.Ang_Sigma, (Vec3{0.5f, 0.6f, 0.7f}));
  EXPECT_EQ(c.Len_Aux, (std::array<std::int32_t, 3>{1, 2, 3}));
}

// Angles that cannot close a cell, lengths that are not positive and
// non-numbers are refused; the record keeps lengths and angles.
TEST(CellRecord, BadParametersAreRefused) {
  // The angle cases are flat or impossible: 150 exceeds 60 + 60, and three times 120 makes 360,
  // which leaves no volume.
  struct Case {
    Vec3 l, a;
  } cases[] = {
      {{5, 6, 7}, {90, 90, 180}},  {{5, 5, 5}, {10, 10, 170}},   {{5, 6, 7}, {60, 60, 150}},
      {{5, 6, 7}, {120, 120, 120}}, {{0, 6, 7}, {90, 90, 90}},   {{-5, 6, 7}, {90, 95, 90}},
      {{kNaN, 6, 7}, {90, 90, 90}}, {{5, 6, 7}, {kInf, 90, 90}}, {{5, 6, kInf}, {90, 90, 90}},
      {{5, 6, 7}, {90, kNaN, 90}},
  };
  for (const Case& k : cases)
    for (const char* code : {"C", "A"}) {
      Cell_Type c = make(k.l, k.a, code);
      EXPECT_TRUE(Crys_Err_Flag) << k.l[0] << " " << k.a[0] << " " << k.a[1] << " " << k.a[2] << " " << code;
      EXPECT_EQ(Crys_Err_Text, " Bad cell parameters ");
      // Compares b because it is finite in every case; a NaN length would not equal itself.
      EXPECT_EQ(c.Cell_Len[1], k.l[1]);
    }
  // A good cell must clear the flag and text left by the refusals above.
  make({5, 6, 7}, {90, 95, 90});
  EXPECT_FALSE(Crys_Err_Flag);
  EXPECT_TRUE(Crys_Err_Text.empty());
}

TEST(CellRecord, RecipUsesAnglesAsGiven) {
  Vec3 ar{}, angr{};
  float v = 0, vr = 0;
  Recip({5, 6, 7}, {90, 90, 90}, ar, angr, v, vr);
  EXPECT_NEAR(v, 210.0f, 1e-3);
  EXPECT_NEAR(ar[1], 1.0f / 6.0f, 1e-7);
  EXPECT_NEAR(angr[2], 90.0f, 1e-4);
  const Mat3 g = Metrics({5, 6, 7}, {90, 120, 90});
  // cos 120 = -0.5, so the a.c term is 5 * 7 * -0.5 = -17.5.
  EXPECT_NEAR(g[0][2], 5 * 7 * -0.5f, 1e-5);
  // Zero tolerance: the two halves of the tensor must agree exactly.
  EXPECT_NEAR(g[2][0], g[0][2], 0);
}

TEST(CellRecord, CartesianVectors) {
  Cell_Type c = make({5, 6, 7}, {80, 95, 100});
  // The vector (1, 0, 0) on the reciprocal axes is a* itself, so its length must be RCell_Len[0]
  // in whatever frame.
  const Vec3 r = Cart_Vector("R", {1, 0, 0}, c);
  EXPECT_NEAR(std::hypot(r[0], r[1], r[2]), c.RCell_Len[0], 1e-6);
  // Trailing blanks in the kind are accepted. The result is the third column of the Busing-Levy
  // matrix: c* cos(beta*), -c* sin(beta*) cos(alpha), 1/c.
  const Vec3 bl = Cart_Vector("BL  ", {0, 0, 1}, c);
  const float cbs = std::cos(c.RCell_Ang[1] * 3.14159265f / 180), sbs = std::sin(c.RCell_Ang[1] * 3.14159265f / 180);
  EXPECT_NEAR(bl[0], c.RCell_Len[2] * cbs, 1e-6);
  EXPECT_NEAR(bl[1], -c.RCell_Len[2] * sbs * std::cos(80 * 3.14159265f / 180), 1e-6);
  EXPECT_NEAR(bl[2], 1.0f / 7.0f, 1e-6);
  // a direct vector and its reciprocal components describe the same vector
  const Vec3 d = Cart_Vector("d", {1, 2, 3}, c);
  Vec3 h{};
  // Multiplying by the direct metric turns direct components into reciprocal ones for the same
  // vector.
  for (int i = 0; i < 3; ++i) h[i] = c.GD[i][0] * 1 + c.GD[i][1] * 2 + c.GD[i][2] * 3;
  const Vec3 rr = Cart_Vector("r", h, c);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(rr[i], d[i], 2e-5);
  // A null vector has no direction; zeros are expected rather than a division by its length.
  EXPECT_EQ(Cart_u_Vector("D", {0, 0, 0}, c), (Vec3{0, 0, 0}));
  const Vec3 u = Cart_u_Vector("BLD", {1, 1, 0}, c);
  EXPECT_NEAR(std::hypot(u[0], u[1], u[2]), 1.0f, 1e-6);
}

TEST(CellRecord, RotationAboutNullAxisIsAboutZ) {
  // The null axis falls back to z, and the signs show that a turn of +90 takes x to y.
  const Mat3 r = Rot_Matrix({0, 0, 0}, 90);
  EXPECT_NEAR(r[0][1], -1.0f, 1e-6);
  EXPECT_NEAR(r[1][0], 1.0f, 1e-6);
  EXPECT_NEAR(r[2][2], 1.0f, 1e-6);
}

TEST(CellRecord, VolumeSigma) {
  Cell_Type c = make({5, 6, 7}, {90, 100, 90});
  // Without deviations the result is exactly zero, hence the exact comparison.
  EXPECT_EQ(Cell_Volume_Sigma(c), 0.0f);
  Set_Crystal_Cell({5, 6, 7}, {90, 100, 90}, c, std::nullopt, Vec3{0.01f, 0.02f, 0.03f}, Vec3{0, 0, 0});
  // With zero angle deviations only the relative length errors remain, added as squares; 0.01 / 5
  // gives the 0.002.
  const float want = c.Cell_Vol * std::sqrt(0.002f * 0.002f + (0.02f / 6) * (0.02f / 6) + (0.03f / 7) * (0.03f / 7));
  EXPECT_NEAR(Cell_Volume_Sigma(c), want, 1e-5);
  Set_Crystal_Cell({5, 6, 7}, {80, 100, 95}, c, std::nullopt, Vec3{0.01f, 0.02f, 0.03f}, Vec3{0.1f, 0.2f, 0.3f});
  float v = 0, sv = 0;
  // An oblique cell with angle deviations brings in the angular terms, and the parameter form must
  // agree with the record form.
  Volume_Sigma_from_Cell(c.Cell_Len, c.Cell_Ang, c.Len_Sigma, c.Ang_Sigma, v, sv);
  EXPECT_NEAR(v, c.Cell_Vol, 1e-3);
  EXPECT_NEAR(sv, Cell_Volume_Sigma(c), 1e-4);
}

TEST(Displacements, ConversionsAndTheirInverses) {
  Cell_Type c = make({4, 5, 10}, {90, 90, 90});
  const Tensor6 beta = Convert_B_Betas({1, 1, 1, 0, 0, 0}, c);
  // beta11 = B a*^2 / 4, so B = 1 and a = 4 give 1 / (4 * 16) = 0.015625; b = 5 gives 0.01 and c =
  // 10 gives 0.0025.
  const Tensor6 want{0.015625f, 0.01f, 0.0025f, 0, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(beta[i], want[i], 1e-8);
  const Tensor6 b = Convert_Betas_B(beta, c);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(b[i], i < 3 ? 1.0f : 0.0f, 1e-6);
  // B = 8 pi^2 U, so this B must give U = 1.
  const Tensor6 u = Convert_B_U({8 * 3.14159265f * 3.14159265f, 0, 0, 0, 0, 0});
  EXPECT_NEAR(u[0], 1.0f, 1e-6);
  Cell_Type m = make({5, 6, 7}, {90, 110, 90});
  const Tensor6 u0{0.01f, 0.02f, 0.015f, 0.001f, -0.003f, 0.002f};
  // The oblique cell and non-zero cross terms make the round trip cover all six components.
  const Tensor6 back = Convert_Betas_U(Convert_U_Betas(u0, m), m);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(back[i], u0[i], 1e-8);
  const Tensor6 ub = Convert_B_U(Convert_U_B(u0));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(ub[i], u0[i], 1e-9);
}

TEST(Displacements, IsotropicTerms) {
  Cell_Type c = make({2, 2, 2}, {90, 90, 90});
  const Tensor6 b = Get_Betas_from_Biso(4, c);
  // 4 * 0.5^2 / 4 = 0.25 on the diagonal.
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(b[i], i < 3 ? 0.25f : 0.0f, 1e-7);
  Cell_Type o = make({4, 5, 6}, {90, 90, 90});
  EXPECT_NEAR(U_Equiv(o, {0.02f, 0.02f, 0.02f, 0, 0, 0}), 0.02f, 1e-8);
  // monoclinic: the 13 term enters with cos(beta)
  Cell_Type m = make({4, 5, 6}, {90, 120, 90});
  const float with13 = U_Equiv(m, {0.02f, 0.02f, 0.02f, 0, 0.005f, 0});
  const float without = U_Equiv(m, {0.02f, 0.02f, 0.02f, 0, 0, 0});
  // The 13 and 31 terms give the factor 2 in 2/3; 4 and 6 are a and c, and -0.5 is cos 120.
  EXPECT_NEAR(with13 - without,
              (2.0f / 3) * 0.005f * 4 * m.RCell_Len[0] * 6 * m.RCell_Len[2] * -0.5f, 1e-7);
}

// Each system ties and fixes its own parameters and leaves the free ones.
TEST(CellRecord, CellConstrainedToItsCrystalSystem) {
  // Monoclinic keeps beta free, Trigonal takes hexagonal axes, and a name that is no system leaves
  // the cell alone. Tied lengths take the value of a.
  const std::pair<const char*, std::array<float, 6>> table[] = {
      {"Triclinic", {4, 5, 6, 80, 85, 95}},    {"Monoclinic", {4, 5, 6, 90, 85, 90}},
      {"Orthorhombic", {4, 5, 6, 90, 90, 90}}, {"Tetragonal", {4, 4, 6, 90, 90, 90}},
      {"Trigonal", {4, 4, 6, 90, 90, 120}},    {"Hexagonal", {4, 4, 6, 90, 90, 120}},
      {"Cubic", {4, 4, 4, 90, 90, 90}},        {"none", {4, 5, 6, 80, 85, 95}}};
  for (const auto& [sys, want] : table) {
    // Set afresh for each row, since the call changes both arrays in place.
    Vec3 a{4, 5, 6}, b{80, 85, 95};
    Constrain_Cell_To_System(sys, a, b);
    // Exact equality holds because parameters are either left alone or set to these very values.
    EXPECT_EQ((std::array<float, 6>{a[0], a[1], a[2], b[0], b[1], b[2]}), want) << sys;
  }
}
