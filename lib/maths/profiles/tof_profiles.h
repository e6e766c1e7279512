// tof_profiles: neutron time-of-flight peak shapes (back-to-back exponentials
// convolved with a Gaussian or a pseudo-Voigt, and the moderator-pulse shape)
// with their derivatives.  Times in microseconds, rates in inverse
// microseconds; single-precision arguments, double-precision work inside.
#pragma once

#include <complex>

namespace tof_profiles {

// Derivatives of one peak value.
struct Tof_Derivatives {
  float d_alpha = 0.0f;
  float d_beta = 0.0f;
  float d_dt = 0.0f;
  float d_sigma2 = 0.0f;
  float d_gamma = 0.0f;
  float d_eta = 0.0f;
  float d_kappa = 0.0f;
};

// When true the pseudo-Voigt shapes add their Lorentzian part; set by the
// caller before each peak (one switch per thread).
extern thread_local bool Lorentzian_Component;

float Erfcc(float x);
double Derfcc(double x);
float Erfccp(float x);
double Derfccp(double x);

// exp(z) * E1(z).
std::complex<double> Expi_E1(std::complex<double> z);

// Back-to-back exponentials convolved with a Gaussian of variance sigma.
void Tof_Jorgensen(float dt, float alpha, float beta, float sigma, float& tof_theta,
                   Tof_Derivatives* deriv = nullptr);

// Back-to-back exponentials convolved with a pseudo-Voigt of width gamma.
void Tof_Jorgensen_VonDreele(float dt, float alpha, float beta, float gamma, float eta,
                             float& tof_theta, Tof_Derivatives* deriv = nullptr);

// Moderator pulse convolved with a pseudo-Voigt; lambda = d * f.
void Tof_Carpenter(float dt, float d, float alpha, float beta, float gamma, float eta, float kappa,
                   float f, float& tof_theta, Tof_Derivatives* deriv = nullptr);

namespace detail {
// exp(u) * g formed in factors that do not overflow.
double exp_split(double u, double g);
}  // namespace detail

}  // namespace tof_profiles
