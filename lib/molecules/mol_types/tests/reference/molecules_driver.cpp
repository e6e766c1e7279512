// Driver of the molecule reference tests: reads commands on standard input
// and prints the results for the Python scripts to compare.
//
//   cell a b c alpha beta gamma
//   mol TYPE N IN_CRYSTAL ROT cx cy cz o1 o2 o3     then N lines:
//       label species x y z n1 n2 n3
//   run OP [args]      converts the molecule in place and prints it
//                      (OP: z2c c2z f2z z2f s2f f2s c2s s2c f2c c2f s2z conn
//                       fixorient O X XY)
//   euler ROT a1 a2 a3 / phithechi m11 m12 ... m33 / formula / cellmat
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/molecules/mol_types/molecules.h"

namespace {

using namespace TELK_Molecules;

void print_matrix(const char* tag, const Mat3& m) {
  std::printf("%s", tag);
  for (const auto& r : m)
    for (float x : r) std::printf(" %.9g", x);
  std::printf("\n");
}

void print_molecule(const Molecule_Type& m) {
  if (Err_Molec)
    std::printf("err %s\n", Err_Molec_Mess.c_str());
  else
    std::printf("ok\n");
  std::printf("type %s\n", m.Coordinate_Type.c_str());
  std::printf("centre %.9g %.9g %.9g\n", m.Centre[0], m.Centre[1], m.Centre[2]);
  std::printf("orientation %s %.9g %.9g %.9g\n", m.Rotation_Type.c_str(), m.Orientation[0], m.Orientation[1],
              m.Orientation[2]);
  print_matrix("matrix", m.Orient_Matrix);
  for (int i = 0; i < m.Natoms; ++i) {
    const auto k = static_cast<std::size_t>(i);
    std::printf("atom %s %s %.9g %.9g %.9g %d %d %d\n", m.Atom_Label[k].c_str(), m.Atom_Species[k].c_str(),
                m.Atom_Coor[k][0], m.Atom_Coor[k][1], m.Atom_Coor[k][2], m.Conn[k][0], m.Conn[k][1], m.Conn[k][2]);
  }
  std::printf("end\n");
}

}  // namespace

int main() {
  Cell_Type cell;
  TELK_Crystal_Metrics::Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, cell);
  Molecule_Type mol;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    if (!(in >> cmd)) continue;
    if (cmd == "cell") {
      Vec3 l{}, a{};
      in >> l[0] >> l[1] >> l[2] >> a[0] >> a[1] >> a[2];
      TELK_Crystal_Metrics::Set_Crystal_Cell(l, a, cell);
    } else if (cmd == "mol") {
      std::string type, rot;
      int n = 0, placed = 0;
      in >> type >> n >> placed >> rot;
      Init_Molecule(mol, n);
      mol.Name = "driver";
      mol.Coordinate_Type = type;
      mol.In_Crystal = placed != 0;
      mol.Rotation_Type = rot;
      in >> mol.Centre[0] >> mol.Centre[1] >> mol.Centre[2] >> mol.Orientation[0] >> mol.Orientation[1] >>
          mol.Orientation[2];
      for (std::size_t k = 0; k < static_cast<std::size_t>(n) && std::getline(std::cin, line); ++k) {
        std::istringstream a(line);
        a >> mol.Atom_Label[k] >> mol.Atom_Species[k] >> mol.Atom_Coor[k][0] >> mol.Atom_Coor[k][1] >>
            mol.Atom_Coor[k][2] >> mol.Conn[k][0] >> mol.Conn[k][1] >> mol.Conn[k][2];
        mol.Atom_Occ[k] = 1.0f;
      }
    } else if (cmd == "run") {
      std::string op;
      in >> op;
      Init_Err_Molec();
      if (op == "z2c") Zmatrix_to_Cartesian(mol);
      else if (op == "c2z") Cartesian_to_Zmatrix(mol, nullptr, &cell);
      else if (op == "f2z") Fractional_to_Zmatrix(mol, cell);
      else if (op == "z2f") Zmatrix_to_Fractional(mol, cell);
      else if (op == "s2f") Spherical_to_Fractional(mol, cell);
      else if (op == "f2s") Fractional_to_Spherical(mol, cell);
      else if (op == "c2s") Cartesian_to_Spherical(mol);
      else if (op == "s2c") Spherical_to_Cartesian(mol);
      else if (op == "f2c") Fractional_to_Cartesian(mol, cell);
      else if (op == "c2f") Cartesian_to_Fractional(mol, cell);
      else if (op == "s2z") Spherical_to_ZMatrix(mol, nullptr, &cell);
      else if (op == "conn") Connectivity(mol);
      else if (op == "fixorient") {
        int o = 1, x = 2, xy = 3;
        in >> o >> x >> xy;
        Mat3 axes{};
        Fix_Orient_Cartesian(mol, nullptr, o, x, xy, &axes);
        print_matrix("axes", axes);
      }
      print_molecule(mol);
    } else if (cmd == "euler") {
      std::string rot;
      float a1 = 0, a2 = 0, a3 = 0;
      in >> rot >> a1 >> a2 >> a3;
      Mat3 m{};
      Set_Euler_Matrix(rot, a1, a2, a3, m);
      print_matrix("matrix", m);
    } else if (cmd == "phithechi") {
      Mat3 m{};
      for (auto& r : m)
        for (float& x : r) in >> x;
      float p = 0, t = 0, c = 0;
      TELK_Geometry_Calc::Init_Err_Geometry();
      TELK_Geometry_Calc::Get_PhiTheChi(m, p, t, c, std::string("D"));
      std::printf("angles %.9g %.9g %.9g %d\n", p, t, c, TELK_Geometry_Calc::Err_Geometry ? 1 : 0);
    } else if (cmd == "formula") {
      std::string f;
      float w = 0;
      Formula_Of_Molecule(mol, f, &w);
      std::printf("formula %s %.9g\n", f.c_str(), w);
    } else if (cmd == "cellmat") {
      print_matrix("cr_orth", cell.Cr_Orth_cel);
      print_matrix("orth_cr", cell.Orth_Cr_cel);
    }
    std::fflush(stdout);
  }
  return 0;
}
