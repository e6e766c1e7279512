// The profile fits started from the peaks of the automatic search (constant
// wavelength and time of flight), what a resolution file read hands to the
// constant-wavelength fit, the intrinsic profile components of a fit, and
// the curves of a fit cycle shown in memory.
#pragma once

#include <span>
#include <string>
#include <vector>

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

// The intrinsic profile components of the last constant-wavelength fit
// with the resolution in memory: the window's lines, and those of "_PF.IPC"
// (its header only when `header`); false after the message when a width
// cannot be split (the lines end there).
bool cwl_intrinsic_components(Cardomex& c, bool header, std::vector<std::string>& window,
                              std::vector<std::string>& ipc);

// The observed, calculated, difference and marker curves of a fit cycle
// as patterns 1-4 (set up on cycle 1, their values at every cycle), the
// plot redrawn; no file is written.  Return 0.
int plot_fit(Cardomex& c, int cycle, std::span<const float> x, std::span<const float> yobs,
             std::span<const float> ycalc);
int tof_plot_fit(Cardomex& c, int cycle, std::span<const float> x, std::span<const float> yobs,
                 std::span<const float> ycalc);

}  // namespace cardomex
