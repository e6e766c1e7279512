// Times Calc_Structure_Factors and a one-atom Update_Structure_Factors on each
// structure of standard input (the reference driver's format).  One line per
// structure: "name natoms nref nops_full calc_ns update_ns", times per call
// (best of several runs).
#include <algorithm>
#include <chrono>
#include <iostream>

#include "lib/refinement/structure_factors/structure_factors.h"
#include "lib/refinement/structure_factors/tests/reference/structure_input.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

namespace sf = TELK_Structure_Factors;
namespace cs = TELK_Crystallographic_Symmetry;

template <class F>
double best_ns(F f, int repeat) {
  double best = 1e300;
  for (int r = 0; r < repeat; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count());
  }
  return best;
}

int main() {
  sf_input::Block b;
  while (sf_input::read_block(std::cin, b)) {
    cs::Space_Group_Type g;
    cs::Set_SpaceGroup(b.group, g);
    sf::Init_Structure_Factors(b.refs, b.atoms, g, b.mode, b.lambda);
    if (cs::Symm_Error_Flag || sf::SF_Error) {
      std::cout << "ERROR " << b.group << ' ' << sf::SF_Error_Mess << '\n';
      continue;
    }
    const double calc = best_ns([&] { sf::Calc_Structure_Factors(b.atoms, g, b.refs, b.mode); }, 5);
    const int one[] = {1};
    const double update = best_ns(
        [&] {
          b.atoms.Atoms[0].Coord[0] += 1e-4f;
          sf::Update_Structure_Factors(b.refs, b.atoms, g, one, 1, std::nullopt, b.mode);
        },
        20);
    std::cout << b.atoms.Natoms << ' ' << b.refs.NRef << ' ' << g.General_Multip << ' ' << calc << ' ' << update
              << std::endl;
  }
  return 0;
}
