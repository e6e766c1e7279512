// Wzdvk_Tables: the menus and dialogs of wzdvk by resource number, with the
// numbers of their items and fields.  The program registers them at start;
// the gallery draws every one of them.
#pragma once

#include <vector>

#include "kits/wkit/wkit.h"

namespace Wzdvk_Tables {

// The main menu.
inline constexpr int Menu_Main = 30001, Item_Load = 40001, Item_Run = 40003, Item_Exit = 40004,
                     Item_Sequential = 40005, Item_Normal = 40006, Item_Edit = 40007;

// The sequential options.
inline constexpr int Dialog_Sequential = 101, Field_Pcr_Code = 1007, Button_Browse = 1002,
                     Field_Data_Code = 1009, Field_Extension = 1011, Field_First = 1014, Field_Last = 1015,
                     Check_Prf = 1017, Check_Hkl = 1018, Check_Mic = 1019, Check_Dis = 1020, Check_Calc = 1001;

std::vector<wkit::MenuTable> Menu_Tables();
std::vector<wkit::DialogTable> Dialog_Tables();

}  // namespace Wzdvk_Tables
