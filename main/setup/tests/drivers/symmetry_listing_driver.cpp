// Arguments: a control file, a scratch directory and space-group symbols.
// For each symbol the control file is read with its phase 1 given that
// symbol, and the phase's symmetry listing is written to stdout, each block
// after a line "GROUP <symbol>".
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "main/reader/control_reader.h"
#include "main/setup/phase_symmetry.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  const std::string pcr = text.str();
  const std::string mark = "<--Space group symbol";
  const auto at = pcr.find(mark);
  if (at == std::string::npos) return 2;
  const auto bol = pcr.rfind('\n', at) + 1;
  const fs::path dir = argv[2];
  fs::create_directories(dir);
  for (int a = 3; a < argc; ++a) {
    const std::string symbol = argv[a];
    const std::string code = (dir / "phase").string();
    std::ofstream(code + ".pcr") << pcr.substr(0, bol) << symbol << "   " << pcr.substr(at);
    Run_Model::Control_File_Model m;
    std::ostringstream sink;
    m.Screen = &sink;
    m.Job_Code = code;
    m.Pattern(1).Dat_Name = code;
    if (!fortran_io::open_unit(1, code + ".pcr", fortran_io::UnitMode::Read)) return 3;
    Pcr_Reader::Read_Control_File(m, 1);
    fortran_io::close_unit(1);
    if (TELK_String_Utilities::FindFMT_Status != 0) return 4;
    const std::string out = (dir / "listing.out").string();
    fortran_io::open_unit(7, out, fortran_io::UnitMode::Replace);
    Prelim_Setup::Write_Phase_Symmetry(m, 1, 7);
    fortran_io::close_unit(7);
    std::cout << "GROUP " << symbol << "\n" << std::ifstream(out).rdbuf();
  }
  return 0;
}
