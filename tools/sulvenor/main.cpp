// sulvenor: single-crystal data reduction.
#include <iostream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "tools/sulvenor/sulvenor.h"

// Refuses an unknown option with a usage line and exit code 1 before any file is touched;
// otherwise the result of Run_Sulvenor becomes the exit code.
int main(int argc, char** argv) {
  if (const std::string bad = platform::unknown_option(std::vector<std::string>(argv + 1, argv + argc)); !bad.empty()) {
    std::cout << platform::unknown_option_line("sulvenor", bad) << "\nUsage: sulvenor [file]\n";
    return 1;
  }
  const std::vector<std::string> args(argv + 1, argv + argc);
  return TELK_Sulvenor::Run_Sulvenor(args, std::cout, std::cin);
}
