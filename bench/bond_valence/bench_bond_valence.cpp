// Bond-valence maps and costs.  Rutile TiO2 (a 4.594, c 2.959) with an H+
// point atom; maps on a 46 x 46 x 30 grid (about 0.1 A) with Drmax 8 A.  The
// cost runs on a 4 x 4 x 2 rutile supercell in P 1 (192 atoms).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/io/bond_valence_maps/bond_valence_maps.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

using namespace TELK_Bond_Valence;
namespace CS = TELK_Crystallographic_Symmetry;

namespace {

// The two map benchmarks and the cost benchmark each build a Setup before their loop, so
// construction stays out of the measured time. A builder sets the cell and space group, appends
// atoms with add, and then calls finish, which copies them into the bond-valence list that the
// library calls work on. The benchmark then fills the BVEL or BVS species table, which has to come
// after finish because it works on that list. Failures are reported through the library's global
// error flag, which is read once the loop is over.
struct Setup {
  TELK_Crystal_Metrics::Cell_Type cell;
  CS::Space_Group_Type sg;
  TELK_Atoms::Atom_List_Type atoms;
  BV_Atom_List_Type bv;
};

void add(TELK_Atoms::Atom_List_Type& A, const char* label, const char* sym, float q, TELK_Atoms::Vec3 x, int mult,
         int M) {
  TELK_Atoms::Atom_Type a;
  TELK_Atoms::Init_Atom_Type(a);
  a.Label = label;
  a.Chem_Symbol = a.Sfac_Symbol = sym;
  a.Charge = q;
  a.Coord = x;
  a.Mult = mult;
  // Occupancy is the site multiplicity over the general one, M: Ti in rutile gets 2/16 = 0.125 and
  // O gets 4/16 = 0.25. In P 1 both are 1, which gives 1.
  a.Occ = static_cast<float>(mult) / static_cast<float>(M);
  A.Atoms.push_back(a);
  A.Natoms = static_cast<int>(A.Atoms.size());
}

// Needs the space group and all atoms in place: Natoms sizes the new list and General_Multip goes
// to the species table. Atoms added later would not reach s.bv.
void finish(Setup& s) {
  Allocate_BV_Atom_List(s.atoms.Natoms, s.bv);
  for (int i = 0; i < s.atoms.Natoms; ++i) s.bv.Atoms[i] = s.atoms.Atoms[i];
  Init_Err_BondValence();
  Set_Species_Table(s.bv, s.sg.General_Multip);
}

Setup rutile_with_h() {
  Setup s;
  TELK_Crystal_Metrics::Set_Crystal_Cell({4.594f, 4.594f, 2.959f}, {90, 90, 90}, s.cell);
  CS::Set_SpaceGroup("P 42/m n m", s.sg);
  add(s.atoms, "Ti1", "Ti", 4, {0, 0, 0}, 2, 16);
  add(s.atoms, "O1", "O", -2, {0.3053f, 0.3053f, 0}, 4, 16);
  add(s.atoms, "H+1", "H", 1, {0.5f, 0, 0}, 4, 16);
  finish(s);
  return s;
}

Setup rutile_supercell() {
  Setup s;
  const int na = 4, nc = 2;
  TELK_Crystal_Metrics::Set_Crystal_Cell({4.594f * na, 4.594f * na, 2.959f * nc}, {90, 90, 90}, s.cell);
  CS::Set_SpaceGroup("P 1", s.sg);
  const float u = 0.3053f;
  const TELK_Atoms::Vec3 ti[2] = {{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
  // The four O sites of one rutile cell written out, since P 1 generates no copies. With u =
  // 0.3053 the third is (0.8053, 0.1947, 0.5).
  const TELK_Atoms::Vec3 o[4] = {{u, u, 0}, {1 - u, 1 - u, 0}, {0.5f + u, 0.5f - u, 0.5f}, {0.5f - u, 0.5f + u, 0.5f}};
  int n = 0;
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < na; ++j)
      for (int k = 0; k < nc; ++k) {
        auto at = [&](const TELK_Atoms::Vec3& x) {
          // Shifts a site into subcell (i, j, k) and rescales it to the large cell: x = 0.5 with i
          // = 3 becomes 3.5 / 4 = 0.875.
          return TELK_Atoms::Vec3{(x[0] + i) / na, (x[1] + j) / na, (x[2] + k) / nc};
        };
        // One counter serves both elements, so no label number repeats: Ti1, Ti2, O3 to O6, then
        // Ti7. Six atoms in each of 32 subcells make the 192.
        for (const auto& x : ti) add(s.atoms, ("Ti" + std::to_string(++n)).c_str(), "Ti", 4, at(x), 1, 1);
        for (const auto& x : o) add(s.atoms, ("O" + std::to_string(++n)).c_str(), "O", -2, at(x), 1, 1);
      }
  finish(s);
  int mc = 0;
  // The coordination calls read s.atoms, so they follow the loops that fill it. Both use the same
  // 3.6 limit; change the two together.
  TELK_Geometry_Calc::Allocate_Coordination_Arrays(s.atoms.Natoms, 1, 3.6f, mc);
  TELK_Geometry_Calc::Set_Coordination_Info(mc, 3.6f, s.cell, s.sg, s.atoms);
  return s;
}

const std::string root = (std::filesystem::temp_directory_path() / "telk_bench_bv").string();

void BM_Calc_Map_BVEL_Rutile_H(benchmark::State& st) {
  Setup s = rutile_with_h();
  Set_Species_BVEL_Table(s.bv);
  for (auto _ : st) Calc_Map_BVEL(s.bv, s.sg, s.cell, root, 46, 46, 30, "H+1", 8.0f);
  if (Err_BondValence) st.SkipWithError(Err_BondValence_Mess.c_str());
}

void BM_Calc_Map_BVS_Rutile_H(benchmark::State& st) {
  Setup s = rutile_with_h();
  Set_Species_BVS_Table(s.bv);
  for (auto _ : st) Calc_Map_BVS(s.bv, s.sg, s.cell, root, 46, 46, 30, "H+1", 8.0f, 0.2f);
  if (Err_BondValence) st.SkipWithError(Err_BondValence_Mess.c_str());
}

void BM_BVS_Cost_192(benchmark::State& st) {
  Setup s = rutile_supercell();
  Set_Species_BVS_Table(s.bv);
  float cost = 0, rep = 0;
  for (auto _ : st) {
    BVS_Cost(s.bv, cost, &rep);
    benchmark::DoNotOptimize(cost);
  }
  if (Err_BondValence) st.SkipWithError(Err_BondValence_Mess.c_str());
  // Shows the cost of the last pass, so a change in the result is visible beside the time.
  st.counters["cost"] = cost;
}

}  // namespace

BENCHMARK(BM_Calc_Map_BVEL_Rutile_H)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Calc_Map_BVS_Rutile_H)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BVS_Cost_192)->Unit(benchmark::kMicrosecond);
