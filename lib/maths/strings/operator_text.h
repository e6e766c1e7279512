// The text of a symmetry operator as CIF files carry it.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace text {

// Coefficients written with a star ("x-2*y,2*x,z"), the form other CIF
// readers require; our reader takes both.
inline std::string cif_operator_text(std::string_view op) {
  std::string out;
  out.reserve(op.size() + 4);
  for (std::size_t i = 0; i < op.size(); ++i) {
    out += op[i];
    const char next = i + 1 < op.size() ? op[i + 1] : ' ';
    if (std::isdigit(static_cast<unsigned char>(op[i])) && (next == 'x' || next == 'y' || next == 'z')) out += '*';
  }
  return out;
}

}  // namespace text
