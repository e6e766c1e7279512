// The unit cell, the wavelength and the space group that cardomex's
// reflection generator needs, taken from the comment-marked lines of a
// control file of the main program.
#pragma once

#include <string>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// keyword "CELL", "WAVE" or "SPACE_GROUP"; a missing file, marker or value
// leaves the settings as they were, without a message.
void read_pcr_file(Cardomex& c, const std::string& file_name, const std::string& keyword);

}  // namespace cardomex
