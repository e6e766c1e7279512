// TELK_Bond_Valence: the bond-valence atom list with its species table, the
// species-pair parameter tables, the bond-valence report (sums, distortions,
// global instability indices) and the bond-valence costs.  The two maps
// (energy landscape and valence sum) live in lib/io/bond_valence_maps, in the
// same namespace, because they write grids through the export module.
//
// Conventions of this header:
// - Species numbers are 1-based as in the reports (cations first, then
//   anions); Species_Name[s-1] is species s.  The pair tables are
//   Num_Species x Num_Species matrices: pair (i, j) is Pair_X(i-1, j-1).
// - Each atom record keeps the module's own values in its spare slots:
//   Aux_Index[0] the species number (0: none), Free_Var[0] BV_Occ,
//   Free_Var[1] BV_Occ_Sigma, Free_Var[2] the effective coordination of the
//   costs; Free_Var[4] above 0.01 leaves the atom out of BVS_Cost.
// - Routines report through Err_BondValence / Err_BondValence_Mess and do
//   not clear them unless they say so.  Listing units are streams; a null
//   pointer means absent.
#pragma once

#include <array>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/bond_valence/bond_valence_tables.h"
#include "lib/maths/general/matrix.h"

namespace TELK_Bond_Valence {

using TELK_Atoms::Atom_Type;
using TELK_Math_General::Matrix;

struct BV_Atom_List_Type {
  int Num_Atoms = 0;
  int Num_Species = 0;
  int Num_Anions = 0;
  int Num_Cations = 0;
  float Radii_Tol = 20.0f;
  float N_Atoms_UCell = 0.0f;
  std::vector<std::string> Species_Name;  // 4 characters each
  std::vector<float> Species_Radius;
  std::vector<Atom_Type> Atoms;
};

// Spare slots of an atom record used by the module.
inline int& Species_Index(Atom_Type& a) { return a.Aux_Index[0]; }
inline int Species_Index(const Atom_Type& a) { return a.Aux_Index[0]; }
inline float& BV_Occ(Atom_Type& a) { return a.Free_Var[0]; }
inline float BV_Occ(const Atom_Type& a) { return a.Free_Var[0]; }
inline float& BV_Occ_Sigma(Atom_Type& a) { return a.Free_Var[1]; }
inline float BV_Occ_Sigma(const Atom_Type& a) { return a.Free_Var[1]; }

// ---- Module error state ---------------------------------------------------
extern bool Err_BondValence;
extern std::string Err_BondValence_Mess;  // at most 150 characters
void Init_Err_BondValence();

// The 14 known anions (the column order of the parameter tables) and radii.
inline const std::array<std::string, 14>& Internal_Anion_List = TELK_Bond_Valence_Tables::BV_Anions;
inline const std::array<float, 14>& Internal_Anion_Radius = TELK_Bond_Valence_Tables::BV_Anion_Radii;

// ---- Atom list and species table ------------------------------------------
void Allocate_BV_Atom_List(int N, BV_Atom_List_Type& A);
void Deallocate_BV_Atom_List(BV_Atom_List_Type& A);
// Covalent and Soft are switches: present (true) or absent (false).
void Set_Species_Table(BV_Atom_List_Type& A, const std::optional<int>& Mult = std::nullopt,
                       const std::optional<float>& Tol = std::nullopt, bool Covalent = false, bool Soft = false);
void Get_Prop_Radius(const std::string& Species, float& Radius);
// Species name of a symbol and an integer charge ("FE+3", "O-2 ").
std::string Species_Key(const std::string& symbol, int charge);

// ---- Pair parameter tables --------------------------------------------------
extern Matrix<float> Pair_BV_d0;
extern Matrix<float> Pair_BV_b;
extern Matrix<int> Pair_Ref;
extern Matrix<float> Pair_BVEL_Nc;
extern Matrix<float> Pair_BVEL_R0;
extern Matrix<float> Pair_BVEL_Rcut;
extern Matrix<float> Pair_BVEL_D0;
extern Matrix<float> Pair_BVEL_Rmin;
extern Matrix<float> Pair_BVEL_Alpha;
inline const std::array<std::string, 36>& BV_References = TELK_Bond_Valence_Tables::BV_References;

// Given lines: N_Given absent (nullopt) differs from 0 where the routines say so.
void Set_Species_BVS_Table(const BV_Atom_List_Type& A, const std::optional<int>& N_Given = std::nullopt,
                           const std::vector<std::string>& Given_Lines = {}, bool Soft = false);
void Set_Species_BVEL_Table(const BV_Atom_List_Type& A, const std::optional<int>& N_Given = std::nullopt,
                            const std::vector<std::string>& Given_Lines = {}, bool Soft = false);
void Set_Given_BVS_Pairs(const BV_Atom_List_Type& A, int N_Given, const std::vector<std::string>& Given_Lines);
void Set_Given_BVEL_Pairs(const BV_Atom_List_Type& A, int N_Given, const std::vector<std::string>& Given_Lines);
// Morse depth D0 and minimum Rmin of a pair from its soft parameters.
void Soft_Morse_Parameters(const TELK_Bond_Valence_Tables::Atomic_Prop_Type& Cation,
                           const TELK_Bond_Valence_Tables::Atomic_Prop_Type& Anion, float d0, float b, float Nc,
                           float& D0, float& Rmin);

// ---- Report and costs -------------------------------------------------------
void Bond_Valence(float d0, float b0, float d, float sd, float& s, float& ss);
// Uses TELK_Geometry_Calc::Coordination_Info for the same atoms in the same order.
// The summary file is File_Code + "_sum.bvs" ("summary.bvs" without it).
void Calc_BVS(const BV_Atom_List_Type& A, std::ostream* Lun = nullptr, const std::optional<int>& N_Given = std::nullopt,
              const std::vector<std::string>& Given_Lines = {},
              const std::optional<std::string>& File_Code = std::nullopt);
// RMS is a switch.  Repulsion, when not null, receives the repulsion sum.
void BVS_Cost(BV_Atom_List_Type& A, float& Cost, float* Repulsion = nullptr, bool RMS = false);
void BVS_Coulomb_Cost(BV_Atom_List_Type& A, float& Cost, float& Coulomb);

}  // namespace TELK_Bond_Valence
