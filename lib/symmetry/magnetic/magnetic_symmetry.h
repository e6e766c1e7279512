// TELK_Magnetic_Symmetry: magnetic space groups, magnetic structures, orbits
// and moment constraints: the magnetic space-group record with its fields in
// declared order and their defaults, the module error state, groups from the
// magnetic space-group database and their change of setting.
#pragma once

#include <optional>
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

// ---- Module error state
extern bool Err_MagSym;
extern std::string Err_MagSym_Mess;  // empty when cleared; at most 150 characters
void Init_Err_MagSym();

// Resets the identification fields (MxMyMz becomes true and M_cell false);
// the other fields and the arrays are left as they are.
void Init_Magnetic_Space_Group(Magnetic_Space_Group_Type& group);

// ---- Groups from the magnetic space-group database
// symbol: BNS or OG symbol, or the sequential number of the group (1-1651).
// setting: blank or "a,b,c;0,0,0" for the standard setting, else a change of
// setting.  parent: parent symbol, optionally its number, then the
// transformation from the parent.  Without keep_database the database tables
// are released before return.  A database that could not be loaded is
// reported with the loader's own message.
void Set_Magnetic_Space_Group(const std::string& symbol, const std::string& setting,
                              Magnetic_Space_Group_Type& group, const std::string* parent = nullptr,
                              std::optional<bool> mxmymz = std::nullopt, bool keep_database = false);

// The same group in the setting given as "a',b',c';origin" in terms of the
// old cell.  The centring translations of the new cell are closed under
// addition, so Num_Lat counts every one of them.
void Change_Magnetic_Setting(const std::string& setting, const Magnetic_Space_Group_Type& old_group,
                             Magnetic_Space_Group_Type& new_group);

}  // namespace TELK_Magnetic_Symmetry
