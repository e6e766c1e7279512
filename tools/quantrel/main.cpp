// quantrel: the magnetic symmetry calculator.
#include <iostream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "kits/wkit/wkit.h"
#include "tools/quantrel/quantrel_window.h"

int main(int argc, char** argv) {
  // No arguments: one that looks like an option is refused before anything runs.
  if (const std::string bad = platform::unknown_option(std::vector<std::string>(argv + 1, argv + argc)); !bad.empty()) {
    std::cout << platform::unknown_option_line("quantrel", bad) << " (quantrel takes no arguments)\n";
    return 1;
  }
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
