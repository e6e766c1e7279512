// Small structures for the structure-factor tests.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "lib/refinement/structure_factors/structure_factors.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "tests/support/groups.h"

namespace sf_test {

namespace sf = TELK_Structure_Factors;
namespace cs = TELK_Crystallographic_Symmetry;
using IVec3 = sf::IVec3;

using test_support::group;

// The element symbol is the first two characters of the code when the second is a letter,
// otherwise the first one: "Fe+3" gives "Fe", "O" gives "O". Case is kept, so "FE1" gives "FE".
inline TELK_Atoms::Atom_Type atom(const std::string& sfac, float x, float y, float z, float occ = 1.0f,
                                  float biso = 0.5f) {
  TELK_Atoms::Atom_Type a;
  a.Label = sfac;
  a.Sfac_Symbol = sfac;
  a.Chem_Symbol = sfac.substr(0, sfac.size() > 1 && std::isalpha(static_cast<unsigned char>(sfac[1])) ? 2 : 1);
  a.Coord = {x, y, z};
  a.Occ = occ;
  a.Biso = biso;
  return a;
}

inline sf::Atom_List_Type atoms(std::vector<TELK_Atoms::Atom_Type> list) {
  sf::Atom_List_Type A;
  // The count is taken before the move, which leaves the list empty; Natoms has to equal the
  // vector's length.
  A.Natoms = static_cast<int>(list.size());
  A.Atoms = std::move(list);
  return A;
}

// Reflections h with |h_i| <= n in a cubic cell of edge a (s = |h| / 2a), 0 0 0 left out.
inline sf::Reflection_List_Type reflections(int n, float a = 6.0f) {
  sf::Reflection_List_Type R;
  // Only l >= 0 is walked, so Friedel mates occur just in the plane l = 0. The count is (2n+1)^2
  // (n+1) - 1, for n = 6 169 x 7 - 1 = 1182.
  for (int h = -n; h <= n; ++h)
    for (int k = -n; k <= n; ++k)
      for (int l = 0; l <= n; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        TELK_Reflections_Utilities::Reflection_Type r;
        r.H = {h, k, l};
        r.Mult = 1;
        r.S = std::sqrt(static_cast<float>(h * h + k * k + l * l)) / (2.0f * a);
        R.Ref.push_back(r);
      }
  R.NRef = static_cast<int>(R.Ref.size());
  return R;
}

// A small structure with an anisotropic atom and an anomalous scatterer.
inline sf::Atom_List_Type mixed_structure() {
  auto A = atoms({atom("Fe", 0.11f, 0.23f, 0.37f, 1.0f, 0.4f), atom("O", 0.31f, 0.07f, 0.62f, 0.8f, 0.9f),
                  atom("Si", 0.71f, 0.45f, 0.13f, 0.6f, 0.0f)});
  // With Biso 0, this atom's displacement comes from the betas alone, in the order 11 22 33 12 13
  // 23.
  A.Atoms[2].Therm_Type = "aniso";
  A.Atoms[2].Aniso = {0.004f, 0.006f, 0.005f, 0.001f, -0.0005f, 0.0008f};
  return A;
}

}  // namespace sf_test
