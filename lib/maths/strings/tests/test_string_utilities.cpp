#include "lib/maths/strings/string_utilities.h"

#include <gtest/gtest.h>

using namespace TELK_String_Utilities;

TEST(StringUtilities, InitErrClearsState) {
  Err_String = true;
  Err_String_Message = "x";
  Init_Err_String();
  EXPECT_FALSE(Err_String);
  EXPECT_TRUE(Err_String_Message.empty());
}
