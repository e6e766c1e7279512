// Reads lines "symbol;x y z" from stdin, sets up a one-atom crystal phase of
// that group and writes the site multiplicity its atom table gives (0 when
// the group cannot be built).
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/setup/atom_tables.h"

int main() {
  for (std::string line; std::getline(std::cin, line);) {
    const auto semi = line.find(';');
    if (semi == std::string::npos) continue;
    Run_Model::Control_File_Model m;
    auto& ph = m.Phase(1);
    ph.SpG_Symbol = line.substr(0, semi);
    TELK_Crystallographic_Symmetry::Set_SpaceGroup(ph.SpG_Symbol, ph.SpG);
    std::istringstream in(line.substr(semi + 1));
    auto& a = m.Atom(1);
    a.Atom_Lab = "A";
    a.Atom_Typ = "C";
    in >> a.Slots.Par(1) >> a.Slots.Par(2) >> a.Slots.Par(3);
    a.Slots.Par(5) = 1.0f;
    ph.Nat = 1;
    const bool ok = ph.SpG.General_Multip > 0 && Prelim_Setup::Initial_Atom_Tables(m, 1);
    std::printf("%d\n", ok ? a.Mult : 0);
  }
  return 0;
}
