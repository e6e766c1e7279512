// Text files in the Windows Latin-1 code page (one byte a character: "Å" is
// 0xC5, "°" 0xB0), as the plotting programs write them: the program's UTF-8
// texts converted at the write, read back into UTF-8 (a file in UTF-8, as
// earlier versions wrote it, reads as it is).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace text_files {

// Replaces the file whole with the text in Latin-1 (platform::replace_file).
inline bool replace_text_file(const std::string& path, std::string_view text, std::string* why = nullptr) {
  return platform::replace_file(path, text::latin1_from_utf8(text), why);
}
// Header lines of a column file, in Latin-1 (for the library's column writers).
inline std::vector<std::string> latin1_lines(std::vector<std::string> lines) {
  for (auto& l : lines) l = text::latin1_from_utf8(l);
  return lines;
}
// A line (or a whole text) read from one of these files, in UTF-8.
inline std::string file_text(std::string_view bytes) { return text::utf8_from_latin1(bytes); }

}  // namespace text_files
