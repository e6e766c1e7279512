// Writing scene files: the line builders and the viewer's whole scene.
#include <array>
#include <cmath>
#include <span>
#include <sstream>

#include "lib/io/structure_writers/scene_file.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace Scene_File {

// Turns a Scene, or single values of one, into the text of a scene file and puts that text on
// disk. The line builders return a line without its newline; Scene_Text joins them in a set order,
// from title, background, cell and box through view, group, atoms, bonds and magnetic block to the
// polyhedra. Numbers go through Fixed where the column width counts, and through Kept where the
// value has to survive being read again. Write_Scene and Replace_Scene_Text pass a finished text
// to platform::replace_file, so formatting is over before the disk is touched.
std::string Fixed(float v, int w, int d) { return fortran_io::write_F(v, w, d); }

std::string Fixed(std::initializer_list<float> v, int w, int d) {
  std::string s;
  for (float x : v) fortran_io::append_F(s, x, w, d);
  return s;
}

namespace {
// Asks whether a written field gives exactly the same float again. A field with asterisks is
// turned down before parsing, as it holds no number.
bool reads_back(const std::string& field, float v) {
  if (field.find('*') != std::string::npos) return false;
  float r = 0;
  const auto got = fortran_io::read_list_reals(field, std::span<float>(&r, 1));
  return got.status == 0 && got.count == 1 && r == v;
}
// Each value is widened on its own, so with `keep` one long value shifts the columns after it
// while its neighbours keep their usual width.
std::string numbers(std::initializer_list<float> v, int w, int d, bool keep) {
  std::string s;
  for (float x : v) s += keep ? Kept(x, w, d) : Fixed(x, w, d);
  return s;
}
}  // namespace

// Tries the normal field first, then adds one decimal at a time and stops at the first field that
// reads back. Example: 0.12345 with w = 6, d = 3 fails as 0.123 and again with four decimals, and
// is returned as " 0.12345", eight characters wide. Width and decimals grow together, so the room
// for sign and integer digits stays the same.
std::string Kept(float v, int w, int d) {
  const std::string first = Fixed(v, w, d);
  // NaN and infinity leave here: extra decimals add nothing to them, and NaN would never compare
  // equal.
  if (!std::isfinite(v) || reads_back(first, v)) return first;
  // A float reads back from at most nine significant digits.
  for (int more = 1; more <= 9; ++more) {
    const std::string f = Fixed(v, w + more, d + more);
    if (reads_back(f, v)) return f;
  }
  // No try succeeded, for instance with 1e-13 and d = 3, still all zeros at twelve decimals; the
  // field of normal width is used.
  return first;
}

std::string Kept(std::initializer_list<float> v, int w, int d) { return numbers(v, w, d, true); }

std::string Hide_Text(bool hidden) { return hidden ? " NODISPLAY" : std::string(10, ' '); }
std::string Spaceg_Line(const std::string& symbol) { return "SPACEG " + text::fit(symbol, 20); }
std::string Genr_Line(const std::string& op) { return "GENR " + text::rtrim(text::ltrim(op)); }
std::string Open_Block_Line() { return "{"; }
std::string Close_Block_Line() { return "}"; }
std::string Header_Line() { return "!   FILE for Lumidor: generated automatically by Zandrovi "; }

std::string Cell_Line(const std::array<float, 6>& c, int wl, int dl, int wa, int da, bool keep) {
  return "CELL " + numbers({c[0], c[1], c[2]}, wl, dl, keep) + numbers({c[3], c[4], c[5]}, wa, da, keep);
}

std::string Atom_Line(const std::string& key, const std::string& label, const std::string& element, const Vec3& x,
                      const Atom_Widths& f) {
  // The widths in `f` must not be negative: the cast would turn -1 into an enormous length.
  const std::string gap(static_cast<std::size_t>(f.gap), ' ');
  return key + " " + text::fit(label, static_cast<std::size_t>(f.label)) + gap +
         text::fit(element, static_cast<std::size_t>(f.element)) + gap + numbers({x[0], x[1], x[2]}, f.w, f.d, f.keep);
}

std::string K_Line(const Vec3& k, int lead, int w, int d, bool keep) {
  return "K" + std::string(static_cast<std::size_t>(lead), ' ') + numbers({k[0], k[1], k[2]}, w, d, keep);
}

// With the default widths, vector 1 and set 1 begin the line as "SKP   1  1". A null `phase` ends
// the line after the imaginary parts, without a trailing gap.
std::string Skp_Line(int k, int set, const Vec3& re, const Vec3& im, const float* phase, int lead, int gap, int w, int d,
                     bool keep) {
  const std::string between(static_cast<std::size_t>(gap), ' ');
  std::string l = "SKP" + std::string(static_cast<std::size_t>(lead), ' ');
  fortran_io::append_I(l, k, 3);
  fortran_io::append_I(l, set, 3);
  l += numbers({re[0], re[1], re[2]}, w, d, keep) + between + numbers({im[0], im[1], im[2]}, w, d, keep);
  if (phase) l += between + (keep ? Kept(*phase, w, d) : Fixed(*phase, w, d));
  return l;
}

namespace {

// The colour names of display texts, tried from the last (GOLD) to the first.
struct Colour_Name {
  const char* name;
  float r, g, b;
};
// The order matters, since the search runs from the end: DARKGREEN and SEAGREEN must stand after
// GREEN, and DEEPPINK after PINK. Otherwise the blank-padded short name would match inside the
// long one and leave "DARK" in the text.
constexpr std::array<Colour_Name, 19> kColours{{{"BLACK", 0.00f, 0.00f, 0.00f},    {"WHITE", 1.00f, 1.00f, 1.00f},
                                           {"YELLOW", 1.00f, 1.00f, 0.00f},   {"RED", 1.00f, 0.00f, 0.00f},
                                           {"GREEN", 0.00f, 1.00f, 0.00f},    {"BLUE", 0.00f, 0.00f, 1.00f},
                                           {"GREY", 0.50f, 0.50f, 0.50f},     {"VIOLET", 0.90f, 0.50f, 0.90f},
                                           {"CYAN", 0.00f, 1.00f, 1.00f},     {"BROWN", 0.54f, 0.27f, 0.07f},
                                           {"DARKGREEN", 0.00f, 0.39f, 0.00f}, {"SEAGREEN", 0.18f, 0.54f, 0.34f},
                                           {"ORANGE", 1.00f, 0.64f, 0.00f},   {"SALMON", 0.97f, 0.50f, 0.44f},
                                           {"PINK", 1.00f, 0.75f, 0.79f},     {"DEEPPINK", 1.00f, 0.08f, 0.57f},
                                           {"MAGENTA", 1.00f, 0.00f, 1.00f},  {"PURPLE", 0.63f, 0.12f, 0.94f},
                                           {"GOLD", 1.00f, 0.84f, 0.00f}}};

// Positions count from 1, so that 0 can mean "not found"; callers subtract 1 before using one as
// an index.
std::size_t position_of(const std::string& s, const std::string& key) {
  const auto p = s.find(key);
  return p == std::string::npos ? 0 : p + 1;
}

// The viewer's scene keeps every value as read.
std::string colour4(const Colour& c, int w, int d) { return Kept({c[0], c[1], c[2], c[3]}, w, d); }
Atom_Widths kept_atom() {
  Atom_Widths f;
  f.keep = true;
  return f;
}

void atom_lines(const Scene& s, std::ostream& out) {
  for (const auto& a : s.atoms) {
    out << Atom_Line("ATOM", a.label, a.element, a.x, kept_atom());
    if (a.colour) out << " COLOR" << colour4(*a.colour, 6, 3);
    out << " RADIUS" << Kept(a.radius, 6, 3) << Hide_Text(a.hidden) << '\n';
  }
}

// The two forms differ in more than the COLOR part: distances and radius take seven characters in
// a coloured bond and six in one without its own colour.
void bond_lines(const Scene& s, std::ostream& out) {
  for (const auto& b : s.bonds) {
    out << (b.by_element ? "CONN " : "BOND ") << text::fit(b.name1, 10) << text::fit(b.name2, 10);
    if (b.colour)
      out << Kept({b.d_min, b.d_max}, 7, 3) << " RADIUS" << Kept(b.radius, 7, 3) << " COLOR" << colour4(*b.colour, 6, 3);
    else
      out << Kept({b.d_min, b.d_max}, 6, 3) << " RADIUS" << Kept(b.radius, 6, 3);
    out << Hide_Text(b.hidden) << '\n';
  }
}

// The braces are written even when the scene has no magnetic data, which gives an empty block.
void magnetic_block(const Scene& s, std::ostream& out) {
  const auto& m = s.magnetic;
  out << Open_Block_Line() << '\n';
  if (!m.lattice.empty()) out << "LATTICE " << m.lattice.substr(0, 1) << '\n';
  for (const auto& k : m.k) out << K_Line(k, 1, 8, 4, true) << '\n';
  // Scene_Text tests this same condition to choose between SYMM and GENR lines for the group;
  // change both together.
  if (!m.symm.empty() && !m.msym.empty())
    for (std::size_t i = 0; i < m.symm.size(); ++i) {
      out << "SYMM " << text::fit(m.symm[i], 80) << '\n';
      // `msym` may be shorter than `symm`; the operators beyond its end get a SYMM line with no
      // MSYM lines.
      if (i < m.msym.size())
        for (const auto& t : m.msym[i]) out << "MSYM " << text::fit(t, 80) << '\n';
    }
  for (const auto& g : s.moments) {
    out << Atom_Line("MATOM", g.label, g.element, g.x, kept_atom()) << " SCALE " << Kept(g.scale, 5, 2) << (g.group ? " GROUP" : "      ");
    // Edge settings are written only inside the envelope part, so `edge` without `envelope` leaves
    // no trace in the file.
    if (g.envelope) {
      out << " ENVELOP ENVELOPCOL " << colour4(g.envelope_colour, 5, 2);
      if (g.edge) out << " EDGE EDGECOL " << colour4(g.edge_colour, 5, 2) << " RADIUS " << Kept(g.edge_width, 5, 2);
    }
    out << Hide_Text(g.hidden) << '\n';
    // The SKP lines carry no atom label, so they must directly follow the MATOM line they belong
    // to.
    for (const auto& t : g.terms) {
      out << Skp_Line(t.k_number, t.set, {t.s[0].real(), t.s[1].real(), t.s[2].real()},
                      {t.s[0].imag(), t.s[1].imag(), t.s[2].imag()}, &t.phase, 1, 0, 9, 3, true)
          << " COLOR " << colour4(t.colour, 6, 3) << '\n';
    }
  }
  out << Close_Block_Line() << '\n';
}

}  // namespace

// Example: "Fe COLOR RED" becomes "Fe COLOR " followed by " 1.00 0.00 0.00 1.00", or those four
// fields alone with `whole`. The name is matched with its padding, so "RED NODISPLAY" is not a
// match for RED. Without a match the text comes back as given, not padded.
std::string Replace_Colour_Name(const std::string& text, bool need_color, bool whole) {
  const std::string buf = text::fit(text, 132);
  // Only the search uses the upper-case copy; the part kept before the name is cut from `buf` and
  // retains its case.
  const std::string up = text::upper(buf);
  if (need_color && position_of(up, "COLOR") == 0) return text;
  for (int k = 18; k >= 0; --k) {
    const auto& c = kColours[static_cast<std::size_t>(k)];
    const std::size_t p = position_of(up, text::fit(c.name, 9));
    if (p == 0) continue;
    std::string out = whole ? std::string() : buf.substr(0, p - 1);
    for (float v : {c.r, c.g, c.b, 1.0f}) fortran_io::append_F(out, v, 5, 2);
    return out;
  }
  return text;
}

std::string Scene_Text(const Scene& s) {
  std::ostringstream out;
  if (!text::rtrim(s.title).empty()) out << "!Title: " << text::rtrim(text::ltrim(s.title)) << '\n';
  out << "BKG" << colour4(s.background, 7, 3) << '\n';
  if (s.cell) {
    const auto& c = *s.cell;
    out << Cell_Line(c.cell, 10, 4, 10, 4, true) << " COLOR"
        << colour4(c.edge_colour, 7, 3) << (c.multiple ? " MULTIPLE" : "         ") << Hide_Text(c.hidden) << '\n';
  }
  if (s.box) {
    const auto& b = *s.box;
    out << "BOX" << Kept({b[0], b[1], b[2], b[3], b[4], b[5]}, 8, 3) << '\n';
  }
  // The view is kept as a quaternion: its axis and angle are derived values.
  out << "ROTAX " << Fixed(s.view_angle, 9, 3) << Fixed({s.view_axis[0], s.view_axis[1], s.view_axis[2]}, 9, 5) << '\n';
  if (s.has_group) {
    // A group without a symbol is written as its whole operator list on
    // GENR lines: generated again from them, it reads back as the same group.
    // With SYMM lines in the magnetic block the list stays on SYMM lines:
    // after GENR lines the reader would take the block's first SYMM line for
    // the group.
    const bool block_symm = !s.magnetic.symm.empty() && !s.magnetic.msym.empty();
    if (text::rtrim(s.group_symbol) == "unknown" && block_symm)
      for (const auto& op : s.group_ops) out << "SYMM " << text::rtrim(text::fit(op, 50)) << '\n';
    else if (text::rtrim(s.group_symbol) == "unknown")
      for (const auto& op : s.group_ops) out << Genr_Line(text::fit(op, 50)) << '\n';
    else
      out << Spaceg_Line(s.group_symbol) << '\n';
  }
  atom_lines(s, out);
  // Bonds have to follow the atoms, because replaying a bond line reaches only atoms already read.
  bond_lines(s, out);
  magnetic_block(s, out);
  for (const auto& p : s.polys) out << "POLY " << text::fit(p.label, 10) << " COLOR" << colour4(p.colour, 6, 3) << Hide_Text(p.hidden) << '\n';
  return out.str();
}

bool Replace_Scene_Text(const std::string& path, const std::string& text, std::string& error) {
  std::string why;
  if (platform::replace_file(path, text, &why)) return true;
  // An error text already present is kept, so over several calls sharing one string the first
  // failure is the one reported.
  if (error.empty()) error = path + ": " + why;
  return false;
}

bool Write_Scene(const std::string& path, const Scene& s, std::string& message) {
  std::string why;
  if (platform::replace_file(path, Scene_Text(s), &why)) return true;
  // The message is held to 80 characters, 24 of them the fixed wording, which leaves 56 for the
  // path. Unlike Replace_Scene_Text, it overwrites what `message` held and does not include `why`.
  message = text::fit(" Error opening the file " + text::rtrim(path), 80);
  message = text::rtrim(message);
  return false;
}

}  // namespace Scene_File
