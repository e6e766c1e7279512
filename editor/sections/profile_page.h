// The profile-data page of a pattern (dialog 300 with the tabs 304 data
// file and format, 303 refinement or simulation and wavelengths, 109
// scattering variable, range and peak shape).  OK stores into the model,
// every number refused at its field with its range named when it lies
// outside; Cancel stores nothing.
#pragma once

#include "editor/app/ovrin_state.h"
#include "kits/wkit/wkit.h"

namespace Ovrin {

inline constexpr int Profile_Page = 300, Profile_File_Tab = 304, Profile_Job_Tab = 303, Profile_Shape_Tab = 109;

void Page_Profile_Data(Editor_State& E, int pattern);
std::vector<wkit::DialogTable> Profile_Page_Tables();

// Its steps on the loaded dialog (the page's loop calls them): the fields of
// pattern p, the answer to a changed field, and OK (false, after the box,
// when a field is refused: nothing is stored then).
void Profile_Fill(const Editor_State& E, int pattern);
void Profile_Field_Changed(const Editor_State& E, int pattern, int field);
bool Profile_Store(Editor_State& E, int pattern);

}  // namespace Ovrin
