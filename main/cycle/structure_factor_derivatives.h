// Cycle_Structure_Factor: the nuclear structure factor of one reflection of
// one phase from its atom list, with the derivatives of |F|^2 with respect to
// the refined atom parameters.
//
// Every operator counted is summed as given, cosines and sines alike, with no
// multiplier for operators left out: pass the phase's whole operator list
// (centring and centre included) for the full structure factor.  f is that of
// the refinement kernel (`Structure_Kernels::Species_Factor`, f' included,
// Mott-Bethe for electrons); a form-factor object multiplies its atom's terms
// by its complex factor.  With A_r, B_r the sums of f (f + f') terms and A_i,
// B_i those of f'': A = A_r - B_i, B = B_r + A_i; |F|^2 is A_r^2 + B_r^2 +
// A_i^2 + B_i^2, or A^2 + B^2 when |Irf| is 4 and |ipow| below 2.  Derivatives
// are added to `deriv` (indexed by parameter number - 1) times each place's
// multiplier.  Single precision.
#pragma once

#include <array>
#include <span>

#include "main/kernels/nuclear_kernel.h"
#include "main/model/control_model.h"

namespace Cycle_Structure_Factor {

// row: 0-based row of the pattern whose ASFA, BSFA (read instead when Irf is
// 3: added to A_r and B_r) and FHASEN (the phase angle of A + iB) are
// written; < 0 for none.  Atoms first_atom + 1 .. first_atom + natoms, each
// over its own operator range or operators 1..nsym.  deriv_mode 1: also the
// derivatives of the six betas.  Derivatives only with a non-empty deriv and
// |Cry| < 2.
Structure_Kernels::Nuclear_Parts Structure_Factor_With_Derivatives(Run_Model::Control_File_Model& m, int pattern,
                                                                   int row, int phase, int nsym, int natoms,
                                                                   int first_atom, int deriv_mode,
                                                                   const std::array<float, 3>& hkl, float s2,
                                                                   std::span<float> deriv = {});

}  // namespace Cycle_Structure_Factor
