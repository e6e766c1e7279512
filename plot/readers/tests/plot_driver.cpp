// plot_driver FILE [CODE]: the points that cardomex-2006 takes from a data
// file (the format from its extension unless CODE is given), one "x y" line
// each, or "error MESSAGE".  plot_driver --preferences: the preferences file
// of the defaults.
#include <cstdio>
#include <string>

#include "platform/os.h"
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
