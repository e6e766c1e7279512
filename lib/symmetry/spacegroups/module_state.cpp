// Module state of TELK_Crystallographic_Symmetry: the error state and the
// helpers of its source files.
#include <cmath>

#include "lib/symmetry/spacegroups/sym_detail.h"

namespace TELK_Crystallographic_Symmetry {

bool Symm_Error_Flag = false;
std::string Symm_Error_Text;
bool Hexa = false;

void Init_Err_Symm() {
  Symm_Error_Flag = false;
  Symm_Error_Text.clear();
}

namespace detail {

void set_error(std::string_view msg) {
  Symm_Error_Flag = true;
  Symm_Error_Text.assign(msg.substr(0, 150));
}

std::string rtrim(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

std::string trim(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return rtrim(s.substr(b));
}

int nint(float x) { return static_cast<int>(std::lround(x)); }

}  // namespace detail
}  // namespace TELK_Crystallographic_Symmetry
