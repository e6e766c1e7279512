// tesvalor [code[.tkr|.cif]]: distances, bond-valence sums, distortions and maps.
#include <iostream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "tools/bond-valence/tesvalor.h"

int main(int argc, char** argv) {
  // Options are checked before any work; argv + 1 leaves out the program name, and an unknown
  // option ends the run with status 1.
  if (const std::string bad = platform::unknown_option(std::vector<std::string>(argv + 1, argv + argc)); !bad.empty()) {
    std::cout << platform::unknown_option_line("tesvalor", bad) << "\nUsage: tesvalor [code[.tkr|.cif]]\n";
    return 1;
  }
  // Set up before the run, so it is in place throughout Tesvalor_Main.
  platform::remove_temp_files_on_interrupt();
  return Tesvalor::Tesvalor_Main(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout);
}
