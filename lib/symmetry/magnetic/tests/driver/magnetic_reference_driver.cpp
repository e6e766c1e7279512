// Driver of the magnetic reference tests.
//   groups            every database group: its tables and the record built
//                     from it in the standard setting
//   setting K TEXT    the record of group K after the change of setting TEXT
// Operators are written as "R r11 .. r33 t1 t2 t3 s" (row by row).
#include <cstdio>
#include <string>

#include "lib/symmetry/magnetic/magnetic_database.h"
#include "lib/symmetry/magnetic/magnetic_symmetry.h"

namespace db = TELK_Magnetic_Database;
namespace ms = TELK_Magnetic_Symmetry;

namespace {

// Prints magnetic groups as plain text lines on standard output. main chooses the mode: groups
// loads the tables and writes each raw entry followed by the record built from it, while setting
// builds one group in a changed setting, once or for each line of standard input. Both finish in
// print_record. A group that cannot be built gives an ERR line and the run goes on; only a failed
// load (1) or wrong usage (2) changes the exit code.
void print_record(const ms::Magnetic_Space_Group_Type& g) {
  std::printf("REC %d %d %d %d %d %d %s\n", g.Multip, g.Num_Lat, g.Num_aLat, g.Centred, g.NumOps, g.MagType,
              g.Lat_type.c_str());
  for (int i = 0; i < g.Multip; ++i) {
    const auto& r = g.SymOp[i].Rot;
    const auto& m = g.MSymOp[i].Rot;
    std::printf("R");
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) std::printf(" %d", r[a][b]);
    std::printf(" %.6f %.6f %.6f %d", g.SymOp[i].Tr[0], g.SymOp[i].Tr[1], g.SymOp[i].Tr[2],
                static_cast<int>(g.MSymOp[i].Phas));
    // The nine integers after the time-reversal sign are the rotation part that acts on the
    // moment, which is kept apart from the one for positions.
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) std::printf(" %d", m[a][b]);
    std::printf("\n");
  }
  for (const auto& t : g.Latt_trans) std::printf("L %.6f %.6f %.6f\n", t[0], t[1], t[2]);
  for (const auto& t : g.aLatt_trans) std::printf("A %.6f %.6f %.6f\n", t[0], t[1], t[2]);
}

int groups() {
  db::read_magnetic_data();
  if (db::err_magnetic_db) {
    std::fprintf(stderr, "%s\n", db::err_magnetic_db_mess.c_str());
    return 1;
  }
  for (int k = 1; k <= db::Magnetic_Group_Count; ++k) {
    const auto& e = db::magnetic_groups[k - 1];
    std::printf("G %d %s %s %d %s %s\n", k, e.bns_number.c_str(), e.og_number.c_str(), e.magnetic_type,
                e.bns_symbol.c_str(), e.og_symbol.c_str());
    // First parts 143 to 194 are the trigonal and hexagonal space groups, whose point operators
    // are numbered in a table of their own: 194 uses it, 195 does not.
    const bool hex = e.bns_number_parts[0] >= 143 && e.bns_number_parts[0] <= 194;
    for (int i = 0; i < e.operator_count; ++i) {
      const auto& r = hex ? db::point_matrix_hex[e.bns_op_point[i] - 1] : db::point_matrix[e.bns_op_point[i] - 1];
      std::printf("O");
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) std::printf(" %d", r[a][b]);
      // The three components share one denominator and are printed unreduced, so 1, 0, 1 over 2
      // gives 1/2 0/2 1/2.
      for (int c = 0; c < 3; ++c) std::printf(" %d/%d", e.bns_op_trans[i][c], e.bns_op_den[i]);
      std::printf(" %d\n", e.bns_op_time[i]);
    }
    for (int j = 0; j < e.bns_lattice_count; ++j)
      std::printf("V %d/%d %d/%d %d/%d\n", e.bns_lattice_vec[j][0], e.bns_lattice_den[j], e.bns_lattice_vec[j][1],
                  e.bns_lattice_den[j], e.bns_lattice_vec[j][2], e.bns_lattice_den[j]);
    ms::Magnetic_Space_Group_Type g;
    // The tables must be kept, since the next turn of the loop reads its entry from them again.
    ms::Set_Magnetic_Space_Group(std::to_string(k), "", g, nullptr, std::nullopt, true);
    if (ms::Err_MagSym) {
      std::printf("ERR %s\n", ms::Err_MagSym_Mess.c_str());
      continue;
    }
    print_record(g);
  }
  return 0;
}

int setting(const std::string& k, const std::string& text) {
  ms::Magnetic_Space_Group_Type g;
  ms::Set_Magnetic_Space_Group(k, text, g, nullptr, std::nullopt, true);
  if (ms::Err_MagSym) {
    std::printf("ERR %s\n", ms::Err_MagSym_Mess.c_str());
    return 0;
  }
  std::printf("T %s|%s\n", g.trn_to_standard.c_str(), g.trn_from_standard.c_str());
  print_record(g);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "groups") return groups();
  if (mode == "setting" && argc > 3) return setting(argv[2], argv[3]);
  if (mode == "settings") {  // pairs of lines "K TEXT" on standard input
    // A case has to fit in 511 characters with its newline, the most that one fgets call stores
    // here.
    char buf[512];
    while (std::fgets(buf, sizeof buf, stdin)) {
      std::string line(buf);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      const std::size_t sp = line.find(' ');
      // The first blank ends the group number, and everything after it is the setting, further
      // blanks included. Lines without a blank are skipped without output.
      if (sp == std::string::npos) continue;
      std::printf("CASE %s\n", line.c_str());
      setting(line.substr(0, sp), line.substr(sp + 1));
    }
    return 0;
  }
  std::fprintf(stderr, "usage: magnetic_reference_driver groups | setting K TEXT | settings < cases\n");
  return 2;
}
