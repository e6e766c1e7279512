// symmetry_calculator: information on one space group at a time.
#include <iostream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "kits/wkit/wkit.h"
#include "tools/symmetry-calculator/symmetry_calculator_window.h"

int main(int argc, char** argv) {
  // No arguments: one that looks like an option is refused before anything runs.
  if (const std::string bad = platform::unknown_option(std::vector<std::string>(argv + 1, argv + argc)); !bad.empty()) {
    std::cout << platform::unknown_option_line("symmetry_calculator", bad) << " (symmetry_calculator takes no arguments)\n";
    return 1;
  }
  // SYMMETRY_CALCULATOR_SCRIPT names a script of the kit that stands in for the person.
  std::string why;
  if (!wkit::set_script_from_env("SYMMETRY_CALCULATOR_SCRIPT", why)) {
    std::cerr << "symmetry_calculator: " << why << "\n";
    return 2;
  }
  const int status = TELK_Symmetry_Calculator::Calculator_Main();
  if (wkit::script_failed()) {
    std::cerr << "symmetry_calculator: " << wkit::script_failure() << "\n";
    return 2;
  }
  return status;
}
