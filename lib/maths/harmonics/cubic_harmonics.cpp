// Cubic harmonics: fixed combinations of real spherical harmonics of one
// order adapted to the cubic point groups, and the allowed lists per group.
#include <ostream>

#include "lib/maths/harmonics/spherical_harmonics.h"
#include "lib/maths/strings/fortran_io.h"

namespace TELK_Spherical_Harmonics {
namespace {

// One summand: coef times the real spherical harmonic of order m. The degree l and the parity come
// from the enclosing Row.
struct Term {
  float coef;
  int m;
};

// One cubic harmonic of degree l. The parity applies to all its terms: +1 selects cos(m phi), -1
// selects sin(m phi).
struct Row {
  int l;
  bool first;  // the harmonic selected by j = 1 (or the only one of its order)
  int parity;
  std::vector<Term> terms;
};

// The table is built on the first call and lives until the program ends, so the pointers handed
// out by find_row stay valid. Coefficients are normalised; for l = 4, 0.7637626^2 + 0.6454972^2 =
// 1.
const std::vector<Row>& rows() {
  static const std::vector<Row> table{
      {3, true, -1, {{1.0f, 2}}},
      {4, true, +1, {{0.7637626f, 0}, {0.6454972f, 4}}},
      {6, true, +1, {{0.35355338f, 0}, {-0.9354144f, 4}}},
      {6, false, +1, {{0.8291562f, 2}, {-0.559017f, 6}}},
      {7, true, -1, {{0.7359801f, 2}, {0.6770032f, 6}}},
      {8, true, +1, {{0.7180703f, 0}, {0.3818813f, 4}, {0.5818433f, 8}}},
      {9, true, -1, {{0.4330127f, 2}, {-0.9013878f, 6}}},
      {9, false, -1, {{0.8416254f, 4}, {-0.5400617f, 8}}},
      {10, true, +1, {{0.41142535f, 0}, {-0.586302f, 4}, {-0.6978389f, 8}}},
      {10, false, +1, {{0.8020157f, 2}, {0.15728822f, 6}, {-0.5762215f, 10}}},
      {12, true, +1, {{0.69550264f, 0}, {0.31412554f, 4}, {0.34844953f, 8}, {0.54422796f, 12}}},
      {12, false, +1, {{0.5589794f, 4}, {-0.8062675f, 8}, {0.193584f, 12}}},
      {14, true, +1, {{0.44009644f, 0}, {-0.45768183f, 4}, {-0.4911323f, 8}, {-0.59634846f, 12}}},
      {16, true, +1, {{0.6813617f, 0}, {0.275868f, 4}, {0.29048988f, 8}, {0.32756975f, 12}, {0.5176454f, 16}}},
      {16, false, +1, {{0.6370482f, 4}, {-0.32999033f, 8}, {-0.64798075f, 12}, {0.25572816f, 16}}},
      {18, true, +1,
       {{0.45791513f, 0}, {-0.38645598f, 4}, {-0.40209463f, 8}, {-0.43746594f, 12}, {-0.5365715f, 16}}},
      {18, false, +1, {{0.1487275f, 4}, {-0.63774604f, 8}, {0.72334164f, 12}, {-0.21894515f, 16}}},
      {20, true, +1,
       {{0.671415f, 0},
        {0.2498262f, 4},
        {0.25782847f, 8},
        {0.27469334f, 12},
        {0.31248918f, 16},
        {0.49719957f, 20}}},
      {20, false, +1,
       {{0.6629954f, 4}, {-0.11295259f, 8}, {-0.4273844f, 12}, {-0.5281043f, 16}, {0.29347435f, 20}}},
  };
  return table;
}

// The row of (l, j): orders with two harmonics take the first for j = 1 and
// the second otherwise.  Null for an order without a row (and for l = 0).
const Row* find_row(int l, int j, int max_order) {
  // max_order lets the two callers share one table with different ranges, 20 for Cubic_Harmonic
  // and 10 for Cubic_Harmonic_Ang.
  if (l < 1 || l > max_order) return nullptr;
  const Row* first = nullptr;
  const Row* second = nullptr;
  for (const Row& r : rows()) {
    if (r.l != l) continue;
    (r.first ? first : second) = &r;
  }
  if (!first) return nullptr;
  // (9, 2) takes the second row of l = 9, while (4, 2) falls back to the single row of l = 4, so j
  // is not validated.
  return (second && j != 1) ? second : first;
}

// The header and count_line are printed as they stand. The number spelled out in count_line is not
// derived from pairs, so both must be changed together.
struct Group {
  const char* symbol;
  const char* header;
  const char* count_line;
  std::vector<std::array<int, 2>> pairs;
};

// Each pair is {l, j} in the numbering that find_row understands, with l up to 10. {0, 1} is the
// constant term, which has no row and is handled separately by the evaluating functions.
const std::vector<Group>& groups() {
  static const std::vector<Group> table{
      {"23",
       " => Allowed cubic harmonics for point group < T, 23 >",
       " => Eleven coefficients",
       {{0, 1}, {3, 1}, {4, 1}, {6, 1}, {6, 2}, {7, 1}, {8, 1}, {9, 1}, {9, 2}, {10, 1}, {10, 2}}},
      {"m3",
       " => Allowed cubic harmonics for point group < Th, m3 >",
       " => Seven coefficients",
       {{0, 1}, {4, 1}, {6, 1}, {6, 2}, {8, 1}, {10, 1}, {10, 2}}},
      {"432",
       " => Allowed cubic harmonics for point group < O, 432 >",
       " => Six coefficients",
       {{0, 1}, {4, 1}, {6, 1}, {8, 1}, {9, 2}, {10, 1}}},
      {"-43m",
       " => Allowed cubic harmonics for point group < Td, -43m >",
       " => Eight coefficients",
       {{0, 1}, {3, 1}, {4, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}},
      {"m3m",
       " => Allowed cubic harmonics for point group < Oh, m3m >",
       " => Five coefficients",
       {{0, 1}, {4, 1}, {6, 1}, {8, 1}, {10, 1}}},
  };
  return table;
}

}  // namespace

// Sums the terms of the selected row, each evaluated for direction v. Degree 0 is answered first
// because find_row returns null for it.
float Cubic_Harmonic(int l, int j, const std::array<float, 3>& v) {
  if (l == 0) return Real_Spherical_Harmonic(0, 0, 1, v);
  const Row* row = find_row(l, j, 20);
  // A degree without a row, such as 5, or one out of range contributes 0; Err_Spher is not
  // touched.
  if (!row) return 0.0f;
  float sum = 0.0f;
  for (const Term& t : row->terms) sum += t.coef * Real_Spherical_Harmonic(l, t.m, row->parity, v);
  return sum;
}

// Same sum as Cubic_Harmonic for a direction given by angles in degrees. Rows above l = 10 are not
// used here, so l = 12 gives 0.
float Cubic_Harmonic_Ang(int l, int j, float theta, float phi) {
  if (l == 0) return Real_Spherical_Harmonic_Ang(0, 0, 1, theta, phi);
  const Row* row = find_row(l, j, 10);
  if (!row) return 0.0f;
  float sum = 0.0f;
  for (const Term& t : row->terms) sum += t.coef * Real_Spherical_Harmonic_Ang(l, t.m, row->parity, theta, phi);
  return sum;
}

// Looks up the group after trimming trailing blanks, hands back its pairs and their count, and
// prints them when out is not null. An unknown symbol sets the error state and leaves pairs and
// count as they were.
void pikout_lj_cubic(std::string_view group, std::vector<std::array<int, 2>>& pairs, int& count,
                     std::ostream* out) {
  // Clearing first makes Err_Spher after the call describe this call and not an earlier one.
  Init_Err_Spher();
  while (!group.empty() && group.back() == ' ') group.remove_suffix(1);
  for (const Group& g : groups()) {
    if (group != g.symbol) continue;
    count = static_cast<int>(g.pairs.size());
    // The vector grows when too short but does not shrink, so entries from count onwards may be
    // left over from before; callers must go by count.
    if (pairs.size() < g.pairs.size()) pairs.resize(g.pairs.size());
    for (std::size_t i = 0; i < g.pairs.size(); ++i) pairs[i] = g.pairs[i];
    if (out) {
      std::string line;
      for (const auto& p : g.pairs) line += "  (" + fortran_io::write_I(p[0], 3) + fortran_io::write_I(p[1], 3) + ")";
      *out << g.header << '\n' << g.count_line << '\n' << line << '\n';
    }
    return;
  }
  Err_Spher = true;
  Err_Spher_Mess = " Wrong cubic point group passed to subroutine: pikout_lj_cubic ";
}

}  // namespace TELK_Spherical_Harmonics
