/*
 * Checks the symmetric eigenvalue solver, the failure report of the matrix inverse, and the
 * solvers for integer systems in one to three variables. A system's solution comes back in
 * parametric form: variable k equals ts[k] + x[k] * (variable number ip[k]), counting from 1, and
 * ip[k] = 0 means that no parameter is involved. For an inconsistent system ts is zero, x is one
 * and ip is zero. Error flag and message are globals that describe the latest call, so they are
 * read before the next one.
 */
#include <gtest/gtest.h>

#include "lib/maths/math3d/math_3d.h"

using namespace TELK_Math_3D;

using V = std::array<float, 3>;
using M = std::array<V, 3>;

TEST(Math3DEigen, JacobiCases) {
  std::array<float, 3> e;
  M v;
  // The matrix is already diagonal: the eigenvalues keep their diagonal places, unsorted, and the
  // vectors stay the identity.
  Matrix_DiagEigen({{{3, 0, 0}, {0, 1, 0}, {0, 0, 2}}}, e, v);
  EXPECT_FALSE(Err_Math3D);
  EXPECT_EQ(e, (std::array<float, 3>{3, 1, 2}));
  EXPECT_EQ(v, (M{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  Matrix_DiagEigen({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, e, v);
  EXPECT_FALSE(Err_Math3D);
  for (float x : e) EXPECT_FLOAT_EQ(x, 1.0f);
  EXPECT_NE(v, (M{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));  // the 45-degree steps are taken
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0;
      // Eigenvectors are the columns of v, so this sums over rows; the result must be the
      // identity, which shows that the rotations kept v orthonormal.
      for (int k = 0; k < 3; ++k) s += v[k][i] * v[k][j];
      EXPECT_NEAR(s, i == j ? 1.0f : 0.0f, 1e-6f);
    }
  // only the upper triangle is read
  Matrix_DiagEigen({{{2, 1, 0}, {99, 2, 0}, {-7, 5, 3}}}, e, v);
  // With 99, -7 and 5 ignored, the matrix is a block {2, 1; 1, 2} with eigenvalues 1 and 3, plus a
  // lone 3. Sorting is needed because the solver does not promise an order.
  std::array<float, 3> s = e;
  std::sort(s.begin(), s.end());
  EXPECT_NEAR(s[0], 1.0f, 1e-6f);
  EXPECT_NEAR(s[1], 3.0f, 1e-6f);
  EXPECT_NEAR(s[2], 3.0f, 1e-6f);
  // the zero matrix converges at once
  Matrix_DiagEigen(M{}, e, v);
  EXPECT_FALSE(Err_Math3D);
  EXPECT_EQ(e, (std::array<float, 3>{0, 0, 0}));
}

TEST(Math3DEigen, MatrixInverseReportsSingular) {
  M b;
  // Starts at a value that neither outcome uses, so both results below have to be written by the
  // call.
  int ifail = -1;
  // Two equal rows make the determinant zero.
  Matrix_Inverse({{{1, 2, 3}, {1, 2, 3}, {0, 1, 4}}}, b, ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_TRUE(Err_Math3D);
  EXPECT_EQ(Err_Math3D_Message, "Singular Matrix: inversion imposible");
  // the adjugate is left
  EXPECT_FLOAT_EQ(b[0][0], 2 * 4 - 3 * 1);
  // This cofactor is 2*3 - 3*2 = 0, taken from the first two rows.
  EXPECT_FLOAT_EQ(b[0][2], 0);
  // A call that succeeds after a failed one must clear the flag again.
  Matrix_Inverse({{{2, 0, 0}, {0, 4, 0}, {0, 0, 0.5f}}}, b, ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_FALSE(Err_Math3D);
  EXPECT_FLOAT_EQ(b[1][1], 0.25f);
  EXPECT_FLOAT_EQ(b[2][2], 2.0f);
}

namespace {
// Snapshot of one solver call, with the message copied out of the global before a later call
// replaces it.
struct Sol3 {
  V ts, x;
  std::array<int, 3> ip;
  std::string msg;
};
// Compares ts and x within 1e-6, indices and message exactly; the label tells which case failed.
void expect(const Sol3& got, const Sol3& want, const std::string& what) {
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(got.ts[k], want.ts[k], 1e-6f) << what << " ts " << k;
    EXPECT_NEAR(got.x[k], want.x[k], 1e-6f) << what << " x " << k;
    EXPECT_EQ(got.ip[k], want.ip[k]) << what << " ip " << k;
  }
  EXPECT_EQ(got.msg, want.msg) << what;
}
}  // namespace

TEST(Math3DSystems, OneAndTwoVariables) {
  std::array<float, 2> ts, x;
  std::array<int, 2> ip;
  struct Case { std::array<int, 2> w; float t; std::array<float, 2> ts, x; std::array<int, 2> ip; const char* msg; };
  // In the third row 2x - 4y = 2 keeps x as parameter and gives y = -0.5 + 0.5x, so both indices
  // are 1. In the fourth, 1e-6 is small enough to count as zero, so 0 = t holds and each variable
  // is its own parameter; with t = 1 the same coefficients have no solution.
  const Case cases[] = {
      {{2, 0}, 1, {0.5f, 0}, {0, 1}, {0, 2}, ""},
      {{0, 4}, 1, {0, 0.25f}, {1, 0}, {1, 0}, ""},
      {{2, -4}, 2, {0, -0.5f}, {1, 0.5f}, {1, 1}, ""},
      {{0, 0}, 1e-6f, {0, 0}, {1, 1}, {1, 2}, ""},
      {{0, 0}, 1, {0, 0}, {1, 1}, {0, 0}, "Inconsistent solution (1x2)"},
  };
  for (const Case& c : cases) {
    Resolv_Sist_1x2(c.w, c.t, ts, x, ip);
    EXPECT_EQ(ts, c.ts);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(ip, c.ip);
    EXPECT_EQ(Err_Math3D_Message, c.msg);
  }
  struct Case2 { std::array<std::array<int, 2>, 2> w; std::array<float, 2> t; std::array<float, 2> ts, x; std::array<int, 2> ip; const char* msg; };
  // The first system, x + y = 3 and x - y = 1, has the single solution (2, 1), so x and ip are
  // zero.
  const Case2 cases2[] = {
      {{{{1, 1}, {1, -1}}}, {3, 1}, {2, 1}, {0, 0}, {0, 0}, ""},
      {{{{0, 0}, {0, 0}}}, {0, 1e-5f}, {0, 0}, {1, 1}, {1, 2}, ""},
      {{{{0, 0}, {0, 0}}}, {0, 1}, {0, 0}, {1, 1}, {0, 0}, "Inconsistent solution (2x2)"},
      {{{{0, 0}, {3, 0}}}, {7, 6}, {2, 0}, {0, 1}, {0, 2}, ""},  // zero row: its right side not examined
      {{{{0, 2}, {0, 3}}}, {4, 9}, {0, 2}, {1, 0}, {1, 0}, ""},  // zero column: the first row decides
      {{{{1, 2}, {2, 4}}}, {1, 5}, {0, 0.5f}, {1, -0.5f}, {1, 1}, ""},  // proportional: first row
  };
  for (const Case2& c : cases2) {
    Resolv_Sist_2x2(c.w, c.t, ts, x, ip);
    EXPECT_EQ(ts, c.ts);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(ip, c.ip);
    EXPECT_EQ(Err_Math3D_Message, c.msg);
  }
}

TEST(Math3DSystems, ThreeVariables) {
  Sol3 s;
  // The three lambdas fill the shared s and return a copy of it, so the value handed to expect()
  // does not change with later calls.
  auto run13 = [&](std::array<int, 3> w, float t) {
    Resolv_Sist_1x3(w, t, s.ts, s.x, s.ip);
    s.msg = Err_Math3D_Message;
    return s;
  };
  auto run23 = [&](std::array<std::array<int, 3>, 2> w, std::array<float, 2> t) {
    Resolv_Sist_2x3(w, t, s.ts, s.x, s.ip);
    s.msg = Err_Math3D_Message;
    return s;
  };
  auto run33 = [&](std::array<std::array<int, 3>, 3> w, V t) {
    Resolv_Sist_3x3(w, t, s.ts, s.x, s.ip);
    s.msg = Err_Math3D_Message;
    return s;
  };
  // Together with a zero ts, these two are what a failed call leaves.
  const V one{1, 1, 1};
  const std::array<int, 3> none{0, 0, 0};
  // x + y = 1 with z free is a plane: y = 1 - x, and the two parameters are x and z.
  expect(run13({1, 1, 0}, 1), {{0, 1, 0}, {1, -1, 1}, {1, 1, 3}, ""}, "1x3 one zero");
  expect(run13({0, 4, 0}, 2), {{0, 0.5f, 0}, {1, 0, 1}, {1, 0, 3}, ""}, "1x3 two zeros");
  // A plane needs two parameters, but each variable here can refer to one, so an equation with
  // three nonzero coefficients is reported as an error although it has solutions.
  expect(run13({1, 2, 3}, 1), {{0, 0, 0}, one, none, "Inconsistent case ax+by+cz=t (1x3)"}, "1x3 none");
  expect(run13({0, 0, 0}, 1), {{0, 0, 0}, one, none, "Inconsistent solution (1 x 3)"}, "1x3 zero");
  expect(run13({0, 0, 0}, 0), {{0, 0, 0}, one, {1, 2, 3}, ""}, "1x3 zero consistent");
  // Subtracting the first row from the second leaves x + z = 0, so z = -x and y = 1 - 2z = 1 + 2x.
  expect(run23({{{0, 1, 2}, {1, 1, 3}}}, {1, 1}), {{0, 1, 0}, {1, 2, -1}, {1, 1, 1}, ""}, "2x3 line");
  expect(run23({{{0, 0, 0}, {0, 0, 0}}}, {0, 1}), {{0, 0, 0}, one, none, "Inconsistent solution in (2x3)"}, "2x3 zero");
  expect(run23({{{0, 2, 0}, {0, 0, 0}}}, {1, 0}), {{0, 0.5f, 0}, {1, 0, 1}, {1, 0, 3}, ""}, "2x3 two zero columns");
  expect(run23({{{1, 0, 0}, {0, 0, 2}}}, {3, 4}), {{3, 0, 2}, {0, 1, 0}, {0, 2, 0}, ""}, "2x3 one zero column");
  // The first row fixes z = 2, which turns the second into x + y = 1.
  expect(run23({{{0, 0, 2}, {1, 1, 1}}}, {4, 3}), {{0, 1, 2}, {1, -1, 0}, {1, 1, 0}, ""}, "2x3 A with two zeros");
  // both rows with one zero: the eliminated variable is the shared one, and
  // the parameter is the lowest-index moving variable
  expect(run23({{{1, 1, 0}, {1, 0, 1}}}, {1, 2}), {{0, 1, 2}, {1, -1, -1}, {1, 1, 1}, ""}, "2x3 shared");
  // Taking twice the first row from the second gives x + z = 0; then z = -x and y = 1 - z = 1 + x.
  expect(run23({{{0, 1, 1}, {1, 2, 3}}}, {1, 2}), {{0, 1, 0}, {1, 1, -1}, {1, 1, 1}, ""}, "2x3 reparameterised");
  expect(run33({{{-2, 0, 0}, {0, -2, 0}, {0, 0, 0}}}, {-1, 0, 0}), {{0.5f, 0, 0}, {0, 0, 1}, {0, 0, 3}, ""}, "two-fold");
  // The line x = y = z. Its ts and x equal those of a failure, so ip and the message tell the two
  // apart.
  expect(run33({{{-1, 0, 1}, {1, -1, 0}, {0, 1, -1}}}, {0, 0, 0}), {{0, 0, 0}, one, {1, 1, 1}, ""}, "three-fold");
  // 2e-5 is just above the default tolerance of 1e-5, so the last row, 0 = t, is rejected.
  expect(run33({{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {0, 0, 2e-5f}),
         {{0, 0, 0}, one, none, "Inconsistent system (3 x 3)"}, "zero matrix");
  // The three rows say the same thing, so the system comes down to x + 2y + 3z = 1 and ends in the
  // one-row error.
  expect(run33({{{1, 2, 3}, {2, 4, 6}, {-1, -2, -3}}}, {1, 2, -1}),
         {{0, 0, 0}, one, none, "Inconsistent case ax+by+cz=t (1x3)"}, "multiples of a full row");
  expect(run33({{{2, 0, 0}, {0, 1, 0}, {0, 0, 4}}}, {1, 3, 2}), {{0.5f, 3, 0.5f}, {0, 0, 0}, none, ""}, "unique");
  expect(run33({{{0, 0, 0}, {0, 2, 0}, {0, 0, 0}}}, {0, 1, 0}), {{0, 0.5f, 0}, {1, 0, 1}, {1, 0, 3}, ""}, "one row");
  // The second row is twice the first, which leaves x + 2z = 1 and y = 5, so z = 0.5 - 0.5x.
  expect(run33({{{1, 0, 2}, {2, 0, 4}, {0, 1, 0}}}, {1, 2, 5}), {{0, 5, 0.5f}, {1, 0, -0.5f}, {1, 0, 1}, ""}, "merged rows");
}
