// Decodes each code word of stdin (one a line, written with %.9g) and
// prints: number multiplier(%.9g) encoded(%.9g, Aut off) encoded(Aut on).
#include <cstdio>
#include <iostream>
#include <string>

#include "main/codes/refinement_codes.h"

int main() {
  std::string w;
  while (std::cin >> w) {
    const float c = std::stof(w);
    const auto d = Main_Codes::Decode_Code(c);
    std::printf("%d %.9g %.9g %.9g\n", d.number, static_cast<double>(d.multiplier),
                static_cast<double>(Main_Codes::Encode_Code(d.number, d.multiplier, false)),
                static_cast<double>(Main_Codes::Encode_Code(d.number, d.multiplier, true)));
  }
  return 0;
}
