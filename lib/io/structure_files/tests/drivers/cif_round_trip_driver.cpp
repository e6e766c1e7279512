// Reads CIF files and writes each structure again as CIF, for the reference
// scripts:  cif_round_trip_driver LIST DIR.  LIST holds one name a line;
// DIR/NAME.cif is read and DIR/NAME.out.cif written.  Prints for each
// "NAME number multiplicity" or "NAME ERROR message".
#include <cstdio>
#include <fstream>
#include <string>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_writers/structure_writers.h"

namespace sf = TELK_Structure_Files;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s LIST DIR\n", argv[0]);
    return 2;
  }
  std::ifstream list(argv[1]);
  const std::string dir = std::string(argv[2]) + "/";
  std::string name;
  while (std::getline(list, name)) {
    if (name.empty()) continue;
    sf::Line_List_Type F;
    sf::Init_Err_XtalFile();
    sf::File_To_Line_List(dir + name + ".cif", F);
    TELK_Crystal_Metrics::Cell_Type cell;
    TELK_Crystallographic_Symmetry::Space_Group_Type spg;
    TELK_Atoms::Atom_List_Type atoms;
    if (!sf::Err_XtalFile) sf::Read_CIF_Structure(F.line, F.nlines, cell, spg, atoms, "A", 1);
    if (sf::Err_XtalFile) {
      std::printf("%s ERROR %s\n", name.c_str(), sf::Err_XtalFile_Mess.c_str());
      continue;
    }
    sf::Write_CIF_Template(dir + name + ".out.cif", 2, name, cell, spg, atoms);
    if (sf::Err_XtalFile) {
      std::printf("%s ERROR %s\n", name.c_str(), sf::Err_XtalFile_Mess.c_str());
      continue;
    }
    std::printf("%s %d %d\n", name.c_str(), spg.Spg_Num, spg.General_Multip);
  }
  return 0;
}
