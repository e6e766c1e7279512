#include "main/outputs/scene_file.h"

#include <array>
#include <cstdlib>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace Final_Outputs {

namespace {

using fortran_io::append_F;

struct Colour {
  const char* name;
  float r, g, b;
};
constexpr std::array<Colour, 19> kColours{{{"BLACK", 0.00f, 0.00f, 0.00f},    {"WHITE", 1.00f, 1.00f, 1.00f},
                                           {"YELLOW", 1.00f, 1.00f, 0.00f},   {"RED", 1.00f, 0.00f, 0.00f},
                                           {"GREEN", 0.00f, 1.00f, 0.00f},    {"BLUE", 0.00f, 0.00f, 1.00f},
                                           {"GREY", 0.50f, 0.50f, 0.50f},     {"VIOLET", 0.90f, 0.50f, 0.90f},
                                           {"CYAN", 0.00f, 1.00f, 1.00f},     {"BROWN", 0.54f, 0.27f, 0.07f},
                                           {"DARKGREEN", 0.00f, 0.39f, 0.00f}, {"SEAGREEN", 0.18f, 0.54f, 0.34f},
                                           {"ORANGE", 1.00f, 0.64f, 0.00f},   {"SALMON", 0.97f, 0.50f, 0.44f},
                                           {"PINK", 1.00f, 0.75f, 0.79f},     {"DEEPPINK", 1.00f, 0.08f, 0.57f},
                                           {"MAGENTA", 1.00f, 0.00f, 1.00f},  {"PURPLE", 0.63f, 0.12f, 0.94f},
                                           {"GOLD", 1.00f, 0.84f, 0.00f}}};

constexpr std::size_t kBuffer = 132;

// 1-based position of `key` in `s`, 0 when absent.
std::size_t position(const std::string& s, const std::string& key) {
  const auto p = s.find(key);
  return p == std::string::npos ? 0 : p + 1;
}

// s(a:b), 1-based and inclusive, empty when b < a.
std::string part(const std::string& s, std::size_t a, std::size_t b) {
  if (a < 1 || b < a || a > s.size()) return {};
  return s.substr(a - 1, std::min(b, s.size()) - a + 1);
}

std::string element_of(const std::string& species) {
  std::string e = text::fit(species, 2);
  e[0] = text::upper_char(e[0]);
  e[1] = (e[1] >= '0' && e[1] <= '9') ? ' ' : text::lower_char(e[1]);
  return text::fit(e, 4);
}

}  // namespace

std::string Replace_Colour_Name(const std::string& text, bool need_color, bool whole) {
  const std::string buf = text::fit(text, kBuffer);
  const std::string up = text::upper(buf);
  if (need_color && position(up, "COLOR") == 0) return text;
  for (int k = 18; k >= 0; --k) {
    const auto& c = kColours[static_cast<std::size_t>(k)];
    const std::size_t p = position(up, text::fit(c.name, 9));
    if (p == 0) continue;
    std::string out = whole ? std::string() : buf.substr(0, p - 1);
    append_F(out, c.r, 5, 2);
    append_F(out, c.g, 5, 2);
    append_F(out, c.b, 5, 2);
    append_F(out, 1.0, 5, 2);
    return out;
  }
  return text;
}

bool Write_Ykvx_File(const Run_Model::Control_File_Model& m, int n, int offset, std::ostream& out, int flag) {
  if (flag != 0) return false;
  const auto& ph = m.Phase(n);
  // Step 1: the view and background commands of the phase name.
  const std::string name = text::fit(ph.Phase_Name, 164);
  const std::string U = text::upper(name.substr(0, kBuffer));
  std::string V;
  for (const char* key : {"ROTAX", "VIEW", "SVIEW", "ROTXYZ"})
    if (const std::size_t p = position(U, key)) V = name.substr(p - 1, kBuffer);
  V = text::fit(V, kBuffer);
  std::string B;
  const bool no_view = text::len_trim(V) == 0;
  if (no_view) {
    if (const std::size_t p = position(U, "BKG")) B = part(U, p + 3, U.size());
  } else if (const std::size_t p = position(V, "BKG")) {
    B = part(V, p + 3, V.size());
    V = V.substr(0, p - 1);
  }
  // Step 2: header, cell and box.
  out << "!   FILE for Lumidor: generated automatically by Zandrovi \n";
  out << "!Title: " << name << '\n';
  out << "SPACEG " << text::fit(ph.SpG_Symbol, 20) << '\n';
  const std::string T = text::fit(ph.Cell_Info, 80), TU = text::upper(T);
  const std::size_t b = position(TU, "BOX"), h = position(TU, "#");
  std::string cell = "CELL ";
  for (int k = 0; k < 3; ++k) append_F(cell, ph.Cell_Rec.Cell_Len[static_cast<std::size_t>(k)], 12, 6);
  for (int k = 0; k < 3; ++k) append_F(cell, ph.Cell_Rec.Cell_Ang[static_cast<std::size_t>(k)], 9, 4);
  cell += "  ";
  const std::string box = "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ";
  if (b == 0 && h == 0) {
    out << cell << " DISPLAY MULTIPLE\n" << box << '\n';
  } else if (b == 0) {
    out << cell << part(T, h + 1, 80) << '\n' << box << '\n';
  } else {
    out << cell << part(T, h + 1, b - 1) << '\n' << part(T, b, 80) << '\n';
  }
  if (!no_view) out << text::rtrim(V) << '\n';
  if (text::len_trim(B) != 0) out << "BKG " << text::rtrim(Replace_Colour_Name(B, false, true)) << '\n';
  // Step 3: the crystal atoms, then their bond, connection and polyhedron lines.
  for (int k = offset + 1; k <= offset + ph.Nat && k <= m.Atom_Count(); ++k) {
    const auto& a = m.Atom(k);
    const std::string t = text::fit(a.Atom_Line_Rest, 80), tu = text::upper(t);
    const std::size_t pB = position(tu, "BOND"), pC = position(tu, "CONN"), pP = position(tu, "POLY"),
                      ph_ = position(tu, "#");
    const std::size_t e = pB ? pB : pC ? pC : pP ? pP : 81;
    const std::string shown = Replace_Colour_Name(part(t, ph_ + 1, e - 1), true, false);
    std::string l = "ATOM " + text::fit(a.Atom_Lab, 6) + "  " + element_of(a.Atom_Typ) + "  ";
    for (int c = 1; c <= 3; ++c) append_F(l, a.Slots.Par(c), 9, 5);
    out << l << "  " << text::rtrim(shown) << '\n';
  }
  for (int k = offset + 1; k <= offset + ph.Nat && k <= m.Atom_Count(); ++k) {
    const std::string t = text::fit(m.Atom(k).Atom_Line_Rest, 80), tu = text::upper(t);
    if (text::len_trim(t) == 0) continue;
    for (const char* key : {"BOND", "CONN", "POLY"})
      if (const std::size_t p = position(tu, key)) out << part(t, p, 80) << '\n';
  }
  return static_cast<bool>(out);
}

}  // namespace Final_Outputs
