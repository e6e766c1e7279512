#include "main/kernels/parameter_maps.h"

#include <algorithm>
#include <initializer_list>
#include <tuple>
#include <vector>

namespace Structure_Kernels {

namespace {

enum class Kind { Atom, Phase, Domain };

// Calls f(kind, place code, value, multiplier, parameter number) at every
// place of the phase in visiting order; value is a reference into the model
// when the model is not const.
template <class Model, class F>
void visit_places(Model& m, int pattern, int phase, int first_atom, int natoms, F&& f) {
  for (int i = 1; i <= natoms; ++i) {
    const int a = first_atom + i;
    auto& s = m.Atom(a).Slots;
    for (int k = 1; k <= Run_Model::NAT_P; ++k) f(Kind::Atom, 65 * a + k, s.Par(k), s.Code(k), s.Num(k));
  }
  auto& t = m.In_Pattern(phase, pattern).Slots;
  // Slots beyond the table's size are not refined.
  const int size = std::min(t.Size(), Run_Model::MPAR);
  for (int k = 1; k <= size; ++k) f(Kind::Phase, k, t.Par(k), t.Code(k), t.Num(k));
  const int d = m.Phase(phase).Dom_Set;
  if (d < 1 || d > static_cast<int>(m.Mag_Domain_Set.size())) return;
  auto& set = m.Mag_Domain_Set[static_cast<std::size_t>(d - 1)];
  const int nd = std::clamp(set.N_Dom, 0, Run_Model::N_DOM);
  for (int j = 1; j <= nd; ++j) {
    const auto u = static_cast<std::size_t>(j - 1);
    for (std::size_t c = 0; c < 2; ++c)
      f(Kind::Domain, c == 0 ? j : nd + j, set.Dom_Pop[u][c], set.Dom_Pop_Code[u][c], set.Dom_Pop_Num[u][c]);
  }
}

// Parameter numbers 1..n address the run arrays of these sizes.
std::size_t usable(std::initializer_list<std::size_t> sizes) { return std::min(sizes); }

struct Place {
  int Num;
  Kind K;
  int Code;
};

// Writes entry idx (1-based) of a list; false when it lies beyond it.
bool put(std::span<int> list, int idx, int code) {
  if (idx < 1 || static_cast<std::size_t>(idx) > list.size()) return false;
  list[static_cast<std::size_t>(idx - 1)] = code;
  return true;
}

}  // namespace

void Gather_Phase_Parameters(Run_Model::Control_File_Model& m, int pattern, int phase, int first_atom, int natoms) {
  auto& a = m.Arrays;
  std::fill(a.IANA.begin(), a.IANA.end(), 0);
  const std::size_t n = usable({a.IANA.size(), a.DVX.size()});
  visit_places(m, pattern, phase, first_atom, natoms, [&](Kind, int, float v, float, int num) {
    if (num < 1 || static_cast<std::size_t>(num) > n) return;
    const auto q = static_cast<std::size_t>(num - 1);
    if (a.IANA[q] != 0) return;
    a.IANA[q] = 1;
    a.DVX[q] = v;
  });
}

bool Set_Phase_Parameter(Run_Model::Control_File_Model& m, int pattern, int phase, int first_atom, int natoms,
                         int number, float value) {
  auto& a = m.Arrays;
  // Number 0 marks every place that is not refined.
  if (number < 1 || static_cast<std::size_t>(number) > usable({a.IANA.size(), a.DERIV.size(), a.SHF.size()}))
    return false;
  std::fill(a.IANA.begin(), a.IANA.end(), 0);
  const auto q = static_cast<std::size_t>(number - 1);
  visit_places(m, pattern, phase, first_atom, natoms, [&](Kind, int, float& v, float mult, int num) {
    if (num != number) return;
    if (a.IANA[q] == 0) {
      a.DERIV[q] = v;
      a.SHF[q] = value - v;
      a.IANA[q] = 1;
      v = value;
    } else {
      v += mult * a.SHF[q];
    }
  });
  return true;
}

bool Map_Parameter_Places(const Run_Model::Control_File_Model& m, int pattern, int phase, int natoms, int first_atom,
                          int npar, std::span<int> counts, std::span<int> atom_places, std::span<int> phase_places,
                          std::span<int> domain_places) {
  for (auto s : {counts, atom_places, phase_places, domain_places}) std::fill(s.begin(), s.end(), 0);
  const auto& ili = m.Arrays.ILI;
  npar = std::max(npar, 0);
  const int n = std::min<int>(npar, static_cast<int>(usable({counts.size(), ili.size()})));
  bool ok = n == npar;
  // The refined places, grouped by parameter number in visiting order.
  std::vector<Place> places;
  visit_places(m, pattern, phase, first_atom, natoms, [&](Kind k, int code, float, float, int num) {
    if (num != 0) places.push_back({num, k, code});
  });
  std::stable_sort(places.begin(), places.end(), [](const Place& x, const Place& y) { return x.Num < y.Num; });
  int next = npar;  // overflow entries, shared by the three lists
  for (int i = 1; i <= n; ++i) {
    const int I = ili[static_cast<std::size_t>(i - 1)];
    if (I < 1) continue;  // no parameter: nothing uses it
    const auto lo = std::lower_bound(places.begin(), places.end(), I, [](const Place& p, int v) { return p.Num < v; });
    const auto hi = std::upper_bound(lo, places.end(), I, [](int v, const Place& p) { return v < p.Num; });
    for (const auto& [kind, list, sign] : {std::tuple{Kind::Atom, atom_places, 1}, std::tuple{Kind::Phase, phase_places, -1},
                                          std::tuple{Kind::Domain, domain_places, -1}}) {
      int found = 0;
      for (auto p = lo; p != hi; ++p) {
        if (p->K != kind) continue;
        ok = put(list, found == 0 ? i : ++next, p->Code) && ok;
        ++found;
      }
      if (found == 0) continue;
      counts[static_cast<std::size_t>(i - 1)] = sign * found;
      break;
    }
  }
  return ok;
}

}  // namespace Structure_Kernels
