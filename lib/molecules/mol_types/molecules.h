// TELK_Molecules: molecule and molecular-crystal records, the module's error
// state, the molecule and free-atom readers, the reports, the orientation and
// Z-matrix primitives, the twelve coordinate conversions, connectivity,
// reference frames, atom lists and formulas.
//
// Per-atom fields are vectors of Natoms entries (all empty when Natoms is 0);
// atom i of the file is entry i-1.  Texts are std::string without padding.
// Atom numbers passed between routines (reference atoms, Conn) count from 1.
//
// Conversions take the molecule and, optionally, an output molecule (a
// pointer): with it the input stays unchanged and the output, emptied on
// entry, receives the result; without it the input is converted in place.
// A failure sets Err_Molec with its message; nothing is delivered and the
// input is unchanged (a conversion to a Z-matrix keeps the connectivity and
// atom order that it gave the input).  A successful call leaves the error
// state as it found it.
#pragma once

#include <array>
#include <iosfwd>
#include <optional>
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

// ---- Free atoms: an ATOM count line, then one line per atom (optional VARY
// and a codes line).  Atoms grows, with initialised records, when the count
// exceeds its size.
void Read_Free_Atoms(int Unit, std::vector<TELK_Atoms::Atom_Type>& Atoms, int& Count);

// ---- Formulas ("H2O1": elements by atomic number, every count written) and
// molecular weights.  A call with atoms leaves the element table released,
// also when the caller had loaded it; one without leaves it as it was.
void Formula_Of_Atom_List(const TELK_Atoms::Atom_List_Type& Atoms, std::string& Formula, float* Weight = nullptr);
void Formula_Of_Mol_Crys(const Molecular_Crystal_Type& MolCrys, std::string& Formula, float* Weight = nullptr);
void Formula_Of_Molecule(const Molecule_Type& Mol, std::string& Formula, float* Weight = nullptr);

// ---- Reports (standard output when no stream is given).
void Write_Free_Atoms(std::span<const TELK_Atoms::Atom_Type> Atoms, int N, std::ostream* Unit = nullptr);
void Write_Molecule(const Molecule_Type& Mol, std::ostream* Unit = nullptr);
void Write_Mol_Crys(const Molecular_Crystal_Type& MolCrys, std::ostream* Unit = nullptr);

// ---- Conversions.  A molecule placed in a crystal has an atom with internal
// Cartesian coordinates p at Centre + Orth_Cr_cel (Orient_Matrix p).
using Cell_Type = TELK_Crystal_Metrics::Cell_Type;
void Spherical_to_Cartesian(Molecule_Type& Mol, Molecule_Type* NewMol = nullptr);
void Fractional_to_Cartesian(Molecule_Type& Mol, const Cell_Type& Cell, Molecule_Type* NewMol = nullptr);
void Zmatrix_to_Cartesian(Molecule_Type& Mol, Molecule_Type* NewMol = nullptr);
void Cartesian_to_Fractional(Molecule_Type& Mol, const Cell_Type& Cell, Molecule_Type* NewMol = nullptr);
void Cartesian_to_Spherical(Molecule_Type& Mol, Molecule_Type* NewMol = nullptr);
void Cartesian_to_Zmatrix(Molecule_Type& Mol, Molecule_Type* ZMol = nullptr, const Cell_Type* Cell = nullptr,
                          std::optional<float> Dmin = std::nullopt, std::optional<float> Dmax = std::nullopt);
void Spherical_to_ZMatrix(Molecule_Type& Mol, Molecule_Type* ZMol = nullptr, const Cell_Type* Cell = nullptr);
void Zmatrix_to_Fractional(Molecule_Type& Mol, const Cell_Type& Cell, Molecule_Type* NewMol = nullptr);
void Spherical_to_Fractional(Molecule_Type& Mol, const Cell_Type& Cell, Molecule_Type* NewMol = nullptr);
void Zmatrix_to_Spherical(Molecule_Type& Mol, Molecule_Type* NewMol = nullptr);
void Fractional_to_Spherical(Molecule_Type& Mol, const Cell_Type& Cell, Molecule_Type* NewMol = nullptr);
void Fractional_to_Zmatrix(Molecule_Type& Mol, const Cell_Type& Cell, Molecule_Type* NewMol = nullptr);

// ---- Z-matrix connectivity of a Cartesian molecule from its distances
// (bonds Dmin <= d <= Dmax, d > 0, never H-H; defaults 0.6 and 3.0).  The
// atoms are renumbered when an atom has no bonded partner before it.
void Connectivity(Molecule_Type& Mol, std::optional<float> Dmin = std::nullopt,
                  std::optional<float> Dmax = std::nullopt);

// ---- Reference atoms and the internal frame.  Fix_Reference brings atoms
// NAtom_O, NAtom_X, NAtom_XY to positions 1, 2, 3 (connectivity renumbered);
// Fix_Orient_Cartesian then puts atom 1 at the origin, atom 2 on +x and atom
// 3 in the xy plane on the +y side; Axes_Matrix receives the axes as columns.
// Both clear the error state on entry.
void Fix_Reference(Molecule_Type& Mol, Molecule_Type* NewMol = nullptr, int NAtom_O = 1, int NAtom_X = 2,
                   int NAtom_XY = 3);
void Fix_Orient_Cartesian(Molecule_Type& Mol, Molecule_Type* NewMol = nullptr, int NAtom_O = 1, int NAtom_X = 2,
                          int NAtom_XY = 3, Mat3* Axes_Matrix = nullptr);

// ---- Atom lists.  Coor_Type: the first non-blank character names the kind
// wanted ("F" when absent).
void Molecule_To_Atom_List(const Molecule_Type& Mol, TELK_Atoms::Atom_List_Type& Atoms,
                           const std::optional<std::string>& Coor_Type = std::nullopt, const Cell_Type* Cell = nullptr);
// Free atoms, then the atoms of every molecule placed in the crystal, in
// fractional coordinates.
void Mol_Crys_To_Atom_List(const Molecular_Crystal_Type& MolCrys, TELK_Atoms::Atom_List_Type& Atoms);

}  // namespace TELK_Molecules
