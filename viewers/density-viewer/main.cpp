// tandimor [file]: the density-map viewer.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "platform/wkit/wkit.h"
#include "viewers/density-viewer/tandimor_window.h"

int main(int argc, char** argv) {
  // TANDIMOR_SCRIPT names a script of the kit that stands in for the person.
  if (const auto script = platform::get_env("TANDIMOR_SCRIPT")) {
    std::ifstream in(*script);
    std::stringstream body;
    body << in.rdbuf();
    wkit::Script steps;
    std::string why;
    if (!in || !wkit::parse_script(body.str(), steps, why)) {
      std::cerr << "tandimor: " << (in ? why : "cannot read the script " + *script) << "\n";
      return 2;
    }
    wkit::set_script(steps);
  }
  Tandimor::Viewer_State S;
  const int status = Tandimor::Viewer_Main(S, std::vector<std::string>(argv + 1, argv + argc));
  if (wkit::script_failed()) {
    std::cerr << "tandimor: " << wkit::script_failure() << "\n";
    return 2;
  }
  return status;
}
