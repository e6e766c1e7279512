// TELK_Magnetic_Symmetry: the module error state and the reset of the
// identification fields of a magnetic space-group record.
#include "lib/symmetry/magnetic/magnetic_symmetry.h"

namespace TELK_Magnetic_Symmetry {

bool Err_MagSym = false;
std::string Err_MagSym_Mess;

void Init_Err_MagSym() {
  Err_MagSym = false;
  Err_MagSym_Mess.clear();
}

void Init_Magnetic_Space_Group(Magnetic_Space_Group_Type& group) {
  group.Sh_number = 0;
  group.BNS_num.clear();
  group.OG_num.clear();
  group.BNS_symb.clear();
  group.OG_symb.clear();
  group.MagType = 0;
  group.Parent_num = 0;
  group.Parent_spg.clear();
  group.Standard_setting = false;
  group.MxMyMz = true;
  group.M_cell = false;
  group.M_constr = false;
  group.trn_from_parent.clear();
  group.trn_to_standard.clear();
  group.Multip = 0;
  group.Spare_count2 = 0;
  group.N_kv = 0;
}

}  // namespace TELK_Magnetic_Symmetry
