// The refinable form-factor parameters of a phase with form-factor atoms in
// the cycle report: the shifts of its atoms (slots 19 to 64, and 13 to 18
// when no other block shifts the betas), refused when larger than 10, and
// their lines in the listing and the summary.
#include <cmath>
#include <cstdlib>

#include "main/results/cycle_report_blocks.h"

namespace Cycle_Report::detail {

namespace {

// Type 5 atoms differ from type 4 atoms in this report only by the extra beta lines of slots 13 to
// 18 written further down.
bool form_factor_atom(const Run_Model::Atom_Record& a) { return a.N_type == 4 || a.N_type == 5; }

}  // namespace

// Works atom by atom: the slots are shifted in the model, an oversized shift is undone, and only
// then are the lines built from the slots and from r.shift and r.sigma. Those two vectors hold one
// atom at a time, so the printing has to stay inside the atom loop.
void Write_Form_Factor_Block(Report& r, int n) {
  auto& m = r.m;
  const auto& ph = m.Phase(n);
  const int first = m.Atom_Offset(n);
  bool any = false;
  // Atoms are numbered from 1 through the whole model, so an offset of 10 with Nat 3 covers atoms
  // 11 to 13. The scan stops at the first match, and a phase without one gets no heading at all.
  for (int i = first + 1; i <= first + ph.Nat && !any; ++i) any = form_factor_atom(m.Atom(i));
  if (!any) return;
  put(r.L, "(/,1X,A,A,/)", {std::string("=>"), std::string("Form-Factor Parameters and ADPs:")});
  put(r.L, "(/,1X,A)", {std::string("Atom      f1,3..     df1,3..     sf1,3..      f2,4..     df2,4..     sf2,4..")});
  put(r.L, "(/,1X,A,/)", {std::string("Atom      beta11    dbeta11    sbeta11   .... beta23    dbeta23      sbeta23")});
  put(r.S, "(/,1X,A,A,/)", {std::string("=>"), std::string("Form-Factor Parameters and ADPs:")});
  for (const char* h : {"Atom        f1        f2        f3        f4        f5        f6        f7",
                        "           sf1       sf2       sf3       sf4       sf5       sf6       sf7",
                        "            f8        f9       f10       f11       f12       f13       f14",
                        "           sf8       sf9      sf10      sf11      sf12      sf13      sf14",
                        "         bet11     bet22     bet33     bet12     bet13     bet23",
                        "        sbet11    sbet22    sbet33    sbet12    sbet13    sbet23"})
    put(r.S, "(A)", {std::string(h)});
  // The anisotropic block shifts the betas of phases with anisotropic atoms.
  const bool betas_shifted = ph.Aniso_Mode == 1 || ph.Aniso_Mode == 3 || ph.Aniso_Mode == 4;
  const float r_an = m.Relax[1];
  auto& A = m.Arrays;
  for (int i = first + 1; i <= first + ph.Nat; ++i) {
    auto& at = m.Atom(i);
    // Every atom of the phase, but only the form-factor atoms of a rigid-body phase.
    const bool ff = form_factor_atom(at);
    if (!ff && std::abs(ph.Jbt) == 4) continue;
    auto& sl = at.Slots;
    // Slots another block shifts (the waves of a modulated phase) are shown as they are.
    const int last = ff || std::abs(ph.Jbt) != 15 ? Run_Model::NAT_P : 18;
    // These slots are not passed to shift_value here, so whatever an earlier atom or block left in
    // them must be cleared, or it would be printed as this atom's shift and sigma.
    for (int s = last + 1; s <= Run_Model::NAT_P; ++s)
      r.shift[static_cast<std::size_t>(s)] = r.sigma[static_cast<std::size_t>(s)] = 0.0f;
    for (int s = betas_shifted ? 19 : 13; s <= last; ++s) {
      // The slot is changed in place through the reference given to shift_value, so the earlier
      // value has to be kept for the rollback below.
      const float old = sl.Par(s);
      shift_value(r, sl.Par(s), sl.Num(s), sl.Code(s), r_an, s);
      // A shift of exactly 10 in either direction stands, one of -10.5 is undone. A NaN fails the
      // comparison too and so takes the rollback path.
      if (std::fabs(r.shift[static_cast<std::size_t>(s)]) <= 10.0f) continue;
      sl.Par(s) = old;
      r.shift[static_cast<std::size_t>(s)] = r.sigma[static_cast<std::size_t>(s)] = 0.0f;
      // The arrays are indexed by parameter number, so the rollback is written there as well to
      // keep them in step with the slot. The clamp to 0 comes before the cast because a negative
      // number would become a huge unsigned index.
      const auto k = static_cast<std::size_t>(std::max(sl.Num(s), 0));
      if (k > 0 && k < A.VALX.size()) A.VALX[k] = old;
      if (k > 0 && k < A.SVALX.size()) A.SVALX[k] = 0.0f;
      if (k > 0 && k < A.DVX.size()) A.DVX[k] = 0.0f;
      screen(r, " Warning! A form-factor parameter is undergoing a crazy variation!");
      screen(r, " Program is fixing such parameter to its previous value! ");
      if (r.s.Listing)
        *r.s.Listing << "\n ----> Warning! Some form-factor parameter is undergoing a crazy variation!\n"
                     << "       Program is fixing such parameter to its previous value (s.d. unreliable)\n";
    }
    const std::string label = pad(at.Atom_Lab, 6);
    auto v = [&](int s) { return static_cast<double>(sl.Par(s)); };
    auto sh = [&](int s) { return static_cast<double>(r.shift[static_cast<std::size_t>(s)]); };
    auto sg = [&](int s) { return static_cast<double>(r.sigma[static_cast<std::size_t>(s)]); };
    Values L{label};
    for (int s = 13; s <= 32; ++s) L.insert(L.end(), {v(s), sh(s), sg(s)});
    put(r.L, "(1X,A,6F12.6,/,6(7X,6F12.6,/))", L);
    // Values and sigmas alternate in rows of seven to match the heading: 28 numbers, one row after
    // the label and three below it.
    Values S{label};
    for (int s = 19; s <= 25; ++s) S.emplace_back(v(s));
    for (int s = 19; s <= 25; ++s) S.emplace_back(sg(s));
    for (int s = 26; s <= 32; ++s) S.emplace_back(v(s));
    for (int s = 26; s <= 32; ++s) S.emplace_back(sg(s));
    put(r.S, "(1X,A,7(1X,F9.5),/,3(7X,7(1X,F9.5),/))", S);
    const std::string type = at.Atom_Typ.substr(0, 4);
    if (type == "MULT") {
      // The 18 slots give the listing 54 numbers, nine lines of six. The summary takes groups of
      // 7, 7 and 4 slots, values before sigmas, which makes the 36 numbers its format expects.
      Values Lm, Sm;
      for (int s = 33; s <= 50; ++s) Lm.insert(Lm.end(), {v(s), sh(s), sg(s)});
      for (const auto& [from, to] : {std::pair{33, 39}, {40, 46}, {47, 50}}) {
        for (int s = from; s <= to; ++s) Sm.emplace_back(v(s));
        for (int s = from; s <= to; ++s) Sm.emplace_back(sg(s));
      }
      put(r.L, "(9(5X,6F12.6,/))", Lm);
      put(r.S, "(4(5X,7(1X,F9.5),/),2(5X,4(1X,F9.5),/))", Sm);
    }
    if (at.N_type == 5) {
      Values Lb{label}, Sb{label};
      for (int s = 13; s <= 18; ++s) Lb.insert(Lb.end(), {v(s), sh(s), sg(s)});
      for (int s = 13; s <= 18; ++s) Sb.emplace_back(v(s));
      for (int s = 13; s <= 18; ++s) Sb.emplace_back(sg(s));
      put(r.L, "(1X,A,6F12.6,/,6(7X,6F12.6,/))", Lb);
      put(r.S, "(1X,A,6(1X,F9.5),/,3(5X,6(1X,F9.5),/))", Sb);
    }
    // The moment of a magnetic form factor: its population (a multipole
    // expansion adds the second monopole).
    const bool mult = type == "MULT";
    if (mult || type == "DIPO" || type == "DISP" || type == "QUAD" || type == "HXAP") {
      // The sigmas are added directly like the populations, so 0.03 and 0.04 print as 0.07.
      const Values line{std::string("Magnetic Moment: "), mult ? v(19) + v(21) : v(19), std::string(" (+/- "),
                        mult ? sg(19) + sg(21) : sg(19), std::string(") Bohr magnetons")};
      put(r.L, "(8X,A,F10.4,A,F10.4,A,/)", line);
      put(r.S, "(8X,A,F10.4,A,F10.4,A,/)", line);
    }
  }
}

}  // namespace Cycle_Report::detail
