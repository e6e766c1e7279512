// The protocol shared by the parameter pages: refinable values and their
// code boxes in grids, filled from the model, checked at the cell, stored
// together on OK.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "editor/app/ovrin_state.h"

namespace wkit {
struct Message;
}

namespace Ovrin {

// One value cell (column, row) of a grid, its code's box at column + 1.
struct Grid_Value {
  int grid = 0, column = 0, row = 0;
  int dialog = 0;         // the tab page holding the grid (0: the page itself)
  float* value = nullptr;
  float* code = nullptr;  // null: the value has no code (its box not read)
  std::string name;       // the parameter as the main program names it
  std::string format = "(f10.5)";
  // Rewritten after a change of its box, and by Refine All / Fix All, in
  // these (blank: `format`); a value too wide for them keeps `format`.
  std::string box_format, all_format;
  double min = -9999.0, max = 9999.0;
};
using Grid_Values = std::vector<Grid_Value>;

// Title text of a page: "Pattern " / "Phase " and the number, one digit.
std::string Page_Of(const char* word, int number);

void Fill_Values(const Editor_State& E, const Grid_Values& cells);
// The cells that do not read or hold a code the main program refuses,
// one "\r<name>: <why>" each; blank when every cell is good.
std::string Refused_Cells(const Editor_State& E, const Grid_Values& cells);
// Reads every cell.  A cell that does not read (empty, not a number, out
// of range) or a code the main program would refuse is named in an error
// box after `message`, and nothing is stored: false.  Otherwise every value
// and code is stored, new codes are numbered, the model is marked changed.
bool Store_Values(Editor_State& E, const Grid_Values& cells, const std::string& message = "Some fields are undefined");
// "Refine All" / "Fix All": readable cells rewritten with the state.
void Set_All_States(const Grid_Values& cells, const char* state);
// A field-changed message in a grid of the page: a change of the box of
// one of `cells` recolours its value (Grid_Code_Cell_Changed); an edited
// value cell that does not read or is out of range is refused at once:
// named in an error box and given back its stored value.  The message's
// dialog is selected again afterwards.
void Grid_Cell_Changed(const Editor_State& E, const wkit::Message& msg, const Grid_Values& cells);
// Why the text of a value cell is refused (blank when it reads in range).
std::string Cell_Refusal(const std::string& text, double min, double max, double& value);
// A page's loop: shown semi-modeless over the refinement dialog until OK
// (when `ok` returns true) or Cancel, then unloaded.  Messages of the page
// and of its tab pages (`pages`) are served: grid changes go to
// Grid_Cell_Changed with the cells of `cells` (asked anew each time: the
// rows may change), Refine All / Fix All to Set_All_States unless `all`
// is given; other field changes and buttons to `field` and `button`, with
// the dialog of the message selected.
struct Page_Loop {
  int dialog = 0;
  std::vector<int> pages;
  std::string help;
  std::function<Grid_Values()> cells;
  std::function<bool()> ok;
  std::function<void(const char* state)> all;
  std::function<void(const wkit::Message&)> field;
  std::function<void(int button)> button;
};
void Run_Page(Editor_State& E, const Page_Loop& page);
// A one-row grid of value-and-box pairs of the selected dialog laid out for
// `names`: `columns` columns (made so when it has another count), column
// 2i-1 headed by name i, the pairs beyond the names emptied and read-only.
void Lay_Out_Coefficients(int grid, const std::vector<std::string>& names, int columns);
// The rows of a rules grid of the selected dialog (n1..n5 whole numbers in
// columns 1 to 5, a value in column 6) that read whole, counted from row 1
// up to `most`; their integers in `rules`.
int Complete_Rules(int grid, int most, std::vector<std::array<int, 5>>& rules);
// The value cell (column, row) of a grid holding parameter `slot` of atom i
// of phase ph, a the page's copy of that atom: named as the main program
// names it, an atom added on the page by its row; occupancies from 0.
Grid_Value Atom_Cell(const Editor_State& E, int ph, int i, Run_Model::Atom_Record& a, int grid, int column, int row,
                     int slot);
// The page's help file in the editor's help folder.
void Page_Help(const Editor_State& E, const std::string& file);

}  // namespace Ovrin
