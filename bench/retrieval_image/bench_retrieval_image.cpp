// The detector image and vertical integration of the 128-tube instrument on
// numors given as raw arrays: best CPU time of a few calls, the pattern
// written for compare.py.
//
// usage: bench_retrieval_image IN.bin OUT.bin REPEATS
// IN: int32 numors, int32 frames, then per numor frames x float32 angles,
// frames x float32 monitors, frames x 16384 float32 raw counts.
// OUT: int32 points, then float32 intensities and variances.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "platform/os.h"
#include "tools/yelbrick/yelbrick.h"

namespace ID = TELK_Instrument_Data;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: bench_retrieval_image IN.bin OUT.bin REPEATS\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t at = 0;
  auto i32 = [&] {
    std::int32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    at += 4;
    return v;
  };
  auto f32 = [&] {
    float v = 0;
    std::memcpy(&v, b.data() + at, 4);
    at += 4;
    return v;
  };
  const int nn = i32(), nf = i32();
  std::vector<ID::Powder_Numor_Type> list(static_cast<std::size_t>(nn));
  for (auto& n : list) {
    n.Num_Frames = nf;
    n.Per_Frame_Values.assign(4, nf, 0.0f);
    n.Counts.assign(128 * 128, nf, 0.0f);
    for (int f = 0; f < nf; ++f) n.Per_Frame_Values(3, f) = f32();
    for (int f = 0; f < nf; ++f) n.Per_Frame_Values(1, f) = f32();
    for (int f = 0; f < nf; ++f)
      for (int p = 0; p < 128 * 128; ++p) n.Counts(p, f) = f32();
  }
  std::ostringstream con;
  std::istringstream keys;
  TELK_Yelbrick::Retrieval_Run run(con, keys);
  run.opt.instrument = "bench";
  const std::vector<bool> active(static_cast<std::size_t>(nn), true), excl(128, false);
  TELK_Pattern_Files::Diffraction_Pattern pat;
  double best = 1e30;
  for (int r = 0; r < std::atoi(argv[3]); ++r) {
    const double t0 = platform::cpu_time();
    TELK_Yelbrick::Integrate_2D_Powder_Detector(run, list, nn, active, excl, pat);
    best = std::min(best, platform::cpu_time() - t0);
    if (ID::Err_Instrument_Data) {
      std::cerr << ID::Err_Instrument_Data_Mess << "\n";
      return 1;
    }
  }
  std::string o;
  const std::int32_t n = pat.npts;
  o.append(reinterpret_cast<const char*>(&n), 4);
  o.append(reinterpret_cast<const char*>(pat.y.data()), 4 * static_cast<std::size_t>(n));
  o.append(reinterpret_cast<const char*>(pat.sigma.data()), 4 * static_cast<std::size_t>(n));
  std::ofstream(argv[2], std::ios::binary) << o;
  std::printf("%.6f\n", best);
  return 0;
}
