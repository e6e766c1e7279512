// Steps of the atom file that tests reach on their own.
#pragma once

#include <vector>

#include "main/model/control_model.h"

namespace Final_Outputs::detail {

// One operator of the expansion: its action on positions and on moments
// (along the unit axis vectors), and its added phase.
struct Image_Op {
  Run_Model::RMat3 R{};
  Run_Model::Vec3 t{};
  int base = 0;               // operator of the reduced set whose magnetic matrices it takes
  bool fixed_moment = false;  // moment matrix given by the group (Shubnikov phases)
  Run_Model::RMat3 Q{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};

// The operators that expand a phase's atoms: the Shubnikov group's (with
// their moment matrices on unit axes), or the reduced set completed with the
// inversion for a centrosymmetric magnetic phase; the identity alone for a
// cone or when no operator is usable.
std::vector<Image_Op> Image_Operators(const Run_Model::Phase_Record& phase, bool magnetic, bool shubnikov, bool cone);

}  // namespace Final_Outputs::detail
