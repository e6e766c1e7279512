// Bond-length distributions: per pair of elements, the bond lengths of the
// coordination table grouped within 0.001 angstroms.
#include <ostream>
#include <string>
#include <vector>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/bond-valence/tesvalor.h"

namespace Tesvalor {
namespace {

constexpr int Max_Species = 20;
// Both limits are inclusive: 20 species or 8000 distances still pass, and the listing stops with a
// message only when one more would have to be added.
constexpr int Max_Distances = 8000;

}  // namespace

// Works from the shared Coordination_Info table, which must already be filled for the atoms of A.
// dmax appears only in the title and filters nothing here.
void Bond_Distributions(const TELK_Atoms::Atom_List_Type& A, float dmax, std::ostream& lun) {
  using fortran_io::write_F;
  using fortran_io::write_I;
  const auto& ci = TELK_Geometry_Calc::Coordination_Info;
  lun << "\n  ---------------------------------------------\n";
  lun << "  {--- BONDS DISTRIBUTIONS (UP TO " << write_F(dmax, 6, 3) << " ) ---}\n";
  lun << "  ---------------------------------------------\n";
  std::vector<std::string> species;
  std::vector<int> sp(static_cast<std::size_t>(A.Natoms));
  for (int i = 0; i < A.Natoms; ++i) {
    // Stripping and upper-casing make "Fe" and "FE " one species; sp then keeps each atom's
    // 0-based index into species.
    const std::string s = text::upper(text::strip(A.Atoms[static_cast<std::size_t>(i)].Chem_Symbol));
    std::size_t k = 0;
    while (k < species.size() && species[k] != s) ++k;
    if (k == species.size()) {
      if (species.size() == Max_Species) {
        lun << "\nOverflow the number of different species the program can use\n";
        return;
      }
      species.push_back(s);
    }
    sp[static_cast<std::size_t>(i)] = static_cast<int>(k);
  }
  const std::size_t ns = species.size();
  // Keeps the atom index valid for both sp and Coord_Count when their sizes differ.
  const int n_coord = std::min(A.Natoms, static_cast<int>(ci.Coord_Count.size()));
  std::vector<int> count(ns * ns, 0);
  for (int a = 0; a < n_coord; ++a)
    for (int e = 0; e < ci.Coord_Count[static_cast<std::size_t>(a)]; ++e) {
      const auto sa = static_cast<std::size_t>(sp[static_cast<std::size_t>(a)]);
      const auto sb = static_cast<std::size_t>(sp[static_cast<std::size_t>(ci.Neighbour_Atom[a][e] - 1)]);
      // Counting in both directions opens the i-j and the j-i block even if the table holds the
      // contact from one side only. The totals are only tested against zero.
      ++count[sa * ns + sb];
      ++count[sb * ns + sa];
    }
  for (std::size_t i = 0; i < ns; ++i)
    for (std::size_t j = 0; j < ns; ++j) {
      if (count[i * ns + j] == 0) continue;
      std::vector<float> d;
      for (int a = 0; a < n_coord; ++a) {
        if (static_cast<std::size_t>(sp[static_cast<std::size_t>(a)]) != i) continue;
        for (int e = 0; e < ci.Coord_Count[static_cast<std::size_t>(a)]; ++e) {
          // Neighbour_Atom numbers atoms from 1, sp from 0.
          if (static_cast<std::size_t>(sp[static_cast<std::size_t>(ci.Neighbour_Atom[a][e] - 1)]) != j) continue;
          if (static_cast<int>(d.size()) == Max_Distances) {
            lun << "Overflow the number of distances the program can handle: " << write_I(Max_Distances, 6) << "\n\n";
            return;
          }
          d.push_back(ci.Neighbour_Dist[a][e]);
        }
      }
      std::vector<int> idx;
      // The lengths are read through idx, whose entries are 1-based positions in d.
      TELK_Math_General::Sort_R(d, static_cast<int>(d.size()), idx);
      lun << "\n Bond type: " << text::fit(species[i], 2) << " - " << text::fit(species[j], 2)
          << "      Num: " << write_I(static_cast<long long>(d.size()), 4) << "\n";
      lun << "  Num. Bonds         Distance\n";
      std::size_t g = 0;
      while (g < d.size()) {
        // Each group is measured from its first length, not from the previous one, so small steps
        // cannot chain: 2.0000, 2.0008 and 2.0016 give a group of two printed as 2.0000, then a
        // group of one.
        const float first = d[static_cast<std::size_t>(idx[g] - 1)];
        std::size_t h = g + 1;
        while (h < d.size() && std::abs(d[static_cast<std::size_t>(idx[h] - 1)] - first) <= 0.001f) ++h;
        lun << "   " << write_I(static_cast<long long>(h - g), 3) << "            " << write_F(first, 12, 4) << "\n";
        // h is at least g + 1, so the loop always advances.
        g = h;
      }
    }
}

}  // namespace Tesvalor
