// Reference driver for the cell that the cycle report rebuilds from the
// metric coefficients A..F of one phase.  Input on stdin: Laue class, A..F,
// their six parameter numbers and multipliers, the parameter count n, the n
// shifts and the n x n covariance.  Output: a, b, c, alpha, beta, gamma, their
// six standard deviations, then VALX(1..n) and SVALX(1..n).
#include <cstdio>
#include <sstream>
#include <vector>

#include "main/results/cycle_report.h"

int main() {
  Run_Model::Control_File_Model m;
  m.Npatt = 1, m.Nph = 1, m.NCY = 5;
  Run_Model::Size_Records(m);
  std::ostringstream screen;
  m.Screen = &screen;
  auto& ph = m.Phase(1);
  ph.Jbt = 2;
  auto& pp = m.In_Pattern(1, 1);
  pp.Phase_Contrib = 1, pp.Slots.Par(1) = 1.0f;
  if (std::scanf("%d", &ph.Laue) != 1) return 2;
  for (int j = 0; j < 6; ++j)
    if (std::scanf("%f", &pp.Slots.Par(6 + j)) != 1) return 2;
  for (int j = 0; j < 6; ++j)
    if (std::scanf("%d", &pp.Slots.Num(6 + j)) != 1) return 2;
  for (int j = 0; j < 6; ++j)
    if (std::scanf("%f", &pp.Slots.Code(6 + j)) != 1) return 2;
  int n = 0;
  if (std::scanf("%d", &n) != 1 || n < 1) return 2;
  m.N_Refined = n;
  const auto z = static_cast<std::size_t>(n);
  std::vector<float> vx(z), rjac(z * z);
  for (auto& v : vx)
    if (std::scanf("%f", &v) != 1) return 2;
  for (auto& v : rjac)
    if (std::scanf("%f", &v) != 1) return 2;
  auto& a = m.Arrays;
  a.VALX.assign(z + 1, 0), a.SVALX.assign(z + 1, 0), a.DVX.assign(z, 0);
  Cycle_Report::Cycle_State s;
  s.RJAC = rjac.data(), s.ld = n, s.VX = vx.data();
  if (!Cycle_Report::Write_Cycle_Results(m, s, 1, 0)) return 3;
  for (float c : pp.Phase_Cell) std::printf("%.9g ", c);
  for (float v : ph.Cell_Rec.Len_Sigma) std::printf("%.9g ", v);
  for (float v : ph.Cell_Rec.Ang_Sigma) std::printf("%.9g ", v);
  for (int k = 1; k <= n; ++k) std::printf("%.9g ", a.VALX[static_cast<std::size_t>(k)]);
  for (int k = 1; k <= n; ++k) std::printf("%.9g ", a.SVALX[static_cast<std::size_t>(k)]);
  std::printf("\n");
  return 0;
}
