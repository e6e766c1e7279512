// detector_driver OPTION NUMOR...: the numors read as the detector window
// reads them, for the instrument of option OPTION of its list; then, for
// each line "a b f" of standard input, "a b f h k l" of pixel (a, b) of
// frame f of the first numor and the read-out of the status bar there.
// detector_driver --grid OPTION NUMOR VIEW: the reciprocal-space grid of
// the numor (its report, then "axis n values..." and the grid values).
#include <cstdio>
#include <iostream>
#include <string>

#include "lib/maths/strings/text_helpers.h"
#include "plot/detector/plot_detector.h"

int main(int argc, char** argv) {
  using namespace cardomex;
  const bool grid = argc > 1 && std::string(argv[1]) == "--grid";
  const int first = grid ? 2 : 1;
  if (argc < first + 2) {
    std::fprintf(stderr, "usage: detector_driver [--grid] OPTION NUMOR...\n");
    return 2;
  }
  auto& D = Detector();
  Set_Instrument_Option(std::stoi(argv[first]));
  Allocate_Detector_Image();
  for (int a = first + 1; a < argc - (grid ? 1 : 0); ++a) {
    SXTAL_Numor_Type n;
    TELK_Instrument_Data::Read_SXTAL_Numor(argv[a], text::strip(D.Instrument_Name), n);
    if (TELK_Instrument_Data::Err_Instrument_Data) {
      std::printf("error %s\n", TELK_Instrument_Data::Err_Instrument_Data_Mess.c_str());
      return 1;
    }
    D.Numor_List.push_back(n);
  }
  D.N_Numors = static_cast<int>(D.Numor_List.size());
  D.Current_Numor = 1;
  Set_Numor_Orientation(D.Numor_List.front());
  if (grid) {
    const std::string view = argv[argc - 1];
    D.L_View = view == "L", D.K_View = view == "K", D.H_View = view == "H";
    Build_Reciprocal_Grid(std::cout);
    auto axis = [](const char* name, const std::vector<float>& v) {
      std::printf("%s %zu", name, v.size());
      for (float x : v) std::printf(" %.9g", x);
      std::printf("\n");
    };
    axis("H", D.Grid_H), axis("K", D.Grid_K), axis("L", D.Grid_L);
    std::printf("grid %zu\n", D.Rlu_Grid.size());
    for (float v : D.Rlu_Grid) std::printf("%.9g\n", v);
    return 0;
  }
  Build_Frame_Image();
  int a = 0, b = 0, f = 0;
  while (std::cin >> a >> b >> f) {
    std::array<float, 3> hkl{};
    D.Current_Frame = f;
    Build_Frame_Image();
    D.Zone_Plot = D.Zone_Full;
    const bool ok = Pixel_Hkl(a, b, f, D.Numor_List.front(), hkl);
    Detector_Readout(static_cast<float>(a), static_cast<float>(b));
    std::printf("%d %d %d %s %.9g %.9g %.9g|%s|%s\n", a, b, f, ok ? "ok" : "off", hkl[0], hkl[1], hkl[2],
                D.Status[0].c_str(), D.Status[1].c_str());
  }
  return 0;
}
