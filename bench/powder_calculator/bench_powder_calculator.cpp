// The powder-pattern calculator's hot steps, timed on one thread:
//   bench_powder_calculator CIF OUTDIR [supercell]
// 1. the whole calculation from the CIF (read, reflections, structure
//    factors, profile, files), neutrons, lambda 1.56, 1-140 degrees in steps
//    of 0.05; the pattern goes to OUTDIR/pattern.xy for compare.py;
// 2. with "supercell": the structure factors of the 5 x 5 x 5 supercell,
//    distortion 0.1 A (625 atoms of SrTiO3, 29,542 reflections); the atoms
//    and reflections go to OUTDIR for compare.py (cctbx on the same job).
// Prints "name seconds" lines: the shortest of the repeated runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <iostream>

#include "lib/refinement/structure_factors/structure_factors.h"
#include "tools/dremlin/dremlin_core.h"

namespace {

// The shortest of `repeat` timed runs after a warm one, as the references
// are timed.
double seconds_of(const std::function<void()>& f, int repeat) {
  f();  // warm
  double best = 1e300;
  for (int i = 0; i < repeat; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: bench_powder_calculator CIF OUTDIR [supercell]\n";
    return 2;
  }
  const std::string out = argv[2];
  const bool supercell = argc > 3 && std::string(argv[3]) == "supercell";
  Dremlin::Program_State S;
  auto whole_run = [&] {
    S = Dremlin::Program_State{};
    Dremlin::Set_Defaults(S);
    S.file_name = argv[1];
    Dremlin::Read_Input_File(S);
    if (S.status != 0) return;
    Dremlin::Keep_Dialog_Fields(S.atoms);
    S.code = out + "/bench";
    S.output_file = out + "/bench_dremlin.dat";
    S.threads = 1;
    Dremlin::Calculate_Pattern(S);
  };
  const double whole = seconds_of(whole_run, 20);
  if (S.status != 0) return 1;
  std::printf("pattern_one_thread %.6g points %d reflections %d\n", whole, S.pattern.npts, S.reflections.NRef);
  {
    std::ofstream xy(out + "/pattern.xy");
    xy.precision(9);
    for (int i = 0; i < S.pattern.npts; ++i) xy << S.pattern.x[i] << ' ' << S.pattern.y[i] << '\n';
  }
  if (!supercell) return 0;
  S.supercell_flag = true;
  S.supercell = {5, 5, 5};
  S.random_distortion = 0.1f;
  S.seed = 2026;
  Dremlin::Calculate_Pattern(S);
  if (S.status != 0) return 1;
  S.threads = 1;
  const double single = seconds_of([&] { Dremlin::Fill_Structure_Factors(S); }, 3);
  std::printf("structure_factors_one_thread %.6g atoms %d reflections %d\n", single, S.working_atoms.Natoms,
              S.reflections.NRef);
  std::ofstream a(out + "/bench.atoms"), h(out + "/bench.hkl");
  a.precision(9);
  h.precision(9);
  for (int i = 0; i < S.working_atoms.Natoms; ++i) {
    const auto& t = S.working_atoms.Atoms[i];
    a << t.Label << ' ' << t.Chem_Symbol << ' ' << t.Coord[0] << ' ' << t.Coord[1] << ' ' << t.Coord[2] << ' ' << t.Occ
      << ' ' << t.Biso << '\n';
  }
  for (int i = 0; i < S.reflections.NRef; ++i) {
    const auto& r = S.reflections.Ref[i];
    h << r.H[0] << ' ' << r.H[1] << ' ' << r.H[2] << ' ' << r.Mult << ' ' << r.S << ' ' << r.Fc * r.Fc << '\n';
  }
  std::printf("cell %.6g %.6g %.6g\n", S.supercell_cell.Cell_Len[0], S.supercell_cell.Cell_Len[1], S.supercell_cell.Cell_Len[2]);
  return 0;
}
