// Library input files (.tkr): structure, job information and molecules.
#include "lib/io/structure_files/structure_files.h"
#include "tests/fuzz/fuzz_input.h"

// The same lines go through two readers in turn, first for the structure with its job information,
// then for the molecules. Init_Err_XtalFile is called before each, so that the second read does
// not start from the first one's error state.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace sf = TELK_Structure_Files;
  const auto lines = fuzz_input::lines(data, size);
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystallographic_Symmetry::Space_Group_Type spg;
  TELK_Atoms::Atom_List_Type atoms;
  sf::Job_Info_Type job;
  sf::Init_Err_XtalFile();
  sf::Read_TKR_Structure(lines, static_cast<int>(lines.size()), cell, spg, atoms, "A", 1, &job);
  TELK_Molecules::Molecular_Crystal_Type molcrys;
  sf::Init_Err_XtalFile();
  sf::Read_TKR_Molecules(lines, static_cast<int>(lines.size()), molcrys, 1);
  return 0;
}
