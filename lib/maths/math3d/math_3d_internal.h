// Helpers shared by the source files of TELK_Math_3D.
#pragma once

namespace TELK_Math_3D::detail {

// Sets Err_Math3D and the message (cut to 150 characters).
void fail(const char* message);

}  // namespace TELK_Math_3D::detail
