// Reflections of magnetic space groups.
#include <algorithm>
#include <cmath>
#include <exception>

#include "lib/crystal/reflct_util/reflections_detail.h"
#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/general/math_general.h"

namespace TELK_Reflections_Utilities {

namespace {

// Tests single reflections against a magnetic space group and builds the list of unique
// reflections up to a maximum S. The generator collects candidates from a box of indices, sorts
// them by S, gathers equivalents into groups and keeps one member of each. That member goes
// through the nuclear and the magnetic absence test, and it is listed unless both find it absent.
// Friedel mates count as equivalent throughout.
constexpr double Two_Pi = 6.283185307179586;

// Cuts a stated operator count to the operators stored, and a negative one to 0.
int nops(const Magnetic_Space_Group_Type& g, int n) {
  return std::max(0, std::min<int>(n, static_cast<int>(g.SymOp.size())));
}

IVec3 neg(const IVec3& a) { return {-a[0], -a[1], -a[2]}; }

// The nuclear test: it looks at the translations alone and ignores the moment operators. Multip is
// used rather than NumOps so that the whole operator list takes part.
bool absent_sh(const IVec3& h, const Magnetic_Space_Group_Type& g) {
  const int n = nops(g, g.Multip);
  for (int i = 0; i < n; ++i) {
    if (Hr_I(h, g.SymOp[i]) != h) continue;
    const float p = detail::phase_of(h, g.SymOp[i].Tr);
    if (std::fabs(p - static_cast<float>(detail::nint(p))) > 0.0002f) return true;
  }
  return false;
}

// Sum over the operators that leave h unchanged of cos(2 pi h.t) times the
// trace of the moment operator: |G_h| times the rank of the projector onto
// the magnetic structure factors that the group allows at h.
double projector_trace(const IVec3& h, const Magnetic_Space_Group_Type& g) {
  // Two lists are read in step, so the shorter one sets the count.
  const int n = std::min<int>(nops(g, g.Multip), static_cast<int>(g.MSymOp.size()));
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    if (Hr_I(h, g.SymOp[i]) != h) continue;
    const double c = std::cos(Two_Pi * static_cast<double>(detail::phase_of(h, g.SymOp[i].Tr)));
    const auto& m = g.MSymOp[i].Rot;
    // The identity adds 3. A second operator with the same moment matrix and h.t = 1/2 adds -3,
    // and the sum 0 means absent. With the moment matrix reversed it adds +3 instead, and the sum
    // is 6.
    sum += c * static_cast<double>(m[0][0] + m[1][1] + m[2][2]);
  }
  return sum;
}

}  // namespace

bool Hkl_Absent_Sh(const IVec3& h, const Magnetic_Space_Group_Type& Shubg) { return absent_sh(h, Shubg); }

bool Hkl_Equiv_Sh(const IVec3& h, const IVec3& k, const Magnetic_Space_Group_Type& Shubg) {
  const int n = nops(Shubg, Shubg.NumOps);
  for (int i = 0; i < n; ++i) {
    const IVec3 m = Hr_I(h, Shubg.SymOp[i]);
    if (m == k || m == neg(k)) return true;
  }
  return false;
}

// Counts the distinct pairs {v, -v} among the images and doubles the number. With the identity and
// a twofold axis along b, (1,2,3) gives two pairs and 4, while (0,2,0) gives one pair and 2.
int Hkl_Mult_Sh(const IVec3& h, const Magnetic_Space_Group_Type& Shubg) {
  const int n = nops(Shubg, Shubg.NumOps);
  if (n <= 1) return 2;
  std::vector<IVec3> list{h};
  list.reserve(static_cast<std::size_t>(n));
  // The list already holds h, so operator 0 is taken to be the identity and skipped.
  for (int i = 1; i < n; ++i) {
    const IVec3 m = Hr_I(h, Shubg.SymOp[i]);
    const IVec3 mm = neg(m);
    if (std::find_if(list.begin(), list.end(), [&](const IVec3& v) { return v == m || v == mm; }) == list.end())
      list.push_back(m);
  }
  return 2 * static_cast<int>(list.size());
}

bool MHkl_Absent(const IVec3& h, const Magnetic_Space_Group_Type& Shubg) {
  switch (Shubg.MagType) {
    case 1:
    case 3:
      if (nops(Shubg, Shubg.Multip) <= 0) return true;
      // In exact arithmetic the trace is 0 or at least 1, so 0.5 separates the two cases despite
      // rounding.
      return projector_trace(h, Shubg) < 0.5;
    case 2:
      // Groups of this type contain time reversal by itself, which cancels any ordered moment.
      return true;
    case 4: {
      const int na = std::min<int>(Shubg.Num_aLat, static_cast<int>(Shubg.aLatt_trans.size()));
      if (na <= 0) return true;
      bool anti = false;
      for (int i = 0; i < na && !anti; ++i) {
        const double c = std::cos(Two_Pi * static_cast<double>(detail::phase_of(h, Shubg.aLatt_trans[i])));
        // An anti-translation lets h through only when h.t is half-integral. With t = (0,0,1/2), l
        // = 1 gives a cosine of -1 and goes on to the next test; l = 2 gives +1 and, with no other
        // vector, is absent.
        anti = detail::nint(static_cast<float>(c)) == -1;
      }
      if (!anti) return true;
      // The operators of the group may still cancel the magnetic structure factor.
      if (nops(Shubg, Shubg.Multip) <= 0) return false;
      return projector_trace(h, Shubg) < 0.5;
    }
    default:
      return false;
  }
}

void Hkl_Gen_Shub(const Cell_Type& Crystalcell, const Magnetic_Space_Group_Type& Shubg, float Smax, int& Num_Ref,
                  std::vector<Reflect_Type>& Reflex) {
  Reflex.clear();
  Reflex.shrink_to_fit();
  Num_Ref = 0;
  try {
    IVec3 m{};
    for (int i = 0; i < 3; ++i) m[i] = detail::nint(Crystalcell.Cell_Len[i] * 2.0f * Smax + 1.0f);
    long long box = 1;
    for (int i = 0; i < 3; ++i) box *= 2LL * m[i] + 1;
    if (box < 0) box = 0;
    const int nlat = std::min<int>(Shubg.Num_Lat, static_cast<int>(Shubg.Latt_trans.size()));
    std::vector<IVec3> hc;
    std::vector<float> sc;
    bool stop = false;
    for (int h = -m[0]; h <= m[0] && !stop; ++h)
      for (int k = -m[1]; k <= m[1] && !stop; ++k)
        for (int l = -m[2]; l <= m[2] && !stop; ++l) {
          const IVec3 hh{h, k, l};
          if (Hkl_EqualI(hh, IVec3{0, 0, 0})) continue;
          const float s = Hs_I(hh, Crystalcell);
          if (!detail::within_s(s, 0.0f, Smax)) continue;
          if (Shubg.Num_Lat >= 2 && Hkl_Lat_Absent(hh, Shubg.Latt_trans, nlat)) continue;
          if (static_cast<long long>(hc.size()) >= box) {
            // The break leaves only the l loop; the flag ends the two outer ones.
            stop = true;
            break;
          }
          if (static_cast<long long>(hc.size()) >= Max_Work_Reflections) {
            detail::set_error(" Too many reflections: the work store limit was reached");
            stop = true;
            break;
          }
          hc.push_back(hh);
          sc.push_back(s);
        }
    const int n = static_cast<int>(hc.size());
    if (n == 0) return;
    std::vector<int> ind;
    TELK_Math_General::Sort_R(sc, n, ind);
    // Sort_R counts from 1; from here on ind[i] is the candidate at sorted position i.
    for (int& i : ind) --i;

    // Groups of equivalent candidates, in sorted order.
    const int nred = nops(Shubg, Shubg.NumOps);
    // Indexed by sorted position, not by candidate number; -1 marks a position that has no group
    // yet.
    std::vector<int> group(static_cast<std::size_t>(n), -1);
    std::vector<int> first, last;
    for (int i = 0; i < n; ++i) {
      if (group[i] >= 0) continue;
      const int g = static_cast<int>(first.size());
      group[i] = g;
      first.push_back(i);
      last.push_back(i);
      const IVec3& hi = hc[ind[i]];
      const float si = sc[ind[i]];
      // Equivalent reflections have the same S up to rounding, so the search can stop at the first
      // larger value. This holds only because the candidates are sorted.
      for (int j = i + 1; j < n && std::fabs(si - sc[ind[j]]) <= 1.0e-6f; ++j) {
        if (group[j] >= 0) continue;
        const IVec3& hj = hc[ind[j]];
        for (int r = 0; r < nred; ++r) {
          const IVec3 v = Hr_I(hi, Shubg.SymOp[r]);
          if (hj == v || hj == neg(v)) {
            group[j] = g;
            last[g] = j;
            break;
          }
        }
      }
    }

    std::vector<Reflect_Type> kept;
    kept.reserve(first.size());
    for (std::size_t g = 0; g < first.size(); ++g) {
      int best = first[g], best_pos = -1;
      for (int j = first[g]; j <= last[g]; ++j) {
        // Groups with equal S can interleave, so positions between first and last may belong to
        // another group.
        if (group[j] != static_cast<int>(g)) continue;
        const IVec3& hj = hc[ind[j]];
        const int pos = (hj[0] > 0) + (hj[1] > 0) + (hj[2] > 0);
        // Prefers the member with the most positive indices: (1,2,3) scores 3 and beats (1,-2,3)
        // with 2. On a tie the earlier position stays.
        if (pos > best_pos) {
          best_pos = pos;
          best = j;
        }
      }
      IVec3 rep = hc[ind[best]];
      if (rep[0] < 0) rep = neg(rep);
      const bool nuc_absent = absent_sh(rep, Shubg);
      const bool mag_absent = MHkl_Absent(rep, Shubg);
      if (nuc_absent && mag_absent) continue;
      Reflect_Type r{};
      r.H = rep;
      r.S = sc[ind[best]];
      // 0 means nuclear only, 1 magnetic only and 2 both.
      r.Contribution = nuc_absent ? 1 : (mag_absent ? 0 : 2);
      r.Mult = Hkl_Mult_Sh(rep, Shubg);
      kept.push_back(r);
    }
    Reflex = std::move(kept);
    Num_Ref = static_cast<int>(Reflex.size());
  } catch (const std::exception&) {
    Reflex.clear();
    Num_Ref = 0;
    detail::set_error(" Not enough memory for reflection generation");
  }
}

}  // namespace TELK_Reflections_Utilities
