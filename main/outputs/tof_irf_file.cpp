/*
 * Gathers the refined widths, rates and shifts of reflections into banks and writes the banks as
 * one look-up table. A bank is filled by passing it through the phases of its pattern in turn, and
 * the writer then takes the finished banks together with the model, from which it draws the range,
 * zero and conversion constants. The last d is kept in the bank and not per phase, so a later
 * phase adds rows only above the d where the earlier ones stopped.
 */
#include "main/outputs/tof_irf_file.h"

#include <cstdlib>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Tof_Irf_File {

namespace fio = fortran_io;

bool Flagged(const Control_File_Model& m, int p) { return m.Pattern(p).Res == 0 && m.Pattern(p).Uni == 1; }

void Add_Phase(Bank& b, const Control_File_Model& m, int p, int ph, const Final_Outputs::Phase_Pass& pass) {
  const auto& pp = m.In_Pattern(ph, p);
  const auto& phase = m.Phase(ph);
  const int npr = pp.Npr_Phase;
  // Phases with other profile functions, with propagation vectors, or with Jbt 10, -10 or -6 add
  // nothing and leave the bank as it was.
  if (!(npr == 7 || npr == 9 || npr == 10 || npr == 13) || phase.Nvk != 0 || std::abs(phase.Jbt) == 10 || phase.Jbt == -6)
    return;
  const auto& pat = m.Pattern(p);
  const auto& rows = m.Reflections[static_cast<std::size_t>(p - 1)].Rows;
  for (const auto& r : pass.Refl) {
    // The rows must climb in d, so the pass has to deliver its reflections in ascending d. After a
    // row at 1.5000, one at 1.5005 is dropped and one at 1.5020 is kept.
    if (!r.Listed || !(r.d - b.Last_d > 0.001f)) continue;
    const auto& row = rows[static_cast<std::size_t>(r.Row)];
    // For function 10 the shift is what the position adds to the linear term: with Dtt1 5000, d 2
    // and t 10003 it is 3.
    float shift = npr == 10 ? r.t - r.d * pat.Dtt1_Eff : 0.0f;
    // Bit 0 of SPEC_REF together with a positive ICOD adds the phase's own shift, held in slot
    // ICOD + 2.
    if ((row.SPEC_REF & 1) && row.ICOD > 0) shift += pp.Slots.Par(row.ICOD + 2);
    b.Rows.push_back({r.d, row.HALFG, row.HALFL, r.Alpha, r.Beta, shift});
    b.Last_d = r.d;
  }
}

bool Write(const Control_File_Model& m, const std::vector<Bank>& banks, const std::string& name, std::string& why) {
  std::ostringstream out;
  out << "  Instrumental Resolution Parameters for TOF (numerical look-up table)\n"
      << "! To be used with function NPROF=9 in Zandrovi (Res=5)\n";
  // A bank without rows still gets its block, with a count of 0.
  for (const auto& b : banks) {
    const auto& p = m.Pattern(b.Pattern);
    out << "! ----------------------------------------------------  Bank" << fio::write_I(b.Pattern, 2) << '\n'
        << "!  Type of profile function: back-to-back expon * pseudo-Voigt\n"
        << "NPROF   9\n"
        << "!       Tof-min(us)       step      Tof-max(us)\n"
        << "TOFRG" << fio::write_F(p.Thmin, 14, 5) << fio::write_F(p.Step, 14, 5) << fio::write_F(p.Thmax, 14, 5) << '\n'
        << "!             Zero        Dtt1              Dtt2\n"
        << "ZD2TOF" << fio::write_F(p.Glb[Glb_Slot::Zero], 14, 5) << fio::write_F(p.Dtt1_Eff, 14, 5) << fio::write_F(p.Dtt2_Eff, 14, 5)
        << '\n'
        << "!     TOF-TWOTH of the bank\n"
        << "TWOTH" << fio::write_F(p.TwoTheta_Bank, 12, 3) << '\n'
        << "!  d-spacing       Sigma^2         Gamma         Alpha          Beta        Shift    for pattern #"
        << fio::write_I(b.Pattern, 2) << '\n'
        << "LIST_SIG_GAM_ALF_BET_SHIFT    NPOINTS <- Put here the number of points by editing NPOINTS below\n";
    for (const auto& r : b.Rows) {
      out << fio::write_F(r[0], 12, 5);
      for (int k = 1; k < 6; ++k) out << fio::write_F(r[static_cast<std::size_t>(k)], 14, 5);
      out << '\n';
    }
    // The count goes after the keyword by hand, as the comments say.
    out << "NPOINTS" << fio::write_I(static_cast<int>(b.Rows.size()), 6)
        << "   <- Remove this line and put NPOINTS in the item LIST_SIG_GAM_ALF_BET\n"
        << "END\n";
  }
  // Written whole and put in place: no half-written table.
  return platform::replace_file(name, out.str(), &why);
}

}  // namespace Tof_Irf_File
