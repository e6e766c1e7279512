#pragma once
// printf-style text of one value, for the program's fixed-layout lines.

#include <cstdio>
#include <string>

namespace Strafex_Control {

inline std::string Printf_Real(const char* format, double v) {
  char b[64];
  std::snprintf(b, sizeof b, format, v);
  return b;
}

inline std::string Printf_Int(const char* format, int v) {
  char b[32];
  std::snprintf(b, sizeof b, format, v);
  return b;
}

}  // namespace Strafex_Control
