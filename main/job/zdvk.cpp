// zdvk CODE [DATA] [lprompt|LOG]: the refinement program on the console.
#include <iostream>
#include <string>
#include <vector>

#include "main/job/console.h"
#include "platform/os.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

int main(int argc, char** argv) {
  if (const std::string bad = platform::unknown_option(std::vector<std::string>(argv + 1, argv + argc)); !bad.empty()) {
    std::cout << platform::unknown_option_line("zdvk", bad) << "\nUsage: zdvk CODE [DATA] [lprompt|LOG] | zdvk seq CODE DATA FIRST LAST [switches]\n";
    return 1;
  }
  TELK_Crystallographic_Symmetry::Use_Base_SpaceGroup_Constructor();
  // Ctrl-C or a kill mid-run removes the half-written result files.
  platform::remove_temp_files_on_interrupt();
  std::vector<std::string> args(argv + 1, argv + argc);
  return Console_Program::Console_Main(args, std::cin, std::cout);
}
