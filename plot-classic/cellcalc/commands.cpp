// The point tools of the Points menu and the Tools-menu commands of the
// cell and group calculators.
#include "plot-classic/cellcalc/cellcalc.h"
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/engine/engine.h"

namespace cardomex {

bool tools_command(Cardomex& c, int id) {
  switch (id) {
    case 417: start_point_tool(c, true); return true;
    case 418: start_point_tool(c, false); return true;
    case 1004: box::log(c, "> Get informations on space group present in edited PCR file"); get_spg_info(c, "PCR"); return true;
    case 1005: box::log(c, "> Get space group informations"); get_spg_info(c, ""); return true;
    case 1006: box::log(c, " > Hkl list generation:"); hkl_generation(c); return true;
    case 1007: box::log(c, "> Unit cell volume calculation"); uc_volume(c); return true;
    case 1008: box::log(c, "> Molecular weight calculation"); molecular_weight(c); return true;
    default: return false;
  }
}

}  // namespace cardomex
