#include "lib/maths/strings/fortran_io.h"

#include <cmath>

namespace fortran_io {

long long nint(double x) {
  return static_cast<long long>(x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5));
}

}  // namespace fortran_io
