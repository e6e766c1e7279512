// quistrel [code[.tkr]]: a crystal structure optimised by simulated annealing.
#include <iostream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "tools/quistrel/quistrel.h"

// Only the first argument is used as the code; Run_Quistrel ignores further ones. An unknown
// option prints the usage line and returns 1 before anything is read.
int main(int argc, char** argv) {
  if (const std::string bad = platform::unknown_option(std::vector<std::string>(argv + 1, argv + argc)); !bad.empty()) {
    std::cout << platform::unknown_option_line("quistrel", bad) << "\nUsage: quistrel [code[.tkr]]\n";
    return 1;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  return TELK_Quistrel::Run_Quistrel(args, std::cout, std::cin);
}
