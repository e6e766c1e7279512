// dremlin: the powder-pattern calculator (no command-line arguments).
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/os.h"
#include "platform/wkit/wkit.h"
#include "tools/dremlin/dremlin_window.h"

int main() {
  // DREMLIN_SCRIPT names a script of the kit that stands in for the person.
  if (const auto script = platform::get_env("DREMLIN_SCRIPT")) {
    std::ifstream in(*script);
    std::stringstream body;
    body << in.rdbuf();
    wkit::Script steps;
    std::string why;
    if (!in || !wkit::parse_script(body.str(), steps, why)) {
      std::cerr << "dremlin: " << (in ? why : "cannot read the script " + *script) << "\n";
      return 2;
    }
    wkit::set_script(steps);
  }
  Dremlin::Program_State S;
  const int status = Dremlin::Dremlin_Main(S);
  if (wkit::script_failed()) {
    std::cerr << "dremlin: " << wkit::script_failure() << "\n";
    return 2;
  }
  return status;
}
