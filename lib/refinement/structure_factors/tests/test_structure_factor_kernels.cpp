// Vector kernels of the list route against libm and the scalar route, and
// the list route on one and several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "lib/refinement/structure_factors/structure_factors_detail.h"
#include "lib/refinement/structure_factors/tests/sf_test_support.h"

namespace {

using namespace sf_test;
namespace dt = TELK_Structure_Factors::detail;

// Both kernels work on blocks of Chunk floats. Fixed seeds make the arguments, and so the worst
// errors, repeatable with a given standard library.
TEST(StructureFactorKernels, SineCosineAndExponentialMatchLibm) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> turns(-3000.0f, 3000.0f), small(-1.0f, 1.0f), arg(-90.0f, 90.0f);
  float t[dt::Chunk], c[dt::Chunk], s[dt::Chunk], x[dt::Chunk], y[dt::Chunk];
  double worst_trig = 0.0, worst_exp = 0.0;
  for (int rep = 0; rep < 200; ++rep) {
    for (int e = 0; e < dt::Chunk; ++e) {
      // Large phases, small ones and the quarter turns themselves.
      t[e] = rep % 3 == 0 ? turns(rng) : rep % 3 == 1 ? small(rng) : 0.25f * static_cast<float>(e - 32);
      // The range reaches past both ends of the exponential's clamp, so saturated values are
      // tested as well.
      x[e] = arg(rng);
    }
    dt::sincos_turns(t, c, s);
    dt::exp_chunk(x, y);
    for (int e = 0; e < dt::Chunk; ++e) {
      // The whole turns are removed in double precision before the multiplication by 2 pi, which
      // keeps the reference accurate for large phases: -2999.75 turns leaves exactly 0.25.
      const double r = static_cast<double>(t[e]) - std::floor(static_cast<double>(t[e]));
      worst_trig = std::max({worst_trig, std::fabs(c[e] - std::cos(2.0 * M_PI * r)),
                             std::fabs(s[e] - std::sin(2.0 * M_PI * r))});
      // The reference is clamped to the limits the kernel is held to, so x = 90 is compared with
      // exp(88.3). It also stays above zero, which the division below needs.
      const double ex = std::exp(static_cast<double>(std::clamp(x[e], -87.3f, 88.3f)));
      worst_exp = std::max(worst_exp, std::fabs(y[e] - ex) / ex);
    }
  }
  // The sine and cosine error is absolute, since the values pass through zero; the exponential's
  // is relative, since its values span many powers of ten.
  EXPECT_LT(worst_trig, 3e-7);
  EXPECT_LT(worst_exp, 3e-7);
  // Quarter turns are exact.
  for (int e = 0; e < dt::Chunk; ++e) t[e] = 0.25f * static_cast<float>(e % 4);
  dt::sincos_turns(t, c, s);
  // Compared with EXPECT_EQ, not a tolerance; a negative zero still passes, because it compares
  // equal to 0.
  const float cos_q[] = {1.0f, 0.0f, -1.0f, 0.0f}, sin_q[] = {0.0f, 1.0f, 0.0f, -1.0f};
  for (int e = 0; e < 4; ++e) {
    EXPECT_EQ(c[e], cos_q[e]) << e;
    EXPECT_EQ(s[e], sin_q[e]) << e;
  }
  // Far below the clamp the factor is negligible, not garbage.
  std::fill(x, x + dt::Chunk, -1.0e6f);
  dt::exp_chunk(x, y);
  // At the lower clamp exp(-87.3) is about 1.2e-38, so the bound holds whether the kernel returns
  // that value or zero.
  EXPECT_LT(y[0], 1e-37f);
  EXPECT_GE(y[0], 0.0f);
}

TEST(StructureFactorKernels, PhaseInDegreesMatchesTheArcTangent) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-50.0f, 50.0f);
  double worst = 0.0;
  for (int n = 0; n < 20000; ++n) {
    // Every seventh y and every eleventh x is zero, so the axes are met often and the origin at
    // each multiple of 77.
    const float y = n % 7 == 0 ? 0.0f : u(rng), x = n % 11 == 0 ? 0.0f : u(rng);
    double ref = std::atan2(static_cast<double>(y), static_cast<double>(x)) * 180.0 / M_PI;
    // atan2 gives -180 to 180 degrees, while phase_degrees has to give 0 up to but not including
    // 360.
    if (ref < 0.0) ref += 360.0;
    const float ph = dt::phase_degrees(y, x);
    ASSERT_GE(ph, 0.0f) << y << ' ' << x;
    ASSERT_LT(ph, 360.0f) << y << ' ' << x;
    // The distance is taken around the circle: 359.5 and 0.5 differ by 1 degree, not 359.
    worst = std::max(worst, std::min(std::fabs(ph - ref), 360.0 - std::fabs(ph - ref)));
  }
  EXPECT_LT(worst, 3e-5);
  // The axes and the signed zeros as the arc tangent has them.
  const float axes[][3] = {{0.0f, 1.0f, 0.0f},   {1.0f, 0.0f, 90.0f}, {0.0f, -1.0f, 180.0f}, {-1.0f, 0.0f, 270.0f},
                           {0.0f, 0.0f, 0.0f},   {0.0f, -0.0f, 180.0f}, {-0.0f, -1.0f, 180.0f}, {1.0f, 1.0f, 45.0f}};
  for (const auto& a : axes) EXPECT_FLOAT_EQ(dt::phase_degrees(a[0], a[1]), a[2]) << a[0] << ' ' << a[1];
}

// The gradient coefficients are the derivatives of h' B h (B the symmetric
// matrix of the betas 11 22 33 12 13 23), and the anisotropic factor is
// exp(-sum_q beta_q c_q).
TEST(StructureFactorKernels, BetaGradientCoefficientsOfTheAnisotropicExponent) {
  const int place[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
  const auto quadratic = [&](const std::array<double, 6>& beta, const IVec3& h) {
    double B[3][3] = {};
    // Both mirror elements are set, so an off-diagonal beta enters the sum twice. For h = 2 -1 3
    // the six coefficients are 4, 1, 9, -4, 12 and -6.
    for (int q = 0; q < 6; ++q) B[place[q][0]][place[q][1]] = B[place[q][1]][place[q][0]] = beta[q];
    double sum = 0.0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) sum += h[i] * B[i][j] * h[j];
    return sum;
  };
  TELK_Atoms::Atom_Type a = atom("Fe", 0.1f, 0.2f, 0.3f);
  a.Therm_Type = "aniso";
  a.Aniso = {0.004f, 0.006f, 0.005f, 0.0011f, -0.0007f, 0.0009f};
  for (const IVec3& h : {IVec3{1, 0, 0}, IVec3{2, -1, 3}, IVec3{-5, 7, 11}, IVec3{0, 4, -1}}) {
    const auto c = dt::beta_gradient_coefficients({float(h[0]), float(h[1]), float(h[2])});
    double exponent = 0.0;
    for (int q = 0; q < 6; ++q) {
      std::array<double, 6> unit{};
      unit[q] = 1.0;  // h' B h is linear in the betas
      // Exact equality is right here: the coefficients are small integers, which float and double
      // both hold without rounding.
      EXPECT_EQ(c[q], quadratic(unit, h)) << "q " << q << " h " << h[0] << h[1] << h[2];
      exponent += a.Aniso[q] * c[q];
    }
    EXPECT_NEAR(dt::aniso_factor(a, h), std::exp(-exponent), 1e-6);
  }
}

// The kernels compute from the tables they are given and write only into the
// caller's sums: copies of one list's tables give that list's values after the
// module's tables were rebuilt for another list.
TEST(StructureFactorKernels, KernelsComputeFromTheTablesTheyAreGiven) {
  const auto G = group("P 21 21 21");
  const auto A = mixed_structure();
  auto R = reflections(3, 5.5f);
  sf::Init_Structure_Factors(R, A, G, "XRA", 1.5406f);
  sf::Calc_Structure_Factors(A, G, R, "XRA", 1.5406f);
  ASSERT_FALSE(sf::SF_Error) << sf::SF_Error_Mess;
  // These have to be copies, taken before the second Init_Structure_Factors, which refills the
  // module's vectors for a list of another size.
  const std::vector<float> Aj = sf::Aj, Bj = sf::Bj, Occ_DW = sf::Occ_DW;
  const std::vector<float> AF0 = sf::AF0, AFP = sf::AFP, AFPP = sf::AFPP;
  const std::vector<IVec3> HR = sf::HR;
  const std::vector<float> HTR = sf::HTR;
  const dt::Index_Columns columns = dt::index_columns;
  const auto other = reflections(1, 4.0f);
  sf::Init_Structure_Factors(other, atoms({atom("O", 0.1f, 0.2f, 0.3f)}), group("P 1"), "XRA");
  ASSERT_FALSE(sf::SF_Error) << sf::SF_Error_Mess;

  const dt::Factor_Tables tb{AF0,          AFP,          AFPP,         HR,           HTR,          Occ_DW, 0,
                             sf::Species_A, sf::Species_B, sf::Species_C, sf::Species_Z, sf::Atom_Species, columns};
  const std::size_t n = Aj.size();
  // Filled with -1 so that an entry the kernels fail to write shows up in the comparisons below.
  std::vector<float> occ(n, -1.0f), aj(n, -1.0f), bj(n, -1.0f);
  dt::Sum_Tables sums{occ, aj, bj};
  // HR has one entry per operator and reflection, so dividing its size by the reflection count
  // gives the number of operators.
  const int na = A.Natoms, nr = R.NRef, no = static_cast<int>(HR.size()) / nr;
  // The kernel takes atom indices from zero, unlike the list given to Update_Structure_Factors,
  // which counts from one.
  const std::vector<int> every = {0, 1, 2};
  dt::geometric_sums_range(tb, sums, A, every, 0, nr, na, no, G.Centred == 2);
  for (int j = 0; j < na; ++j) dt::thermal_block(sums, A.Atoms[j], j, na, R, 0, nr);
  // Exact equality, because the same kernels run on the same numbers; any difference means
  // something was read from the rebuilt tables.
  EXPECT_EQ(aj, Aj);
  EXPECT_EQ(bj, Bj);
  EXPECT_EQ(occ, Occ_DW);
  // Guards against a comparison of nothing but zeros; this group has no centre, so sine sums are
  // expected.
  EXPECT_TRUE(std::any_of(bj.begin(), bj.end(), [](float v) { return v != 0.0f; }));
  // The scalar sum of one atom at one reflection from the same tables.
  for (int i : {0, nr / 2, nr - 1}) {
    // The sums are stored with the atom running fastest, so atom 1 at reflection i is at 1 + 3i
    // here. The scalar sum adds up in another way, hence a tolerance.
    float a = 0.0f, b = 0.0f;
    dt::geometric_sum(tb, A.Atoms[1], i, no, G.Centred == 2, a, b);
    EXPECT_NEAR(a, Aj[1 + na * i], 2e-6f) << i;
    EXPECT_NEAR(b, Bj[1 + na * i], 2e-6f) << i;
  }
}

// Random structure: every third atom anisotropic.
sf::Atom_List_Type random_structure(std::mt19937& rng, int n) {
  const char* elements[] = {"Fe", "O", "Si", "C", "N", "Ca", "Ti"};
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<TELK_Atoms::Atom_Type> list;
  for (int j = 0; j < n; ++j) {
    // The order in which the arguments draw from rng is left to the compiler, so the structure can
    // differ between builds. Compare results within one run, not with stored values.
    auto a = atom(elements[j % 7], u(rng), u(rng), u(rng), 0.3f + 0.7f * u(rng), 2.0f * u(rng));
    if (j % 3 == 2) {
      a.Therm_Type = "aniso";
      // The diagonal betas are at least 0.002 and the others at most 0.001 in size, so h' B h
      // cannot turn negative and the factor does not grow with h.
      a.Aniso = {0.002f + 0.01f * u(rng), 0.002f + 0.01f * u(rng), 0.002f + 0.01f * u(rng),
                 0.002f * (u(rng) - 0.5f), 0.002f * (u(rng) - 0.5f), 0.002f * (u(rng) - 0.5f)};
    }
    list.push_back(a);
  }
  return atoms(list);
}

float largest_f(const sf::Reflection_List_Type& R) {
  float m = 0.0f;
  for (const auto& r : R.Ref) m = std::max(m, std::hypot(r.F_Real, r.F_Imag));
  return m;
}

TEST(StructureFactorKernels, VectorRouteWithinTwoMillionthsOfTheScalarRoute) {
  std::mt19937 rng(11);
  struct Case {
    const char* group;
    const char* mode;
    int natoms;
  };
  // The cases cover one operator up to the many of P m -3 m, groups with and without a centre, one
  // with the centre off the origin, and all three modes.
  const Case cases[] = {{"P 1", "XRA", 9},        {"P -1", "XRA", 13},  {"P 21/c", "XRA", 40},
                        {"P n n n:1", "XRA", 7},  {"P 63 m c", "ELE", 11}, {"P 21/c", "NUC", 17},
                        {"P 21 21 21", "NUC", 20}, {"P m -3 m", "XRA", 3}};
  for (const Case& c : cases) {
    const auto g = group(c.group);
    auto A = random_structure(rng, c.natoms);
    auto R = reflections(5, 4.0f);
    sf::Init_Structure_Factors(R, A, g, c.mode, 1.5406f);
    ASSERT_FALSE(sf::SF_Error) << c.group << ": " << sf::SF_Error_Mess;
    auto scalar = R;
    // The switch is global: it has to be cleared before the second calculation, or the scalar
    // route would be compared with itself.
    dt::scalar_route = true;
    sf::Calc_Structure_Factors(A, g, scalar, c.mode);
    dt::scalar_route = false;
    sf::Calc_Structure_Factors(A, g, R, c.mode);
    ASSERT_FALSE(sf::SF_Error) << sf::SF_Error_Mess;
    // The tolerance scales with the largest factor of the list, since a weak reflection is a small
    // remainder of large cancelling terms. A largest value of 100 allows 2e-4.
    const float tol = 2e-6f * largest_f(scalar);
    for (int i = 0; i < R.NRef; ++i) {
      ASSERT_NEAR(R.Ref[i].F_Real, scalar.Ref[i].F_Real, tol) << c.group << ' ' << c.mode << ' ' << i;
      ASSERT_NEAR(R.Ref[i].F_Imag, scalar.Ref[i].F_Imag, tol) << c.group << ' ' << c.mode << ' ' << i;
    }
  }
}

TEST(StructureFactorKernels, OneAndSeveralThreadsGiveIdenticalFactors) {
  std::mt19937 rng(5);
  const auto g = group("P n n n:1");
  auto A = random_structure(rng, 30);
  auto R = reflections(6, 5.0f);  // 30 atoms x 8 operators x 1182 reflections: enough work for threads
  sf::Init_Structure_Factors(R, A, g, "XRA", 0.7093f);
  // Atom numbers counted from one: 2 and 3 are Atoms[1] and Atoms[2], the two changed below. An
  // atom changed but not listed would not be announced to the update.
  const int list[] = {2, 3};
  std::vector<sf::Reflection_List_Type> results;
  for (int threads : {1, 3, 4}) {
    dt::list_threads = threads;
    // Each thread count starts from a fresh copy and a full calculation, so no update carries over
    // from the previous run.
    auto Rt = R;
    sf::Calc_Structure_Factors(A, g, Rt, "XRA");
    auto moved = A;
    moved.Atoms[1].Coord[2] += 0.01f;
    moved.Atoms[2].Biso += 0.3f;
    sf::Update_Structure_Factors(Rt, moved, g, list, 2, std::nullopt, "XRA");
    // The atoms have not changed since the update before, so this call takes the "TH" path through
    // the threads as well.
    sf::Update_Structure_Factors(Rt, moved, g, list, 2, "TH", "XRA");
    ASSERT_FALSE(sf::SF_Error) << sf::SF_Error_Mess;
    results.push_back(Rt);
  }
  // The thread count is global too and is put back so that later tests do not inherit 4.
  dt::list_threads = 0;
  for (std::size_t n = 1; n < results.size(); ++n)
    for (int i = 0; i < R.NRef; ++i) {
      // Equal to the last bit, not just close: float addition depends on its order, so the way
      // work is divided among threads must not change the order of any sum.
      ASSERT_EQ(results[n].Ref[i].F_Real, results[0].Ref[i].F_Real) << i;
      ASSERT_EQ(results[n].Ref[i].F_Imag, results[0].Ref[i].F_Imag) << i;
      ASSERT_EQ(results[n].Ref[i].Phase, results[0].Ref[i].Phase) << i;
    }
}

}  // namespace
