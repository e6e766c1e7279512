#include "lib/maths/profiles/profile_functions.h"

#include <algorithm>
#include <cmath>

namespace TELK_Profile_Functions {

float Pseudo_Voigt_Point(float x, const float par[2]) {
  const float H = par[0];
  return Pseudo_Voigt_Norm(par[1], x * x / (H * H)) / H;
}

void Tch_Fwhm_Eta(float HG, float HL, float& H, float& eta) {
  const float g2 = HG * HG, g3 = g2 * HG, g4 = g3 * HG, g5 = g4 * HG;
  const float l2 = HL * HL, l3 = l2 * HL, l4 = l3 * HL, l5 = l4 * HL;
  const float P = g5 + 2.69269f * g4 * HL + 2.42843f * g3 * l2 + 4.47163f * g2 * l3 + 0.07842f * HG * l4 + l5;
  H = std::pow(P, 0.2f);
  const float q = H > 0.0f ? HL / H : 0.0f;
  eta = std::max(1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q, 1e-6f);
}

}  // namespace TELK_Profile_Functions
