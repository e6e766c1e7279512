/*
 * Checks the random deviates by installing known seeds, drawing, and comparing with exact values,
 * hard bounds or sample means. The uniform stream, the error state and the constants saved by
 * first = true last for the whole process, so tests share them: most seed the stream at their
 * start, and those that look at Err_Random clear it or rely on a named earlier call. Statistical
 * tolerances are several standard errors wide, and the fixed seeds keep the outcome repeatable.
 * Where two routines should be equivalent, the stream is reset to the same seeds before each and
 * the results are compared.
 */
#include "lib/maths/random/random_deviates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>

using namespace TELK_Random_Deviates;

namespace {
// Varies only the first of the four seeds, so tests with different arguments start from different
// states.
void seed(int a) {
  const int s[4] = {a, 2, 3, 4};
  set_random_seeds(s);
}
}  // namespace

TEST(RandomUniform, OpenIntervalAndSeeding) {
  seed(7);
  float lo = 1, hi = 0;
  std::vector<float> first;
  for (int i = 0; i < 100000; ++i) {
    const float u = uniform_random();
    lo = std::min(lo, u);
    hi = std::max(hi, u);
    if (i < 10) first.push_back(u);
  }
  EXPECT_GT(lo, 0.0f);
  EXPECT_LT(hi, 1.0f);
  seed(7);
  // Exact equality is intended: the same seeds must replay the same values bit for bit.
  for (float v : first) EXPECT_EQ(uniform_random(), v);
  EXPECT_EQ(get_random_seeds(), (std::vector<int>{7, 2, 3, 4}));
  const int zeros[4] = {0, 0, 0, 0};
  set_random_seeds(zeros);  // all-zero seeds still give a working stream
  // A xoshiro state of four zero words would yield the same output forever, so two differing draws
  // show that the zero seeds were not used as the raw state.
  EXPECT_NE(uniform_random(), uniform_random());
}

TEST(RandomErrors, MessagesOfBadParameters) {
  struct Case { const char* what; void (*call)(); const char* message; };
  // The lambdas capture nothing, which lets them convert to plain function pointers. The value
  // 1e-39 is positive but below the smallest normal float, about 1.18e-38, so it tests a different
  // limit from a shape of 0.
  const Case cases[] = {
      {"gamma 0", [] { float f; random_gamma(0.0f, true, f); }, "Shape Parameter Value Must Be Positive"},
      {"large 1", [] { float f; random_gamma_large_shape(1.0f, true, f); }, "Impermissible Shape Parameter Value"},
      {"small 1", [] { float f; random_gamma_small_shape(1.0f, true, f); }, "Shape Parameter Value Outside Permitted Range"},
      {"small tiny", [] { float f; random_gamma_small_shape(1e-39f, true, f); }, "Shape Parameter Value Too Small"},
      {"chi 0", [] { float f; random_chi_square(0, true, f); }, "Shape Parameter Value Must Be Positive"},
      {"beta", [] { float f; random_beta(0.0f, 1.0f, true, f); }, "Impermissible Shape Parameter Value(s)"},
      {"t 0", [] { float f; random_Student_t(0, f); }, "Impermissible Degrees Of Freedom"},
      {"ig b 0", [] { float f; random_inverse_Gauss(1.0f, 0.0f, true, f); }, "Impermissible Distribution Parameter Values"},
      {"ig ratio", [] { float f; random_inverse_Gauss(1e20f, 1.0f, true, f); }, "The Ratio H:B Is Too Small"},
      {"vm 10", [] { float f; random_von_Mises(10.0f, true, f); }, "Error in argument k for random_von_Mises"},
      {"vm -1", [] { float f; random_von_Mises(-1.0f, true, f); }, "Error in argument k for random_von_Mises"},
      {"mvn 0", [] { float x[1]; int ier = 7; random_multivariate_normal(0, {}, {}, {}, true, x, ier); }, "Size Of Vector Is Non Positive"},
      {"nb p 1", [] { int k; random_negative_binomial(2.0f, 1.0f, k); }, "impermissible distribution parameter values"},
      {"nb sk large", [] { int k; random_negative_binomial(500.0f, 0.5f, k); }, " P Is Too Large For This Value Of Sk"},
  };
  for (const Case& c : cases) {
    // Clearing first keeps a message left by the previous case from satisfying this one.
    Init_Err_Random();
    c.call();
    EXPECT_TRUE(Err_Random) << c.what;
    EXPECT_EQ(Err_Random_Message, c.message) << c.what;
  }
  float f;
  // The last case of the table left the error state set, so a false flag after this call shows
  // that a successful call resets it.
  random_gamma(1.0f, false, f);  // s = 1: exponential, clears the state
  EXPECT_FALSE(Err_Random);
  EXPECT_GT(f, 0.0f);
  random_inverse_Gauss(0.0f, 1.0f, true, f);  // h = 0 is accepted
  EXPECT_FALSE(Err_Random);
  Init_Err_Random();
  EXPECT_TRUE(Err_Random_Message.empty());
}

// This relies on running in file order: the only earlier beta call is the rejected one in
// RandomErrors, so no valid beta constants are saved yet.
TEST(RandomSavedSets, FirstFalseBeforeAnySetUpActsAsFirst) {
  // Each method is called with first = false before it was ever set up, and
  // after a failed set-up: both must set up from the current parameters.
  seed(11);
  float f = -1;
  // Beta(1e6, 1e6) has a standard deviation of about 0.00035, so a tolerance of 0.01 fails only if
  // other parameters were used.
  random_beta(1e6f, 1e6f, false, f);  // never set up: mean 0.5, tiny spread
  EXPECT_NEAR(f, 0.5f, 0.01f);
  random_gamma(50.0f, false, f);
  // Gamma with shape 50 has a standard deviation of about 7.1, so the band is more than five
  // deviations wide.
  EXPECT_NEAR(f, 50.0f, 40.0f);
  random_gamma_small_shape(0.5f, false, f);
  EXPECT_GE(f, 0.0f);
  random_inverse_Gauss(-1.0f, 1.0f, true, f);      // a failed set-up
  random_inverse_Gauss(2.0f, 1000.0f, false, f);  // set up anew: concentrated near 1
  EXPECT_NEAR(f, 1.0f, 0.2f);
  // A good set-up for k = 0 precedes the failing one on purpose. Should its table survive, the k =
  // 9 call below would draw uniformly over the whole circle instead of close to 0.
  random_von_Mises(0.0f, true, f);
  random_von_Mises(10.0f, true, f);  // fails, no table
  EXPECT_TRUE(Err_Random);
  random_von_Mises(9.0f, false, f);  // rebuilt for k = 9: near 0
  // No Init_Err_Random comes between, so the successful rebuild itself must have cleared the flag.
  EXPECT_FALSE(Err_Random);
  EXPECT_LT(std::fabs(f), 2.0f);
  int k = -1;
  random_binomial(20, 1.0f, false, k);
  EXPECT_EQ(k, 20);
  random_binomial_modal(12, 0.0f, false, k);
  EXPECT_EQ(k, 0);
  // Variances of 1e-6 give a standard deviation of 0.001, so the checks against the means allow
  // ten deviations.
  const float h[2] = {5, -5}, d[3] = {1e-6f, 0, 1e-6f};
  float fac[3] = {0, 0, 0}, x[2];
  // A starting value that is neither 0 nor 1 shows that the routine really writes the status.
  int ier = 9;
  random_multivariate_normal(2, h, d, fac, false, x, ier);
  EXPECT_EQ(ier, 0);
  EXPECT_NEAR(x[0], 5.0f, 0.01f);
  EXPECT_NEAR(x[1], -5.0f, 0.01f);
}

TEST(RandomContinuous, ShapesOfTheSpecialCases) {
  seed(3);
  // chi-square 2 is twice the exponential drawn from the same state
  const std::vector<int> s0 = {3, 2, 3, 4};
  float a, b;
  // Both calls must take the same uniforms from the stream for the factor of 2 to hold draw by
  // draw and not just on average.
  set_random_seeds(s0);
  random_chi_square(2, true, a);
  set_random_seeds(s0);
  random_exponential(b);
  EXPECT_FLOAT_EQ(a, 2 * b);
  // beta mirrored through the saved swap: aa < bb gives mostly small values
  double mean = 0;
  for (int i = 0; i < 4000; ++i) {
    random_beta(1.0f, 9.0f, i == 0, a);
    ASSERT_GE(a, 0.0f);
    ASSERT_LE(a, 1.0f);
    mean += a;
  }
  // Beta(1, 9) has mean 1 / (1 + 9) = 0.1 and standard deviation 0.09. Over 4000 draws the
  // standard error is about 0.0014, so 0.01 is some seven of them.
  EXPECT_NEAR(mean / 4000, 0.1, 0.01);
  // not positive definite: status 1 and no message
  const float h[2] = {0, 0}, d[3] = {1, 2, 1};
  float fac[3], x[2] = {42, 42};
  int ier = 0;
  Init_Err_Random();
  random_multivariate_normal(2, h, d, fac, true, x, ier);
  EXPECT_EQ(ier, 1);
  EXPECT_FALSE(Err_Random);
  // von Mises: values within [-pi, pi]
  for (float kk : {0.3f, 9.9f}) {
    for (int i = 0; i < 2000; ++i) {
      random_von_Mises(kk, i == 0, a);
      ASSERT_LE(std::fabs(a), 3.1415927f);
    }
  }
  float integral;
  // With k = 0 the integrand exp(k cos x) is 1 throughout, so the result is the length of the
  // interval.
  von_Mises_integral(0.0f, 3.1415927f, integral, 0.0);
  EXPECT_NEAR(integral, 3.1415927f, 1e-5);
  von_Mises_integral(0.0f, 3.1415927f, integral, 2.0);  // pi I0(2)
  EXPECT_NEAR(integral, 3.1415927f * 2.2795853f, 1e-3);  // six-point rule
}

TEST(RandomDiscrete, LogGammaAndBinomialProbability) {
  struct Case { double x, expect; };
  // Zero and the negative integers are poles of the gamma function; the expected 0 there is the
  // routine's convention, not a limit. At 0.5 the value is log(sqrt(pi)), about 0.572.
  const Case cases[] = {{1, 0}, {2, 0}, {0, 0}, {-3, 0}, {0.5, 0.5 * std::log(M_PI)},
                        {10.5, std::lgamma(10.5)}, {171.3, std::lgamma(171.3)},
                        {-2.5, std::lgamma(-2.5)}, {-0.5, std::lgamma(-0.5)}, {3e5, std::lgamma(3e5)}};
  for (const Case& c : cases) {
    double v;
    log_gamma(c.x, v);
    // The tolerance is relative for large values and absolute once the expected value falls below
    // 1, where a relative one would shrink to zero.
    EXPECT_NEAR(v, c.expect, 1e-13 * std::max(1.0, std::fabs(c.expect))) << c.x;
  }
  float p;
  binomial_probability(10, 0.5f, 5, p);
  // C(10, 5) = 252 of the 2^10 = 1024 equally likely outcomes, about 0.246.
  EXPECT_NEAR(p, 252.0 / 1024.0, 1e-6);
  // The certain outcomes at p = 0 and p = 1 contain a 0^0 term that must count as 1.
  binomial_probability(7, 0.0f, 0, p);
  EXPECT_FLOAT_EQ(p, 1.0f);
  binomial_probability(7, 1.0f, 7, p);
  EXPECT_FLOAT_EQ(p, 1.0f);
}

TEST(RandomDiscrete, BinomialAndPoissonCases) {
  seed(5);
  int k;
  for (int i = 0; i < 200; ++i) {
    random_binomial_modal(0, 0.4f, i == 0, k);
    ASSERT_EQ(k, 0);
  }
  Init_Err_Random();
  // Comparisons with a NaN are false, so a search that stops only on a comparison with the
  // probability would not stop by itself.
  random_binomial_modal(6, std::numeric_limits<float>::quiet_NaN(), true, k);  // the search ends
  EXPECT_EQ(k, 0);
  EXPECT_TRUE(Err_Random);
  EXPECT_EQ(Err_Random_Message, "random_binomial_modal: the search passed 0 and n; the mode is returned");
  for (int i = 0; i < 2000; ++i) {  // p = 1: every draw is n
    random_binomial_modal(9, 1.0f, i == 0, k);
    ASSERT_EQ(k, 9);
  }
  for (int i = 0; i < 2000; ++i) {
    random_binomial(100, 0.9f, i == 0, k);  // drawn with p = 0.1 and mirrored
    // The mean is 90 and the standard deviation 3, so 70 lies more than six deviations down; an
    // unmirrored draw would be near 10.
    ASSERT_GE(k, 70);
    ASSERT_LE(k, 100);
  }
  random_Poisson(0.0f, k);
  EXPECT_EQ(k, 0);
  // A negative mean comes back truncated toward zero: -2.7 gives -2, not -3.
  random_Poisson(-2.7f, k);
  EXPECT_EQ(k, -2);
  random_Poisson(-1e30f, k);  // saturates instead of overflowing
  EXPECT_EQ(k, std::numeric_limits<int>::min());
  // The mean is above the int maximum of 2147483647 by far more than its standard deviation of
  // about 55000, so the draw saturates.
  random_Poisson(3e9f, k);
  EXPECT_EQ(k, std::numeric_limits<int>::max());
  for (int approx : {0, 1}) {
    for (int i = 0; i < 2000; ++i) {
      // At mean 0.3 a plain normal approximation would fall below zero in more than a quarter of
      // the draws, which makes this a test of the lower bound.
      random_Poisson_normal(0.3f, 2, approx, k);
      ASSERT_GE(k, 0);
    }
  }
  double mean = 0;  // products of uniforms far beyond their band still end
  for (int i = 0; i < 200; ++i) {
    // exp(-400) is about 1.9e-174, far below the range of a float.
    random_Poisson_product(400.0f, k);
    mean += k;
  }
  // The standard error is 20 / sqrt(200), about 1.4, so 6 is a little over four of them.
  EXPECT_NEAR(mean / 200, 400.0, 6.0);
  // With n at the int maximum, n + 1 does not fit in an int.
  random_binomial_modal(std::numeric_limits<int>::max(), 0.0f, true, k);
  EXPECT_EQ(k, 0);
  random_Poisson_normal(10.0f, 7, 0, k);  // unknown method: z = 0
  EXPECT_EQ(k, 10);
  Init_Err_Random();
  for (int i = 0; i < 2000; ++i) {  // p close to 1: inversion ends even when the terms underflow
    random_negative_binomial(0.001f, 0.99999f, k);
    ASSERT_FALSE(Err_Random);
    ASSERT_GE(k, 0);
  }
}

TEST(RandomPermutation, IsAPermutation) {
  seed(9);
  std::vector<int> order(1, 0);
  random_permutation(order, 1);
  EXPECT_EQ(order[0], 1);
  std::vector<int> none = {5};
  // With n = 0 the element must stay as it was, hence a value that no ordering would put there.
  random_permutation(none, 0);
  EXPECT_EQ(none[0], 5);
  for (int n : {2, 3, 17, 1000}) {
    order.assign(static_cast<std::size_t>(n), 0);
    random_permutation(order, n);
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> expect(static_cast<std::size_t>(n));
    std::iota(expect.begin(), expect.end(), 1);
    // Equality with 1..n after sorting rules out repeated and missing values at once.
    EXPECT_EQ(sorted, expect);
  }
  // every ordering of 3 occurs about equally often
  std::map<std::vector<int>, int> seen;
  order.assign(3, 0);
  for (int i = 0; i < 6000; ++i) {
    random_permutation(order, 3);
    ++seen[order];
  }
  EXPECT_EQ(seen.size(), 6u);
  // The count of one ordering has a standard deviation of sqrt(6000 * 1/6 * 5/6), about 29, so 150
  // is some five of them.
  for (auto& [o, c] : seen) EXPECT_NEAR(c, 1000, 150);
}

TEST(RandomSeeds, ReadEchoAndInstall) {
  std::istringstream in("11, 22\n 33 44\n");
  std::ostringstream out;
  // The prompt goes to standard output even when another echo stream is passed, so the two are
  // captured separately.
  testing::internal::CaptureStdout();
  read_random_seeds(in, out);
  const std::string prompt = testing::internal::GetCapturedStdout();
  EXPECT_EQ(prompt, " Enter  4 integers for random no. seeds: \n");
  EXPECT_EQ(out.str(), " Random no. seeds:         11        22        33        44\n");
  EXPECT_EQ(get_random_seeds(), (std::vector<int>{11, 22, 33, 44}));
  // Comparing a draw before and after an explicit install shows that the seeds read took effect in
  // the stream and were not just recorded.
  const float u = uniform_random();
  const int s[4] = {11, 22, 33, 44};
  set_random_seeds(s);
  EXPECT_EQ(uniform_random(), u);
  std::istringstream slash("5 6 /\n");  // '/' keeps the last two seeds
  testing::internal::CaptureStdout();
  read_random_seeds(slash, out);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(get_random_seeds(), (std::vector<int>{5, 6, 33, 44}));
  // Two good values come before the bad item, so the unchanged seeds below show that a failed read
  // installs nothing, not even the part it managed to read. The short input after it checks the
  // same for an early end of input.
  std::istringstream bad("1 2 x");
  Init_Err_Random();
  testing::internal::CaptureStdout();
  read_random_seeds(bad, out);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(Err_Random);
  EXPECT_EQ(get_random_seeds(), (std::vector<int>{5, 6, 33, 44}));
  std::istringstream short_input("1 2\n");
  Init_Err_Random();
  testing::internal::CaptureStdout();
  read_random_seeds(short_input, out);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(Err_Random);
  EXPECT_EQ(get_random_seeds(), (std::vector<int>{5, 6, 33, 44}));
}

// Each mean sits at or just below a band limit, and random_Poisson must give the same draw as the
// method named for that band from equal seeds. For example, 29.9 must follow the product method
// and 30.0 the normal one.
TEST(RandomDiscrete, PoissonBandsSwitchAtTheirBounds) {
  struct Case { float mean; int method, approximation; bool product; };
  const Case cases[] = {{29.9f, 0, 0, true},  {30.0f, 2, 1, false},  {86.9f, 2, 1, false},
                        {87.0f, 3, 1, false}, {499.9f, 3, 1, false}, {500.0f, 2, 0, false}};
  const int s[4] = {31, 41, 59, 26};
  for (const Case& c : cases) {
    // Two methods can agree by chance on a single draw, so twenty different streams are compared.
    for (int i = 0; i < 20; ++i) {
      std::vector<int> seeds(s, s + 4);
      seeds[0] += i;
      int a, b;
      set_random_seeds(seeds);
      random_Poisson(c.mean, a);
      set_random_seeds(seeds);
      if (c.product)
        random_Poisson_product(c.mean, b);
      else
        random_Poisson_normal(c.mean, c.method, c.approximation, b);
      ASSERT_EQ(a, b) << c.mean;
    }
  }
}
