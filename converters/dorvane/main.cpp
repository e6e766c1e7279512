// dorvane [INPUT[.tkr] [OUTPUT]]: molecules to rigid-body blocks (.tpcr).
#include <iostream>
#include <string>
#include <vector>

#include "converters/dorvane/dorvane.h"
#include "platform/os.h"

int main(int argc, char** argv) {
  // Checked first, so that a mistyped option ends the run with status 1 instead of being taken for
  // the name of an input file.
  if (const std::string bad = platform::unknown_option(std::vector<std::string>(argv + 1, argv + argc)); !bad.empty()) {
    std::cout << platform::unknown_option_line("dorvane", bad) << "\nUsage: dorvane [INPUT[.tkr] [OUTPUT]]\n";
    return 1;
  }
  platform::remove_temp_files_on_interrupt();
  return Dorvane::Dorvane_Main(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout);
}
