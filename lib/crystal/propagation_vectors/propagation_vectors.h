// TELK_Propagation_Vectors: equivalence of propagation vectors modulo the
// reciprocal lattice, the little group and the star of k, and their report.
//
// Operator numbers (Op_Index, Coset_Ops) count from 1 into the parent's
// SymOp list; 0 marks an entry not filled.  Array positions are 0-based:
// Op_Index[i-1] holds entry i, Coset_Ops[j-1][m-1] the m-th operator of arm
// j, Star_K[j-1] arm j.
#pragma once

#include <array>
#include <iosfwd>
#include <string>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Propagation_Vectors {

using Vec3 = std::array<float, 3>;
using TELK_Crystallographic_Symmetry::Space_Group_Type;

struct Group_K_Type {
  Space_Group_Type Parent_SG;
  int Num_Gk = 0;
  bool Equiv_Minus_K = false;
  bool Minus_K_In_Star = false;
  std::array<int, 192> Op_Index{};
  std::array<std::array<int, 48>, 48> Coset_Ops{};  // [arm][m]
  int Num_Arms = 0;
  std::array<Vec3, 48> Star_K{};
};

bool K_Equiv_Lattice(const Vec3& h, const Vec3& k, const std::string& Latt);
bool K_Equiv_Minus_K(const Vec3& k, const std::string& Latt);
// ext stands for the presence of the optional argument.
void Set_Group_K(const Vec3& k, const Space_Group_Type& SpG, Group_K_Type& Gk, bool ext = false);
bool Hkl_Equiv_Gk(const Vec3& h, const Vec3& k, const Group_K_Type& Gk, bool Friedel = false);
void Set_Group_K_SpaceGroup(const Group_K_Type& Gk, Space_Group_Type& SpG, bool ext = false);

// Standard output when no stream is given.
void Write_Group_K(const Group_K_Type& Gk, std::ostream* Lun = nullptr);

}  // namespace TELK_Propagation_Vectors
