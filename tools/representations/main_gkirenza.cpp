// gkirenza [file]: the windowed front end of kirenza.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "platform/wkit/wkit.h"
#include "tools/representations/gkirenza_window.h"

int main(int argc, char** argv) {
  // GKIRENZA_SCRIPT names a script of the kit that stands in for the person.
  if (const auto script = platform::get_env("GKIRENZA_SCRIPT")) {
    std::ifstream in(*script);
    std::stringstream body;
    body << in.rdbuf();
    wkit::Script steps;
    std::string why;
    if (!in || !wkit::parse_script(body.str(), steps, why)) {
      std::cerr << "gkirenza: " << (in ? why : "cannot read the script " + *script) << "\n";
      return 2;
    }
    wkit::set_script(steps);
  }
  Gkirenza::Front_End_State S;
  const int status = Gkirenza::Gkirenza_Main(S, std::vector<std::string>(argv + 1, argv + argc));
  if (wkit::script_failed()) {
    std::cerr << "gkirenza: " << wkit::script_failure() << "\n";
    return 2;
  }
  return status;
}
