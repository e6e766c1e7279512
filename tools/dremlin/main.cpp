// dremlin: the powder-pattern calculator (no command-line arguments).
#include <iostream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "kits/wkit/wkit.h"
#include "tools/dremlin/dremlin_window.h"

int main(int argc, char** argv) {
  // No arguments: one that looks like an option is refused before anything runs.
  if (const std::string bad = platform::unknown_option(std::vector<std::string>(argv + 1, argv + argc)); !bad.empty()) {
    std::cout << platform::unknown_option_line("dremlin", bad) << " (dremlin takes no arguments)\n";
    return 1;
  }
  // DREMLIN_SCRIPT names a script of the kit that stands in for the person.
  std::string why;
  if (!wkit::set_script_from_env("DREMLIN_SCRIPT", why)) {
    std::cerr << "dremlin: " << why << "\n";
    return 2;
  }
  Dremlin::Program_State S;
  const int status = Dremlin::Dremlin_Main(S);
  if (wkit::script_failed()) {
    std::cerr << "dremlin: " << wkit::script_failure() << "\n";
    return 2;
  }
  return status;
}
