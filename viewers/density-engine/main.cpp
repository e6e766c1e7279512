// quendal [file[.inp] [listing]]: Fourier maps from a density-map control file.
#include <iostream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "viewers/density-engine/quendal.h"

int main(int argc, char** argv) {
  platform::remove_temp_files_on_interrupt();
  return Quendal::Run_Engine(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout);
}
