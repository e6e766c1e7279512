// Rigid-body block of the cycle report: the internal coordinates, origins and
// angles of the group atoms of a phase of type +-4 (slots 9 to 15), and the
// betas of its free atoms (slots 13 to 18).
#include <cmath>
#include <ostream>

#include "main/kernels/rigid_bodies.h"
#include "main/results/cycle_report_blocks.h"

namespace Cycle_Report::detail {

namespace {

constexpr double to_deg = 57.29577951308232;

bool any_in_use(const Control_File_Model& m) {
  for (int k = 1; k <= m.Npatt; ++k)
    if (m.Pattern(k).Pat_Flag != 0) return true;
  return false;
}

// Factor of slot s (9..15) as shown: angles in degrees when the group holds
// degrees, the origin in the print factors of x, y, z.
double shown(const Run_Model::Atom_Record& a, int s, const std::array<float, 5>& pf) {
  if (s >= 12 && s <= 14) return pf[static_cast<std::size_t>(s - 12)];
  if (a.Vek < 1) return 1.0;
  const int k = a.Mag;
  const bool angle = s == 15 || (s == 10 && (k == 0 || k == 2 || k == 3)) || (s == 11 && (k == 0 || k == 3));
  return angle ? to_deg : 1.0;
}

}  // namespace

void Write_Rigid_Body_Block(Report& r, int n, const std::array<float, 5>& pf) {
  auto& m = r.m;
  const auto& ph = m.Phase(n);
  if (any_in_use(m)) {
    put(r.L, "(/,2A,/,2A,/,A,/)",
        {std::string(" Atom        r9       dr9       sr9"), std::string("     the10      dt10      st10     phi11      dP11      sP11"),
         std::string("           Xo12      dX12      sX12      Yo13      dY13      sY13"), std::string("      Zo14      dZ14      sZ14"),
         std::string("          Chi15      dC15      sC15")});
    put(r.S, "(/,A,/,/,A,/,A,/)",
        {std::string(" =>  Rigid Body parameters (internal coordinates, Xo,Yo,Zo and CHI_RGB):"),
         std::string(" Name     r9     the10     phi11      Xo12      Yo13      Zo14     Chi15"),
         std::string("         sr9      sr10      sp11      sX12      sY13      sZ14      sC15")});
  }
  const float r_an = m.Relax[1];
  const int first = m.Atom_Offset(n);
  for (int i = first + 1; i <= first + ph.Nat; ++i) {
    auto& at = m.Atom(i);
    std::string prefix;
    int seq = 0;
    Structure_Kernels::Split_Label(at.Atom_Lab, 6, prefix, seq);
    const std::string label = pad(at.Atom_Lab, 6);
    if (seq == 0) {
      // A free atom: its betas.
      for (int s = 13; s <= 18; ++s) shift_value(r, at.Slots.Par(s), at.Slots.Num(s), at.Slots.Code(s), r_an, s);
      if (at.N_type != 2) continue;
      Values line{label};
      for (int s = 13; s <= 18; ++s)
        line.insert(line.end(), {static_cast<double>(at.Slots.Par(s)), static_cast<double>(r.shift[static_cast<std::size_t>(s)]),
                                 static_cast<double>(r.sigma[static_cast<std::size_t>(s)])});
      put(r.L, "(1X,A,9F10.6,/,7X,9F10.6)", line);
      continue;
    }
    for (int s = 9; s <= 15; ++s) shift_value(r, at.Slots.Par(s), at.Slots.Num(s), at.Slots.Code(s), r_an, s);
    if (at.Vek >= 1 && (at.Mag < 0 || at.Mag > 3)) continue;
    const auto f = [&](int s) { return shown(at, s, pf); };
    // Without the angle switch the listing gives the slots as stored.
    const auto fl = [&](int s) { return at.Vek < 1 ? 1.0 : f(s); };
    Values line{label};
    for (int s = 9; s <= 15; ++s)
      line.insert(line.end(), {at.Slots.Par(s) * fl(s), r.shift[static_cast<std::size_t>(s)] * fl(s), r.sigma[static_cast<std::size_t>(s)] * fl(s)});
    put(r.L, at.Vek < 1 ? "(1X,A,9F10.6,/,7X,9F10.6,/,7X,9F10.6,/,7X,9F10.6)" : "(1X,A,3F10.6,6F10.3,/,7X,9F10.6,/,7X,3F10.3,6F10.6,/,7X,9F10.6)",
        line);
    Values sum{label};
    if (at.Vek < 1) {
      for (int s = 9; s <= 15; ++s) sum.emplace_back(at.Slots.Par(s) * (s >= 12 && s <= 14 ? f(s) : s == 15 ? pf[3] : 1.0));
      for (int s = 9; s <= 15; ++s) sum.emplace_back(r.sigma[static_cast<std::size_t>(s)] * (s >= 12 && s <= 14 ? f(s) : s == 15 ? pf[3] : 1.0));
      put(r.S, "(1X,A,6(1X,F9.5),/,7X,8(1X,F9.5))", sum);
    } else {
      for (int s = 9; s <= 15; ++s) sum.insert(sum.end(), {at.Slots.Par(s) * f(s), r.sigma[static_cast<std::size_t>(s)] * f(s)});
      put(r.S, "(1X,A,2(1X,F9.5),4(1X,F9.3),/,7X,6(1X,F9.5),2(1X,F9.3))", sum);
    }
  }
}

}  // namespace Cycle_Report::detail
