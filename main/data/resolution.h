// Instrument_Resolution_Files: the resolution block of the listing for a
// pattern whose resolution file was read (main/model/resolution_file).
#pragma once

#include "main/model/resolution_file.h"

namespace Instrument_Resolution_Files {

// The resolution block of the listing; zeroes the time-of-flight
// coefficients that a listed table replaces.
void Report_Instrument_Resolution(Control_File_Model& m, int n);

}  // namespace Instrument_Resolution_Files
