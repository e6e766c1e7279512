// harvend [code[.tkr] [calc|calcp|new]]: G(r) of molecular crystals.
#include <iostream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "tools/harvend/model/pdf_model.h"

int main(int argc, char** argv) {
  if (const std::string bad = platform::unknown_option(std::vector<std::string>(argv + 1, argv + argc)); !bad.empty()) {
    std::cout << platform::unknown_option_line("harvend", bad) << "\nUsage: harvend [code[.tkr] [calc|calcp|new]]\n";
    return 1;
  }
  platform::remove_temp_files_on_interrupt();
  return Harvend::Harvend_Main(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout);
}
