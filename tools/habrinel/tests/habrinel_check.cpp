// habrinel_check [FILE]: the run with window lines on standard output and
// typed lines from standard input (no selector).
// habrinel_check --genh A B C ALPHA BETA GAMMA SMAX IND: the reflection list.
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/habrinel/habrinel.h"

int main(int argc, char** argv) {
  if (argc == 10 && std::string(argv[1]) == "--genh") {
    std::array<float, 6> cell{};
    for (int i = 0; i < 6; ++i) cell[i] = std::strtof(argv[2 + i], nullptr);
    for (const auto& r : habrinel_var::genh(cell, std::strtof(argv[8], nullptr), std::atoi(argv[9])))
      std::cout << r.h << ' ' << r.k << ' ' << r.l << ' ' << r.s << '\n';
    return 0;
  }
  window_module::Screen screen;
  screen.window.mess = [](const std::string& l) { std::cout << l << '\n'; };
  screen.window.read_line = [](std::string& l) { return static_cast<bool>(std::getline(std::cin, l)); };
  return window_module::habrinel_main(std::vector<std::string>(argv + 1, argv + argc), screen);
}
