// The restraints and limits dialog (139): range limits of refined values,
// linear restraints between them, and the soft distance, angle and moment
// restraints of the first phase, each section a tab with its count and its
// grid.  Values are chosen by name from the refined values (the lists of the
// constraints dialog) and stored by parameter number.  OK stores every
// section or, when a cell does not read, none (the box names the row).
#pragma once

#include <string>
#include <vector>

#include "editor/app/ovrin_state.h"
#include "kits/wkit/wkit.h"

namespace Ovrin {

inline constexpr int Restraints_Dialog = 139;

void Dialog_Restraints(Editor_State& E);
std::vector<wkit::DialogTable> Restraints_Tables();

// Symmetry codes of restraints and the entries of the rotation lists (1
// blank, 2 and 27 the frame headings): 0 for an entry that is no code.
int Rotation_Entry_Of_Code(int code);
int Rotation_Code_Of_Entry(int entry);

}  // namespace Ovrin
