// CODE.so1 .. CODE.so9: the phase blocks of the stored solutions, in the
// solution-file layouts of the control-file writer (lines that the reader
// takes back).  Code words are formed for writing only; the model's
// multipliers are never changed.
#include <cmath>
#include <ostream>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/kernels/rigid_bodies.h"
#include "main/search/configuration_search.h"
#include "main/search/search_report.h"
#include "main/writer/control_writer.h"

namespace Configuration_Search {

namespace fio = fortran_io;

namespace {

constexpr int Solution_Unit = 50;

const Phase_Search* searched(const Search& s, int phase) {
  for (const auto& p : s.Phases)
    if (p.Phase == phase) return &p;
  return nullptr;
}

// The block of one phase: its cost line, then the control-file lines from the
// phase name to the atoms with Irf written 0; false with why when the phase
// type is not written.
bool phase_block(std::ostream& o, const Control_File_Model& m, int phase, float cost, std::string& why) {
  std::string body;
  if (!Pcr_Writer::Phase_Block_Text(m, phase, 0, body, why)) return false;
  o << "!\n";
  o << "!  Data for PHASE number: " << fio::write_I(phase, 3) << "  ==> Current R_Bragg: " << fio::write_F(cost, 8, 2)
    << '\n';
  o << body;
  return true;
}

}  // namespace

bool Write_Solution_Files(Search& s, std::string& error) {
  Control_File_Model& m = s.m;
  // Profile-matching phases keep their intensities in the files that follow.
  for (int ph = 1; ph <= m.Nph; ++ph)
    if (std::abs(m.Phase(ph).Jbt) == 2) m.In_Pattern(ph, s.Pattern).Irf = 2;
  const std::string code = text::rtrim(m.Job_Code);
  int nsol = 0;
  for (const auto& p : s.Phases) nsol = std::max(nsol, p.List.Kept);
  nsol = std::min(nsol, 9);
  bool reported = false;
  // Solution n of every searched phase; the model ends holding solution 1.
  // A phase that was not searched shows the cost of the last searched phase.
  const Phase_Search* last = nullptr;
  for (const auto& p : s.Phases)
    if (p.List.Kept >= 1) last = &p;
  const auto cost_of = [](const Phase_Search& p, int n) {
    return p.List.Cost[static_cast<std::size_t>(std::min(n, p.List.Kept) - 1)];
  };
  for (int n = nsol; n >= 1; --n) {
    std::ostringstream text;
    for (int ph = 1; ph <= m.Nph; ++ph) {
      const Phase_Search* p = searched(s, ph);
      float cost = last ? cost_of(*last, n) : 0.0f;
      if (p && p->List.Kept >= 1) {
        const int k = std::min(n, p->List.Kept);
        cost = cost_of(*p, n);
        Set_Solution(s, *p, k);
        // Atoms placed from groups follow their groups.
        Structure_Kernels::Ensure_Rigid_Bodies(m);
      }
      std::string why;
      if (!phase_block(text, m, ph, cost, why) && !reported) {
        Report::All(s, " => The solution block of phase" + fio::write_I(ph, 3) + " is not written: " + why);
        reported = true;
      }
    }
    std::string why;
    const std::string name = code + ".so" + std::to_string(n);
    if (!fio::open_unit(Solution_Unit, name, fio::UnitMode::Replace, &why)) {
      error = " " + why;
      return false;
    }
    *fio::unit_stream(Solution_Unit) << text.str();
    if (!fio::close_unit(Solution_Unit, &why)) {
      error = " " + why;
      return false;
    }
  }
  return true;
}

}  // namespace Configuration_Search
