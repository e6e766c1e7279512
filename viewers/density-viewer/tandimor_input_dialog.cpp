// Dialog 116 "Input Data" and its eight pages.
#include "viewers/density-viewer/tandimor_shell.h"

namespace Tandimor {

void Register_Input_Dialog() {}
void Dialog_Input_Data(Viewer_State&, int) {}

}  // namespace Tandimor
