// symmetry_calculator: information on one space group at a time.
#include <iostream>
#include <string>

#include "kits/wkit/wkit.h"
#include "tools/symmetry-calculator/symmetry_calculator_window.h"

int main() {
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
