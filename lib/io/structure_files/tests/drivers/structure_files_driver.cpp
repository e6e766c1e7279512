// Reads a structure file and prints cell, group and atoms for the reference
// scripts:  structure_files_driver cif|shx FILE [PHASE]
#include <cstdio>
#include <string>

#include "lib/io/structure_files/structure_files.h"

namespace sf = TELK_Structure_Files;

// Loads the named file into a line list, passes it to the CIF or SHELX reader, and dumps the
// result as tagged records, one per line. Errors travel through the module's global error state,
// which is cleared before the load and tested after the load and again after the read. A load
// failure ends the run with status 1, while a reader failure prints an ERROR line and the dump
// still follows with status 0.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s cif|shx FILE [PHASE]\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  sf::Line_List_Type F;
  sf::Init_Err_XtalFile();
  sf::File_To_Line_List(argv[2], F);
  if (sf::Err_XtalFile) {
    std::printf("ERROR %s\n", sf::Err_XtalFile_Mess.c_str());
    return 1;
  }
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystallographic_Symmetry::Space_Group_Type spg;
  TELK_Atoms::Atom_List_Type atoms;
  // Any mode other than "cif" selects the SHELX reader, which takes no phase.
  if (mode == "cif") {
    sf::Read_CIF_Structure(F.line, F.nlines, cell, spg, atoms, "A", argc > 3 ? std::stoi(argv[3]) : 1);
  } else {
    sf::Read_SHX_Structure(F.line, F.nlines, cell, spg, atoms);
  }
  if (sf::Err_XtalFile) std::printf("ERROR %s\n", sf::Err_XtalFile_Mess.c_str());
  std::printf("CELL %.6f %.6f %.6f %.6f %.6f %.6f\n", cell.Cell_Len[0], cell.Cell_Len[1], cell.Cell_Len[2],
              cell.Cell_Ang[0], cell.Cell_Ang[1], cell.Cell_Ang[2]);
  std::printf("SPG %d %d\n", spg.Spg_Num, spg.General_Multip);
  // Stops at the smaller of the multiplicity and the stored operators, so the index stays inside
  // the vector even when a read left the two unequal.
  for (int k = 0; k < spg.General_Multip && k < static_cast<int>(spg.SymOp.size()); ++k) {
    const auto& op = spg.SymOp[static_cast<std::size_t>(k)];
    std::printf("OP");
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) std::printf(" %d", op.Rot[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]);
    std::printf(" %.6f %.6f %.6f\n", op.Tr[0], op.Tr[1], op.Tr[2]);
  }
  for (const auto& a : atoms.Atoms) {
    std::printf("ATOM %s %s %.6f %.6f %.6f %.7f %d %.6f %s %s", a.Label.c_str(), a.Chem_Symbol.c_str(), a.Coord[0],
                a.Coord[1], a.Coord[2], a.Occ, a.Mult, a.Biso, a.Therm_Type.c_str(), a.Aniso_Type.c_str());
    for (float b : a.Aniso) std::printf(" %.8g", b);
    std::printf(" %.8g\n", a.Uequiv);
    std::printf("SIG %.8g %.8g %.8g %.8g %.8g", a.Coord_Sigma[0], a.Coord_Sigma[1], a.Coord_Sigma[2], a.Occ_Sigma,
                a.Biso_Sigma);
    for (float b : a.Aniso_Sigma) std::printf(" %.8g", b);
    std::printf(" %s\n", a.Sfac_Symbol.c_str());
  }
  for (const auto& w : sf::Warn_XtalFile_Mess) std::printf("WARN %s\n", w.c_str());
  return 0;
}
