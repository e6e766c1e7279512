// Module state of TELK_Crystallographic_Symmetry: the error state and the
// helpers of its source files.
#include <algorithm>
#include <cmath>
#include <limits>

#include "lib/maths/strings/fortran_io.h"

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

int nint_far(float x) {
  const long long n = fortran_io::nint(x);
  return static_cast<int>(std::clamp<long long>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace detail
}  // namespace TELK_Crystallographic_Symmetry
