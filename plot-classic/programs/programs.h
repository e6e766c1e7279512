// cardomex's programs started from its menus: the main program on a control
// file with its result plotted, and the sequential series and its results.
#pragma once

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// The menu commands of the programs and of the sequential results; false
// for an identifier that is not one of them.
bool program_command(Cardomex& c, int id);
// The main program on a control file chosen in a selector, waited for; its
// profile file CODE.prf then read and plotted.
void run_zandrovi(Cardomex& c);

}  // namespace cardomex
