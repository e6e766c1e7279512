// The components along the cell axes of the Fourier coefficients of the
// moments of a phase given as modulus and angles, printed in the listing,
// with the deviations of the real parts kept for the structure exports.
#pragma once

#include <ostream>
#include <vector>

#include "main/model/control_model.h"

namespace Final_Outputs {

struct Moment_Components {
  int Atom = 0;  // number of the atom in its phase
  bool Kept = false;  // a magnetic atom whose real part and deviations are kept
  Run_Model::Vec3 R{}, I{}, Sigma_R{};
};

// One line per atom of phase ph on `out`; the returned records hold, per
// atom, the printed components and the deviations of R propagated from those
// of the modulus and the two angles (0 for a fixed parameter).
std::vector<Moment_Components> Write_Moment_Fourier_Components(const Run_Model::Control_File_Model& m, int ph,
                                                               std::ostream& out);

}  // namespace Final_Outputs
