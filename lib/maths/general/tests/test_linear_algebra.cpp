/*
 * Checks the eigenvalue, LU, singular-value, rank and linear-dependence routines on small matrices
 * whose answers can be worked out by hand. Exact comparisons pin sign, order and storage
 * conventions, while tolerances cover results that involve rounding. Failures are observed through
 * the shared Err_MathGen flag and its message, so each check must come right after the call it
 * concerns. Many arguments start with odd values such as 7 or 9 to show whether a routine
 * overwrites them or leaves them alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lib/maths/general/math_general.h"

using namespace TELK_Math_General;
using C = std::complex<float>;

TEST(MathGenEigen, OrderOne) {
  std::vector<float> e(3, 9.0f);
  Matrix<float> v;
  Diagonalize_SYMM(Matrix<float>{{2.5f}}, 1, e, v);
  EXPECT_EQ(e, (std::vector<float>{2.5f, 0, 0}));  // beyond n cleared
  EXPECT_EQ(v(0, 0), 1.0f);
  std::vector<float> eh;
  Matrix<C> vh;
  Diagonalize_HERM(Matrix<C>{{C(3.0f, 0.0f)}}, 1, eh, vh);
  EXPECT_EQ(eh[0], 3.0f);
  // An eigenvector is fixed only up to a phase, and the Hermitian routine yields i here where the
  // symmetric one yields 1.
  EXPECT_EQ(vh(0, 0), C(0.0f, 1.0f));
}

TEST(MathGenEigen, DiagonalAndRepeated) {
  std::vector<float> e;
  Matrix<float> v;
  Diagonalize_SYMM(Matrix<float>{{1, 0, 0}, {0, 3, 0}, {0, 0, 2}}, 3, e, v);
  EXPECT_EQ(e, (std::vector<float>{3, 2, 1}));
  // Eigenvalues come in descending order and the eigenvectors are the columns of v. The value 3
  // sits at index 1 of the input, so the first column is (0, 1, 0).
  EXPECT_EQ(v, (Matrix<float>{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}));
  // Equal values: the highest index comes first.
  Matrix<float> v2;
  Diagonalize_SYMM(Matrix<float>{{2, 0}, {0, 2}}, 2, e, v2);
  EXPECT_EQ(v2, (Matrix<float>{{0, 1}, {1, 0}}));
  EXPECT_FALSE(Err_MathGen);
}

// The eigenvalues of a real symmetric matrix must not depend on whether it is passed as real or
// complex. Only values are compared, since eigenvectors may differ by a phase.
TEST(MathGenEigen, HermitianWithZeroImaginaryPartMatchesSymmetric) {
  const Matrix<float> a{{4, 1, 0.5f}, {1, 3, -1}, {0.5f, -1, 2}};
  Matrix<C> ac(3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) ac(i, j) = a(i, j);
  std::vector<float> es, eh;
  Diagonalize_SYMM(a, 3, es);
  Diagonalize_HERM(ac, 3, eh);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(es[i], eh[i], 1e-5);
}

TEST(MathGenEigen, DimensionError) {
  std::vector<float> e(4, 7.0f);
  Matrix<float> v(1, 1, 5.0f);
  // n = 3 exceeds the 2x2 matrix. The call clears all four old entries of e but leaves v as it
  // was.
  Diagonalize_SYMM(Matrix<float>(2, 2), 3, e, v);
  EXPECT_TRUE(Err_MathGen);
  EXPECT_EQ(Err_MathGen_Message, " Diagonalize_SYMM: Error in dimension of input matrix: A(m,m) with m < n ");
  EXPECT_EQ(e, std::vector<float>(4, 0.0f));
  EXPECT_EQ(v(0, 0), 5.0f);
  // A 3x2 matrix has enough rows but too few columns, and gets the same message.
  Diagonalize_HERM(Matrix<C>(3, 2), 3, e);
  EXPECT_EQ(Err_MathGen_Message, " Diagonalize_HERM: Error in dimension of input matrix: A(m,m) with m < n ");
}

// Runs the stages behind the symmetric solver one by one. The test matrix has the eigenvalues 2 +
// sqrt(2), 2 and 2 - sqrt(2).
TEST(MathGenEigen, StepsAndSort) {
  Matrix<float> a{{2, 1, 0}, {1, 2, 1}, {0, 1, 2}};
  std::vector<float> d, e;
  Tred2(a, 3, d, e);
  // Needs a as Tred2 left it, and turns it into the eigenvectors of the original matrix.
  TQLI2(d, e, 3, a);
  EXPECT_FALSE(Err_MathGen);
  Matrix<float> keep = a;
  std::vector<float> d2 = d;
  // With a last argument of 0 the matrix stays untouched; with 1, as below, the columns move along
  // with their values.
  Eigsrt(d2, keep, 3, 0);  // values only
  EXPECT_EQ(keep, a);
  Eigsrt(d, a, 3, 1);
  EXPECT_NEAR(d[0], 2 + std::sqrt(2.0f), 1e-5);
  EXPECT_NEAR(d[1], 2, 1e-5);
  EXPECT_NEAR(d[2], 2 - std::sqrt(2.0f), 1e-5);
  EXPECT_EQ(d, d2);
  EXPECT_NEAR(std::fabs(a(1, 1)), 0.0f, 1e-5);  // vector of 2: (1, 0, -1)/sqrt2
  Matrix<float> t{{5, 2}, {2, 1}};
  Tred1(t, 2, d, e);
  TQLI1(d, e, 2);
  // Trace 6 and determinant 1 give 3 +- sqrt(8). TQLI1 is not followed by a sort here, so the
  // larger value may be in either slot.
  EXPECT_NEAR(std::max(d[0], d[1]), 3 + 2 * std::sqrt(2.0f), 1e-5);
}

TEST(MathGenLU, IdentityAndPivots) {
  Matrix<float> a{{1, 0}, {0, 1}};
  float d;
  bool singular;
  std::vector<int> indx;
  Lu_Decomp(a, d, singular, indx);
  EXPECT_EQ(d, 1.0f);
  EXPECT_FALSE(singular);
  // The pivot indices are 1-based: without a swap each row names itself.
  EXPECT_EQ(indx, (std::vector<int>{1, 2}));
  Matrix<float> p{{0, 1}, {1, 0}};
  Lu_Decomp(p, d, singular, indx);
  // d carries the parity of the row swaps: one swap gives -1, which Determinant_R needs for the
  // right sign.
  EXPECT_EQ(d, -1.0f);
  EXPECT_EQ(indx[0], 2);
  float det;
  Determinant_R(Matrix<float>{{0, 1}, {1, 0}}, 2, det);
  EXPECT_FLOAT_EQ(det, -1.0f);
  Matrix<float> b;
  Invert_Matrix(Matrix<float>{{1, 0}, {0, 1}}, b, singular);
  EXPECT_FALSE(singular);
  EXPECT_EQ(b, (Matrix<float>{{1, 0}, {0, 1}}));
}

TEST(MathGenLU, SingularCases) {
  struct Case {
    // One matrix has a zero row, the other a row whose largest element is only 5e-8. Both must be
    // rejected before any elimination.
    Matrix<float> a;
  } cases[] = {{Matrix<float>{{1, 2}, {0, 0}}}, {Matrix<float>{{1, 2}, {1e-8f, 5e-8f}}}};
  for (const auto& c : cases) {
    Matrix<float> a = c.a;
    float d;
    bool singular;
    Lu_Decomp(a, d, singular);
    EXPECT_TRUE(singular);
    EXPECT_EQ(a, c.a);  // untouched after a tiny row scale
    Matrix<float> b;
    Invert_Matrix(c.a, b, singular);
    EXPECT_TRUE(singular);
    // For a singular input the result is a copy of the input, so callers must check the flag
    // before using b as an inverse.
    EXPECT_EQ(b, c.a);
    float det = 1;
    Determinant_R(c.a, 2, det);
    EXPECT_EQ(det, 0.0f);
  }
  // Dependent rows: the second pivot is replaced by 1e-7.
  Matrix<float> a{{1, 2}, {2, 4}};
  float d;
  bool singular;
  Lu_Decomp(a, d, singular);
  // Eliminating with either row leaves 0 as the second pivot, for example 2 - 0.5 * 4. The
  // replacement value is visible in a(1,1), and the flag is still raised.
  EXPECT_TRUE(singular);
  EXPECT_EQ(a(1, 1), 1e-7f);
  // Tiny but regular diagonal: the determinant test reports singular.
  Matrix<float> small(7, 7);
  // The product of the diagonal is (1e-6)^7 = 1e-42, below the smallest normal float, although
  // each element on its own is ordinary.
  for (int i = 0; i < 7; ++i) small(i, i) = 1e-6f;
  Matrix<float> b;
  std::vector<int> perm;
  Invert_Matrix(small, b, singular, perm);
  EXPECT_TRUE(singular);
  EXPECT_EQ(b, small);
  // The permutation is filled even though no inverse is produced.
  EXPECT_EQ(perm.size(), 7u);
}

TEST(MathGenLU, ComplexDeterminantAndBacksub) {
  float det;
  Determinant_C(Matrix<C>{{C(3, 4)}}, 1, det);
  // The result is the squared modulus of the determinant: 3*3 + 4*4 = 25. The next matrix has the
  // determinant 2*3 - 1*1 = 5, which gives 25 as well.
  EXPECT_NEAR(det, 25.0f, 1e-4);
  Determinant_C(Matrix<C>{{C(2, 0), C(1, 0)}, {C(1, 0), C(3, 0)}}, 2, det);
  EXPECT_NEAR(det, 25.0f, 1e-4);
  Matrix<float> a{{2, 1, 0}, {1, 3, 1}, {0, 1, 4}};
  float d;
  bool singular;
  std::vector<int> indx;
  Lu_Decomp(a, d, singular, indx);
  std::vector<float> b{0, 0, 9};  // leading zeros
  Lu_Backsub(a, indx, b);
  // Solution of [[2,1,0],[1,3,1],[0,1,4]] x = (0,0,9)
  EXPECT_NEAR(b[0], 0.5f, 1e-5);
  // Putting the solution back: 2*0.5 - 1 = 0, 0.5 - 3 + 2.5 = 0 and -1 + 4*2.5 = 9.
  EXPECT_NEAR(b[1], -1.0f, 1e-5);
  EXPECT_NEAR(b[2], 2.5f, 1e-5);
}

// All elements have magnitude 2, so every choice of pivot is a tie. With determinant -8 the
// inverse is {{0.25, 0.25}, {0.25, -0.25}}.
TEST(MathGenLU, MatinvTiesAndSingular) {
  Matrix<float> a{{2, 2}, {2, -2}};
  Matinv(a, 2);
  EXPECT_NEAR(a(0, 0), 0.25f, 1e-6);
  EXPECT_NEAR(a(0, 1), 0.25f, 1e-6);
  EXPECT_NEAR(a(1, 1), -0.25f, 1e-6);
  Matrix<float> s{{1, 2}, {2, 4}};
  Matinv(s, 2);
  // Matinv takes no singular flag; a singular input shows only as at least one infinite or NaN
  // element in the result.
  EXPECT_FALSE(std::isfinite(s(0, 0)) && std::isfinite(s(0, 1)) && std::isfinite(s(1, 0)) && std::isfinite(s(1, 1)));
}

TEST(MathGenSVD, SmallCases) {
  {
    Matrix<double> a{{5}};
    std::vector<double> w(1);
    Matrix<double> v(1, 1);
    SVDcmp_dp(a, w, v);
    EXPECT_EQ(w[0], 5.0);
    // The reflection of a positive column gives w = -5 and U = -1. Making w positive then flips v
    // to -1, and (-1) * 5 * (-1) = 5.
    EXPECT_EQ(a(0, 0), -1.0);
    EXPECT_EQ(v(0, 0), -1.0);
    a = Matrix<double>{{-5}};
    SVDcmp_dp(a, w, v);
    EXPECT_EQ(w[0], 5.0);
    EXPECT_EQ(a(0, 0), -1.0);
    // A negative element yields a positive w straight away, so v keeps its 1. w and v still held
    // the previous result and are simply overwritten.
    EXPECT_EQ(v(0, 0), 1.0);
  }
  {
    Matrix<double> a{{2, 0}, {0, -3}};
    std::vector<double> w(2);
    Matrix<double> v(2, 2);
    SVDcmp_dp(a, w, v);
    // The values stay in column order and are not sorted, so 2 comes before 3.
    EXPECT_EQ(w, (std::vector<double>{2, 3}));
    EXPECT_EQ(a, (Matrix<double>{{-1, 0}, {0, -1}}));
    EXPECT_EQ(v, (Matrix<double>{{-1, 0}, {0, 1}}));
  }
  {
    // Fewer rows than columns: one of the two singular values must be 0, and the value 5 lands in
    // the second slot. Its columns rebuild the input: -1 * 5 * (-0.6, -0.8) = (3, 4).
    Matrix<float> a{{3, 4}};
    std::vector<float> w(2);
    Matrix<float> v(2, 2);
    SVDcmp_sp(a, w, v);
    EXPECT_NEAR(w[0], 0.0f, 1e-6);
    EXPECT_NEAR(w[1], 5.0f, 1e-5);
    EXPECT_NEAR(a(0, 1), -1.0f, 1e-6);
    EXPECT_NEAR(v(0, 0), 0.8f, 1e-6);
    EXPECT_NEAR(v(1, 0), -0.6f, 1e-6);
    EXPECT_NEAR(v(0, 1), -0.6f, 1e-6);
    EXPECT_NEAR(v(1, 1), -0.8f, 1e-6);
  }
  {
    Matrix<double> a(3, 2);
    std::vector<double> w(2, 7);
    Matrix<double> v(2, 2, 7);
    SVDcmp_dp(a, w, v);
    EXPECT_EQ(w, (std::vector<double>{0, 0}));
    EXPECT_EQ(v, (Matrix<double>{{1, 0}, {0, 1}}));
    // No reflection is formed for a zero column, so U gets unit vectors rather than zeros and its
    // columns stay orthonormal.
    EXPECT_EQ(a, (Matrix<double>{{1, 0}, {0, 1}, {0, 0}}));
  }
  {
    // A matrix without rows is valid input: w and v are still filled and no error is raised.
    Matrix<double> a(0, 2);
    std::vector<double> w(2, 7);
    Matrix<double> v(2, 2);
    SVDcmp_dp(a, w, v);
    EXPECT_EQ(w, (std::vector<double>{0, 0}));
    EXPECT_EQ(v, (Matrix<double>{{1, 0}, {0, 1}}));
    EXPECT_FALSE(Err_MathGen);
  }
}

TEST(MathGenSVD, ShapeErrorAndHelpers) {
  Matrix<double> a{{1, 2}, {3, 4}};
  const Matrix<double> keep = a;
  // Three entries for two columns. The size check comes before any work, so a and w must be
  // unchanged afterwards.
  std::vector<double> w(3, 9);
  Matrix<double> v(2, 2, 9);
  SVDcmp_dp(a, w, v);
  EXPECT_TRUE(Err_MathGen);
  EXPECT_EQ(Err_MathGen_Message, " => Physical dimensions of arguments in SVDcmp_dp are not compatible ");
  EXPECT_EQ(a, keep);
  EXPECT_EQ(w, std::vector<double>(3, 9));
  Matrix<float> as(2, 2);
  std::vector<float> ws(2);
  // Here w fits and only v has the wrong shape.
  Matrix<float> vs(3, 3);
  SVDcmp_sp(as, ws, vs);
  EXPECT_EQ(Err_MathGen_Message, " => Physical dimensions of arguments in SVDcmp_sp are not compatible ");
  std::vector<double> w0;
  Matrix<double> a0(3, 0), v0;
  SVDcmp_dp(a0, w0, v0);
  // A matrix without columns returns early, but only after the error left by the previous call has
  // been cleared.
  EXPECT_FALSE(Err_MathGen);

  EXPECT_EQ(Pythag_dp(3, 4), 5.0);
  EXPECT_EQ(Pythag_dp(0, 0), 0.0);
  // Below the smallest normal double, about 2.2e-308. As the larger first argument it passes
  // through unchanged, while as the second it meets the cutoff and gives 0, so the function is not
  // symmetric here.
  const double sub = 1e-310;
  EXPECT_EQ(Pythag_dp(sub, 0), sub);
  EXPECT_EQ(Pythag_dp(0, sub), 0.0);
  EXPECT_EQ(Pythag_sp(-3, 4), 5.0f);
  EXPECT_EQ(Outerprod_sp(std::vector<float>{1, 2}, std::vector<float>{3, 4, 5}),
            (Matrix<float>{{3, 4, 5}, {6, 8, 10}}));
  EXPECT_EQ(Outerprod_dp(std::vector<double>{2}, std::vector<double>{-1}), (Matrix<double>{{-2}}));
}

TEST(MathGenRank, RankAndDependence) {
  int r = -1;
  Rank_dp(Matrix<double>{{1, 0}, {0, 1e-6}}, 1e-6, r);
  EXPECT_EQ(r, 1);  // a value equal to the tolerance does not count
  Rank_dp(Matrix<double>(3, 0), 1e-6, r);
  EXPECT_EQ(r, 0);
  // A stale flag is planted on purpose; the check after the next group of valid calls expects it
  // to be gone.
  Err_MathGen = true;
  Rank_sp(Matrix<float>{{1, 2}, {2, 4.5f}}, 1e-4f, r);
  // The rows are nearly proportional, but the determinant 1*4.5 - 2*2 = 0.5 puts both singular
  // values well above the tolerance.
  EXPECT_EQ(r, 2);

  const Matrix<float> b{{1, 0, 0}, {0, 1, 0}};
  bool dep = false;
  // The rows of b span the plane of the first two axes. (0, 0, 1) points out of it, while (1, 1,
  // 0) below is the sum of both rows.
  Linear_DependentR(std::vector<float>{0, 0, 1}, 3, b, 2, 3, dep);
  EXPECT_FALSE(dep);
  Linear_DependentR(std::vector<float>{1, 1, 0}, 3, b, 2, 3, dep);
  EXPECT_TRUE(dep);
  // Against the columns of the transpose.
  Linear_DependentI(std::vector<int>{0, 0, 1}, 3, Matrix<int>{{1, 0}, {0, 1}, {0, 0}}, 3, 2, dep);
  // The vector length 3 matches the row count, so the comparison is with the columns, and the
  // third axis is independent of both.
  EXPECT_FALSE(dep);
  // Square: more vectors than their dimension, dependent at once.
  Linear_DependentR(std::vector<float>{1, 2}, 2, Matrix<float>{{1, 0}, {0, 1}}, 2, 2, dep);
  EXPECT_TRUE(dep);
  EXPECT_FALSE(Err_MathGen);
  // Length 4 matches neither dimension of b, which has its own message, distinct from the one for
  // arguments smaller than their declared sizes.
  Linear_DependentR(std::vector<float>{1, 2, 3, 4}, 4, b, 2, 3, dep);
  EXPECT_TRUE(dep);
  EXPECT_EQ(Err_MathGen_Message, " Linear_DependentR: input dimension of vector incompatible with matrix");
  // Declares three rows although b has two. The integer case below instead passes a vector shorter
  // than its declared length.
  Linear_DependentR(std::vector<float>{1, 2, 3}, 3, b, 3, 3, dep);
  EXPECT_TRUE(dep);
  EXPECT_EQ(Err_MathGen_Message, " Linear_DependentR: Error in dimension of input matrix or vector");
  Linear_DependentI(std::vector<int>{1}, 3, Matrix<int>(2, 3), 2, 3, dep);
  EXPECT_EQ(Err_MathGen_Message, " Linear_DependentI: Error in dimension of input matrix or vector");

  const Matrix<C> bc{{C(1, 0)}, {C(0, 0)}};
  // (i, 0) is i times the column (1, 0), so dependence must be judged with complex factors, not
  // only real ones.
  Linear_DependentC(std::vector<C>{C(0, 1), C(0, 0)}, 2, bc, 2, 1, dep);
  EXPECT_TRUE(dep);
  EXPECT_FALSE(Err_MathGen);
  Linear_DependentC(std::vector<C>{C(0, 0), C(1, 0)}, 2, bc, 2, 1, dep);
  EXPECT_FALSE(dep);
  // Rows: (1, i) and (i, -1) = i (1, i) are dependent; (1, -i) is not.
  const Matrix<C> br{{C(1, 0), C(0, 1)}};
  Linear_DependentC(std::vector<C>{C(0, 1), C(-1, 0)}, 2, br, 1, 2, dep);
  EXPECT_TRUE(dep);
  Linear_DependentC(std::vector<C>{C(1, 0), C(0, -1)}, 2, br, 1, 2, dep);
  EXPECT_FALSE(dep);
  // Length 3 fits neither the single row nor the two columns.
  Linear_DependentC(std::vector<C>{C(1, 0), C(0, 0), C(0, 0)}, 3, br, 1, 2, dep);
  EXPECT_EQ(Err_MathGen_Message, " Linear_DependentC: input dimension of vector incompatible with matrix");
}

// The split test of the QL iteration must see a negligible sub-diagonal
// element on ordinary matrices (no false report of non-convergence).
TEST(MathGenEigen, ConvergesOnOrdinaryMatrices) {
  // A fixed seed makes every run use the same matrices. Unsigned arithmetic wraps around by
  // definition, so the generator gives the same sequence wherever unsigned has the same width.
  unsigned s = 12345u;
  auto next = [&s] {
    s = s * 1103515245u + 12345u;
    // The masked value runs from 0 to 65535, which maps to the range from -1 up to but not
    // including 1.
    return static_cast<float>((s >> 8) & 0xffff) / 32768.0f - 1.0f;
  };
  int flagged = 0;
  for (int rep = 0; rep < 100; ++rep) {
    // Orders cycle through 2 to 8.
    const int n = 2 + rep % 7;
    Matrix<float> a(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) a(i, j) = a(j, i) = next();
    std::vector<float> e;
    Matrix<float> v;
    Diagonalize_SYMM(a, n, e);
    // The flag adds 0 or 1. It is counted after each call, because the next call may reset it.
    flagged += Err_MathGen;
    Diagonalize_SYMM(a, n, e, v);
    flagged += Err_MathGen;
  }
  EXPECT_EQ(flagged, 0);
}

// A matrix that never converges (a NaN element) ends with the report after
// the sweep cap, and every eigenvalue slot is still filled.
TEST(MathGenEigen, SweepCapReported) {
  const Matrix<float> a{{1, NAN}, {NAN, 2}};
  std::vector<float> e;
  Diagonalize_SYMM(a, 2, e);
  EXPECT_TRUE(Err_MathGen);
  EXPECT_EQ(Err_MathGen_Message, " Too many iterations in TQLI1");
  EXPECT_EQ(e.size(), 2u);
  Matrix<float> v;
  Diagonalize_SYMM(a, 2, e, v);
  EXPECT_EQ(Err_MathGen_Message, " Too many iterations in TQLI2");
  // The NaN reaches the superdiagonal of the bidiagonal form, where it never passes as negligible.
  // The block therefore never splits and the iteration runs to its cap.
  Matrix<double> s{{1, NAN}, {0, 1}};
  std::vector<double> w(2);
  Matrix<double> vv(2, 2);
  SVDcmp_dp(s, w, vv);
  EXPECT_TRUE(Err_MathGen);
  EXPECT_EQ(Err_MathGen_Message, " => SVDcmp_dp: convergence not reached ! ");
}
