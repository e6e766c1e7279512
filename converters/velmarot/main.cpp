// velmarot FILE.cif|LIST.buf [RES IRF-FILE]: structure files to a control file.
#include <iostream>
#include <string>
#include <vector>

#include "converters/velmarot/velmarot.h"
#include "platform/os.h"

int main(int argc, char** argv) {
  platform::remove_temp_files_on_interrupt();
  return Velmarot::Velmarot_Main(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout);
}
