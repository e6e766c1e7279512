// Operators of a group from its Hall symbol: generators read from the
// symbol, closed into the reduced set in integer arithmetic (twelfths).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/sg_builders_detail.h"

namespace TELK_Crystallographic_Symmetry {

namespace {

using sgb::Seitz12;

// Rotation of the notation by order (1,2,3,4,6) and axis (1 x, 2 y, 3 z).
IMat3 axis_matrix(int order, int axis) {
  static const IMat3 m2[3] = {{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},
                              {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
                              {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}};
  static const IMat3 m3[3] = {{{{1, 0, 0}, {0, 0, -1}, {0, 1, -1}}},
                              {{{-1, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
                              {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}};
  static const IMat3 m4[3] = {{{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
                              {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
                              {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}};
  static const IMat3 m6[3] = {{{{1, 0, 0}, {0, 1, -1}, {0, 1, 0}}},
                              {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 1}}},
                              {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}}};
  switch (order) {
    case 1: return sgb::identity_rot();
    case 2: return m2[axis - 1];
    case 3: return m3[axis - 1];
    case 4: return m4[axis - 1];
    default: return m6[axis - 1];
  }
}

IVec3 letter_vector(char c) {
  switch (c) {
    case 'A': return {6, 0, 0};
    case 'B': return {0, 6, 0};
    case 'C': return {0, 0, 6};
    case 'N': return {6, 6, 6};
    case 'U': return {3, 0, 0};
    case 'V': return {0, 3, 0};
    case 'W': return {0, 0, 3};
    case 'D': return {3, 3, 3};
    default: return {0, 0, 0};
  }
}

bool is_translation_letter(char c) {
  switch (c) {
    case 'A': case 'B': case 'C': case 'N': case 'U': case 'V': case 'W': case 'D': return true;
    default: return false;
  }
}

// 1-7 for the lattice letters P, A, B, C, I, R, F; 0 for any other.
int lattice_code(char c) {
  switch (c) {
    case 'P': return 1;
    case 'A': return 2;
    case 'B': return 3;
    case 'C': return 4;
    case 'I': return 5;
    case 'R': return 6;
    case 'F': return 7;
    default: return 0;
  }
}

// Axis codes: 1 x, 2 y, 3 z, 4 ' (face diagonal), 5 " (other face diagonal), 6 * (body diagonal).
int axis_code(char c) {
  switch (c) {
    case 'X': return 1;
    case 'Y': return 2;
    case 'Z': return 3;
    case '\'': return 4;
    case '"': return 5;
    case '*': return 6;
    default: return 0;
  }
}


// The symbol as read: upper case, tabs and line ends as blanks, runs of
// blanks as one, no leading or trailing blanks.
std::string normalised(std::string_view s) {
  std::string t;
  for (char c : s) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    if (c == ' ' && (t.empty() || t.back() == ' ')) continue;
    t += text::upper_char(c);
  }
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// One generator group as written: [-]order, then axis, screw digit and
// translation letters.
struct Hall_Group {
  IMat3 r{};
  IVec3 t{0, 0, 0};
  int order = 0;
  int axis = 0;  // 1-6 as axis_code
  bool improper = false;
};

// The parts of a Hall symbol: lattice, generator groups, an inversion
// written as a generator ("-1n") and the origin shift in twelfths.
struct Hall_Parts {
  bool centric = false;  // leading "-"
  char letter = ' ';
  std::array<Hall_Group, Max_Hall_Generators> gens;
  int ngens = 0;
  bool inv_group = false;     // a "-1..." group
  bool inv_group_first = false;
  IVec3 inv_t{0, 0, 0};       // its translation
  bool shifted = false;
  IVec3 shift{0, 0, 0};
};

// Reads one generator group g, the j-th of the symbol (1-based); false
// with the error set when it is not Hall notation.
bool read_group(const std::string& sym, std::string_view g, int j, std::span<const Hall_Group> before,
                Hall_Group& out) {
  auto fail = [&](const std::string& what) {
    detail::set_error(" Hall symbol " + sym + ": " + what);
    return false;
  };
  std::size_t i = 0;
  if (g[0] == '-') {
    out.improper = true;
    ++i;
  }
  if (i >= g.size() || !(g[i] == '1' || g[i] == '2' || g[i] == '3' || g[i] == '4' || g[i] == '6'))
    return fail("wrong rotation order in \"" + std::string(g) + "\" (1, 2, 3, 4 or 6 expected)");
  out.order = g[i] - '0';
  int axis = 0, screw = 0;
  for (std::size_t k = i + 1; k < g.size(); ++k) {
    const char c = g[k];
    if (axis_code(c)) {
      if (axis) return fail("two axis symbols in \"" + std::string(g) + "\"");
      axis = axis_code(c);
    } else if (c >= '1' && c <= '5') {
      if (screw) return fail("two screw subscripts in \"" + std::string(g) + "\"");
      screw = c - '0';
    } else if (!is_translation_letter(c)) {
      return fail(std::string("the character ") + c + " is not Hall notation (in \"" + std::string(g) + "\")");
    }
  }
  if (screw && (out.order < 3 || screw >= out.order))
    return fail("screw subscript " + std::to_string(screw) + " not allowed on a rotation of order " +
                std::to_string(out.order) + " (in \"" + std::string(g) + "\")");
  if (axis == 0) {
    if (j == 1)
      axis = 3;
    else if (j == 2)
      axis = (out.order == 2 && !before.empty() && (before[0].order == 3 || before[0].order == 6)) ? 4 : 1;
    else if (j == 3)
      axis = out.order == 3 ? 6 : 1;
    else
      axis = 1;
  }
  for (std::size_t k = i + 1; k < g.size(); ++k)
    if (is_translation_letter(g[k])) {
      const IVec3 v = letter_vector(g[k]);
      for (int m = 0; m < 3; ++m) out.t[m] += v[m];
    }
  if (screw) {
    if (axis > 3) return fail("a screw axis along a diagonal cannot be read (in \"" + std::string(g) + "\")");
    // The screw component replaces the letters along the axis.
    out.t[axis - 1] = out.order == 6 ? 2 * screw : 12 * screw / out.order;
  }
  out.axis = axis;
  if (axis <= 3) {
    out.r = axis_matrix(out.order, axis);
  } else {
    const int fa = before.empty() ? 0 : before[0].axis;
    if (out.order == 3 && axis == 6) {
      out.r = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};
    } else if (out.order == 2 && axis == 4 && fa >= 1) {
      if (fa == 1)
        out.r = {{{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}};
      else if (fa == 2)
        out.r = {{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}};
      else
        out.r = {{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}};
    } else if (out.order == 2 && axis == 5 && fa >= 1 && fa <= 3) {
      if (fa == 1)
        out.r = {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}};
      else if (fa == 2)
        out.r = {{{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}};
      else
        out.r = {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
    } else {
      return fail(j == 1 && out.order == 2 && (axis == 4 || axis == 5)
                      ? "a face-diagonal axis needs a first generator along x, y or z (in \"" + std::string(g) + "\")"
                      : "no rotation of that order along that axis (in \"" + std::string(g) + "\")");
    }
  }
  if (out.improper)
    for (auto& row : out.r)
      for (int& e : row) e = -e;
  return true;
}

// A bracketed text after the symbol that is no origin shift in twelfths: a
// change of basis ("(y,z,x)", "(a,b,c+1/4)"; symbols are not read in another
// basis) or a shift in fractions ("(0,0,1/3)", "(0 0 0.5)").
void not_twelfths(const std::string& sym, std::string_view s) {
  const std::size_t b = s.rfind('(');
  const std::string part(b == std::string_view::npos ? s : s.substr(b));
  if (part.find_first_of("XYZABC") != std::string::npos)
    detail::set_error(" A change of basis after the symbol is not read: " + part + " in " + sym +
                      "; only an origin shift in twelfths, as (0 0 4), can follow a Hall symbol");
  else
    detail::set_error(" Origin shift of the Hall symbol not in twelfths: write it as (0 0 4), not as " + part +
                      ": " + sym);
}

// The origin shift "(i j k)" in twelfths: three whole numbers; the
// change-of-basis form is not read.
bool read_shift(const std::string& sym, std::string_view s, IVec3& v) {
  if (s.size() < 2 || s.back() != ')' || s.find('(', 1) != std::string_view::npos ||
      s.find(')') != s.size() - 1) {
    const bool basis_form = s.find_first_of("XYZABC,+/.*") != std::string_view::npos;
    if (basis_form && s.back() == ')')
      not_twelfths(sym, s);
    else
      detail::set_error(" Origin shift of the Hall symbol not closed by \")\" at the end of the symbol: " + sym);
    return false;
  }
  const std::string_view in = s.substr(1, s.size() - 2);
  if (in.find_first_of("XYZABC,/.*") != std::string_view::npos) {
    not_twelfths(sym, s);
    return false;
  }
  int comp = 0;
  std::size_t i = 0;
  while (i < in.size()) {
    if (in[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t e = in.find(' ', i);
    if (e == std::string_view::npos) e = in.size();
    const std::string_view w = in.substr(i, e - i);
    const std::size_t d0 = w[0] == '-' || w[0] == '+' ? 1 : 0;
    bool digits = w.size() > d0 && w.size() - d0 <= 4;
    for (std::size_t k = d0; k < w.size() && digits; ++k) digits = w[k] >= '0' && w[k] <= '9';
    if (!digits) {
      detail::set_error(" Origin shift of the Hall symbol: \"" + std::string(w) +
                        "\" is not a whole number of twelfths: " + sym);
      return false;
    }
    if (comp == 3) {
      detail::set_error(" Origin shift of the Hall symbol has more than three components: " + sym);
      return false;
    }
    const int x = std::stoi(std::string(w.substr(d0)));
    v[comp++] = w[0] == '-' ? -(x % 12) : x % 12;
    i = e;
  }
  if (comp != 3) {
    detail::set_error(" Origin shift of the Hall symbol has fewer than three components: " + sym);
    return false;
  }
  return true;
}

// Splits and reads the whole symbol; false with the error set when any
// part of it is not Hall notation.
bool read_hall(const std::string& sym, Hall_Parts& h) {
  if (sym.empty()) {
    detail::set_error(" IBRAVL is Equal Zero: the Hall symbol is blank");
    return false;
  }
  if (sym.size() > 16) {
    detail::set_error(" The Hall symbol " + sym + " is longer than 16 characters");
    return false;
  }
  const std::size_t paren = sym.find('(');
  std::string_view head = std::string_view(sym).substr(0, paren);
  while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
  // The lattice and at most Max_Hall_Generators groups are kept; the count
  // goes on past them.
  std::array<std::string_view, Max_Hall_Generators + 1> groups;
  std::size_t ngroups = 0;
  for (std::size_t i = 0; i < head.size();) {
    std::size_t e = head.find(' ', i);
    if (e == std::string_view::npos) e = head.size();
    if (ngroups < groups.size()) groups[ngroups] = head.substr(i, e - i);
    ++ngroups;
    i = e + 1;
  }
  if (ngroups == 0) {
    detail::set_error(" IBRAVL is Equal Zero: the Hall symbol " + sym + " has no lattice letter");
    return false;
  }
  std::string_view lat = groups[0];
  if (!lat.empty() && lat[0] == '-') {
    h.centric = true;
    lat.remove_prefix(1);
  }
  if (lat.empty() || lattice_code(lat[0]) == 0) {
    detail::set_error(" IBRAVL is Equal Zero: the Hall symbol " + sym +
                      " does not begin with a lattice letter P, A, B, C, I, R or F");
    return false;
  }
  h.letter = lat[0];
  if (lat.size() > 1) {
    detail::set_error(" Hall symbol " + sym + ": a blank is expected after the lattice letter, not \"" +
                      std::string(lat.substr(1)) + "\"");
    return false;
  }
  if (static_cast<int>(ngroups) - 1 > Max_Hall_Generators) {
    detail::set_error(" Too many generators in the Hall symbol (at most 4): " + sym);
    return false;
  }
  for (std::size_t k = 1; k < ngroups; ++k) {
    if (h.inv_group) {
      detail::set_error(" Hall symbol " + sym + ": the inversion -1 must be the last generator");
      return false;
    }
    Hall_Group g;
    const std::span<const Hall_Group> before(h.gens.data(), static_cast<std::size_t>(h.ngens));
    if (!read_group(sym, groups[k], static_cast<int>(k), before, g)) return false;
    if (g.improper && g.order == 1) {
      if (h.centric) {
        // "-P -1": the same inversion twice, unless its translations differ
        // by one the lattice does not have.
        const int code = lattice_code(h.letter);
        if (!sgb::conventional_lattice(code).contains(sgb::reduce12(g.t))) {
          detail::set_error(" Hall symbol " + sym + ": the two inversions imply a lattice translation that lattice " +
                            std::string(1, h.letter) + " does not have");
          return false;
        }
        h.inv_group_first = k == 1;
        continue;
      }
      h.inv_group = true;
      h.inv_group_first = k == 1;
      h.inv_t = sgb::reduce12(g.t);
      continue;
    }
    h.gens[static_cast<std::size_t>(h.ngens++)] = g;
  }
  if (paren != std::string::npos) {
    h.shifted = true;
    if (!read_shift(sym, std::string_view(sym).substr(paren), h.shift)) return false;
  }
  return true;
}

// A rotation's entries packed seven bits each: equal rotations give equal
// keys (and small entries distinct ones); a key match is confirmed entry by
// entry.
inline std::uint64_t rot_key(const IMat3& r) {
  std::uint64_t k = 0;
  int s = 0;
  for (const auto& row : r)
    for (int e : row) {
      k |= static_cast<std::uint64_t>(static_cast<unsigned>(e) & 0x7Fu) << s;
      s += 7;
    }
  return k;
}

// (a - b) reduced into 0-11, for translations already in 0-11.
inline IVec3 diff12(const IVec3& a, const IVec3& b) {
  IVec3 d;
  for (int i = 0; i < 3; ++i) {
    const int x = a[i] - b[i];
    d[i] = x < 0 ? x + 12 : x;
  }
  return d;
}

// The lattice translations of the closure, held in place.
struct Centrings {
  int n = 0;
  std::array<IVec3, 4> v{};
  explicit Centrings(const sgb::Lattice12& l) {
    for (const IVec3& c : l.vec)
      if (n < 4) v[static_cast<std::size_t>(n++)] = c;
  }
  // t reduced into 0-11.
  bool contains(const IVec3& t) const {
    for (int i = 0; i < n; ++i)
      if (v[i][0] == t[0] && v[i][1] == t[1] && v[i][2] == t[2]) return true;
    return false;
  }
};

// x mod 12 at index x + 36, x in -36 .. 47 (36 is a multiple of 12).
constexpr std::array<signed char, 84> kMod12 = [] {
  std::array<signed char, 84> m{};
  for (int i = 0; i < 84; ++i) m[static_cast<std::size_t>(i)] = static_cast<signed char>(i % 12);
  return m;
}();

// Numbers for the rotations with entries -1, 0 and 1 met so far on this
// thread (up to kRotIds of them) and their products, so that the closure
// multiplies such rotations by a look-up.  Other rotations have no number.
constexpr int kRotIds = 256;
struct Rotation_Ids {
  std::vector<IMat3> rot;
  std::vector<std::int16_t> by_code;  // 3^9 codes -> number, -1 none yet
  std::vector<std::int16_t> mul;      // a * kRotIds + b -> number of a b; -1 not known, -2 none
  int identity = -1, minus_identity = -1;  // their numbers
  Rotation_Ids() : by_code(19683, -1), mul(static_cast<std::size_t>(kRotIds) * kRotIds, -1) {
    rot.reserve(kRotIds);
    identity = id(sgb::identity_rot());
    minus_identity = id(sgb::minus_identity_rot());
  }
  int id(const IMat3& r) {
    int code = 0;
    for (const auto& row : r)
      for (int e : row) {
        if (e < -1 || e > 1) return -1;
        code = 3 * code + e + 1;
      }
    std::int16_t& k = by_code[static_cast<std::size_t>(code)];
    if (k < 0 && static_cast<int>(rot.size()) < kRotIds) {
      k = static_cast<std::int16_t>(rot.size());
      rot.push_back(r);
    }
    return k;
  }
  int product(int a, int b) {
    std::int16_t& m = mul[static_cast<std::size_t>(a) * kRotIds + static_cast<std::size_t>(b)];
    if (m == -1) {
      const int c = id(sgb::mat_mul(rot[static_cast<std::size_t>(a)], rot[static_cast<std::size_t>(b)]));
      m = static_cast<std::int16_t>(c < 0 ? -2 : c);
    }
    return m;
  }
};

Rotation_Ids& rotation_ids() {
  thread_local Rotation_Ids ids;
  return ids;
}

// The closure's entries in table order and, by rotation, the first entry of
// each: by rotation number, or for a rotation without one in an
// open-addressed table of 64 slots (at most 24 entries).
struct Closure_Table {
  // Entries 0 .. n-1 are set; the others are left unset (no zeroing).
  union Entry {
    Seitz12 s;
    Entry() {}
  };
  std::array<Entry, Hall_Table_Size> es;
  std::array<std::uint64_t, Hall_Table_Size> key;
  std::array<int, Hall_Table_Size> id;
  std::array<signed char, 64> slot;
  std::array<signed char, kRotIds> of_id;
  Rotation_Ids& ids;
  int n = 0;
  explicit Closure_Table(Rotation_Ids& r) : ids(r) {
    slot.fill(-1);
    of_id.fill(-1);
  }
  // The first entry with rotation r (of number rid, -1 for none), or -1.
  int entry(const IMat3& r, int rid) const {
    return rid >= 0 ? of_id[static_cast<std::size_t>(rid)] : entry_of(r, rot_key(r));
  }
  static std::size_t slot_of(std::uint64_t k) { return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ull) >> 58); }
  Seitz12& e(int i) { return es[static_cast<std::size_t>(i)].s; }
  const Seitz12& e(int i) const { return es[static_cast<std::size_t>(i)].s; }
  // g has the rotation of number rid (-1: none); only a rotation without a
  // number is looked up by its key.
  void append(const Seitz12& g, int rid) {
    e(n) = g;
    id[static_cast<std::size_t>(n)] = rid;
    if (rid >= 0) {
      if (of_id[static_cast<std::size_t>(rid)] < 0) of_id[static_cast<std::size_t>(rid)] = static_cast<signed char>(n);
      ++n;
      return;
    }
    key[static_cast<std::size_t>(n)] = rot_key(g.r);
    std::size_t s = slot_of(key[static_cast<std::size_t>(n)]);
    while (slot[s] >= 0) s = (s + 1) & 63u;
    slot[s] = static_cast<signed char>(n++);
  }
  void append(const Seitz12& g) { append(g, ids.id(g.r)); }
  // The first entry with rotation r (of key k), or -1.
  int entry_of(const IMat3& r, std::uint64_t k) const {
    for (std::size_t s = slot_of(k);; s = (s + 1) & 63u) {
      const int i = slot[s];
      if (i < 0) return -1;
      if (key[static_cast<std::size_t>(i)] == k && sgb::same_rot(e(i).r, r)) return i;
    }
  }
};

// The lattices of the seven letters, built once.
const sgb::Lattice12& letter_lattice(int nlat) {
  static const std::array<sgb::Lattice12, 8> lattices = [] {
    std::array<sgb::Lattice12, 8> l;
    for (int c = 1; c <= 7; ++c) l[static_cast<std::size_t>(c)] = sgb::conventional_lattice(c);
    return l;
  }();
  return lattices[static_cast<std::size_t>(nlat)];
}

// The generators of the symbol moved to the new origin: t + v - R v.
struct Shifted_Generators {
  std::array<Seitz12, Max_Hall_Generators> g;
  std::array<int, Max_Hall_Generators> order{};
  std::array<bool, Max_Hall_Generators> improper{};
  int n = 0;
};

Shifted_Generators shifted_generators(const Hall_Parts& h) {
  Shifted_Generators s;
  const IVec3& v = h.shift;
  for (const Hall_Group& g : std::span<const Hall_Group>(h.gens.data(), static_cast<std::size_t>(h.ngens))) {
    const IVec3 rv = sgb::mat_vec(g.r, v);
    s.g[s.n] = {g.r, {g.t[0] + v[0] - rv[0], g.t[1] + v[1] - rv[1], g.t[2] + v[2] - rv[2]}};
    s.order[s.n] = g.order;
    s.improper[s.n] = g.improper;
    ++s.n;
  }
  return s;
}

// The inversion the symbol writes ("-P ..." or a "-1" generator), moved to
// the new origin (translation 2v): ncent 2 where it lies at the origin
// modulo the lattice, else 0 with its translation inv_t and co = inv_t / 2.
void symbol_inversion(const Hall_Parts& h, int nlat, const sgb::Lattice12& lat, int& ncent, IVec3& inv_t, Vec3& co) {
  if (!h.centric && !h.inv_group) return;
  const IVec3& v = h.shift;
  const IVec3 total = sgb::reduce12({h.inv_t[0] + 2 * v[0], h.inv_t[1] + 2 * v[1], h.inv_t[2] + 2 * v[2]});
  // A translation that is a centring vector of the lattice puts an
  // inversion centre at the origin as well.
  if (lat.contains(total)) {
    ncent = 2;
    return;
  }
  ncent = 0;
  inv_t = h.shifted ? sgb::lower_by_centring(total, nlat, lat) : total;
  for (int k = 0; k < 3; ++k) co[k] = static_cast<float>(inv_t[k]) / 24.0f;
}

// The closure of the generators into the table of operators modulo the
// lattice (and modulo the inversion, once there is one).  A product found
// with an entry's rotation and another translation implies a translation the
// lattice letter does not give.  An inversion that comes out of the closure
// (as in P -3) is kept aside and the closure goes on modulo it.
struct Hall_Closure {
  Closure_Table tab;
  const Centrings cent;
  Rotation_Ids& ids;
  const sgb::Lattice12& lat;
  const int ncent, nlat, inv_id;
  bool implied = false;
  bool closure_inv = false;
  Seitz12 inv{sgb::minus_identity_rot(), {0, 0, 0}};

  Hall_Closure(Rotation_Ids& r, const sgb::Lattice12& l, int ncent_, int nlat_)
      : tab(r), cent(l), ids(r), lat(l), ncent(ncent_), nlat(nlat_), inv_id(r.minus_identity) {
    tab.append({sgb::identity_rot(), {0, 0, 0}}, ids.identity);
  }

  // Whether the product (r, t), r of number rid (-1: none), is in the table
  // already (or is the inversion); sets `implied` on a clash.
  [[gnu::always_inline]] inline bool found(const IMat3& r, const IVec3& t, int rid) {
    if (ncent == 1 && (rid >= 0 ? rid == inv_id : inv_id < 0 && sgb::same_rot(r, inv.r))) {
      if (!closure_inv) {
        closure_inv = true;
        inv = {r, nlat != 1 ? sgb::lower_by_centring(t, nlat, lat) : t};
      } else if (!cent.contains(diff12(inv.t, t))) {
        implied = true;
      }
      return true;
    }
    // The first entry in table order with the rotation of p, or (once the
    // inversion is known) with that of -1 p.
    const int k1 = tab.entry(r, rid);
    int k2 = -1;
    IMat3 minus_r;
    if (closure_inv) {
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) minus_r[i][j] = -r[i][j];
      k2 = tab.entry(minus_r, ids.id(minus_r));
    }
    if (k1 >= 0 && (k2 < 0 || k1 < k2)) {
      if (!cent.contains(diff12(tab.e(k1).t, t))) implied = true;
      return true;
    }
    if (k2 >= 0) {
      // -1 p = (-R, s - t)
      const IVec3 q = diff12(inv.t, t);
      if (!cent.contains(diff12(tab.e(k2).t, q))) implied = true;
      return true;
    }
    return false;
  }

  // The generators into the table; false with the error set.
  bool add_generators(const Shifted_Generators& g, char letter) {
    if (g.n == 1 && g.order[0] == 1) return true;
    for (int k = 0; k < g.n; ++k) {
      Seitz12 s = g.g[k];
      s.t = sgb::reduce12(s.t);
      if (found(s.r, s.t, ids.id(s.r))) {
        if (implied) return implied_error(letter);
        continue;
      }
      if (tab.n == Hall_Table_Size) return full_error();
      tab.append(s);
    }
    return true;
  }

  // Products of pairs until no new entry comes; false with the error set.
  // A pair once multiplied gives the same answer in every later pass (the
  // table only grows, and the first entry of a rotation stays first), so a
  // pass takes only the pairs with a newer entry; the inversion found by the
  // closure changes what a product matches, and the pass after it takes
  // every pair again.
  bool close(char letter) {
    int done = 0;  // pairs (i, k) with k < done were multiplied
    bool added = true;
    while (added) {
      added = false;
      const bool inv_before = closure_inv;
      const int n = tab.n;
      // The identity's products are its partners themselves, found at their
      // own place; only once the inversion is known can one match another entry.
      for (int i = closure_inv ? 0 : 1; i < n; ++i) {
        // Entry i held in registers over the inner loop.
        const Seitz12 a = tab.e(i);
        const int ia = tab.id[static_cast<std::size_t>(i)];
        for (int k = std::max(i, done); k < n; ++k) {
          // Matching is modulo the lattice: the translation is lowered by a
          // centring vector only where it is kept.
          const Seitz12& b = tab.e(k);
          const int ib = tab.id[static_cast<std::size_t>(k)];
          const int pid = ia >= 0 && ib >= 0 ? ids.product(ia, ib) : -1;
          Seitz12 p;
          bool in_table;
          int rid = pid;
          if (pid >= 0) {
            // Entries -1, 0, 1 and translations 0-11: each sum lies in -33 .. 44.
            IVec3 t;
            for (int q = 0; q < 3; ++q)
              t[q] = kMod12[a.r[q][0] * b.t[0] + a.r[q][1] * b.t[1] + a.r[q][2] * b.t[2] + a.t[q] + 36];
            const IMat3& r = ids.rot[static_cast<std::size_t>(pid)];
            in_table = found(r, t, pid);
            if (!in_table) p = {r, t};
          } else {
            p = sgb::product(a, b);
            rid = ids.id(p.r);
            in_table = found(p.r, p.t, rid);
          }
          if (in_table) {
            if (implied) return implied_error(letter);
            continue;
          }
          if (tab.n == Hall_Table_Size) return full_error();
          if (nlat != 1) p.t = sgb::lower_by_centring(p.t, nlat, lat);  // a primitive lattice keeps it
          tab.append(p, rid);
          added = true;
        }
      }
      done = closure_inv == inv_before ? n : 0;
    }
    return true;
  }

  // With an inversion found by the closure: one operator of each pair
  // {g, -1 g} made before it was found, the first in table order, kept at
  // the front of the table.  Returns the number kept.
  int pairs_removed() {
    if (!closure_inv) return tab.n;
    int nkept = 0;
    for (int i = 0; i < tab.n; ++i) {
      const Seitz12 partner = sgb::product(inv, tab.e(i));
      bool seen = false;
      for (int k = 0; k < nkept; ++k)
        if (lat.same(tab.e(k), partner)) seen = true;
      if (!seen) tab.e(nkept++) = tab.e(i);
    }
    return nkept;
  }

  static bool implied_error(char letter) {
    detail::set_error(std::string(" Hall symbol: the generators imply a lattice translation that lattice ") + letter +
                      " does not have");
    return false;
  }
  static bool full_error() {
    detail::set_error(" Dimension of Table exceeded (II)");
    return false;
  }
};

// The kept operators 0 .. nkept-1 form a group with the inversion (-1, s)
// and the lattice: (-1,s) g (-1,s) = g modulo the lattice, that is s - R s -
// 2t a lattice vector, and every rotation maps the lattice the letter names
// onto itself ("-A 3", "F 3").  False with the error set.
bool group_checked(const Closure_Table& tab, int nkept, int ncent, const IVec3& inv_t, const sgb::Lattice12& lat,
                   char letter, const std::string& text) {
  if (ncent != 1)
    for (int i = 0; i < nkept; ++i) {
      const Seitz12& e = tab.e(i);
      const IVec3 rs = sgb::mat_vec(e.r, inv_t);
      if (!lat.contains({inv_t[0] - rs[0] - 2 * e.t[0], inv_t[1] - rs[1] - 2 * e.t[1], inv_t[2] - rs[2] - 2 * e.t[2]}))
        return Hall_Closure::implied_error(letter);
    }
  for (int i = 0; i < nkept; ++i)
    for (const IVec3& c : lat.vec)
      if (!lat.contains(sgb::reduce12(sgb::mat_vec(tab.e(i).r, c)))) {
        detail::set_error(" The lattice " + std::string(1, letter) + " does not fit the generators of the Hall symbol " +
                          text);
        return false;
      }
  return true;
}

}  // namespace

void Get_SO_from_Hall(int& ncrys, int& ncent, int& nlat, int& nsym, std::span<IMat3> rot, std::span<Vec3> tr,
                      std::string& latsym, Vec3& co, int& num_g, const std::string& hall) {
  nsym = 0;
  ncrys = 0;
  ncent = 1;
  nlat = 0;
  for (auto& r : rot) r = IMat3{};
  for (auto& t : tr) t = Vec3{};
  latsym.clear();
  co = {0, 0, 0};
  num_g = 1;
  Init_Err_Symm();

  const std::string text = normalised(hall);
  Hall_Parts h;
  if (!read_hall(text, h)) return;
  const char letter = h.letter;
  nlat = lattice_code(letter);
  const sgb::Lattice12& lat = letter_lattice(nlat);
  Shifted_Generators gens = shifted_generators(h);
  IVec3 inv_t{0, 0, 0};  // translation of the inversion, twelfths
  symbol_inversion(h, nlat, lat, ncent, inv_t, co);
  // A lone "-1" without translation counts as the generator it is written as.
  num_g = gens.n + (h.inv_group && h.inv_group_first && h.inv_t == IVec3{0, 0, 0} ? 1 : 0);
  // The table is closed modulo the inversion: an improper generator enters as
  // its product with the inversion.
  if (ncent != 1)
    for (int k = 0; k < gens.n; ++k)
      if (gens.improper[k]) {
        for (auto& row : gens.g[k].r)
          for (int& e : row) e = -e;
        gens.g[k].t = sgb::Lattice12::sub(inv_t, gens.g[k].t);
      }

  Hall_Closure closure(rotation_ids(), lat, ncent, nlat);
  if (!closure.add_generators(gens, letter) || !closure.close(letter)) return;
  const int nkept = closure.pairs_removed();
  if (closure.closure_inv) {
    inv_t = closure.inv.t;
    if (lat.contains(inv_t)) {
      ncent = 2;
    } else {
      ncent = 0;
      for (int k = 0; k < 3; ++k) co[k] = static_cast<float>(inv_t[k]) / 24.0f;
    }
  }
  const Closure_Table& tab = closure.tab;
  if (!group_checked(tab, nkept, ncent, inv_t, lat, letter, text)) return;

  // The operators kept are entries 0 .. nkept-1 of the table.
  nsym = nkept;
  if (rot.size() < static_cast<std::size_t>(nkept) || tr.size() < static_cast<std::size_t>(nkept)) {
    nsym = 0;
    detail::set_error(" The operator lists are too short for the group");
    return;
  }
  for (int k = 0; k < nkept; ++k) {
    rot[static_cast<std::size_t>(k)] = tab.e(k).r;
    tr[static_cast<std::size_t>(k)] = sgb::to_real(tab.e(k).t);
  }
  char cs = ' ';
  Get_Crystal_System_R_Op(nsym, std::span<const IMat3>(rot.data(), rot.size()), ncrys, cs);
  latsym = std::string{cs, letter};
  Latsym(std::string(1, letter));
}

}  // namespace TELK_Crystallographic_Symmetry
