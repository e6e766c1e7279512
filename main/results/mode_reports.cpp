// The amplitudes of the symmetry modes of a phase in the cycle report:
// clamped to the phase's Max_Amplitude, listed with shift and sigma, and
// flagged in the summary when they are candidates to be dropped; the TLS
// terms of a rigid-body phase likewise, under their own heading.
#include <algorithm>
#include <cmath>

#include "lib/maths/strings/text_helpers.h"
#include "main/results/cycle_report_blocks.h"

namespace Cycle_Report::detail {

void Write_Mode_Amplitudes(Report& r, int pattern, int phase) {
  auto& m = r.m;
  auto& ph = m.Phase(phase);
  const bool tls = std::abs(ph.Jbt) == 4;
  if (pattern != 1 || (std::abs(ph.Jbt) != 6 && !tls) || ph.Furth < 1) return;
  auto& t = m.In_Pattern(phase, 1).Slots;
  const int n_struct = ph.Modes.N_Amp;
  if (tls) {
    put(r.L, "(/,/,A,/,A)", {std::string(" => TLS parameters ==>"), std::string("     Name            Value         Shift         Sigma")});
    put(r.S, "(/,A,/,A)", {std::string(" => TLS parameters  ==>"), std::string("        Name               Value         Sigma")});
  } else {
    put(r.L, "(/,/,A,/,A)", {std::string(" => Amplitudes of symmetry modes ==>"),
                             std::string("        Name             Value         Shift         Sigma")});
    put(r.S, "(/,A,/,A)", {std::string(" => Amplitudes of symmetry modes  ==>"),
                           std::string("          Name            Value         Sigma")});
  }
  for (int i = 1; i <= ph.Furth; ++i) {
    const int s = 97 + i;
    // TLS terms are neither mode amplitudes nor clamped.
    const bool magnetic = !tls && i > n_struct;
    const bool clamp = magnetic ? ph.Modes.Max_Mag_Amplitude_Given : ph.Max_Amplitude_Given;
    const float L = std::fabs(magnetic ? ph.Modes.Max_Mag_Amplitude : ph.Max_Amplitude);
    if (!tls && clamp && std::fabs(t.Par(s)) > L) {
      t.Par(s) = std::clamp(t.Par(s), -L, L);
      const int k = t.Num(s);
      if (k > 0 && static_cast<std::size_t>(k) < m.Arrays.VALX.size()) m.Arrays.VALX[static_cast<std::size_t>(k)] = t.Par(s);
    }
    if (i == n_struct + 1 && magnetic) {
      put(r.L, "(/,A,/)", {std::string(" => Amplitudes of magnetic symmetry modes ==>")});
      put(r.S, "(/,A,/)", {std::string(" => Amplitudes of magnetic symmetry modes ==>")});
    }
    const std::string name = pad(i <= static_cast<int>(ph.Further_Name.size()) ? ph.Further_Name[static_cast<std::size_t>(i - 1)] : "", 14);
    const float v = t.Par(s), sh = r.shift[static_cast<std::size_t>(s)], sg = r.sigma[static_cast<std::size_t>(s)];
    put(r.L, "(4X,A,3F14.6)", {name, static_cast<double>(v), static_cast<double>(sh), static_cast<double>(sg)});
    const float av = std::fabs(v);
    const float q = av > 0.0001f && av < 0.07f && sg > 0.0001f ? 2.0f * sg / av : 0.0f;
    put(r.S, "(5X,A,2F14.6,A)", {name, static_cast<double>(v), static_cast<double>(sg),
                                 pad(q > 1.0f ? " => Amplitude candidate to be nullified" : "", 50)});
  }
  put(r.S, "(/,A)", {std::string(" ")});
}

}  // namespace Cycle_Report::detail
