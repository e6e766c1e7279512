// Peak_Shapes: the peak-shape functions of the profile calculation.
#pragma once

namespace Peak_Shapes {

// Gaussian and Lorentzian FWHM (HG, HL) of the Voigt function equivalent to a
// pseudo-Voigt of FWHM H and mixing eta, through the integral breadths.  An
// eta above 1 (FWHM over breadth below 2/pi) gives HL = 0.
void Voigt_From_Pseudo_Voigt(float H, float eta, float& HG, float& HL);

}  // namespace Peak_Shapes
