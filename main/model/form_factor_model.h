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

namespace Run_Model {

// A multipolar (DIPO, QUAD, HXAP, DISP, MULT) site: the radial integers,
// the local frame given by an angle and axis or by four atoms of the phase
// (Frame_Flag -1, Frame_Text "Ia Ip Atom1 Atom2 Atom3 Atom4"), and the
// matrix from the crystal Cartesian frame into the local frame (set-up).
struct Multipolar_Site_Record {
  int Frame_Flag = 0;
  std::string Frame_Text;
  std::array<int, 6> Radial{};
  float Angle = 0.0f;
  std::array<float, 3> Axis{0.0f, 0.0f, 1.0f};
  std::array<std::array<float, 3>, 3> Mat{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};

}  // namespace Run_Model
