// A step of the symmetry-mode atom page, for the tests.
#pragma once

#include <string>
#include <vector>

#include "main/model/control_model.h"

namespace Ovrin::modes_detail {

// The nm structural amplitudes edited on the page (values, codes, names)
// stored as phase parameters 97 + 1 ... 97 + nm of pattern 1, and the
// phase's magnetic amplitudes, which followed the n_amp structural ones,
// moved to follow them with their values, codes and names.
void store_mode_amplitudes(Run_Model::Slot_Table& slots, Run_Model::Phase_Record& phase, const std::vector<float>& amp,
                           const std::vector<float>& code, const std::vector<std::string>& names, int n_amp, int nm);

}  // namespace Ovrin::modes_detail
