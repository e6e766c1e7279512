// Accumulates the normal matrix of given derivative rows, as the cycles do,
// for compare.py to check against ssyrk before it times anything:
//   check_normal_matrix ROWS N P THREADS KERNEL OUT
// KERNEL: 2 the installed OpenBLAS's product, 1 the wide kernel, 0 the
// baseline one (exit status 3 where that kernel is not there).
// ROWS: N x P single-precision values, row after row; each point has weight
// 1 and residual 0.5.  OUT: the P x P matrix (upper triangle, row-major, the
// rest 0) and then the P right-hand-side values, single precision.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "main/cycle/normal_matrix.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s ROWS N P THREADS KERNEL OUT\n", argv[0]);
    return 2;
  }
  const long n = std::atol(argv[2]);
  const int p = std::atoi(argv[3]), threads = std::atoi(argv[4]);
  const int kernel = std::atoi(argv[5]);
  if (n < 1 || p < 1 || threads < 1) {
    std::fprintf(stderr, "%s: N, P and THREADS must be positive\n", argv[0]);
    return 2;
  }
  if ((kernel == 1 && !Normal_Matrix::Normal_Accumulator::Wide_Kernel_Available()) ||
      (kernel == 2 && !Normal_Matrix::Normal_Accumulator::Library_Kernel_Available())) {
    std::fprintf(stderr, "%s: no such kernel here\n", argv[0]);
    return 3;
  }
  std::vector<float> rows(static_cast<std::size_t>(n) * static_cast<std::size_t>(p));
  std::FILE* in = std::fopen(argv[1], "rb");
  if (!in || std::fread(rows.data(), sizeof(float), rows.size(), in) != rows.size()) {
    std::fprintf(stderr, "%s: cannot read %ld x %d values from %s\n", argv[0], n, p, argv[1]);
    return 1;
  }
  std::fclose(in);
  std::vector<float> a(static_cast<std::size_t>(p) * static_cast<std::size_t>(p), 0.0f), b(static_cast<std::size_t>(p), 0.0f);
  Normal_Matrix::Normal_Accumulator acc(p, 1024, threads);
  acc.Use_Wide_Kernel(kernel == 1);
  if (kernel == 2) acc.Use_Library_Kernel(true);
  acc.Bind(a.data(), p, b.data());
  for (long i = 0; i < n; ++i) acc.Add_Point(&rows[static_cast<std::size_t>(i) * static_cast<std::size_t>(p)], 1.0f, 0.5f);
  acc.Flush();
  std::FILE* out = std::fopen(argv[6], "wb");
  if (!out || std::fwrite(a.data(), sizeof(float), a.size(), out) != a.size() ||
      std::fwrite(b.data(), sizeof(float), b.size(), out) != b.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[6]);
    return 1;
  }
  return 0;
}
