/*
 * Checks how Voigt_From_Pseudo_Voigt splits a total width and a mixing eta into Gaussian and
 * Lorentzian widths, at the two pure ends and for eta above one.
 */
#include <gtest/gtest.h>

#include "lib/maths/profiles/profile_functions.h"

namespace {

using TELK_Profile_Functions::Voigt_From_Pseudo_Voigt;

TEST(VoigtFromPseudoVoigt, PureShapesGiveOneWidth) {
  float hg = 0.0f, hl = 0.0f;
  Voigt_From_Pseudo_Voigt(0.2f, 0.0f, hg, hl);
  EXPECT_NEAR(hg, 0.2f, 0.002f);
  EXPECT_NEAR(hl, 0.0f, 0.002f);
  Voigt_From_Pseudo_Voigt(0.2f, 1.0f, hg, hl);
  EXPECT_NEAR(hg, 0.0f, 0.002f);
  EXPECT_NEAR(hl, 0.2f, 0.002f);
}

TEST(VoigtFromPseudoVoigt, EtaAboveOneIsAllGaussianBreadth) {
  // FWHM over breadth below 2/pi: the breadth is taken as Gaussian.
  float hg = 0.0f, hl = -1.0f;
  Voigt_From_Pseudo_Voigt(1.0f, 1.2f, hg, hl);
  // phi = 2 (0.38197 - 0.09394) = 0.5761, below 2/pi = 0.6366, so hg is about 1.631.
  const float phi = 2.0f * (1.2f / 3.1415927f - 0.2f / 2.1289341f);
  EXPECT_FLOAT_EQ(hl, 0.0f);
  EXPECT_NEAR(hg, 2.0f / phi / 2.1289341f, 1e-6f);
}

}  // namespace
