// Helpers shared by the sources of the bond-valence module.
#pragma once

#include <iosfwd>
#include <string>

#include "lib/crystal/bond_valence/bond_valence.h"

namespace TELK_Bond_Valence::detail {

// Sets the module error with msg cut to 150 characters.
void set_error(const std::string& msg);
// Same charge sign (a charge of 0 counts as positive).
inline bool same_sign(float q1, float q2) { return (q1 >= 0.0f) == (q2 >= 0.0f); }
// x to the power 18 by multiplications (x^2 x^8 x^8).
inline float pow18(float x) {
  const float x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
  return x2 * x8 * x8;
}
// Index (0-based) of key among the atomic properties (built when needed); -1 when absent.
int atomic_prop_row(const std::string& key);
// 0-based column of an anion key in the anion list; -1 when absent.
int anion_column(const std::string& key);
// Radius tolerance factor 1 + Radii_Tol/100 (1.2 when the tolerance is not above 0.1 %).
float radius_factor(const BV_Atom_List_Type& A);
// Per cation-anion pair: the "Type" line with d0, B0 and reference, the radius line, an empty line.
void write_bvs_pair_lines(const BV_Atom_List_Type& A, std::ostream* out);
// "   Cation (Eff. radius): ..." of the pair of species i and a (1-based), then an empty line.
void write_radius_line(const BV_Atom_List_Type& A, int i, int a, std::ostream* out);
// True when the pair tables hold the n species; otherwise false with the error set.
bool pair_tables_hold(const Matrix<float>& table, int n);
// Reference text of a code without trailing blanks (blank outside 0..35).
std::string reference_text(int code);

}  // namespace TELK_Bond_Valence::detail
