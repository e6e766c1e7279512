// Times Sf_Nuclear over a list of reflections for a phase described by
// symmetry modes or by rigid bodies: one pass without derivatives, one with
// the derivatives of every amplitude, or of the origin and angles of every
// group (the positions are built once, as in a cycle).
//
//   bench_modes_rigid CONTROL_FILE [REPEAT] < reflections
//
// Input: "h k l" per reflection.  Output: "value_ns deriv_ns nref namp"
// (ns per pass, best of REPEAT), then F^2 of each reflection.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "main/kernels/modes_kernel.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/kernels/rigid_bodies.h"
#include "main/model/control_model.h"
#include "main/reader/control_reader.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: bench_modes_rigid CONTROL_FILE [REPEAT] < reflections\n";
    return 2;
  }
  const int repeat = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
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
  const bool rigid = !m.Main_Error && m.Phase_Count() >= 1 && Structure_Kernels::Rigid_Phase(m.Phase(1));
  if (m.Main_Error || m.Phase_Count() < 1 || !(rigid || Structure_Kernels::Mode_Phase(m.Phase(1)))) {
    std::cerr << argv[1] << ": not a mode or rigid-body phase " << m.Main_Error_Mess << '\n';
    return 1;
  }
  if (rigid && !Structure_Kernels::Set_Rigid_Body_Groups(m, 1)) {
    std::cerr << m.Main_Error_Mess << '\n';
    return 1;
  }
  Structure_Kernels::Set_Scattering_Coeffs(m, 1, 1, 0, 1);  // neutrons
  if (m.Main_Error) {
    std::cerr << m.Main_Error_Mess << '\n';
    return 1;
  }
  auto& ph = m.Phase(1);
  ph.Phase_Atoms_Refined = true;
  auto& sl = m.In_Pattern(1, 1).Slots;
  int namp = 0;
  if (rigid) {
    // Origin and angles of every group.
    for (int j = 1; j <= ph.Nat; ++j) {
      std::string prefix;
      int seq = 0;
      Structure_Kernels::Split_Label(m.Atom(j).Atom_Lab, 6, prefix, seq);
      if (seq != 1) continue;
      for (int s : {7, 8, 12, 13, 14, 15}) m.Atom(j).Slots.Num(s) = ++namp, m.Atom(j).Slots.Code(s) = 1.0f;
    }
  } else {
    namp = ph.Modes.N_Amp;
    for (int e = 1; e <= namp; ++e) sl.Num(97 + e) = e, sl.Code(97 + e) = 1.0f;
  }
  m.N_Refined = namp;
  Structure_Kernels::Ensure_Mode_Positions(m);
  Structure_Kernels::Ensure_Rigid_Bodies(m);
  std::vector<std::array<float, 3>> hkl;
  std::vector<float> s2;
  const auto& G = ph.Cell_Rec.GR;
  for (float h, k, l; std::cin >> h >> k >> l;) {
    const std::array<float, 3> v{h, k, l};
    float q = 0.0f;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) q += v[i] * G[i][j] * v[j];
    hkl.push_back(v), s2.push_back(q / 4.0f);
  }
  const std::size_t n = hkl.size();
  std::vector<float> F2(n), deriv(static_cast<std::size_t>(namp));
  auto pass = [&](bool with_derivatives) {
    double best = 1e300;
    for (int r = 0; r < repeat; ++r) {
      const auto t0 = std::chrono::steady_clock::now();
      for (std::size_t i = 0; i < n; ++i) {
        std::fill(deriv.begin(), deriv.end(), 0.0f);
        F2[i] = Structure_Kernels::Sf_Nuclear(m, 1, -1, 1, hkl[i], s2[i], false,
                                              with_derivatives ? std::span<float>(deriv) : std::span<float>())
                    .F2;
      }
      best = std::min(best, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
  };
  const double t_d = pass(true), t_v = pass(false);
  std::printf("%.0f %.0f %zu %d\n", t_v, t_d, n, namp);
  for (float f : F2) std::printf("%.7g\n", f);
  return 0;
}
