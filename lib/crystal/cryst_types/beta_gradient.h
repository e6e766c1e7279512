// The gradient of the anisotropic displacement exponent with respect to the
// betas, for the structure factors and their derivatives.
#pragma once

#include <array>

namespace TELK_Crystal_Metrics {

// Coefficients of the gradient of the anisotropic exponent.  The factor is
// exp(-sum_q beta_q c_q) with the betas in the order 11 22 33 12 13 23 (each
// off-diagonal term counted for both of its places in h' B h), so the
// derivative of the sum by beta_q is c_q = (h^2, k^2, l^2, 2hk, 2hl, 2kl).
inline std::array<float, 6> beta_gradient_coefficients(const std::array<float, 3>& h) {
  return {h[0] * h[0], h[1] * h[1], h[2] * h[2], 2.0f * (h[0] * h[1]), 2.0f * (h[0] * h[2]), 2.0f * (h[1] * h[2])};
}

}  // namespace TELK_Crystal_Metrics
