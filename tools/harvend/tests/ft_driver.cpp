// Sine_Transform_Data on a table from standard input, for the reference
// scripts.  Input: "rows points window cut cutoff", the rows "x y", the grid
// abscissae.  Output: the cutoff used, then one transform value a line.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tools/harvend/model/pdf_model.h"

int main() {
  int rows = 0, points = 0, window = 0, cut = 0;
  float cutoff = 0.0f;
  if (!(std::cin >> rows >> points >> window >> cut >> cutoff) || rows < 0 || points < 0) {
    std::cerr << "bad header\n";
    return 2;
  }
  std::vector<std::array<float, 2>> table(static_cast<std::size_t>(rows));
  for (auto& row : table)
    if (!(std::cin >> row[0] >> row[1])) {
      std::cerr << "short table\n";
      return 2;
    }
  Harvend::Ft_Model ft;
  ft.Ft_Npts = points;
  ft.Ft_Grid.resize(static_cast<std::size_t>(points));
  for (float& t : ft.Ft_Grid)
    if (!(std::cin >> t)) {
      std::cerr << "short grid\n";
      return 2;
    }
  ft.Ft_Modif_On = window != 0;
  ft.Ft_Cut_On = cut != 0;
  ft.Ft_Cutoff = cutoff;
  std::string error;
  if (!Harvend::Sine_Transform_Data(ft, table, error)) {
    std::cerr << error << '\n';
    return 1;
  }
  std::printf("%.9g\n", ft.Ft_Cutoff);
  for (float v : ft.Ft_Result) std::printf("%.9g\n", v);
  return 0;
}
