// Atom lines of a modulated phase (types +-15): the average atom, its
// moment or form-factor lines, then one line per displacement wave.
#include <cmath>

#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/reader/reader_state.h"

namespace Pcr_Reader::detail {

namespace SU = TELK_String_Utilities;

namespace {

// Tells the user on the screen and nothing more: no error is set, so reading goes on after a
// warning. The label is fitted to six characters.
void warn(Reader& r, const std::string& msg, const Run_Model::Atom_Record& a, const std::string& end) {
  Run_Model::Write_Screen_Line(r.m, msg + text::fit(a.Atom_Lab, 6) + end);
}

// Values (or codes) of `count` slots from `first` on one line.
bool slot_line(Reader& r, Run_Model::Atom_Record& a, int first, int count, bool codes) {
  // The numbers land in a local buffer first, so a failed read leaves the atom's slots as they
  // were. The buffer gets its full size here because the targets point into it.
  std::vector<float> v(static_cast<std::size_t>(count), 0.0f);
  std::vector<Target> t;
  for (auto& x : v) t.push_back(&x);
  if (!read_data(r, std::string(static_cast<std::size_t>(count), 'f'), t)) return false;
  for (int k = 0; k < count; ++k) (codes ? a.Slots.Code(first + k) : a.Slots.Par(first + k)) = v[static_cast<std::size_t>(k)];
  return true;
}

// Anisotropic terms live in slots 13 to 18: one line of values, then one line of codes.
bool betas(Reader& r, Run_Model::Atom_Record& a) {
  if (!slot_line(r, a, 13, 6, false)) return false;
  for (int s = 13; s <= 18; ++s)
    if (std::abs(a.Slots.Par(s)) > 0.5f) warn(r, " Warning!!, Some anisotropic Beta of atom ", a, " exceeds 0.5!");
  return slot_line(r, a, 13, 6, true);
}

// Marks index v and grows the list with zeros when needed: v = 3 on an empty list gives 0 0 0 1. A
// negative index is ignored.
void flag(std::vector<int>& f, int v) {
  if (v < 0) return;
  if (static_cast<int>(f.size()) < v + 1) f.resize(static_cast<std::size_t>(v + 1), 0);
  f[static_cast<std::size_t>(v)] = 1;
}

// Returns false in every case, so a caller can set the error and leave in one statement.
bool refuse(Reader& r, const std::string& what) {
  set_error(100, {" " + what, " => Please check your input file " + text::rtrim(r.m.Job_Code) + ".pcr at line: " +
                                  I(SU::FindFMT_LineNum, 6) + " !"});
  return false;
}

}  // namespace

bool Read_Modulated_Atom(Reader& r, Run_Model::Phase_Record& ph, Run_Model::Atom_Record& a) {
  auto& s = a.Slots;
  // Entry 0 is marked for the phase before the atom line has even been read.
  flag(ph.Kvec_Mod, 0);
  int nki = 0;
  if (!read_data(r, "64iifffffii",
                 {&a.Atom_Lab, &a.Atom_Typ, &a.Mag, &a.Vek, &s.Par(1), &s.Par(2), &s.Par(3), &s.Par(4), &s.Par(5),
                  &a.N_type, &nki}))
    return false;
  // Text from the first # onward is kept with the atom, fitted to 80 characters.
  if (const auto h = r.line.find('#'); h != std::string::npos) a.Atom_Line_Rest = text::fit(r.line.substr(h), 80);
  if (ph.Nvk == 0) a.Vek = 0;
  // Kept so that both refusals below name the atom line.
  const int line = SU::FindFMT_LineNum;
  // Phases with a layer axis skip this range check on the coordinates.
  if (ph.Layer_Axis == 0)
    for (int k = 1; k <= 3; ++k)
      if (std::abs(s.Par(k)) > 1.2f) warn(r, " Warning!!, Fractional coordidate of atom ", a, " exceeds 1.2!");
  if (s.Par(4) < -1.0f) warn(r, " Warning!!, Isotropic temperature factor of atom ", a, " is strongly negative !");
  if (s.Par(5) < 0.0f) warn(r, " Warning!!, Occupation factor of atom ", a, " is negative !");
  // The waves fill the slots from 19 on: six fit into the atom's 64.
  if (nki < 0 || nki > 6) {
    SU::FindFMT_LineNum = line;
    return refuse(r, "The modulated atom " + text::strip(a.Atom_Lab) + " has " + std::to_string(nki) +
                         " displacement waves: 0 to 6 are allowed");
  }
  // Form-factor lines and waves would share parameters 19 on.
  if ((a.N_type == 4 || a.N_type == 5) && nki > 0) {
    SU::FindFMT_LineNum = line;
    return refuse(r, "The modulated atom " + text::strip(a.Atom_Lab) + " has form-factor lines (N_type " +
                         std::to_string(a.N_type) + ") and waves on the same parameters: give Nki 0, or N_type 0 or 2");
  }
  // The number of waves is stored only after both refusals have been passed.
  a.N_Dep_Lines = nki;
  if (!slot_line(r, a, 1, 5, true)) return false;
  // Vector number 0 is marked as 1, and a negative number by its size: -2 marks entry 2.
  if (a.Mag != 0) flag(ph.Kvec_Used, a.Vek == 0 ? 1 : std::abs(a.Vek));
  // N_type decides which lines follow: 4 form factor, 5 form factor and betas, 2 betas alone, 0
  // none. Other values read a moment, and 3 adds betas to it.
  const int nt = a.N_type;
  if (nt == 4 || nt == 5) {
    // The two blocks cover slots 19 to 25 and 26 to 32, each with its values line before its codes
    // line.
    for (int first : {19, 26})
      if (!slot_line(r, a, first, 7, false) || !slot_line(r, a, first, 7, true)) return false;
    if (nt == 5 && !betas(r, a)) return false;
  } else if (nt == 2) {
    if (!betas(r, a)) return false;
  } else if (nt != 0) {
    if (!slot_line(r, a, 6, 7, false)) return false;
    // Seven slots were read, 6 to 12, but the moment limit applies to the first six.
    for (int k = 6; k <= 11; ++k)
      if (std::abs(s.Par(k)) > 14.0f) warn(r, " Warning!!, Some magnetic moment component of atom ", a, " exceeds 14 muB!");
    if (!slot_line(r, a, 6, 7, true)) return false;
    if (nt == 3 && !betas(r, a)) return false;
  }
  for (int w = 1; w <= nki; ++w) {
    // Seven slots a wave: wave 1 takes 19 to 25, wave 6 takes 54 to 60.
    const int first = 7 * w + 12;
    std::vector<float> v(7, 0.0f);
    int dep = 0, vek = 0;
    std::vector<Target> t;
    for (auto& x : v) t.push_back(&x);
    t.push_back(&dep);
    t.push_back(&vek);
    if (!read_data(r, "fffffffii", t)) return false;
    for (int k = 0; k < 7; ++k) s.Par(first + k) = v[static_cast<std::size_t>(k)];
    // Set 0 is accepted, while the vector must lie in 1 to Nvk, so a phase without vectors refuses
    // any wave. A negative DepMat counts as no sets.
    if (dep < 0 || dep > std::max(ph.DepMat, 0) || vek < 1 || vek > ph.Nvk)
      return refuse(r, "Wave " + std::to_string(w) + " of atom " + text::strip(a.Atom_Lab) + " names displacement set " +
                           std::to_string(dep) + " and propagation vector " + std::to_string(vek) + " (the phase has " +
                           std::to_string(ph.DepMat) + " set(s) and " + std::to_string(ph.Nvk) + " vector(s))");
    a.Wave_Dep[static_cast<std::size_t>(w - 1)] = dep;
    a.Wave_Vek[static_cast<std::size_t>(w - 1)] = vek;
    // A wave with set 0 leaves its vector unmarked in Kvec_Mod.
    if (dep != 0) flag(ph.Kvec_Mod, vek);
    if (!slot_line(r, a, first, 7, true)) return false;
  }
  return true;
}

}  // namespace Pcr_Reader::detail
