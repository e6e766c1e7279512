// Driver of the magnetic CIF and moment-constraint reference tests.
//   magcif_driver constraints        < groups and points on stdin
//   magcif_driver read <file>        group, cell, atoms and moments of a file
//   magcif_driver rewrite <in> <out> reads a file and writes it again
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/io/magnetic_cif/magnetic_cif.h"

namespace MS = TELK_Magnetic_Symmetry;
using TELK_Crystallographic_Symmetry::Vec3;

namespace {

// Input: "G n", n lines "r11 .. r33 t1 t2 t3 time_reversal", "P m", m lines
// "x y z"; repeated, ended by "E".  Output per point: "C order c1 c2 c3 m1 m2 m3".
int constraints() {
  std::string tag;
  // Any tag other than G ends the loop, so the closing E and an exhausted or unreadable input both
  // stop it.
  while (std::cin >> tag && tag == "G") {
    int n = 0;
    std::cin >> n;
    MS::Magnetic_Space_Group_Type g;
    for (int k = 0; k < n; ++k) {
      TELK_Crystallographic_Symmetry::Sym_Oper_Type s;
      MS::MSym_Oper_Type m;
      for (auto& row : s.Rot)
        for (int& v : row) std::cin >> v;
      for (float& v : s.Tr) std::cin >> v;
      int tr = 1;
      std::cin >> tr;
      const auto& r = s.Rot;
      // A moment is an axial vector, so its matrix is det(R) times the time reversal times R. A
      // mirror x,-y,z with time reversal -1 has det -1, the product is +1, and the moment matrix
      // is again diag(1,-1,1).
      const int det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                      r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                      r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.Rot[i][j] = det * tr * r[i][j];
      m.Phas = static_cast<float>(tr);
      g.SymOp.push_back(s);
      g.MSymOp.push_back(m);
      // The symbols stay empty, but each operator still gets an entry so that the four lists keep
      // equal length and share one index.
      g.SymopSymb.emplace_back();
      g.MSymopSymb.emplace_back();
    }
    g.Multip = n;
    std::string p;
    int np = 0;
    std::cin >> p >> np;
    for (int i = 0; i < np; ++i) {
      Vec3 x{};
      std::cin >> x[0] >> x[1] >> x[2];
      // Start values and codes are set anew for each point because the call below takes both and
      // they are printed afterwards. Three different components make an equality or a zero forced
      // by symmetry visible in the output.
      Vec3 moment{0.3f, 0.7f, 1.1f};
      Vec3 codes{1, 1, 1};
      int counter = 0;
      MS::Get_Moment_Constraints(x, moment, g, counter, codes);
      int order = 0;
      // A stabilizer is a subset of the group, so n slots are enough for its operators and their
      // translations.
      std::vector<int> ptr(static_cast<std::size_t>(n));
      std::vector<Vec3> atr(static_cast<std::size_t>(n));
      MS::Get_Magnetic_Stabilizer(x, g, order, ptr, atr);
      std::printf("C %d %.4f %.4f %.4f %.6f %.6f %.6f\n", order, codes[0], codes[1], codes[2], moment[0], moment[1],
                  moment[2]);
    }
  }
  return 0;
}

int read(const std::string& file) {
  TELK_Crystal_Metrics::Cell_Type cell;
  MS::Magnetic_Space_Group_Type g;
  TELK_Atoms::MAtom_List_Type atoms;
  MS::Read_Magnetic_CIF(file, cell, g, atoms);
  // A failed read is a normal result here: its message goes to stdout with exit code 0, and code 2
  // is kept for wrong usage.
  if (MS::Err_MagSym) {
    std::printf("ERROR %s\n", MS::Err_MagSym_Mess.c_str());
    return 0;
  }
  std::printf("CELL %.5f %.5f %.5f %.4f %.4f %.4f\n", cell.Cell_Len[0], cell.Cell_Len[1], cell.Cell_Len[2],
              cell.Cell_Ang[0], cell.Cell_Ang[1], cell.Cell_Ang[2]);
  std::printf("BNS %s|%s\n", g.BNS_num.c_str(), g.BNS_symb.c_str());
  for (int k = 0; k < g.Multip; ++k) {
    const auto& s = g.SymOp[k];
    std::printf("OP");
    for (const auto& row : s.Rot)
      for (int v : row) std::printf(" %d", v);
    // An OP line holds nine rotation integers, three translations, the time reversal and then the
    // nine integers of the moment matrix.
    std::printf(" %.6f %.6f %.6f %d", s.Tr[0], s.Tr[1], s.Tr[2], static_cast<int>(g.MSymOp[k].Phas));
    for (const auto& row : g.MSymOp[k].Rot)
      for (int v : row) std::printf(" %d", v);
    std::printf("\n");
  }
  for (const auto& a : atoms.Atoms)
    std::printf("ATOM %s %s %.6f %.6f %.6f %d %.6f %.1f %.6f %.6f %.6f\n", a.Label.c_str(), a.Chem_Symbol.c_str(),
                a.Coord[0], a.Coord[1], a.Coord[2], a.Mult, a.Occ, a.Moment, a.Fourier_Re[0][0], a.Fourier_Re[0][1],
                a.Fourier_Re[0][2]);
  return 0;
}

int rewrite(const std::string& in, const std::string& out) {
  TELK_Crystal_Metrics::Cell_Type cell;
  MS::Magnetic_Space_Group_Type g;
  TELK_Atoms::MAtom_List_Type atoms;
  MS::Read_Magnetic_CIF(in, cell, g, atoms);
  if (MS::Err_MagSym) {
    std::printf("ERROR %s\n", MS::Err_MagSym_Mess.c_str());
    return 0;
  }
  // Opening the stream empties an existing file, so it comes after the error check: a failed read
  // leaves the old output as it was.
  std::ofstream f(out);
  MS::Write_Magnetic_CIF(f, cell, g, atoms);
  std::printf("OK\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // With no argument the command is an empty text, which matches no branch and ends at the usage
  // message, as does a command with too few arguments.
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "constraints") return constraints();
  if (cmd == "read" && argc > 2) return read(argv[2]);
  if (cmd == "rewrite" && argc > 3) return rewrite(argv[2], argv[3]);
  std::fprintf(stderr, "usage: magcif_driver constraints | read <file> | rewrite <in> <out>\n");
  return 2;
}
