// tesvalor [code[.tkr|.cif]]: distances, bond-valence sums, distortions and maps.
#include <iostream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "tools/bond-valence/tesvalor.h"

int main(int argc, char** argv) {
  platform::remove_temp_files_on_interrupt();
  return Tesvalor::Tesvalor_Main(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout);
}
