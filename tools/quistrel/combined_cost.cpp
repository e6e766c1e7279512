// The weighted sum of the active cost terms for one trial vector, with a
// full path and an incremental one after a single-parameter move.
#include <algorithm>
#include <cmath>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/refinement/refinement_codes/refinement_codes.h"
#include "lib/refinement/structure_factors/structure_factors.h"
#include "tools/quistrel/quistrel.h"

namespace TELK_Quistrel {

namespace RC = TELK_Refinement_Codes;
namespace SF = TELK_Structure_Factors;
namespace GC = TELK_Geometry_Calc;
namespace BV = TELK_Bond_Valence;

void Set_Parameter_Atoms(Quistrel_Run& r) {
  const auto np = static_cast<std::size_t>(std::max(RC::Refinable_Count, 0));
  r.Parameter_Atoms.assign(np, {});
  r.Parameter_Is_Coordinate.assign(np, true);
  const auto add = [&](int code, int atom, bool coordinate) {
    if (code < 1 || code > RC::Refinable_Count) return;
    auto& v = r.Parameter_Atoms[static_cast<std::size_t>(code - 1)];
    if (std::find(v.begin(), v.end(), atom) == v.end()) v.push_back(atom);
    if (!coordinate) r.Parameter_Is_Coordinate[static_cast<std::size_t>(code - 1)] = false;
  };
  for (int i = 0; i < r.Atoms.Natoms; ++i) {
    const auto& a = r.Atoms.Atoms[static_cast<std::size_t>(i)];
    for (int c : a.Coord_Code) add(c, i + 1, true);
    add(a.Occ_Code, i + 1, false);
    add(a.Biso_Code, i + 1, false);
    for (int c : a.Aniso_Code) add(c, i + 1, false);
  }
}

namespace {

bool sf_term(int k) { return k == 0 || k == 1 || k == 7 || k == 10 || k == 11; }

// One evaluation of the active terms; `moved` null is the full path, else
// the atoms whose parameters changed.
float evaluate(Quistrel_Run& r, const std::vector<int>* moved) {
  Cost_State& c = r.Cost;
  bool sf_done = false, neighbours_done = false;
  const auto structure_factors = [&]() {
    if (sf_done) return;
    sf_done = true;
    if (moved)
      SF::Update_Structure_Factors(r.Obs.Reflex, r.Atoms, r.SpG, *moved, static_cast<int>(moved->size()),
                                   std::string("CO"), c.Radiation_Kind);
    else
      SF::Calc_Structure_Factors(r.Atoms, r.SpG, r.Obs.Reflex, c.Radiation_Kind, c.Wavelength);
  };
  const auto neighbours = [&]() {
    if (neighbours_done) return;
    neighbours_done = true;
    if (moved)
      for (int a : *moved)
        GC::Set_Coordination_Info_Orbits(a, c.Max_Coordination, c.Dmax_Coordination, r.Cell, r.SpG, r.Atoms);
    else
      GC::Set_Coordination_Info(c.Max_Coordination, c.Dmax_Coordination, r.Cell, r.SpG, r.Atoms);
  };
  double cost = 0.0;
  for (int k = 0; k < 12; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    if (!c.Cost_Active[kk]) continue;
    if (sf_term(k)) structure_factors();
    float& v = c.Cost_Value[kk];
    switch (k) {
      case 0: Term_F2obs_F2cal(r, v); break;
      case 1: Term_Fobs_Fcal(r, v); break;
      case 2: moved ? Term_Dis_Restr_Atom(r, *moved, v) : Term_Dis_Restr(r, v); break;
      case 3: moved ? Term_Ang_Restr_Atom(r, *moved, v) : Term_Ang_Restr(r, v); break;
      case 4: moved ? Term_Tor_Restr_Atom(r, *moved, v) : Term_Tor_Restr(r, v); break;
      case 5: neighbours(); BV::BVS_Cost(c.BV, v); break;
      case 6: neighbours(); BV::BVS_Coulomb_Cost(c.BV, c.Cost_Value[5], v); break;
      case 7: Term_FoFc_Powder(r, v); break;
      case 8: Term_Coordination(r, v); break;
      case 9: neighbours(); Term_Anti_Bump(r, v); break;
      default: Term_Powder_Profile(r, v); break;
    }
    if (k == 6)
      cost += static_cast<double>(c.Cost_Weight[5]) * c.Cost_Value[5] + static_cast<double>(c.Cost_Weight[6]) * v;
    else
      cost += static_cast<double>(c.Cost_Weight[kk]) * v;
  }
  ++r.Evaluations;
  return static_cast<float>(cost);
}

}  // namespace

void Combined_Cost(Quistrel_Run& r, const TELK_Simulated_Annealing::Vec80& trial, float& cost) {
  const int n = std::min<int>(RC::Refinable_Count, TELK_Simulated_Annealing::Max_Par);
  // The atoms of every changed parameter: one move, or a rejected move and
  // the next one, touch one or two parameters.  Any change of a parameter
  // that is not a coordinate (thermal tables) takes the full path.
  std::vector<int>& moved = r.Moved_Atoms;
  moved.clear();
  int changed = 0;
  bool incremental = static_cast<int>(r.Parameter_Atoms.size()) >= n;
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    RC::Refinable_Shifts[k] = trial[k] - RC::Refinable_Values[k];
    RC::Refinable_Values[k] = trial[k];
    if (std::fabs(RC::Refinable_Shifts[k]) <= 1e-5f) continue;
    ++changed;
    if (!incremental) continue;
    if (!r.Parameter_Is_Coordinate[k] || r.Parameter_Atoms[k].empty()) {
      incremental = false;
      continue;
    }
    for (int a : r.Parameter_Atoms[k])
      if (std::find(moved.begin(), moved.end(), a) == moved.end()) moved.push_back(a);
  }
  // The atoms are always set from the values, so the incremental path sees
  // exactly the structure the full one would.
  RC::Set_Atoms_From_Refinable_Vector(r.Atoms, "V");
  if (changed == 0 || !incremental || 2 * static_cast<int>(moved.size()) > r.Atoms.Natoms + 1)
    cost = evaluate(r, nullptr);
  else
    cost = evaluate(r, &moved);
}

void Combined_Cost_Full(Quistrel_Run& r, const TELK_Simulated_Annealing::Vec80& trial, float& cost) {
  const int n = std::min<int>(RC::Refinable_Count, TELK_Simulated_Annealing::Max_Par);
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    RC::Refinable_Shifts[k] = trial[k] - RC::Refinable_Values[k];
    RC::Refinable_Values[k] = trial[k];
  }
  RC::Set_Atoms_From_Refinable_Vector(r.Atoms, "V");
  cost = evaluate(r, nullptr);
}

}  // namespace TELK_Quistrel
