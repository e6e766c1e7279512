// Reference driver for the normal-equation solution and the cell from the
// reciprocal metric.  Input on stdin, one case after another:
//   solve n  followed by n*n matrix values (row-major) and n right-hand sides
//     -> "ok", the n*n inverse, the n solutions, the condition number
//   cell  followed by A..F and the 36 covariance values
//     -> a b c alpha beta gamma and their six deviations
//   coeffs  followed by A..F, the 36 covariance values and the factor
//     -> the cell in place, its six deviations and the returned one
#include <cstdio>
#include <cstring>
#include <vector>

#include "main/cycle/normal_equations.h"

int main() {
  char word[16];
  while (std::scanf("%15s", word) == 1) {
    if (std::strcmp(word, "solve") == 0) {
      int n = 0;
      if (std::scanf("%d", &n) != 1) return 2;
      std::vector<float> a(static_cast<std::size_t>(n) * n), b(n);
      for (auto& x : a)
        if (std::scanf("%f", &x) != 1) return 2;
      for (auto& x : b)
        if (std::scanf("%f", &x) != 1) return 2;
      float cond = 0;
      if (!Normal_Equations::Solve_Normal_Equations(a.data(), n, b.data(), n, cond)) {
        std::printf("singular\n");
        continue;
      }
      std::printf("ok\n");
      for (float x : a) std::printf("%.9g\n", x);
      for (float x : b) std::printf("%.9g\n", x);
      std::printf("%.9g\n", cond);
    } else if (std::strcmp(word, "cell") == 0) {
      float c[6], v[36], cell[6];
      for (float& x : c)
        if (std::scanf("%f", &x) != 1) return 2;
      for (float& x : v)
        if (std::scanf("%f", &x) != 1) return 2;
      Normal_Equations::Cell_From_Metric(c, v, cell);
      for (int k = 0; k < 6; ++k) std::printf("%.9g ", cell[k]);
      for (int k = 0; k < 6; ++k) std::printf("%.9g ", v[k * 6 + k]);
      std::printf("\n");
    } else if (std::strcmp(word, "coeffs") == 0) {
      float c[6], v[36], factor = 0;
      for (float& x : c)
        if (std::scanf("%f", &x) != 1) return 2;
      for (float& x : v)
        if (std::scanf("%f", &x) != 1) return 2;
      if (std::scanf("%f", &factor) != 1) return 2;
      const float sc = Normal_Equations::Cell_From_Metric_Coeffs(c, v, factor);
      for (int k = 0; k < 6; ++k) std::printf("%.9g ", c[k]);
      for (int k = 0; k < 6; ++k) std::printf("%.9g ", v[k * 6 + k]);
      std::printf("%.9g\n", sc);
    } else {
      return 2;
    }
  }
  return 0;
}
