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

#include <array>

#include "main/cycle/profile_cw.h"
#include "main/model/control_model.h"

namespace Final_Outputs {

using Run_Model::Control_File_Model;

// One reflection of the final pass, as the listing and the files take it.
struct Pass_Reflection {
  int Row = 0;          // 0-based row of the pattern's reflection list
  int Code = 1;         // reflection code (wavelength component)
  int Ivk = 0;          // propagation vector, 0 for none
  int Mult = 0;
  std::array<int, 3> H{};
  std::array<float, 3> H_Sat{};  // h + k of the propagation vector
  float T = 0.0f;       // stored position
  float t = 0.0f;       // position with zero and shifts
  float d = 0.0f, Q = 0.0f, Stl = 0.0f;
  float Fwhm = 0.0f, H_R = 0.0f, HwG = 0.0f, HwL = 0.0f, Sig2 = 0.0f, Eta = 0.0f, Eta_R = 0.0f;
  float Alpha = 0.0f, Beta = 0.0f;
  float R3 = 0.0f, F2 = 0.0f, Corr = 1.0f;
  int i1 = 0, i2 = 0;   // point window, 1-based
  Reflection_Intensities I;
  bool Listed = false;  // passes the listing gate (Ioc)
  int Number = 0;       // list number; 0 when not counted
};

struct Phase_Pass {
  Bragg_Sums Sums;
  std::vector<Pass_Reflection> Refl;  // every reflection that passed the range test
};

// The final reflection pass of phase ph in pattern p.  YC holds the total
// calculated profile (background included).  The shapes come from `work`,
// the last profile pass of the pattern (null: every window is empty).  For
// time of flight the resolution file's zero is added to the position, as
// the cycles do.  Leaves FOBS, F2_Meas and F2_Obs of the rows as the
// writers after it expect.
Phase_Pass Final_Reflection_Pass(Control_File_Model& m, int p, int ph, const Profile_Cw::Pattern_Work* work);

}  // namespace Final_Outputs
