// TELK_Magnetic_Symmetry: Shubnikov groups from their Hermann-Mauguin symbol
// with primes, as a space group and one time-reversal sign per operator.
//
// Time_Reversal[j] belongs to operator j+1 of SpG in the order of its general
// positions.  The signs are closed under the group: a product of operators
// carries the product of their signs.  Failures set Err_MagSym.
#pragma once

#include <array>
#include <iosfwd>
#include <string>

#include "lib/symmetry/magnetic/magnetic_structure_record.h"

namespace TELK_Magnetic_Symmetry {

inline constexpr int Max_Shubnikov_Ops = 192;
inline constexpr int Max_Primed_Elements = 10;

struct Shubnikov_Group_Type {
  std::string Shubnikov_Symbol;  // 30
  TELK_Crystallographic_Symmetry::Space_Group_Type SpG;
  std::array<int, Max_Shubnikov_Ops> Time_Reversal{};
};

// MS is reset to its defaults whatever the outcome.
void Set_Shubnikov_Group(const std::string& Symbol, Shubnikov_Group_Type& Group, Magnetic_Structure_Type& MS);
// Standard output when lun is null.
void Write_Shubnikov_Group(const Shubnikov_Group_Type& Group, std::ostream* lun = nullptr);

}  // namespace TELK_Magnetic_Symmetry
