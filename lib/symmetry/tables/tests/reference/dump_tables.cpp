// Prints the symmetry tables for the reference tests, one row a line, fields
// separated by '|'.
#include <iostream>

#include "lib/symmetry/tables/symmetry_tables.h"

namespace ST = TELK_Symmetry_Tables;

int main() {
  ST::Set_Spgr_Info();
  ST::Set_Wyckoff_Info();
  // size() is 0 until the fill calls above have run, and both loops would then print nothing.
  for (int i = 1; i <= ST::Spgr_Info.size(); ++i) {
    const auto& r = ST::Spgr_Info(i);
    std::cout << "S|" << i << '|' << r.NumSpg << '|' << r.HM << '|' << r.Hall << '|' << r.Laue << '|'
              << r.Pg << '|';
    for (int k = 0; k < 6; ++k) std::cout << r.Asu[k] << (k < 5 ? " " : "");
    std::cout << '|' << r.Table_Setting << '\n';
  }
  for (int i = 1; i <= ST::Wyckoff_Info.size(); ++i) {
    const auto& w = ST::Wyckoff_Info(i);
    std::cout << "W|" << i << '|' << w.HM_Symbol << '|' << w.Num_Orbits;
    // A W line has four leading fields and then Num_Orbits texts, so its length varies; a group
    // without listed orbits ends right after its 0.
    for (int k = 0; k < w.Num_Orbits; ++k) std::cout << '|' << w.Orbit_Text[k];
    std::cout << '\n';
  }
  return 0;
}
