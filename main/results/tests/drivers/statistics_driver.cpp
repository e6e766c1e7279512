// Reference driver for the pattern statistics.  Input on stdin: npts P',
// then npts lines "y yc bk var kr", then the region count and the regions
// "low high" (points at 10 + 0.1 (i - 1)).  Output: the fields of the all-points
// set, of the Bragg set, and Scor, one "name value" per line.
#include <cstdio>
#include <vector>

#include "main/results/pattern_statistics.h"

namespace CS = Cycle_Statistics;

namespace {
void print(const char* set, const CS::Point_Set_Statistics& s) {
  const struct { const char* name; float v; } f[] = {
      {"SumYdif", s.SumYdif}, {"SumYobs", s.SumYobs}, {"SumYcal", s.SumYcal}, {"SumwYobsSQ", s.SumwYobsSQ},
      {"Residual", s.Residual}, {"SumYnet", s.SumYnet}, {"SumwYnetSQ", s.SumwYnetSQ},
      {"Dev_Correction", s.Dev_Correction}, {"Deviance", s.Deviance}, {"DW_Stat", s.DW_Stat}, {"Rp", s.Rp},
      {"Rwp", s.Rwp}, {"Rp_Conv", s.Rp_Conv}, {"Rwp_Conv", s.Rwp_Conv}, {"Dof", s.Dof}, {"Rexp", s.Rexp},
      {"Chi2", s.Chi2}, {"Dev_Star", s.Dev_Star}, {"DW_Exp", s.DW_Exp}, {"GoF_Nsigma", s.GoF_Nsigma}};
  for (const auto& x : f) std::printf("%s.%s %.9g\n", set, x.name, x.v);
}
}  // namespace

int main() {
  int n = 0, pp = 0, nr = 0;
  if (std::scanf("%d %d", &n, &pp) != 2) return 2;
  std::vector<float> y(n), yc(n), bk(n), var(n), lo, hi;
  std::vector<int> kr(n);
  for (int i = 0; i < n; ++i)
    if (std::scanf("%f %f %f %f %d", &y[i], &yc[i], &bk[i], &var[i], &kr[i]) != 5) return 2;
  if (std::scanf("%d", &nr) != 1) return 2;
  lo.resize(nr), hi.resize(nr);
  for (int k = 0; k < nr; ++k)
    if (std::scanf("%f %f", &lo[k], &hi[k]) != 2) return 2;
  CS::Pattern_Points p;
  p.y = y, p.yc = yc, p.bk = bk, p.var = var, p.kr = kr, p.max_reflx = 20000;
  p.excl_low = lo, p.excl_high = hi, p.thmin = 10.0f, p.step = 0.1f;
  CS::Pattern_Statistics s;
  CS::Scor_Factor(s, p, true);
  const auto ex = CS::Excluded_Points(p);
  for (int i = 0; i < n; ++i) {
    if (ex[i] || kr[i] == p.max_reflx) continue;
    ++s.All_Points.N;
    if (kr[i] != 0) ++s.Bragg_Points.N;
  }
  CS::Compute_Pattern_Statistics(s, pp);
  print("A", s.All_Points);
  print("B", s.Bragg_Points);
  std::printf("Scor %.9g\n", s.Scor);
  return 0;
}
