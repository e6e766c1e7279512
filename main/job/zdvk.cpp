// zdvk CODE [DATA] [lprompt|LOG]: the refinement program on the console.
#include <iostream>
#include <string>
#include <vector>

#include "main/job/console.h"
#include "platform/os.h"

int main(int argc, char** argv) {
  // Ctrl-C or a kill mid-run removes the half-written result files.
  platform::remove_temp_files_on_interrupt();
  std::vector<std::string> args(argv + 1, argv + argc);
  return Console_Program::Console_Main(args, std::cin, std::cout);
}
