// Dialog texts of the two symmetry calculators' windows: a text field read
// at most `width` characters long, and an output text (lines ended by CR LF)
// shown in a text box without its trailing blanks and line ends.
#pragma once

#include <algorithm>
#include <string>

#include "kits/wkit/wkit.h"

namespace symmetry_dialogs {

inline std::string field_text(int id, std::size_t width) {
  std::string t;
  wkit::WDialogGetString(id, t);
  return t.substr(0, std::min(width, t.size()));
}

inline void put_output_box(int id, const std::string& text) {
  std::string t;
  t.reserve(text.size());
  for (char c : text)
    if (c != '\r') t += c;
  while (!t.empty() && (t.back() == ' ' || t.back() == '\n')) t.pop_back();
  wkit::WDialogPutString(id, t);
}

}  // namespace symmetry_dialogs
