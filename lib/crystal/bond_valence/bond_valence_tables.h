// TELK_Bond_Valence_Tables: the reference data of the bond-valence
// calculations: the atomic-properties, energy-landscape, bond-valence (d0, B0)
// and soft bond-valence tables, the 14 anions that number the per-anion
// columns with their radii, and the 36 reference texts the codes index.
//
// Conventions of this header:
// - A table is a vector: empty = not built.  Row r (1-based) is Table[r-1];
//   column j of BV_Anions (1-based) is array index j-1.  A Set routine on a
//   built table writes every row again in place; Remove frees it.
// - Species keys are stored blank-padded to their width (4 characters, 5 in
//   BVEL_Table) and compared exactly, the shorter text padded with blanks.
// - The rows are generated data (bond_valence_tables_data.cpp, made by
//   scripts/generate/bond-valence-tables/gen_bond_valence_tables.py).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace TELK_Bond_Valence_Tables {

inline constexpr int N_Anions = 14;
inline constexpr int N_Atomic_Prop = 183;
inline constexpr int N_BVEL = 132;
inline constexpr int N_BVS = 247;
inline constexpr int N_SBVS = 168;

struct Atomic_Prop_Type {
  int Z = 0;
  std::string Species;  // 4
  int Charge = 0;
  int Elem_Oxid = 0;
  float Mass = 0.0f;
  int N_Principal = 0;
  int Group = 0;
  int Block = 0;
  float Eff_Radius = 0.0f;
  float Softness = 0.0f;
};

struct BVEL_Par_Type {
  std::string Cation_Key;  // 5
  float Av_Coord = 0.0f;
  float R0 = 0.0f;
  float R_Cutoff = 0.0f;
  float D0 = 0.0f;
  float Rmin = 0.0f;
  float Alpha = 0.0f;
  int Ref_Code = 0;
};

struct BVS_Par_Type {
  std::string Cation_Key;  // 4
  std::array<float, N_Anions> d0{};
  std::array<float, N_Anions> B0{};
  std::array<int, N_Anions> Ref_Code{};
};

struct SBVS_Par_Type {
  std::string Cation_Key;  // 4
  std::array<float, N_Anions> d0{};
  std::array<float, N_Anions> B0{};
  std::array<float, N_Anions> Av_Coord{};
  std::array<float, N_Anions> R_Cutoff{};
  std::array<int, N_Anions> Ref_Code{};
};

extern std::vector<Atomic_Prop_Type> Atomic_Prop_Table;
extern std::vector<BVEL_Par_Type> BVEL_Table;
extern std::vector<BVS_Par_Type> BVS_Table;
extern std::vector<SBVS_Par_Type> SBVS_Table;

extern const std::array<std::string, N_Anions> BV_Anions;
extern const std::array<float, N_Anions> BV_Anion_Radii;
extern const std::array<std::string, 36> BV_References;  // indices 0..35, no padding
extern const std::string BVEL_Anion;                     // "O-2 "

void Set_Atomic_Prop_Table();
void Set_BVEL_Table();
void Set_BVS_Table();
void Set_SBVS_Table();
void Remove_Atomic_Prop_Table();
void Remove_BVEL_Table();
void Remove_BVS_Table();
void Remove_SBVS_Table();

// Species keys equal when both, blank-padded to the longer, are the same text.
bool Equal_Key(std::string_view a, std::string_view b);

}  // namespace TELK_Bond_Valence_Tables
