// Helpers shared by the source files of TELK_Reflections_Utilities.
#pragma once

#include <string>

#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Reflections_Utilities::detail {

void set_error(const std::string& text);
// Nearest integer, halves away from zero.
int nint(float x);
// n cut to 0 .. size of the operator list.
int op_count(const Space_Group_Type& sg, int n);
// h . t in single precision.
float phase_of(const IVec3& h, const Vec3& t);
// The text without trailing blanks.
using text::rtrim;
// Unique-axis letter of a monoclinic setting: the first two characters,
// moved left past blanks when adjust, a leading '-' skipped.
char setting_axis(const std::string& setting, bool adjust);
// S within [smin, smax], both limits included.
inline bool within_s(float s, float smin, float smax) { return s <= smax && s >= smin; }

}  // namespace TELK_Reflections_Utilities::detail
