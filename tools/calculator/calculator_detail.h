// Helpers shared by the calculator's menus.
#pragma once

#include <initializer_list>
#include <string>

#include "tools/calculator/calculator.h"

namespace TELK_Calculator::detail {

// A library failure: its message as one line, then a pause.
void report(Console& con, const std::string& message);
// The group of a symbol or number; false with the symmetry module's error.
bool build_group(const std::string& symbol, Space_Group_Type& sg);
void lines(Console& con, std::initializer_list<const char*> ls);
// A menu answer of two characters, left-adjusted; empty for a blank one.
std::string menu_answer(Console& con);

}  // namespace TELK_Calculator::detail
