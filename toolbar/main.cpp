// kvzq [FILE]: the toolbar that starts the programs of the suite.
#include <iostream>
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "platform/os.h"
#include "toolbar/kvzq_state.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const std::string bad = platform::unknown_option(args); !bad.empty()) {
    std::cout << platform::unknown_option_line("kvzq", bad) << "\nUsage: kvzq [FILE]\n";
    return 1;
  }
  // KVZQ_SCRIPT names a script of the kit that stands in for the person.
  std::string why;
  if (!wkit::set_script_from_env("KVZQ_SCRIPT", why)) {
    std::cerr << "kvzq: " << why << "\n";
    return 2;
  }
  Kvzq::Toolbar_State T;
  const int status = Kvzq::Toolbar_Main(T, args);
  if (wkit::script_failed()) {
    std::cerr << "kvzq: " << wkit::script_failure() << "\n";
    return 2;
  }
  return status;
}
