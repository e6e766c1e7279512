// Reads one background case per three lines from stdin:
//   nba thmin step npts bkpos lambda1 uni
//   k e1 v1 e2 v2 ...      (k entries of the pattern block, numbered from 1)
//   j p1 p2 ...            (j background-point positions)
// and writes the starting background of every point on one line.
#include <cstdio>

#include "main/setup/preliminary.h"

int main() {
  int nba = 0, npts = 0, uni = 0;
  float thmin = 0, step = 0, bkpos = 0, lambda = 0;
  while (std::scanf("%d %f %f %d %f %f %d", &nba, &thmin, &step, &npts, &bkpos, &lambda, &uni) == 7) {
    Run_Model::Control_File_Model m;
    auto& p = m.Pattern(1);
    p.Nba = nba < 0 ? -nba : nba;
    p.Nba_Sign = nba < 0 ? -1 : 1;
    p.Thmin = thmin;
    p.Step = step;
    p.NPTS = npts;
    p.Thmax = thmin + static_cast<float>(npts - 1) * step;
    p.Bkpos = bkpos;
    p.Lambda[0] = lambda;
    p.Uni = uni;
    p.TXV.resize(static_cast<std::size_t>(npts) + 1);
    for (int i = 0; i < npts; ++i) p.TXV[static_cast<std::size_t>(i)] = thmin + step * static_cast<float>(i);
    p.BK.assign(static_cast<std::size_t>(npts), 0.0f);
    int k = 0, e = 0;
    float v = 0;
    if (std::scanf("%d", &k) != 1) return 1;
    for (int i = 0; i < k; ++i) {
      if (std::scanf("%d %f", &e, &v) != 2) return 1;
      p.Glb[static_cast<std::size_t>(e - 1)] = v;
    }
    if (std::scanf("%d", &k) != 1) return 1;
    p.Bkpos_Points.resize(static_cast<std::size_t>(k));
    for (auto& x : p.Bkpos_Points)
      if (std::scanf("%f", &x) != 1) return 1;
    if (!Prelim_Setup::Starting_Background(m, 1)) return 2;
    for (int i = 0; i < npts; ++i) std::printf("%.8g ", p.BK[static_cast<std::size_t>(i)]);
    std::printf("\n");
  }
  return 0;
}
