/*
 * Turns a pseudo-Voigt's width and mixing into Voigt widths with a polynomial in phi, the ratio of
 * FWHM to integral breadth.
 */
#include "main/cycle/peak_shapes.h"

#include <cmath>

namespace Peak_Shapes {

void Voigt_From_Pseudo_Voigt(float H, float eta, float& HG, float& HL) {
  constexpr float two_over_pi = 0.63661975f;
  constexpr float pi = 3.1415927f;
  constexpr float gauss_ratio = 2.1289341f;  // 2 / gauss_ratio: FWHM over integral breadth of a Gaussian
  const float phi = 2.0f * (eta / pi + (1.0f - eta) / gauss_ratio);
  const float beta = H / phi;
  float beta_g = beta, beta_l = 0.0f;
  // Keeps the square root real; eta 0 gives phi = 0.939, where beta_l is nearly 0.
  if (phi >= two_over_pi) {
    beta_g = beta * ((1.8706f * phi - 2.2043f) * phi + 0.642f + 1.4187f * std::sqrt(phi - two_over_pi));
    beta_l = beta * ((-1.7756f * phi - 0.4803f) * phi + 2.0207f);
  }
  HG = 2.0f * beta_g / gauss_ratio;
  HL = two_over_pi * beta_l;
}

}  // namespace Peak_Shapes
