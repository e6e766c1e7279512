// Steps of the magnetic-structure report on their own.
#include <gtest/gtest.h>

#include "lib/io/magnetic_cif/magnetic_structure_report_steps.h"

namespace {

namespace ms = TELK_Magnetic_Symmetry;
using TELK_Crystallographic_Symmetry::IMat3;
using TELK_Crystallographic_Symmetry::Vec3;

// R Chi R^T and the moment it induces, against numpy for the same tensor.
TEST(MagneticStructureReportSteps, InducedSite) {
  // The order is 11, 22, 33, 12, 13, 23, as the first case with the unit matrix shows.
  const std::array<float, 6> chi{1, 2, 3, 0.1f, 0.2f, 0.3f};
  struct Case {
    IMat3 R;
    Vec3 H;
    std::array<std::array<float, 3>, 3> X;
    Vec3 M;
  };
  // The three-fold matrix of the second case is not orthogonal, so its transpose differs from its
  // inverse and a mix-up would show. There X22 = Chi11 - 2 Chi12 + Chi22 = 1 - 0.2 + 2 = 2.8, and
  // M1 = 2 * 1 + 1.9 * 0.5 = 2.95.
  const Case cases[] = {
      {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 2}, {{{1, 0.1f, 0.2f}, {0.1f, 2, 0.3f}, {0.2f, 0.3f, 3}}}, {0.4f, 0.6f, 6}},
      {{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, {1, 0.5f, 0}, {{{2, 1.9f, -0.3f}, {1.9f, 2.8f, -0.1f}, {-0.3f, -0.1f, 3}}},
       {2.95f, 3.3f, -0.35f}},
      {{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0.3f, -2, 1}, {{{1, -0.1f, 0.2f}, {-0.1f, 2, -0.3f}, {0.2f, -0.3f, 3}}},
       {0.7f, -4.33f, 3.66f}},
  };
  for (const Case& c : cases) {
    const ms::detail::Induced_Site s = ms::detail::induced_site(chi, c.R, c.H);
    for (int r = 0; r < 3; ++r) {
      EXPECT_NEAR(s.M[r], c.M[r], 1e-5f) << r;
      for (int q = 0; q < 3; ++q) EXPECT_NEAR(s.Chi[r][q], c.X[r][q], 1e-6f) << r << q;
    }
  }
}

}  // namespace
