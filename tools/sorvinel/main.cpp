// sorvinel [file]: the space-group checker.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "platform/wkit/wkit.h"
#include "tools/sorvinel/sorvinel_window.h"

int main(int argc, char** argv) {
  // SORVINEL_SCRIPT names a script of the kit that stands in for the person.
  if (const auto script = platform::get_env("SORVINEL_SCRIPT")) {
    std::ifstream in(*script);
    std::stringstream body;
    body << in.rdbuf();
    wkit::Script steps;
    std::string why;
    if (!in || !wkit::parse_script(body.str(), steps, why)) {
      std::cerr << "sorvinel: " << (in ? why : "cannot read the script " + *script) << "\n";
      return 2;
    }
    wkit::set_script(steps);
  }
  const int status = TELK_Sorvinel::Sorvinel_Main(std::vector<std::string>(argv + 1, argv + argc));
  if (wkit::script_failed()) {
    std::cerr << "sorvinel: " << wkit::script_failure() << "\n";
    return 2;
  }
  return status;
}
