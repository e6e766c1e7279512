// Times Calc_Structure_Factors and a one-atom Update_Structure_Factors on each
// structure of standard input (the reference driver's format): the scalar
// route, the vector route on one thread and on N (the argument, default 4).
// One line per structure: "natoms nref nops_full calc update" for each of the
// three (ns per call, best of several runs), then "same" when one and N
// threads give identical factors, and the largest deviation of the vector
// route from the scalar one over the largest |F|; then "F A B" for every
// reflection (the vector route on one thread).
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "lib/refinement/structure_factors/structure_factors.h"
#include "lib/refinement/structure_factors/structure_factors_detail.h"
#include "lib/refinement/structure_factors/tests/reference/structure_input.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

namespace sf = TELK_Structure_Factors;
namespace cs = TELK_Crystallographic_Symmetry;

namespace {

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

struct Timing {
  double calc = 0.0, update = 0.0;
  std::vector<std::array<float, 2>> f;  // A and B of every reflection after Calc
};

Timing run(sf_input::Block& b, const cs::Space_Group_Type& g) {
  Timing t;
  t.calc = best_ns([&] { sf::Calc_Structure_Factors(b.atoms, g, b.refs, b.mode); }, 5);
  for (const auto& r : b.refs.Ref) t.f.push_back({r.F_Real, r.F_Imag});
  const int one[] = {1};
  const auto x0 = b.atoms.Atoms[0].Coord[0];
  t.update = best_ns(
      [&] {
        b.atoms.Atoms[0].Coord[0] += 1e-4f;
        sf::Update_Structure_Factors(b.refs, b.atoms, g, one, 1, std::nullopt, b.mode);
      },
      20);
  b.atoms.Atoms[0].Coord[0] = x0;
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : 4;
  sf_input::Block b;
  std::cout.precision(9);
  while (sf_input::read_block(std::cin, b)) {
    cs::Space_Group_Type g;
    cs::Set_SpaceGroup(b.group, g);
    sf::Init_Structure_Factors(b.refs, b.atoms, g, b.mode, b.lambda);
    if (cs::Symm_Error_Flag || sf::SF_Error) {
      std::cout << "ERROR " << b.group << ' ' << sf::SF_Error_Mess << '\n';
      continue;
    }
    sf::detail::scalar_route = true;
    const Timing scalar = run(b, g);
    sf::detail::scalar_route = false;
    sf::detail::list_threads = 1;
    const Timing one = run(b, g);
    sf::detail::list_threads = threads;
    const Timing many = run(b, g);
    float fmax = 0.0f, dev = 0.0f;
    for (std::size_t i = 0; i < scalar.f.size(); ++i) {
      fmax = std::max(fmax, std::hypot(scalar.f[i][0], scalar.f[i][1]));
      dev = std::max(dev, std::hypot(one.f[i][0] - scalar.f[i][0], one.f[i][1] - scalar.f[i][1]));
    }
    std::cout << b.atoms.Natoms << ' ' << b.refs.NRef << ' ' << g.General_Multip << ' ' << scalar.calc << ' '
              << scalar.update << ' ' << one.calc << ' ' << one.update << ' ' << many.calc << ' ' << many.update << ' '
              << (one.f == many.f ? "same" : "differ") << ' ' << dev / fmax << '\n';
    for (const auto& f : one.f) std::cout << "F " << f[0] << ' ' << f[1] << '\n';
    std::cout.flush();
  }
  return 0;
}
