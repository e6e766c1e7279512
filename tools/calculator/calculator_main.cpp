/*
 * Opens the log, runs the principal menu and returns status 0 both when the user leaves the menu
 * and when the input ends. The menus share one Calculator by reference and run inside
 * principal_menu, so an End_Of_Input thrown in a nested option unwinds straight to
 * Calculator_Main. The log must be opened before the menu, because the options write to it, and it
 * is closed before the farewell lines.
 */
#include <iostream>
#include <string>

#include "lib/maths/messages/directory_date.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/calculator/calculator.h"
#include "tools/calculator/calculator_detail.h"

namespace TELK_Calculator {

Calculator::Calculator(std::istream& in, std::ostream& out) : con(in, out) {}

namespace {

void open_log(Calculator& calc) {
  calc.log_file.open("Obranth.log", std::ios::out | std::ios::app);
  if (!calc.log_file.is_open()) {
    calc.con.line(" -> The log file Obranth.log cannot be opened in this directory: the run goes on without it");
    // The heading is skipped here; from now on log() hands out null_log, a stream without a file,
    // so callers can write without testing.
    return;
  }
  calc.log() << " LOG-file of the program: Obranth" << '\n';
  calc.log() << " ===================================" << '\n';
  TELK_Directory_Date::Write_Date_Time(calc.log());
  calc.log() << "  " << '\n';
  calc.log().flush();
}

void principal_menu_screen(Console& con) {
  con.clear();
  for (const char* l : {" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "     Principal Menu ",
                        " ======================", " ", " ", " [0] Exit", " ", " [1] Space Groups",
                        " [2] Reflections", " [3] Atomistics Calculations", " [4] Chemical Information",
                        " [5] Geometry calculations", " "})
    con.line(l);
  con.prompt(" OPTION: ");
}

void principal_menu(Calculator& calc) {
  detail::menu_loop(calc, principal_menu_screen,
                    {{"1 ", Space_Groups_Menu}, {"2 ", Reflections_Menu}, {"3 ", Atomistic_Menu},
                     {"4 ", Chemical_Menu}, {"5 ", Geometry_Menu}});
}

}  // namespace

int Calculator_Main(std::istream& in, std::ostream& out) {
  Calculator calc(in, out);
  open_log(calc);
  bool ended = false;
  try {
    principal_menu(calc);
  } catch (const End_Of_Input&) {
    ended = true;
  }
  calc.log_file.close();
  if (ended) {
    calc.con.line("");
    calc.con.line(" => End of input: the program ends here.");
    return 0;
  }
  // The closing pause reads input as well and can throw in its turn; without this handler the
  // exception would escape Calculator_Main.
  try {
    calc.con.pause(" => Press <enter> to close the program ...");
  } catch (const End_Of_Input&) {
    calc.con.line("");
  }
  calc.con.clear();
  return 0;
}

}  // namespace TELK_Calculator
