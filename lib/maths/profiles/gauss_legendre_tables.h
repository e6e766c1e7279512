// Gauss-Legendre nodes and weights of the axial-divergence profile, as
// constant data (see scripts/generate/gauss-legendre/gen_gauss_legendre.py).
#pragma once

namespace TELK_PowderProfiles_Finger::detail {

inline constexpr int gl_count = 1883;
extern const float gl_nodes[gl_count];
extern const float gl_weights[gl_count];

}  // namespace TELK_PowderProfiles_Finger::detail
