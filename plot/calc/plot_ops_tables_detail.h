// The dialog tables of the profile operations, for the tests.
#pragma once

#include <vector>

#include "kits/wkit/wkit.h"

namespace cardomex::ops_detail {

// Every dialog of the profile operations, in the order they are registered.
std::vector<wkit::DialogTable> ops_dialogs();

}  // namespace cardomex::ops_detail
