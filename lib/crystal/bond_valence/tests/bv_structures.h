// Small structures for the bond-valence tests: a cell, a group, the atoms
// with charges, the bond-valence list and the neighbour search over them.
#pragma once

#include <string>
#include <vector>

#include "lib/crystal/bond_valence/bond_valence.h"
#include "lib/crystal/geometry/geometry_calc.h"
#include "tests/support/groups.h"

namespace bv_test {

struct Site {
  std::string label, symbol;
  TELK_Atoms::Vec3 x;
  float charge;
  int mult;
};

struct Structure {
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystallographic_Symmetry::Space_Group_Type sg;
  TELK_Atoms::Atom_List_Type atoms;
  TELK_Bond_Valence::BV_Atom_List_Type bv;
};

// Occupancies are multiplicity-weighted (m/M), so every site counts as full.
inline Structure make_structure(const TELK_Atoms::Vec3& len, const TELK_Atoms::Vec3& ang, const std::string& group,
                                const std::vector<Site>& sites, float d_max) {
  Structure s;
  TELK_Crystal_Metrics::Set_Crystal_Cell(len, ang, s.cell);
  s.sg = test_support::group(group);
  TELK_Atoms::Allocate_Atom_List(static_cast<int>(sites.size()), s.atoms);
  for (std::size_t i = 0; i < sites.size(); ++i) {
    auto& a = s.atoms.Atoms[i];
    a.Label = sites[i].label;
    a.Chem_Symbol = sites[i].symbol;
    a.Sfac_Symbol = sites[i].symbol;
    a.Coord = sites[i].x;
    a.Charge = sites[i].charge;
    a.Mult = sites[i].mult;
    a.Occ = static_cast<float>(sites[i].mult) / static_cast<float>(s.sg.General_Multip);
  }
  TELK_Bond_Valence::Allocate_BV_Atom_List(s.atoms.Natoms, s.bv);
  for (int i = 0; i < s.atoms.Natoms; ++i) s.bv.Atoms[static_cast<std::size_t>(i)] = s.atoms.Atoms[static_cast<std::size_t>(i)];
  int mc = 0;
  TELK_Geometry_Calc::Allocate_Coordination_Arrays(s.atoms.Natoms, s.sg.General_Multip, d_max, mc);
  TELK_Geometry_Calc::Set_Coordination_Info(mc, d_max, s.cell, s.sg, s.atoms);
  return s;
}

// Rock salt, a = 5.64: Na-Cl 2.82 (6 bonds), Na-Na and Cl-Cl 3.988 (12 each).
inline Structure rock_salt(float d_max = 4.1f) {
  return make_structure({5.64f, 5.64f, 5.64f}, {90, 90, 90}, "F m -3 m",
                        {{"Na1", "Na", {0, 0, 0}, 1.0f, 4}, {"Cl1", "Cl", {0.5f, 0.5f, 0.5f}, -1.0f, 4}}, d_max);
}

}  // namespace bv_test
