// A step of the plot graphics file reader, for the tests.
#pragma once

#include <string>

#include "plot-classic/shell/cardomex.h"

namespace cardomex::pgf_detail {

// The intensity scale of a "Y SCALE" value: a word starting "linear", "log"
// or "sqrt" in any case sets that scale alone; any other leaves it as it was.
void read_y_scale(Cardomex& c, const std::string& v);

}  // namespace cardomex::pgf_detail
