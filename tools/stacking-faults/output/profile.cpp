// The profile file (.prf): observed, calculated, difference and background
// curves, and the tick marks of the average structure and the background
// patterns.
#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "tools/stacking-faults/output/output.h"

namespace Strafex_Output {

namespace {

std::string F(int w, int d, double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%*.*f", w, d, v);
  std::string s = b;
  if (static_cast<int>(s.size()) > w) s.assign(w, '*');
  return s;
}
std::string I(int w, long v) {
  char b[32];
  std::snprintf(b, sizeof b, "%*ld", w, v);
  std::string s = b;
  if (static_cast<int>(s.size()) > w) s.assign(w, '*');
  return s;
}

}  // namespace

std::string Profile_File_Text(const Stacking_Model_Type& m, const Diffraction_Pattern& p,
                              const Strafex_Control::Observed_Data& d, const Bragg_List& bragg, double lambda1,
                              double lambda2) {
  const int N = p.npts;
  double M = -FLT_MAX;
  for (int i = 0; i < N; ++i) M = std::max({M, static_cast<double>(p.y[i]), static_cast<double>(p.y_calc[i])});
  // Phases: the average structure, then the background patterns with reflections.
  std::vector<int> refl{static_cast<int>(bragg.hkl.size())}, from{0};
  // Patterns without a reflection file get no phase, so from records which pattern each phase came
  // from. If just the second pattern has a file, phase 1 maps to index 1. The comma keeps both
  // pushes under the one condition, and the two lists in step.
  for (std::size_t j = 0; m.Bgr_Patt && j < m.Bgr_Hkl_File.size(); ++j)
    if (!m.Bgr_Hkl_File[j].empty()) refl.push_back(j < d.bgr_hkl.size() ? static_cast<int>(d.bgr_hkl[j].size()) : 0),
                                    from.push_back(static_cast<int>(j));
  const int n = static_cast<int>(refl.size());
  // Scales the curves down by tens until the maximum is below a million: 2500000 gives s = 0.1, Fm
  // = 250000 and no decimals. Smaller maxima get more decimals, within the eight-character
  // columns.
  double s = 1.0, Fm = M;
  while (Fm >= 1000000.0) s *= 0.1, Fm = M * s;
  const int dec = Fm < 100 ? 4 : Fm < 1000 ? 3 : Fm < 10000 ? 2 : Fm < 100000 ? 1 : 0;

  std::string t;
  if (!m.Title.empty()) t = m.Title;
  else if (!p.title.empty()) t = p.title;
  else t = m.Exp_Streak ? "Title: Streak (Q-scan) Refinement" : "Title: Powder-Pattern Refinement";
  t += "\n" + I(3, n) + I(7, N) + F(12, 5, lambda1) + F(12, 5, lambda2) + F(12, 5, 0) + F(12, 5, 0) + F(12, 5, 0) +
       I(5, 0) + "\n";
  const int nex = static_cast<int>(m.Excluded.size());
  if (n <= 8) {
    for (int k = 0; k < n; ++k) t += I(6, refl[k]);
    for (int k = 0; k < n; ++k) t += I(6, 0);
    // The count of excluded regions closes the phase counts in both layouts, and the regions
    // themselves follow it.
    t += I(6, nex) + "\n";
  } else {
    for (int k = 0; k < 8; ++k) t += I(6, refl[k]);
    for (int k = 0; k < 8; ++k) t += I(6, 0);
    t += "\n";
    for (int k = 8; k < n; ++k) t += I(6, refl[k]);
    for (int k = 8; k < n; ++k) t += I(6, 0);
    t += I(6, nex) + "\n";
  }
  for (const auto& e : m.Excluded) t += F(14, 5, e[0]) + F(14, 5, e[1]) + "\n";
  t += m.Exp_Streak ? " r.l.u.\tLog(Yobs)\tLog(Ycal)\tLog(Yobs)-Log(Ycal)\tBackg\tPosr\t(hkl)\tK\n"
                    : " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
  for (int i = 0; i < N; ++i) {
    bool excluded = false;
    for (const auto& e : m.Excluded) excluded = excluded || (e[0] <= p.x[i] && p.x[i] <= e[1]);
    // The difference curve is drawn around -Fm/4, below the profiles. With Fm = 8000 and s = 1,
    // observed 500 and calculated 450 give -1950; an excluded point sits on the baseline at -2000.
    const double diff = excluded ? -Fm / 4 : s * (static_cast<double>(p.y[i]) - p.y_calc[i]) - Fm / 4;
    const double bg = p.background.empty() ? 0.0 : p.background[i];
    t += F(12, 4, p.x[i]) + "\t" + F(8, dec, s * p.y[i]) + "\t" + F(8, dec, s * p.y_calc[i]) + "\t" + F(8, dec, diff) +
         "\t" + F(8, dec, s * bg - s * p.y_min / 4) + "\n";
  }
  // Each background phase has its tick row one step lower: Fm = 8000 gives 500, so phase 2 lies at
  // -1000. The average structure stays at 0.
  const long tick = static_cast<long>(Fm / 16);
  const std::string gap = "\t        \t        \t        \t        \t";
  auto tick_line = [&](double pos, long height, const std::array<int, 3>& h) {
    t += F(12, 4, pos) + gap + I(8, height) + "\t(" + I(3, h[0]) + I(3, h[1]) + I(3, h[2]) + ")\t" + I(3, 0) + I(3, 1) +
         "\n";
  };
  for (std::size_t r = 0; r < bragg.hkl.size(); ++r) tick_line(bragg.two_theta[r], 0, bragg.hkl[r]);
  for (int k = 1; k < n; ++k) {
    const int j = from[k];
    // The zero shift is added here because these positions come without it, whereas those in
    // bragg.two_theta already include it.
    for (int r = 0; r < refl[k]; ++r) tick_line(m.zero_shift + d.bgr_position[j][r], -k * tick, d.bgr_hkl[j][r]);
  }
  return t;
}

}  // namespace Strafex_Output
