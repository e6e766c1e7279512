// hklgen_driver XSPACE LAMBDA_OR_DTT1 DTT2 XMIN XMAX GROUP a b c alpha beta gamma:
// the reflection marks that HKL Gen makes for the plot window XMIN..XMAX,
// one "position label" line each, or "error MESSAGE".
#include <cstdio>
#include <string>

#include "plot/calc/plot_ops.h"

int main(int argc, char** argv) {
  if (argc != 13) {
    std::fprintf(stderr, "usage: hklgen_driver XSPACE L DTT2 XMIN XMAX GROUP a b c alpha beta gamma\n");
    return 2;
  }
  cardomex::Plot_State S;
  cardomex::Diffraction_Pattern p;
  const std::string xs = argv[1];
  p.scat_var = xs;
  p.wavelengths[0] = std::stof(argv[2]);
  p.wavelengths[1] = std::stof(argv[3]);
  p.npts = 2;
  p.x = {std::stof(argv[4]), std::stof(argv[5])};
  p.y = {1, 2};
  cardomex::PRF_Reflections r;
  r.Kind = "DATA";
  S.ProfilePat.push_back(p);
  S.ProfilePRF.push_back(r);
  S.nperfiles = 1;
  S.set_shown_view({p.x[0], p.x[1], 0, 1});
  S.Ops.Hkl_Spg = argv[6];
  for (int k = 0; k < 6; ++k) S.Ops.Hkl_Cell[static_cast<std::size_t>(k)] = std::stof(argv[7 + k]);
  int status = 0;
  std::string message;
  cardomex::Generate_HKL_From_Cell(S, status, message);
  if (status != 0) {
    std::printf("error %s\n", message.c_str());
    return 1;
  }
  for (const auto& h : S.Ops.HklGen_List) std::printf("%.7g %s\n", h.position, h.label.c_str());
  return 0;
}
