/*
 * Prints the real and imaginary moment components of a phase, one line per atom, and returns the
 * same numbers as records. The values come from the conversion the kernels use, so the listing
 * agrees with the calculation. Only the records carry deviations, worked out from the refined
 * modulus and angles.
 */
#include "main/outputs/moment_components.h"

#include <cmath>
#include <string>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/kernels/magnetic_kernels.h"

namespace Final_Outputs {

std::vector<Moment_Components> Write_Moment_Fourier_Components(const Run_Model::Control_File_Model& m, int ph,
                                                               std::ostream& out) {
  namespace fio = fortran_io;
  const auto& phase = m.Phase(ph);
  // The same conversion as the kernels: components along the unit axis vectors.
  const Structure_Kernels::Moment_Record mom = Structure_Kernels::Convert_Moments(m, ph);
  // The deviation of slot k is the size of its code times the SVALX entry of its refined number:
  // code -0.5 with 0.02 gives 0.01. A number outside 1..N_Refined or past the end of SVALX gives
  // 0.
  auto sigma = [&](const Run_Model::Slot_Table& s, int k) -> float {
    const int num = s.Num(k);
    if (num < 1 || num > m.N_Refined || static_cast<std::size_t>(num) >= m.Arrays.SVALX.size()) return 0.0f;
    return std::fabs(s.Code(k)) * static_cast<float>(m.Arrays.SVALX[static_cast<std::size_t>(num)]);
  };
  out << "\n => Crystallographic components of Fourier Coefficients of Magnetic Moments\n\n"
      << "    Atom        Rx        Ry        Rz        Ix        Iy        Iz    Phase(mod 2pi)\n\n";
  std::vector<Moment_Components> rows;
  const int off = m.Atom_Offset(ph);
  for (int j = 1; j <= phase.Nat && static_cast<std::size_t>(j - 1) < mom.Atom.size(); ++j) {
    const auto& at = m.Atom(off + j);
    const auto& s = at.Slots;
    const auto& q = mom.Atom[static_cast<std::size_t>(j - 1)];
    Moment_Components c;
    c.Atom = j, c.R = q.R, c.I = q.I;
    out << "     " << text::fit(at.Atom_Lab, 6);
    for (float v : q.R) out << fio::write_F(v, 10, 4);
    for (float v : q.I) out << fio::write_F(v, 10, 4);
    out << fio::write_F(s.Par(12), 10, 4) << '\n';
    // An atom that is not kept still gets its record, with Sigma_R left at zero, so record j-1
    // stays that of atom j.
    c.Kept = at.N_type == 1 || (at.N_type == 3 && (phase.Jbt == -1 || phase.Jbt == -10));
    if (c.Kept) {
      // dR/dM is the unit vector; the angle derivatives are per degree.
      const float sm = sigma(s, 6), sp = sigma(s, 7), st = sigma(s, 8);
      // The three contributions add in quadrature, without correlation terms: 0.03, 0.04 and 0
      // give 0.05.
      for (int i = 0; i < 3; ++i) {
        const float a = q.R_Unit[i] * sm, b = q.dAngle[0][i] * sp, d = q.dAngle[1][i] * st;
        c.Sigma_R[i] = std::sqrt(a * a + b * b + d * d);
      }
    }
    rows.push_back(c);
  }
  return rows;
}

}  // namespace Final_Outputs
