// Helpers shared by the fuzz entry points: the input as text and as lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/maths/strings/text_helpers.h"

namespace fuzz_input {

inline std::string text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Lines split at '\n' with a trailing CR removed, as the file readers keep them.
inline std::vector<std::string> lines(const std::uint8_t* data, std::size_t size) {
  return text::split_lines(std::string_view(reinterpret_cast<const char*>(data), size));
}

// The first line and the rest, for targets that take two texts.
inline void split_first(const std::uint8_t* data, std::size_t size, std::string& first, std::string& rest) {
  const std::string s = text(data, size);
  const std::size_t e = s.find('\n');
  first = s.substr(0, e);
  rest = e == std::string::npos ? std::string() : s.substr(e + 1);
}

}  // namespace fuzz_input
