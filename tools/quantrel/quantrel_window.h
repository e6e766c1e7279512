// The window of quantrel: dialog 102 as the main window's content and the
// modal selection dialog 103 of the lists by crystal system.
#pragma once

#include "tools/quantrel/quantrel.h"

namespace TELK_Quantrel {

enum Quantrel_Ids {
  Dialog_Main = 102, Dialog_Selection = 103,
  Field_Group = 1001, Field_Setting = 1043, Button_Go = 1009, Check_Write = 1027, Button_List = 1004,
  Button_Family_BNS = 1008, Button_Family_OG = 1026, Check_Full_OG = 1054, Field_Number = 1011,
  Field_BNS = 1017, Field_OG = 1021, Field_Trf = 1023, Field_System = 1005, Field_Point_Group = 1030,
  Field_Lattice = 1024, Field_Multiplicity = 1025, Field_Centre = 1028, Field_Axes = 1045, Field_Angles = 1048,
  Button_Exit = 1055, Button_Operators = 1006, Button_Metrics = 1051, Button_Full_Info = 1002,
  Button_Orbit = 1040, Field_Point = 1042, Box_Output = 1036,
  // Dialog 103: the first button of each radio group.
  Radio_System = 1029, Radio_Type = 1044,
};

void Register_Quantrel_Tables();
// One command; false for "Exit" (the loop ends) and true otherwise.
bool On_Push_Button(Quantrel_State& st, int button);
void Dialog_Loop(Quantrel_State& st);
bool Open_Main_Window();
int Quantrel_Main();

}  // namespace TELK_Quantrel
