// The set-up of a profile fit, accepted in its parameter dialog, kept in
// the fit's input layout under a fixed name in the current directory:
// "old_mordax_CWL.pik" (constant wavelength) and "old_mordax_TOF.pik" (time
// of flight).  The dialogs write them only while `header_features_read` is
// set.  Each replaces the file of that name whole; nothing is asked or
// shown.  True when the file was written.
#pragma once

#include <string>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

bool save_as_mordax_cwl_file(Cardomex& c);
bool save_as_mordax_tof_file(Cardomex& c);
// The texts written (the set-ups in hand).
std::string mordax_cwl_backup_text(Cardomex& c);
std::string mordax_tof_backup_text(const Cardomex& c);

}  // namespace cardomex
