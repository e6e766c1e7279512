// Set_Coordination_Info on structures with 500 atoms in the unit cell
// (radius 3.2 A): P 1 with 500 atoms, and P 1 21/c 1 with 125 atoms in the
// asymmetric unit.  The positions are those of compare.py, which times
// gemmi's NeighborSearch on the same structures.
#include <benchmark/benchmark.h>

#include <cmath>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

namespace G = TELK_Geometry_Calc;

namespace {

double jitter(int n, double seed) {
  const double s = std::sin(n * 12.9898 + seed) * 43758.5453;
  return s - std::floor(s);
}

struct Structure {
  G::Cell_Type cell;
  G::Space_Group_Type spg;
  G::Atom_List_Type atoms;
};

// A jittered grid of n1 x n2 x n3 points over the fraction f of the cell.
Structure make(const G::Vec3& len, const G::Vec3& ang, const char* symbol, int n1, int n2, int n3, int natoms,
               double f) {
  Structure s;
  TELK_Crystal_Metrics::Set_Crystal_Cell(len, ang, s.cell, std::string("A"));
  TELK_Crystallographic_Symmetry::Set_SpaceGroup(symbol, s.spg);
  TELK_Atoms::Allocate_Atom_List(natoms, s.atoms);
  int n = 0;
  for (int i = 0; i < n1 && n < natoms; ++i)
    for (int j = 0; j < n2 && n < natoms; ++j)
      for (int k = 0; k < n3 && n < natoms; ++k, ++n) {
        auto& a = s.atoms.Atoms[n];
        a.Label = "C" + std::to_string(n + 1);
        a.Coord = {static_cast<float>((i + 0.5 + 0.3 * (jitter(n, 1.0) - 0.5)) / n1),
                   static_cast<float>((j + 0.5 + 0.3 * (jitter(n, 2.0) - 0.5)) / n2),
                   static_cast<float>(f * (k + 0.5 + 0.3 * (jitter(n, 3.0) - 0.5)) / n3)};
      }
  return s;
}

void run(benchmark::State& state, const Structure& s) {
  int mc = 0;
  G::Allocate_Coordination_Arrays(s.atoms.Natoms, s.spg.General_Multip, 3.2f, mc);
  long long pairs = 0;
  for (auto _ : state) {
    G::Set_Coordination_Info(mc, 3.2f, s.cell, s.spg, s.atoms);
    benchmark::DoNotOptimize(G::Coordination_Info.Coord_Count.data());
  }
  for (int c : G::Coordination_Info.Coord_Count) pairs += c;
  state.counters["neighbours"] = static_cast<double>(pairs);
}

void BM_Set_Coordination_Info_P1_500(benchmark::State& state) {
  static const Structure s = make({17.6f, 17.6f, 17.6f}, {90, 90, 90}, "P 1", 8, 8, 8, 500, 1.0);
  run(state, s);
}

void BM_Set_Coordination_Info_P21c_500(benchmark::State& state) {
  static const Structure s = make({16.0f, 17.0f, 20.3f}, {90, 95, 90}, "P 1 21/c 1", 5, 5, 5, 125, 0.25);
  run(state, s);
}

}  // namespace

BENCHMARK(BM_Set_Coordination_Info_P1_500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Set_Coordination_Info_P21c_500)->Unit(benchmark::kMillisecond);
