// Steps of the density peak search, open to the reference drivers.
#pragma once

#include <array>
#include <vector>

#include "lib/crystal/density_maps/density_maps.h"

namespace TELK_Density_Maps::detail {

// 1-based grid indices of a local maximum and its scaled height.
struct Grid_Maximum {
  int i, j, k, w;
};

// The least-squares quadratic of ln(max(1, S)) over a point and its 18
// neighbours: the accepted Newton shift to its top in grid steps (0 when a
// component exceeds one step) and the rise of the quadratic over that shift.
struct Peak_Fit {
  std::array<float, 3> Shift{};
  float Rise = 0.0f;
};
Peak_Fit fit_peak(const Int_Grid& Int_Rho, int I, int J, int K);

// nint(Rho * 1000 / max(rho_max, |rho_min|)), absolute values for minima;
// all 0 when the grid has no scale.
Int_Grid scaled_grid(const Density_Grid& Rho, bool minima);
// Wrapped 1-based indices scanned along a, b and c for the asymmetric unit.
std::array<std::vector<int>, 3> search_box(const Space_Group_Type& Spg, int na, int nb, int nc);
// 0-based point: strictly above the nine compared neighbours before it in
// scan order, not below the nine after it.
bool is_local_maximum(const Int_Grid& S, int i, int j, int k);
// Maxima of positive height in scan order (c outer, a inner).
std::vector<Grid_Maximum> local_maxima(const Int_Grid& S, const std::array<std::vector<int>, 3>& box);

}  // namespace TELK_Density_Maps::detail
