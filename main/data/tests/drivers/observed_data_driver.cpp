// observed_data_driver INS FILE [STE [NPATT]]: reads FILE as patterns 1 to
// NPATT (1 by default) with data format INS (FILE a list a,b,... gives
// pattern k the k-th file) and writes for each
// "npts thmin thmax step const_step var_scale tsamp numor", then "x y var"
// per point; screen lines go to stderr.  A refused file: its message and
// exit status 2.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "main/data/observed_data.h"

int main(int argc, char** argv) {
  if (argc < 3) return 1;
  Run_Model::Control_File_Model m;
  m.Dims.MaxPOINT = 70000;
  m.Screen = &std::cerr;  // warnings apart from the points
  m.Npatt = argc > 4 ? std::atoi(argv[4]) : 1;
  std::vector<std::string> files;
  for (std::string list = argv[2];;) {
    const auto c = list.find(',');
    files.push_back(list.substr(0, c));
    if (c == std::string::npos) break;
    list.erase(0, c + 1);
  }
  for (int k = 1; k <= m.Npatt; ++k) {
    auto& p = m.Pattern(k);
    const std::filesystem::path f(files[files.size() > 1 ? static_cast<std::size_t>(k - 1) % files.size() : 0]);
    p.Ins = std::atoi(argv[1]);
    p.Dat_Name = (f.parent_path() / f.stem()).string();
    p.Dat_Ext = f.extension().string();
    if (argc > 3) p.Ste = std::atoi(argv[3]);
  }
  for (int k = 1; k <= m.Npatt; ++k) {
    auto& p = m.Pattern(k);
    if (!Observed_Data::Read_Intensity_Data(m, k)) {
      std::printf("%s\n", m.Main_Error_Mess.c_str());
      return 2;
    }
    std::printf("%d %.7g %.7g %.7g %d %.7g %.7g %d\n", p.NPTS, p.Thmin, p.Thmax, p.Step, p.Const_Step, p.Var_Scale,
                p.TSAMP, p.Numor);
    for (int i = 0; i < p.NPTS; ++i) std::printf("%.7g %.7g %.7g\n", p.TXV[i], p.Y[i], p.VAR[i]);
  }
  return 0;
}
