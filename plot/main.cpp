// cardomex-2006 [FILE [WIDTH HEIGHT]]: the newer plotting program.
#include <iostream>
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "plot/fit/plot_fit.h"
#include "plot/shell/plot_state.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

int main(int argc, char** argv) {
  TELK_Crystallographic_Symmetry::Use_Base_SpaceGroup_Constructor();
  // CARDOMEX_SCRIPT names a script of the kit that stands in for the person.
  std::string why;
  if (!wkit::set_script_from_env("CARDOMEX_SCRIPT", why)) {
    std::cerr << "cardomex-2006: " << why << "\n";
    return 2;
  }
  cardomex::Plot_State S;
  const int status = cardomex::Plot_Program_Main(S, std::vector<std::string>(argv + 1, argv + argc));
  if (wkit::script_failed()) {
    std::cerr << "cardomex-2006: " << wkit::script_failure() << "\n";
    return 2;
  }
  // Fits of a scripted run that ended without a usable result (their files
  // are written and say so).
  const auto& failed = cardomex::Fit_State().Failed_Fits;
  for (const auto& m : failed) std::cerr << "cardomex-2006: the fit did not converge: " << m << "\n";
  return status != 0 ? status : failed.empty() ? 0 : 1;
}
