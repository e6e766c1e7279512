// Reads a control file (argv[1]) and, with argv[2] "neutron", takes its
// phase as neutron scattering; computes the pattern on the file's own grid
// with the given profile code (argv[3]) and writes
//   P 2theta yc          for every point (yc without background)
//   R h k l 2theta H eta I   for every usable row.
// With argv[4], a file of "h k l F2" lines, the rows take those F2 values in
// place of the kernel's (as a profile-matching phase); rows not in the file
// get 0 and are listed as "M h k l".
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "main/cycle/profile_cw.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/reader/control_reader.h"
#include "main/reflections/reflection_lists.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  Run_Model::Control_File_Model m;
  std::ostringstream sink;
  m.Screen = &sink;
  m.Job_Code = "pattern";
  m.Pattern(1).Dat_Name = "pattern";
  fortran_io::open_unit(1, argv[1], fortran_io::UnitMode::Read);
  Pcr_Reader::Read_Control_File(m, 1);
  fortran_io::close_unit(1);
  auto& p = m.Pattern(1);
  p.NPTS = static_cast<int>((p.Thmax - p.Thmin) / p.Step + 1.5f);
  p.TXV.resize(static_cast<std::size_t>(p.NPTS));
  for (int i = 0; i < p.NPTS; ++i) p.TXV[static_cast<std::size_t>(i)] = p.Thmin + p.Step * static_cast<float>(i);
  p.Y.assign(p.TXV.size(), 10.0f), p.VAR.assign(p.TXV.size(), 10.0f), p.IWW.assign(p.TXV.size(), 1);
  p.Ymax = 1e9f;
  m.In_Pattern(1, 1).Npr_Phase = std::atoi(argv[3]);
  const bool neutron = std::string(argv[2]) == "neutron";
  Reflection_Lists::Generate_Reflections(m, 1, 20000, 1);
  // The multiplicity joins the row's factor as in the job's set-up.
  for (auto& row : m.Reflections[0].Rows) Run_Model::Fold_Multiplicity(row);
  Structure_Kernels::Set_Scattering_Coeffs(m, 1, 1, 3, neutron ? 1 : 0);
  if (m.Main_Error) {
    std::fprintf(stderr, "%s\n", m.Main_Error_Mess.c_str());
    return 1;
  }
  if (argc > 4) {
    std::map<std::array<int, 3>, float> given;
    std::ifstream in(argv[4]);
    std::array<int, 3> h{};
    float f2 = 0.0f;
    while (in >> h[0] >> h[1] >> h[2] >> f2) given[h] = f2;
    for (auto& row : m.Reflections[0].Rows) {
      const auto it = given.find(row.H);
      row.FF = it == given.end() ? 0.0f : it->second;
      if (it == given.end()) std::printf("M %d %d %d\n", row.H[0], row.H[1], row.H[2]);
    }
    m.Phase(1).Jbt = 2;
  }
  Profile_Cw::Pattern_Work w;
  std::vector<double> rj, vx;
  Profile_Cw::Profile_Pass_Cw(m, 1, 0, rj, vx, w);
  if (m.Main_Error) {
    std::fprintf(stderr, "%s\n", m.Main_Error_Mess.c_str());
    return 1;
  }
  for (int i = 0; i < p.NPTS; ++i)
    std::printf("P %.6f %.9g\n", p.TXV[static_cast<std::size_t>(i)], p.YC[static_cast<std::size_t>(i)]);
  const auto& rows = m.Reflections[0].Rows;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& s = w.Refl[r];
    if (!s.Usable) continue;
    std::printf("R %d %d %d %.6f %.7g %.7g %.9g\n", rows[r].H[0], rows[r].H[1], rows[r].H[2], s.Pos, s.H, s.Eta, s.I);
  }
  return 0;
}
