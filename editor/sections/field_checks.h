// Reading the number fields of the section dialogs at OK: a value that is
// not a number or lies outside its range is refused at the field, in a box
// that names the field and its range, and nothing is stored.
#pragma once

#include <string>
#include <vector>

#include "kits/wkit/wkit.h"

namespace Ovrin {

// A real put into a field with its format.  Read back untouched, the field
// gives the value put, not the rounded digits it shows.
void Put_Real_Field(int field, double value, const std::string& format);
// False (after the box) when the field does not hold a number from min to max.
bool Get_Real_Field(int field, const std::string& name, double min, double max, double& value);
// The value put, while the field still shows the text put.
bool Shown_Real_Field(int field, double& value);
// The same for a real grid cell of the selected dialog: while the cell shows
// the text put, it gives the value put; else the number it holds (false, with
// the kit's error, when it holds none).
void Put_Real_Cell(int grid, int column, int row, double value, const std::string& format);
bool Get_Real_Cell(int grid, int column, int row, double& value);
bool Get_Integer_Field(int field, const std::string& name, int min, int max, int& value);
// The range as the boxes name it: "from 0 to 1".
std::string Range_Text(double min, double max);

// The controls of the selected dialog as the dialogs read and switch them.
void Field_On(int field, bool enabled);
int Integer_Of(int field);  // 0 when it holds none
bool Ticked(int check_box);
int Entry_Of(int list);  // the chosen entry from 1, 0 none

// Table pieces: an integer spinner with its range, a grid of columns.
wkit::DialogField Spinner_Field(int id, const std::string& caption, int min, int max, bool same_row = false);
wkit::DialogField Grid_Field(int id, std::vector<wkit::GridColumn> columns, int max_rows, int height, int rows = 0);

// The six navigation buttons of the Patterns and Phases dialogs (1136 to
// 1141: "First Pattern" ... for `item` "Pattern"), small, each named by the
// label under it; Colour_Navigation_Labels draws those labels in dark blue.
void Add_Navigation_Row(std::vector<wkit::DialogField>& fields, const std::string& item);
void Colour_Navigation_Labels();

}  // namespace Ovrin
