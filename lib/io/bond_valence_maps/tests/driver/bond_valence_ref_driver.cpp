// Reference driver of the bond-valence tests.  Reads from standard input:
//   line 1: "props" (the atomic properties, nothing more), "bvs" (report and
//   costs) or "bvel" / "bvsmap" (maps)
//   cell (a b c alpha beta gamma), space-group symbol, number of atoms,
//   one line per atom "label symbol charge x y z", then
//   bvs:          d_max of the neighbour search
//   bvel, bvsmap: "test_species nx ny nz drmax root"
// bvs prints the species, the pair parameters, the costs and the listing;
// the maps write their files under root.
#include <iostream>
#include <sstream>
#include <string>

#include "lib/crystal/bond_valence/bond_valence.h"
#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/io/bond_valence_maps/bond_valence_maps.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

using namespace TELK_Bond_Valence;
namespace CS = TELK_Crystallographic_Symmetry;

int main() {
  std::string kind, sym;
  std::getline(std::cin, kind);
  if (kind == "props") {
    TELK_Bond_Valence_Tables::Set_Atomic_Prop_Table();
    for (const auto& r : TELK_Bond_Valence_Tables::Atomic_Prop_Table)
      std::cout << r.Z << ' ' << r.Species << ' ' << r.Mass << ' ' << r.N_Principal << ' ' << r.Group << ' '
                << r.Block << '\n';
    return 0;
  }
  TELK_Atoms::Vec3 len{}, ang{};
  std::cin >> len[0] >> len[1] >> len[2] >> ang[0] >> ang[1] >> ang[2];
  std::cin.ignore(1000, '\n');
  std::getline(std::cin, sym);
  int n = 0;
  std::cin >> n;
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystal_Metrics::Set_Crystal_Cell(len, ang, cell);
  CS::Space_Group_Type sg;
  CS::Set_SpaceGroup(sym, sg);
  if (CS::Symm_Error_Flag) {
    std::cerr << CS::Symm_Error_Text << '\n';
    return 2;
  }
  TELK_Atoms::Atom_List_Type atoms;
  TELK_Atoms::Allocate_Atom_List(n, atoms);
  for (auto& a : atoms.Atoms) {
    std::cin >> a.Label >> a.Chem_Symbol >> a.Charge >> a.Coord[0] >> a.Coord[1] >> a.Coord[2];
    a.Sfac_Symbol = a.Chem_Symbol;
    a.Mult = CS::Get_Multip_Pos(a.Coord, sg);
    a.Occ = static_cast<float>(a.Mult) / static_cast<float>(sg.General_Multip);
  }
  BV_Atom_List_Type A;
  Allocate_BV_Atom_List(n, A);
  for (int i = 0; i < n; ++i) A.Atoms[i] = atoms.Atoms[i];
  Init_Err_BondValence();
  Set_Species_Table(A, sg.General_Multip);
  auto fail = [] {
    std::cerr << Err_BondValence_Mess << '\n';
    return 3;
  };
  if (Err_BondValence) return fail();
  std::cout.precision(9);
  if (kind == "bvs") {
    float dmax = 0;
    std::cin >> dmax;
    Set_Species_BVS_Table(A);
    if (Err_BondValence) return fail();
    int mc = 0;
    TELK_Geometry_Calc::Allocate_Coordination_Arrays(n, sg.General_Multip, dmax, mc);
    TELK_Geometry_Calc::Set_Coordination_Info(mc, dmax, cell, sg, atoms);
    for (int s = 0; s < A.Num_Species; ++s)
      std::cout << "species " << s + 1 << ' ' << A.Species_Name[s] << ' ' << A.Species_Radius[s] << '\n';
    for (int i = 0; i < A.Num_Species; ++i)
      for (int j = 0; j < A.Num_Species; ++j)
        std::cout << "pair " << i + 1 << ' ' << j + 1 << ' ' << Pair_BV_d0(i, j) << ' ' << Pair_BV_b(i, j) << '\n';
    for (const auto& a : A.Atoms)
      std::cout << "atom " << a.Label << ' ' << Species_Index(a) << ' ' << a.Mult << ' ' << BV_Occ(a) << '\n';
    std::cout << "ucell " << A.N_Atoms_UCell << '\n';
    float cost = 0, rms = 0, rep = 0, ccost = 0, coul = 0;
    BVS_Cost(A, cost, &rep);
    BVS_Cost(A, rms, nullptr, true);
    BVS_Coulomb_Cost(A, ccost, coul);
    std::cout << "cost " << cost << ' ' << rms << ' ' << rep << ' ' << ccost << ' ' << coul << '\n';
    std::ostringstream listing;
    Calc_BVS(A, &listing, std::nullopt, {}, std::string("ref"));
    if (Err_BondValence) return fail();
    std::cout << "LISTING\n" << listing.str();
    return 0;
  }
  std::string test, root;
  int nx = 0, ny = 0, nz = 0;
  float drmax = 0;
  std::cin >> test >> nx >> ny >> nz >> drmax >> root;
  if (kind == "bvel") {
    Set_Species_BVEL_Table(A);
    if (Err_BondValence) return fail();
    float vol = 0, emin = 0;
    int npix = 0;
    Calc_Map_BVEL(A, sg, cell, root, nx, ny, nz, test, drmax, 0.5f, &vol, &emin, &npix, false);
  } else {
    Set_Species_BVS_Table(A);
    if (Err_BondValence) return fail();
    Calc_Map_BVS(A, sg, cell, root, nx, ny, nz, test, drmax);
  }
  if (Err_BondValence) return fail();
  return 0;
}
