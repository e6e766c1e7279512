// Times Sf_Nuclear over a list of reflections with every atom of a phase
// anisotropic and every atom parameter refined (x, y, z, B, occupancy and
// the six betas), as one pass of the least-squares cycle does.
//
//   bench_aniso_kernel CONTROL_FILE [REPEAT] < reflections
//
// Input: the betas of each atom ("atom b11 b22 b33 b12 b13 b23", one line an
// atom, Biso set to 0), a line "end", then "h k l w" for every reflection.
// Output: "time nref nparam" (ns per pass over the list, best of REPEAT
// passes), then F^2 of each reflection, then sum over the reflections of
// w dF^2/dp for every parameter p in order (atom by atom: x y z B occ b11 b22
// b33 b12 b13 b23).  The program's own F^2 cache is not used.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/model/control_model.h"
#include "main/reader/control_reader.h"

namespace {

constexpr std::array<int, 11> Slots{1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: bench_aniso_kernel CONTROL_FILE [REPEAT] < reflections\n";
    return 2;
  }
  const int repeat = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  Run_Model::Control_File_Model m;
  std::ostringstream screen;
  m.Screen = &screen;
  std::string code = argv[1];
  if (code.size() > 4 && code.substr(code.size() - 4) == ".pcr") code.resize(code.size() - 4);
  m.Job_Code = code;
  m.Pattern(1).Dat_Name = code;
  std::string why;
  if (!fortran_io::open_unit(1, argv[1], fortran_io::UnitMode::Read, &why)) {
    std::cerr << argv[1] << ": " << why << '\n';
    return 1;
  }
  Pcr_Reader::Read_Control_File(m, 1);
  fortran_io::close_unit(1);
  if (m.Main_Error || m.Phase_Count() < 1) {
    std::cerr << argv[1] << ": " << m.Main_Error_Mess << '\n';
    return 1;
  }
  Structure_Kernels::Set_Scattering_Coeffs(m, 1, 1, 0, 1);  // neutrons
  if (m.Main_Error) {
    std::cerr << m.Main_Error_Mess << '\n';
    return 1;
  }
  auto& ph = m.Phase(1);
  ph.Phase_Atoms_Refined = true;
  const int nat = ph.Nat, off = m.Atom_Offset(1);
  int num = 0;
  std::string line;
  for (int i = 1; i <= nat; ++i) {
    auto& a = m.Atom(off + i);
    a.N_type = 2;
    a.Slots.Par(4) = 0.0f;
    if (!std::getline(std::cin, line)) return 1;
    std::istringstream in(line);
    std::string label;
    in >> label;
    for (int j = 0; j < 6; ++j) in >> a.Slots.Par(13 + j);
    for (int s : Slots) a.Slots.Num(s) = ++num, a.Slots.Code(s) = 1.0f;
  }
  m.N_Refined = num;
  std::getline(std::cin, line);  // "end"
  std::vector<std::array<float, 3>> hkl;
  std::vector<float> w, s2;
  const auto& G = ph.Cell_Rec.GR;
  for (float h, k, l, wt; std::cin >> h >> k >> l >> wt;) {
    hkl.push_back({h, k, l});
    w.push_back(wt);
    const std::array<float, 3> v{h, k, l};
    float q = 0.0f;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) q += v[i] * G[i][j] * v[j];
    s2.push_back(q / 4.0f);
  }
  const std::size_t n = hkl.size();
  std::vector<float> deriv(static_cast<std::size_t>(num)), F2(n);
  std::vector<double> grad(static_cast<std::size_t>(num));
  double best = 1e300;
  for (int r = 0; r < repeat; ++r) {
    std::fill(grad.begin(), grad.end(), 0.0);
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < n; ++i) {
      std::fill(deriv.begin(), deriv.end(), 0.0f);
      F2[i] = Structure_Kernels::Sf_Nuclear(m, 1, -1, 1, hkl[i], s2[i], false, deriv).F2;
      for (int p = 0; p < num; ++p) grad[static_cast<std::size_t>(p)] += w[i] * deriv[static_cast<std::size_t>(p)];
    }
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count());
  }
  if (m.Main_Error) {
    std::cerr << m.Main_Error_Mess << '\n';
    return 1;
  }
  std::printf("%.0f %zu %d\n", best, n, num);
  for (float f : F2) std::printf("%.7g\n", f);
  for (double g : grad) std::printf("%.9g\n", g);
  return 0;
}
