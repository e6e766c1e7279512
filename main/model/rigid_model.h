// Run_Model: what the rigid-body set-up builds for a phase of type +-4 from
// its group atoms (origins, angles, internal coordinates, TLS tensors and
// Z-matrix molecules): the position and betas of every atom of the phase and
// the derivatives of each with respect to the refined group parameters.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace Run_Model {

struct Rigid_Build {
  // d(position component C, 0..2, or beta C - 3, 0..5)/d(parameter Num).
  struct Link {
    int Num = 0;       // parameter number
    float Code = 0.0f; // its multiplier
    int C = 0;
    float V = 0.0f;
  };
  std::vector<float> Key;
  std::vector<std::array<float, 3>> Pos;   // [atom - 1], fractional
  std::vector<std::array<float, 6>> Beta;  // [atom - 1]: b11 b22 b33 b12 b13 b23
  std::vector<std::vector<Link>> Links;    // [atom - 1]
  std::string Error;                       // the first fault of the groups; empty when none
};

}  // namespace Run_Model
