// The diffraction-geometry page of a pattern (dialog 302 with the tabs 121
// resolution function and 301 corrections): geometry, resolution function
// and file, external corrections, preferred orientation, illuminated area,
// polarisation, absorption and the asymmetry limit.  OK stores (a new
// file's pattern with a resolution file takes its instrumental terms from
// it); a number out of its range, or a resolution function without a
// file, is refused and nothing is stored.
#pragma once

#include <string>
#include <vector>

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

// The instrumental terms of pattern p from the resolution file of kind res:
// the file read into a copy of the model and the profile slots it replaces
// zeroed for every phase; false with why, the model as it was.
bool Take_Instrument_From_File(Run_Model::Control_File_Model& m, int p, int res, const std::string& file,
                               std::string& why);

}  // namespace Ovrin
