// Fourier_Synthesis of quendal on given grids: wall times of five runs.
//   bench_fourier_synthesis FILE.inp NX NY NZ [NX NY NZ ...]
// The control file names the reflection file; prints "nx ny nz min median"
// (milliseconds) per grid
// and writes the map of the first grid to FILE_bench.raw for the check.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "viewers/density-engine/quendal.h"

int main(int argc, char** argv) {
  if (argc < 5 || (argc - 2) % 3 != 0) return 2;
  std::ostringstream listing;
  std::istringstream keyboard;
  Quendal::Engine_State E;
  E.Screen = &listing;
  E.Keyboard = &keyboard;
  Quendal::Init_Engine_State(E);
  E.ListingOpen = true;
  std::ifstream in(argv[1]);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  Quendal::Read_Map_Input(E, lines);
  if (!E.ErrorFlag) Quendal::Read_Reflections_And_Atoms(E);
  if (E.ErrorFlag) {
    std::cerr << E.Listing.str();
    return 1;
  }
  for (int g = 2; g + 2 < argc; g += 3) {
    std::vector<double> runs;
    for (int rep = 0; rep < 5; ++rep) {
      E.NX = std::atoi(argv[g]);
      E.NY = std::atoi(argv[g + 1]);
      E.NZ = std::atoi(argv[g + 2]);
      const auto t0 = std::chrono::steady_clock::now();
      Quendal::Fourier_Synthesis(E);
      const auto t1 = std::chrono::steady_clock::now();
      runs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(runs.begin(), runs.end());
    std::cout << E.NX << ' ' << E.NY << ' ' << E.NZ << ' ' << runs.front() << ' ' << runs[runs.size() / 2] << '\n';
    if (g == 2) {
      std::ofstream raw(std::string(argv[1]) + "_bench.raw", std::ios::binary);
      raw.write(reinterpret_cast<const char*>(E.Rho.v.data()), static_cast<std::streamsize>(E.Rho.v.size() * 4));
    }
  }
  return 0;
}
