// SHELX .ins/.res structure reader.
#include "lib/io/structure_files/structure_files.h"
#include "tests/fuzz/fuzz_input.h"

// Each input gets fresh cell, space group and atom objects, and Init_Err_XtalFile runs before the
// read because one process handles many inputs in a row.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace sf = TELK_Structure_Files;
  const auto lines = fuzz_input::lines(data, size);
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystallographic_Symmetry::Space_Group_Type spg;
  TELK_Atoms::Atom_List_Type atoms;
  sf::Init_Err_XtalFile();
  sf::Read_SHX_Structure(lines, static_cast<int>(lines.size()), cell, spg, atoms);
  return 0;
}
