// Helpers shared by the source files of TELK_Crystallographic_Symmetry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Crystallographic_Symmetry::detail {

// Sets the module error state; the message is cut at 150 characters.
void set_error(std::string_view msg);

// Text without trailing blanks.
using text::rtrim;

// Nearest integer, halves away from zero; beyond the int range its limits.
int nint_far(float x);
inline int nint(float x) {
  // x - trunc(x) is exact in float: the fraction decides without a library call.
  if (!(x < 1.0e9f && x > -1.0e9f)) return nint_far(x);
  const int i = static_cast<int>(x);
  const float f = x - static_cast<float>(i);
  return f >= 0.5f ? i + 1 : (f <= -0.5f ? i - 1 : i);
}
// Row of Centring_Twelfths equal to u (0-5), or -1.
int centring_row(const IVec3& u);

// The text of Get_SymSymbR for a matrix of whole numbers (into symb),
// without the real-number tests of its entries.
void symb_of_whole_matrix(const IMat3& x, const Vec3& t, std::string& symb);

// The generator symbol of Get_GenSymb_from_Gener from the lattice symbol
// found (or none) and the operators read from the texts after it; the
// operators serve as work storage.
void generator_symbol(const std::string& lattice, std::vector<Sym_Oper_Type>& ops, std::string& symb);

// Whether a record's operator count fits its lattice: at most 48 operators
// per centring translation and at most Max_Lattice_Vectors translations.  A
// record that does not is refused before any loop over its operators.
inline bool group_size_ok(const Space_Group_Type& sg) {
  const int nl = sg.Num_Lat < 1 ? 1 : sg.Num_Lat;
  return nl <= Max_Lattice_Vectors && sg.General_Multip <= 48 * nl;
}

}  // namespace TELK_Crystallographic_Symmetry::detail
