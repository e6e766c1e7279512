// The Greek letters that the Symbol face shows for the Latin letters of its
// encoding: one table for the screen and for the PostScript writers.
#pragma once

namespace wkit::detail {

// The Greek letters that the Symbol face shows for A-Z, then a-z.
inline constexpr char16_t symbol_greek[52] = {
    0x391, 0x392, 0x3A7, 0x394, 0x395, 0x3A6, 0x393, 0x397, 0x399, 0x3D1, 0x39A, 0x39B, 0x39C,
    0x39D, 0x39F, 0x3A0, 0x398, 0x3A1, 0x3A3, 0x3A4, 0x3A5, 0x3C2, 0x3A9, 0x39E, 0x3A8, 0x396,
    0x3B1, 0x3B2, 0x3C7, 0x3B4, 0x3B5, 0x3C6, 0x3B3, 0x3B7, 0x3B9, 0x3D5, 0x3BA, 0x3BB, 0x3BC,
    0x3BD, 0x3BF, 0x3C0, 0x3B8, 0x3C1, 0x3C3, 0x3C4, 0x3C5, 0x3D6, 0x3C9, 0x3BE, 0x3C8, 0x3B6};
// The Greek letter of a Latin letter in the Symbol face; 0 for any other character.
inline char16_t symbol_greek_of(char16_t c) {
  if (c >= 'A' && c <= 'Z') return symbol_greek[c - 'A'];
  if (c >= 'a' && c <= 'z') return symbol_greek[26 + (c - 'a')];
  return 0;
}
// The Latin letter of the Symbol face that shows a Greek letter (the micro
// sign as mu); 0 for any other character.
inline char symbol_letter(unsigned u) {
  if (u == 0xB5) u = 0x3BC;
  for (int k = 0; k < 52; ++k)
    if (symbol_greek[k] == u) return static_cast<char>(k < 26 ? 'A' + k : 'a' + (k - 26));
  return 0;
}

}  // namespace wkit::detail
