// TELK_Molecules: molecule and molecular-crystal records, the module's error
// state, the molecule block reader over lines in memory and the orientation
// and Z-matrix primitives.
//
// Per-atom fields are vectors of Natoms entries (all empty when Natoms is 0);
// atom i of the file is entry i-1.  Texts are std::string without padding.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Molecules {

using Vec3 = std::array<float, 3>;
using IVec3 = std::array<int, 3>;
using Mat3 = std::array<std::array<float, 3>, 3>;
using IMat3 = std::array<std::array<int, 3>, 3>;
using Vec6 = std::array<float, 6>;
using IVec6 = std::array<int, 6>;

extern bool Err_Molec;
extern std::string Err_Molec_Mess;  // empty when cleared; at most 150 characters

void Init_Err_Molec();

struct Molecule_Type {
  std::string Name;  // 80
  int Natoms = 0;
  bool In_Crystal = false;
  bool Has_Orient_Matrix = false;
  bool Has_Connectivity = false;
  std::string Rotation_Type = " ";    // 1
  std::string Coordinate_Type = " ";  // 1
  std::string Thermal_Type = "   ";   // 3
  Vec3 Centre{};
  Vec3 Centre_Mult{};
  IVec3 Centre_Code{};
  Vec3 Orientation{};
  Vec3 Orientation_Mult{};
  IVec3 Orientation_Code{};
  Vec6 T_Tensor{};
  Vec6 T_Mult{};
  IVec6 T_Code{};
  Vec6 L_Tensor{};
  Vec6 L_Mult{};
  IVec6 L_Code{};
  Mat3 S_Tensor{};  // [i-1][j-1] = Sij
  Mat3 S_Mult{};
  IMat3 S_Code{};
  Mat3 Orient_Matrix{};
  // per atom
  std::vector<std::string> Atom_Label;    // 20
  std::vector<std::string> Atom_Species;  // 4
  std::vector<int> Atom_Z;
  std::vector<std::array<int, 2>> Atom_Ptr;
  std::vector<Vec3> Atom_Coor;
  std::vector<Vec3> Atom_Coor_Mult;
  std::vector<IVec3> Atom_Coor_Code;
  std::vector<float> Atom_Biso;
  std::vector<float> Atom_Biso_Mult;
  std::vector<int> Atom_Biso_Code;
  std::vector<float> Atom_Occ;
  std::vector<float> Atom_Occ_Mult;
  std::vector<int> Atom_Occ_Code;
  std::vector<int> Bond_Count;
  std::vector<std::array<int, 10>> Bond_Neighbours;
  std::vector<std::array<int, 10>> Bond_Kind;
  std::vector<IVec3> Conn;  // N1, N2, N3
};

struct Molecular_Crystal_Type {
  int N_Free = 0;
  int N_Mol = 0;
  TELK_Crystal_Metrics::Cell_Type Cell;
  TELK_Crystallographic_Symmetry::Space_Group_Type SpG;
  std::vector<TELK_Atoms::Atom_Type> Free_Atom;
  std::vector<Molecule_Type> Molecule;
};

// N > 0 sizes the per-atom arrays (blank and zero).
void Init_Molecule(Molecule_Type& Mol, int N = 0);
void Init_Mol_Crys(Molecular_Crystal_Type& MolCrys, int NFree = 0, int NMol = 0);

// Orientation matrix of a rotation type ("E": Euler angles) and three angles in degrees.
void Set_Euler_Matrix(const std::string& Rot_Type, float Ang1, float Ang2, float Ang3, Mat3& M);
// Cartesian position of an atom from its Z-matrix entry (d, theta, tau) and its reference atoms.
void Position_From_Zmatrix_Entry(const Vec3& Zm, Vec3& Pos, const Vec3& A, const Vec3& B, const Vec3& C);
// Distance, bond angle and torsion of P from its reference atoms.
void Zmatrix_Entry_From_Positions(Vec3& Zm, const Vec3& P, const Vec3& A, const Vec3& B, const Vec3& C);

// One MOLE/MOLEX block from the lines First_Line..Last_Line (numbered from 1);
// First_Line becomes the last line examined.
void Read_Molecule_From_Lines(std::span<const std::string> Lines, int& First_Line, int Last_Line,
                              Molecule_Type& Mol);

// The same block from a text file open on a unit of the unit table
// (fortran_io), from its current line on; the unit stays after the last
// line read.
void Read_Molecule_From_Unit(int Unit, Molecule_Type& Mol);

}  // namespace TELK_Molecules
