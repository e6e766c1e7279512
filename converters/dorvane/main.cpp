// dorvane [INPUT[.tkr] [OUTPUT]]: molecules to rigid-body blocks (.tpcr).
#include <iostream>
#include <string>
#include <vector>

#include "converters/dorvane/dorvane.h"
#include "platform/os.h"

int main(int argc, char** argv) {
  platform::remove_temp_files_on_interrupt();
  return Dorvane::Dorvane_Main(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout);
}
