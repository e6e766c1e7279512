// zdvk CODE [DATA] [lprompt|LOG]: the refinement program on the console.
#include <iostream>
#include <string>
#include <vector>

#include "main/job/console.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return Console_Program::Console_Main(args, std::cin, std::cout);
}
