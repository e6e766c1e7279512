// Reads a control file, builds pattern 1's reflection rows of phase 1 and
// their nuclear F^2, and prints what the reference script rebuilds:
//   CELL a b c alpha beta gamma / SG symbol / LAMBDA l1 l2 / LIMITS smin smax
//   / WIDTH U V W X Y / POL cthm / ATOM label x y z biso occ f' f'' Z
//   / ROW h k l t mult pos fwhm lp F2_mean F2_single A B
#include <cstdio>
#include <iostream>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/reader/control_reader.h"
#include "main/reflections/reflection_lists.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string path = argv[1];
  Run_Model::Control_File_Model m;
  std::ostringstream sink;
  m.Screen = &sink;
  m.Job_Code = path.substr(0, path.rfind('.'));
  m.Pattern(1).Dat_Name = m.Job_Code;
  if (!fortran_io::open_unit(1, path, fortran_io::UnitMode::Read)) return 3;
  Pcr_Reader::Read_Control_File(m, 1);
  fortran_io::close_unit(1);
  Reflection_Lists::Generate_Reflections(m, 1, 20000, 1);
  if (m.Main_Error) {
    std::cerr << m.Main_Error_Mess << '\n';
    return 4;
  }
  const auto& ph = m.Phase(1);
  const auto& p = m.Pattern(1);
  const int radiation = std::abs(m.In_Pattern(1, 1).Jtyp);
  Structure_Kernels::Set_Scattering_Coeffs(m, 1, 1, 3, radiation);
  if (m.Main_Error) {
    std::cerr << m.Main_Error_Mess << '\n';
    return 5;
  }
  const auto& c = ph.Cell_Rec;
  std::printf("CELL %.6f %.6f %.6f %.6f %.6f %.6f\n", c.Cell_Len[0], c.Cell_Len[1], c.Cell_Len[2], c.Cell_Ang[0],
              c.Cell_Ang[1], c.Cell_Ang[2]);
  std::printf("SG %s\n", ph.SpG_Symbol.c_str());
  std::printf("LAMBDA %.6f %.6f\nRANGE %.4f %.4f\nRADIATION %d\n", p.Lambda[0], p.Lambda[1], p.Thmin, p.Thmax, radiation);
  const auto& s = m.In_Pattern(1, 1).Slots;
  std::printf("WIDTH %g %g %g %g %g\nPOL %g\n", s.Par(3), s.Par(4), s.Par(5), s.Par(15), s.Par(16), p.Cthm);
  const auto& tab = m.Scattering.Pattern[0];
  for (int i = 1; i <= ph.Nat; ++i) {
    const auto& a = m.Atom(i);
    const int sp = m.Scattering.Atom[0][static_cast<std::size_t>(i - 1)][0];
    const auto& f = tab.Species[static_cast<std::size_t>(sp - 1)];
    std::printf("ATOM %s %s %.6f %.6f %.6f %.6f %.6f %.5f %.5f\n", a.Atom_Lab.c_str(), f.Spe_Symb.c_str(),
                a.Slots.Par(1), a.Slots.Par(2), a.Slots.Par(3), a.Slots.Par(4), a.Slots.Par(5), f.Dfp, f.Dfpp);
  }
  auto& rows = m.Reflections[0].Rows;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& w = rows[r];
    const float s2 = w.REFS[3] / (p.Lambda[static_cast<std::size_t>(w.Component - 1)] * p.Lambda[static_cast<std::size_t>(w.Component - 1)]);
    const auto mean = Structure_Kernels::Sf_Nuclear(m, 1, static_cast<int>(r), 1, w.H_Eff, s2, true);
    const auto one = Structure_Kernels::Sf_Nuclear(m, 1, static_cast<int>(r), 1, w.H_Eff, s2, false);
    std::printf("ROW %d %d %d %d %d %.5f %.6f %.6g %.6g %.6g %.6g %.6g\n", w.H[0], w.H[1], w.H[2], w.Component, w.MLT,
                w.REFS[1], w.REFS[0], w.REFS[2], mean.F2, one.F2, one.A, one.B);
  }
  return 0;
}
