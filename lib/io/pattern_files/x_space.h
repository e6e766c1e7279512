// TELK_X_Space: conversions of the abscissa of powder patterns between the
// measured variable (2theta in degrees, time of flight, energy) and d, Q,
// sin(theta)/lambda and s = 1/d, one value at a time, for the plotting
// programs.
//
// Conventions: wavelengths and d in angstroms, Q and sin(theta)/lambda in
// inverse angstroms; the time of flight is t = p1 d and the energy E = p1 / d.
// Values that have no image (a zero angle, a zero Q or d) become the
// out-of-range marker 99, as the plots expect.
#pragma once

namespace TELK_X_Space {

inline constexpr float Out_Of_Range = 99.0f;

// 2theta = 2 arcsin(s) in degrees, 180 when s*s >= 1.
float Bragg_Two_Theta(float s);
float Two_Theta_To_D(float two_theta, float lambda);  // |result| <= 0.1 -> 99
float Two_Theta_To_Q(float two_theta, float lambda);
float Q_To_Two_Theta(float q, float lambda);
float D_To_Two_Theta(float d, float lambda);
float D_Q(float x);      // 2 pi / x both ways; |x| <= 1e-6 -> 99
float Q_To_Stl(float q);  // q / (4 pi)
float Stl_To_Q(float s);  // 4 pi s
float D_Stl(float x);    // 1 / (2x) both ways; |x| <= 1e-6 -> 99
float Tof_To_D(float t, float p1);
float D_To_Tof(float d, float p1);
float Energy_D(float x, float p1);  // p1 / x both ways
float Energy_To_Q(float e, float p1);
float Q_To_Energy(float q, float p1);

}  // namespace TELK_X_Space
