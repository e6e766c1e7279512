// cardomex_tof: cardomex's resolution-file reader and microstructure line
// fit without a window, for the reference scripts.
//   cardomex_tof linefit MWT < "x y sigma" lines: a b siga sigb chi2 ok
//   cardomex_tof irf IRESO FILE [BANK]: read_ok, the values read and the
//     report lines (messages on standard error)
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "plot-classic/fit/tof_fit.h"

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "linefit" && argc > 2) {
    std::vector<float> x, y, s;
    for (float a, b, e; std::cin >> a >> b >> e;) x.push_back(a), y.push_back(b), s.push_back(e);
    const auto f = cardomex::line_fit(x, y, s, {}, std::atoi(argv[2]));
    std::printf("%.9g %.9g %.9g %.9g %.9g %d\n", f.a, f.b, f.siga, f.sigb, f.chi2, f.ok ? 1 : 0);
    return 0;
  }
  if (what == "irf" && argc > 3) {
    cardomex::Cardomex c;
    c.command_file_mode = true;  // messages to standard error, no box
    cardomex::allocate_arrays(c);
    cardomex::init_param(c);
    auto& r = c.irf;
    r.IRESO = std::atoi(argv[2]);
    r.tof_data = r.IRESO == 5, r.twotheta_data = !r.tof_data;
    r.irf_file = argv[3];
    if (argc > 4) r.multi_bank = true, r.bank_number = std::atoi(argv[4]);
    r.read_ok = true;
    cardomex::read_irf_file(c, "no");
    const auto& d = c.dlg;
    std::printf("read_ok %d %d\n", r.read_ok ? 1 : 0, r.irf_loaded ? 1 : 0);
    std::printf("uvwxyz %g %g %g %g %g %g\n", d.irf_u, d.irf_v, d.irf_w, d.irf_x, d.irf_y, d.irf_z);
    std::printf("wave %g %g %g\n", r.wave1, r.wave2, r.wave_ratio);
    std::printf("tof %g %g %g %g %g %g %g %g\n", r.dtt1, r.irf_sigma[0], r.irf_sigma[1], r.irf_sigma[2],
                r.irf_alfbe[0], r.irf_alfbe[1], r.irf_alfbe[2], r.irf_alfbe[3]);
    std::printf("table %d\n", r.n_ireso_4);
    for (const auto& l : cardomex::irf_info_lines(c)) std::printf("| %s\n", l.c_str());
    return 0;
  }
  std::fprintf(stderr, "usage: cardomex_tof linefit MWT | irf IRESO FILE [BANK]\n");
  return 2;
}
