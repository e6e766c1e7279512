// Whether the standard streams are connected to a terminal (screen control
// codes are written only to a terminal, never into a redirected file).
#pragma once

namespace platform {

bool stdout_is_terminal();

}  // namespace platform
