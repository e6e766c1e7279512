// velmarot FILE.cif|LIST.buf [RES IRF-FILE]: structure files to a control file.
#include <iostream>
#include <string>
#include <vector>

#include "converters/velmarot/velmarot.h"
#include "platform/os.h"

int main(int argc, char** argv) {
  // The check covers all arguments after the program name and stops with status 1 before any work.
  if (const std::string bad = platform::unknown_option(std::vector<std::string>(argv + 1, argv + argc)); !bad.empty()) {
    std::cout << platform::unknown_option_line("velmarot", bad) << "\nUsage: velmarot FILE.cif|LIST.buf [RES IRF-FILE]\n";
    return 1;
  }
  // Must come before Velmarot_Main, so that an interrupt during the run is covered.
  platform::remove_temp_files_on_interrupt();
  return Velmarot::Velmarot_Main(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout);
}
