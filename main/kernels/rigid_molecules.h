// Rigid_Molecules: molecules of rigid-body phases given as Z-matrices (group
// option 4), their conversion to Cartesian and fractional coordinates, the
// reverse conversion of a Cartesian molecule into a Z-matrix with its
// connectivity, and the molecule report.
//
// A Z-matrix atom k is placed by its distance to N1, the bond angle at N1
// between k and N2 and the torsion angle of k, N1, N2, N3; atom 1 sits at the
// molecule origin, atom 2 on x and atom 3 in the xy plane.  Distances in
// angstroms, angles in degrees in the record.  Operations that fail set
// `Err_Rigid_Mol` and `Err_Rigid_Mol_Mess` (cleared at their start).
#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"

namespace Rigid_Molecules {

struct Rigid_Molecule_Type {
  std::string Name;
  int Natoms = 0;
  bool Placed = false;
  bool Connectivity_Defined = false;
  std::string Coor_Type;  // "C", "F", "S" or "Z"
  std::string Therm;      // "ISO", or T, L, S flags
  std::array<float, 3> Centre{};
  std::array<float, 3> Orient{};  // phi, theta, chi in degrees
  std::array<float, 6> T_TLS{}, L_TLS{};
  std::array<std::array<float, 3>, 3> S_TLS{};
  TELK_Crystal_Metrics::Mat3 Euler{};
  std::vector<std::string> AtName, AtSymb;
  std::vector<std::array<float, 3>> I_Coor;
  std::vector<float> Biso, Occ;
  std::vector<std::array<int, 3>> Conn;
};

extern bool Err_Rigid_Mol;
extern std::string Err_Rigid_Mol_Mess;
void Init_Err_Rigid_Mol();

void Init_Rigid_Molecule(Rigid_Molecule_Type& mol, int n);
void Allocate_Molecule_Atoms(Rigid_Molecule_Type& mol, int n);

// Cartesian positions (angstroms, molecule frame) of a Z-matrix: d, bond
// angle and torsion (radians) per atom, references 1-based.  Error text
// (naming the atom by its 1-based number) when the molecule has fewer than
// three atoms or a reference of atom k >= 4 is not an earlier atom, or three
// references do not span a plane.
std::string Zmatrix_Positions(const std::vector<std::array<double, 3>>& z, const std::vector<std::array<int, 3>>& conn,
                              std::vector<std::array<double, 3>>& xyz);

void Rigid_Zmatrix_to_Cartesian(Rigid_Molecule_Type& mol);
void Rigid_Cartesian_to_Fractional(Rigid_Molecule_Type& mol, const TELK_Crystal_Metrics::Cell_Type& cell);
void Connectivity(Rigid_Molecule_Type& mol, std::optional<float> dmin = std::nullopt,
                  std::optional<float> dmax = std::nullopt);
void Cartesian_to_Zmatrix(Rigid_Molecule_Type& mol, const TELK_Crystal_Metrics::Cell_Type& cell,
                          std::optional<float> dmin = std::nullopt, std::optional<float> dmax = std::nullopt);
void Write_Rigid_Molecule(const Rigid_Molecule_Type& mol, std::ostream& out);

}  // namespace Rigid_Molecules
