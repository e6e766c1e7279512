// cardomex's GSAS data reader (format 11): every bank of the file into a
// pattern of its own, from pattern `nb_patterns` on, each read by the
// library's bank reader.  Constant-binning banks (STD, ESD, FXYE, FXY) ask
// once whether x is 2theta in centidegrees or a time of flight (decided for
// the run at the first answer; named on the command line or unattended:
// 2theta unless the first x passes 180 degrees); ALT banks are times of
// flight in 1/32 microsecond.  FXYE and FXY banks are named "BANK_" and the
// bank number.  A file whose banks do not read is refused with its line.
#pragma once

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

void read_gsas(Cardomex& c);

}  // namespace cardomex
