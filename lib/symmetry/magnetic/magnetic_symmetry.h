// TELK_Magnetic_Symmetry: magnetic space groups, magnetic structures, orbits
// and moment constraints.  So far only the magnetic space-group record, with
// its fields in declared order and their defaults.
#pragma once

#include <string>
#include <vector>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Magnetic_Symmetry {

using TELK_Crystallographic_Symmetry::MSym_Oper_Type;
using TELK_Crystallographic_Symmetry::Sym_Oper_Type;
using TELK_Crystallographic_Symmetry::Vec3;

// Texts are blank-padded to the widths noted; arrays are owned by the record.
struct Magnetic_Space_Group_Type {
  int Sh_number = 0;
  std::string BNS_num;            // 15
  std::string OG_num;             // 15
  std::string BNS_symb;           // 34
  std::string OG_symb;            // 34
  std::string PG_symb;            // 34
  int MagType = 0;
  int Parent_num = 0;
  std::string Parent_spg;         // 20
  bool Standard_setting = false;
  bool MxMyMz = false;
  bool M_cell = true;
  bool M_constr = false;
  std::string trn_from_parent;    // 40
  std::string trn_to_standard;    // 40
  std::string trn_from_standard;  // 40
  std::string CrystalSys;         // 12
  std::string Lat_type;           // 3
  std::string Lat_symb;           // 4
  int Num_Lat = 0;
  int Num_aLat = 0;
  std::vector<Vec3> Latt_trans;
  std::vector<Vec3> aLatt_trans;
  std::string Centre;             // 80
  int Centred = 0;
  Vec3 Centre_coord{};
  int NumOps = 0;
  int Multip = 0;
  int Spare_count1 = 0;
  int Spare_count2 = 0;
  int N_kv = 0;
  int N_irreps = 0;
  std::vector<int> Irrep_dim;
  std::vector<int> Small_irrep_dim;
  std::vector<int> Irrep_modes_number;
  std::vector<std::string> Irrep_id;         // 15
  std::vector<std::string> Irrep_direction;  // 20
  std::vector<std::string> Irrep_action;     // 20
  std::vector<std::string> Kv_label;         // 15
  std::vector<Vec3> Kv;
  std::vector<std::string> Spare_texts;      // 40
  std::vector<std::string> SymopSymb;        // 40
  std::vector<Sym_Oper_Type> SymOp;
  std::vector<std::string> MSymopSymb;       // 40
  std::vector<MSym_Oper_Type> MSymOp;
};

}  // namespace TELK_Magnetic_Symmetry
