// quantrel: the magnetic symmetry calculator.
#include <iostream>
#include <string>

#include "kits/wkit/wkit.h"
#include "tools/quantrel/quantrel_window.h"

int main() {
  // QUANTREL_SCRIPT names a script of the kit that stands in for the person.
  std::string why;
  if (!wkit::set_script_from_env("QUANTREL_SCRIPT", why)) {
    std::cerr << "quantrel: " << why << "\n";
    return 2;
  }
  const int status = TELK_Quantrel::Quantrel_Main();
  if (wkit::script_failed()) {
    std::cerr << "quantrel: " << wkit::script_failure() << "\n";
    return 2;
  }
  return status;
}
