// ovrin [FILE.pcr]: the control-file editor.
#include <iostream>
#include <string>
#include <vector>

#include "editor/app/ovrin_window.h"
#include "kits/wkit/wkit.h"
#include "platform/os.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const std::string bad = platform::unknown_option(args); !bad.empty()) {
    std::cout << platform::unknown_option_line("ovrin", bad) << "\nUsage: ovrin [FILE.pcr]\n";
    return 1;
  }
  // OVRIN_SCRIPT names a script of the kit that stands in for the person.
  std::string why;
  if (!wkit::set_script_from_env("OVRIN_SCRIPT", why)) {
    std::cerr << "ovrin: " << why << "\n";
    return 2;
  }
  Ovrin::Editor_State E;
  const int status = Ovrin::Editor_Main(E, args);
  if (wkit::script_failed()) {
    std::cerr << "ovrin: " << wkit::script_failure() << "\n";
    return 2;
  }
  return status;
}
