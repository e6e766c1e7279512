// Writing the records of a fixed-format layout to a report stream.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "lib/maths/strings/fortran_io.h"

namespace report_lines {

// The records of layout with values, one line each; nothing when o is null.
inline void put(std::ostream* o, std::string_view layout, const std::vector<fortran_io::Value>& v) {
  if (!o) return;
  for (const auto& rec : fortran_io::Format::parse(layout).write(v)) *o << rec << '\n';
}

}  // namespace report_lines
