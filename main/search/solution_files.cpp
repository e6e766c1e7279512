// CODE.so1 .. CODE.so9: the phase blocks of the stored solutions, in the
// layouts of the control file.  Code words are formed for writing only; the
// model's multipliers are never changed.
#include <cmath>
#include <ostream>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/search/configuration_search.h"
#include "main/search/search_report.h"

namespace Configuration_Search {

namespace fio = fortran_io;

namespace {

constexpr int Solution_Unit = 50;

// 10 n + |m| with the sign of m; a fixed place shows its multiplier.
float code_word(int n, float mult) {
  if (n == 0) return mult;
  const float c = 10.0f * static_cast<float>(n) + std::abs(mult);
  return mult < 0.0f ? -c : c;
}

const Phase_Search* searched(const Search& s, int phase) {
  for (const auto& p : s.Phases)
    if (p.Phase == phase) return &p;
  return nullptr;
}

void operator_lines(std::ostream& o, const Run_Model::Phase_Record& ph) {
  const auto& g = ph.SpG;
  if (ph.Nsym == 0) return;
  o << "!S11 S12 S13     T1        S21 S22 S23     T2" << "    S31 S32 S33       T3" << '\n';
  for (int l = 0; l < ph.Nsym && l < static_cast<int>(g.SymOp.size()); ++l) {
    const auto& op = g.SymOp[static_cast<std::size_t>(l)];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) o << fio::write_I(op.Rot[i][j], 4);
      o << fio::write_F(op.Tr[i], 12, 6);
    }
    o << '\n';
  }
}

bool atom_block(std::ostream& o, const Control_File_Model& m, int phase) {
  const auto& ph = m.Phase(phase);
  if (ph.Jbt != 0) return false;
  o << "!Atom   Typ       X        Y        Z     Biso" << "      Occ     In Fin N_t  /Codes" << '\n';
  if (ph.Aniso_Mode != 0) o << "!      beta11   beta22   beta33   beta12" << "   beta13   beta23  /Codes" << '\n';
  const int offset = m.Atom_Offset(phase);
  for (int i = offset + 1; i <= offset + ph.Nat; ++i) {
    const auto& a = m.Atom(i);
    std::string l = text::fit(a.Atom_Lab, 6) + " " + text::fit(a.Atom_Typ, 4) + "  ";
    for (int f = 1; f <= 5; ++f) l += fio::write_F(a.Slots.Par(f), 9, 5);
    l += fio::write_I(a.In_Fin[0], 4) + fio::write_I(a.In_Fin[1], 4) + fio::write_I(a.N_type, 4);
    o << l << '\n' << std::string(13, ' ');
    for (int f = 1; f <= 5; ++f) o << fio::write_F(code_word(a.Slots.Num(f), a.Slots.Code(f)), 9, 2);
    o << '\n';
    if (std::abs(a.N_type) == 2) {
      o << "    ";
      for (int f = 13; f <= 18; ++f) o << fio::write_F(a.Slots.Par(f), 9, 5);
      o << "\n    ";
      for (int f = 13; f <= 18; ++f) o << fio::write_F(code_word(a.Slots.Num(f), a.Slots.Code(f)), 9, 2);
      o << '\n';
    }
  }
  return true;
}

// The block of one phase; false when its atom block is not written.
bool phase_block(std::ostream& o, const Control_File_Model& m, int phase, float cost) {
  const auto& ph = m.Phase(phase);
  const auto& pp = m.In_Pattern(phase, 1);
  o << "!\n";
  o << "!  Data for PHASE number: " << fio::write_I(phase, 3) << "  ==> Current R_Bragg: " << fio::write_F(cost, 8, 2)
    << '\n';
  o << ph.Phase_Name << '\n' << "!\n";
  if (!ph.Command_Lines.empty()) {
    o << "COMMANDS\n";
    for (const auto& c : ph.Command_Lines) o << c << '\n';
    o << "END COMMANDS\n";
  }
  o << "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt" << " Irf Isy Str Furth     ATZ   Nvk Npr More" << '\n';
  o << fio::write_I(ph.Nat, 4) << fio::write_I(ph.Dis, 4) << fio::write_I(ph.Ang, 4);
  for (int i = 0; i < 3; ++i) o << fio::write_F(pp.Pref_hkl[0][static_cast<std::size_t>(i)], 4, 1);
  o << fio::write_I(ph.Jbt, 4) << fio::write_I(0, 4) << fio::write_I(ph.Isy, 4) << fio::write_I(ph.Str, 4)
    << fio::write_I(ph.Furth, 4) << fio::write_F(ph.ATZ, 12, 2) << fio::write_I(ph.Nvk, 4)
    << fio::write_I(pp.Npr_Phase, 4) << fio::write_I(0, 4) << '\n';
  o << "!\n";
  o << text::fit(ph.SpG_Symbol, 20) << "     <--Space group symbol" << '\n';
  if (ph.Isy != 0) {
    o << "!Nsym Cen Laue MagMat\n"
      << fio::write_I(ph.Nsym, 4) << fio::write_I(ph.Cen, 4) << fio::write_I(ph.Laue, 4) << fio::write_I(ph.MagMat, 4)
      << '\n';
    if (ph.Isy == 1) operator_lines(o, ph);
    else {
      for (const auto& l : ph.Sym_Lines) o << text::rtrim(l) << '\n';
      o << "!\n";
    }
  }
  return atom_block(o, m, phase);
}

}  // namespace

bool Write_Solution_Files(Search& s, std::string& error) {
  Control_File_Model& m = s.m;
  const std::string code = text::rtrim(m.Job_Code);
  int nsol = 0;
  for (const auto& p : s.Phases) nsol = std::max(nsol, p.List.Kept);
  nsol = std::min(nsol, 9);
  bool reported = false;
  // Solution n of every searched phase; the model ends holding solution 1.
  for (int n = nsol; n >= 1; --n) {
    std::ostringstream text;
    for (int ph = 1; ph <= m.Nph; ++ph) {
      const Phase_Search* p = searched(s, ph);
      float cost = 0.0f;
      if (p && p->List.Kept >= 1) {
        const int k = std::min(n, p->List.Kept);
        cost = p->List.Cost[static_cast<std::size_t>(k - 1)];
        Set_Configuration(s, *p, p->List.Values[static_cast<std::size_t>(k - 1)]);
      }
      if (!phase_block(text, m, ph, cost) && !reported) {
        Report::All(s, " => The solution block of phase" + fio::write_I(ph, 3) + " (Jbt" + fio::write_I(m.Phase(ph).Jbt, 4) +
                           ") holds no atoms: its phase type is not part of the solution files yet");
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
