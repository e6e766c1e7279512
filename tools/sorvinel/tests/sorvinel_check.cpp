// Test driver.  "absences": one line per table setting, its position, number
// and Hall symbol, then one 0/1 per reflection of |h|,|k|,|l| <= 8 (h slowest).
// "run <file>": the keyword file read and the test run; the result file is
// <stem of the keyword file>.spg.
#include <iostream>
#include <string>

#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "lib/symmetry/tables/symmetry_tables.h"
#include "platform/os.h"
#include "tools/sorvinel/sorvinel.h"

int main(int argc, char** argv) {
  namespace ST = TELK_Symmetry_Tables;
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "absences") {
    ST::Set_Spgr_Info();
    for (int p = 1; p <= 612; ++p) {
      TELK_Crystallographic_Symmetry::Space_Group_Type sg;
      std::string hall(ST::Spgr_Info(p).Hall);
      TELK_Crystallographic_Symmetry::Set_SpaceGroup(hall, sg, nullptr, std::nullopt, std::nullopt, true);
      std::string bits;
      for (int h = -8; h <= 8; ++h)
        for (int k = -8; k <= 8; ++k)
          for (int l = -8; l <= 8; ++l) bits += TELK_Reflections_Utilities::Hkl_AbsentI({h, k, l}, sg) ? '1' : '0';
      std::cout << p << ' ' << ST::Spgr_Info(p).NumSpg << " |" << hall << "| " << bits << '\n';
    }
    return 0;
  }
  if (mode == "run" && argc > 2) {
    TELK_Sorvinel::Group_Test_Settings s;
    s.input_file = argv[2];
    s.code = platform::file_stem(s.input_file);
    TELK_Sorvinel::Read_Group_Test_Input(s);
    if (s.error_flag != 0) return 1;
    return TELK_Sorvinel::Run_Group_Test(s) ? 0 : 1;
  }
  std::cerr << "usage: sorvinel_check absences | run <file>\n";
  return 2;
}
