// Value-and-code grids: the refinement code words beside refinable values,
// their states and the grid operations every refinement page shares.
//
// A code word c = s (10 n + m): n the parameter number (0: not numbered
// yet), m the multiplier 0 <= m < 10, s its sign.  The arithmetic of the
// words is the main program's (main/codes); the sharing counts scan every
// code word of the model (patterns, atoms, propagation vectors, phases in
// patterns).  Grids: a value column with its code's check box to the right;
// columns and rows from 1, the grid of the selected dialog.
#pragma once

#include <string>

#include "main/model/control_model.h"

namespace wkit {
struct Message;
}

namespace Ovrin {

using Run_Model::Control_File_Model;

// Shared scratch of the pages (never reset).
extern float Cur_Code;
extern float Cur_Value;
extern std::string Cur_State;

// Kit colours of the value cells.
inline constexpr long Colour_Fixed = 0, Colour_Refined = 16711680, Colour_Constrained = 255;

// "fixed", "refin" or "refco" (shared with another code word of m).
std::string Code_State_Text(const Control_File_Model& m, float code);
void Split_Code_Word(float code, int& number, float& multiplier);
float Compose_Code_Word(int number, float multiplier);
// -1 for number 0, else the other code words of m carrying the same number.
int Count_Shared_Codes(const Control_File_Model& m, float code);

// What the main program would refuse of a code word, as it says it: a
// number past its parameter limit ("Error in a code: ..."), or, in a file
// that keeps its own numbering (Aut off), past the file's count of refined
// parameters; blank when it takes it.
std::string Code_Word_Refusal(const Control_File_Model& m, float code);

bool Put_Grid_Value_Code(int grid, int column, int row, float value, const std::string& state,
                         const std::string& format);
bool Grid_Code_Checkbox(int grid, int column, int row, float& code);
// For a field-changed message of a grid: a tick or clear in a box column
// (a multiple of step) recolours its value cell; anything else is left.
void Grid_Code_Cell_Changed(const Control_File_Model& m, const wkit::Message& msg, int step,
                            const std::string& format);
bool Put_Grid_Value_By_Code(int grid, int column, int row, float value, float code, const std::string& format);
bool Put_Grid_Value_State(int grid, int column, int row, float value, const std::string& state,
                          const std::string& format);

// The numbering after a change (a page's ticks, a pattern or phase
// removed), as the main program needs it: every ticked code word without a number (1, or a multiplier with number
// 0) gets the next number after the highest, numbers left unused close up
// (order kept; the limits and linear restraints follow), and when the file
// keeps its own numbering (Aut off) the refined count becomes the highest
// after a change, or when it lies past the highest.
void Number_Page_Codes(Control_File_Model& m);

}  // namespace Ovrin
