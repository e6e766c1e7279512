/*
 * Exercises index sorts, string sorting, swaps, cubic splines, smoothing, traces, stable sorting
 * by key and points along a line. Index results are 1-based, so the checks subtract one before
 * using them as C++ subscripts. The spline tests run in two stages: second derivatives are
 * computed for a table first, then passed with that same table to the interpolation or
 * first-derivative call. Several outputs are filled with odd values beforehand so that a call
 * which writes nothing would be noticed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "lib/maths/general/math_general.h"

using namespace TELK_Math_General;
using VI = std::vector<int>;
using VR = std::vector<float>;

TEST(MathGenSort, IndexSortSmallAndEmpty) {
  VI ix{7, 7};
  Err_MathGen = true;
  // With n = 0 the index vector stays untouched, yet the error flag set above is still cleared.
  Sort_I(VI{5, 4}, 0, ix);
  EXPECT_FALSE(Err_MathGen);
  EXPECT_EQ(ix, (VI{7, 7}));
  Sort_I(VI{5}, 1, ix);
  EXPECT_EQ(ix[0], 1);
  Sort_I(VI{3, 1, 3, 2}, 4, ix);
  // The smallest key, 1, is at position 2 and the 2 at position 4; the equal 3s at positions 1 and
  // 3 keep their input order.
  EXPECT_EQ(ix, (VI{2, 4, 1, 3}));
  VI r;
  Sort_R(VR{0.5f, -1.0f, 0.5f}, 3, r);
  EXPECT_EQ(r, (VI{2, 1, 3}));
}

TEST(MathGenSort, IndexSortLargeInputs) {
  const int n = 5000;
  // Four key patterns: ascending, descending, pseudo-random and three repeating values. The first
  // two are the usual bad cases for a quicksort, the last is full of ties.
  std::vector<VI> inputs(4, VI(n));
  std::iota(inputs[0].begin(), inputs[0].end(), 0);
  std::iota(inputs[1].rbegin(), inputs[1].rend(), 0);
  unsigned s = 7;
  // Unsigned arithmetic wraps by definition, so the sequence is the same on each run. The shift
  // keeps 12 bits, at most 4096 distinct values for 5000 keys, which guarantees duplicates.
  for (int& x : inputs[2]) x = static_cast<int>((s = s * 1664525u + 1013904223u) >> 20);
  for (int i = 0; i < n; ++i) inputs[3][i] = i % 3;
  for (const VI& keys : inputs) {
    VI ix;
    Sort_I(keys, n, ix);
    EXPECT_FALSE(Err_MathGen);
    VI seen = ix;
    std::sort(seen.begin(), seen.end());
    VI all(n);
    std::iota(all.begin(), all.end(), 1);
    // The index must be a permutation of 1..n. Without this, an index that repeats one position n
    // times would pass the order check below.
    ASSERT_EQ(seen, all);
    for (int p = 1; p < n; ++p) ASSERT_LE(keys[ix[p - 1] - 1], keys[ix[p] - 1]);
  }
  VR keys(n);
  for (int i = 0; i < n; ++i) keys[i] = std::sin(static_cast<float>(i));
  VI ix;
  Sort_R(keys, n, ix);
  for (int p = 1; p < n; ++p) ASSERT_LE(keys[ix[p - 1] - 1], keys[ix[p] - 1]);
}

TEST(MathGenSort, Strings) {
  std::vector<std::string> one{"abc"};
  Sort_Strings(one);
  EXPECT_EQ(one[0], "abc");
  std::vector<std::string> s{"pear ", "apple", "Zed  ", "apple", "\xe9t\xe9  ", "fig  "};
  Sort_Strings(s);
  // Comparison is by unsigned byte: capitals precede small letters, and the byte 0xE9 follows
  // plain ASCII. Trailing blanks are kept in the strings.
  EXPECT_EQ(s, (std::vector<std::string>{"Zed  ", "apple", "apple", "fig  ", "pear ", "\xe9t\xe9  "}));
  // Trailing blanks do not decide.
  std::vector<std::string> t{"ab  ", "ab", "a"};
  Sort_Strings(t);
  // The other two entries differ by blanks alone and compare equal, so their mutual order is not
  // checked.
  EXPECT_EQ(t[0], "a");
  // Ordered and reversed input (the worst cases of the first-element pivot).
  std::vector<std::string> big(4000);
  for (std::size_t i = 0; i < big.size(); ++i) {
    char buf[16];
    // Zero padding to eight digits makes text order equal numeric order, so the unsorted vector
    // already is the expected result.
    std::snprintf(buf, sizeof buf, "%08zu", i);
    big[i] = buf;
  }
  std::vector<std::string> expect = big;
  Sort_Strings(big);
  EXPECT_EQ(big, expect);
  std::reverse(big.begin(), big.end());
  Sort_Strings(big);
  EXPECT_EQ(big, expect);
  std::vector<std::string> p{"m", "z", "a", "q", "b"};
  int marker = 0;
  Partition(p, marker);
  // The marker is the 1-based start of the right-hand part. Staying within 2..5 keeps both parts
  // non-empty, so a recursive sort gets shorter pieces on both sides.
  ASSERT_GE(marker, 2);
  ASSERT_LE(marker, 5);
  for (int i = 0; i < marker - 1; ++i) EXPECT_LE(p[i], "m");
  for (int i = marker - 1; i < 5; ++i) EXPECT_GE(p[i], "m");
}

TEST(MathGenSort, Swaps) {
  VR a{1, 2, 3}, b{4, 5, 6};
  Masked_Swap_Rv(a, b, {false, false, false});
  EXPECT_EQ(a, (VR{1, 2, 3}));
  // Positions 1 and 3 are exchanged; position 2 stays in its own vector.
  Masked_Swap_Rv(a, b, {true, false, true});
  EXPECT_EQ(a, (VR{4, 2, 6}));
  EXPECT_EQ(b, (VR{1, 5, 3}));
  Swap_Rv(a, b);
  EXPECT_EQ(a, (VR{1, 5, 3}));
  Matrix<float> m{{1, 2}}, n{{3, 4}};
  Masked_Swap_Rm(m, n, Matrix<bool>{{false, true}});
  EXPECT_EQ(m, (Matrix<float>{{1, 4}}));
  Swap_Rm(m, n);
  EXPECT_EQ(m, (Matrix<float>{{3, 2}}));
  float x = 1, y = 2;
  Masked_Swap_R(x, y, false);
  EXPECT_EQ(x, 1);
  Masked_Swap_R(x, y, true);
  EXPECT_EQ(x, 2);
  int i = 1, j = 2;
  Swap_I(i, j);
  EXPECT_EQ(i, 2);
  Matrix<int> mi{{1}}, ni{{2}};
  Swap_Im(mi, ni);
  EXPECT_EQ(mi(0, 0), 2);
  std::vector<std::complex<float>> ca{{1, 1}}, cb{{2, 2}};
  Swap_Cv(ca, cb);
  EXPECT_EQ(ca[0], std::complex<float>(2, 2));
}

TEST(MathGenSpline, NaturalClampedAndChord) {
  VR y2;
  // An end slope of 1e31 asks for a natural end with zero second derivative. With unit spacing the
  // middle equation is (2/3) * y2 = -1 - 1, which gives -3.
  Spline(VR{0, 1, 2}, VR{0, 1, 0}, 3, 1e31f, 1e31f, y2);
  EXPECT_FLOAT_EQ(y2[0], 0.0f);
  EXPECT_FLOAT_EQ(y2[1], -3.0f);
  EXPECT_FLOAT_EQ(y2[2], 0.0f);
  Spline(VR{0, 1}, VR{1, 3}, 2, 1e31f, 1e31f, y2);
  EXPECT_EQ(y2[0], 0.0f);
  EXPECT_EQ(y2[1], 0.0f);
  float v;
  // With zero second derivatives the spline is a straight line: 1 + 2 * 0.25 = 1.5.
  Splint(VR{0, 1}, VR{1, 3}, y2, 2, 0.25f, v);
  EXPECT_FLOAT_EQ(v, 1.5f);
  // 1e30 itself is a slope.
  Spline(VR{0, 1, 2}, VR{0, 1, 0}, 3, 1e30f, 1e31f, y2);
  EXPECT_NE(y2[0], 0.0f);
  const VR x{0, 1, 2.5f, 4}, line{1, 3, 6, 9};
  // The points lie on a line of slope 2 with uneven spacing, so the curvature must vanish whatever
  // the step widths.
  Second_Derivative(x, line, 4, y2);
  for (float d : y2) EXPECT_NEAR(d, 0.0f, 1e-5);
  Second_Derivative(VR{0, 2}, VR{1, 5}, 2, y2);
  EXPECT_EQ(y2[0], 0.0f);
  EXPECT_EQ(y2[1], 0.0f);
  VR d1;
  // Computed again because the two-point call above replaced y2, and First_Derivative needs the
  // values that belong to this table.
  Second_Derivative(x, line, 4, y2);
  First_Derivative(x, line, 4, y2, d1);
  for (float d : d1) EXPECT_NEAR(d, 2.0f, 1e-4);
}

TEST(MathGenSpline, SplintTableAndExtrapolation) {
  const VR x{0, 1, 2, 3}, y{0, 1, 8, 27};
  VR y2;
  Spline(x, y, 4, 0.0f, 27.0f, y2);  // clamped to the slopes of t^3
  float v;
  for (int k = 0; k < 4; ++k) {
    Splint(x, y, y2, 4, x[k], v);
    EXPECT_FLOAT_EQ(v, y[k]);
  }
  // A spline clamped to the true end slopes reproduces a cubic, so the value is near 1.5^3 =
  // 3.375.
  Splint(x, y, y2, 4, 1.5f, v);
  EXPECT_NEAR(v, 3.375f, 0.05f);
  // Outside the table the end cubics go on.
  float below, above;
  // Continuing t^3 gives about -0.125 here and 42.875 at 3.5; holding the end values would give 0
  // and 27 and fail the strict comparisons.
  Splint(x, y, y2, 4, -0.5f, below);
  Splint(x, y, y2, 4, 3.5f, above);
  EXPECT_LT(below, 0.0f);
  EXPECT_GT(above, 27.0f);
}

TEST(MathGenSpline, FewPointsAreGuarded) {
  VR y2{9};
  Spline(VR{1}, VR{2}, 1, 0.0f, 0.0f, y2);
  EXPECT_EQ(y2[0], 0.0f);
  VR none;
  Spline(VR{}, VR{}, 0, 0.0f, 0.0f, none);
  EXPECT_TRUE(none.empty());
  Second_Derivative(VR{1, 2}, VR{2, 3}, 5, y2);  // n cut to the table
  EXPECT_EQ(y2.size(), 2u);
  float v = -1;
  // A single-point table returns its one value for any x, and an empty table returns 0.
  Splint(VR{1}, VR{2}, VR{0}, 1, 7.0f, v);
  EXPECT_EQ(v, 2.0f);
  Splint(VR{}, VR{}, VR{}, 0, 7.0f, v);
  EXPECT_EQ(v, 0.0f);
  VR d1;
  First_Derivative(VR{1}, VR{2}, 1, VR{0}, d1);
  EXPECT_EQ(d1, (VR{0}));
}

TEST(MathGenSmoothing, FilterAndShortVectors) {
  VR v(20, 0.0f);
  v[9] = 1.0f;
  VR out;
  SmoothingVec(v, 20, 1, out);
  EXPECT_EQ(v[9], 1.0f);  // input kept
  // A unit impulse exposes the weights: 10, 5 and 1 for neighbours at distance one, two and three,
  // on both sides, over their sum 32. The point itself has no weight, hence out[9] is 0.
  EXPECT_FLOAT_EQ(out[8], 10.0f / 32);
  EXPECT_FLOAT_EQ(out[10], 10.0f / 32);
  EXPECT_FLOAT_EQ(out[7], 5.0f / 32);
  EXPECT_FLOAT_EQ(out[11], 5.0f / 32);
  EXPECT_FLOAT_EQ(out[6], 1.0f / 32);
  EXPECT_FLOAT_EQ(out[12], 1.0f / 32);
  EXPECT_EQ(out[9], 0.0f);
  // Six points: end formulas only.
  VR six{1, 2, 3, 4, 5, 6};
  SmoothingVec(six, 6, 1);
  // Near an end the divisor is the sum of the weights that still have a neighbour: 10+5+1 = 16 for
  // the first point, 26 for the second and 31 for the third.
  EXPECT_FLOAT_EQ(six[0], (10 * 2 + 5 * 3 + 4) / 16.0f);
  EXPECT_FLOAT_EQ(six[1], (10 * (1 + 3) + 5 * 4 + 5) / 26.0f);
  EXPECT_FLOAT_EQ(six[2], (10 * (2 + 4) + 5 * (1 + 5) + 6) / 31.0f);
  EXPECT_FLOAT_EQ(six[3], (10 * (3 + 5) + 5 * (2 + 6) + 1) / 31.0f);
  EXPECT_FLOAT_EQ(six[5], (10 * 5 + 5 * 4 + 3) / 16.0f);
  VR c(9, 2.5f);
  SmoothingVec(c, 9, 5);
  for (float x : c) EXPECT_FLOAT_EQ(x, 2.5f);
  // Fewer than six points stay inside the vector, a constant stays constant.
  for (int n = 1; n < 6; ++n) {
    VR k(static_cast<std::size_t>(n), 4.0f);
    SmoothingVec(k, n, 3);
    for (float x : k) EXPECT_FLOAT_EQ(x, 4.0f) << n;
  }
  VR two{0, 1};
  SmoothingVec(two, 2, 1);
  // Either point has just the other as neighbour, so one pass exchanges the values.
  EXPECT_EQ(two, (VR{1, 0}));
  VR keep{1, 2, 3};
  SmoothingVec(keep, 3, 0);
  EXPECT_EQ(keep, (VR{1, 2, 3}));
}

TEST(MathGenTrace, Shapes) {
  // A non-square matrix is summed along its shorter diagonal: 1 + 5 here, 1 + 4 in the next line.
  EXPECT_EQ(Trace_R(Matrix<float>{{1, 2, 3}, {4, 5, 6}}), 6.0f);
  EXPECT_EQ(Trace_I(Matrix<int>{{1, 2}, {3, 4}, {5, 6}}), 5);
  EXPECT_EQ(Trace_C(Matrix<std::complex<float>>{{{1, 1}, {0, 0}}, {{0, 0}, {2, -3}}}), std::complex<float>(3, -2));
  EXPECT_EQ(Trace_R(Matrix<float>{}), 0.0f);
  EXPECT_EQ(Trace_I(std::array<std::array<int, 3>, 3>{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}), 1);
}

TEST(MathGenInSort, StableCounting) {
  const VI key{3, 1, 3, 2};
  VI q;
  In_Sort(key, 4, VI{1, 2, 3, 4}, q);
  EXPECT_EQ(q, (VI{2, 4, 1, 3}));
  // The third argument is a prior order of element numbers, and ties follow it: 3 now comes before
  // 1. Sorts by several keys can therefore be chained.
  In_Sort(key, 4, VI{3, 2, 1, 4}, q);
  EXPECT_EQ(q, (VI{2, 4, 3, 1}));
  VI q2;
  // With n = 2 the first two listed numbers, 3 and 2, take part; their keys are 3 and 1.
  In_Sort(key, 2, VI{3, 2, 1, 4}, q2);
  EXPECT_EQ(q2, (VI{2, 3}));
}

TEST(MathGenInSort, WideKeyRangeFallsBackToStableSort) {
  // The keys span 4e9, more than an int can hold, and a counting table of that width would be far
  // too large.
  const VI key{2000000000, -2000000000, 7, 2000000000, 7};
  VI q;
  In_Sort(key, 5, VI{1, 2, 3, 4, 5}, q);
  EXPECT_EQ(q, (VI{2, 3, 5, 1, 4}));
  In_Sort(key, 5, VI{4, 5, 1, 3, 2}, q);
  EXPECT_EQ(q, (VI{2, 5, 3, 4, 1}));
  // Numbers outside the key array go last.
  VI q3;
  In_Sort(VI{5, 1}, 3, VI{1, 9, 2}, q3);
  EXPECT_EQ(q3, (VI{2, 1, 9}));
}

TEST(MathGenPoints, Lines) {
  Matrix<float> xy;
  Points_In_Line2D({0, 0}, {3, 0}, 4, xy);
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(xy(0, k), static_cast<float>(k));
    EXPECT_EQ(xy(1, k), 0.0f);
  }
  Points_In_Line2D({3, 0}, {0, 0}, 4, xy);
  for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(xy(0, k), static_cast<float>(3 - k));
  Points_In_Line2D({1, 5}, {1, 1}, 3, xy);
  EXPECT_FLOAT_EQ(xy(1, 1), 3.0f);
  EXPECT_EQ(xy(0, 1), 1.0f);
  // The length is 5 and six points make five steps, so a step is 1 long and moves by (0.6, 0.8).
  Points_In_Line2D({0, 0}, {3, 4}, 6, xy);
  for (int k = 0; k < 6; ++k) {
    EXPECT_NEAR(xy(0, k), 0.6f * k, 1e-5);
    EXPECT_NEAR(xy(1, k), 0.8f * k, 1e-5);
  }
  // The last point must equal the given end exactly, with no rounding left from the steps.
  EXPECT_EQ(xy(0, 5), 3.0f);
  EXPECT_EQ(xy(1, 5), 4.0f);
  Points_In_Line2D({3, 4}, {0, 0}, 6, xy);
  EXPECT_NEAR(xy(0, 1), 2.4f, 1e-5);
  EXPECT_NEAR(xy(1, 1), 3.2f, 1e-5);
  Matrix<float> z(2, 3, 9.0f);
  // One point, or ends closer than the tolerance as in the next call, defines no line: the matrix
  // keeps its shape and is zeroed.
  Points_In_Line2D({0, 0}, {3, 4}, 1, z);
  EXPECT_EQ(z, Matrix<float>(2, 3, 0.0f));
  Points_In_Line2D({1, 1}, {1.00005f, 1}, 3, z);
  EXPECT_EQ(z, Matrix<float>(2, 3, 0.0f));
  Points_In_Line2D({0, 0}, {3, 0.00005f}, 4, xy);
  // A y difference of 0.00005 counts as horizontal, so inner points keep the starting y while the
  // last still takes the exact end.
  EXPECT_EQ(xy(1, 2), 0.0f);
  EXPECT_EQ(xy(1, 3), 0.00005f);
}
