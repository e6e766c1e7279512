// Helpers shared by the report, storage and setting files of the space-group module.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "lib/symmetry/spacegroups/sym_detail.h"

namespace TELK_Crystallographic_Symmetry::detail {

// Text cut or blank-padded to n characters.
inline std::string fixed(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(s.size(), n)));
  r.resize(n, ' ');
  return r;
}

// Copies src into line from column col (0-based), over n characters, blank-padded.
inline void put_field(std::string& line, std::size_t col, std::string_view src, std::size_t n) {
  if (line.size() < col + n) line.resize(col + n, ' ');
  line.replace(col, n, fixed(src, n));
}

}  // namespace TELK_Crystallographic_Symmetry::detail
