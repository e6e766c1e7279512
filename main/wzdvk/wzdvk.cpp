// wzdvk: the windowed refinement program.
#include <string>
#include <vector>
#include <iostream>

#include "main/wzdvk/main_window.h"
#include "platform/os.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

int main(int argc, char** argv) {
  if (const std::string bad = platform::unknown_option(std::vector<std::string>(argv + 1, argv + argc)); !bad.empty()) {
    std::cout << platform::unknown_option_line("wzdvk", bad) << "\nUsage: wzdvk [CODE[.pcr] [DATA]] | wzdvk seq CODE DATA FIRST LAST [switches]\n";
    return 1;
  }
  TELK_Crystallographic_Symmetry::Use_Base_SpaceGroup_Constructor();
  // Ctrl-C or a kill mid-run removes the half-written result files.
  platform::remove_temp_files_on_interrupt();
  return Main_Window::Main_Window_Program(std::vector<std::string>(argv + 1, argv + argc));
}
