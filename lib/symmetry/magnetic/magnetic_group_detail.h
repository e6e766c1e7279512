// Helpers shared by the builders of magnetic space groups from the database
// and by the change of setting.
#pragma once

#include <string>

#include "lib/symmetry/magnetic/magnetic_symmetry.h"

namespace TELK_Magnetic_Symmetry::detail {

inline constexpr std::size_t Symop_Text_Length = 40;

// Position and moment parts of an operator text: "(x,y,z;u,v,w)", or, in
// the magnetic-CIF form, "x,y,z mx,my,mz +1".
inline void split_operator_text(const std::string& text, std::string& symop, std::string& msymop) {
  symop.clear();
  msymop.clear();
  const std::size_t semi = text.find(';');
  if (semi != std::string::npos) {
    std::size_t last = text.find_last_not_of(' ');
    symop = text.substr(1, semi > 1 ? semi - 1 : 0);
    if (last != std::string::npos && last > semi) msymop = text.substr(semi + 1, last - semi - 1);
  } else {
    const std::size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) return;
    const std::size_t e = text.find(' ', b);
    symop = text.substr(b, e == std::string::npos ? std::string::npos : e - b);
    if (e != std::string::npos) {
      const std::size_t b2 = text.find_first_not_of(' ', e);
      if (b2 != std::string::npos) {
        const std::size_t e2 = text.find(' ', b2);
        msymop = text.substr(b2, e2 == std::string::npos ? std::string::npos : e2 - b2);
      }
    }
  }
  if (symop.size() > Symop_Text_Length) symop.resize(Symop_Text_Length);
  if (msymop.size() > Symop_Text_Length) msymop.resize(Symop_Text_Length);
}

inline void set_error(const std::string& text) {
  Err_MagSym = true;
  Err_MagSym_Mess = text.substr(0, 150);
}

}  // namespace TELK_Magnetic_Symmetry::detail
