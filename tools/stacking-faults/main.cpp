// strafex: simulations of faulted layer stackings.
#include <iostream>

#include "platform/os.h"
#include "tools/stacking-faults/strafex.h"

int main(int argc, char** argv) {
  platform::remove_temp_files_on_interrupt();
  static Strafex::Run run;
  run.out = &std::cout;
  run.in = &std::cin;
  // argv[0], the program's own name, is skipped, so run.arguments holds just what followed it, in
  // order.
  for (int i = 1; i < argc; ++i) run.arguments.emplace_back(argv[i]);
  return Strafex::Strafex_Main(run);
}
