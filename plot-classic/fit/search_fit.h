// The profile fits started from the peaks of the automatic search (constant
// wavelength and time of flight), what a resolution file read hands to the
// constant-wavelength fit, and the curves of a fit cycle shown in memory.
#pragma once

#include <span>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// The profile-fitting command (612) while the peaks of a search are in
// hand: their fit, without the mouse; true when handled.
bool search_fit_command(Cardomex& c, int id);
// The fits themselves (the diffractometer asked first when none is chosen).
void cwl_search_fit(Cardomex& c);
void tof_search_fit(Cardomex& c);

// A resolution file of coefficients read for 2theta data: U, V, W (and for
// IRESO -1 eta0 and X) into the constant-wavelength fit with every peak's
// width shift 0 when the coefficients were read, S_L and D_L when an ASYM
// line was met; the nine global parameters then stay fixed.
void cwl_take_resolution(Cardomex& c, bool coefficients_read, bool asym_read);

// The observed, calculated, difference and marker curves of a fit cycle
// as patterns 1-4 (set up on cycle 1, their values at every cycle), the
// plot redrawn; no file is written.  Return 0.
int plot_fit(Cardomex& c, int cycle, std::span<const float> x, std::span<const float> yobs,
             std::span<const float> ycalc);
int tof_plot_fit(Cardomex& c, int cycle, std::span<const float> x, std::span<const float> yobs,
                 std::span<const float> ycalc);

}  // namespace cardomex
