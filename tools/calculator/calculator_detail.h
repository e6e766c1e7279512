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

// A menu: its screen, then the answer; blank or "0" leaves, a choice of the
// table runs its option and shows the menu again, anything else shows it again.
struct Menu_Choice {
  const char* answer;  // two characters, as left-adjusted
  void (*option)(Calculator&);
};
void menu_loop(Calculator& calc, void (*screen)(Console&), std::initializer_list<Menu_Choice> choices);

// One pass of an option that starts from a group: its screen, the group
// prompt, the group built.  False at a blank answer; a group that cannot be
// built is reported and the pass starts again.
template <class Screen>
bool next_group(Console& con, Screen&& screen, std::size_t width, Space_Group_Type& sg,
                const std::string& prompt_text = " Space Group (HM/Hall/Num): ") {
  while (true) {
    screen();
    const std::string g = con.ask(prompt_text, width);
    if (g.empty()) return false;
    if (build_group(g, sg)) return true;
    report(con, TELK_Crystallographic_Symmetry::Symm_Error_Text);
  }
}

}  // namespace TELK_Calculator::detail
