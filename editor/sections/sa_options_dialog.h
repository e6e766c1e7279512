// The simulated-annealing options dialog (146), reached from the General
// dialog: schedule, Monte Carlo cycles, convergence, solutions kept, seed,
// interchange of atoms and the real/imaginary switches of basis-function
// coefficients.  OK stores into the model at once (and marks it changed
// when a value differs); Cancel leaves it as it was.
#pragma once

#include "editor/app/ovrin_state.h"
#include "kits/wkit/wkit.h"

namespace Ovrin {

inline constexpr int SA_Options_Dialog = 146;

void Dialog_SA_Options(Editor_State& E);
// Its steps, on the loaded dialog: the fields from the model at opening;
// the answer to a changed field; OK's store (false, after a box naming the
// field and its range, when a field holds no number of its range: nothing
// is stored then).
void SA_Options_Fill(const Editor_State& E);
void SA_Options_Field_Changed(const Editor_State& E, int field);
bool SA_Options_Store(Editor_State& E);
wkit::DialogTable SA_Options_Table();

}  // namespace Ovrin
