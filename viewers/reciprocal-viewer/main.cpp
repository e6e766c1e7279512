// quelvane [folder/file]: the reciprocal-space viewer; the argument sets the
// working folder only (files are opened with File > Open).
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "kits/wkit/wkit.h"
#include "viewers/reciprocal-viewer/quelvane_window.h"

int main(int argc, char** argv) {
  // QUELVANE_SCRIPT names a script of the kit that stands in for the person.
  if (const auto script = platform::get_env("QUELVANE_SCRIPT")) {
    std::ifstream in(*script);
    std::stringstream body;
    body << in.rdbuf();
    wkit::Script steps;
    std::string why;
    if (!in || !wkit::parse_script(body.str(), steps, why)) {
      std::cerr << "quelvane: " << (in ? why : "cannot read the script " + *script) << "\n";
      return 2;
    }
    wkit::set_script(steps);
  }
  quelvane::Frame_State F;
  const int status = quelvane::Viewer_Main(F, std::vector<std::string>(argv + 1, argv + argc));
  if (wkit::script_failed()) {
    std::cerr << "quelvane: " << wkit::script_failure() << "\n";
    return 2;
  }
  return status;
}
