// Reference driver for the Bragg R-factors of Gaussian reflections of one
// profile-matching phase on a zero background.  Input on stdin: the point
// count, "x y yc" per point, the reflection count, "position fwhm intensity"
// per reflection.  Output: R_Bragg, R_F, then the extracted intensity of
// each reflection.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "main/cycle/bragg_r_factors.h"

int main() {
  Run_Model::Control_File_Model m;
  m.Npatt = 1, m.Nph = 1;
  Run_Model::Size_Records(m);
  std::ostringstream screen;
  m.Screen = &screen;
  m.Reflections.resize(1);
  auto& p = m.Pattern(1);
  int n = 0;
  if (std::scanf("%d", &n) != 1 || n < 2) return 2;
  p.NPTS = n;
  p.TXV.resize(static_cast<std::size_t>(n) + 1), p.Y.resize(static_cast<std::size_t>(n)), p.YC.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    if (std::scanf("%f %f %f", &p.TXV[static_cast<std::size_t>(i)], &p.Y[static_cast<std::size_t>(i)], &p.YC[static_cast<std::size_t>(i)]) != 3) return 2;
  p.Ymax = 1.0f, p.Wdt = 8.0f, p.Nex = 0, p.Uni = 0;
  for (float y : p.Y) p.Ymax = std::max(p.Ymax, y);
  int r = 0;
  if (std::scanf("%d", &r) != 1) return 2;
  m.Phase(1).Jbt = 2;
  auto& pp = m.In_Pattern(1, 1);
  pp.Phase_Contrib = 1, pp.Irf = 0, pp.Slots.Par(1) = 1.0f;
  std::vector<Profile_Cw::Pattern_Work> w(1);
  auto& rows = m.Reflections[0].Rows;
  rows.resize(static_cast<std::size_t>(r));
  w[0].Refl.resize(static_cast<std::size_t>(r));
  for (int k = 0; k < r; ++k) {
    auto& s = w[0].Refl[static_cast<std::size_t>(k)];
    if (std::scanf("%f %f %f", &s.Pos, &s.H, &s.I) != 3) return 2;
    s.Usable = true, s.Code = 5, s.Eta = 0.0f;
    auto& row = rows[static_cast<std::size_t>(k)];
    row.Phase = 1, row.H = {k + 1, 0, 0}, row.REFS[2] = 1.0f, row.FF = s.I;
  }
  const auto res = Bragg_Factors::Bragg_R_Factors(m, w, 0, nullptr);
  if (res.size() != 1) return 3;
  std::printf("%.9g %.9g\n", res[0].R_Bragg, res[0].R_F);
  for (const auto& row : rows) std::printf("%.9g\n", row.FF);
  return 0;
}
