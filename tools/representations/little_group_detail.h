// Steps of building the irreps of the little group one generator at a time,
// for the tests.
#pragma once

#include <complex>
#include <string>
#include <vector>

#include "tools/representations/little_group.h"

namespace TELK_Representations::little_group_detail {

// Generator i of the chain: g = ops[chain[i]] of index p over the group H of
// the first n elements, the conjugates g^-c h g^c (c < p) of H as elements of
// H with their phases (24ths of a turn), and g^p as an element of H with its
// phase factor.
struct Generator_Step {
  int i = 0, n = 0, n2 = 0, p = 0;
  Seitz_Matrix g{};
  std::vector<std::vector<int>> conj;
  std::vector<std::vector<double>> cphase;
  int rp = -1;
  double php = 0;  // phase of g^p over h_rp, 24ths in [0, 24)
  std::complex<double> wp;
};
// False with the message when the index is not 2 or 3, g does not normalise
// H, g^p is not in H or the elements are not in the order of the chain.
bool prepare_generator(const Vec3& k, int i, const std::vector<int>& chain, const std::vector<Seitz_Matrix>& ops,
                       Generator_Step& st, std::string& message);
// The representation of dimension p d induced from representation X of H
// (of dimension d), appended to nxt.
void induce_irrep(const Built_Irreps& cur, const Generator_Step& st, int X, Built_Irreps& nxt);

}  // namespace TELK_Representations::little_group_detail
