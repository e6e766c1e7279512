// The powder-pattern calculator's two hot steps, timed:
//   bench_powder_calculator CIF OUTDIR
// 1. structure factors of SrTiO3 5 x 5 x 5, distortion 0.1 A, neutrons,
//    lambda 1.56, 1-140 degrees (625 atoms, 29,542 reflections), with 1
//    thread and with the calculator's threads; the atoms and reflections go
//    to OUTDIR for compare.py (cctbx and pymatgen on the same job);
// 2. the profile of the unit cell (2,781 points).
// Prints "name seconds" lines.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "lib/refinement/structure_factors/structure_factors.h"
#include "tools/dremlin/dremlin_core.h"

namespace {

double seconds_of(const std::function<void()>& f, int repeat) {
  f();  // warm
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < repeat; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / repeat;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: bench_powder_calculator CIF OUTDIR\n";
    return 2;
  }
  const std::string out = argv[2];
  Dremlin::Program_State S;
  Dremlin::Set_Defaults(S);
  S.file_name = argv[1];
  Dremlin::Read_Input_File(S);
  if (S.status != 0) return 1;
  Dremlin::Keep_Dialog_Fields(S.atoms);
  S.code = out + "/bench";
  S.output_file = out + "/bench_dremlin.dat";
  // The unit cell: the profile alone.
  Dremlin::Calculate_Pattern(S);
  if (S.status != 0) return 1;
  const double profile = seconds_of([&] { Dremlin::Calc_Profile(S.conditions, S.reflections, S.pattern); }, 200);
  std::printf("profile_unit_cell %.6g points %d reflections %d\n", profile, S.pattern.npts, S.reflections.NRef);
  // The supercell.
  S.supercell_flag = true;
  S.supercell = {5, 5, 5};
  S.random_distortion = 0.1f;
  S.seed = 2026;
  Dremlin::Calculate_Pattern(S);
  if (S.status != 0) return 1;
  S.threads = 1;
  const double single = seconds_of([&] { Dremlin::Fill_Structure_Factors(S); }, 1);
  std::printf("structure_factors_one_thread %.6g\n", single);
  S.threads = 0;
  const double threads = seconds_of([&] { Dremlin::Fill_Structure_Factors(S); }, 3);
  std::printf("structure_factors_threads %.6g atoms %d reflections %d\n", threads, S.working_atoms.Natoms,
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
