#include "main/setup/preliminary.h"

namespace Prelim_Setup {

void Preliminary_Calculations(Control_File_Model& m) { (void)m; }

}  // namespace Prelim_Setup
