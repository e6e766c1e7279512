// Steps of the profile-file reader, reachable by tests.
#pragma once

namespace TELK_Profile_Files::detail {

// The phase (1..P) of a reflection from its tick-row marker: phase p's row
// is written at -(p - 1) * step, step a sixteenth of the highest
// intensity; the nearest row, the first on a tie.
int nearest_tick_row(int marker, int P, int step);

}  // namespace TELK_Profile_Files::detail
