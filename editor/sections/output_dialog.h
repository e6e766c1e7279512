// The Output dialog (326): how the control file is updated, the result
// files of the job (general page 108 with its OUT, SIM and SUM pages) and of
// each pattern (page 327 with its BAC, FOU, HKL, PRF, SUB, SAV and plot
// pages), a grid column per pattern.  Nothing reaches the model before OK;
// a plotting range that is no number is refused at its cell.
#pragma once

#include "editor/app/ovrin_state.h"
#include "kits/wkit/wkit.h"

namespace Ovrin {

inline constexpr int Output_Dialog = 326, Output_General_Tab = 108, Output_Patterns_Tab = 327, Output_Phases_Tab = 328;

void Dialog_Output(Editor_State& E);
std::vector<wkit::DialogTable> Output_Tables();

// The pages in their three modes ('F' fill, 'S' store, 'M' a changed cell of
// `grid` at column, row), on the loaded dialog; the store of the pattern
// page is false (after the box) when a range cell holds no number.
void Output_General_Page(Editor_State& E, char mode, int grid = 0, int column = 0, int row = 0);
bool Output_Patterns_Page(Editor_State& E, char mode, int grid = 0, int column = 0, int row = 0);
// The phase page: structure-drawing files and overlapped peaks (Jvi), the
// distance and bond-valence calculations (Jdi 3, 4, with their settings)
// and the atom lists (Jdi 1, -1, 2).
void Output_Phases_Page(Editor_State& E, char mode, int grid = 0, int column = 0, int row = 0);
// The dialog's own fields and OK's store (false when a page refused).
void Output_Fill(Editor_State& E);
bool Output_Store(Editor_State& E);

}  // namespace Ovrin
