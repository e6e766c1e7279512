#include "main/cycle/restraints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace R = Restraints;
using Run_Model::Control_File_Model;

namespace {

// One phase of `nat` atoms in one pattern with an oblique cell; the atoms'
// coordinates refined as parameters 3 (i - 1) + 1..3 unless the test says so.
struct Fixture {
  Control_File_Model m;
  int n = 0;
  std::vector<float> rjac, vx;
  Fixture(int nat, int nref, std::array<float, 6> cell = {5.1f, 6.2f, 7.3f, 80.0f, 95.0f, 110.0f}) : n(nref) {
    m.Nph = 1, m.Npatt = 1;
    Run_Model::Size_Records(m);
    m.Phase(1).Nat = nat;
    m.In_Pattern(1, 1).Phase_Contrib = 1;
    m.In_Pattern(1, 1).Phase_Cell = cell;
    m.atoms.resize(static_cast<std::size_t>(nat));
    rjac.assign(static_cast<std::size_t>(n * n), 0.0f);
    vx.assign(static_cast<std::size_t>(n), 0.0f);
    m.Arrays.VALX.assign(static_cast<std::size_t>(n) + 1, 0.0f);
  }
  void place(int a, float x, float y, float z) {
    auto& s = m.Atom(a).Slots;
    s.Par(1) = x, s.Par(2) = y, s.Par(3) = z;
  }
  void refine(int a, int slot, int number, float mult = 1.0f) {
    m.Atom(a).Slots.Num(slot) = number;
    m.Atom(a).Slots.Code(slot) = mult;
  }
  R::Normal_Block eq() { return {n, rjac.data(), n, vx.data()}; }
  float A(int i, int j) const { return rjac[static_cast<std::size_t>((i - 1) * n + (j - 1))]; }
};

Run_Model::Distance_Restraint distance(int a1, int a2, int code, Run_Model::Vec3 t, float obs, float sig) {
  Run_Model::Distance_Restraint d;
  d.Dis_Lab = {"A", "B"};
  d.Dis_Sym = code, d.Dis_Trans = t, d.Dis_Val = obs, d.Dis_Sig = sig, d.Dis_Atom = {a1, a2};
  return d;
}

}  // namespace

// Gradients of distance and angle against central differences, for plain,
// rotated and inverted images in an oblique cell.
TEST(Restraints, DistanceAndAngleDerivativesMatchCentralDifferences) {
  Fixture f(1, 0);
  const R::Constraint_Cell cell = R::Phase_Constraint_Cell(f.m, 1);
  const R::Vec3d x1{0.11, 0.23, 0.37}, x2{0.31, 0.05, 0.52}, x3{0.02, 0.41, 0.19};
  const double h = 1e-6;
  for (int code : {1, -1, 5, -14, 26, -33}) {
    const auto c = distance(1, 2, code, {0.5f, 0.0f, 1.0f}, 2.0f, 0.01f);
    double d;
    R::Vec3d g1, g2;
    int s;
    ASSERT_TRUE(R::Constraint_Distance(cell, x1, x2, c, d, g1, g2, s));
    EXPECT_EQ(s, code < 0 ? -1 : 1);
    for (int i = 0; i < 3; ++i) {
      R::Vec3d p = x1, q = x1, p2 = x2, q2 = x2;
      p[i] += h, q[i] -= h, p2[i] += h, q2[i] -= h;
      double dp, dq;
      R::Vec3d a, b;
      R::Constraint_Distance(cell, p, x2, c, dp, a, b, s);
      R::Constraint_Distance(cell, q, x2, c, dq, a, b, s);
      EXPECT_NEAR(g1[i] / d, (dp - dq) / (2 * h), 1e-5) << "code " << code << " x1[" << i << "]";
      R::Constraint_Distance(cell, x1, p2, c, dp, a, b, s);
      R::Constraint_Distance(cell, x1, q2, c, dq, a, b, s);
      EXPECT_NEAR(g2[i] / d, (dp - dq) / (2 * h), 1e-5) << "code " << code << " x2[" << i << "]";
    }
  }
  for (auto [k2, k3] : {std::pair{1, 1}, std::pair{-1, 7}, std::pair{28, -1}}) {
    Run_Model::Angle_Restraint c;
    c.Ang_Sym = {k2, k3};
    c.Ang_Trans = {0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f};
    double th;
    R::Vec3d g[3];
    ASSERT_TRUE(R::Constraint_Angle(cell, x1, x2, x3, c, th, g[0], g[1], g[2]));
    for (int atom = 0; atom < 3; ++atom)
      for (int i = 0; i < 3; ++i) {
        R::Vec3d xs[3] = {x1, x2, x3}, ys[3] = {x1, x2, x3};
        xs[atom][i] += h, ys[atom][i] -= h;
        double tp, tq;
        R::Vec3d a, b, e;
        R::Constraint_Angle(cell, xs[0], xs[1], xs[2], c, tp, a, b, e);
        R::Constraint_Angle(cell, ys[0], ys[1], ys[2], c, tq, a, b, e);
        EXPECT_NEAR(g[atom][i], (tp - tq) / (2 * h), 2e-4) << "codes " << k2 << " " << k3 << " atom " << atom;
      }
  }
}

// Edge cases of the distance restraints: an image (-x, -y, z + 1/2) in a
// tetragonal cell, and C = 4, sigma 0.01, residual 0.02 adds 16 to the sum.
TEST(Restraints, ImageDistanceAndWeightedSum) {
  Fixture f(1, 0, {4.0f, 4.0f, 6.0f, 90.0f, 90.0f, 90.0f});
  f.place(1, 0.1f, 0.2f, 0.3f);
  // Distance to (-0.1, -0.2, 0.8): (0.8, 1.6, -3.0) angstrom, 3.4928...
  const double d = std::sqrt(0.64 + 2.56 + 9.0);
  f.m.Phase(1).Dis = 1;
  f.m.Phase(1).Dis_Restraints = {distance(1, 1, 2, {0.0f, 0.0f, 0.5f}, static_cast<float>(d + 0.02), 0.01f)};
  R::Apply_Soft_Constraints(f.m, 4.0f, f.eq(), nullptr);
  const auto& st = f.m.Phase(1).Dis_Stats;
  EXPECT_NEAR(f.m.Phase(1).Dis_Restraints[0].Dis_Calc, d, 1e-5);
  EXPECT_EQ(st.N, 1);
  EXPECT_NEAR(st.Q, 16.0f, 1e-2);
  EXPECT_NEAR(st.Rms, 0.02f, 1e-5);
}

// An atom restrained to its own inversion image, and two atoms sharing one
// parameter: the row is formed over the parameter, so one Gauss-Newton step
// reaches the target (the distance is linear along the refined direction)
// instead of overshooting by a factor of two.
TEST(Restraints, SharedParametersGetOneStepToTheTarget) {
  struct Case {
    const char* what;
    int a2;
    int code;
  };
  for (const Case& k : {Case{"own inversion image", 1, -1}, Case{"two atoms on one shared x", 2, 1}}) {
    Fixture f(2, 1, {5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f});
    f.place(1, 0.1f, 0.0f, 0.0f);
    f.place(2, 0.4f, 0.0f, 0.0f);
    f.refine(1, 1, 1);
    // The second atom moves against the first: x2 = const - p.
    if (k.a2 == 2) f.refine(2, 1, 1, -1.0f);
    auto& ph = f.m.Phase(1);
    ph.Dis = 1;
    ph.Dis_Restraints = {distance(1, k.a2, k.code, {0.0f, 0.0f, 0.0f}, 1.2f, 0.01f)};
    R::Apply_Soft_Constraints(f.m, 1.0f, f.eq(), nullptr);
    const float before = ph.Dis_Restraints[0].Dis_Calc;
    EXPECT_NEAR(before, k.a2 == 1 ? 1.0f : 1.5f, 1e-5) << k.what;
    const float dx = f.vx[0] / f.A(1, 1);
    f.m.Atom(1).Slots.Par(1) += dx;
    if (k.a2 == 2) f.m.Atom(2).Slots.Par(1) -= dx;
    f.rjac.assign(1, 0.0f), f.vx.assign(1, 0.0f);
    R::Apply_Soft_Constraints(f.m, 1.0f, f.eq(), nullptr);
    EXPECT_NEAR(ph.Dis_Restraints[0].Dis_Calc, 1.2f, 1e-4) << k.what;
  }
}

// Zero distance, an angle of 180 degrees and an unresolved atom: counted
// (or skipped) with a warning, and no derivative enters the equations.
TEST(Restraints, UndefinedDerivativesWarnAndStayOutOfTheEquations) {
  Fixture f(3, 9);
  for (int a = 1; a <= 3; ++a)
    for (int s = 1; s <= 3; ++s) f.refine(a, s, 3 * (a - 1) + s);
  f.place(1, 0.1f, 0.1f, 0.1f);
  f.place(2, 0.2f, 0.2f, 0.2f);
  f.place(3, 0.3f, 0.3f, 0.3f);
  auto& ph = f.m.Phase(1);
  ph.Dis = 2, ph.Ang = 1;
  ph.Dis_Restraints = {distance(1, 1, 1, {0, 0, 0}, 1.5f, 0.01f), distance(1, 0, 1, {0, 0, 0}, 1.5f, 0.01f)};
  Run_Model::Angle_Restraint a;
  a.Ang_Sym = {1, 1};
  a.Ang_Atom = {1, 2, 3};
  a.Ang_Val = 170.0f, a.Ang_Sig = 1.0f;
  ph.Ang_Restraints = {a};
  std::vector<std::string> said;
  R::Apply_Soft_Constraints(f.m, 1.0f, f.eq(), [&](const std::string& t) { said.push_back(t); });
  EXPECT_EQ(ph.Dis_Stats.N, 1);
  EXPECT_NEAR(ph.Dis_Stats.Rms, 1.5f, 1e-6);
  EXPECT_EQ(ph.Ang_Stats.N, 1);
  EXPECT_NEAR(ph.Ang_Restraints[0].Ang_Calc, 180.0f, 1e-3);
  EXPECT_NEAR(ph.Ang_Stats.Rms, 10.0f, 1e-3);
  for (float v : f.rjac) EXPECT_EQ(v, 0.0f);
  for (float v : f.vx) EXPECT_EQ(v, 0.0f);
  ASSERT_EQ(said.size(), 3u);
  EXPECT_EQ(said[0], " => Warning distance constraint:   1 has zero length: no derivative");
  EXPECT_EQ(said[1], " => Warning distance constraint:   2 not applied!");
  EXPECT_EQ(said[2], " => Warning angle constraint:   1 at 0 or 180 degrees: no derivative");
  // N = 0: Q and Rms are 0.
  ph.Dis_Restraints.resize(1);
  ph.Dis_Restraints[0].Dis_Atom = {0, 0};
  R::Apply_Soft_Constraints(f.m, 1.0f, f.eq(), nullptr);
  EXPECT_EQ(ph.Dis_Stats.N, 0);
  EXPECT_EQ(ph.Dis_Stats.Q, 0.0f);
  EXPECT_EQ(ph.Dis_Stats.Rms, 0.0f);
}

// Moments: the size of a moment along the cell axes, or parameter 6 itself,
// with its derivative against central differences.
TEST(Restraints, MomentSizeAndDerivative) {
  Fixture f(1, 3, {5.0f, 5.0f, 7.0f, 90.0f, 90.0f, 120.0f});
  auto& ph = f.m.Phase(1);
  ph.Jbt = 1, ph.Mom = 1;
  auto& at = f.m.Atom(1);
  at.Atom_Lab = "Fe1", at.N_type = 1;
  for (int s = 6; s <= 8; ++s) f.refine(1, s, s - 5);
  at.Slots.Par(6) = 2.0f, at.Slots.Par(7) = 1.0f, at.Slots.Par(8) = 0.5f;
  ph.Mom_Restraints = {{"Fe1", 4.0f, 0.1f}};
  R::Apply_Soft_Constraints(f.m, 1.0f, f.eq(), nullptr);
  // |M|^2 = 4 + 1 + 0.25 + 2 (2)(1) cos 120.
  const double size = std::sqrt(5.25 - 2.0);
  EXPECT_NEAR(ph.Mom_Stats.Rms, 4.0 - size, 1e-5);
  const double w = 1.0 / 0.01, r = 4.0 - size;
  const double g1 = (2.0 - 0.5) / size;  // (G M)_1 / |M|
  EXPECT_NEAR(f.vx[0], w * r * g1, 1e-2);
  EXPECT_NEAR(f.A(1, 1), w * g1 * g1, 1e-2);
  ph.Jbt = 0;
  at.N_type = 3;
  f.rjac.assign(9, 0.0f), f.vx.assign(3, 0.0f);
  R::Apply_Soft_Constraints(f.m, 1.0f, f.eq(), nullptr);
  EXPECT_NEAR(ph.Mom_Stats.Rms, 2.0f, 1e-6);
  EXPECT_NEAR(f.vx[0], w * 2.0, 1e-3);
  EXPECT_NEAR(f.A(1, 1), w, 1e-3);
  EXPECT_EQ(f.A(2, 2), 0.0f);
}

// Linear restraints: two terms on one parameter sum their coefficients on
// the diagonal; a term above n enters the value only; doubling C doubles
// the weights and the sum.
TEST(Restraints, LinearRestraints) {
  Fixture f(0, 2);
  f.m.Arrays.VALX = {0.0f, 1.5f, 2.0f};
  Run_Model::Linear_Restraint lr;
  lr.LR_Ident = "sumB";
  lr.LR_Ncoef = 3;
  lr.LR_Value = 10.0f, lr.LR_Sigma = 0.5f;
  lr.LR_Coef = {1.0f, 2.0f, 3.0f};
  lr.LR_Par = {1, 1, 2};
  f.m.NLI = 1;
  f.m.Linear_Restraints = {lr};
  R::Apply_Linear_Restraints(f.m, 1.0f, f.eq());
  const float calc = 1.5f + 3.0f + 6.0f, W = 4.0f, d = 10.0f - calc;
  EXPECT_FLOAT_EQ(f.m.Linear_Restraints[0].LR_Calc, calc);
  EXPECT_FLOAT_EQ(f.m.Restraint_Sum, W * d * d);
  EXPECT_FLOAT_EQ(f.A(1, 1), W * 9.0f);
  EXPECT_FLOAT_EQ(f.A(1, 2), W * 9.0f);
  EXPECT_FLOAT_EQ(f.A(2, 2), W * 9.0f);
  EXPECT_EQ(f.A(2, 1), 0.0f);  // upper triangle only
  EXPECT_FLOAT_EQ(f.vx[0], W * d * 3.0f);
  EXPECT_FLOAT_EQ(f.vx[1], W * d * 3.0f);
  // A term beyond the refined parameters (and beyond VALX): value only.
  f.m.Linear_Restraints[0].LR_Par = {1, 1, 7};
  f.rjac.assign(4, 0.0f), f.vx.assign(2, 0.0f);
  R::Apply_Linear_Restraints(f.m, 2.0f, f.eq());
  EXPECT_FLOAT_EQ(f.m.Linear_Restraints[0].LR_Calc, 4.5f);
  EXPECT_FLOAT_EQ(f.m.Restraint_Sum, 2.0f * W * 5.5f * 5.5f);
  EXPECT_EQ(f.A(2, 2), 0.0f);
  EXPECT_FLOAT_EQ(f.A(1, 1), 2.0f * W * 9.0f);
}
