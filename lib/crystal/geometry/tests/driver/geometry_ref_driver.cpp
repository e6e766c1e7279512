// Reference driver of the geometry module.  Reads from standard input:
//   mode (neighbours | sigmas | cif | setting)
//   a b c alpha beta gamma [six standard deviations]
//   space-group symbol
//   n, then n lines: label x y z [sx sy sz]
//   d_max                      (neighbours, sigmas; cif: d_max and d_angle)
//   nine numbers and an origin (setting: rows of M, row convention)
// and writes one result line per neighbour or per new atom.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

using namespace TELK_Geometry_Calc;

int main() {
  std::string mode, line;
  std::getline(std::cin, mode);
  std::getline(std::cin, line);
  std::istringstream cl(line);
  Vec3 len{}, ang{}, sl{}, sa{};
  cl >> len[0] >> len[1] >> len[2] >> ang[0] >> ang[1] >> ang[2];
  cl >> sl[0] >> sl[1] >> sl[2] >> sa[0] >> sa[1] >> sa[2];
  Cell_Type cell;
  TELK_Crystal_Metrics::Set_Crystal_Cell(len, ang, cell, std::string("A"), sl, sa);
  std::string symbol;
  std::getline(std::cin, symbol);
  Space_Group_Type spg;
  TELK_Crystallographic_Symmetry::Set_SpaceGroup(symbol, spg);
  std::fprintf(stderr, "group %s: %s, %d operators\n", symbol.c_str(), spg.Hall_Symbol.c_str(), spg.General_Multip);
  int n = 0;
  std::getline(std::cin, line);
  n = std::stoi(line);
  Atom_List_Type A;
  TELK_Atoms::Allocate_Atom_List(n, A);
  for (int i = 0; i < n; ++i) {
    std::getline(std::cin, line);
    std::istringstream al(line);
    auto& a = A.Atoms[i];
    al >> a.Label >> a.Coord[0] >> a.Coord[1] >> a.Coord[2] >> a.Coord_Sigma[0] >> a.Coord_Sigma[1] >>
        a.Coord_Sigma[2];
  }
  if (mode == "cif") {
    float dmax = 0, dangle = 0;
    std::cin >> dmax >> dangle;
    std::cout << "data_geometry\n";
    Write_Restraints_File(dmax, dangle, cell, spg, A, nullptr, std::nullopt, &std::cout);
    return Err_Geometry ? 1 : 0;
  }
  if (mode == "neighbours" || mode == "sigmas") {
    float dmax = 0;
    std::cin >> dmax;
    if (mode == "neighbours") {
      int mc = 0;
      Allocate_Coordination_Arrays(n, spg.General_Multip, dmax, mc);
      Set_Coordination_Info(mc, dmax, cell, spg, A);
    } else {
      Write_Restraints_File(dmax, 0.0f, cell, spg, A);
    }
    const auto& C = Coordination_Info;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < C.Coord_Count[i]; ++j)
        std::printf("%d %d %d %.6f %.6f %g %g %g\n", i + 1, C.Neighbour_Atom[i][j], C.Neighbour_Op[i][j],
                    C.Neighbour_Dist[i][j], C.Neighbour_Dist_Sigma[i][j], C.Neighbour_Trans[i][j][0],
                    C.Neighbour_Trans[i][j][1], C.Neighbour_Trans[i][j][2]);
    return Err_Geometry ? 1 : 0;
  }
  if (mode == "setting") {
    Mat3 M{};
    Vec3 o{};
    for (auto& r : M)
      for (auto& v : r) std::cin >> v;
    std::cin >> o[0] >> o[1] >> o[2];
    std::string code;
    std::cin >> code;
    std::getline(std::cin, line);
    std::getline(std::cin, symbol);  // operators of the group of the new setting, separated by ';'
    std::vector<std::string> ops;
    std::istringstream os(symbol);
    for (std::string op; std::getline(os, op, ';');) ops.push_back(op);
    Space_Group_Type spn;
    TELK_Crystallographic_Symmetry::Set_SpaceGroup(" ", spn, ops, static_cast<int>(ops.size()), "gen");
    std::fprintf(stderr, "new group: %s, %d operators\n", spn.Hall_Symbol.c_str(), spn.General_Multip);
    TELK_Atoms::Atom_Orbit_List_Type orb;
    TELK_Atoms::Write_Atoms_In_Cell(spg, cell, A, orb);
    Atom_List_Type out;
    Change_Setting_SG(spn, orb, M, o, out, code);
    for (int i = 0; i < out.Natoms; ++i)
      std::printf("%s %.6f %.6f %.6f %d %.6f\n", out.Atoms[i].Label.c_str(), out.Atoms[i].Coord[0],
                  out.Atoms[i].Coord[1], out.Atoms[i].Coord[2], out.Atoms[i].Mult, out.Atoms[i].Occ);
    return Err_Geometry ? 1 : 0;
  }
  return 2;
}
