// Small helpers of the space-group tests.
#pragma once

#include <string>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace sg_test {

namespace CS = TELK_Crystallographic_Symmetry;

// Operator from its text; the test fails when the text cannot be read.
inline CS::Sym_Oper_Type op(const std::string& text) {
  CS::Sym_Oper_Type o;
  CS::Read_Xsym(text, 1, o.Rot, o.Tr, false);
  return o;
}

inline std::string text(const CS::Sym_Oper_Type& o) {
  std::string s;
  CS::Get_SymSymbI(o.Rot, o.Tr, s);
  return s;
}

}  // namespace sg_test
