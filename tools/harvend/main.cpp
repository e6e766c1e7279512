// harvend [code[.tkr] [calc|calcp|new]]: G(r) of molecular crystals.
#include <iostream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "tools/harvend/model/pdf_model.h"

int main(int argc, char** argv) {
  platform::remove_temp_files_on_interrupt();
  return Harvend::Harvend_Main(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout);
}
