// Inputs of the multipolar benchmark that its test checks on their own.
#pragma once

#include <array>
#include <cmath>
#include <complex>
#include <vector>

#include "main/kernels/multipolar_kernel.h"

namespace Bench_Multipolar {

// The tetragonal cell of the flipping-ratio model.
inline constexpr float kCell_A = 3.9f, kCell_C = 5.8f;

// (sin(theta)/lambda)^2 = 1/(4 d^2) of a reflection of that cell.
inline float Sin2_Of(const Run_Model::Reflection_Row& r) {
  return 0.25f * ((r.H_Eff[0] * r.H_Eff[0] + r.H_Eff[1] * r.H_Eff[1]) / (kCell_A * kCell_A) +
                  r.H_Eff[2] * r.H_Eff[2] / (kCell_C * kCell_C));
}

// The n (at most 3,000 in the map) coefficients of the spin-density synthesis:
// h >= k >= 0, l >= 0 up to 31, never 000, each equal over its orbit of 4/mmm.
inline void Spin_Coefficients(std::size_t n, std::vector<std::array<int, 3>>& hs, std::vector<std::complex<float>>& F) {
  hs.clear();
  F.clear();
  for (int h = 0; h <= 31 && hs.size() < n; ++h)
    for (int k = 0; k <= h && hs.size() < n; ++k)
      for (int l = 0; l <= 31 && hs.size() < n; ++l)
        if (h + k + l > 0) {
          hs.push_back({h, k, l});
          F.push_back({std::exp(-0.01f * static_cast<float>(h * h + k * k + l * l)) *
                           (1.0f + 0.1f * std::cos(static_cast<float>(h * k))),
                       0.0f});
        }
}

}  // namespace Bench_Multipolar
