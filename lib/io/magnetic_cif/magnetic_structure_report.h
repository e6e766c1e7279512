// TELK_Magnetic_Symmetry: report of a magnetic structure in the
// propagation-vector description, with every copy of each atom in the
// primitive cell and the Fourier coefficient (or induced moment) it carries.
#pragma once

#include <iosfwd>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/magnetic/magnetic_structure_record.h"

namespace TELK_Magnetic_Symmetry {

// A coefficient set naming an irrep or operator set that the record does
// not hold, or an irrep without basis functions, is said so on its line.
void Write_Magnetic_Structure_Report(std::ostream& Lun, const Magnetic_Structure_Type& MS,
                                     const TELK_Atoms::MAtom_List_Type& Atoms,
                                     const Magnetic_Domain_Set_Type* Domains = nullptr,
                                     const TELK_Crystal_Metrics::Cell_Type* Cell = nullptr);

}  // namespace TELK_Magnetic_Symmetry
