// TELK_PowderProfiles_Finger: constant-wavelength pseudo-Voigt peak made
// asymmetric by axial divergence (symmetric profile convolved with the
// axial-divergence weight function, Gauss-Legendre quadrature), with the
// derivatives needed by least squares.  Angles in degrees two-theta; the two
// closed-form integrals work in radians.  Single precision throughout.
#pragma once

#include <span>

namespace TELK_PowderProfiles_Finger {

// True once the quadrature tables are ready.  Init_Prof_Val sets it; callers
// test it and call Init_Prof_Val when it is false: before that, every
// asymmetric value and derivative is 0.
extern bool Prof_Val_Initialised;

// Normalised Gaussian of full width gamma at pos, centred on pos0, with its
// derivatives with respect to pos0 and gamma.  Zero beyond |x|/gamma > 6.
void Gaussian(float pos, float pos0, float gamma, float& dgdt, float& dgdg, float& gauss);

// Normalised Lorentzian (no cut-off) with its derivatives.
void Lorentzian(float pos, float pos0, float gamma, float& dldt, float& dldg, float& lorentz);

// eta * Lorentzian + (1 - eta) * Gaussian, with derivatives with respect to
// pos0, gamma and eta.
void PsVoigtian(float pos, float pos0, float eta, float gamma, float& dprdt, float& dprdg,
                float& dprde, float& psvoigt);

// Closed-form integral of the axial-divergence weight (radians).
float Dfunc_Int(float twopsi, float twoth0);

// 0.25 * (ln|1 + sin psi| - ln|sin psi - 1|), psi in radians.
float Extra_Int(float psi);

// Makes the quadrature tables ready and sets Prof_Val_Initialised.
void Init_Prof_Val();

// One profile value at twoth for a peak at twoth0, with derivatives with
// respect to twoth0, gamma, eta and the two asymmetry parameters.  asym1 and
// asym2 are S and D (half-heights over the detector distance) unless use_hps
// is true or asym2 < 1.0e-6, when they are S + D and D - S.
void Prof_Val(float eta, float gamma, float asym1, float asym2, float twoth, float twoth0,
              float& dprdt, float& dprdg, float& dprde, float& dprds, float& dprdd,
              float& profval, bool use_asym, bool use_hps);

// The profile (value only) at every element of x into y.  asym1 and asym2 are
// S and D unless asym2 < 1.0e-5, when they are S + D and D - S.  When y is
// shorter than x only the first y.size() points are computed.
void Calc_Pseudo_Voigt(std::span<const float> x, std::span<float> y, float twoth0, float eta,
                       float fwhm, float asym1, float asym2);

namespace detail {
// Inspection of the quadrature order rule and of the geometry cache (tests).
int quadrature_order(int K);
int cached_order();
float cached_psi_min();   // degrees
float cached_psi_infl();  // degrees
float cached_norm();
}  // namespace detail

}  // namespace TELK_PowderProfiles_Finger
