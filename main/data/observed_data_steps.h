// Steps of the readers of observed data, reachable by tests.
#pragma once

#include "main/model/control_model.h"

namespace Observed_Data::detail {

// Keeps the points of p within [Tof_Range_Min, Tof_Range_Max] (the points
// below the range skipped, those from the first beyond it dropped), moved
// to the front with their counts and variances, and sets NPTS, Thmin and
// Thmax to them.  Returns how many are kept; with none, p is left with its
// point count.
int keep_time_of_flight_range(Run_Model::Pattern_Record& p);

}  // namespace Observed_Data::detail
