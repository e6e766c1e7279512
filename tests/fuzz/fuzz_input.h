// Helpers shared by the fuzz entry points: the input as text and as lines.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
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

// For readers that take a file name: the first call moves the process into
// a directory of its own (files a reader writes beside its input land
// there); each call writes the input to name in it.
inline std::string write_scratch(const std::uint8_t* data, std::size_t size, const std::string& name) {
  namespace fs = std::filesystem;
  struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("telk-fuzz-" + std::to_string(::getpid()));
    Scratch() {
      fs::create_directories(dir);
      fs::current_path(dir);
    }
    ~Scratch() {
      std::error_code ec;
      fs::current_path(dir.parent_path(), ec);
      fs::remove_all(dir, ec);
    }
  };
  static const Scratch scratch;
  std::ofstream(name, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
  return name;
}

}  // namespace fuzz_input
