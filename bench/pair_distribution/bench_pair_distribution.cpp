// harvend's pair pass on an input file: G(r) alone and G(r) with a Jacobian
// of 30 columns, on one thread and on several.  Prints one line per pass:
// "<name> <threads> <seconds wall> <seconds CPU>".
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/os.h"
#include "tools/harvend/model/pdf_model.h"

namespace H = Harvend;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: bench_pair_distribution code [threads]\n";
    return 2;
  }
  // hardware_concurrency may return 0 when the count is unknown; many is then 0 and only the
  // single-thread passes run.
  const int many = argc > 2 ? std::max(1, std::atoi(argv[2])) : static_cast<int>(std::min(8u, std::thread::hardware_concurrency()));
  H::Run r;
  std::ostringstream console;
  r.Out = &console;
  if (!H::Read_Pdf_Tkr_File(r, argv[1], "TKR")) {
    std::cerr << console.str() << "\ncannot read " << argv[1] << ".tkr\n";
    return 1;
  }
  H::PDF_Model& m = r.M;
  H::Set_Pair_Weights(m);
  H::PDF_Pattern& p = m.Pattern[0];
  // Both ends of the range are grid points, hence the + 1. Rounding absorbs float error in the
  // quotient: 0 to 20 in steps of 0.01 gives 2,001 points even if it comes out just below 2,000.
  const int n = static_cast<int>(std::lround((p.Rmax - p.Rmin) / p.Dr)) + 1;
  H::Allocate_PDF_Pattern(p, n);
  // Computed from the index, not by repeated addition, so rounding errors do not build up along
  // the grid.
  for (int i = 0; i < n; ++i) p.R[static_cast<std::size_t>(i)] = p.Rmin + static_cast<float>(i) * p.Dr;
  // Only the first pattern is calculated, however many the file has.
  m.Patt_Active.assign(static_cast<std::size_t>(m.N_Patt), false);
  m.Patt_Active[0] = true;
  m.Phase[0].Size = 40.0f;
  // 30 columns: 11 of pattern and phase, x y z of five atoms, B of four.
  using K = H::Fit_Kind;
  std::vector<H::Fit_Parameter> params;
  for (K k : {K::Scale, K::Qdamp, K::Qbroad, K::Fraction, K::Delta1, K::Delta2, K::Cell_A, K::Cell_B, K::Cell_C, K::Beta, K::Size})
    params.emplace_back(k, 0, 0);
  for (int a = 0; a < 5; ++a)
    for (K k : {K::Atom_X, K::Atom_Y, K::Atom_Z}) {
      params.emplace_back(k, 0, 0);
      params.back().Atom = a;
    }
  // Atom indices run up to 8, so the input file needs at least nine atoms.
  for (int a = 5; a < 9; ++a) {
    params.emplace_back(K::Atom_B, 0, 0);
    params.back().Atom = a;
  }
  for (auto& q : params) q.Base = H::Fit_Value(m, q);
  p.Qdamp = 0.02f;
  p.Qbroad = 0.01f;
  // cols starts empty in each pass, so filling it is part of the Jacobian's time. A null pointer
  // asks for G(r) alone.
  auto time = [&](const char* name, int threads, bool jac) {
    m.Threads = threads;
    std::vector<std::vector<float>> cols;
    const double c0 = platform::cpu_time();
    const auto w0 = std::chrono::steady_clock::now();
    H::Calculate_Gr(m, params, jac ? &cols : nullptr);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    // The last number on the line is N_Gauss as it stands in the model after the pass.
    std::printf("%s %d %.3f %.3f %lld\n", name, threads, wall, platform::cpu_time() - c0, m.N_Gauss);
  };
  time("plain", 1, false);
  time("jacobian", 1, true);
  if (many > 1) {
    time("plain", many, false);
    time("jacobian", many, true);
  }
  return 0;
}
