// The structure-report CIF of a job (Rpa -1, -4, -5): a global block of
// publication items and one block per phase with its symmetry, cell, atoms
// and the reliability factors of pattern n.
#pragma once

#include <string>

#include "main/model/control_model.h"
#include "main/results/pattern_statistics.h"

namespace Final_Outputs {

// The whole file text for pattern n (statistics of its last cycle, may be
// null) over phases 1..nph.
std::string Structure_Report_Cif(const Run_Model::Control_File_Model& m, int nph, int n,
                                 const Cycle_Statistics::Pattern_Statistics* st);
// Writes it to `name`; false with a reason when the file is not written.
bool Write_Structure_Report_Cif(const Run_Model::Control_File_Model& m, const std::string& name, int nph, int n,
                                const Cycle_Statistics::Pattern_Statistics* st, std::string& why);

}  // namespace Final_Outputs
