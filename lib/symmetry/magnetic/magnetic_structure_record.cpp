// Defaults of the magnetic structure record.
#include "lib/symmetry/magnetic/magnetic_structure_record.h"

#include <utility>

namespace TELK_Magnetic_Symmetry {

// Moves the four operator arrays into a fresh record and moves that back, so the other fields take
// their defaults from the struct itself.
void Init_Magnetic_Structure(Magnetic_Structure_Type& MS) {
  Magnetic_Structure_Type fresh;
  fresh.SymopSymb = std::move(MS.SymopSymb);
  fresh.SymOp = std::move(MS.SymOp);
  fresh.MSymopSymb = std::move(MS.MSymopSymb);
  fresh.MSymOp = std::move(MS.MSymOp);
  MS = std::move(fresh);
}

}  // namespace TELK_Magnetic_Symmetry
