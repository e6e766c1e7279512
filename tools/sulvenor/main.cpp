// sulvenor: single-crystal data reduction.
#include <iostream>
#include <string>
#include <vector>

#include "tools/sulvenor/sulvenor.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return TELK_Sulvenor::Run_Sulvenor(args, std::cout, std::cin);
}
