// Reading the number fields of the section dialogs at OK: a value that is
// not a number or lies outside its range is refused at the field, in a box
// that names the field and its range, and nothing is stored.
#pragma once

#include <string>

namespace Ovrin {

// A real put into a field with its format.  Read back untouched, the field
// gives the value put, not the rounded digits it shows.
void Put_Real_Field(int field, double value, const std::string& format);
// False (after the box) when the field does not hold a number from min to max.
bool Get_Real_Field(int field, const std::string& name, double min, double max, double& value);
bool Get_Integer_Field(int field, const std::string& name, int min, int max, int& value);
// The range as the boxes name it: "from 0 to 1".
std::string Range_Text(double min, double max);

}  // namespace Ovrin
