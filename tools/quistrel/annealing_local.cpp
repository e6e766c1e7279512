// Random-direction local search: trial steps along random unit directions,
// doubled after a success, halved after two failed directions.
#include <cmath>
#include <vector>

#include "lib/maths/random/random_deviates.h"
#include "tools/quistrel/annealing.h"

namespace TELK_Simulated_Annealing {

namespace {
constexpr int kBlock = 100;
constexpr int kBudget = 10000;
constexpr float kTol = 1e-5f;
}  // namespace

int Random_Direction_Search(const Cost_Function& cost, int npar, Vec80& x, float& f, const Vec80& Low_lim,
                            const Vec80& High_Lim, const std::array<int, Max_Par>& BCond) {
  using TELK_Random_Deviates::uniform_random;
  cost(x, f);
  if (npar < 1) return 0;
  const auto n = static_cast<std::size_t>(npar);
  std::vector<float> block(kBlock * n);
  const auto fill = [&]() {
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < kBlock; ++j) block[j * n + i] = uniform_random();
  };
  fill();
  float h = 0.001f, deltaf = 1.0f, f1 = 0.0f;
  int fails = 0, nfev = 0, j = 0;
  Vec80 trial = x;
  std::vector<float> d(n);
  const auto try_step = [&]() {
    for (std::size_t i = 0; i < n; ++i) trial[i] = x[i] + h * d[i];
    Apply_Boundary_Conditions(npar, trial.data(), Low_lim.data(), High_Lim.data(), BCond.data());
    cost(trial, f1);
    ++nfev;
    return f1 < f;
  };
  for (;;) {
    if (++j > kBlock) {
      fill();
      j = 1;
    }
    float s = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
      d[i] = block[static_cast<std::size_t>(j - 1) * n + i] - 0.5f;
      s += d[i] * d[i];
    }
    if (s <= 0.0f) continue;
    const float len = std::sqrt(s);
    for (auto& di : d) di /= len;
    bool improved = try_step();
    if (!improved) {
      if (nfev > kBudget) return nfev;
      h = -h;
      improved = try_step();
    }
    if (!improved) {
      if (nfev > kBudget) return nfev;
      if (++fails < 2) continue;
      h *= 0.5f;
      fails = 0;
      if (deltaf < kTol || std::fabs(h) < kTol) return nfev;
      continue;
    }
    // Line search along the successful direction while it improves; the
    // budget is tested when it stops.
    do {
      for (std::size_t i = 0; i < n; ++i) x[i] = trial[i];
      deltaf = (f - f1) / std::fabs(f1);  // infinite at a cost of exactly 0
      h *= 2.0f;
      f = f1;
    } while (try_step());
    if (nfev > kBudget) return nfev;
    h = std::fabs(0.5f * h);
  }
}

}  // namespace TELK_Simulated_Annealing
