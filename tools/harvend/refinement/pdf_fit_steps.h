// Steps of the G(r) fit of harvend, reachable from its tests.
#pragma once

#include <string>

namespace Harvend::detail {

// The screen and listing lines of a fit iteration that lowered Chi2: R-factor
// and Chi2, with the distance and/or angle restraint sums when restraint
// files are given.
void Iteration_Lines(bool restraint_files, bool dist_rows, bool angle_rows, int iteration, float rw, float c2,
                     float cd, float ca, std::string& on_screen, std::string& listed);

}  // namespace Harvend::detail
