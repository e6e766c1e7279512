// Reference driver for the structure factor with derivatives of one X-ray
// phase.  Argument: a control file (phase 1, pattern 1).  Input on stdin:
// "h k l" per reflection.  Output: "atom label f' f''" per atom, then per
// reflection the Friedel-mean |F|^2, the single-reflection |F|^2 (|Irf| 4),
// A, B and the phase angle, summed over every operator of the phase.
#include <cstdio>
#include <sstream>
#include <string>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "main/cycle/structure_factor_derivatives.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/reader/control_reader.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string path = argv[1];
  Run_Model::Control_File_Model m;
  std::ostringstream screen;
  m.Screen = &screen;
  m.Job_Code = path.substr(0, path.rfind('.'));
  m.Pattern(1).Dat_Name = m.Job_Code;
  if (!fortran_io::open_unit(1, path, fortran_io::UnitMode::Read)) return 2;
  Pcr_Reader::Read_Control_File(m, 1);
  fortran_io::close_unit(1);
  if (TELK_String_Utilities::FindFMT_Status != 0) return 3;
  Structure_Kernels::Set_Scattering_Coeffs(m, 1, 1, 3, 0);
  if (m.Main_Error) return 3;
  const auto& ph = m.Phase(1);
  const auto& species = m.Scattering.Pattern[0].Species;
  for (int i = 1; i <= ph.Nat; ++i) {
    const int s = m.Scattering.Atom[0][static_cast<std::size_t>(i - 1)][0];
    const auto& sp = species[static_cast<std::size_t>(s - 1)];
    std::printf("atom %s %.9g %.9g\n", m.Atom(i).Atom_Lab.c_str(), sp.Dfp, sp.Dfpp);
  }
  const int ops = static_cast<int>(ph.SpG.SymOp.size());
  const auto& G = ph.Cell_Rec.GR;
  for (float h, k, l; std::scanf("%f %f %f", &h, &k, &l) == 3;) {
    const std::array<float, 3> v{h, k, l};
    float q = 0.0f;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) q += v[i] * G[i][j] * v[j];
    m.In_Pattern(1, 1).Irf = 0;
    const auto mean = Cycle_Structure_Factor::Structure_Factor_With_Derivatives(m, 1, -1, 1, ops, ph.Nat, 0, 0, v, q / 4);
    m.In_Pattern(1, 1).Irf = 4;
    const auto one = Cycle_Structure_Factor::Structure_Factor_With_Derivatives(m, 1, -1, 1, ops, ph.Nat, 0, 0, v, q / 4);
    std::printf("%.9g %.9g %.9g %.9g %.9g\n", mean.F2, one.F2, one.A, one.B, one.Phase);
  }
  return 0;
}
