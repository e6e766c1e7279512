#include "main/model/pcr_defaults.h"

#include <utility>

namespace Run_Model {

void Set_Pcr_Defaults(Control_File_Model& m) {
  // The reader's reset keeps the head of the file it has just read; here
  // only the names and the pattern count survive.
  Init_Control_Model(m);
  const Control_File_Model fresh;
  m.Main_Error = false;
  m.Main_Error_Mess.clear();
  m.Print_Pcr = fresh.Print_Pcr;
  m.Echo_Unit = fresh.Echo_Unit;
  m.Global_Chi2 = fresh.Global_Chi2;
  m.Initial_Chi2 = fresh.Initial_Chi2;
  m.Opt = fresh.Opt;
  m.Aut = fresh.Aut;
  for (int k = 1; k <= m.Pattern_Count(); ++k) {
    Pattern_Record& p = m.Pattern(k);
    p.Pat_Flag = 1;
    p.W_PAT = 1.0f;
    p.Vary_Line.clear();
    p.Fix_Line.clear();
  }
}

}  // namespace Run_Model
