#include "main/results/sx_reflections.h"

#include <cmath>
#include <ostream>

#include "lib/maths/strings/fortran_io.h"

namespace Sx_Reflections {

namespace fio = fortran_io;

void Write_Integrated_List(const Run_Model::Control_File_Model& m, int pattern, int phase, const Integrated_Cycle::Work& w,
                           std::ostream& out) {
  if (static_cast<int>(m.Reflections.size()) < pattern) return;
  const auto& tab = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  const auto& set = m.In_Pattern(phase, pattern).Int_Set;
  out << "\n => List of integrated intensities of phase " << fio::write_I(phase, 2) << " in pattern " << fio::write_I(pattern, 2)
      << " (file " << set.File << ")\n";
  out << "    No.   h   k   l Code      Fo2        sFo2         Fc2          F2       Corr      Weight  Used  (Fo2-Fc2)/s\n";
  const int first = tab.First_Row(phase), n = tab.Nref(phase);
  for (int r = first; r < first + n; ++r) {
    const auto q = static_cast<std::size_t>(r);
    const auto& row = tab.Rows[q];
    const float ic = q < w.Ic.size() ? w.Ic[q] : 0.0f, wt = q < w.Weight.size() ? w.Weight[q] : 0.0f;
    out << ' ' << fio::write_I(r - first + 1, 6) << fio::write_I(row.H[0], 4) << fio::write_I(row.H[1], 4)
        << fio::write_I(row.H[2], 4) << fio::write_I(row.ICOD, 5) << fio::write_F(row.FOBS, 12, 3)
        << fio::write_F(row.SIGM, 12, 3) << fio::write_F(ic, 12, 3) << fio::write_F(row.FF, 12, 3)
        << fio::write_F(row.CORR, 11, 5) << fio::write_E(wt, 12, 4) << (wt > 0.0f ? "   yes" : "    no")
        << fio::write_F(row.SIGM > 0.0f ? (row.FOBS - ic) / row.SIGM : 0.0f, 12, 3) << '\n';
  }
  Integrated_Cycle::Write_Agreement(m, pattern, m.N_Refined, out);
}

}  // namespace Sx_Reflections
