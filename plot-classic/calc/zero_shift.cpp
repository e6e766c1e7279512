// The 2theta zero shift of one abscissa.
#include <cmath>

#include "plot-classic/calc/calc.h"

namespace cardomex {

// Adds a constant, a cosine of half the angle and a sine of the full angle, with two_theta in
// degrees; at 0 the shift is z1 + z2.
void decalage_angulaire(const Cardomex& c, float two_theta, float& shift) {
  const Dialog_State& s = c.dlg;
  const long double t = two_theta;
  const long double pi = 3.141592653589793238462643383279502884L;
  shift = static_cast<float>(s.zero_shift_z1 + s.zero_shift_z2 * std::cos(t * pi * (1.0L / 360.0L)) +
                             s.zero_shift_z3 * std::sin(t * pi * (1.0L / 180.0L)));
}

}  // namespace cardomex
