// Magnetic CIF reader (it reads a file: the input goes to a scratch file).
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "lib/io/magnetic_cif/magnetic_cif.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/telk_fuzz_mcif_" + std::to_string(::getpid()) + ".mcif";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Magnetic_Symmetry::Magnetic_Space_Group_Type g;
  TELK_Atoms::MAtom_List_Type am;
  TELK_Magnetic_Symmetry::Read_Magnetic_CIF(path, cell, g, am);
  std::remove(path.c_str());
  return 0;
}
