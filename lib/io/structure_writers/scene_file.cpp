// Reading a scene file into the items its lines ask for, the magnetic block
// included, and the element defaults.
#include "lib/io/structure_writers/scene_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_writers/scene_elements.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace Scene_File {

namespace {

namespace CS = TELK_Crystallographic_Symmetry;

// Turns a scene file into a list of items in the order in which its lines ask for them.
// Read_Scene_Items loads the lines and sends a CIF file to cif_items and any other file to a
// Reader. The Reader looks for keywords in an upper-cased copy of each line and takes values from
// the original, while settings such as colour and radius persist between lines. Routines that
// handle runs of lines advance the shared position themselves, so the main loop resumes after the
// run. Magnetic data are collected until the first MATOM line needs them.
const detail::Element_Default* element_row(const std::string& symbol) {
  const std::string s = text::fit(symbol, 2);
  for (const auto& e : detail::Element_Defaults) {
    const std::string name = text::fit(e.symbol, 2);
    if (s == name) return &e;
    if (name[1] != ' ' && s[0] == name[0] && s[1] == text::upper_char(name[1])) return &e;
  }
  return nullptr;
}

std::size_t find(const std::string& s, const char* key) { return s.find(key); }
bool has(const std::string& s, const char* key) { return s.find(key) != std::string::npos; }

// Reals read free-format from the text after position p + length of key.
int read_reals(const std::string& line, std::size_t from, float* v, int n) {
  // A start beyond the end of the line gives 0, a failed read -1 and a complete one n, so callers
  // compare the result with n.
  if (from > line.size()) return 0;
  const auto r = fortran_io::read_list_reals(std::string_view(line).substr(from), std::span<float>(v, n));
  return r.status == 0 ? n : -1;
}
// The position found in the upper-cased copy is used in the original line, so both must have the
// same length. Without the key v is left untouched.
bool after(const std::string& line, const std::string& up, const char* key, float* v, int n) {
  const auto p = find(up, key);
  if (p == std::string::npos) return false;
  return read_reals(line, p + std::char_traits<char>::length(key), v, n) == n;
}

struct Words {
  std::vector<std::string> w;
  // Reads three consecutive words. On false the first components may already have been
  // overwritten, so the vector is not to be used.
  bool reals(int first, Vec3& x) const {
    for (int i = 0; i < 3; ++i) {
      const std::size_t k = static_cast<std::size_t>(first + i);
      if (k >= w.size()) return false;
      float v = 0;
      const auto r = fortran_io::read_list_reals(w[k], std::span<float>(&v, 1));
      if (r.status != 0) return false;
      x[static_cast<std::size_t>(i)] = v;
    }
    return true;
  }
  std::string at(std::size_t k) const { return k < w.size() ? w[k] : std::string(); }
};
Words words(const std::string& text) {
  // Getword fills at most these ten places; the reported count is clamped to them before the list
  // is shortened, so words beyond the tenth do not count.
  std::vector<std::string> w(10);
  int n = 0;
  TELK_String_Utilities::Getword(text, w, n);
  w.resize(static_cast<std::size_t>(std::clamp(n, 0, 10)));
  for (auto& s : w) s = text::rtrim(s.substr(0, 50));
  return {w};
}

// The values of a line that begins with `key` and a blank, read as reals:
// how many of the first n are numbers, and whether every one read is finite.
// -1 when the line does not begin with the key.
int leading_key_values(const std::string& up, const std::string& line, const char* key, int n, bool& finite) {
  const std::size_t len = std::char_traits<char>::length(key);
  finite = true;
  // The key must be followed by a blank or tab, so a longer word that merely starts with it does
  // not qualify, nor does the key alone on its line.
  if (up.compare(0, len, key) != 0 || up.size() <= len || (up[len] != ' ' && up[len] != '\t')) return -1;
  // Deviations in parentheses are blanked first, so 5.431(2) reads as 5.431.
  const std::string t = Blank_Parentheses(text::fit(line.substr(len), 132));
  std::vector<float> v(static_cast<std::size_t>(n), 0.0f);
  const auto r = fortran_io::read_list_reals(t, std::span<float>(v.data(), v.size()));
  for (int i = 0; i < r.count && i < n; ++i) finite = finite && std::isfinite(v[static_cast<std::size_t>(i)]);
  return r.count;
}

// Walks through the lines once and keeps the state that one line leaves for later ones. It owns
// the lines but only refers to the item list and the colour, so both must outlive it, and a colour
// change reaches the caller.
class Reader {
 public:
  Reader(std::vector<std::string> lines, std::vector<Item>& items, Colour& colour)
      : lines_(std::move(lines)), items_(items), colour_(colour) {}
  void run();

 private:
  void line_step();
  void title();
  void operator_group(const char* key, const std::string& mode);
  void objects();
  void magnetic();
  void list_form();
  void matom();
  void skp();
  bool term(const std::string& line);
  std::string rest_after(const char* key, std::size_t len) const {
    const auto p = find(up_, key);
    return p == std::string::npos ? std::string() : text::fit(line_.substr(std::min(line_.size(), p + std::char_traits<char>::length(key))), len);
  }
  void damage(const std::string& why, const std::string& key) {
    items_.push_back(Damaged_Line_Item{static_cast<int>(at_), text::rtrim(line_), why, key});
  }
  // A line that begins with `key` and holds some of its n values but not n
  // finite numbers; recorded as damaged.
  bool damaged(const char* key, int n, const std::string& values) {
    bool finite = true;
    const int count = leading_key_values(up_, line_, key, n, finite);
    // A line without a single number is taken as text and not reported. BOX 0 1 0 1 has four
    // values and is damaged; six values with a NaN among them are damaged too.
    if (count <= 0 || (count == n && finite)) return false;
    damage(count < n ? "does not give " + values : "has a value that is not a finite number", key);
    return true;
  }
  bool next_line() {
    if (at_ >= lines_.size()) return false;
    // After the increment at_ is the index of the next line, which equals the current line's
    // number counted from one; damage() and the bonds store it as such.
    line_ = text::ltrim(lines_[at_++]);
    up_ = text::upper(line_);
    return true;
  }

  std::vector<std::string> lines_;
  // Index of the next unread line.
  std::size_t at_ = 0;
  std::vector<Item>& items_;
  Colour& colour_;
  std::string line_, up_;
  // Set afresh by every line that is not a comment, unlike the colour and the radius.
  bool hide_ = false;
  float radius_ = 1.0f;
  bool title_seen_ = false;
  bool group_given_ = false, genr_pending_ = true, symm_pending_ = true;
  int atom_count_ = 0;
  // The limits start crossed, so that for coordinates between -2 and 2 the first atom sets both:
  // 0.3 followed by 0.7 gives 0.3 to 0.7.
  Vec3 amin_{2, 2, 2}, amax_{-2, -2, -2};
  bool list_form_ = false, spherical_ = false, molecule_ = false;
  TELK_Crystal_Metrics::Cell_Type cell_{};
  bool have_cell_ = false;
  // Magnetic block.
  bool in_block_ = false, centric_ = false, symm_seen_ = false, time_reversal_ = false, skp_expected_ = false;
  std::string lattice_;
  std::vector<Vec3> k_;
  std::vector<std::string> symm_;
  // Runs parallel to symm_: row i holds the moment operators that belong to symmetry operator i.
  // Code that adds to one must add to the other.
  std::vector<std::vector<std::string>> msym_;
  int msym_count_ = 0, matom_count_ = 0;
  // The moment being assembled, filled by matom() and completed and stored by skp().
  Moment_Item entry_{};
  float scale_ = 1.0f;
  bool group_sum_ = false;
};

// The molecule's box comes last because its limits are known only after the last atom.
void Reader::run() {
  while (next_line()) line_step();
  if (molecule_)
    items_.push_back(Box_Item{{amin_[0], amax_[0], amin_[1], amax_[1], amin_[2], amax_[2]}, true});
}

void Reader::line_step() {
  // Must come before the comment test, because one form of the title is itself written as a
  // comment.
  title();
  if (!line_.empty() && (line_[0] == '!' || line_[0] == '#')) return;
  const bool block_before = in_block_;
  // The keyword tests do not exclude one another, so one line can give several items and change
  // several settings.
  if (has(up_, "MOLECULE")) molecule_ = true, items_.push_back(Molecule_Item{});
  if (has(up_, "U,V,W") || has(up_, "MX,MY,MZ") || has(up_, "SHUB")) list_form_ = true;
  if (has(up_, "ARROW_DISP")) items_.push_back(Arrow_At_Atom_Item{});
  if (has(up_, "SPHERICAL")) spherical_ = true;
  if (has(up_, "GROUP")) group_sum_ = true;
  hide_ = has(up_, "NODISPLAY");
  {
    Colour c = colour_;
    if (const auto p = find(up_, "COLOR"); p != std::string::npos) {
      // Only the components actually read are replaced: COLOR 1 0 changes red and green and keeps
      // blue and opacity.
      const auto r = fortran_io::read_list_reals(std::string_view(line_).substr(p + 5), std::span<float>(c.data(), 4));
      for (int i = 0; i < r.count; ++i) colour_[static_cast<std::size_t>(i)] = c[static_cast<std::size_t>(i)];
    }
    float r = 0;
    if (after(line_, up_, "RADIUS", &r, 1)) radius_ = r;
    // magnetic() opens the block at the end of the step, so a scale on the opening line itself is
    // not taken.
    if (block_before && after(line_, up_, "SCALE", &r, 1)) scale_ = r;
  }
  {
    float v[4];
    if (after(line_, up_, "VIEW", v, 3)) items_.push_back(View_Item{View_Item::Direction, {v[0], v[1], v[2], 0}});
    if (after(line_, up_, "ROTXYZ", v, 3)) items_.push_back(View_Item{View_Item::Rot_XYZ, {v[0], v[1], v[2], 0}});
    if (after(line_, up_, "ROTAX", v, 4)) items_.push_back(View_Item{View_Item::Rot_Axis, {v[0], v[1], v[2], v[3]}});
    if (after(line_, up_, "SPHER", v, 2)) items_.push_back(View_Item{View_Item::Spherical, {v[0], v[1], 0, 0}});
  }
  {
    auto p = find(up_, "SPACEG");
    std::size_t len = 6;
    if (p == std::string::npos) p = find(up_, "SPGR"), len = 4;
    if (p != std::string::npos) {
      items_.push_back(Group_Symbol_Item{text::rtrim(text::fit(line_.substr(p + len), 80))});
      // From here on GENR and SYMM lines no longer define the group of the structure.
      group_given_ = true;
    }
  }
  if (has(up_, "GENR") && genr_pending_ && !group_given_) {
    operator_group("GENR", "GEN");
    genr_pending_ = false;
    return;
  }
  // Only the first run of SYMM lines describes the structure. Once it has been taken, or a group
  // symbol was given, SYMM lines go on to magnetic() and become operators of the magnetic block.
  if (has(up_, "SYMM") && symm_pending_ && !group_given_) {
    operator_group("SYMM", "FIX");
    symm_pending_ = false;
    return;
  }
  objects();
  magnetic();
}

// The first "!Title:" comment of a scene file, or TITLE line of a library
// input file, is the scene's title.
void Reader::title() {
  if (title_seen_) return;
  std::size_t from = 0;
  if (up_.rfind("!TITLE:", 0) == 0)
    from = 7;
  else if (up_.rfind("TITLE", 0) == 0 && (up_.size() == 5 || up_[5] == ' ' || up_[5] == '\t'))
    from = 5;
  else
    return;
  title_seen_ = true;
  items_.push_back(Title_Item{text::rtrim(text::ltrim(line_.substr(from)))});
}

// Takes the operator on the current line and then those of the directly following lines that hold
// the same key. A line is consumed only after the test, so the first one without the key is left
// for the main loop. The fixed offset of 4 requires a key of four letters.
void Reader::operator_group(const char* key, const std::string& mode) {
  Group_Operators_Item g{{}, mode};
  g.ops.push_back(text::rtrim(text::fit(text::ltrim(rest_after(key, 256)), 80)));
  while (at_ < lines_.size()) {
    const std::string l = text::ltrim(lines_[at_]), u = text::upper(l);
    const auto p = u.find(key);
    if (p == std::string::npos) break;
    g.ops.push_back(text::rtrim(text::fit(text::ltrim(l.substr(p + 4)), 80)));
    ++at_;
  }
  items_.push_back(std::move(g));
}

void Reader::objects() {
  float v[6];
  if (const auto p = find(up_, "BKG"); p != std::string::npos) {
    Background_Item b{{}, 0};
    const auto r = fortran_io::read_list_reals(std::string_view(line_).substr(p + 3), std::span<float>(b.c.data(), 4));
    // The count tells how many of the four components were given; the others stay at zero.
    b.count = r.count;
    if (b.count > 0) items_.push_back(b);
  }
  if (has(up_, "BOX")) {
    Box_Item b{{}, after(line_, up_, "BOX", v, 6)};
    std::copy(v, v + 6, b.box.begin());
    // A damaged box is named and the default box taken, as for unread values.
    if (damaged("BOX", 6, "six limits")) {
      b.read = false;
    } else if (b.read && (v[0] > v[1] || v[2] > v[3] || v[4] > v[5])) {
      damage("has a lower limit above its upper one", "BOX");
      b.read = false;
    }
    items_.push_back(b);
  }
  if (const auto p = find(up_, "CELL"); p != std::string::npos) {
    const std::string t = Blank_Parentheses(text::fit(line_.substr(p + 4), 132));
    Cell_Item c{{}, read_reals(t, 0, v, 6) == 6, hide_, has(up_, "MULTIPLE")};
    std::copy(v, v + 6, c.cell.begin());
    // A damaged cell is named and the default cell taken, as for unread values.
    if (damaged("CELL", 6, "six numbers")) c.read = false;
    // This cell converts spherical moments in term(), so the CELL line has to come before the SKP
    // lines that need it. Nonpositive values are not passed on to the metric.
    if (c.read && std::all_of(v, v + 6, [](float x) { return x > 0; })) {
      TELK_Crystal_Metrics::Set_Crystal_Cell({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, cell_);
      have_cell_ = true;
    }
    items_.push_back(c);
  }
  // MATOM contains ATOM, so the block test keeps magnetic atoms from being read here as ordinary
  // ones.
  if (const auto p = find(up_, "ATOM"); p != std::string::npos && !in_block_) {
    const Words w = words(Blank_Parentheses(text::fit(line_.substr(p + 4), 132)));
    Atom_Item a{text::fit(w.at(0), 10), text::fit(w.at(1), 2), {}, 0, std::nullopt, hide_};
    if (w.reals(2, a.x)) {
      ++atom_count_;
      for (std::size_t i = 0; i < 3; ++i) amin_[i] = std::min(amin_[i], a.x[i]), amax_[i] = std::max(amax_[i], a.x[i]);
      // Without its own radius the atom takes the default of its element, which also replaces the
      // radius kept from earlier lines.
      if (!has(up_, "RADIUS")) radius_ = Element_Radius(a.element);
      a.radius = radius_;
      if (has(up_, "COLOR")) a.colour = colour_;
      if (!std::all_of(a.x.begin(), a.x.end(), [](float x) { return std::isfinite(x); }))
        damage("has a coordinate that is not a finite number", "ATOM");
      else
        items_.push_back(a);
    } else if (up_.rfind("ATOM", 0) == 0 && w.w.size() > 2) {
      damage("does not give a label, an element and three coordinates", "ATOM");
    }
  }
  // Serves BOND, whose names are atom labels, and CONN, whose names are elements cut to two
  // characters. Both keywords have four letters, which the offsets below depend on.
  auto bond = [&](const char* key, bool by_element) {
    const auto p = find(up_, key);
    if (p == std::string::npos) return;
    Bond_Item b{};
    std::string n1, n2;
    const auto r = fortran_io::read_list(std::string_view(line_).substr(p + 4), {&n1, &n2, &b.d_min, &b.d_max});
    // A line that begins with the keyword and holds more than it is damaged
    // when its values do not read; the keyword inside other text is not.
    const bool leading = up_.rfind(key, 0) == 0 && up_.size() > 4 && (up_[4] == ' ' || up_[4] == '\t');
    if (r.status != 0) {
      if (leading && words(line_.substr(4)).w.size() > 0)
        damage("does not give two names and two distances", key);
      return;
    }
    if (b.d_min > b.d_max && leading) return damage("has a minimum distance above its maximum", key);
    b.name1 = text::fit(by_element ? text::fit(n1, 2) : n1, 10);
    b.name2 = text::fit(by_element ? text::fit(n2, 2) : n2, 10);
    // A bond without a radius returns to 1, so the radius of a preceding atom does not carry over
    // to it.
    if (!has(up_, "RADIUS")) radius_ = 1.0f;
    b.radius = radius_;
    if (has(up_, "COLOR")) b.colour = colour_;
    b.hidden = hide_;
    b.by_element = by_element;
    b.line = static_cast<int>(at_);
    b.text = text::rtrim(line_);
    items_.push_back(b);
  };
  bond("BOND", false);
  if (const auto p = find(up_, "POLY"); p != std::string::npos) {
    std::string label;
    // A POLY without a readable label is passed over and gives no item.
    if (fortran_io::read_list(std::string_view(line_).substr(p + 4), {&label}).status == 0) {
      Poly_Item q{text::fit(label, 10), hide_, has(up_, "EDGE"), std::nullopt, {0, 0, 0}, 1.0f};
      if (has(up_, "COLOR")) q.colour = colour_;
      float e[3];
      if (after(line_, up_, "EDGECOL", e, 3)) q.edge_colour = {e[0], e[1], e[2]};
      float w = 0;
      if (after(line_, up_, "RADIUS", &w, 1)) q.edge_width = w;
      items_.push_back(q);
    }
  }
  bond("CONN", true);
}

void Reader::magnetic() {
  if ((!line_.empty() && line_[0] == '{') || has(up_, "MAG_STRUCTURE")) in_block_ = true;
  // END_MAG_STRUCTURE also contains MAG_STRUCTURE and has just opened the block, so the closing
  // test must come second.
  if ((!line_.empty() && line_[0] == '}') || has(up_, "END_MAG_STRUCTURE")) {
    in_block_ = false;
    symm_.clear(), k_.clear(), msym_.clear(), msym_count_ = 0;
  }
  if (!in_block_) return;
  if (const auto p = find(up_, "LATTICE"); p != std::string::npos) {
    lattice_ = text::fit(text::ltrim(line_.substr(p + 7)), 2);
    if (lattice_[0] == '-') centric_ = true, lattice_ = lattice_.substr(1, 1);
    lattice_ = text::rtrim(lattice_.substr(0, 1));
  }
  if (has(up_, "MAGCENT")) centric_ = true;
  // Reads the vector on the current line and then a run of following lines. With any_k a line
  // continues the run when it holds the letter K anywhere, and it is consumed even if no three
  // numbers can be read from it.
  auto vectors = [&](const char* key, std::size_t skip, bool any_k) {
    auto read_one = [&](const std::string& l, std::size_t from) {
      Vec3 k{};
      if (read_reals(l, from, k.data(), 3) == 3) k_.push_back(k);
    };
    read_one(line_, find(up_, key) + skip);
    while (at_ < lines_.size()) {
      const std::string l = text::ltrim(lines_[at_]), u = text::upper(l);
      const auto q = any_k ? u.find('K') : u.find(key);
      if (q == std::string::npos) break;
      read_one(l, q + (any_k ? 1 : skip));
      ++at_;
    }
  };
  if (has(up_, "K ")) return vectors("K ", 1, true);
  if (has(up_, "KVECT")) return vectors("KVECT", 5, false);
  if (const auto p = find(up_, "SYMM"); p != std::string::npos) {
    symm_.push_back(text::rtrim(text::fit(text::ltrim(line_.substr(p + 4)), 80)));
    // Opens the row for this operator's moment operators, which the MSYM lines after it fill.
    msym_.emplace_back();
    msym_count_ = 0;
    symm_seen_ = true;
  }
  if (const auto p = find(up_, "MSYM"); p != std::string::npos && symm_seen_) {
    msym_.back().push_back(text::rtrim(text::fit(text::ltrim(line_.substr(p + 4)), 80)));
    ++msym_count_;
    // Each MSYM line of the run adds one operator to the row of the last SYMM. Afterwards
    // symm_seen_ is cleared, so a later MSYM is ignored until another SYMM opens a row.
    while (at_ < lines_.size()) {
      const std::string l = text::ltrim(lines_[at_]), u = text::upper(l);
      const auto q = u.find("MSYM");
      if (q == std::string::npos) break;
      msym_.back().push_back(text::rtrim(text::fit(text::ltrim(l.substr(q + 4)), 80)));
      ++msym_count_;
      ++at_;
    }
    symm_seen_ = false;
    return;
  }
  // Entered only while no operator has been read; list_form() sets the count to 1 at once, which
  // prevents a second call.
  if (list_form_ && symm_.empty() && msym_count_ == 0) list_form();
  if (has(up_, "MATOM")) matom();
  if (has(up_, "SKP") && skp_expected_) skp();
}

// Reads one operator per line: a leading word that is not used, the symmetry operator, and either
// the moment components or a time reversal sign.
void Reader::list_form() {
  msym_count_ = 1;
  --at_;  // the current line is the first operator line
  while (at_ < lines_.size()) {
    std::string l = text::ltrim(lines_[at_]);
    if (l.find("MATOM") != std::string::npos) break;
    ++at_;
    if (l.empty() || l[0] == '!' || l[0] == '#') continue;
    if (const auto b = l.find('!', 1); b != std::string::npos) l = l.substr(0, b);
    const Words w = words(TELK_String_Utilities::L_Case(l));
    std::string op = w.at(1), M = text::fit(w.at(2), 132);
    symm_.push_back(text::rtrim(op));
    // A third word with neither u nor mx is taken as the time reversal sign, and the lines after
    // it are then read in the same way.
    if (M.find('u') == std::string::npos && M.find("mx") == std::string::npos) time_reversal_ = true;
    if (!time_reversal_) {
      if (M.find('u') != std::string::npos) {
        M = text::rtrim(M) + ",0.0";
      } else {
        // Rewrites components such as -mx,my,-mz into the u,v,w notation: m is blanked, the axis
        // letters are replaced, and packing gives -u,v,-w. The appended 0.0 is the phase.
        for (char& c : M) {
          if (c == 'm' || c == 'M') c = ' ';
          else if (c == 'x' || c == 'X') c = 'u';
          else if (c == 'y' || c == 'Y') c = 'v';
          else if (c == 'z' || c == 'Z') c = 'w';
        }
        M = text::rtrim(TELK_String_Utilities::Pack_String(M)) + ",0.0";
      }
    } else {
      CS::IMat3 R{};
      CS::Vec3 t{};
      CS::Read_Xsym(op, 1, R, t);
      long long tr = 1;
      fortran_io::read_list(M, {&tr});
      // A moment is an axial vector, so its matrix is R times the determinant of R and the time
      // reversal sign. For x,-y,z with sign 1 the determinant is -1 and the result -u,v,-w; with
      // sign -1 it is u,-v,w. The translation does not act on the moment and is left out.
      const int e = static_cast<int>(tr) * TELK_Math_3D::Determ_A_I(R);
      for (auto& row : R)
        for (int& x : row) x *= e;
      std::string s;
      CS::Get_SymSymbI(R, {0, 0, 0}, s);
      for (char& c : s) c = c == 'x' ? 'u' : c == 'y' ? 'v' : c == 'z' ? 'w' : c;
      M = text::rtrim(s) + ",0.0";
    }
    // One moment operator per symmetry operator, matching the count of 1 set at the start.
    msym_.push_back({M});
  }
  // Without ordinary atoms the magnetic operators also have to build the structure.
  if (atom_count_ == 0) items_.push_back(Group_Operators_Item{symm_, "FIX"});
}

void Reader::matom() {
  // The description is issued once, at the first MATOM, so lattice, vectors and operators must
  // stand before it.
  if (matom_count_ == 0) {
    if (centric_) {
      // The size is taken before the loop, because the loop appends to the list it reads.
      const std::size_t n = symm_.size();
      for (std::size_t i = 0; i < n; ++i) {
        CS::IMat3 R{};
        CS::Vec3 t{};
        CS::Read_Xsym(symm_[i], 1, R, t);
        for (auto& row : R)
          for (int& x : row) x = -x;
        for (float& x : t) x = -x;
        std::string s;
        CS::Get_SymSymbI(R, t, s);
        symm_.push_back(text::rtrim(s));
        // Inversion reverses the position but leaves an axial vector unchanged, so the moment
        // operators are copied without a change of sign.
        msym_.push_back(msym_[i]);
      }
    }
    Magnetic_Description d{lattice_, k_, symm_, msym_};
    // Gives all rows the length counted for the last SYMM; shorter rows are filled with empty
    // texts and longer ones cut.
    for (auto& row : d.msym) row.resize(static_cast<std::size_t>(std::max(0, msym_count_)));
    items_.push_back(Magnetic_Item{std::move(d)});
  }
  ++matom_count_;
  const Words w = words(Blank_Parentheses(text::fit(line_.substr(find(up_, "MATOM") + 5), 132)));
  Vec3 x{};
  // Without three coordinates no new entry is started and no atom added, though the line still
  // counts as a MATOM.
  if (!w.reals(2, x)) return;
  skp_expected_ = true;
  entry_ = Moment_Item{};
  entry_.label = text::fit(w.at(0), 10);
  entry_.element = text::fit(w.at(1), 2);
  entry_.x = x;
  if (!has(up_, "COLOR")) colour_ = Element_Colour(entry_.element);
  if (!has(up_, "RADIUS")) radius_ = Element_Radius(entry_.element);
  // With no ATOM lines in the file so far, each magnetic atom also supplies the atom to draw and
  // widens the limits of the molecule's box.
  if (atom_count_ == 0) {
    for (std::size_t i = 0; i < 3; ++i) amin_[i] = std::min(amin_[i], x[i]), amax_[i] = std::max(amax_[i], x[i]);
    Atom_Item a{entry_.label, entry_.element, x, radius_, std::nullopt, hide_};
    if (has(up_, "COLOR")) a.colour = colour_;
    items_.push_back(a);
  }
  entry_.envelope = has(up_, "ENVELOP");
  // EDGECOL contains EDGE, so giving an edge colour alone also turns the edges on; ENVELOPCOL does
  // the same for the envelope.
  entry_.edge = has(up_, "EDGE");
  float e[4] = {0, 0, 0, 0};
  entry_.edge_colour = {0, 0, 0, 1};
  if (after(line_, up_, "EDGECOL", e, 3)) entry_.edge_colour = {e[0], e[1], e[2], 1};
  if (has(up_, "ENVELOPCOL") && after(line_, up_, "ENVELOPCOL", e, 4)) entry_.envelope_colour = Colour{e[0], e[1], e[2], e[3]};
}

bool Reader::term(const std::string& line) {
  const std::string u = text::upper(line);
  const std::string t = Blank_Parentheses(text::fit(line.substr(find(u, "SKP") + 3), 132));
  long long kn = 0, set = 0;
  float c[7] = {};
  // Nine values are required: vector number, set, three real and three imaginary components, and
  // the phase. If they do not read, no term is added.
  const auto r = fortran_io::read_list(t, {&kn, &set, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6]});
  if (r.status != 0) return false;
  Moment_Term m;
  m.k_number = static_cast<int>(kn);
  m.set = static_cast<int>(set);
  Vec3 re{c[0], c[1], c[2]}, im{c[3], c[4], c[5]};
  if (spherical_) {
    auto convert = [&](Vec3& v) {
      std::array<float, 3> xc{};
      // The second and third components are passed in exchanged order, as the arguments of the
      // conversion demand.
      TELK_Math_3D::Get_Cart_From_Spher_sp(v[0], v[2], v[1], xc);
      if (!have_cell_) return void(v = xc);
      for (std::size_t i = 0; i < 3; ++i) {
        float s = 0;
        // The Cartesian vector is taken to fractions of the cell, and the cell length then gives
        // components along the axes: for a right-angled cell with a = 4, a moment of 2 along a
        // becomes 0.5 and then 2 again. Without a known cell the Cartesian values stay.
        for (std::size_t j = 0; j < 3; ++j) s += cell_.Orth_Cr_cel[i][j] * xc[j];
        v[i] = cell_.Cell_Len[i] * s;
      }
    };
    convert(re), convert(im);
  }
  for (std::size_t i = 0; i < 3; ++i) m.s[i] = {re[i], im[i]};
  m.phase = c[6];
  m.colour = colour_;
  entry_.terms.push_back(m);
  return true;
}

// Collects the terms of one moment from the current line and the SKP and COLOR lines directly
// after it; any other line ends the moment.
void Reader::skp() {
  term(line_);
  while (at_ < lines_.size()) {
    const std::string l = text::ltrim(lines_[at_]), u = text::upper(l);
    const bool colour = has(u, "COLOR"), skp = has(u, "SKP");
    if (!skp && !colour) break;
    ++at_;
    // The colour is applied before the term, so a line with both gives its colour to its own term.
    if (colour) {
      Colour c = colour_;
      const auto r = fortran_io::read_list_reals(std::string_view(l).substr(find(u, "COLOR") + 5), std::span<float>(c.data(), 4));
      for (int i = 0; i < r.count; ++i) colour_[static_cast<std::size_t>(i)] = c[static_cast<std::size_t>(i)];
    }
    if (skp) term(l);
  }
  skp_expected_ = false;
  // Scale and summing apply to this moment only and are reset below, so the file has to give them
  // before the SKP run ends, for each atom anew.
  entry_.scale = scale_;
  entry_.group = group_sum_;
  entry_.edge_width = radius_;
  items_.push_back(entry_);
  group_sum_ = false;
  scale_ = 1.0f;
}

// A CIF file: its cell, the operators of its group and its atom sites.
bool cif_items(const std::vector<std::string>& lines, std::vector<Item>& items) {
  TELK_Crystal_Metrics::Cell_Type cell{};
  CS::Space_Group_Type g;
  TELK_Atoms::Atom_List_Type atoms;
  // The error flag is global, so one left by an earlier read would make this file look unreadable.
  TELK_Structure_Files::Init_Err_XtalFile();
  TELK_Structure_Files::Read_CIF_Structure(lines, static_cast<int>(lines.size()), cell, g, atoms);
  if (TELK_Structure_Files::Err_XtalFile) return false;
  items.push_back(Cell_Item{{cell.Cell_Len[0], cell.Cell_Len[1], cell.Cell_Len[2], cell.Cell_Ang[0], cell.Cell_Ang[1],
                             cell.Cell_Ang[2]},
                            true, false, false});
  Group_Operators_Item ops{{}, "FIX"};
  for (int i = 0; i < g.General_Multip && i < static_cast<int>(g.SymopSymb.size()); ++i)
    ops.ops.push_back(text::rtrim(g.SymopSymb[static_cast<std::size_t>(i)]));
  // Without operators the identity is supplied, so the atoms are still drawn once.
  if (ops.ops.empty()) ops.ops.push_back("x,y,z");
  items.push_back(ops);
  for (int i = 0; i < atoms.Natoms && i < static_cast<int>(atoms.Atoms.size()); ++i) {
    const auto& a = atoms.Atoms[static_cast<std::size_t>(i)];
    const std::string el = text::fit(a.Chem_Symbol, 2);
    // The atom gets the default radius of its element but no colour of its own.
    items.push_back(Atom_Item{text::fit(a.Label, 10), el, a.Coord, Element_Radius(el), std::nullopt, false});
  }
  return true;
}

}  // namespace

Colour Element_Colour(const std::string& symbol) {
  const auto* e = element_row(symbol);
  // An unknown element is drawn in an opaque medium grey.
  return e ? Colour{e->r, e->g, e->b, 1.0f} : Colour{0.5f, 0.5f, 0.5f, 1.0f};
}

float Element_Radius(const std::string& symbol) {
  const auto* e = element_row(symbol);
  return e ? e->radius : 1.0f;
}

// Blanks are written over the parentheses and their content, so the length and the positions after
// them do not change. An opening parenthesis without a closing one ends the loop and stays.
std::string Blank_Parentheses(std::string t) {
  for (;;) {
    const auto a = t.find('(');
    if (a == std::string::npos) return t;
    const auto b = t.find(')', a);
    if (b == std::string::npos) return t;
    std::fill(t.begin() + static_cast<long>(a), t.begin() + static_cast<long>(b) + 1, ' ');
  }
}

// The item list is emptied even when the file cannot be opened. For a scene file true means only
// that it was read; unreadable lines are reported as damaged items in the list. The colour is both
// the starting value and the last one set.
bool Read_Scene_Items(const std::string& path, std::vector<Item>& items, Colour& colour, bool retry) {
  items.clear();
  std::ifstream in;
  // With retry the file is tried up to ten times in direct succession, without waiting.
  for (int k = 0; k < (retry ? 10 : 1) && !in.is_open(); ++k) in.open(path);
  if (!in.is_open()) return false;
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    // Files with Windows line ends would otherwise keep a carriage return at the end of each line.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l.substr(0, 256));
  }
  // A path without a point gives an empty extension and is read as a scene file.
  const std::string ext = text::upper(path.substr(std::min(path.size(), path.find_last_of('.'))));
  if (ext == ".CIF") return cif_items(lines, items);
  Reader(std::move(lines), items, colour).run();
  return true;
}

}  // namespace Scene_File
