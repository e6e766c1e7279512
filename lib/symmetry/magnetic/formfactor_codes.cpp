// Magnetic form-factor codes from species, and magnetic operators on Fourier
// coefficients.
#include <cmath>
#include <string>

#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/magnetic/magnetic_structures.h"

namespace TELK_Magnetic_Symmetry {

std::string Get_Magnetic_Form_Code(const std::string& Species) {
  namespace SU = TELK_String_Utilities;
  std::string s = SU::L_Case(Species);
  // Padding to six characters makes the cuts at fixed positions below valid for short names too.
  s.resize(6, ' ');
  static const char* const rare_earths[] = {"ce", "pr", "nd", "sm", "eu", "gd",
                                            "tb", "dy", "ho", "er", "tm", "yb"};
  bool rare = false;
  for (const char* r : rare_earths)
    if (s.find(r) != std::string::npos) {
      rare = true;
      break;
    }
  std::string code;
  // Rare earths take 3 unless a readable number stands with a plus sign. "Ho3+" and plain "Ho"
  // both end as "JHO3", padded to six characters.
  int charge = 3;
  if (rare) {
    std::string q = s.substr(2, 4);
    const std::size_t p = q.find('+');
    if (p != std::string::npos) {
      q.erase(p, 1);
      std::size_t i = q.find_first_not_of(' ');
      const std::size_t j = q.find_last_not_of(' ');
      // With "Ho+" nothing but blanks remains after the plus is removed, so the charge falls back
      // to 3 and std::stoi is never given an empty text.
      bool ok = i != std::string::npos;
      if (ok)
        for (std::size_t c = i; c <= j; ++c) ok = ok && q[c] >= '0' && q[c] <= '9';
      charge = ok ? std::stoi(q.substr(i, j - i + 1)) : 3;
    }
    code = "J" + s.substr(0, 2);
  } else {
    const std::size_t p = s.find('+');
    // Other species without a plus sign take 2: "Mn" gives "MMN2", while "Fe3+" gives "MFE3".
    charge = 2;
    if (p != std::string::npos) {
      charge = 3;
      if (p >= 1) {
        const char c = s[p - 1];
        if (c >= '0' && c <= '9') charge = c - '0';
        s[p - 1] = ' ';
      }
      s[p] = ' ';
    }
    const std::size_t e = s.find_last_not_of(' ');
    code = "M" + (e == std::string::npos ? std::string() : s.substr(0, e + 1));
  }
  code += std::to_string(charge % 10);
  code.resize(6, ' ');
  return SU::U_Case(code);
}

std::array<std::complex<float>, 3> ApplyMSO(const MSym_Oper_Type& Op,
                                            const std::array<std::complex<float>, 3>& Sk) {
  std::array<std::complex<float>, 3> w{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) w[i] += static_cast<float>(Op.Rot[i][j]) * Sk[j];
  // Phas counts in full turns: 0.5 changes the sign and 0.25 multiplies by i. A whole number
  // leaves the rotated vector as it is.
  const double arg = 2.0 * 3.14159265358979323846 * static_cast<double>(Op.Phas);
  const std::complex<float> ph(static_cast<float>(std::cos(arg)), static_cast<float>(std::sin(arg)));
  for (auto& c : w) c *= ph;
  return w;
}

}  // namespace TELK_Magnetic_Symmetry
