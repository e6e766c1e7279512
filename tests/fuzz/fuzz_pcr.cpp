// The refinement program's control file (.pcr): the whole reader, from the
// title to the last phase, as the job calls it (unit 1, code and data name).
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "main/reader/control_reader.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = fuzz_input::write_scratch(data, size, "fz.pcr");
  std::ostringstream screen;
  Run_Model::Control_File_Model m;
  m.Screen = &screen;
  m.Job_Code = "fz";
  m.Pattern(1).Dat_Name = "fz";
  if (!fortran_io::open_unit(1, file, fortran_io::UnitMode::Read)) return 0;
  Pcr_Reader::Read_Control_File(m, 1);
  fortran_io::close_unit(1);
  return 0;
}
