// Line_Broadening: the hkl-dependent parts of a reflection's width and
// position: the anisotropic strain term of the squared Gaussian width
// (`STRAIN`), the size term of the Lorentzian width (`Size_Broadening`) and
// the displacement of the position (`Reflection_Shift`), each with its
// derivatives with respect to its own parameters.
//
// Parameters come from the phase-in-pattern slots: strain s_i at 17 + i,
// size p_i at 50 + i, `Shift1` at 38, shift coefficient i at 63 + i.  The
// reflection is the 0-based row of the pattern (satellite number and the
// user shift coefficient).  No state between calls; a zero direction vector
// or a zero selective modulus gives a zero term, never a division by zero.
#pragma once

#include <array>
#include <cmath>

#include "main/model/control_model.h"

namespace Line_Broadening {

using Run_Model::Control_File_Model;

// Reciprocal-metric coefficients: 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk.
struct Metric_Coeffs {
  float A = 0.0f, B = 0.0f, C = 0.0f, D = 0.0f, E = 0.0f, F = 0.0f;
};

// Slot i - 1 holds the derivative with respect to the routine's parameter i.
using Derivs = std::array<float, 21>;

// The coefficients held in slots 6..11 of the phase in the pattern.
Metric_Coeffs Phase_Metric(const Control_File_Model& m, int phase, int pattern);

// Strain term T of the squared Gaussian width (units of the pattern: with
// tan^2 theta, degrees squared for 2theta), M = 1/d^2.
void STRAIN(const Control_File_Model& m, int pattern, int reflection, float h, float k, float l, int phase, float& T,
            float M, const Metric_Coeffs& metric, Derivs* derivs = nullptr);

// Size term S of the Lorentzian width for wavelength component w (1 or 2).
void Size_Broadening(const Control_File_Model& m, int pattern, int reflection, int w, float h, float k, float l,
                     int phase, float& S, float M, const Metric_Coeffs& metric, Derivs* derivs = nullptr);

// Shift Dx of the position; a = tan theta (2theta), d (time of flight) or
// 1/d (energy dispersive).
void Reflection_Shift(const Control_File_Model& m, int pattern, int reflection, int w, float h, float k, float l,
                      int phase, float a, float& Dx, float M, const Metric_Coeffs& metric, Derivs* derivs = nullptr);

// Phase slot that receives derivative slot i (1-based) of `Reflection_Shift`
// under the phase's shift model; 0 for none.
int Shift_Parameter_Slot(int ModS, int i);

// The three terms of one reflection row (0-based r) of a 2theta pattern,
// with their derivatives: what a reflection set-up adds to its widths and
// position.
struct Reflection_Terms {
  float Strain = 0.0f, Size = 0.0f, Shift = 0.0f, Xi = 0.0f;
  Derivs dStrain{}, dSize{}, dShift{};
};
Reflection_Terms Evaluate(const Control_File_Model& m, int pattern, int r, float tan_theta, float Q);

// The callers' derivative adders take (parameter number, multiplier, value).
// Position (or a quantity proportional to it, times factor).
template <class Add>
void Add_Shift(const Reflection_Terms& t, int ModS, const Run_Model::Slot_Table& sl, const Add& add, float factor = 1.0f) {
  for (int i = 1; i <= 21; ++i)
    if (const int s = Shift_Parameter_Slot(ModS, i); s > 0)
      add(sl.Num(s), sl.Code(s), factor * t.dShift[static_cast<std::size_t>(i - 1)]);
}

// Strain part of a squared Gaussian width with tan^2 theta = t2; for the TCH
// shape only (1 - xi)^2 of it.  Returns the term added.
template <class Add>
float Add_Gaussian_Strain(const Reflection_Terms& t, bool tch, const Run_Model::Slot_Table& sl, float t2, const Add& add) {
  const float c = tch ? (1.0f - t.Xi) * (1.0f - t.Xi) : 1.0f;
  for (int j = 1; j <= 15; ++j) add(sl.Num(17 + j), sl.Code(17 + j), c * t2 * t.dStrain[static_cast<std::size_t>(j - 1)]);
  if (tch) add(sl.Num(33), sl.Code(33), -2.0f * (1.0f - t.Xi) * t.Strain * t2);
  return c * t.Strain * t2;
}

// Size and the Lorentzian share of the strain in the TCH Lorentzian width.
template <class Add>
float Add_Lorentzian(const Reflection_Terms& t, const Run_Model::Slot_Table& sl, float tan_theta, float cos_theta,
                     const Add& add) {
  const float rs = std::sqrt(std::fabs(t.Strain));
  if (rs > 0.0f) {
    const float f = t.Xi * tan_theta * (t.Strain < 0.0f ? -1.0f : 1.0f) / (2.0f * rs);
    for (int j = 1; j <= 15; ++j) add(sl.Num(17 + j), sl.Code(17 + j), f * t.dStrain[static_cast<std::size_t>(j - 1)]);
  }
  add(sl.Num(33), sl.Code(33), rs * tan_theta);
  for (int j = 1; j <= 9; ++j) add(sl.Num(50 + j), sl.Code(50 + j), t.dSize[static_cast<std::size_t>(j - 1)] / cos_theta);
  return t.Size / cos_theta + t.Xi * rs * tan_theta;
}

}  // namespace Line_Broadening
