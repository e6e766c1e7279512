// TELK_Magnetic_Symmetry: a magnetic structure in the propagation-vector
// description and its magnetic S-domains.
//
// Arrays that the description sizes (n, m) are indexed [m-1][n-1]: Kv[k] is
// propagation vector k+1, Population[d][c] component c+1 of domain d+1,
// Basis_fun[irrep][op][function][component].  Blank texts are empty.
#pragma once

#include <array>
#include <complex>
#include <string>
#include <vector>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Magnetic_Symmetry {

using TELK_Crystallographic_Symmetry::IMat3;
using TELK_Crystallographic_Symmetry::MSym_Oper_Type;
using TELK_Crystallographic_Symmetry::Sym_Oper_Type;
using TELK_Crystallographic_Symmetry::Vec3;

inline constexpr int Max_Irreps = 4;
inline constexpr int Max_Basis = 12;
inline constexpr int Max_Basis_Ops = 48;
inline constexpr int Max_Prop_Vectors = 12;
inline constexpr int Max_Domains = 24;

using Basis_Fun_Block =
    std::array<std::array<std::array<std::array<std::complex<float>, 3>, Max_Basis>, Max_Basis_Ops>, Max_Irreps>;

struct Magnetic_Structure_Type {
  std::string Model_Name = "Unnamed Model";  // 31
  std::string Coef_Frame = "Crystal_Frame";  // 15
  std::string BNS_num;                       // 15
  std::string OG_num;                        // 15
  std::string BNS_symb;                      // 34
  std::string OG_symb;                       // 34
  int MagType = 0;
  int Parent_num = 0;
  std::string Parent_spg;  // 20
  std::string Lattice = "P";
  int N_irreps = 0;
  std::array<int, Max_Irreps> Irrep_dim{};
  std::array<int, Max_Irreps> Small_irrep_dim{};
  std::array<int, Max_Irreps> Irrep_modes_number{};
  std::array<std::string, Max_Irreps> Irrep_id;         // 15
  std::array<std::string, Max_Irreps> Irrep_direction;  // 20
  std::array<std::string, Max_Irreps> Irrep_action;     // 20
  int N_MSym = 0;
  int Centred = 1;
  int MCentred = 1;
  int N_kv = 0;
  std::array<Vec3, Max_Prop_Vectors> Kv{};
  int Num_Lat = 1;
  std::array<Vec3, 4> Latt_trans{};
  int NumOps = 0;
  int Multip = 0;
  std::array<int, Max_Irreps> N_basis{};
  std::array<std::array<int, Max_Basis>, Max_Irreps> Basis_imag{};  // [irrep][function]
  Basis_Fun_Block Basis_fun{};
  std::vector<std::string> SymopSymb;  // 40
  std::vector<Sym_Oper_Type> SymOp;
  std::vector<std::vector<std::string>> MSymopSymb;  // [operator][magnetic operator], 40
  std::vector<std::vector<MSym_Oper_Type>> MSymOp;
};

struct Magnetic_Domain_Set_Type {
  int N_Domains = 1;
  bool Chirality = false;
  bool Domain_Translations = false;
  bool Twin = false;
  std::array<IMat3, Max_Domains> Domain_Matrix{IMat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  std::array<Vec3, Max_Domains> Domain_Translation{};
  std::array<std::array<float, 2>, Max_Domains> Population{{{1.0f, 0.0f}}};  // [domain][component]
  std::array<std::array<int, 2>, Max_Domains> Population_Code{};
  std::array<std::array<float, 2>, Max_Domains> Population_Mult{};
  std::array<std::array<float, 2>, Max_Domains> Population_Std{};
  std::array<std::array<std::string, 2>, Max_Domains> Domain_Label;  // 10
};

// Every field except the four operator arrays back to its default; the
// arrays keep their allocation and contents.
void Init_Magnetic_Structure(Magnetic_Structure_Type& MS);

}  // namespace TELK_Magnetic_Symmetry
