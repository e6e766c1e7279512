// Steps of the magnetic CIF files that tests reach on their own.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "main/model/control_model.h"

namespace Final_Outputs::detail {

// A site of the P1 magnetic CIF: position, moment, label and species, and
// whether it is kept (a duplicate is not).
struct P1_Site {
  Run_Model::Vec3 r{}, mom{};
  std::string label, species;
  bool active = true;
};

// The lattice translations of a magnetic cell of nm[0] x nm[1] x nm[2]
// cells, each followed by its centring translations (from the first letter
// of the group's symbol).
std::vector<Run_Model::Vec3> P1_Translations(const std::string& symbol, const std::array<int, 3>& nm);

// Positions divided by nm and reduced to [0, 1); a site within 0.001 (sum
// over the axes of the distance modulo 1) of an earlier kept one is dropped;
// the kept sites are labelled label_n, n counting along each run of one
// label, cut to 10 characters.
void P1_Reduce_Sites(std::vector<P1_Site>& sites, const std::array<int, 3>& nm);

}  // namespace Final_Outputs::detail
