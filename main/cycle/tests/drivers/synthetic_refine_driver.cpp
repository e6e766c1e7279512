// Reference driver: the refinement cycles on a synthetic pattern of two
// Gaussian peaks of fixed intensity ratio on a sloping background.
// Parameters: scale, zero shift, width (sigma), background b0, slope b1.
// Input on stdin: mode ("calc", "matrix" or "refine NCY THREADS"), the five
// parameters, the point count, then "x y var" per point.
//   calc   -> yc per point (background included)
//   matrix -> the upper triangle of the first cycle's normal matrix (row by
//             row, full rows with zeros below) and its right-hand side
//   refine -> parameters, their e.s.d.s, Chi2, DW, converged flag
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "main/cycle/least_squares_cycles.h"
#include "main/results/pattern_statistics.h"

namespace RC = Refinement_Cycle;

namespace {

constexpr int np = 5;
constexpr float centre[2] = {30.0f, 31.2f}, ratio[2] = {1.0f, 0.6f};

float profile(const float* q, float x, float* d) {
  float yc = q[3] + q[4] * (x - 30.0f);
  if (d) {
    for (int k = 0; k < np; ++k) d[k] = 0.0f;
    d[3] = 1.0f;
    d[4] = x - 30.0f;
  }
  for (int r = 0; r < 2; ++r) {
    const float t = (x - centre[r] - q[1]) / q[2], g = ratio[r] * std::exp(-0.5f * t * t);
    yc += q[0] * g;
    if (d) {
      d[0] += g;
      d[1] += q[0] * g * t / q[2];
      d[2] += q[0] * g * t * t / q[2];
    }
  }
  return yc;
}

}  // namespace

int main() {
  char mode[16];
  int ncy = 0, threads = 1;
  if (std::scanf("%15s", mode) != 1) return 2;
  if (std::strcmp(mode, "refine") == 0 && std::scanf("%d %d", &ncy, &threads) != 2) return 2;
  float q[np];
  for (float& v : q)
    if (std::scanf("%f", &v) != 1) return 2;
  int n = 0;
  if (std::scanf("%d", &n) != 1) return 2;
  std::vector<float> x(n), y(n), var(n), yc(n), zero(n, 0.0f);
  for (int i = 0; i < n; ++i)
    if (std::scanf("%f %f %f", &x[i], &y[i], &var[i]) != 3) return 2;
  if (std::strcmp(mode, "calc") == 0) {
    for (int i = 0; i < n; ++i) std::printf("%.9g\n", profile(q, x[i], nullptr));
    return 0;
  }
  std::vector<float> rjac(np * np), vx(np);
  const std::vector<std::string> names{"Scale", "Zero", "Width", "Bck_0", "Bck_1"};
  std::vector<int> kr(n, 3 * 20000 + 1);
  Cycle_Statistics::Pattern_Statistics stats;
  auto points = [&] {
    Cycle_Statistics::Pattern_Points p;
    p.y = y, p.yc = yc, p.bk = zero, p.var = var, p.kr = kr, p.max_reflx = 20000;
    return p;
  };
  const bool matrix_only = std::strcmp(mode, "matrix") == 0;
  if (matrix_only) ncy = 1;
  RC::Cycle_Hooks h;
  h.profile = [&](int, Normal_Matrix::Normal_Accumulator& acc, std::vector<RC::Pattern_Pass>& pats) {
    float d[np];
    for (int i = 0; i < n; ++i) {
      yc[i] = profile(q, x[i], d);
      acc.Add_Point(d, 1.0f / var[i], y[i] - yc[i]);
    }
    pats[0].Points_With_Peaks = n;
    if (matrix_only) {
      acc.Flush();
      for (int i = 0; i < np; ++i)
        for (int j = 0; j < np; ++j) std::printf("%.9g\n", j >= i ? rjac[i * np + j] : 0.0f);
      for (int i = 0; i < np; ++i) std::printf("%.9g\n", vx[i]);
      return false;
    }
    return true;
  };
  h.statistics = [&](int c, int status, std::vector<RC::Pattern_Pass>& pats) {
    Cycle_Statistics::Scor_Factor(stats, points(), status == RC::Converged_Status || c == ncy);
    pats[0].Residual = stats.Bragg_Points.Residual;
  };
  h.report = [&](int, int) {
    for (int k = 0; k < np; ++k) q[k] += vx[k];
    return true;
  };
  RC::Cycle_Settings set;
  set.NCY = ncy;
  set.N_Refined = np;
  set.NAMPAR = &names;
  set.threads = threads;
  std::vector<RC::Pattern_Pass> pats(1);
  std::ostringstream listing;
  const auto out = RC::Least_Squares_Cycles(set, h, pats, rjac.data(), np, vx.data(), listing);
  if (matrix_only) return 0;
  if (out.Cycles_Failed) return 3;
  for (int k = 0; k < np; ++k) std::printf("%.9g\n", q[k]);
  for (int k = 0; k < np; ++k) std::printf("%.9g\n", std::sqrt(std::fabs(rjac[k * np + k])));
  // Statistics of the final model.
  for (int i = 0; i < n; ++i) yc[i] = profile(q, x[i], nullptr);
  Cycle_Statistics::Scor_Factor(stats, points(), false);
  stats.All_Points.N = stats.Bragg_Points.N = n;
  Cycle_Statistics::Compute_Pattern_Statistics(stats, np);
  std::printf("%.9g\n%.9g\n%d\n", stats.All_Points.Chi2, stats.All_Points.DW_Stat, out.Converged ? 1 : 0);
  return 0;
}
