// Reads a pattern file with a format word and prints what was read, for the
// reference tests:
//   pattern_driver read FILE WORD            the pattern read (sigma as standard deviations)
//   pattern_driver write IN WORD KIND OUT    read, then written as free, fl2 or xysigma
//   pattern_driver average FILE1 FILE2 M     Add_Diffraction_Patterns of two XYSigma files
//   pattern_driver background FILE P W       Calc_Background_Points of an XYSigma file
// The first line is "npts ERR message"; then one line per point: x y sigma
// (or x background) in full single precision.
#include <cstdio>
#include <string>
#include <vector>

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
  if (cmd == "average" && argc >= 5) {
    std::vector<PF::Diffraction_Pattern> v(2);
    PF::Read_Pattern(argv[2], v[0], std::string("XYSIGMA"));
    PF::Read_Pattern(argv[3], v[1], std::string("XYSIGMA"));
    bool act[2] = {true, true};
    PF::Diffraction_Pattern n;
    PF::Add_Diffraction_Patterns(v, 2, act, n, std::stof(argv[4]));
    std::printf("%d %d %s\n", n.npts, PF::ERR_Patt ? 1 : 0, PF::ERR_Patt_Mess.c_str());
    for (int i = 0; i < n.npts; ++i) std::printf("%.9g %.9g %.9g %d\n", n.x[i], n.y[i], n.sigma[i], n.contributions[i]);
    return 0;
  }
  if (cmd == "background" && argc >= 5) {
    PF::Diffraction_Pattern q;
    PF::Read_Pattern(argv[2], q, std::string("XYSIGMA"));
    PF::Calc_Background_Points(q, std::stoi(argv[3]), std::stoi(argv[4]));
    std::printf("%d %d %s\n", q.npts, PF::ERR_Patt ? 1 : 0, PF::ERR_Patt_Mess.c_str());
    for (int i = 0; i < q.npts; ++i) std::printf("%.9g %.9g\n", q.x[i], q.background[i]);
    return 0;
  }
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
