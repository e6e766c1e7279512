// Driver of the settings reference test: for the first tabulated setting of
// every space-group number and each tabulated convention, prints the group's
// operators, the transformation taken from the table and the operators after
// the change of setting (or the refusal).
//   G <number> <code> <ok|refused> <transformation text>
//   A <rotation 9> <translation in 24ths 3>    operators before
//   B <rotation 9> <translation in 24ths 3>    operators after
#include <cmath>
#include <iostream>
#include <string>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace CS = TELK_Crystallographic_Symmetry;

namespace {

void print_ops(char tag, const CS::Space_Group_Type& g) {
  for (int i = 0; i < g.General_Multip; ++i) {
    std::cout << tag;
    for (const auto& row : g.SymOp[i].Rot)
      for (int e : row) std::cout << ' ' << e;
    for (float t : g.SymOp[i].Tr) std::cout << ' ' << (((static_cast<int>(std::lround(24.0 * t)) % 24) + 24) % 24);
    std::cout << '\n';
  }
}

}  // namespace

int main() {
  for (int n = 1; n <= 230; ++n) {
    for (const char* code : {"ML", "KO", "BC", "ZA"}) {
      CS::Space_Group_Type g;
      CS::Set_SpaceGroup(std::to_string(n), g);
      if (CS::Symm_Error_Flag) {
        std::cerr << "group " << n << ": " << CS::Symm_Error_Text << '\n';
        return 1;
      }
      CS::Space_Group_Type h = g;
      std::string x1, x2;
      CS::Setting_Change_Conv("IT", code, h, x1, x2);
      std::cout << "G " << n << ' ' << code << ' ' << (CS::Symm_Error_Flag ? "refused" : "ok") << ' ' << x1 << '\n';
      print_ops('A', g);
      print_ops('B', h);
    }
  }
  return 0;
}
