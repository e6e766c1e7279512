// The windowed shell of sorvinel: start-up, the command line and dialog 102.
#pragma once

#include <string>
#include <vector>

#include "tools/sorvinel/sorvinel.h"

namespace TELK_Sorvinel {

enum Sorvinel_Ids {
  Dialog_Sorvinel = 102,
  Field_Code = 1008, Field_Title = 1018, Field_Cell = 1020, Field_Lambda = 1022, List_System = 1005,
  Check_Centred = 1006, Field_File = 1002, Button_Browse = 1003, List_Format = 1024, Field_Threshold = 1012,
  Field_Sigma = 1027, Field_Max_Angle = 1010, Field_Width = 1015, Button_Run = 1028, Button_Exit = 1029,
  Label_Sigma = 1026, Label_Max_Angle = 1009, Label_Width = 1011,
  Group_General = 1007, Group_File = 1001, Group_Setting = 1014,
};

struct Sorvinel_Program {
  Group_Test_Settings s;
  std::string suite_directory;
  bool windows = false;
};

void Register_Sorvinel_Tables();
// Input file, code and work directory from the first argument.
void Get_Group_Test_Command_Line(Sorvinel_Program& P, const std::vector<std::string>& args);
void Put_Test_Settings(Sorvinel_Program& P);
// False (after its message box) when the fields are incomplete.
bool Get_Test_Settings(Sorvinel_Program& P);
void Browse_Reflection_File(Sorvinel_Program& P);
// False when the keyword file of the command line ends the program.
bool Run_Group_Test_Dialog(Sorvinel_Program& P);
int Sorvinel_Main(const std::vector<std::string>& args);

}  // namespace TELK_Sorvinel
