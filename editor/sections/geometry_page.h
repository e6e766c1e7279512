// The diffraction-geometry page of a pattern (dialog 302 with the tabs 121
// resolution function and 301 corrections): geometry, resolution function
// and file, external corrections, preferred orientation, illuminated area,
// polarisation, absorption and the asymmetry limit.  OK stores (a new
// file's pattern with a resolution file takes its instrumental terms from
// it); a number out of its range, or a resolution function without a
// file, is refused and nothing is stored.
#pragma once

#include "editor/app/ovrin_state.h"
#include "kits/wkit/wkit.h"

namespace Ovrin {

inline constexpr int Geometry_Page = 302, Geometry_Irf_Tab = 121, Geometry_Corrections_Tab = 301;

void Page_Diffraction_Geometry(Editor_State& E, int pattern);
std::vector<wkit::DialogTable> Geometry_Page_Tables();

// Its steps on the loaded dialog (the page's loop calls them).
void Geometry_Fill(const Editor_State& E, int pattern);
void Geometry_Field_Changed(Editor_State& E, int pattern, int field);
bool Geometry_Store(Editor_State& E, int pattern);

}  // namespace Ovrin
