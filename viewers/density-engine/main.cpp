// quendal [file[.inp] [listing]]: Fourier maps from a density-map control file.
#include <iostream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "viewers/density-engine/quendal.h"

// Stops at an unknown option with a usage text and status 1; otherwise Run_Engine gets the
// arguments without the program name, and its result is the exit status.
int main(int argc, char** argv) {
  if (const std::string bad = platform::unknown_option(std::vector<std::string>(argv + 1, argv + argc)); !bad.empty()) {
    std::cout << platform::unknown_option_line("quendal", bad) << "\nUsage: quendal [file[.inp] [listing]]\n";
    return 1;
  }
  platform::remove_temp_files_on_interrupt();
  return Quendal::Run_Engine(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout);
}
