// observed_data_driver INS FILE [STE]: reads FILE as pattern 1 with data
// format INS and writes "npts thmin thmax step const_step var_scale", then
// "x y var" per point; screen lines go to stderr.  A refused file: its
// message and exit status 2.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "main/data/observed_data.h"

int main(int argc, char** argv) {
  if (argc < 3) return 1;
  Run_Model::Control_File_Model m;
  m.Dims.MaxPOINT = 70000;
  m.Screen = &std::cerr;  // warnings apart from the points
  m.Npatt = 1;
  auto& p = m.Pattern(1);
  p.Ins = std::atoi(argv[1]);
  const std::filesystem::path f(argv[2]);
  p.Dat_Name = (f.parent_path() / f.stem()).string();
  p.Dat_Ext = f.extension().string();
  if (argc > 3) p.Ste = std::atoi(argv[3]);
  if (!Observed_Data::Read_Intensity_Data(m, 1)) {
    std::printf("%s\n", m.Main_Error_Mess.c_str());
    return 2;
  }
  std::printf("%d %.7g %.7g %.7g %d %.7g\n", p.NPTS, p.Thmin, p.Thmax, p.Step, p.Const_Step, p.Var_Scale);
  for (int i = 0; i < p.NPTS; ++i) std::printf("%.7g %.7g %.7g\n", p.TXV[i], p.Y[i], p.VAR[i]);
  return 0;
}
