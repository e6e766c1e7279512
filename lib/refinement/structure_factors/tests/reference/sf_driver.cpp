// Reads structures from standard input (structure_input.h) and writes their
// structure factors, for the reference scripts.
//
// Output per block: "group Centred Num_Ops Num_Lat", "op" and the 12 numbers
// of each operator (rotation by rows, translation), "fp j f' f''" per atom,
// then "F h k l A B" per reflection (list route), "V h k l A B" (list route
// computed by the scalar route), "S h k l A B" (single
// reflection route) and "E h k l Re Im" (species route, electron numerator);
// "ERROR text" when a step fails.
#include <complex>
#include <iostream>
#include <sstream>
#include <string>

#include "lib/refinement/structure_factors/structure_factors.h"
#include "lib/refinement/structure_factors/structure_factors_detail.h"
#include "lib/refinement/structure_factors/tests/reference/structure_input.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

namespace sf = TELK_Structure_Factors;
namespace cs = TELK_Crystallographic_Symmetry;

namespace {

void run_block(const std::string& hall, const std::string& mode, std::optional<float> lambda,
               sf::Atom_List_Type& atoms, sf::Reflection_List_Type& refs) {
  cs::Space_Group_Type g;
  cs::Set_SpaceGroup(hall, g);
  if (cs::Symm_Error_Flag) {
    std::cout << "ERROR group " << cs::Symm_Error_Text << "\n";
    return;
  }
  std::cout << "group " << g.Centred << ' ' << g.Num_Ops << ' ' << g.Num_Lat << '\n';
  for (const auto& op : g.SymOp) {
    std::cout << "op";
    for (const auto& row : op.Rot)
      for (int v : row) std::cout << ' ' << v;
    for (float t : op.Tr) std::cout << ' ' << t;
    std::cout << '\n';
  }
  sf::Init_Structure_Factors(refs, atoms, g, mode, lambda);
  if (!sf::SF_Error) sf::Calc_Structure_Factors(atoms, g, refs, mode, lambda);
  if (sf::SF_Error) {
    std::cout << "ERROR " << sf::SF_Error_Mess << "\n";
    return;
  }
  const float m = g.Centred == 2 ? 2.0f * std::max(1, g.Num_Lat) : std::max(1, g.Num_Lat);
  for (std::size_t j = 0; j < atoms.Atoms.size(); ++j)
    std::cout << "fp " << j + 1 << ' ' << (mode == "NUC" ? sf::AFP[j] / m : sf::AFP[j]) << ' ' << sf::AFPP[j] / m
              << '\n';
  std::cout.precision(9);
  for (const auto& r : refs.Ref)
    std::cout << "F " << r.H[0] << ' ' << r.H[1] << ' ' << r.H[2] << ' ' << r.F_Real << ' ' << r.F_Imag << '\n';
  // The same list by the scalar route.
  auto scalar = refs;
  sf::detail::scalar_route = true;
  sf::Calc_Structure_Factors(atoms, g, scalar, mode, lambda);
  sf::detail::scalar_route = false;
  for (const auto& r : scalar.Ref)
    std::cout << "V " << r.H[0] << ' ' << r.H[1] << ' ' << r.H[2] << ' ' << r.F_Real << ' ' << r.F_Imag << '\n';
  sf::Set_Scattering_Factors(atoms, mode, lambda);
  const char rad = mode == "NUC" ? 'N' : mode == "ELE" ? 'E' : 'X';
  for (const auto& r : refs.Ref) {
    float sf2 = 0.0f;
    std::complex<float> fc;
    sf::Calc_Reflection_StrFactor('S', rad, r.H, r.S * r.S, atoms, g, sf2, {}, &fc);
    std::cout << "S " << r.H[0] << ' ' << r.H[1] << ' ' << r.H[2] << ' ' << fc.real() << ' ' << fc.imag() << '\n';
  }
  sf::Species_Factors_Type scf;
  bool ok = false;
  std::string mess;
  sf::Build_Species_Factors(atoms, scf, ok, mess, lambda);
  if (!ok) {
    std::cout << "ERROR species " << mess << '\n';
    return;
  }
  for (const auto& r : refs.Ref) {
    std::complex<float> fn, fx, fe;
    const std::array<float, 3> h{float(r.H[0]), float(r.H[1]), float(r.H[2])};
    sf::Calc_Species_StrFactors(h, r.S * r.S, atoms, g, scf, fn, fx, fe);
    std::cout << "E " << r.H[0] << ' ' << r.H[1] << ' ' << r.H[2] << ' ' << fe.real() << ' ' << fe.imag() << '\n';
  }
}

}  // namespace

int main() {
  sf_input::Block b;
  while (sf_input::read_block(std::cin, b)) {
    run_block(b.group, b.mode, b.lambda, b.atoms, b.refs);
    std::cout << "done" << std::endl;
  }
  return 0;
}
