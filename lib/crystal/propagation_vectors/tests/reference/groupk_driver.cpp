// Reference driver: one case a line on standard input.
//   <op>;<op>;... | kx ky kz
// answers "Num_Gk Num_Arms Equiv_Minus_K Minus_K_In_Star", then the
// rotation (nine integers, row by row) of each operator of G_k, then the arms.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/crystal/propagation_vectors/propagation_vectors.h"

namespace PV = TELK_Propagation_Vectors;
namespace CS = TELK_Crystallographic_Symmetry;

int main() {
  std::cout.precision(9);
  for (std::string line; std::getline(std::cin, line);) {
    const auto bar = line.find('|');
    if (bar == std::string::npos) {
      std::cout << "ERROR bad line\n";
      continue;
    }
    std::vector<std::string> gens;
    std::istringstream ops(line.substr(0, bar));
    for (std::string op; std::getline(ops, op, ';');)
      if (op.find_first_not_of(' ') != std::string::npos) gens.push_back(op);
    std::istringstream is(line.substr(bar + 1));
    PV::Vec3 k{};
    is >> k[0] >> k[1] >> k[2];
    CS::Space_Group_Type sg;
    CS::Set_SpaceGroup("", sg, gens, static_cast<int>(gens.size()), "GEN");
    if (CS::Symm_Error_Flag) {
      std::cout << "ERROR " << CS::Symm_Error_Text << '\n';
      continue;
    }
    PV::Group_K_Type gk;
    PV::Set_Group_K(k, sg, gk);
    std::cout << gk.Num_Gk << ' ' << gk.Num_Arms << ' ' << gk.Equiv_Minus_K << ' ' << gk.Minus_K_In_Star << '\n';
    for (int i = 0; i < gk.Num_Gk; ++i) {
      const auto& r = sg.SymOp[gk.Op_Index[i] - 1].Rot;
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) std::cout << r[a][b] << (a == 2 && b == 2 ? '\n' : ' ');
    }
    for (int j = 0; j < gk.Num_Arms; ++j)
      std::cout << gk.Star_K[j][0] << ' ' << gk.Star_K[j][1] << ' ' << gk.Star_K[j][2] << '\n';
  }
}
