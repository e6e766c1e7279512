// Reads lines "group a b c alpha beta gamma stl_min stl_max" and prints for
// each the group's symbol, the cell after the lattice forcing and volume,
// then one line "h k l mult stl" per reflection of the list; "weight LABEL"
// lines print the atomic weight of the label, "-" when none.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "plot-classic/cellcalc/cellcalc.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string first;
    if (!(in >> first)) continue;
    if (first == "weight") {
      std::string label;
      in >> label;
      float w = 0;
      if (cardomex::element_weight(label, w))
        std::printf("%s %.5f\n", label.c_str(), w);
      else
        std::printf("%s -\n", label.c_str());
      continue;
    }
    const int group = std::stoi(first);
    std::array<float, 6> cell{};
    float lo = 0, hi = 0;
    for (float& v : cell) in >> v;
    in >> lo >> hi;
    cardomex::verif_cell_parameters(group, cell);
    float volume = 0;
    cardomex::volume_calculation(cell, volume);
    std::vector<cardomex::Hkl_Line> list;
    std::string why;
    const bool ok = cardomex::generate_hkl_list(cell, cardomex::space_group_symbol(group), lo, hi, list, why);
    std::printf("group %d %s|%s|%d", group, cardomex::space_group_symbol(group).c_str(), ok ? "ok" : why.c_str(),
                static_cast<int>(list.size()));
    for (float v : cell) std::printf(" %.6f", v);
    std::printf(" %.6f\n", volume);
    for (const auto& r : list) std::printf("%d %d %d %d %.7f\n", r.h, r.k, r.l, r.mult, r.stl);
  }
  return 0;
}
