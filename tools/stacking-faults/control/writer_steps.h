// Steps of the control-file writer, reachable from its tests.
#pragma once

#include <string>

#include "tools/stacking-faults/control/model.h"

namespace Strafex_Control::detail {

// The title and the instrumental section, appended to t; false (with the
// message in error) for a profile kind that has none.
bool Kwep_Instrument_Text(const Stacking_Model_Type& m, std::string& t, std::string& error);

// The stacking section appended to t: explicit (semirandom, specific or
// random) or recursive (infinite or a number of layers and its code).
void Kwep_Stacking_Text(const Stacking_Model_Type& m, std::string& t);

}  // namespace Strafex_Control::detail
