// The cost terms: structure-factor agreement, powder profile, geometric
// restraints, coordination and close contacts.
#include <algorithm>
#include <cmath>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/refinement_codes/refinement_codes.h"
#include "tools/quistrel/quistrel.h"

namespace TELK_Quistrel {

namespace RC = TELK_Refinement_Codes;
using Vec3 = TELK_Crystallographic_Symmetry::Vec3;

namespace {

// Computes the single, unweighted cost terms from data that must already be up to date: calculated
// structure factors, atom positions and neighbour lists. The agreement terms also store their
// scale in the shared Scale_Factor, so the last one run decides what it holds. The restraint terms
// keep their calculated geometry in the global restraint lists, which lets the _Atom forms refresh
// a few entries and still sum them all. The coordination and contact terms read the bond-valence
// atom list that the set-up prepared.
int used_reflections(const Quistrel_Run& r) {
  return std::clamp(r.Obs.Reflex.NRef, 0, static_cast<int>(r.Obs.Reflex.Ref.size()));
}

// Without calculated intensity the scale is 1, which avoids a division by zero. Sums of 10
// observed and 5 calculated give 2.
float scale_of(double obs_sum, double calc_sum) { return calc_sum <= 1e-7 ? 1.0f : static_cast<float>(obs_sum / calc_sum); }

// 100 x sum / Obs_Sum; set-up refuses data whose observed sum is not positive.
float percent(double sum, double obs_sum) { return obs_sum > 0.0 ? static_cast<float>(100.0 * sum / obs_sum) : 0.0f; }

// The scale of the calculated moduli of reflections 1..N to the observed sum.
float moduli_scale(const Quistrel_Run& r) {
  double s = 0.0;
  for (int i = 0; i < used_reflections(r); ++i) s += std::fabs(r.Obs.Reflex.Ref[i].Fc);
  return scale_of(r.Obs.Obs_Sum, s);
}

}  // namespace

void Term_F2obs_F2cal(Quistrel_Run& r, float& value) {
  const auto& R = r.Obs.Reflex.Ref;
  const int n = used_reflections(r);
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += static_cast<double>(R[i].Fc) * R[i].Fc;
  const float sc = scale_of(r.Obs.Obs_Sum, s);
  double d = 0.0;
  // Fobs is compared with the squared Fc, so it must hold a squared modulus for this term. With
  // Fobs 6 and 4, Fc 2 and 1 and Obs_Sum 10, the scale is 10 / 5 = 2 and the value 100 * (2 + 2) /
  // 10 = 40.
  for (int i = 0; i < n; ++i) d += std::fabs(R[i].Fobs - sc * R[i].Fc * R[i].Fc);
  r.Obs.Scale_Factor = sc;
  value = percent(d, r.Obs.Obs_Sum);
}

void Term_Fobs_Fcal(Quistrel_Run& r, float& value) {
  const auto& R = r.Obs.Reflex.Ref;
  const int n = used_reflections(r);
  const float sc = moduli_scale(r);
  double d = 0.0;
  for (int i = 0; i < n; ++i) d += std::fabs(R[i].Fobs - sc * R[i].Fc);
  r.Obs.Scale_Factor = sc;
  value = percent(d, r.Obs.Obs_Sum);
}

void Term_FoFc_Powder(Quistrel_Run& r, float& value) {
  const auto& R = r.Obs.Reflex.Ref;
  const int n = used_reflections(r);
  const float sc = moduli_scale(r);
  double d = 0.0;
  for (int j = 0; j < r.Obs.Obs.NObs; ++j) {
    const Observation_Type& o = r.Obs.Obs.Ob[j];
    double g = 0.0;
    for (int m = 0; m < o.Nref; ++m) {
      const int k = o.Ind[m];
      // Ind counts reflections from 1; an index outside 1..n adds nothing. For Gobs 30, Fc 4 and 6
      // and a scale of 2.5, the observation adds |30 - 25| = 5 to the sum.
      if (k >= 1 && k <= n) g += R[k - 1].Fc;
    }
    d += std::fabs(o.Gobs - sc * g);
  }
  r.Obs.Scale_Factor = sc;
  value = percent(d, r.Obs.Obs_Sum);
}

void Term_Powder_Profile(Quistrel_Run& r, float& value) {
  auto& P = r.Obs.Profile;
  const auto& R = r.Obs.Reflex.Ref;
  const int nref = used_reflections(r);
  double rsum = 0.0;
  for (auto& p : P.Points) {
    double raw = 0.0;
    for (int k = 0; k < p.nref && k < static_cast<int>(p.contrib.size()); ++k) {
      // contrib[k] belongs to reflection first + k, counted from 1: first = 5 and nref = 3 cover
      // reflections 5, 6 and 7.
      const int h = p.first + k;
      if (h >= 1 && h <= nref) raw += static_cast<double>(p.contrib[k]) * R[h - 1].Fc * R[h - 1].Fc;
    }
    // Unscaled for now: the scale needs the sum over the whole profile, so the points are
    // multiplied in a second pass.
    p.ycalc = static_cast<float>(raw);
    rsum += raw;
  }
  // No floor on the denominator; a profile without any calculated intensity
  // keeps the scale 1.
  const float s = rsum != 0.0 ? static_cast<float>(P.Yobs_Sum / rsum) : 1.0f;
  r.Obs.Scale_Factor = s;
  for (auto& p : P.Points) p.ycalc *= s;
  // The form of the cost depends on Weight_Given, not on which of the two profile terms is active:
  // a percentage without weights, else chi-square per degree of freedom.
  if (!r.Obs.Weight_Given) {
    double d = 0.0;
    for (const auto& p : P.Points) d += std::fabs(p.yobs - p.ycalc);
    value = percent(d, P.Yobs_Sum);
    return;
  }
  double chi = 0.0;
  for (const auto& p : P.Points) {
    float h = p.var;
    if (r.Obs.Weight_Code == 1) h = P.Mean_Variance;
    if (r.Obs.Weight_Code == 2) {
      const float m = (p.yobs + 2.0f * p.ycalc) / 3.0f;
      // For yobs 90 and ycalc 105, m is 100 and h is 400 plus the variance of the point.
      h = 0.04f * m * m + p.var;
    }
    const double dy = p.yobs - p.ycalc;
    // Points without a positive variance add nothing, which avoids a division by zero.
    if (h > 0.0f) chi += dy * dy / h;
  }
  const int dof = static_cast<int>(P.Points.size()) - RC::Refinable_Count;
  value = dof > 0 ? static_cast<float>(chi / dof) : 0.0f;
}

// ---- Restraints

namespace {

// Returns the position of an atom, counted from 1, moved by its symmetry code. A blank code means
// the listed position; an operator number out of range falls back on the first operator, with the
// translation still added.
Vec3 image(const Quistrel_Run& r, int atom, const std::string& code) {
  const Vec3 x = r.Atoms.Atoms[static_cast<std::size_t>(atom - 1)].Coord;
  if (text::strip(code).empty()) return x;
  int n = 1;
  Vec3 t{};
  TELK_Crystallographic_Symmetry::Read_SymTrans_Code(code, n, t);
  if (n < 1 || n > static_cast<int>(r.SpG.SymOp.size())) n = 1;
  Vec3 y = TELK_Crystallographic_Symmetry::ApplySO(r.SpG.SymOp[static_cast<std::size_t>(n - 1)], x);
  for (int i = 0; i < 3; ++i) y[i] += t[i];
  return y;
}

bool valid_atoms(const Quistrel_Run& r, const int* a, int n) {
  for (int i = 0; i < n; ++i)
    if (a[i] < 1 || a[i] > r.Atoms.Natoms) return false;
  return true;
}

void calc_distance(const Quistrel_Run& r, RC::Restraint_Distance_Type& d) {
  if (!valid_atoms(r, d.Atoms.data(), 2)) return;
  const Vec3 x1 = r.Atoms.Atoms[static_cast<std::size_t>(d.Atoms[0] - 1)].Coord;
  d.Calculated = TELK_Geometry_Calc::Cell_Distance(x1, image(r, d.Atoms[1], d.Sym_Codes[0]), r.Cell);
}

void calc_angle(const Quistrel_Run& r, RC::Restraint_Angle_Type& a) {
  if (!valid_atoms(r, a.Atoms.data(), 3)) return;
  const Vec3 x1 = r.Atoms.Atoms[static_cast<std::size_t>(a.Atoms[0] - 1)].Coord;
  // The second atom is the apex. The first atom has no symmetry code, so Sym_Codes[0] belongs to
  // the second and Sym_Codes[1] to the third.
  const Vec3 x2 = image(r, a.Atoms[1], a.Sym_Codes[0]);
  const Vec3 x3 = image(r, a.Atoms[2], a.Sym_Codes[1]);
  Vec3 u{}, v{};
  for (int i = 0; i < 3; ++i) {
    u[i] = x1[i] - x2[i];
    v[i] = x3[i] - x2[i];
  }
  a.Calculated = TELK_Geometry_Calc::Angle_UvR(u, v, r.Cell.GD);
}

void calc_torsion(const Quistrel_Run& r, RC::Restraint_Torsion_Type& t) {
  if (!valid_atoms(r, t.Atoms.data(), 4)) return;
  std::array<Vec3, 4> x{};
  x[0] = r.Atoms.Atoms[static_cast<std::size_t>(t.Atoms[0] - 1)].Coord;
  for (int k = 1; k < 4; ++k) x[k] = image(r, t.Atoms[k], t.Sym_Codes[k - 1]);
  // The dihedral is computed without a cell or metric, so the coordinates are made Cartesian
  // first.
  for (auto& p : x) p = TELK_Math_3D::mat_vec(r.Cell.Cr_Orth_cel, p);
  t.Calculated = TELK_Geometry_Calc::Dihedral_Angle(x[0], x[1], x[2], x[3]);
}

template <class R>
float restraint_sum(const std::vector<R>& list, int count) {
  double s = 0.0;
  const int n = std::min(count, static_cast<int>(list.size()));
  for (int i = 0; i < n; ++i) {
    const R& x = list[i];
    if (x.Sigma <= 0.0f) continue;  // no weight without a sigma
    const double d = x.Target - x.Calculated;
    // Target 2.00, calculated 2.04 and sigma 0.02 add (0.04 / 0.02)^2 = 4.
    s += d * d / (static_cast<double>(x.Sigma) * x.Sigma);
  }
  return static_cast<float>(s);
}

template <class R, class F>
float restraint_term(std::vector<R>& list, int count, const std::vector<int>* atoms, F calc) {
  const int n = std::min(count, static_cast<int>(list.size()));
  for (int i = 0; i < n; ++i) {
    R& x = list[i];
    // A null list recalculates every restraint, otherwise only those naming a listed atom. The sum
    // still covers all, using the stored Calculated of the others, so a full pass must have filled
    // them before, and the list must name every atom moved since the last evaluation.
    bool named = atoms == nullptr;
    for (int a : x.Atoms)
      if (!named && std::find(atoms->begin(), atoms->end(), a) != atoms->end()) named = true;
    if (named) calc(x);
  }
  return restraint_sum(list, count);
}

}  // namespace

void Term_Dis_Restr(Quistrel_Run& r, float& value) {
  value = restraint_term(RC::Distance_Restraints, RC::Distance_Restraint_Count, nullptr,
                         [&](auto& x) { calc_distance(r, x); });
}
void Term_Ang_Restr(Quistrel_Run& r, float& value) {
  value = restraint_term(RC::Angle_Restraints, RC::Angle_Restraint_Count, nullptr, [&](auto& x) { calc_angle(r, x); });
}
void Term_Tor_Restr(Quistrel_Run& r, float& value) {
  value = restraint_term(RC::Torsion_Restraints, RC::Torsion_Restraint_Count, nullptr,
                         [&](auto& x) { calc_torsion(r, x); });
}
void Term_Dis_Restr_Atom(Quistrel_Run& r, const std::vector<int>& atoms, float& value) {
  value = restraint_term(RC::Distance_Restraints, RC::Distance_Restraint_Count, &atoms,
                         [&](auto& x) { calc_distance(r, x); });
}
void Term_Ang_Restr_Atom(Quistrel_Run& r, const std::vector<int>& atoms, float& value) {
  value =
      restraint_term(RC::Angle_Restraints, RC::Angle_Restraint_Count, &atoms, [&](auto& x) { calc_angle(r, x); });
}
void Term_Tor_Restr_Atom(Quistrel_Run& r, const std::vector<int>& atoms, float& value) {
  value = restraint_term(RC::Torsion_Restraints, RC::Torsion_Restraint_Count, &atoms,
                         [&](auto& x) { calc_torsion(r, x); });
}

// ---- Coordination and close contacts

void Term_Coordination(const Quistrel_Run& r, float& value) {
  double s = 0.0;
  for (int i = 0; i < r.Cost.BV.Num_Atoms && i < static_cast<int>(r.Cost.BV.Atoms.size()); ++i) {
    const auto& a = r.Cost.BV.Atoms[i];
    // Atoms without a wanted coordination do not count. Free_Var[2] is the calculated one, which
    // comes from the bond-valence terms; evaluate reaches those first because of their lower
    // index.
    if (a.Free_Var[3] < 0.001f) continue;
    s += std::fabs(a.Free_Var[3] - a.Free_Var[2]);
  }
  value = static_cast<float>(s * r.Cost.Coordination_Norm);
}

// Sums (Dmin / d)^Power over the neighbour lists, with no cut-off at Dmin: for Dmin 2.0 and Power
// 10, a distance of 1.6 adds about 9.3 and one of 2.5 about 0.11. The lists must have been
// refreshed for the current positions.
void Term_Anti_Bump(const Quistrel_Run& r, float& value) {
  const auto& C = TELK_Geometry_Calc::Coordination_Info;
  const auto& B = r.Cost.BV.Atoms;
  double s = 0.0;
  const int n = std::min<int>(r.Cost.BV.Num_Atoms, static_cast<int>(std::min(B.size(), C.Coord_Count.size())));
  for (int i = 0; i < n; ++i) {
    const std::string si = text::fit(B[i].Chem_Symbol, 2);
    for (int k = 0; k < C.Coord_Count[i]; ++k) {
      const int j = C.Neighbour_Atom[i][k];
      if (j < 1 || j > n) continue;
      const std::string sj = text::fit(B[j - 1].Chem_Symbol, 2);
      const float d = C.Neighbour_Dist[i][k];
      if (d <= 0.0f) continue;
      for (const auto& rel : r.Cost.Anti_Bump_List) {
        const bool mi = si == rel.Species_1 || si == rel.Species_2;
        const bool mj = sj == rel.Species_1 || sj == rel.Species_2;
        if (mi && mj) s += std::pow(static_cast<double>(rel.Dmin) / d, rel.Power);
      }
    }
  }
  value = static_cast<float>(s);
}

}  // namespace TELK_Quistrel
