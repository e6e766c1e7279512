// Laue_Corrections: the factor of one observation of a pattern of intensity
// sets (Uni 10) at its wavelength, apart from the extinction: 1/sin^2(theta),
// the incident spectrum (Chebyshev series, a table of refinable fluxes or a
// histogram file) and the detector efficiency; with the derivatives of the
// logarithm of the factor with respect to the pattern's coefficients (Glb
// slots 1-12 efficiency, 41.. spectrum).  A monochromatic set (all models 0)
// has the factor 1.  No absorption factor is applied.
#pragma once

#include <utility>
#include <vector>

#include "main/model/control_model.h"

namespace Laue_Corrections {

struct Factors {
  float L = 1.0f;     // 1/sin^2(theta)
  float Flux = 1.0f;  // incident spectrum
  float Eff = 1.0f;   // detector efficiency
  bool Outside_Spectrum = false;  // the wavelength lies outside the spectrum table: Flux 1
  float Total() const { return L * Flux * Eff; }
};

// True when the pattern's observations carry Laue corrections.
bool Corrected(const Run_Model::Pattern_Record& p);

// The factors of the observation at wavelength lam; with dln, the pairs
// (Glb slot 1..300, d ln(factor) / d coefficient) of the coefficients it
// depends on (every Chebyshev and efficiency term, the two fluxes of its
// interval), whether refined or not.
Factors Evaluate(const Run_Model::Pattern_Record& p, const Run_Model::Reflection_Row& row, float lam,
                 std::vector<std::pair<int, float>>* dln = nullptr);

}  // namespace Laue_Corrections
