// kirenza [code]: representation analysis of the input file code.smb (or .tkr).
#include <iostream>

#include "tools/representations/kirenza.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return TELK_Representations::Kirenza_Main(args, std::cin, std::cout);
}
