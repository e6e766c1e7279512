// Reads magnetic groups from standard input and writes, for each, the nuclear
// and magnetic absences of the box |h|,|k|,|l| <= N without (0,0,0), h
// outermost.
//
// Input:  "N" then per group "G kind nops a b c alpha beta gamma smax" and nops
//         lines "r11 r12 ... r33 t1 t2 t3 theta" (theta -1 for time reversal).
// Output per group: "nuclear-bits magnetic-bits", then the list of Hkl_Gen_Shub
// for the cell and smax: "count" and "h k l mult code s" for each entry.
#include <iostream>
#include <string>
#include <vector>

#include "lib/crystal/reflct_util/reflections_utilities.h"

namespace RU = TELK_Reflections_Utilities;
namespace MS = TELK_Magnetic_Symmetry;

int main() {
  int box = 0;
  std::cin >> box;
  std::string tag;
  while (std::cin >> tag && tag == "G") {
    MS::Magnetic_Space_Group_Type g;
    int nops = 0;
    std::cin >> g.MagType >> nops;
    TELK_Crystal_Metrics::Vec3 len{}, ang{};
    float smax = 0;
    std::cin >> len[0] >> len[1] >> len[2] >> ang[0] >> ang[1] >> ang[2] >> smax;
    g.Multip = g.NumOps = nops;
    g.SymOp.resize(static_cast<std::size_t>(nops));
    g.MSymOp.resize(static_cast<std::size_t>(nops));
    g.Latt_trans.clear();
    for (int i = 0; i < nops; ++i) {
      auto& op = g.SymOp[static_cast<std::size_t>(i)];
      for (auto& row : op.Rot)
        for (int& x : row) std::cin >> x;
      for (float& t : op.Tr) std::cin >> t;
      int theta = 1;
      std::cin >> theta;
      const auto& r = op.Rot;
      const int det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                      r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                      r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) g.MSymOp[static_cast<std::size_t>(i)].Rot[a][b] = det * theta * r[a][b];
      const bool unit = r == RU::Sym_Oper_Type{}.Rot || (r[0][0] == 1 && r[1][1] == 1 && r[2][2] == 1 &&
                                                         r[0][1] == 0 && r[0][2] == 0 && r[1][0] == 0 &&
                                                         r[1][2] == 0 && r[2][0] == 0 && r[2][1] == 0);
      if (unit && theta == 1) g.Latt_trans.push_back(op.Tr);
      if (unit && theta == -1) g.aLatt_trans.push_back(op.Tr);
    }
    g.Num_Lat = static_cast<int>(g.Latt_trans.size());
    g.Num_aLat = static_cast<int>(g.aLatt_trans.size());
    std::string nuc, mag;
    for (int h = -box; h <= box; ++h)
      for (int k = -box; k <= box; ++k)
        for (int l = -box; l <= box; ++l) {
          if (h == 0 && k == 0 && l == 0) continue;
          const RU::IVec3 hh{h, k, l};
          nuc += RU::Hkl_Absent_Sh(hh, g) ? '1' : '0';
          mag += RU::MHkl_Absent(hh, g) ? '1' : '0';
        }
    std::cout << nuc << ' ' << mag << '\n';
    TELK_Crystal_Metrics::Cell_Type cell;
    TELK_Crystal_Metrics::Set_Crystal_Cell(len, ang, cell);
    std::vector<RU::Reflect_Type> list;
    int n = 0;
    RU::Hkl_Gen_Shub(cell, g, smax, n, list);
    std::cout << n;
    for (const auto& r : list)
      std::cout << ' ' << r.H[0] << ' ' << r.H[1] << ' ' << r.H[2] << ' ' << r.Mult << ' ' << r.Contribution << ' '
                << r.S;
    std::cout << '\n';
  }
  return 0;
}
