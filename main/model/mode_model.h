// Run_Model: the symmetry-mode description of a phase (phase types +-6) and
// the positions built from it.
//
// Amplitude e of a phase (the structural ones first, then the magnetic ones)
// is phase parameter 97 + e of pattern 1; its name is the phase's further
// parameter name e.  `States` keeps one switch per structural amplitude as
// decoded from the A_MODES list (1, 0, -1, or 2 / -2 in the first place).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace Run_Model {

struct Mode_Vector {
  int Nm = 0;             // amplitude number, 1..N_Amp
  std::string Atm;        // label of the atom moved, 6 characters
  std::string Irrep;      // 12 characters
  float Coeff = 0.0f;
  std::array<float, 3> V{};  // displacement in cell fractions (magnetic: per axis length)
  int Line = 0;           // control-file line it was read from
};

// Positions of the phase's atoms from the amplitudes, with the position
// derivatives of every refined amplitude: built once for a set of
// amplitudes and reference positions (the key) and read by every kernel.
struct Mode_Build {
  struct Link {
    int Slot = 0;  // phase parameter 97 + Nm of pattern 1
    int C = 0;     // component 0..2
    float V = 0.0f;
  };
  std::vector<float> Key;
  std::vector<std::array<float, 3>> Pos;  // [atom - 1]
  std::vector<std::vector<Link>> Links;   // [atom - 1]
};

struct Mode_Description {
  std::vector<Mode_Vector> Vectors, Mag_Vectors;
  int N_Amp = 0, N_Mag_Amp = 0;
  std::vector<int> States;  // [amplitude - 1]
  float Max_Mag_Amplitude = 2.0f;
  bool Max_Mag_Amplitude_Given = false;
  int Mag_Refined = 0;  // -1 when some magnetic amplitude has a value and a code
  Mode_Build Built;
};

}  // namespace Run_Model
