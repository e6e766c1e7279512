// Intensity_Corrections: the per-reflection intensity factors that do not
// depend on the atoms: Lorentz-polarisation with absorption, footprint,
// layer and user corrections; the overall temperature factor, preferred
// orientation, microabsorption and the second-wavelength share.
//
// Phases and patterns are 1-based.  Single precision throughout, angles in
// degrees.  The routines read the model and change nothing in it except the
// row's CORR; a model that cannot be used (an unknown orientation model) sets
// the job error state and gives a factor of 1.
#pragma once

#include <array>
#include <span>

#include "main/model/control_model.h"
#include "main/model/job_error.h"

namespace Intensity_Corrections {

using Run_Model::Control_File_Model;

// q: d for time-of-flight and energy patterns (unused for 2theta); sinth,
// costh: of the reflection for wavelength `wavelength` (1 or 2); position:
// 2theta (degrees) or the nominal time of flight.
float Lorentz_Polarisation_Factor(const Control_File_Model& m, int phase, int pattern, float q, float sinth,
                                  float costh, float position, int wavelength);

// The intensity factor of a row at the angles of the cycle's set-up (the
// refined cell moves them): REFS[2] = Lp_Rest times the factor above, q, sinth,
// costh and position as there.  A row without Lp_Rest keeps its REFS[2].
void Follow_Lorentz_Polarisation(const Control_File_Model& m, int pattern, Run_Model::Reflection_Row& row, float q,
                                 float sinth, float costh, float position);
// d ln(factor) / d sin^2(theta) of a 2theta row at sin^2(theta) u (central
// difference), for the derivatives of the parameters that move theta; 0 for a
// row whose factor does not follow the angles.
float Lorentz_Polarisation_Slope(const Control_File_Model& m, int pattern, const Run_Model::Reflection_Row& row, float u);

// Reciprocal metric with doubled off-diagonal terms (upper triangle used).
using Metric = std::array<std::array<float, 3>, 3>;
Metric Reflection_Metric(const TELK_Crystal_Metrics::Cell_Type& cell);

// Constant-wavelength factors of row r (0-based) of the pattern, for wavelength
// component t: multiplies `intensity` by the product and stores it in the
// row's CORR.  sinth is sin(theta) of the reflection.  With a non-empty
// `deriv` (indexed by parameter number - 1) the derivatives held there are
// scaled by the product and the factors' own derivatives are added, each
// times its parameter's multiplier.  A failure goes to `error` when given,
// else to the job's error state.  With `single_reflection` (energy-dispersive
// patterns) the texture of models 0 and 1 is that of (h, k, l) alone, not an
// average over the equivalent reflections.
void Preferred_Orientation_Cw(Control_File_Model& m, int pattern, int t, int r, int phase, float Q, float s2,
                              const std::array<float, 3>& hkl, const Metric& M, float sinth, float& intensity,
                              std::span<float> deriv = {}, Run_Model::Error_Record* error = nullptr,
                              bool single_reflection = false);

}  // namespace Intensity_Corrections
