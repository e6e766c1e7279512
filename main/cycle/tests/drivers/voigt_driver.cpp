// Reads "H eta" pairs from stdin, writes "HG HL" for each.
#include <cstdio>

#include "lib/maths/profiles/profile_functions.h"

int main() {
  float h = 0.0f, eta = 0.0f;
  while (std::scanf("%f %f", &h, &eta) == 2) {
    float hg = 0.0f, hl = 0.0f;
    TELK_Profile_Functions::Voigt_From_Pseudo_Voigt(h, eta, hg, hl);
    std::printf("%.8g %.8g\n", hg, hl);
  }
  return 0;
}
