// Reads a pattern file with a format word and prints what was read, for the
// reference tests:  pattern_driver read FILE WORD  |  write KIND IN WORD OUT
// The first line is "npts ERR message"; then one line per point: x y sigma
// (standard deviations) in full single precision.
#include <cstdio>
#include <string>

#include "lib/io/pattern_files/pattern_files.h"

namespace PF = TELK_Pattern_Files;

static int dump(const PF::Diffraction_Pattern& p) {
  std::printf("%d %d %s\n", p.npts, PF::ERR_Patt ? 1 : 0, PF::ERR_Patt_Mess.c_str());
  for (int i = 0; i < p.npts; ++i) std::printf("%.9g %.9g %.9g\n", p.x[i], p.y[i], p.sigma[i]);
  return PF::ERR_Patt ? 1 : 0;
}

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string cmd = argv[1];
  PF::Diffraction_Pattern p;
  PF::Read_Pattern(argv[2], p, std::string(argv[3]), nullptr, true);
  if (cmd == "read") return dump(p);
  if (cmd == "write" && argc >= 6 && !PF::ERR_Patt) {
    const std::string kind = argv[4];
    for (auto& s : p.sigma) s *= s;
    p.sigma_is_variance = true;
    if (kind == "free") PF::Write_Pattern_Free(argv[5], p);
    else if (kind == "fl2") PF::Write_Pattern_FL2(argv[5], p, nullptr, std::nullopt, std::nullopt, true);
    else PF::Write_Pattern_XYSigma(argv[5], p);
    return PF::ERR_Patt ? 1 : 0;
  }
  return 2;
}
