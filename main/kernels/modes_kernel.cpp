/*
 * Shifts the atoms of a mode phase from their stored coordinates by the sum of amplitude times
 * mode vector, and caches the result in the phase beside a key of the inputs.
 * Ensure_Mode_Positions refreshes that cache on a mutable model; Mode_Positions_Of then serves
 * readers of a const one.
 */
#include "main/kernels/modes_kernel.h"

#include <cstdlib>

#include "lib/maths/strings/text_helpers.h"

namespace Structure_Kernels {

namespace {

std::vector<float> mode_key(const Control_File_Model& m, int phase) {
  const auto& ph = m.Phase(phase);
  const int off = m.Atom_Offset(phase);
  std::vector<float> k{static_cast<float>(off), static_cast<float>(ph.Nat), static_cast<float>(ph.Modes.N_Amp),
                       static_cast<float>(ph.Modes.Vectors.size())};
  for (int j = 1; j <= ph.Nat; ++j) {
    const auto& s = m.Atom(off + j).Slots;
    k.insert(k.end(), {s.Par(1), s.Par(2), s.Par(3)});
  }
  const auto& sl = m.In_Pattern(phase, 1).Slots;
  // Amplitude e sits in slot 97 + e; its parameter number is in the key because the links depend
  // on it.
  for (int e = 1; e <= ph.Modes.N_Amp; ++e)
    k.insert(k.end(), {sl.Par(97 + e), sl.Code(97 + e), static_cast<float>(sl.Num(97 + e))});
  return k;
}

}  // namespace

bool Mode_Phase(const Run_Model::Phase_Record& ph) { return std::abs(ph.Jbt) == 6; }

Run_Model::Mode_Build Build_Mode_Positions(const Control_File_Model& m, int phase) {
  Run_Model::Mode_Build b;
  const auto& ph = m.Phase(phase);
  const int off = m.Atom_Offset(phase);
  const auto& sl = m.In_Pattern(phase, 1).Slots;
  b.Key = mode_key(m, phase);
  b.Pos.resize(static_cast<std::size_t>(std::max(ph.Nat, 0)));
  b.Links.resize(b.Pos.size());
  for (int j = 1; j <= ph.Nat; ++j) {
    const auto& a = m.Atom(off + j);
    auto& p = b.Pos[static_cast<std::size_t>(j - 1)];
    p = {a.Slots.Par(1), a.Slots.Par(2), a.Slots.Par(3)};
    const std::string label = text::fit(a.Atom_Lab, 6);
    auto& links = b.Links[static_cast<std::size_t>(j - 1)];
    for (int c = 0; c < 3; ++c)
      for (const auto& v : ph.Modes.Vectors) {
        if (v.Atm != label || v.Nm < 1 || v.Nm > ph.Modes.N_Amp) continue;
        const int slot = 97 + v.Nm;
        const float d = v.Coeff * v.V[static_cast<std::size_t>(c)];
        // With Coeff 0.5 and component 0.2, d is 0.1, so an amplitude of 0.3 adds 0.03.
        p[static_cast<std::size_t>(c)] += sl.Par(slot) * d;
        // d is also the derivative of the coordinate by the amplitude; amplitudes without a
        // parameter number still move the atom but get no link.
        if (sl.Num(slot) != 0 && d != 0.0f) links.push_back({slot, c, d});
      }
  }
  return b;
}

void Ensure_Mode_Positions(Control_File_Model& m) {
  for (int n = 1; n <= m.Nph && n <= m.Phase_Count(); ++n) {
    auto& ph = m.Phase(n);
    if (!Mode_Phase(ph)) continue;
    if (ph.Modes.Built.Key != mode_key(m, n)) ph.Modes.Built = Build_Mode_Positions(m, n);
  }
}

// On a key mismatch the result refers to `scratch`, which must outlive its use; the model stays
// unwritten.
const Run_Model::Mode_Build& Mode_Positions_Of(const Control_File_Model& m, int phase, Run_Model::Mode_Build& scratch) {
  const auto& built = m.Phase(phase).Modes.Built;
  if (built.Key == mode_key(m, phase)) return built;
  scratch = Build_Mode_Positions(m, phase);
  return scratch;
}

}  // namespace Structure_Kernels
