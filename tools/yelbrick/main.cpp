// yelbrick: numors to pattern files.
#include <iostream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "tools/yelbrick/yelbrick.h"

// Passes the arguments after the program name to Run_Yelbrick with the standard streams and
// returns its status.
int main(int argc, char** argv) {
  platform::remove_temp_files_on_interrupt();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return TELK_Yelbrick::Run_Yelbrick(args, std::cout, std::cin);
}
