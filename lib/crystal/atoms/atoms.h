// TELK_Atoms: atom and magnetic-atom records and lists, their binary form,
// the atoms of a whole cell, site constraints on rank-2 tensors and the
// atom-list report.
//
// Conventions of this header:
// - Lists are 0-based vectors; Natoms is kept beside them as the record's
//   count (it may be negative after an allocation with a negative N, the
//   vector then being empty).
// - Texts are std::string without padding; they are padded or cut to their
//   fixed widths only in the binary form and in reports.
// - Reports go to a std::ostream; an absent stream is a null pointer and
//   means standard output where the routine says so.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Atoms {

using Vec3 = std::array<float, 3>;
using IVec3 = std::array<int, 3>;
using Tensor6 = std::array<float, 6>;  // 11, 22, 33, 12, 13, 23
using ITensor6 = std::array<int, 6>;

// ---- Module error state (never set by the routines of this module) ----------
extern bool Atom_Err_Flag;
extern std::string Atom_Err_Text;  // empty when cleared; at most 150 characters
void Init_Err_Atom();

// ---- Records ---------------------------------------------------------------
struct Atom_Type {
  std::string Label;        // 20
  std::string Chem_Symbol;  // 2
  std::string Sfac_Symbol;  // 4
  std::string Wyckoff = ".";
  bool Active = true;
  int Z = 0;
  int Mult = 0;
  Vec3 Coord{};
  Vec3 Coord_Sigma{};
  Vec3 Coord_Multiplier{};
  IVec3 Coord_Code{};
  float Occ = 0.0f;
  float Occ_Sigma = 0.0f;
  float Occ_Multiplier = 0.0f;
  int Occ_Code = 0;
  float Biso = 0.0f;
  float Biso_Sigma = 0.0f;
  float Biso_Multiplier = 0.0f;
  int Biso_Code = 0;
  std::string Aniso_Type = "none";   // 4
  std::string Therm_Type = "isotr";  // 5
  Tensor6 Aniso{};
  Tensor6 Aniso_Sigma{};
  float Uequiv = 0.0f;
  Tensor6 Aniso_Multiplier{};
  ITensor6 Aniso_Code{};
  float Charge = 0.0f;
  float Moment = 0.0f;
  std::array<int, 5> Aux_Index{};
  int Num_Free_Vars = 0;
  std::array<float, 25> Free_Var{};
  std::array<float, 25> Free_Var_Multiplier{};
  std::array<int, 25> Free_Var_Code{};
  std::string Info = "None";  // 40
};

inline constexpr int Max_Mag_K = 12;
using KBlock = std::array<Vec3, Max_Mag_K>;             // [k][component]
using IKBlock = std::array<IVec3, Max_Mag_K>;
using Basis12 = std::array<std::array<float, 12>, 12>;  // [set][function]
using IBasis12 = std::array<std::array<int, 12>, 12>;

struct MAtom_Type {
  std::string Label;  // 10
  std::string Chem_Symbol;
  std::string Sfac_Symbol;
  std::string Wyckoff = ".";
  bool Active = true;
  int Z = 0;
  int Mult = 1;
  Vec3 Coord{};
  Vec3 Coord_Sigma{};
  Vec3 Coord_Multiplier{};
  IVec3 Coord_Code{};
  float Occ = 0.0f;
  float Occ_Sigma = 0.0f;
  float Occ_Multiplier = 0.0f;
  int Occ_Code = 0;
  float Biso = 0.0f;
  float Biso_Sigma = 0.0f;
  float Biso_Multiplier = 0.0f;
  int Biso_Code = 0;
  std::string Aniso_Type = "none";
  std::string Therm_Type = "isotr";
  Tensor6 Aniso{};
  Tensor6 Aniso_Sigma{};
  float Uequiv = 0.0f;
  Tensor6 Aniso_Multiplier{};
  ITensor6 Aniso_Code{};
  float Charge = 0.0f;
  float Moment = 0.0f;
  std::array<int, 5> Aux_Index{};
  int Num_Free_Vars = 0;
  std::array<float, 25> Free_Var{};
  std::array<float, 25> Free_Var_Multiplier{};
  std::array<int, 25> Free_Var_Code{};
  std::string Info;  // 40
  int Num_K = 0;
  std::array<int, Max_Mag_K> Mag_Set{};
  KBlock Fourier_Re{};
  KBlock Fourier_Re_Sigma{};
  KBlock Fourier_Re_Spher{};
  KBlock Fourier_Re_Spher_Sigma{};
  KBlock Fourier_Re_Multiplier{};
  IKBlock Fourier_Re_Code{};
  KBlock Fourier_Im{};
  KBlock Fourier_Im_Sigma{};
  KBlock Fourier_Im_Spher{};
  KBlock Fourier_Im_Spher_Sigma{};
  KBlock Fourier_Im_Multiplier{};
  IKBlock Fourier_Im_Code{};
  std::array<float, Max_Mag_K> Phase{};
  std::array<float, Max_Mag_K> Phase_Sigma{};
  std::array<float, Max_Mag_K> Phase_Multiplier{};
  std::array<int, Max_Mag_K> Phase_Code{};
  Basis12 Basis_Coef{};
  Basis12 Basis_Coef_Sigma{};
  Basis12 Basis_Coef_Multiplier{};
  IBasis12 Basis_Coef_Code{};
  std::string Chi_Type = "none";  // 5
  Tensor6 Chi{};
  Tensor6 Chi_Sigma{};
  float Chi_Equiv = 0.0f;
  Tensor6 Chi_Multiplier{};
  ITensor6 Chi_Code{};
};

struct Atom_List_Type {
  int Natoms = 0;
  std::vector<Atom_Type> Atoms;
};

struct MAtom_List_Type {
  int Natoms = 0;
  bool Suscept = false;
  float Field_Value = 0.0f;
  Vec3 Field_Dir{0.0f, 0.0f, 1.0f};
  std::vector<MAtom_Type> Atoms;
};

// Atoms of a whole cell as parallel arrays: N atoms, M neighbours per atom.
struct Atoms_In_Cell_Type {
  int Natoms = 0;
  std::vector<std::string> Cell_Label;          // N, 20 characters
  std::vector<Vec3> Cell_Coord;                 // N
  std::vector<float> Cell_Charge;               // N
  std::vector<float> Cell_Moment;               // N
  std::vector<std::array<float, 10>> Cell_Free_Var;  // N
  std::vector<int> Neighb_Count;                // N
  std::vector<std::vector<int>> Neighb_Atom;    // N x M
  std::vector<std::vector<float>> Neighb_Dist;  // N x M
  std::vector<std::vector<Vec3>> Neighb_Trans;  // N x M
  int Num_Dist = 0;
  std::vector<float> Dist_Value;                // N*M
  std::vector<std::string> Dist_Label;          // N*M, 20 characters
};

// ---- Records and lists -------------------------------------------------------
void Init_Atom_Type(Atom_Type& A);
void Init_MAtom_Type(MAtom_Type& A);
// status (when given) 0, or -1 when the storage cannot be obtained.
void Allocate_Atom_List(int N, Atom_List_Type& A, int* status = nullptr);
void Allocate_MAtom_List(int N, MAtom_List_Type& A, const float* Field_Value = nullptr,
                         const Vec3* Field_Dir = nullptr);
void Deallocate_Atom_List(Atom_List_Type& A);
void Deallocate_MAtom_List(MAtom_List_Type& A);
void Copy_Atom_List(const Atom_List_Type& A, Atom_List_Type& B);

// Sizes follow the arguments on every call: arrays of other sizes are
// obtained anew.  A distance table (atoms x neighbours) larger than
// Max_In_Cell_Entries is not obtained: the record is left empty.
inline constexpr long long Max_In_Cell_Entries = 10'000'000;
void Allocate_Atoms_In_Cell(int Nasu, int Mulg, float Dmax, Atoms_In_Cell_Type& Ac);
void Deallocate_Atoms_In_Cell(Atoms_In_Cell_Type& Ac);
// The list grows to Ac.Natoms records when it holds fewer (new ones at their
// defaults); the in-cell arrays grow likewise in the other direction.
void Atoms_In_Cell_To_List(const Atoms_In_Cell_Type& Ac, Atom_List_Type& A);
void Atom_List_To_Atoms_In_Cell(const Atom_List_Type& A, Atoms_In_Cell_Type& Ac);
void Set_Atom_List_Uequiv(const TELK_Crystal_Metrics::Cell_Type& Cell, Atom_List_Type& A);

// Raw little-endian stream: a 32-bit count, then 599 bytes per atom.
void Write_Bin_Atom_List(const Atom_List_Type& A, std::ostream& Lun);
void Read_Bin_Atom_List(Atom_List_Type& A, std::istream& Lun, bool& ok);
inline constexpr int Bin_Atom_Size = 599;

// Prefixes of more than four characters take part with their first four.
bool Equal_Label_Pair(const std::string& Label1, const std::string& Label2, const std::string& Pair);
std::string Make_Label_Pair(const std::string& Label1, const std::string& Label2);

// ---- Occupancy conventions ------------------------------------------------------
// The structure input stores an occupancy as the site fraction (multiplicity
// over the general multiplicity M) times the chemical occupancy.  A list in
// which some atom's occupancy exceeds its own site fraction (by more than 5 %,
// past the rounding of a written fraction) was written with chemical
// occupancies instead (no chemical occupancy exceeds 1).
bool chemical_occupancies_given(std::span<const Atom_Type> atoms, int general_multip);

// ---- Atoms in the unit cell --------------------------------------------------
struct Atom_Orbit_Type {
  int Mult = 0;
  std::string Chem_Symbol;
  std::vector<std::string> Orbit_Label;
  std::vector<Vec3> Orbit_Coord;
};

struct Atom_Orbit_List_Type {
  int Natoms = 0;
  std::vector<Atom_Orbit_Type> Orbits;
};

using TELK_Crystallographic_Symmetry::Space_Group_Type;

void Atom_List_To_Cell(const Space_Group_Type& SpG, const Atom_List_Type& A, Atom_List_Type& Ac, bool Conven);
// The in-cell arrays grow to the atoms found when they are too small.
void Set_Atoms_In_Cell(std::ostream& Lun, bool Prt, bool Conven, const Space_Group_Type& SpG, Atom_List_Type& A,
                       Atoms_In_Cell_Type& Ac);
void Write_Atoms_In_Cell(const Space_Group_Type& SpG, const TELK_Crystal_Metrics::Cell_Type& Cell,
                         const Atom_List_Type& A, Atom_Orbit_List_Type& Orb, std::ostream* Lun = nullptr);
// Peaks: x, y, z, height; N is cut to the size of the table.
void Add_Peaks_To_Atom_List(const TELK_Crystal_Metrics::Cell_Type& Cell, const Atom_List_Type& A, int N,
                            std::span<const std::array<float, 4>> Peaks, const Space_Group_Type& SpG,
                            Atom_List_Type& B);

// Peaks: x, y, z, site occupancy, density (the density is not carried).
// An atom within 0.25 A of an image of a peak (nearest lattice image; the
// highest-numbered such peak wins) comes first with the peak number in its
// chemical symbol; then the other atoms; then a "Pk_<n>" entry (n its place
// in B) for each peak near no atom.  B is freed first.
void Merge_Atoms_Peaks(const TELK_Crystal_Metrics::Cell_Type& Cell, const Atom_List_Type& A, int NPeaks,
                       std::span<const std::array<float, 5>> Peaks, const Space_Group_Type& SpG, Atom_List_Type& B);

// ---- Site constraints on a rank-2 tensor -------------------------------------
// Stab_Order and Stab_Ops (operator numbers counted from 1) are used when
// both are given; otherwise the stabilizer of the site is computed.
void Get_Tensor_Site_Constraints(const Vec3& X, Tensor6& Values, const Space_Group_Type& SpG, int& Next_Code,
                                 ITensor6& Codes, Tensor6& Multip, const int* Stab_Order = nullptr,
                                 std::span<const int> Stab_Ops = {}, std::ostream* Lun = nullptr);

// ---- Atom-list report ----------------------------------------------------------
void Write_Atom_List(const Atom_List_Type& A, int Level = 0, std::ostream* Lun = nullptr,
                     const TELK_Crystal_Metrics::Cell_Type* Cell = nullptr);

}  // namespace TELK_Atoms
