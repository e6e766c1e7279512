// trelmix FILE[.mcif]|LIST.buf: magnetic CIF files to control-file templates.
#include <iostream>
#include <string>
#include <vector>

#include "converters/trelmix/trelmix.h"
#include "platform/os.h"

int main(int argc, char** argv) {
  // argv + 1 skips the program name. An unknown option ends the run before any input is read.
  if (const std::string bad = platform::unknown_option(std::vector<std::string>(argv + 1, argv + argc)); !bad.empty()) {
    std::cout << platform::unknown_option_line("trelmix", bad) << "\nUsage: trelmix FILE[.mcif]|LIST.buf\n";
    return 1;
  }
  // Comes before the work starts, since templates are written through temporary files.
  platform::remove_temp_files_on_interrupt();
  return Trelmix::Trelmix_Main(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout);
}
