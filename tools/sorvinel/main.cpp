// sorvinel [file]: the space-group checker.
#include <iostream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "kits/wkit/wkit.h"
#include "tools/sorvinel/sorvinel_window.h"

int main(int argc, char** argv) {
  if (const std::string bad = platform::unknown_option(std::vector<std::string>(argv + 1, argv + argc)); !bad.empty()) {
    std::cout << platform::unknown_option_line("sorvinel", bad) << "\nUsage: sorvinel [file]\n";
    return 1;
  }
  // SORVINEL_SCRIPT names a script of the kit that stands in for the person.
  std::string why;
  if (!wkit::set_script_from_env("SORVINEL_SCRIPT", why)) {
    std::cerr << "sorvinel: " << why << "\n";
    return 2;
  }
  const int status = TELK_Sorvinel::Sorvinel_Main(std::vector<std::string>(argv + 1, argv + argc));
  if (wkit::script_failed()) {
    std::cerr << "sorvinel: " << wkit::script_failure() << "\n";
    return 2;
  }
  return status;
}
