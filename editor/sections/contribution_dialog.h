// The phase contribution dialog (168): one tab page per pattern (216 to
// 222) saying whether the phase contributes to the pattern and, if so, how
// (kind of pattern Jtyp, peak shape Npr, reflection list Irf, and the
// phase's special controls More with Brind, RMua, RMub, RMuc).  Every page
// is filled when the dialog opens; a page is stored when it is left and at
// OK, its numbers refused at the field when they are no numbers.
#pragma once

#include "editor/app/ovrin_state.h"
#include "kits/wkit/wkit.h"

namespace Ovrin {

inline constexpr int Contribution_Dialog = 168, First_Contribution_Page = 216;

void Dialog_Phase_Contribution(Editor_State& E, int phase);
std::vector<wkit::DialogTable> Contribution_Tables();

// The page of a pattern filled from the model, and stored into it (false,
// after the box, when a field is refused: nothing of the page is stored).
void Fill_Contribution_Page(const Editor_State& E, int phase, int pattern);
bool Store_Contribution_Page(Editor_State& E, int phase, int pattern);
// The answer to a changed field of a pattern's page.
void Contribution_Field_Changed(const Editor_State& E, int phase, int pattern, int field);

}  // namespace Ovrin
