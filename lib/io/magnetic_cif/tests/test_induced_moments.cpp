// Moments induced by an applied field.
#include <gtest/gtest.h>

#include <sstream>

#include "lib/io/magnetic_cif/induced_moments.h"
#include "lib/symmetry/magnetic/magnetic_symmetry.h"
#include "tests/support/groups.h"

namespace {

namespace ms = TELK_Magnetic_Symmetry;

TELK_Crystal_Metrics::Cell_Type cubic(float a) {
  TELK_Crystal_Metrics::Cell_Type c;
  TELK_Crystal_Metrics::Set_Crystal_Cell({a, a, a}, {90, 90, 90}, c);
  return c;
}

// The 9s and 7s are marks, not physical values. They let the tests see whether the first imaginary
// part was cleared or left alone, and whether the second Fourier term was touched.
TELK_Atoms::MAtom_List_Type one_atom(const TELK_Atoms::Vec3& x, const TELK_Atoms::Tensor6& chi) {
  TELK_Atoms::MAtom_List_Type A;
  A.Natoms = 1;
  A.Atoms.resize(1);
  A.Atoms[0].Coord = x;
  A.Atoms[0].Chi = chi;
  A.Atoms[0].Fourier_Im[0] = {9, 9, 9};
  A.Atoms[0].Fourier_Re[1] = {7, 7, 7};
  return A;
}

TEST(InducedMoments, TensorTimesField) {
  const auto p1 = test_support::group("P 1");
  struct Case {
    TELK_Atoms::Tensor6 chi;
    TELK_Atoms::Vec3 dir;
    float h;
    TELK_Atoms::Vec3 moment;
  };
  // The tensor is stored as 11, 22, 33, 12, 13, 23. In the last case a field of 2 along a cell
  // edge of 5 gives 2/5 = 0.4, so the moment is (1 * 0.4, 0.5 * 0.4, 0) = (0.4, 0.2, 0).
  const Case cases[] = {
      {{0, 0, 0, 0, 0.2f, 0}, {0, 0, 1}, 5.0f, {0.2f, 0, 0}},  // H_Vec (0, 0, 1) in a = 5
      {{0, 0, 0, 0, 0, 0.2f}, {0, 0, 1}, 5.0f, {0, 0.2f, 0}},
      {{1, 2, 3, 0.5f, 0, 0}, {1, 0, 0}, 2.0f, {0.4f, 0.2f, 0}},  // H_Vec (0.4, 0, 0)
  };
  for (const Case& c : cases) {
    auto A = one_atom({0.1f, 0.2f, 0.3f}, c.chi);
    ms::Set_Induced_Moments(cubic(5.0f), p1, c.h, c.dir, A);
    ASSERT_FALSE(ms::Err_MagSym);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(A.Atoms[0].Fourier_Re[0][i], c.moment[i], 1e-6f);
    // The imaginary part of the first term is cleared, while the second term keeps its mark.
    EXPECT_EQ(A.Atoms[0].Fourier_Im[0], (TELK_Atoms::Vec3{0, 0, 0}));
    EXPECT_EQ(A.Atoms[0].Fourier_Re[1], (TELK_Atoms::Vec3{7, 7, 7}));
  }
}

TEST(InducedMoments, SiteSymmetryAndListing) {
  // On the four-fold axis of P 4 the tensor keeps chi11 = chi22 and loses chi13.
  auto A = one_atom({0, 0, 0.3f}, {1.0f, 3.0f, 2.0f, 0, 0.5f, 0});
  std::ostringstream out;
  ms::Set_Induced_Moments(cubic(5.0f), test_support::group("P 4"), 5.0f, {1, 0, 0}, A, &out);
  ASSERT_FALSE(ms::Err_MagSym);
  const auto& chi = A.Atoms[0].Chi;
  // The input had 1 and 3 on the diagonal and 0.5 in chi13, so these two checks pass only if the
  // tensor was constrained before use.
  EXPECT_FLOAT_EQ(chi[0], chi[1]);
  EXPECT_FLOAT_EQ(chi[4], 0.0f);
  // Field 5 along an edge of 5 is a vector (1, 0, 0), so the x component of the moment is chi11
  // itself.
  EXPECT_NEAR(A.Atoms[0].Fourier_Re[0][0], chi[0], 1e-6f);
  // rfind with position 0 looks only at the start of the text, which makes this a prefix test.
  EXPECT_EQ(out.str().rfind(" => Applied Magnetic Field:   1.0000  0.0000  0.0000\n Atom #   1 Chi      values: ", 0),
            0u)
      << out.str();
  EXPECT_NE(out.str().find("\n            Chi constraints: "), std::string::npos);
  EXPECT_NE(out.str().find("\n            Induced  Moment: "), std::string::npos);
}

TEST(InducedMoments, ZeroDirectionChangesNothing) {
  auto A = one_atom({0.1f, 0.2f, 0.3f}, {1, 1, 1, 0, 0, 0});
  std::ostringstream out;
  ms::Set_Induced_Moments(cubic(5.0f), test_support::group("P 1"), 1.0f, {0, 0, 0}, A, &out);
  EXPECT_TRUE(ms::Err_MagSym);
  // The mark 9 is still there and the listing is empty, so the direction must be rejected before
  // any atom or output is touched.
  EXPECT_EQ(A.Atoms[0].Fourier_Im[0], (TELK_Atoms::Vec3{9, 9, 9}));
  EXPECT_EQ(out.str(), "");
}

}  // namespace
