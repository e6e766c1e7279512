// Random_Direction_Search on an analytic cost, for the scipy comparison:
// rds_driver FUNCTION SEED x1 x2 ... prints the minimum found, its cost and
// the number of trial evaluations.  FUNCTION: quadratic, rosenbrock, booth.
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/quistrel/annealing.h"

namespace SA = TELK_Simulated_Annealing;

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string fn = argv[1];
  const int n = argc - 3;
  SA::Vec80 x{}, lo{}, hi{};
  std::array<int, SA::Max_Par> bc{};
  for (int i = 0; i < n; ++i) {
    x[i] = std::stof(argv[3 + i]);
    lo[i] = -10.0f;
    hi[i] = 10.0f;
  }
  const SA::Cost_Function f = [&](const SA::Vec80& v, float& c) {
    double s = 0.0;
    if (fn == "rosenbrock")
      for (int i = 0; i + 1 < n; ++i) s += 100.0 * std::pow(v[i + 1] - v[i] * v[i], 2) + std::pow(1.0 - v[i], 2);
    else if (fn == "booth")
      s = std::pow(v[0] + 2 * v[1] - 7, 2) + std::pow(2 * v[0] + v[1] - 5, 2);
    else
      for (int i = 0; i < n; ++i) s += (i + 1) * std::pow(v[i] - 0.5 * (i + 1), 2);
    c = static_cast<float>(s);
  };
  SA::Seed_Random_Generator(std::stoi(argv[2]));
  float fx = 0.0f;
  const int nfev = SA::Random_Direction_Search(f, n, x, fx, lo, hi, bc);
  for (int i = 0; i < n; ++i) std::printf("%.7g ", x[i]);
  std::printf("%.7g %d\n", fx, nfev);
  return 0;
}
