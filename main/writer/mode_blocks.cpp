/*
 * Turns the symmetry modes of one phase into text: the vector lines first, then the line of
 * switches, then one line per amplitude with its value and code. For Jbt -6 the magnetic vectors
 * and amplitudes follow their non-magnetic counterparts. Vectors, switches and counts come from
 * the phase's Modes, amplitudes and codes from its slots in pattern 1, and the pieces are appended
 * to one string in file order.
 */
#include "main/writer/mode_blocks.h"

#include <algorithm>
#include <cstdlib>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace Pcr_Writer {

namespace fio = fortran_io;
using V = fio::Value;

namespace {

V I(long long v) { return v; }
V R(float v) { return v; }
V S(const std::string& s) { return s; }

void vectors(std::string& t, const std::vector<Run_Model::Mode_Vector>& vs) {
  for (const auto& v : vs)
    t += fio::format("(I4,2(2X,A),2X,3F10.6,F12.6)", {I(v.Nm), S(text::fit(v.Atm, 6)), S(text::fit(v.Irrep, 12)),
                                                       R(v.V[0]), R(v.V[1]), R(v.V[2]), R(v.Coeff)}) +
         '\n';
}

// Amplitude e, counted from 1, lives in slot 97 + e. Magnetic amplitudes continue the same count:
// with 5 plain ones, first is 5, so the first magnetic one is e = 6 in slot 103. An amplitude past
// the end of Further_Name gets a blank name.
void amplitudes(std::string& t, const Run_Model::Phase_Record& ph, const Run_Model::Slot_Table& sl, int first, int count) {
  for (int e = first + 1; e <= first + count; ++e) {
    const std::string name =
        e <= static_cast<int>(ph.Further_Name.size()) ? ph.Further_Name[static_cast<std::size_t>(e - 1)] : std::string();
    t += fio::format("(A,2F14.6)", {S("      " + text::fit(name, 20)), R(sl.Par(97 + e)), R(sl.Code(97 + e))}) + '\n';
  }
}

}  // namespace

std::string Amplitude_Line(const std::vector<int>& st) {
  const int n = static_cast<int>(st.size());
  const std::string head = fio::format("(A,I4)", {S("A_MODES "), I(n)}) + "    ";
  // std::all_of holds for an empty list, so n > 0 is asked for as well.
  const auto all = [&](int v) { return n > 0 && std::all_of(st.begin(), st.end(), [v](int s) { return s == v; }); };
  if (n == 0) return text::rtrim(head);
  // Shortcuts start at |first| = 3: below that the reader takes the list itself.
  if (n >= 3 && all(1)) return head + fio::format("(I5)", {I(n)});
  if (n >= 3 && all(0)) return head + fio::format("(I5)", {I(-n)});
  if (n >= 3 && all(-1)) return head + fio::format("(I2)", {I(-3)});
  // Switches of 0 and 1 alone in two columns; a list with -1 needs three.
  const bool binary = std::all_of(st.begin(), st.end(), [](int s) { return s == 0 || s == 1; });
  std::string t = head;
  for (int s : st) t += fio::format(binary ? "(I2)" : "(I3)", {I(s)});
  return t;
}

std::string Mode_Block_Text(const Run_Model::Control_File_Model& m, int n) {
  const auto& ph = m.Phase(n);
  if (std::abs(ph.Jbt) != 6 || ph.Nat <= 0) return {};
  const auto& md = ph.Modes;
  const auto& sl = m.In_Pattern(n, 1).Slots;
  std::string t;
  t += "! Polarisation Vectors of Symmetry Modes for each atom \n";
  t += fio::format("(A,I4)", {S("V_MODES "), I(static_cast<long long>(md.Vectors.size()))}) + '\n';
  t += "! Nm  Atm     Irrep               Vx        Vy        Vz         Coeff\n";
  vectors(t, md.Vectors);
  if (ph.Jbt == -6) {
    t += "! Basis Vectors of Magnetic Symmetry Modes for each atom \n";
    t += fio::format("(A,I4)", {S("M_MODES "), I(static_cast<long long>(md.Mag_Vectors.size()))}) + '\n';
    t += "! Nm  Atm     Irrep               Mx        My        Mz         Coeff\n";
    vectors(t, md.Mag_Vectors);
  }
  t += "! Amplitudes of Symmetry Modes  \n";
  // The switches are worked on as a copy, cut or filled up with -1 to N_Amp entries, so that the
  // count on the A_MODES line agrees with the number of amplitude lines after it.
  std::vector<int> st = md.States;
  st.resize(static_cast<std::size_t>(std::max(md.N_Amp, 0)), -1);
  t += Amplitude_Line(st) + '\n';
  if (ph.Max_Amplitude_Given) t += fio::format("(A,F9.4)", {S("Max_Amplitude "), R(ph.Max_Amplitude)}) + '\n';
  amplitudes(t, ph, sl, 0, md.N_Amp);
  if (ph.Jbt == -6) {
    t += "! Amplitudes of Magnetic Symmetry Modes  \n";
    t += fio::format("(A,I4)", {S("MA_MODES "), I(md.N_Mag_Amp)}) + '\n';
    if (md.Max_Mag_Amplitude_Given)
      t += fio::format("(A,F9.4)", {S("Max_Amplitude "), R(md.Max_Mag_Amplitude)}) + '\n';
    amplitudes(t, ph, sl, md.N_Amp, md.N_Mag_Amp);
  }
  return t;
}

}  // namespace Pcr_Writer
