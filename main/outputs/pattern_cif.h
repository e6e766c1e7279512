// Powder-pattern CIF files (_prof.cif, Rpa -1/-4/-5): one data block per
// profile pattern with the instrument template, the radiation, the profile
// agreement factors, the loop of profile points (observed, calculated,
// background) and the loop of reflections.  Patterns that share a data-file
// code share a file, each block under its own name.
#pragma once

#include <string>
#include <vector>

#include "main/model/control_model.h"
#include "main/results/pattern_statistics.h"

namespace Final_Outputs {

// The block of pattern n named block (statistics of its last cycle, may be null).
std::string Pattern_Cif_Block(const Run_Model::Control_File_Model& m, int n, const std::string& block,
                              const Cycle_Statistics::Pattern_Statistics* st);

// Writes the files of patterns 1..np (profiles of active patterns); each file
// that cannot be written gives a listing line.  stats[n - 1] may be missing.
void Write_Pattern_Cif_Files(Run_Model::Control_File_Model& m, int np,
                             const std::vector<Cycle_Statistics::Pattern_Statistics>* stats);

}  // namespace Final_Outputs
