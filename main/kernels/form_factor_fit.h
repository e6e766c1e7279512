// Structure_Kernels (form-factor fit): a tabulated X-ray form factor given
// as (sin(theta)/lambda, f) pairs turned into the analytical coefficients
// a1, b1 .. a4, b4, c of a species by a least-squares fit of a sum of
// Gaussians (Davidon-Fletcher-Powell with a cubic line search).
//
// With N pairs, min(N, 9) parameters are fitted: (npar + 1) / 2 terms
// a_j exp(-b_j s^2), the last one a constant when npar is odd.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "main/model/control_model.h"

namespace Structure_Kernels {

// Points of the fit in use (s^2 and f).
struct Gaussian_Fit_Data {
  std::vector<double> S2, Y;
  int Npar = 0;
};

// Sum of squared residuals of `par` (10 parameters); 0 without points.
double Gaussian_Fit_Cost(const Gaussian_Fit_Data& d, const std::array<double, 10>& par);
// Its gradient; entries beyond Npar are 0.
void Gaussian_Fit_Gradient(const Gaussian_Fit_Data& d, const std::array<double, 10>& par, std::array<double, 10>& grad);

// Minimises `cost` over the first n parameters of `par` in at most niter
// iterations (stopping earlier once the cost no longer falls); returns the
// number of iterations made.
int Quasi_Newton_Minimise(std::array<double, 10>& par, int niter, int n,
                          const std::function<double(const std::array<double, 10>&)>& cost,
                          const std::function<void(const std::array<double, 10>&, std::array<double, 10>&)>& grad);

struct Gaussian_Fit_Result {
  std::array<float, 9> Coef{};  // a1 b1 a2 b2 a3 b3 a4 b4 c
  double Rms = 0.0;             // root mean square residual of the pairs
  int Iterations = 0;
};

// Fits the pairs (x = sin(theta)/lambda, f).
Gaussian_Fit_Result Fit_Gaussian_Pairs(const std::vector<float>& x, const std::vector<float>& f);

// Fits the pairs of user species `species` of pattern `pattern` and stores the
// coefficients in its row of the pattern's species table (slots 1-9, slot 10
// f(0)); the fit's rms residual is returned.
double Fit_Gaussian_Form_Factor(Run_Model::Control_File_Model& m, int species, int pattern);

}  // namespace Structure_Kernels
