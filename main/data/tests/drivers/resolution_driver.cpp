// resolution_driver FILE RES UNI: reads FILE as the resolution file of a
// one-pattern job, then for each stdin line "s p2 p3 p4 w" (or "d" with
// UNI 1) writes "GGI CCI SL_I DL_I ALFI BETI".
#include <cstdio>
#include <cstdlib>

#include "main/data/resolution.h"

int main(int argc, char** argv) {
  if (argc < 4) return 1;
  Run_Model::Control_File_Model m;
  m.Npatt = 1;
  auto& p = m.Pattern(1);
  p.Irf_Name = argv[1];
  p.Res = std::atoi(argv[2]);
  p.Uni = std::atoi(argv[3]);
  if (!Instrument_Resolution_Files::Read_Instrument_Resolution(m, 1)) {
    std::printf("%s\n", m.Main_Error_Mess.c_str());
    return 2;
  }
  float s = 0, p2 = 0, p3 = 0, p4 = 0;
  int w = 1;
  while (true) {
    Instrument_Resolution_Files::Resolution_Terms t;
    if (p.Uni == 1) {
      if (std::scanf("%f", &s) != 1) break;
      t = Instrument_Resolution_Files::Interpolate_Tof_Resolution(p, s);
    } else {
      if (std::scanf("%f %f %f %f %d", &s, &p2, &p3, &p4, &w) != 5) break;
      t = Instrument_Resolution_Files::Resolution_Table_Widths(p, w, s, p2, p3, p4);
    }
    std::printf("%.9g %.9g %.9g %.9g %.9g %.9g\n", t.GGI, t.CCI, t.SL_I, t.DL_I, t.ALFI, t.BETI);
  }
  return 0;
}
