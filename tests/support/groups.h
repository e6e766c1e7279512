// Space groups for the tests: built from a symbol, a failure reported.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

namespace test_support {

inline TELK_Crystallographic_Symmetry::Space_Group_Type group(const std::string& s) {
  namespace CS = TELK_Crystallographic_Symmetry;
  CS::Space_Group_Type sg;
  CS::Set_SpaceGroup(s, sg);
  EXPECT_FALSE(CS::Symm_Error_Flag) << s << ": " << CS::Symm_Error_Text;
  return sg;
}

}  // namespace test_support
