// Test tables of the user's numerical peak shape.
#pragma once

#include <cmath>
#include <vector>

#include "main/model/control_model.h"

namespace shape_tables {

// Two unit-area Gaussians in x = Delta/H (FWHM 1 and 1.2) on 121 nodes from
// -6 to 6, the tables of 20 and 60 degrees.
inline Run_Model::Numerical_Profile Gaussian_Tables() {
  Run_Model::Numerical_Profile t;
  t.NP = 121, t.M = 2, t.T = {20.0f, 60.0f};
  t.P.assign(2, std::vector<float>(121));
  for (int i = 0; i < 121; ++i) {
    const float x = -6.0f + 0.1f * static_cast<float>(i);
    t.X.push_back(x);
    t.P[0][static_cast<std::size_t>(i)] = 0.93943727f * std::exp(-2.7725887f * x * x);
    t.P[1][static_cast<std::size_t>(i)] = 0.93943727f / 1.2f * std::exp(-2.7725887f * x * x / 1.44f);
  }
  return t;
}

}  // namespace shape_tables
