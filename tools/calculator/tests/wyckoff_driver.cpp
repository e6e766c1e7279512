// Prints, per space group 1-230, the multiplicities and first orbit texts of
// the special positions derived from the operators, for the reference test;
// the group's operators follow its header line.
#include <iostream>
#include <sstream>

#include "lib/maths/strings/text_helpers.h"
#include "tools/calculator/calculator.h"

int main() {
  namespace CS = TELK_Crystallographic_Symmetry;
  std::istringstream in;
  std::ostringstream screen;
  TELK_Calculator::Calculator calc(in, screen);
  for (int n = 1; n <= 230; ++n) {
    TELK_Calculator::Space_Group_Type sg;
    CS::Set_SpaceGroup(std::to_string(n), sg);
    const auto list = TELK_Calculator::Derive_Wyckoff_List(calc, sg);
    std::cout << "group " << n << ' ' << list.Num_Orbits << ' ' << sg.Wyckoff_Block.Num_Orbits << '\n' << "  ops";
    for (int k = 0; k < sg.General_Multip; ++k) {
      std::string s;
      CS::Get_SymSymbI(sg.SymOp[static_cast<std::size_t>(k)].Rot, sg.SymOp[static_cast<std::size_t>(k)].Tr, s);
      std::cout << (k ? ";" : " ") << text::strip(s);
    }
    std::cout << '\n';
    for (int i = 0; i < list.Num_Orbits; ++i)
      std::cout << "  " << list.Orbits[i].Multiplicity << ' ' << text::strip(list.Orbits[i].Images[0]) << '\n';
  }
}
