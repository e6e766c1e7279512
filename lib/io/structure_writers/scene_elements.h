// The table behind Scene_File::Element_Colour and Element_Radius.
#pragma once

#include <array>

namespace Scene_File::detail {

struct Element_Default {
  const char* symbol;  // capital and small letter, or one capital
  float r, g, b, radius;
};
extern const std::array<Element_Default, 86> Element_Defaults;

}  // namespace Scene_File::detail
