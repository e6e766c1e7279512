// TELK_Magnetic_Symmetry: reader of the "mag_structure" ... "end_mag" block
// of a library input file (propagation-vector description).
#pragma once

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/symmetry/magnetic/magnetic_structure_record.h"
#include "lib/symmetry/magnetic/shubnikov_group.h"

namespace TELK_Magnetic_Symmetry {

// Lines count from 1; N_Ini/N_End 0 mean first/last line.  On return they
// hold the block's first and last line (0 when none was found).  Every
// count beyond the room of the records, and a "chi" line before any atom,
// is an error on its line.  Failures set Err_MagSym.
void Read_Magnetic_Structure_Block(const TELK_Structure_Files::Line_List_Type& Lines, int& N_Ini, int& N_End,
                                   Magnetic_Structure_Type& MS, TELK_Atoms::MAtom_List_Type& Atoms,
                                   Shubnikov_Group_Type* Shub = nullptr, Magnetic_Domain_Set_Type* Domains = nullptr,
                                   const TELK_Crystal_Metrics::Cell_Type* Cell = nullptr);

}  // namespace TELK_Magnetic_Symmetry
