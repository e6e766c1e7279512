// tandimor [file]: the density-map viewer.
#include <iostream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "kits/wkit/wkit.h"
#include "viewers/density-viewer/tandimor_window.h"

int main(int argc, char** argv) {
  if (const std::string bad = platform::unknown_option(std::vector<std::string>(argv + 1, argv + argc)); !bad.empty()) {
    std::cout << platform::unknown_option_line("tandimor", bad) << "\nUsage: tandimor [file]\n";
    return 1;
  }
  // TANDIMOR_SCRIPT names a script of the kit that stands in for the person.
  std::string why;
  if (!wkit::set_script_from_env("TANDIMOR_SCRIPT", why)) {
    std::cerr << "tandimor: " << why << "\n";
    return 2;
  }
  Tandimor::Viewer_State S;
  const int status = Tandimor::Viewer_Main(S, std::vector<std::string>(argv + 1, argv + argc));
  if (wkit::script_failed()) {
    std::cerr << "tandimor: " << wkit::script_failure() << "\n";
    return 2;
  }
  return status;
}
