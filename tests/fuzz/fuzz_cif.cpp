// CIF structure reader: every data block of the input.
#include "lib/io/structure_files/structure_files.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace sf = TELK_Structure_Files;
  const auto lines = fuzz_input::lines(data, size);
  // Both phases are read from the same lines into new objects, so the second starts with nothing
  // left from the first.
  for (int phase = 1; phase <= 2; ++phase) {
    TELK_Crystal_Metrics::Cell_Type cell;
    TELK_Crystallographic_Symmetry::Space_Group_Type spg;
    TELK_Atoms::Atom_List_Type atoms;
    sf::Init_Err_XtalFile();
    sf::Read_CIF_Structure(lines, static_cast<int>(lines.size()), cell, spg, atoms, "A", phase);
  }
  int n = 0;
  // Lines count from 1 here: with 12 lines the atom reader is given 1 to 12.
  int first = 1;
  TELK_Atoms::Atom_List_Type atoms;
  sf::Read_CIF_Atoms(lines, first, static_cast<int>(lines.size()), n, atoms);
  return 0;
}
