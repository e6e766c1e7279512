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

#include <string>
#include <vector>

#include "lib/io/pattern_files/pattern_files.h"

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
// d from a time of flight t = z1 + z2 d + z3 d^2, x = z2 d: below t = 0.1
// both are 0; with |z3 / z2^2| <= 1e-4 the linear relation; otherwise the
// positive root, the smaller one taken through the product of the roots.
void calcul_tof(float t, float z1, float z2, float z3, float& x, float& d);


// ---- Whole patterns, for the newer plotting program's "X space" menu.
// Each step converts the points of a pattern, its reflection positions and
// its excluded regions in place, keeps the points in increasing x (1/x-like
// steps reverse them; variances, background and status move with their
// points) and recomputes the limits.  A point of 2theta <= 0 takes the d of
// the point after it; points without an image (such a point at the end,
// TOF <= 0 or with no real root, d <= 0) are left out and counted; an
// excluded region with such a limit is deleted and its number (from 1)
// listed.  Single precision as the plots keep; 2 pi in double.
enum class Xspace_Step { Two_Theta_To_D, D_To_Two_Theta, Tof_To_D, D_To_Tof, D_To_S, S_To_D, D_To_Q, Q_To_D, S_To_Q,
                         Q_To_S };
struct Xspace_Marks {
  std::vector<float>* positions = nullptr;      // reflection positions, may be null
  std::vector<float>* excluded_low = nullptr;   // with excluded_high and count, may be null
  std::vector<float>* excluded_high = nullptr;
  int* excluded_count = nullptr;
};
struct Xspace_Report {
  int left_out = 0;                   // points without an image, removed
  std::vector<int> deleted_regions;   // numbers (from 1, before deletion)
};
// The constants are the pattern's: lambda1 = wavelengths[0]; for time of
// flight TOF = Dtt1 d + Dtt2 d^2 with Dtt1 = wavelengths[0], Dtt2 = wavelengths[1].
void Convert_Pattern_Xspace(TELK_Pattern_Files::Diffraction_Pattern& p, Xspace_Step step, Xspace_Marks marks,
                            Xspace_Report& report);
// d from TOF = dtt1 d + dtt2 d^2 (the root near T / dtt1); NaN without a real root.
float Tof_To_D_Quadratic(float t, float dtt1, float dtt2);
// ---- Reflection positions: sin(theta)/lambda to and from the abscissa of
// an x space named as the plots name it ("2theta", "TOF", "d-space",
// "q-space", "s-space"); lambda for 2theta, dtt1 and dtt2 for TOF
// (TOF = dtt1 d + dtt2 d^2).  NaN for another word or a value without image.
float Stl_To_Xspace(const std::string& xspace, float stl, float lambda, float dtt1, float dtt2);
float Xspace_To_Stl(const std::string& xspace, float x, float lambda, float dtt1, float dtt2);
// Points in reverse order (x, y, ycalc, variances, background, status).
void Reverse_Pattern_Points(TELK_Pattern_Files::Diffraction_Pattern& p);

}  // namespace TELK_X_Space
