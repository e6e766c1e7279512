// Limits of cell parameters: the user's limits on a, b, c, alpha, beta,
// gamma turned into limits on the reciprocal-metric coefficients refined.
#include <algorithm>
#include <set>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "main/codes/refinement_codes.h"
#include "main/setup/preliminary.h"

namespace Prelim_Setup {

namespace {

// Component of the reciprocal metric that cell slot p (1..6) holds:
// G*11, G*22, G*33, then 2G*23 (alpha), 2G*13 (beta), 2G*12 (gamma).
float component(const TELK_Crystal_Metrics::Cell_Type& c, int p) {
  const auto& g = c.GR;
  switch (p) {
    case 1: return g[0][0];
    case 2: return g[1][1];
    case 3: return g[2][2];
    case 4: return 2.0f * g[1][2];
    case 5: return 2.0f * g[0][2];
    default: return 2.0f * g[0][1];
  }
}

// Number of the refined parameter in cell slot p (1..6) of a phase in a pattern.
int cell_number(const Control_File_Model& m, const Run_Model::Phase_Pattern_Record& pp, int p) {
  const auto& s = pp.Slots;
  return m.Codes_Decoded ? s.Num(5 + p) : Main_Codes::Decode_Code(s.Code(5 + p)).number;
}

// The user's limits of every cell parameter that a limit entry names, kept
// for the control file written at the end.
void save_cell_limits(Control_File_Model& m) {
  const auto& a = m.Arrays;
  Main_Codes::For_Each_Cell_Limit(m, [&](int n, int p, int ili) {
    auto& ph = m.Phase(n);
    ph.Cell_Limit_Save[static_cast<std::size_t>(p - 1)] = {a.VLIM1[static_cast<std::size_t>(ili - 1)],
                                                           a.VLIM2[static_cast<std::size_t>(ili - 1)]};
    ph.Cell_Limits_Saved = true;
  });
}

}  // namespace

bool Set_Cell_Limits(Control_File_Model& m) {
  namespace CM = TELK_Crystal_Metrics;
  save_cell_limits(m);
  auto& a = m.Arrays;
  bool flag = false;
  std::set<int> converted;  // a limit shared by several cells is converted once
  for (int k = 1; k <= m.Npatt; ++k) {
    if (m.Pattern(k).Pat_Flag == 0) continue;
    for (int n = 1; n <= m.Nph; ++n) {
      // The cell constants (the slots hold the metric coefficients).
      const auto& pp = m.In_Pattern(n, k);
      std::array<float, 6> low = pp.Phase_Cell, high = pp.Phase_Cell;
      std::array<int, 6> number{};
      for (int p = 1; p <= 6; ++p) number[static_cast<std::size_t>(p - 1)] = cell_number(m, pp, p);
      std::vector<std::pair<int, int>> hits;  // (slot, parameter number)
      for (int l = 1; l <= m.Nre && l <= static_cast<int>(a.ILI.size()); ++l) {
        const int ili = a.ILI[static_cast<std::size_t>(l - 1)];
        if (ili < 1 || converted.count(ili)) continue;
        // A number shared by a length and an angle (gamma following a in a
        // hexagonal cell) limits the length: the angle's coefficient moves
        // with it.
        bool length = false;
        for (int p = 1; p <= 3; ++p) length = length || number[static_cast<std::size_t>(p - 1)] == ili;
        for (int p = 1; p <= 6; ++p) {
          if (number[static_cast<std::size_t>(p - 1)] != ili || (length && p > 3)) continue;
          flag = true;
          low[static_cast<std::size_t>(p - 1)] = a.VLIM1[static_cast<std::size_t>(ili - 1)];
          high[static_cast<std::size_t>(p - 1)] = a.VLIM2[static_cast<std::size_t>(ili - 1)];
          hits.emplace_back(p, ili);
        }
      }
      if (hits.empty()) continue;
      CM::Cell_Type lc, hc;
      CM::Set_Crystal_Cell({low[0], low[1], low[2]}, {low[3], low[4], low[5]}, lc, "A");
      CM::Set_Crystal_Cell({high[0], high[1], high[2]}, {high[3], high[4], high[5]}, hc, "A");
      for (const auto& [p, ili] : hits) {
        const float u = component(hc, p), v = component(lc, p);
        a.VLIM1[static_cast<std::size_t>(ili - 1)] = std::min(u, v);
        a.VLIM2[static_cast<std::size_t>(ili - 1)] = std::max(u, v);
        converted.insert(ili);
      }
    }
  }
  return flag;
}

}  // namespace Prelim_Setup
