// final_outputs_driver DIR LAYOUT: the final output of a synthetic pattern
// (cubic cell a = 4 A, Cu K-alpha1, reflections 100, 110, 111 and 200 with
// isolated Gaussian peaks, one excluded region) written into DIR: the
// listing synth.out, the summary synth.sum, the profile file synth.prf in
// LAYOUT (3 or -3) and the data synth.dat (x, y, sigma, background).
// final_outputs_driver correlations: reads n and an n x n inverse matrix
// from standard input and writes the correlation lines of the listing.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "lib/maths/strings/fortran_io.h"
#include "main/job/job.h"
#include "main/outputs/final_outputs.h"
#include "main/outputs/listing_reports.h"
#include "main/outputs/tests/synthetic_pattern.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "correlations") {
    Final_Outputs::Refined_Parameters p;
    int n = 0;
    std::cin >> n;
    for (int k = 1; k <= n; ++k) {
      p.Names.push_back("Par_" + std::to_string(k));
      p.Values.push_back(0.0), p.Sigmas.push_back(0.0), p.Shifts.push_back(0.0);
    }
    p.Inverse.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (auto& v : p.Inverse) std::cin >> v;
    for (const auto& l : Final_Outputs::Matrix_And_Correlation_Lines(p, 1)) std::cout << l << '\n';
    return 0;
  }
  if (argc < 3) {
    std::cerr << "usage: final_outputs_driver DIR LAYOUT\n";
    return 2;
  }
  std::filesystem::current_path(argv[1]);
  const int layout = std::atoi(argv[2]);
  const float lambda = 1.5406f, a = 4.0f;
  const std::vector<std::array<int, 3>> hkl{{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}};
  std::vector<float> pos, d;
  for (const auto& h : hkl) {
    const float dk = a / std::sqrt(static_cast<float>(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]));
    d.push_back(dk);
    pos.push_back(2.0f * std::asin(lambda / (2.0f * dk)) * 57.29578f);
  }
  synthetic::Synthetic s(pos, {}, d, hkl);
  auto& m = s.m;
  auto& p = m.Pattern(1);
  p.Prf = layout;
  p.Lambda = {lambda, lambda};
  p.Nex = 1, p.Excl_Low = {26.0f}, p.Excl_High = {27.0f};
  m.Title = "Synthetic pattern";
  m.Phase(1).SpG_Symbol = "P m -3 m";
  m.Phase(1).Cell_Rec.Cell_Len = {a, a, a};
  m.Phase(1).Cell_Rec.Cell_Ang = {90.0f, 90.0f, 90.0f};
  m.Phase(1).Cell_Rec.Cell_Vol = a * a * a;
  std::ofstream dat("synth.dat");
  for (int i = 0; i < p.NPTS; ++i)
    dat << fortran_io::write_F(p.TXV[static_cast<std::size_t>(i)], 12, 4) << ' ' << p.Y[static_cast<std::size_t>(i)] << ' '
        << std::sqrt(p.VAR[static_cast<std::size_t>(i)]) << ' ' << p.BK[static_cast<std::size_t>(i)] << '\n';
  dat.close();
  std::ostringstream screen;
  m.Screen = &screen;
  Refinement_Job::Job job;
  job.Screen = &screen;
  if (!fortran_io::open_unit(7, "synth.out", fortran_io::UnitMode::Write) ||
      !fortran_io::open_unit(8, "synth.sum", fortran_io::UnitMode::Write))
    return 1;
  Final_Outputs::Cycle_Results in;
  in.Work = &s.work;
  Final_Outputs::Write_Final_Results(m, job, in);
  fortran_io::close_unit(7);
  fortran_io::close_unit(8);
  std::cout << screen.str();
  return m.Main_Error ? 1 : 0;
}
