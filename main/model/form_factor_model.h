// Run_Model: the spherical-harmonic (SASH) expansion of an atom's form
// factor, one record per SASH atom (the atom's Spc holds its number).
#pragma once

#include <array>
#include <string>

namespace Run_Model {

inline constexpr int N_SASH_TERMS = 12;
inline constexpr int SASH_MAX_L = 19;

struct Sash_Record {
  std::string Type;  // "ylmp" or "klj"
  int N = 0;         // terms in use
  // Term j: l, m, parity ("ylmp") or l, j ("klj").
  std::array<std::array<int, 3>, N_SASH_TERMS> Terms{};
  // Rows: a Cartesian direction of the crystal frame into the local frame.
  std::array<std::array<float, 3>, 3> Mat{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};

}  // namespace Run_Model
