// lumidor [FILE.ykvx | FILE.tkr]: the three-dimensional structure viewer.
#include <iostream>
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "viewers/structure-viewer/lumidor_window.h"

int main(int argc, char** argv) {
  // LUMIDOR_SCRIPT names a script of the kit that stands in for the person.
  std::string why;
  if (!wkit::set_script_from_env("LUMIDOR_SCRIPT", why)) {
    std::cerr << "lumidor: " << why << "\n";
    return 2;
  }
  lumidor::Viewer V;
  const int status = lumidor::Viewer_Main(V, std::vector<std::string>(argv + 1, argv + argc));
  if (wkit::script_failed()) {
    std::cerr << "lumidor: " << wkit::script_failure() << "\n";
    return 2;
  }
  return status;
}
