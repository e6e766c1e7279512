// obranth: the crystallographic calculator; no arguments, all from the keyboard.
#include <iostream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "tools/calculator/calculator.h"

int main(int argc, char** argv) {
  // No arguments: one that looks like an option is refused before anything runs.
  if (const std::string bad = platform::unknown_option(std::vector<std::string>(argv + 1, argv + argc)); !bad.empty()) {
    std::cout << platform::unknown_option_line("obranth", bad) << " (obranth takes no arguments)\n";
    return 1;
  }
  return TELK_Calculator::Calculator_Main(std::cin, std::cout);
}
