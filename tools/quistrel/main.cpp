// quistrel [code[.tkr]]: a crystal structure optimised by simulated annealing.
#include <iostream>

#include "tools/quistrel/quistrel.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return TELK_Quistrel::Run_Quistrel(args, std::cout, std::cin);
}
