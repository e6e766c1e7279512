// A small monoclinic structure shared by the writer tests and the reference
// driver: two atoms sharing a general site (0.6 / 0.4), an atom on the centre
// of symmetry, a beta-tensor atom and a U-tensor atom.
#pragma once

#include <string>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

namespace writers_fixture {

// Builds a cell, a space group and a list of atoms from literal values, ready to be passed to the
// writers. Each call returns its own object, so a test can change a coordinate or an occupancy
// without affecting another test. The multiplicities in the atom list fit the default group, whose
// general position has four points; a test that asks for another symbol needs atoms to match.
inline TELK_Crystal_Metrics::Cell_Type cell() {
  TELK_Crystal_Metrics::Cell_Type c;
  TELK_Crystal_Metrics::Set_Crystal_Cell({5.4321f, 6.789f, 8.1234f}, {90.0f, 101.25f, 90.0f}, c, std::string("A"),
                                         TELK_Crystal_Metrics::Vec3{0.0005f, 0.0012f, 0.0f},
                                         TELK_Crystal_Metrics::Vec3{0.0f, 0.015f, 0.0f});
  return c;
}

inline TELK_Crystallographic_Symmetry::Space_Group_Type group(const std::string& symbol = "P 1 21/c 1") {
  TELK_Crystallographic_Symmetry::Space_Group_Type g;
  TELK_Crystallographic_Symmetry::Set_SpaceGroup(symbol, g);
  return g;
}

inline TELK_Atoms::Atom_Type atom(const std::string& label, const std::string& el, float x, float y, float z,
                                  int mult, float occ, float biso) {
  TELK_Atoms::Atom_Type a;
  // Defaults have to come first, since the assignments below replace some of them.
  TELK_Atoms::Init_Atom_Type(a);
  a.Label = label;
  a.Chem_Symbol = el;
  a.Sfac_Symbol = el;
  a.Coord = {x, y, z};
  // The zero for z lets one atom show both text forms: x with its s.u., as in 0.12340(20), and z
  // without.
  a.Coord_Sigma = {0.0002f, 0.00015f, 0.0f};
  a.Mult = mult;
  a.Occ = occ;
  a.Occ_Sigma = 0.01f;
  a.Biso = biso;
  a.Biso_Sigma = 0.05f;
  return a;
}

// Occupancies held multiplicity-weighted (m/M) as the readers leave them.
inline TELK_Atoms::Atom_List_Type atoms() {
  TELK_Atoms::Atom_List_Type A;
  A.Atoms.push_back(atom("Fe1", "Fe", 0.1234f, 0.2345f, 0.3456f, 4, 0.6f, 0.8f));
  A.Atoms.push_back(atom("Co1", "Co", 0.1234f, 0.2345f, 0.3456f, 4, 0.4f, 0.8f));
  // A full site on the centre: 2 of 4 points gives 2/4 = 0.5.
  A.Atoms.push_back(atom("O1", "O", 0.0f, 0.0f, 0.0f, 2, 0.5f, 1.0f));
  TELK_Atoms::Atom_Type b = atom("O2", "O", -0.25f, 0.75f, 0.125f, 4, 1.0f, 0.0f);
  b.Therm_Type = "aniso";
  b.Aniso_Type = "beta";
  b.Aniso = {0.0102f, 0.0061f, 0.0042f, 0.0011f, -0.0008f, 0.0005f};
  b.Aniso_Sigma = {0.0003f, 0.0002f, 0.0001f, 0.0001f, 0.0001f, 0.0001f};
  A.Atoms.push_back(b);
  TELK_Atoms::Atom_Type u = atom("S1", "S", 0.4f, 0.1f, 0.7f, 4, 1.0f, 0.0f);
  u.Therm_Type = "aniso";
  u.Aniso_Type = "u_ij";
  u.Aniso = {0.021f, 0.018f, 0.025f, 0.002f, 0.004f, -0.001f};
  u.Aniso_Sigma = {0.001f, 0.001f, 0.002f, 0.0005f, 0.0005f, 0.0005f};
  A.Atoms.push_back(u);
  // The writers take the first Natoms atoms, so the count is set after the last push_back.
  A.Natoms = static_cast<int>(A.Atoms.size());
  return A;
}

}  // namespace writers_fixture
