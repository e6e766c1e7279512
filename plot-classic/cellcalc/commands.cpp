// The Tools-menu commands of the cell and group calculators.
#include "plot-classic/cellcalc/cellcalc.h"
#include "plot-classic/dialogs/box_tools.h"

namespace cardomex {

bool cellcalc_command(Cardomex& c, int id) {
  switch (id) {
    case 1004: box::log(c, "> Get informations on space group present in edited PCR file"); get_spg_info(c, "PCR"); return true;
    case 1005: box::log(c, "> Get space group informations"); get_spg_info(c, ""); return true;
    case 1006: box::log(c, " > Hkl list generation:"); hkl_generation(c); return true;
    case 1007: box::log(c, "> Unit cell volume calculation"); uc_volume(c); return true;
    case 1008: box::log(c, "> Molecular weight calculation"); molecular_weight(c); return true;
    default: return false;
  }
}

}  // namespace cardomex
