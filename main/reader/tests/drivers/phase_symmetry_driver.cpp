// Reads a one-phase control file per space-group symbol (stdin, one a line:
// "hall <symbol>" or "hm <symbol>") and prints what the reader kept:
//   <n>|Nsym Cen Fac_SF Laue status|r11 .. r33 t1 t2 t3;...
// Rotations are the table rotations of the kept indices, signs applied.
// "cell <Laue> <a> <b> <c> <al> <be> <ga>" prints the six metric slots of a
// P 1 phase with that Laue class forced (the cell constraint is not applied
// for Laue 1).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/codes/refinement_codes.h"
#include "main/reader/control_reader.h"

namespace {

// The operator block of a phase given by operators: "ops <isy> <laue> <op>;<op>;...".
std::string operator_block(std::istringstream& in, int& isy) {
  namespace CS = TELK_Crystallographic_Symmetry;
  int laue = 1;
  std::string list;
  in >> isy >> laue;
  std::getline(in, list);
  std::vector<std::string> ops;
  std::istringstream ls(list);
  // Blank pieces are dropped and leading blanks cut, so "x,y,z; -x,-y,z;" yields two operators and
  // the closing semicolon adds none.
  for (std::string op; std::getline(ls, op, ';');)
    if (op.find_first_not_of(' ') != std::string::npos) ops.push_back(op.substr(op.find_first_not_of(' ')));
  std::ostringstream b;
  // The count is taken after the blank pieces are gone, so it matches the number of operator lines
  // written below.
  b << ops.size() << " 1 " << laue << " 0\n";
  for (const auto& op : ops) {
    // With isy 1 an operator is written as twelve numbers, each rotation row followed by its
    // translation component: r11 r12 r13 t1, then r21 and so on. For other values the symbolic
    // text goes out unchanged after SYMM.
    if (isy == 1) {
      CS::IMat3 r{};
      CS::Vec3 t{};
      CS::Read_Xsym(op, 1, r, t);
      for (int i = 0; i < 3; ++i) b << ' ' << r[i][0] << ' ' << r[i][1] << ' ' << r[i][2] << ' ' << t[i];
      b << "\n";
    } else {
      b << "SYMM " << op << "\n";
    }
  }
  return b.str();
}

// Only the Isy item, the symbol line and the operator block vary. The block is inserted straight
// after the symbol line and must bring its own line ends; empty, it leaves no gap. Isy is written
// four columns wide to fit the phase line, whose leading 0 declares no atoms, so no atom lines
// follow.
std::string control_file(const std::string& symbol, int isy = 0, const std::string& block = "") {
  return "symmetry\n"
         "   0   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
         "   0   0   1   0   1   0   0   0   0   1  10   0   0   0   0   0   0\n"
         " 1.540560 1.544390  0.50000  40.000  8.0000  0.9100  0.0000   0.00    0.0000  0.0000\n"
         " 10  0.10  1.00  1.00  1.00  1.00     20.000    0.0200    120.000   0.000   0.000\n"
         "    0\n"
         "  0.00000  0.00 0.00000   0.00  0.00000   0.00 1.540560   0.00   0\n"
         "   100.00   0.000   0.000   0.000   0.000   0.000\n"
         "     0.00   0.000   0.000   0.000   0.000   0.000\n"
         "phase\n"
         "   0   0   0 0.0 0.0 1.0   0   0" + fortran_io::write_I(isy, 4) + "   0   0        0.000     0   5   0\n" +
         symbol + "\n" + block +
         "  1.0000       0.5000   0.00000   0.00000   0.00000   0.00000       0\n"
         "     0.000       0.000     0.000     0.000     0.000     0.000\n"
         "   0.010000  -0.005000   0.005000   0.000000   0.000000   0.000000   0.000000    0\n"
         "      0.000      0.000      0.000      0.000      0.000      0.000      0.000\n"
         "   5.000000   6.000000   7.000000  90.000000  90.000000  90.000000\n"
         "     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000\n"
         "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
         "     0.00     0.00     0.00     0.00     0.00     0.00\n";
}

int read_symbol(const std::string& symbol, const std::string& path, Run_Model::Control_File_Model& m, int isy = 0,
                const std::string& block = "") {
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // open_unit reads the path.
  std::ofstream(path, std::ios::binary) << control_file(symbol, isy, block);
  std::ostringstream sink;
  m.Screen = &sink;
  m.Job_Code = "symmetry";
  m.Pattern(1).Dat_Name = "symmetry";
  fortran_io::open_unit(1, path, fortran_io::UnitMode::Read);
  Pcr_Reader::Read_Control_File(m, 1);
  fortran_io::close_unit(1);
  return TELK_String_Utilities::FindFMT_Status;
}

// No control file is read here: the Laue class is put directly into a fresh model and the
// constraint routine is called on the given cell.
void print_cell(std::istringstream& in) {
  int laue = 1;
  std::array<float, 6> c{};
  in >> laue >> c[0] >> c[1] >> c[2] >> c[3] >> c[4] >> c[5];
  Run_Model::Control_File_Model m;
  m.Phase(1).Laue = laue;
  Main_Codes::Cell_Work cw;
  cw.Cell = c;
  const bool ok = Main_Codes::Apply_Cell_Constraints(m, 1, 1, cw);
  const auto& g = cw.Metric;
  // Nine significant digits are enough to tell any two floats apart. The setting stays on cout, so
  // it also holds for the lines printed afterwards.
  std::cout.precision(9);
  // The flag follows the status convention, 0 for success. The metric slots come in the order 11,
  // 22, 33, 23, 13, 12, followed by the cell as it stands after the call.
  std::cout << (ok ? 0 : 1) << ' ' << g[0][0] << ' ' << g[1][1] << ' ' << g[2][2] << ' ' << g[1][2] << ' ' << g[0][2]
            << ' ' << g[0][1];
  for (float v : cw.Cell) std::cout << ' ' << v;
  std::cout << '\n';
}

}  // namespace

int main() {
  namespace CS = TELK_Crystallographic_Symmetry;
  // The process id keeps drivers running side by side from overwriting each other's file. Within
  // one run the same path is rewritten for each symbol and removed after the loop.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("phase_symmetry_" + std::to_string(::getpid()) + ".pcr")).string();
  std::string line;
  int n = 0;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "cell") {
      print_cell(in);
      // Cell lines skip the counter, so the printed numbers run over the symbol and operator lines
      // only.
      continue;
    }
    std::string symbol, block;
    int isy = 0;
    if (kind == "ops") {
      block = operator_block(in, isy);
      // The layout has a symbol line even when operators are given, so P 1 fills it and the
      // operators come from the block.
      symbol = "P 1";
    } else {
      std::getline(in, symbol);
      // getline keeps the blank after the kind word, so "hm P 1" arrives as " P 1" and is cut to
      // "P 1". A symbol must be present on the line.
      symbol = symbol.substr(symbol.find_first_not_of(' '));
      if (kind == "hall") symbol = "HALL " + symbol;
    }
    Run_Model::Control_File_Model m;
    const int status = read_symbol(symbol, path, m, isy, block);
    const auto& ph = m.Phase(1);
    std::cout << ++n << '|' << ph.Nsym << ' ' << ph.Cen << ' ' << ph.Fac_SF << ' ' << ph.Laue << ' ' << status << '|';
    for (std::size_t i = 0; i < ph.Op_Rot.size(); ++i) {
      const int idx = ph.Op_Rot[i];
      // Kept indices count from 1 and carry the sign of the operator: -3 selects table entry 2 and
      // negates all nine elements. Index 0 would have no entry.
      const auto& r = CS::Rot_Ref_Table[static_cast<std::size_t>(std::abs(idx) - 1)];
      const int s = idx < 0 ? -1 : 1;
      for (const auto& row : r)
        for (int v : row) std::cout << s * v << ' ';
      for (float t : ph.Op_Tr[i]) std::cout << t << ' ';
      std::cout << ';';
    }
    // The group built from the operators.
    std::cout << '|' << ph.SpG.General_Multip << '|';
    // These operators hold their own matrices, so they are printed without table lookup or sign.
    for (const auto& op : ph.SpG.SymOp) {
      for (const auto& row : op.Rot)
        for (int v : row) std::cout << v << ' ';
      for (float t : op.Tr) std::cout << t << ' ';
      std::cout << ';';
    }
    std::cout << '\n';
  }
  std::filesystem::remove(path);
  return 0;
}
