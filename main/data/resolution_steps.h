// Steps of the listing of the instrumental resolution, reachable by tests.
#pragma once

#include <string>
#include <vector>

#include "main/model/resolution_file.h"

namespace Instrument_Resolution_Files::detail {

// The U, V, W table of the listing for resolution function res: its heading
// and a line for each of the two wavelengths (Eta in place of Y and no Z
// for res -1).
std::vector<std::string> uvw_lines(const Run_Model::Instrument_Resolution& r, int res);

}  // namespace Instrument_Resolution_Files::detail
