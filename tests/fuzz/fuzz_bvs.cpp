// The bond-valence program's input (.tkr): the structure and the
// instruction lines, read as the program reads them.
#include <algorithm>

#include "lib/io/structure_files/structure_files.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/bond-valence/tesvalor.h"

// The structure reader hands back its lines, and the instruction scan then goes through them
// whether or not the structure could be read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace SF = TELK_Structure_Files;
  const std::string file = fuzz_input::write_scratch(data, size, "fz.tkr");
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystallographic_Symmetry::Space_Group_Type spg;
  TELK_Atoms::Atom_List_Type atoms;
  SF::Line_List_Type lines;
  const std::string mode = "TKR";
  SF::Init_Err_XtalFile();
  SF::Read_Xtal_Structure(file, cell, spg, atoms, &mode, nullptr, nullptr, &lines);
  // The count is held between 0 and the number of stored lines, so the copied range stays inside
  // the vector: nlines -1 gives 0, and 5 with 3 stored gives 3.
  const auto n = std::min<std::size_t>(lines.line.size(), static_cast<std::size_t>(std::max(lines.nlines, 0)));
  Tesvalor::Scan_Instructions(std::vector<std::string>(lines.line.begin(), lines.line.begin() + static_cast<long>(n)),
                              file);
  return 0;
}
