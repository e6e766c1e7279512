// Reference-test driver: builds the group of each input line "MODE|symbol"
// (MODE HAL, HMS, ITC or DEF for no mode) and prints
// "ok|point group|lattice letter|operators" with the operators as sorted
// "r11 ... r33 t1 t2 t3" (translations in twelfths, 0-11) separated by ";",
// or "err|message".  A line "OPS|op;op;..." is built as the structure-file
// readers build an operator list and prints "name|H-M symbol as written|number"
// or "err|message".
#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/spacegroups/identify_group.h"
#include "lib/symmetry/spacegroups/written_symbol.h"

namespace CS = TELK_Crystallographic_Symmetry;

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::size_t bar = line.find('|');
    if (bar == std::string::npos) continue;
    const std::string mode = line.substr(0, bar);
    const std::string symbol = line.substr(bar + 1);
    CS::Space_Group_Type sg;
    if (mode == "OPS") {
      std::vector<std::string> ops;
      for (std::size_t p = 0, q; p <= symbol.size(); p = q + 1) {
        q = symbol.find(';', p);
        if (q == std::string::npos) q = symbol.size();
        ops.push_back(symbol.substr(p, q - p));
      }
      if (CS::detail::group_from_operators(ops, sg))
        std::cout << "name|" << CS::Written_HM_Symbol(sg) << "|" << sg.Spg_Num << "\n";
      else
        std::cout << "err|" << CS::Symm_Error_Text << "\n";
      continue;
    }
    if (mode == "DEF")
      CS::Set_SpaceGroup(symbol, sg);
    else
      CS::Set_SpaceGroup(symbol, sg, nullptr, std::nullopt, mode);
    if (CS::Symm_Error_Flag) {
      std::string msg = CS::Symm_Error_Text;
      std::replace(msg.begin(), msg.end(), '\r', ' ');  // some messages break the line
      std::cout << "err|" << msg << "\n";
      continue;
    }
    std::vector<std::array<int, 12>> ops;
    for (int i = 0; i < sg.General_Multip; ++i) {
      std::array<int, 12> k{};
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) k[3 * r + c] = sg.SymOp[i].Rot[r][c];
      for (int r = 0; r < 3; ++r) {
        int v = static_cast<int>(std::lround(12.0f * sg.SymOp[i].Tr[r])) % 12;
        k[9 + r] = v < 0 ? v + 12 : v;
      }
      ops.push_back(k);
    }
    std::sort(ops.begin(), ops.end());
    std::cout << "ok|" << sg.Point_Group << "|" << sg.Lattice_Letter << "|";
    for (std::size_t i = 0; i < ops.size(); ++i) {
      if (i) std::cout << ";";
      for (int j = 0; j < 12; ++j) std::cout << (j ? " " : "") << ops[i][j];
    }
    std::cout << "\n";
  }
  return 0;
}
