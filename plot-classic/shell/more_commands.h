// Menu commands of the shell that start the editor, a script or the
// calculator, the colour of the excluded regions, the Lumidor manual, the
// constant-time normalisation of multi-scan data.
#pragma once

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// False for an identifier that is not one of them.
bool shell_command(Cardomex& c, int id);

}  // namespace cardomex
