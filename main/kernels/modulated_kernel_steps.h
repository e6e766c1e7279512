// Steps of the modulated-phase kernel that tests reach on their own.
#pragma once

#include <vector>

#include "main/model/control_model.h"

namespace Structure_Kernels::detail {

// A displacement wave of an atom: its set of displacement matrices (0-based),
// its first slot (7 w + 12 for the atom's w-th wave line), the propagation
// vector k, the amplitudes R (cos) and I (sin) in slots slot..slot+5, its
// phase in slot+6 and k1 + k2 + k3.
struct Modulation_Wave {
  int set = 0, slot = 0;
  Run_Model::Vec3 k{}, R{}, I{};
  float ph = 0.0f, ksum = 0.0f;
};
// The waves of atom a that move it: its first min(N_Dep_Lines, 6) wave lines
// whose set lies in 1..nsets and whose vector is one of the phase's.
void Modulation_Waves(const Run_Model::Phase_Record& ph, const Run_Model::Atom_Record& a, int nsets,
                      std::vector<Modulation_Wave>& waves);

}  // namespace Structure_Kernels::detail
