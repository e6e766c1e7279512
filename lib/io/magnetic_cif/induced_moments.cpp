// Moments induced by an applied field.
#include "lib/io/magnetic_cif/induced_moments.h"

#include <algorithm>
#include <ostream>

#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/symmetry/magnetic/magnetic_symmetry.h"

namespace TELK_Magnetic_Symmetry {

namespace fio = fortran_io;

// Turns a field strength and direction into a field vector, then gives each listed atom the moment
// its susceptibility tensor yields in that field. The error state is reset first, and a rejected
// direction returns before an atom is touched. The site constraints are applied to Chi before the
// product is formed, so the moment follows from the constrained tensor.
void Set_Induced_Moments(const TELK_Crystal_Metrics::Cell_Type& Cell,
                         const TELK_Crystallographic_Symmetry::Space_Group_Type& SpG, float H,
                         const TELK_Atoms::Vec3& Dir, TELK_Atoms::MAtom_List_Type& Atm, std::ostream* Lun) {
  Init_Err_MagSym();
  const float len = TELK_Math_3D::Veclength(Cell.Cr_Orth_cel, Dir);
  // The negated test also rejects a NaN length, before the division by len below.
  if (!(len > 0.0f)) {
    Err_MagSym = true;
    Err_MagSym_Mess = "Set_Induced_Moments: the direction of the applied field has zero length";
    return;
  }
  const TELK_Atoms::Vec3 hv{H * Dir[0] / len, H * Dir[1] / len, H * Dir[2] / len};
  if (Lun) {
    std::string line = " => Applied Magnetic Field: ";
    for (float v : hv) fio::append_F(line, v, 8, 4);
    *Lun << line << '\n';
  }
  // Codes and multipliers are handed on from atom to atom, as is the counter.
  TELK_Atoms::ITensor6 codes{1, 2, 3, 4, 5, 6};
  TELK_Atoms::Tensor6 mult{1, 1, 1, 1, 1, 1};
  int next_code = 1;
  const int n = std::min<int>(Atm.Natoms, static_cast<int>(Atm.Atoms.size()));
  for (int j = 0; j < n; ++j) {
    auto& a = Atm.Atoms[j];
    TELK_Atoms::Get_Tensor_Site_Constraints(a.Coord, a.Chi, SpG, next_code, codes, mult);
    const auto& c = a.Chi;
    // Chi holds the diagonal in 0 to 2 and the 12, 13 and 23 terms in 3 to 5. A field {0, 0, 2}
    // gives {2 * c[4], 2 * c[5], 2 * c[2]}.
    a.Fourier_Re[0] = {c[0] * hv[0] + c[3] * hv[1] + c[4] * hv[2], c[3] * hv[0] + c[1] * hv[1] + c[5] * hv[2],
                       c[4] * hv[0] + c[5] * hv[1] + c[2] * hv[2]};
    a.Fourier_Im[0] = {0.0f, 0.0f, 0.0f};
    if (!Lun) continue;
    std::string l1 = " Atom # " + fio::write_I(j + 1, 3) + " Chi      values: ";
    for (float v : c) fio::append_F(l1, v, 8, 4);
    std::string l2 = "            Chi constraints: ";
    for (int v : codes) fio::append_I(l2, v, 4);
    for (float v : mult) fio::append_F(l2, v, 6, 2);
    std::string l3 = "            Induced  Moment: ";
    for (float v : a.Fourier_Re[0]) fio::append_F(l3, v, 8, 4);
    *Lun << l1 << '\n' << l2 << '\n' << l3 << '\n';
  }
}

}  // namespace TELK_Magnetic_Symmetry
