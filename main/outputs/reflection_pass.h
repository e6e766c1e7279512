// The share of the observed profile that falls to one reflection in the
// final reflection pass (the Rietveld partition), and what it gives.
#pragma once

#include <vector>

#include "main/outputs/bragg_factors.h"

namespace Final_Outputs {

// One profile point of a reflection's window: abscissa width dx, observed y
// and its variance, the total calculated yc (background included), the
// background b and the reflection's normalised profile value omega there
// (asymmetry already applied).
struct Window_Point {
  float dx = 0.0f, y = 0.0f, var = 0.0f, yc = 0.0f, b = 0.0f, omega = 0.0f;
};

// Width of point i (1-based) of the n abscissas x: the step to the next
// point; the last point takes the step before it.
float Point_Width(const std::vector<float>& x, int n, int i);

struct Partition_Sums {
  float P = 0.0f, L = 0.0f, Vs = 0.0f;  // profile, observed-ratio and variance sums
};
// The point walk over a window; y_max is the pattern's largest observed value.
Partition_Sums Partition_Window(const std::vector<Window_Point>& points, float y_max);

struct Reflection_Intensities {
  float k = 1.0f;  // scale correction sqrt(P/L)
  float Icalc = 0.0f, Iobs = 0.0f, Sigma_Iobs = 0.0f;
  float Fc = 0.0f, Fo = 0.0f, Sigma_F = 0.0f, Sigma_o = 0.0f, I_mag = 0.0f;
};
// Observed pattern: from the window sums, the scale s, the intensity factor
// r3, the structure-factor term f2, the corrections corr and the magnetic
// term mag.
Reflection_Intensities Observed_Intensities(Partition_Sums w, float s, float r3, float f2, float corr, float mag);
// Calculated pattern: the calculated values stand for the observed ones.
Reflection_Intensities Calculated_Intensities(float s, float r3, float f2, float corr, float mag);

// Adds a reflection to the phase's sums (observed pattern).
void Add_To_Sums(Bragg_Sums& sums, const Reflection_Intensities& r);
// The sums of a calculated pattern, which give R-factors of 0.
Bragg_Sums Calculated_Pattern_Sums();

}  // namespace Final_Outputs
