// The window of symmetry_calculator: dialog 102 as the main window's content.
#pragma once

#include "tools/symmetry-calculator/symmetry_calculator.h"

namespace TELK_Symmetry_Calculator {

enum Calculator_Ids {
  Dialog_Calculator = 102,
  Field_Group = 1008, Button_Go = 1009, Field_Setting = 1043, Field_Generators = 1037, Button_Generators = 1004,
  Field_Number = 1023, Field_HM = 1026, Field_Hall = 1027, Field_General = 1044, Field_System = 1005,
  Field_Laue = 1029, Field_Point_Group = 1030, Field_Lattice = 1031, Field_Reduced = 1024, Field_Multiplicity = 1025,
  Field_Centre = 1028, Field_Axes = 1045, Field_Angles = 1048, Radio_Full = 1032, Radio_Reduced = 1046,
  Radio_No_Centring = 1047, Grid_Operators = 1034, Button_Metrics = 1051, Button_Operators = 1006,
  Button_Wyckoff = 1002, Button_Extinctions = 1039, Button_Orbit = 1040, Field_Point = 1042, Box_Output = 1036,
};

void Register_Calculator_Tables();
void Show_Group_Information(const Calculator_State& st);
// One command; false for a button that is not one.
bool On_Push_Button(Calculator_State& st, int button);
int Calculator_Main();

}  // namespace TELK_Symmetry_Calculator
