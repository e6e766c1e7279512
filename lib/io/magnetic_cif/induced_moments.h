// TELK_Magnetic_Symmetry: moments induced by an applied magnetic field from
// the local susceptibility tensors of magnetic atoms.
#pragma once

#include <iosfwd>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Magnetic_Symmetry {

// Each atom's Chi is made to obey its site symmetry; the moment Chi . H_Vec,
// H_Vec of Cartesian length H along Dir (cell axes), becomes Fourier_Re[0],
// and Fourier_Im[0] is cleared.  A zero direction sets Err_MagSym and
// changes nothing.  Lun, when given, receives the listing.
void Set_Induced_Moments(const TELK_Crystal_Metrics::Cell_Type& Cell,
                         const TELK_Crystallographic_Symmetry::Space_Group_Type& SpG, float H,
                         const TELK_Atoms::Vec3& Dir, TELK_Atoms::MAtom_List_Type& Atm, std::ostream* Lun = nullptr);

}  // namespace TELK_Magnetic_Symmetry
