// Tof_Factors: the wavelength-dependent intensity factors of a time-of-flight
// reflection (sample absorption by the pattern's Iabscor model, Sabine
// extinction) and the product of all its intensity corrections.
//
// Reals are single precision; lambda = L d with L = 2 sin(theta) of the bank.
// The cylinder coefficients belong to one bank angle: each pattern forms its
// own.
#pragma once

#include <array>
#include <span>

#include "main/model/control_model.h"
#include "main/model/job_error.h"
#include "main/reflections/intensity_corrections.h"

namespace Tof_Factors {

using Run_Model::Control_File_Model;

// c_a, c_b (Iabscor 2) and k1..k8 (Iabscor 4) for the bank with sin(theta) = s.
struct Cylinder_Coeffs {
  float ca = 0.0f, cb = 0.0f;
  std::array<float, 8> k{};
};
Cylinder_Coeffs Cylinder_Absorption_Coeffs(float s);

// A, dlnA/da1, dlnA/da2; models other than 1-4 give A = 1.
struct Absorption {
  float A = 1.0f, dlnA_da1 = 0.0f, dlnA_da2 = 0.0f;
};
Absorption Tof_Absorption_Factor(float lambda, float a1, float a2, int iabscor, const Cylinder_Coeffs& c);

// E, dlnE/dg for g = ExtTOF, F2 = |F|^2, V the cell volume, sin2 = sin^2(theta).
struct Extinction {
  float E = 1.0f, dlnE_dg = 0.0f;
};
Extinction Tof_Extinction_Factor(float lambda, float g, float F2, float V, float sin2);

// Multiplies `intensity` (F^2 of row r on entry) by the overall temperature,
// preferred-orientation, absorption and extinction factors, stores their
// product in the row's CORR and, with a non-empty `deriv`, scales it and adds
// the factors' own derivatives (Bover, Pref1-2, TOF_Abs1-2, ExtTOF).
void Preferred_Orientation_Tof(Control_File_Model& m, int pattern, int r, int phase, float Q, float s2,
                               const std::array<float, 3>& hkl, const Intensity_Corrections::Metric& M, float d,
                               float& intensity, std::span<float> deriv, Run_Model::Error_Record* error);

// Energy-dispersive patterns: the overall temperature and preferred-orientation factors.
void Preferred_Orientation_Ed(Control_File_Model& m, int pattern, int r, int phase, float Q, float s2,
                              const std::array<float, 3>& hkl, const Intensity_Corrections::Metric& M,
                              float& intensity, std::span<float> deriv, Run_Model::Error_Record* error);

}  // namespace Tof_Factors
