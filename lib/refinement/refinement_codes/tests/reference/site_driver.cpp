// Reference driver: one case a line on standard input, one answer a line.
//   site <op>;<op>;... | x y z  -> the codes and multipliers of x, y, z after
//                                  the site constraints (all three varied)
//   bani <op>;<op>;... | x y z  -> the six codes and multipliers of a whole
//                                  tensor varied as "vary bani" does it
// The operators (texts such as "-y,x-y,z+1/3") generate the group; the group
// of the previous line is kept when the operator list repeats.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/refinement/refinement_codes/refinement_codes.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

namespace RC = TELK_Refinement_Codes;
namespace CS = TELK_Crystallographic_Symmetry;

int main() {
  std::cout.precision(9);
  std::string last_ops;
  CS::Space_Group_Type sg;
  bool sg_ok = false;
  for (std::string line; std::getline(std::cin, line);) {
    const auto bar = line.find('|');
    const auto sp = line.find(' ');
    if (bar == std::string::npos || sp == std::string::npos) {
      std::cout << "ERROR bad line\n";
      continue;
    }
    const std::string cmd = line.substr(0, sp);
    const std::string ops = line.substr(sp + 1, bar - sp - 1);
    if (ops != last_ops) {
      std::vector<std::string> gens;
      std::istringstream in(ops);
      for (std::string op; std::getline(in, op, ';');)
        if (op.find_first_not_of(' ') != std::string::npos) gens.push_back(op);
      sg = CS::Space_Group_Type{};
      CS::Set_SpaceGroup("", sg, gens, static_cast<int>(gens.size()), "GEN");
      sg_ok = !CS::Symm_Error_Flag;
      last_ops = ops;
    }
    if (!sg_ok) {
      std::cout << "ERROR " << CS::Symm_Error_Text << '\n';
      continue;
    }
    std::istringstream is(line.substr(bar + 1));
    RC::Vec3 x{};
    is >> x[0] >> x[1] >> x[2];
    if (cmd == "site") {
      int counter = 0;
      RC::IVec3 codes{};
      RC::Vec3 mult{1.0f, 1.0f, 1.0f};
      RC::Get_Position_Site_Constraints(x, sg, counter, codes, mult);
      std::cout << codes[0] << ' ' << codes[1] << ' ' << codes[2] << ' ' << mult[0] << ' ' << mult[1] << ' '
                << mult[2] << '\n';
    } else {
      RC::Refinable_Count = 0;
      RC::Atom_List_Type l;
      TELK_Atoms::Allocate_Atom_List(1, l);
      l.Atoms[0].Label = "X";
      l.Atoms[0].Coord = x;
      RC::Init_Refinement_Codes(&l);
      RC::Fix_Vary_Atom_Parameters(4, "var", 1, 0, 0, 0, 0, 0, l, &sg);
      const auto& a = l.Atoms[0];
      std::cout << RC::Refinable_Count;
      for (int t = 0; t < 6; ++t) std::cout << ' ' << a.Aniso_Code[static_cast<std::size_t>(t)];
      for (int t = 0; t < 6; ++t) std::cout << ' ' << a.Aniso_Multiplier[static_cast<std::size_t>(t)];
      std::cout << '\n';
    }
  }
}
