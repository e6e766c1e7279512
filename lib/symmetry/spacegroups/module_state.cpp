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

int nint(float x) { return static_cast<int>(std::lround(x)); }

}  // namespace detail
}  // namespace TELK_Crystallographic_Symmetry
