// Steps of the reflection-file reader of sulvenor, reachable from its tests.
#pragma once

namespace TELK_Sulvenor::detail {

// The intensity and sigma of one reflection as kept: for codes 0, 1 and 7 an
// intensity of at least 0.0001 and a sigma of sqrt(I) below 0.00001; then any
// intensity not above 0 becomes 0.001 and any sigma not above 0 becomes 0.004.
void Guard_Intensity(int code, float& I, float& sg);

}  // namespace TELK_Sulvenor::detail
