// The page of user-given scattering sets of one pattern (122): analytical
// form factors, anomalous terms alone and neutron scattering lengths in one
// grid, tabulated form factors (sin(theta)/lambda, f) in blocks of another.
// The control file holds either analytical or tabulated sets in a pattern
// (its count is negative with tables), so the page refuses both together,
// and a row that the main program would misread; it stores only on its OK.
#pragma once

#include <vector>

#include "editor/app/ovrin_state.h"
#include "kits/wkit/wkit.h"

namespace Ovrin {

inline constexpr int Scattering_Page = 122;

void Page_Scattering_Sets(Editor_State& E, int p);
// The page on the loaded dialog: filled from pattern p, and its OK (false,
// after the box, when it stays open with the model unchanged).
void Scattering_Fill(const Editor_State& E, int p);
bool Scattering_Store(Editor_State& E, int p);
void Scattering_Field_Changed(int field);
std::vector<wkit::DialogTable> Scattering_Page_Tables();

}  // namespace Ovrin
