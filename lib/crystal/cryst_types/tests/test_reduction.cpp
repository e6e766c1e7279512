// Niggli reduction, two-fold axes, conventional cells and crystal families.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/maths/math3d/math_3d.h"

using namespace TELK_Crystal_Metrics;

namespace {
Cell_Type make(Vec3 l, Vec3 a) {
  Cell_Type c;
  Set_Crystal_Cell(l, a, c);
  return c;
}

// The integers of a transformation, which must be integral of determinant 1.
std::array<std::array<int, 3>, 3> unimodular(const Mat3& t) {
  std::array<std::array<int, 3>, 3> ti{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      ti[i][j] = static_cast<int>(std::lround(t[i][j]));
      EXPECT_EQ(static_cast<float>(ti[i][j]), t[i][j]);
    }
  EXPECT_EQ(TELK_Math_3D::Determ_A_I(ti), 1);
  return ti;
}

// T G T^T of the basis vectors (rows of b) compared with the reduced cell.
void expect_transform(const Mat3& t, const std::array<Vec3, 3>& b, const Cell_Type& red, float tol) {
  const std::array<std::array<int, 3>, 3> ti = unimodular(t);
  std::array<std::array<double, 3>, 3> nb{};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 3; ++j) nb[i][k] += ti[i][j] * static_cast<double>(b[j][k]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double g = 0;
      for (int k = 0; k < 3; ++k) g += nb[i][k] * nb[j][k];
      EXPECT_NEAR(g, red.GD[i][j], tol) << i << j;
    }
}
}  // namespace

TEST(Niggli, CubicCellIsUnchanged) {
  Niggli_Mat n{{{25, 25, 25}, {0, 0, 0}}};
  Niggli_Point p{};
  Init_Err_Crys();
  Niggli_Cell_NiggliMat(n, &p);
  EXPECT_FALSE(Crys_Err_Flag);
  EXPECT_EQ(n[0], (Vec3{25, 25, 25}));
  for (float x : n[1]) {
    EXPECT_EQ(x, 0.0f);
    EXPECT_TRUE(std::signbit(x));  // stored as non-positive zeros
  }
  EXPECT_EQ(p[0], 1.0f);
}

TEST(Niggli, EntryFormsOverwriteAsDocumented) {
  std::array<float, 6> ad{5, 6, 7, 80, 95, 100};
  Niggli_Cell_ABC(ad);
  EXPECT_NEAR(ad[4], 85.0f, 1e-3);
  EXPECT_NEAR(ad[5], 80.0f, 1e-3);

  float a = 5, b = 6, c = 7, al = 80, be = 95, ga = 100;
  Cell_Type red;
  Niggli_Cell_Params(a, b, c, al, be, ga, nullptr, &red);
  EXPECT_EQ(be, 95.0f);  // kept: the reduced cell went to the record
  EXPECT_NEAR(red.Cell_Ang[1], 85.0f, 1e-3);
  Niggli_Cell_Params(a, b, c, al, be, ga);
  EXPECT_NEAR(be, 85.0f, 1e-3);

  Cell_Type t = make({5, 6, 7}, {80, 95, 100});
  Niggli_Cell_Type(t, nullptr, &red);
  EXPECT_EQ(t.Cell_Ang[1], 95.0f);
  Niggli_Cell_Type(t);
  EXPECT_NEAR(t.Cell_Ang[1], 85.0f, 1e-3);
}

TEST(Niggli, AngleTestOfTheParameterForm) {
  float a = 5, b = 5, c = 5, al = 60, be = 60, ga = 120;
  Niggli_Cell_Params(a, b, c, al, be, ga);
  EXPECT_TRUE(Crys_Err_Flag);
  EXPECT_EQ(Crys_Err_Text, " The provided angles cannot set a unit cell!");
  EXPECT_EQ(ga, 120.0f);
  ga = 118.9f;
  Niggli_Cell_Params(a, b, c, al, be, ga);
  EXPECT_FALSE(Crys_Err_Flag);
  // Each angle must stay a degree below the sum of the other two, also
  // where the metric would still be positive definite.
  const std::array<std::array<float, 6>, 3> refused = {
      {{5, 5, 5, 60, 60, 119.5f}, {5, 6, 7, 50, 80, 129.5f}, {5, 6, 7, 129.5f, 50, 80}}};
  for (const auto& p : refused) {
    std::array<float, 6> q = p;
    Niggli_Cell_Params(q[0], q[1], q[2], q[3], q[4], q[5]);
    EXPECT_TRUE(Crys_Err_Flag) << p[3] << " " << p[4] << " " << p[5];
    EXPECT_EQ(Crys_Err_Text, " The provided angles cannot set a unit cell!");
    EXPECT_EQ(q, p);
  }
  // Angles that pass the test but close no cell (their sum above 360), and
  // lengths that are not positive: the cell record refuses them.
  const std::array<std::array<float, 6>, 3> bad_cells = {
      {{5, 5, 5, 130, 130, 130}, {0, 6, 7, 90, 90, 90}, {-5, 6, 7, 90, 90, 90}}};
  for (const auto& p : bad_cells) {
    std::array<float, 6> q = p;
    Niggli_Cell_Params(q[0], q[1], q[2], q[3], q[4], q[5]);
    EXPECT_TRUE(Crys_Err_Flag) << p[0] << " " << p[3];
    EXPECT_EQ(Crys_Err_Text, " Bad cell parameters ") << p[0] << " " << p[3];
    EXPECT_EQ(q, p);
  }
}

// The tolerance is 1e-4 of the geometric mean of the input lengths, set once:
// b exceeds a by 4e-5 A, within it, so A equals B and the larger |xi| goes
// first.
TEST(Niggli, ToleranceOfTheInputCell) {
  float a = 5.0f, b = 5.00004f, c = 5.5f, al = 80.0f, be = 85.0f, ga = 89.0f;
  Niggli_Cell_Params(a, b, c, al, be, ga);
  ASSERT_FALSE(Crys_Err_Flag) << Crys_Err_Text;
  EXPECT_NEAR(a, 5.00004f, 2e-6f);
  EXPECT_NEAR(b, 5.0f, 2e-6f);
  EXPECT_NEAR(c, 5.5f, 2e-6f);
  EXPECT_NEAR(al, 85.0f, 1e-3f);
  EXPECT_NEAR(be, 80.0f, 1e-3f);
  EXPECT_NEAR(ga, 89.0f, 1e-3f);
}

TEST(Niggli, DependentVectorsAndBadMetrics) {
  Cell_Type red;
  red.Cell_Len = {1, 2, 3};
  Niggli_Cell_Vect({1, 0, 0}, {0, 1, 0}, {1, 1, 0}, nullptr, &red);
  EXPECT_TRUE(Crys_Err_Flag);
  EXPECT_EQ(Crys_Err_Text, " The three input vectors are nor linearly independent!");
  EXPECT_EQ(red.Cell_Len, (Vec3{1, 2, 3}));
  for (Niggli_Mat n : {Niggli_Mat{{{0, 25, 25}, {0, 0, 0}}}, Niggli_Mat{{{-4, 25, 25}, {0, 0, 0}}},
                       Niggli_Mat{{{25, 25, 25}, {0, 0, 30}}}, Niggli_Mat{{{NAN, 25, 25}, {0, 0, 0}}}}) {
    Init_Err_Crys();
    Niggli_Point p{};
    Niggli_Cell_NiggliMat(n, &p);
    EXPECT_TRUE(Crys_Err_Flag);
    EXPECT_EQ(p[0], 0.0f);
  }
}

TEST(Niggli, LongBasesExceedThePasses) {
  // b = 500 a + b': each pass takes one multiple of a off b, so the
  // reduction stops after 100 passes, the point unwritten.
  Niggli_Mat n{{{1, 250001, 1}, {0, 0, 500}}};
  Niggli_Point p{};
  Init_Err_Crys();
  Niggli_Cell_NiggliMat(n, &p);
  EXPECT_TRUE(Crys_Err_Flag);
  EXPECT_EQ(Crys_Err_Text, " The limit of iterations in Niggli_Cell_NiggliMat has been reached!");
  EXPECT_EQ(p[0], 0.0f);
  EXPECT_NE(n[0], (Vec3{1, 1, 1}));  // the unfinished reduction
  // b = 40 a + b' takes 40 passes: reduced
  n = {{{1, 1601, 1}, {0, 0, 40}}};
  Init_Err_Crys();
  Niggli_Cell_NiggliMat(n, &p);
  ASSERT_FALSE(Crys_Err_Flag) << Crys_Err_Text;
  EXPECT_EQ(n[0], (Vec3{1, 1, 1}));
}

// Cells that drifted off the lattice or lost a needle to single precision:
// the reduced cell is T G T^T of the input with T unimodular.  (The second
// has an angle more than a degree above the sum of the others: the record
// form takes it, the six-parameter form refuses it.)
TEST(Niggli, HardCellsStayOnTheirLattice) {
  struct Case {
    std::array<float, 6> p;
    std::array<float, 3> len;  // reduced lengths
  };
  const Case cases[] = {
      {{10.1911092f, 13.7987362f, 13.1566355f, 162.451754f, 154.64863f, 42.3914875f}, {0, 0, 0}},
      {{1052.68834f, 526.310118f, 11.9724705f, 89.99f, 89.99f, 0.65f}, {0, 11.9724705f, 0}},
      {{18.78f, 11.83f, 29.01f, 11.54f, 127.97f, 138.94f}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::array<float, 6> ad = c.p;
    Cell_Type cell, red;
    Mat3 t{};
    Set_Crystal_Cell({c.p[0], c.p[1], c.p[2]}, {c.p[3], c.p[4], c.p[5]}, cell);
    Niggli_Cell_Type(cell, nullptr, &red, &t);
    ASSERT_FALSE(Crys_Err_Flag) << c.p[0] << ": " << Crys_Err_Text;
    // The input basis in a Cartesian frame of double precision.
    const double d = 3.14159265358979323846 / 180.0;
    const double ca = std::cos(c.p[3] * d), cb = std::cos(c.p[4] * d), cg = std::cos(c.p[5] * d),
                 sg = std::sin(c.p[5] * d);
    const double cx = cb, cy = (ca - cb * cg) / sg, cz = std::sqrt(1.0 - cx * cx - cy * cy);
    const double b[3][3] = {{c.p[0], 0, 0}, {c.p[1] * cg, c.p[1] * sg, 0}, {c.p[2] * cx, c.p[2] * cy, c.p[2] * cz}};
    const std::array<std::array<int, 3>, 3> ti = unimodular(t);
    for (int i = 0; i < 3; ++i) {
      double v[3] = {0, 0, 0};
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) v[k] += ti[i][j] * b[j][k];
      const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      EXPECT_NEAR(len, red.Cell_Len[i], 2e-5 * len) << c.p[0] << " axis " << i;
      if (c.len[i] > 0) {
        EXPECT_NEAR(red.Cell_Len[i], c.len[i], 2e-5) << c.p[0];
      }
    }
    // The six-value form gives the same cell.
    Niggli_Cell_ABC(ad = c.p);
    ASSERT_FALSE(Crys_Err_Flag);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(ad[i], red.Cell_Len[i], 2e-5 * ad[i]);
  }
}

TEST(Niggli, NearlyFlatCellsAgreeWithSpglib) {
  // Skewed bases of cells with a short axis; spglib's niggli_reduce on the
  // same single-precision values, lengths in ascending order.  The tolerance
  // is set by the input lengths (eps = 1e-4 (abc)^(1/3), 0.044 and 0.035 A^2
  // for the first two), so their squared lengths agree within eps.
  struct Case {
    std::array<float, 6> p;
    std::array<double, 3> len;
  };
  const Case cases[] = {
      {{454.084045f, 338.409576f, 567.609253f, 1.18905413f, 0.0280952714f, 1.17648816f}, {1.113443, 6.638933, 107.1993}},
      {{332.720001f, 497.38559f, 248.868927f, 179.476379f, 1.68368447f, 177.79274f}, {1.042976, 2.09797, 78.11098}},
      {{201.940002f, 195.466259f, 1190.07666f, 9.76786866f, 80.226253f, 89.9923978f}, {3.768365, 195.4663, 201.9047}},
  };
  for (const Case& c : cases) {
    Cell_Type cell, red;
    Set_Crystal_Cell({c.p[0], c.p[1], c.p[2]}, {c.p[3], c.p[4], c.p[5]}, cell);
    Niggli_Cell_Type(cell, nullptr, &red);
    ASSERT_FALSE(Crys_Err_Flag) << c.p[0] << ": " << Crys_Err_Text;
    std::array<double, 3> got = {red.Cell_Len[0], red.Cell_Len[1], red.Cell_Len[2]};
    std::sort(got.begin(), got.end());
    const double eps = 1e-4 * std::cbrt(double(c.p[0]) * c.p[1] * c.p[2]);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(got[i] * got[i], c.len[i] * c.len[i], eps + 4e-6 * c.len[i] * c.len[i]) << c.p[0] << " axis " << i;
  }
}

TEST(Niggli, TransformWithoutRecordIsUntouched) {
  Niggli_Mat n{{{36, 25, 49}, {1, 2, 3}}};
  Mat3 t{{{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}};
  Niggli_Cell_NiggliMat(n, nullptr, nullptr, &t);
  EXPECT_EQ(t[0][0], 7.0f);
}

// A basis whose reduction needs coefficients beyond the searched range gets
// the transformation followed through the steps, not the identity.
TEST(Niggli, LargeTransformsAreFollowed) {
  const std::array<Vec3, 3> b{{{4, 0, 0}, {13, 5, 0}, {-9, 11, 6}}};
  Cell_Type red;
  Mat3 t{};
  Niggli_Cell_Vect(b[0], b[1], b[2], nullptr, &red, &t);
  ASSERT_FALSE(Crys_Err_Flag);
  EXPECT_NE(t, (Mat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  expect_transform(t, b, red, 2e-3);
  EXPECT_NEAR(red.Cell_Len[0], 4.0f, 1e-5);
  // within the searched range the first matching matrix is returned
  const std::array<Vec3, 3> s{{{4, 0, 0}, {1, 5, 0}, {-1, 1, 6}}};
  Niggli_Cell_Vect(s[0], s[1], s[2], nullptr, &red, &t);
  expect_transform(t, s, red, 2e-3);
}

TEST(Niggli, TransformBetweenCells) {
  const Cell_Type a = make({4, 4, 4}, {90, 90, 90});
  Cell_Type b;
  Change_Setting_Cell(a, {{{1, 1, 0}, {0, 1, 0}, {0, -1, 1}}}, b);
  Mat3 t{};
  bool ok = false;
  Get_Transfm_Matrix(a, b, t, ok);
  EXPECT_TRUE(ok);
  Cell_Type c;
  Change_Setting_Cell(a, t, c);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.Cell_Len[i], b.Cell_Len[i], 1e-4);
  Change_Setting_Cell(a, {{{3, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, b);
  Get_Transfm_Matrix(a, b, t, ok, 0.01f);
  EXPECT_FALSE(ok);
}

TEST(TwoFold, CubicAxesInLengthOrder) {
  Twofold_Axes_Type t;
  Get_TwoFold_Axes(make({5, 5, 5}, {90, 90, 90}), 3.0f, t);
  ASSERT_EQ(t.N_Axes, 9);
  const IVec3 want[9] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, -1, 0},
                         {1, 0, 1}, {1, 0, -1}, {0, 1, 1}, {0, 1, -1}};
  // the cell axes first, then the face diagonals (ties in the order of the
  // index sort)
  for (int i = 0; i < 9; ++i) {
    const int first = i < 3 ? 0 : 3, last = i < 3 ? 3 : 9;
    EXPECT_TRUE(std::find(want + first, want + last, t.Dir_Axes[i]) != want + last) << i;
  }
  EXPECT_NEAR(t.Axis_Len[0], 5.0f, 1e-5);
  EXPECT_NEAR(t.Axis_Len[8], 7.0710678f, 1e-5);
  EXPECT_EQ(t.Dot_Prod[0], 1);
  EXPECT_EQ(t.Axis_Len[9], 0.0f);
  Get_TwoFold_Axes(make({5, 6.3f, 7.7f}, {71, 83, 101}), 2.5f, t);
  EXPECT_EQ(t.N_Axes, 0);
  EXPECT_EQ(t.Ang_Tol, 2.5f);
}

namespace {
struct Conv {
  Cell_Type cell;
  IMat3 tr{};
  std::string msg;
  bool ok = false;
};
Conv conventional(Vec3 l, Vec3 a, float tol = 3.0f, std::optional<float> told = std::nullopt) {
  Twofold_Axes_Type t;
  Get_TwoFold_Axes(make(l, a), tol, t);
  Conv c;
  Get_Conventional_Cell(t, c.cell, c.tr, c.msg, c.ok, told);
  return c;
}
}  // namespace

TEST(Conventional, CellsOfTheSystems) {
  struct Case {
    Vec3 l, a;
    const char* msg;
    Vec3 len, ang;
  } cases[] = {
      {{5, 5, 5}, {90, 90, 90}, "Cubic, Primitive cell", {5, 5, 5}, {90, 90, 90}},
      {{4.330127f, 4.330127f, 4.330127f}, {109.47122f, 109.47122f, 109.47122f}, "Cubic, I-centred cell", {5, 5, 5}, {90, 90, 90}},
      {{3.5355339f, 3.5355339f, 3.5355339f}, {60, 60, 60}, "Cubic, F-centred cell", {5, 5, 5}, {90, 90, 90}},
      {{6, 4, 5}, {90, 90, 90}, "Orthorhombic, Primitive cell", {4, 5, 6}, {90, 90, 90}},
      {{5, 6, 7}, {90, 80, 90}, "Monoclinic, primitive cell", {5, 6, 7}, {90, 100, 90}},
      {{4, 4, 6}, {90, 90, 120}, "Hexagonal, Primitive cell", {4, 4, 6}, {90, 90, 120}},
      {{4, 4, 4}, {90, 90, 90}, "Cubic, Primitive cell", {4, 4, 4}, {90, 90, 90}},
  };
  for (const Case& k : cases) {
    const Conv c = conventional(k.l, k.a);
    EXPECT_TRUE(c.ok) << k.msg << " / " << c.msg;
    EXPECT_EQ(c.msg, k.msg);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(c.cell.Cell_Len[i], k.len[i], 2e-4) << k.msg;
      EXPECT_NEAR(c.cell.Cell_Ang[i], k.ang[i], 2e-2) << k.msg;
    }
    EXPECT_GT(TELK_Math_3D::Determ_A_I(c.tr), 0);
  }
}

TEST(Conventional, RhombohedralAndTetragonalCentring) {
  // primitive rhombohedral cell of the hexagonal lattice a = 4, c = 9
  const Conv r = conventional({3.7859389f, 3.7859389f, 3.7859389f}, {63.776f, 63.776f, 63.776f});
  EXPECT_TRUE(r.ok) << r.msg;
  EXPECT_EQ(TELK_Math_3D::Determ_A_I(r.tr), 3);
  EXPECT_TRUE(r.msg == "Rhombohedral, obverse setting cell" || r.msg == "Rhombohedral, reverse setting cell") << r.msg;
  EXPECT_NEAR(r.cell.Cell_Len[0], 4.0f, 2e-3);
  EXPECT_NEAR(r.cell.Cell_Len[1], 4.0f, 2e-3);
  EXPECT_NEAR(r.cell.Cell_Ang[2], 120.0f, 0.05f);
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(r.cell.Cell_Ang[i], 90.0f, 0.05f);
  // primitive cell of the body-centred tetragonal lattice a = 4, c = 7
  Cell_Type bct;
  Change_Setting_Cell(make({4, 4, 7}, {90, 90, 90}), {{{-0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, -0.5f}}},
                      bct);
  Twofold_Axes_Type t;
  Get_TwoFold_Axes(bct, 3.0f, t);
  Conv c;
  Get_Conventional_Cell(t, c.cell, c.tr, c.msg, c.ok);
  EXPECT_TRUE(c.ok) << c.msg;
  EXPECT_EQ(c.msg, "Tetragonal, I-centred cell");
  EXPECT_NEAR(c.cell.Cell_Len[0], 4.0f, 1e-4);
  EXPECT_NEAR(c.cell.Cell_Len[2], 7.0f, 1e-4);
}

TEST(Conventional, Refusals) {
  const Conv small = conventional({5, 5, 5.3f}, {90, 90, 90}, 3.0f, 0.1f);  // tetragonal: 5 axes
  EXPECT_EQ(small.msg, "Tetragonal, Primitive cell");
  const Conv ort = conventional({5, 5.5f, 6}, {90, 90, 90}, 3.0f);
  EXPECT_EQ(ort.msg, "Orthorhombic, Primitive cell");
  Twofold_Axes_Type t;
  Get_TwoFold_Axes(make({5, 5.02f, 4.99f}, {90, 90, 90}), 3.0f, t);
  ASSERT_EQ(t.N_Axes, 9);
  Conv c;
  Get_Conventional_Cell(t, c.cell, c.tr, c.msg, c.ok, 0.01f);
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.msg, "Pseudo-cubic but tolerance too small ... ");
  t.N_Axes = 4;
  Get_Conventional_Cell(t, c.cell, c.tr, c.msg, c.ok);
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.msg, "Wrong number of two-fold axes!   4");
}

// One axis whose perpendicular lattice vectors need indices beyond 3 leaves
// a or c undefined: refused with a message.
TEST(Conventional, MonoclinicWithoutBasisVectors) {
  Twofold_Axes_Type t;
  t.N_Axes = 1;
  t.Ang_Tol = 0.001f;
  t.Cart_A = {5, 0, 0};
  t.Cart_B = {0, 5, 0};
  t.Cart_C = {0, 0, 5};
  t.Dir_Axes[0] = {7, 11, 13};
  t.Cart_Axes[0] = {35, 55, 65};
  t.Axis_Len[0] = std::sqrt(35.0f * 35 + 55 * 55 + 65 * 65);
  Conv c;
  c.cell.Cell_Len = {1, 1, 1};
  Get_Conventional_Cell(t, c.cell, c.tr, c.msg, c.ok);
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.msg, "Basis vectors a-c of the monoclinic cell not found!");
  EXPECT_EQ(c.cell.Cell_Len, (Vec3{1, 1, 1}));
}

TEST(CrystalFamily, ClassesAndErrors) {
  struct Case {
    Vec3 l, a;
    const char *fam, *sym, *sys;
  } cases[] = {
      {{5, 6, 7}, {90, 100, 90}, "Monoclinic", "m", "Monoclinic"},
      {{5, 6, 7}, {90, 90, 100}, "Monoclinic", "m", "Monoclinic"},
      {{5, 6, 7}, {100, 90, 90}, "Triclinic", "a", "Triclinic"},
      {{4, 4, 6}, {90, 90, 120}, "Hexagonal", "h", "Hexagonal"},
      {{4, 4.1f, 6}, {90, 90, 120}, "", "", ""},
      {{5, 5, 5}, {75, 75, 75}, "Hexagonal", "h", "Trigonal"},
      {{5, 5, 6}, {75, 75, 75}, "", "", ""},
      {{5, 6, 5}, {90, 90, 90}, "", "", ""},
      {{5, 6, 6}, {90, 90, 90}, "Orthorhombic", "o", "Orthorhombic"},
      {{5, 5, 6}, {90, 90, 90}, "Tetragonal", "t", "Tetragonal"},
      {{5, 5, 5}, {90, 90, 90}, "Cubic", "c", "Cubic"},
  };
  for (const Case& k : cases) {
    Cell_Type c = make(k.l, k.a);
    Init_Err_Crys();
    std::string f(12, 'x'), s(1, 'x'), y(12, 'x');
    Get_Cryst_Family(c, f, s, y);
    const bool bad = *k.fam == '\0';
    EXPECT_EQ(Crys_Err_Flag, bad) << k.l[0] << k.a[0];
    if (bad) {
      EXPECT_EQ(Crys_Err_Text, " Error obtaining Crystal Familiy");
      EXPECT_EQ(f, std::string(12, ' '));
      EXPECT_EQ(s, " ");
    } else {
      EXPECT_EQ(f, k.fam);
      EXPECT_EQ(s, k.sym);
      EXPECT_EQ(y, k.sys);
    }
  }
  // success does not clear an earlier error
  const Cell_Type cubic = make({5, 5, 5}, {90, 90, 90});
  Crys_Err_Flag = true;
  std::string f, s, y;
  Get_Cryst_Family(cubic, f, s, y);
  EXPECT_TRUE(Crys_Err_Flag);
}
