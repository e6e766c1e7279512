// The symmetry dialog of a phase (148): the space-group symbol and how the
// operators are given (Isy 0 from the symbol, -1 typed, -2 with the basis
// functions of irreducible representations).  The typed operators are the
// control file's own lines after the space-group line ("SYMM ", "MSYM ",
// "DSYM ", "BASR ", "BASI "), edited in grids on three pages.  Nothing is
// stored before OK; a symbol the library cannot build in mode 0 is refused.
#pragma once

#include <string>
#include <vector>

#include "editor/app/ovrin_state.h"
#include "kits/wkit/wkit.h"

namespace Ovrin {

inline constexpr int Symmetry_Dialog = 148, Symmetry_Operators_Page = 145, Symmetry_Matrices_Page = 149,
                     Symmetry_Irreps_Page = 150;

// kind: the phase kind (Jbt) chosen in the Phases dialog at that moment.
void Dialog_Phase_Symmetry(Editor_State& E, int phase, int kind);
// The three pages for a mode (0, -1, -2) from the model and the working
// counts; the dialog is loaded.
struct Symmetry_Work {
  int mode = 0, nsym = 0, magmat = 0, depmat = 0;
};
void Fill_Symmetry_Pages(const Editor_State& E, int phase, int kind, const Symmetry_Work& w, const std::string& symbol);
std::vector<wkit::DialogTable> Symmetry_Tables();

// "MSYM " lines and the like: the text and the phase written F6.3 after its
// last comma.
std::string Matrix_Line(const std::string& keyword, const std::string& text, double phase);
// The text before the last comma and the number after it (0 when none).
void Split_Matrix_Text(const std::string& text, std::string& matrix, double& phase);

}  // namespace Ovrin
