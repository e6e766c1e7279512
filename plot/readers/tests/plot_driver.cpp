// plot_driver FILE [CODE]: the points that cardomex-2006 takes from a data
// file (the format from its extension unless CODE is given), one "x y" line
// each, or "error MESSAGE".  plot_driver --preferences: the preferences file
// of the defaults.  plot_driver --pik FILE: what the peak-fit control file
// reader takes from FILE (range, wavelengths, globals, background, peaks).
#include <cstdio>
#include <string>

#include "platform/os.h"
#include "plot/readers/plot_pik.h"
#include "plot/shell/plot_state.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: plot_driver FILE [CODE]\n");
    return 2;
  }
  const std::string path = argv[1];
  if (path == "--preferences") {
    cardomex::Plot_State S;
    cardomex::init_configure(S);
    cardomex::Init_Environment_Preferences(S);
    cardomex::Init_Plot_Titles(S);
    std::fputs(cardomex::Preferences_File_Text(S).c_str(), stdout);
    return 0;
  }
  if (path == "--pik" && argc > 2) {
    cardomex::Peak_Fit_Parameters P;
    std::string why;
    if (!cardomex::Read_Pik_File(argv[2], P, why)) {
      std::printf("error %s\n", why.c_str());
      return 1;
    }
    std::printf("range %.9g %.9g\nlambda %.9g %.9g %.9g %d\nasym %.9g %.9g %d %d\n", P.Ang_init, P.Ang_fin,
                P.Lambda1, P.Lambda2, P.Ka_Ratio, P.Ka_Ratio_Flag, P.S_L, P.D_L, P.Asym_Flags[0], P.Asym_Flags[1]);
    std::printf("globals");
    for (int j = 0; j < 6; ++j) std::printf(" %.9g %d", P.Glb_Par[static_cast<std::size_t>(j)], P.Glb_Flags[static_cast<std::size_t>(j)]);
    std::printf("\n");
    for (int j = 0; j < P.Nbac; ++j)
      std::printf("background %.9g %.9g\n", P.Bac_Points[static_cast<std::size_t>(j)][0], P.Bac_Points[static_cast<std::size_t>(j)][1]);
    for (int k = 0; k < P.Npeak; ++k) {
      const auto& q = P.Fit_Peaks[static_cast<std::size_t>(k)];
      std::printf("peak %.9g %.9g %.9g %.9g\n", q.Position, q.Intensity, q.Shift_Sigma, q.Shift_Eta);
    }
    return 0;
  }
  const int code = argc > 2 ? std::stoi(argv[2]) : cardomex::Data_Format_Of_Extension(platform::file_extension(path));
  if (code < 1 || code > 13) {
    std::printf("error no format for %s\n", path.c_str());
    return 1;
  }
  cardomex::Diffraction_Pattern pat;
  std::string why;
  if (!cardomex::Read_Data_File(path, code, pat, why)) {
    std::printf("error %s\n", why.c_str());
    return 1;
  }
  std::printf("npts %d\n", pat.npts);
  for (int i = 0; i < pat.npts; ++i)
    std::printf("%.9g %.9g\n", pat.x[static_cast<std::size_t>(i)], pat.y[static_cast<std::size_t>(i)]);
  return 0;
}
