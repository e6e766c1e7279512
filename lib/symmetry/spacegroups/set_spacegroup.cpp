// The space-group constructor: resolves the description into a construction
// mode, builds the reduced operator set and completes the record.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <numeric>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/identify_group.h"
#include "lib/symmetry/spacegroups/sg_builders_detail.h"
#include "lib/symmetry/tables/symmetry_tables.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Crystallographic_Symmetry {

namespace detail {
std::array<IMat3, Max_Work_Operators> sg_work_rot{};
std::array<Vec3, Max_Work_Operators> sg_work_tr{};
std::string sg_mode;
std::string sg_symbol;
bool derive_generator_symbols = true;

void clear_space_group(Space_Group_Type& sg) {
  // The texts are emptied where they stand, keeping their storage: a copy
  // of an empty record would assign each of the Wyckoff block's 1274 texts.
  static const Space_Group_Type empty_record;
  Wyckoff_Block_Type& wb = sg.Wyckoff_Block;
  wb.Num_Orbits = 0;
  if (wb.Orbits.Stored())
    for (Wyckoff_Orbit_Entry& o : wb.Orbits) {
      o.Multiplicity = 0;
      o.Num_Images = 0;
      o.Aux_Text.clear();
      for (std::string& t : o.Images) t.clear();
    }
  const Space_Group_Type& e = empty_record;
  sg.Spg_Num = e.Spg_Num;
  for (std::string* t : {&sg.HM_Symbol, &sg.Hall_Symbol, &sg.GHall_Symbol, &sg.Crystal_Sys, &sg.Laue_Class,
                         &sg.Point_Group, &sg.Setting_Choice, &sg.Setting_Info, &sg.Lattice_Letter,
                         &sg.Lattice_Symbol, &sg.Bravais, &sg.Centre_Text})
    t->clear();
  sg.Hexagonal_Axes = e.Hexagonal_Axes;
  sg.Num_Lat = e.Num_Lat;
  sg.Latt_trans.clear();
  sg.Centred = e.Centred;
  sg.Centre_Coord = e.Centre_Coord;
  sg.Num_Ops = e.Num_Ops;
  sg.General_Multip = e.General_Multip;
  sg.Num_Generators = e.Num_Generators;
  sg.SymOp.clear();
  sg.SymopSymb.clear();
  sg.Asym_Unit = e.Asym_Unit;
}
}  // namespace detail

namespace {

namespace tab = TELK_Symmetry_Tables;
namespace su = TELK_String_Utilities;

// Entries whose Hermann-Mauguin symbol is built from the Hall symbol.
constexpr std::array<int, 7> kHallRoute = {211, 213, 215, 375, 429, 457, 463};

int generator_count(int n) {
  if (n >= 1 && n <= 2) return 0;
  if ((n >= 3 && n <= 15) || (n >= 75 && n <= 88) || (n >= 143 && n <= 148) || (n >= 168 && n <= 176)) return 1;
  if ((n >= 16 && n <= 74) || (n >= 89 && n <= 142) || (n >= 149 && n <= 167) || (n >= 177 && n <= 194)) return 2;
  if (n >= 195 && n <= 230) return 3;
  return 0;
}

std::string upper(std::string_view s) { return su::U_Case(std::string(s)); }

// Hermann-Mauguin symbols as typed: upper case, tabs and line ends as
// blanks, runs of blanks as one, the setting suffix split off at ":".
struct Hm_Text {
  std::string base, suffix;
};

Hm_Text clean_hm(std::string_view s) {
  std::string t;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // A screw axis written 2_1, 4_2, 6_3: the subscript follows the order.
    if (c == '_' && !t.empty() && std::isdigit(static_cast<unsigned char>(t.back())) && i + 1 < s.size() &&
        std::isdigit(static_cast<unsigned char>(s[i + 1])))
      continue;
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    if (c == ' ' && (t.empty() || t.back() == ' ')) continue;
    t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  Hm_Text h;
  const std::size_t colon = t.find(':');
  h.base = text::strip(t.substr(0, colon));
  if (colon != std::string::npos) {
    for (char c : t.substr(colon + 1))
      if (c != ' ') h.suffix += c;
    if (h.suffix.empty()) h.suffix = "?";  // a colon with nothing after it
  }
  // The letter H of a rhombohedral group on hexagonal axes ("H 3 2").
  if (h.base.size() > 1 && h.base[0] == 'H' && (h.suffix.empty() || h.suffix == "H")) {
    h.base[0] = 'R';
    h.suffix = "H";
  }
  return h;
}

std::string compact(std::string_view s) {
  std::string t;
  for (char c : s)
    if (c != ' ') t += c;
  return t;
}

// The table's symbols split the same way, made once.
struct Hm_Entry {
  Hm_Text text;
  std::string packed;
  int idx;
};

const std::vector<Hm_Entry>& hm_entries() {
  static const std::vector<Hm_Entry> e = [] {
    std::vector<Hm_Entry> v;
    for (int i = 1; i <= tab::Spgr_Info.size(); ++i) {
      Hm_Text h = clean_hm(tab::Spgr_Info(i).HM);
      std::string p = compact(h.base);
      v.push_back({std::move(h), std::move(p), i});
    }
    return v;
  }();
  return e;
}

// Entry of a base symbol with a setting suffix: none or ":2" take the
// origin with the inversion at the origin, ":H" the hexagonal axes; ":1" and
// ":R" name their own entries.  0 when the table has no such setting.
int entry_with_suffix(const std::vector<const Hm_Entry*>& same_base, const std::string& suffix) {
  const Hm_Entry* plain = nullptr;
  const Hm_Entry* first = nullptr;
  const Hm_Entry* rhomb = nullptr;
  for (const Hm_Entry* e : same_base) {
    if (e->text.suffix.empty() && !plain) plain = e;
    if (e->text.suffix == "1" && !first) first = e;
    if (e->text.suffix == "R" && !rhomb) rhomb = e;
  }
  if (suffix.empty()) return plain ? plain->idx : 0;
  if (suffix == "1") return first ? first->idx : 0;
  if (suffix == "2") return first && plain ? plain->idx : 0;
  if (suffix == "R") return rhomb ? rhomb->idx : 0;
  if (suffix == "H") return rhomb && plain ? plain->idx : 0;
  return 0;
}

// Entries whose base symbol is `base`, compared with blanks or, for
// `packed`, without them; in table order.
using Hm_Index = std::map<std::string, std::vector<const Hm_Entry*>, std::less<>>;

const Hm_Index& hm_index(bool packed) {
  auto build = [](bool p) {
    Hm_Index m;
    for (const Hm_Entry& e : hm_entries()) m[p ? e.packed : e.text.base].push_back(&e);
    return m;
  };
  static const Hm_Index by_base = build(false);
  static const Hm_Index by_packed = build(true);
  return packed ? by_packed : by_base;
}

const std::vector<const Hm_Entry*>& entries_of(const std::string& base, bool packed) {
  static const std::vector<const Hm_Entry*> none;
  const Hm_Index& index = hm_index(packed);
  const auto it = index.find(packed ? compact(base) : base);
  return it == index.end() ? none : it->second;
}

// The short symbol of a full one: every direction written axis/plane keeps
// its plane, except the first of a tetragonal or hexagonal symbol
// ("P 42/m 2/m 2/c" is "P 42/M M C", "F 4/m -3 2/m" is "F M -3 M").
std::string short_of_full(const std::string& base) {
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < base.size()) {
    std::size_t e = base.find(' ', i);
    if (e == std::string::npos) e = base.size();
    w.push_back(base.substr(i, e - i));
    i = e + 1;
  }
  if (w.size() < 3) return base;
  const bool cubic = w[2] == "3" || w[2] == "-3";
  std::string out = w[0];
  for (std::size_t k = 1; k < w.size(); ++k) {
    std::string d = w[k];
    const std::size_t slash = d.find('/');
    const bool keep = k == 1 && !cubic && !d.empty() && (d[0] == '4' || d[0] == '6');
    // Only an axis and a plane ("21/C") is a full direction.
    if (slash != std::string::npos &&
        (slash == 0 || slash + 2 != d.size() || std::string_view("ABCDMNE").find(d.back()) == std::string_view::npos ||
         d.find_first_not_of("123456") != slash))
      return base;
    if (slash != std::string::npos && !keep) d = d.substr(slash + 1);
    out += ' ' + d;
  }
  return out;
}

// Settings index of a Hermann-Mauguin text: its symbol as written, then
// (with `loose`) without blanks and as the short form of a full symbol.
// A known symbol with a suffix the table does not hold sets `bad_suffix`.
// The older spellings of a symbol with the double glide e of a centred
// orthorhombic group ("C m c e" is "C m c a", "A e m 2" is "A b m 2"): the
// e stands in the direction normal to the centred face and is either of the
// two glides in that face, which the centring both gives.
std::vector<std::string> e_glide_spellings(const std::string& base) {
  std::vector<std::string> out;
  if (base.size() < 4 || base.find('E') == std::string::npos) return out;
  const int k = base[0] - 'A';
  if (k < 0 || k > 2) return out;
  std::vector<std::string> dirs;
  const std::string rest = text::strip(base.substr(1));
  if (rest.find(' ') == std::string::npos) {
    if (rest.size() == 3)
      for (char c : rest) dirs.emplace_back(1, c);
  } else {
    std::size_t i = 0;
    while (i < rest.size()) {
      std::size_t e = rest.find(' ', i);
      if (e == std::string::npos) e = rest.size();
      dirs.push_back(rest.substr(i, e - i));
      i = e + 1;
    }
  }
  if (dirs.size() != 3 || dirs[k] != "E") return out;
  for (int d = 0; d < 3; ++d)
    if (d != k && dirs[d].find('E') != std::string::npos) return out;
  for (int g = 0; g < 3; ++g) {
    if (g == k) continue;
    std::string t(1, base[0]);
    for (int d = 0; d < 3; ++d) t += ' ' + (d == k ? std::string(1, static_cast<char>('A' + g)) : dirs[d]);
    out.push_back(t);
  }
  return out;
}

int hm_resolve(std::string_view text, bool loose, bool& bad_suffix) {
  bad_suffix = false;
  const Hm_Text h = clean_hm(text);
  if (h.base.empty()) return 0;
  std::vector<std::string> bases{h.base};
  for (const std::string& e : e_glide_spellings(h.base)) bases.push_back(e);
  if (loose) {
    const std::string s = short_of_full(h.base);
    if (s != h.base) bases.push_back(s);
  }
  for (int pass = 0; pass < (loose ? 2 : 1); ++pass)
    for (const std::string& b : bases) {
      const std::vector<const Hm_Entry*>& same = entries_of(b, pass == 1);
      if (same.empty()) continue;
      const int idx = entry_with_suffix(same, h.suffix);
      if (idx > 0) return idx;
      bad_suffix = true;
    }
  return 0;
}

// The spelling of a setting outside the table that gemmi lists, typed
// with or without blanks and without a suffix; null when there is none.
const sgb::Hm_Alias* find_alias(std::string_view text) {
  const Hm_Text h = clean_hm(text);
  if (!h.suffix.empty() || h.base.empty()) return nullptr;
  const std::string packed = compact(h.base);
  for (const sgb::Hm_Alias& a : sgb::Hm_Aliases)
    if (a.hm == h.base || compact(a.hm) == packed) return &a;
  return nullptr;
}

// The alias the current construction reads, if any.
const sgb::Hm_Alias* current_alias = nullptr;
// The current construction reads a text without a mode, found in no table,
// as a Hall symbol: its group is named by its operators.
bool hall_outside_table = false;

// A Hall symbol as the tables spell it: the lattice symbol in upper case,
// axes, translations and the change of basis in lower case ("-C 2ac 2").
std::string hall_spelling(std::string s) {
  const std::size_t lattice_end = std::min(s.find(' '), s.size());
  for (std::size_t i = lattice_end; i < s.size(); ++i) s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
  return s;
}

int hm_search(const std::string& ws) {
  bool bad = false;
  return hm_resolve(ws, true, bad);
}

int hall_search(const std::string& ws) {
  // The table is constant: its upper-cased Hall symbols are made once.
  static const std::vector<std::string> halls = [] {
    std::vector<std::string> h;
    for (int i = 1; i <= tab::Spgr_Info.size(); ++i) h.push_back(upper(tab::Spgr_Info(i).Hall));
    return h;
  }();
  const Hm_Text h = clean_hm(ws);
  if (!h.suffix.empty()) return 0;
  const std::string& key = h.base;
  for (std::size_t i = 0; i < halls.size(); ++i)
    if (halls[i] == key) return static_cast<int>(i) + 1;
  return 0;
}

int first_of_number(int n) {
  for (int i = 1; i <= tab::Spgr_Info.size(); ++i)
    if (tab::Spgr_Info(i).NumSpg == n) return i;
  return 0;
}

void table_fields(Space_Group_Type& sg, int idx) {
  // The Laue and point-group look-ups clear the error state: keep a failure
  // of the builder that ran before.
  const bool flag = Symm_Error_Flag;
  const std::string text = Symm_Error_Text;
  const tab::Spgr_Info_Type& e = tab::Spgr_Info(idx);
  sg.Spg_Num = e.NumSpg;
  sg.HM_Symbol = std::string(e.HM);
  sg.Hall_Symbol = std::string(e.Hall);
  Get_Laue_Str(e.Laue, sg.Laue_Class);
  Get_PointGroup_Str(e.Pg, sg.Point_Group);
  sg.Setting_Choice = std::string(e.Table_Setting);
  for (int i = 0; i < 3; ++i) {
    sg.Asym_Unit[i][0] = static_cast<float>(e.Asu[i]) / 24.0f;
    sg.Asym_Unit[i][1] = static_cast<float>(e.Asu[i + 3]) / 24.0f;
  }
  if (flag) {
    Symm_Error_Flag = true;
    Symm_Error_Text = text;
  }
}

struct Built {
  int ncrys = 0, ncent = 1, nlat = 0, nops = 0, ngen = 0;
  std::string latsym;
  Vec3 co{};
};

void common_fields(Space_Group_Type& sg, const Built& b) {
  sg.Lattice_Letter = std::string(1, Lattice_Char);
  sg.Num_Lat = std::max(0, std::min(Lattice_Count, Max_Lattice_Vectors));
  sg.Latt_trans.assign(Lattice_Vectors.begin(), Lattice_Vectors.begin() + sg.Num_Lat);
  sg.Lattice_Symbol = b.latsym;
  sg.Bravais = b.nlat >= 1 && b.nlat <= 8 ? std::string(Bravais_Text[b.nlat]) : std::string();
  sg.Centre_Text = b.ncent >= 0 && b.ncent <= 2 ? std::string(Centro_Text[b.ncent]) : std::string();
  sg.Centred = b.ncent;
  sg.Centre_Coord = b.co;
  sg.Num_Ops = b.nops;
}

std::string crystal_name(int n) { return n >= 1 && n <= 7 ? std::string(Sys_Cry_Text[n]) : std::string(); }

// A space-group number: digits alone (a leading "+" allowed), blanks
// around them.  `number_like` tells a text that begins as a number does
// (a digit, or a sign or point before one) but is not one.
bool read_group_number(const std::string& text, int& v, bool& number_like, std::string* suffix = nullptr) {
  std::string t = text::strip(text, " \t\r\n");
  number_like = false;
  if (suffix) {
    suffix->clear();
    const std::size_t colon = t.find(':');
    if (colon != std::string::npos && colon + 2 == t.size() && std::string_view("12HR").find(t.back()) != std::string_view::npos) {
      *suffix = t.substr(colon + 1);
      t = text::strip(t.substr(0, colon));
    }
  }
  if (t.empty()) return false;
  std::size_t i = (t[0] == '+' || t[0] == '-' || t[0] == '.') ? 1 : 0;
  number_like = i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]));
  if (!number_like || t[0] == '-' || t[0] == '.') return false;
  if (t.size() - i > 6) return false;
  for (std::size_t k = i; k < t.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(t[k]))) return false;
  v = std::stoi(t.substr(i));
  return true;
}

std::string number_error(const std::string& Symbol) {
  return " Wrong space-group number: " + text::strip(Symbol) + " (a whole number from 1 to 230 is expected)";
}

// Whether the text fits the record's symbol field: 20 characters for a
// Hermann-Mauguin symbol (blanks in runs counted once); else the error.
bool fits_symbol_field(const std::string& Symbol) {
  const Hm_Text h = clean_hm(Symbol);
  const std::size_t n = h.base.size() + (h.suffix.empty() ? 0 : h.suffix.size() + 1);
  if (n <= 20) return true;
  detail::set_error(" The space-group symbol " + text::strip(Symbol) + " is longer than 20 characters");
  return false;
}

// Whether d lies within 1e-3 of a whole number; the same test as
// |d - round(d)| < 1e-3 without a library call for the usual magnitudes.
inline bool near_whole(float d) {
  if (!(std::fabs(d) < 1.0e6f)) return std::fabs(d - std::round(d)) < 1.0e-3f;
  const float r = d - static_cast<float>(static_cast<int>(d >= 0.0f ? d + 0.5f : d - 0.5f));
  return std::fabs(r) < 1.0e-3f;
}

// A translation in 24ths modulo whole cells, each component within `tol`
// of a 24th and small enough for float sums to stay exact to well below
// that; false otherwise.
bool grid24(const Vec3& t, float tol, std::array<int, 3>& g) {
  for (int k = 0; k < 3; ++k) {
    const float v = 24.0f * t[k];
    if (!(std::fabs(v) < 1536.0f)) return false;
    const int m = static_cast<int>(v >= 0.0f ? v + 0.5f : v - 0.5f);
    if (std::fabs(v - static_cast<float>(m)) > 24.0f * tol) return false;
    g[k] = ((m % 24) + 24) % 24;
  }
  return true;
}

// The work of closes_as_group on one list; its storage is kept from call to
// call.  Operators are grouped by rotation and the product of two distinct
// rotations is looked up once, when first needed, so a pair costs one
// translation against the few of its rotation; on the grid of 24ths the
// test is exact integer arithmetic (the 1e-3 tolerance lies between the
// margins below and the 1/24 between grid points).
class Group_Closure_Check {
 public:
  void start(const Space_Group_Type& sg, int n) {
    sg_ = &sg;
    n_ = n;
  }

  // Translations in 24ths, when every one sits within 1e-4 of a 24th: two
  // of them are then the same modulo whole cells exactly when their 24ths
  // are, and a repeat is found by the look-up table of enter_operators.
  void translations_to_grid() {
    tr_on_grid_ = true;
    g_.assign(static_cast<std::size_t>(n_), {});
    for (int i = 0; i < n_ && tr_on_grid_; ++i) tr_on_grid_ = grid24(op(i).Tr, 1.0e-4f, g_[i]);
  }

  // The distinct rotations, each with the chain of its operators in list
  // order (first[r], then next_of[i] after operator i, -1 at the end); off
  // the grid an operator listed twice is found here.  False then.
  bool index_rotations() {
    rots_.clear();
    rot_hash_.clear();
    slot_.fill(-1);
    first_.clear();
    last_.clear();
    next_of_.assign(static_cast<std::size_t>(n_), -1);
    id_.assign(static_cast<std::size_t>(n_), 0);
    for (int i = 0; i < n_; ++i) {
      int r = rot_index(op(i).Rot);
      if (r < 0) r = add_rotation(op(i).Rot);
      id_[i] = r;
      const auto ru = static_cast<std::size_t>(r);
      if (!tr_on_grid_)
        for (int k = first_[ru]; k >= 0; k = next_of_[static_cast<std::size_t>(k)])
          if (same_tr(op(k).Tr, op(i).Tr)) return false;
      if (last_[ru] < 0) first_[ru] = i;
      else next_of_[static_cast<std::size_t>(last_[ru])] = i;
      last_[ru] = i;
    }
    const std::size_t nr = rots_.size();
    product_.assign(nr * nr, -2);
    return true;
  }

  // Operators of higher rotation order first (pure translations last), as
  // they reach more: a cubic F list of 192 then needs about five instead of
  // ten elements of the generating subset.  Rotation order from the trace
  // of the proper part: 6, 4, 3, 2, 1.
  void order_by_rotation() {
    order_.resize(static_cast<std::size_t>(n_));
    std::array<int, 7> count{};
    auto rank = [&](int i) {
      const IMat3& r = rots_[static_cast<std::size_t>(id_[static_cast<std::size_t>(i)])];
      const int t = r[0][0] + r[1][1] + r[2][2];
      const int d = TELK_Math_3D::Determ_A_I(r) < 0 ? -1 : 1;
      switch (d * t) {
        case 2: return 0;
        case 1: return 1;
        case 0: return 2;
        case -1: return 3;
        case 3: return 5;
        default: return 4;
      }
    };
    for (int i = 0; i < n_; ++i) ++count[static_cast<std::size_t>(rank(i)) + 1];
    for (std::size_t k = 1; k < count.size(); ++k) count[k] += count[k - 1];
    for (int i = 0; i < n_; ++i) order_[static_cast<std::size_t>(count[static_cast<std::size_t>(rank(i))]++)] = i;
  }

  bool translations_on_grid() const { return tr_on_grid_; }

  // With every rotation row summing to at most 3 in magnitude as well, a
  // product of operators on the grid is within 5e-4 of its 24th and matches
  // exactly the translations on it.
  bool products_on_grid() const {
    if (!tr_on_grid_) return false;
    for (const IMat3& r : rots_)
      for (const auto& row : r)
        if (std::abs(row[0]) + std::abs(row[1]) + std::abs(row[2]) > 3) return false;
    return true;
  }

  // Operators looked up by rotation and 24ths in an open-addressed table of
  // at least twice their number; an operator listed twice is found as it is
  // entered (false then).
  bool enter_operators() {
    const std::size_t nr = rots_.size();
    rflat_.resize(nr * 9);
    for (std::size_t r = 0; r < nr; ++r)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rflat_[9 * r + static_cast<std::size_t>(3 * i + j)] = rots_[r][i][j];
    gflat_.resize(static_cast<std::size_t>(3 * n_));
    for (int i = 0; i < n_; ++i)
      for (int c = 0; c < 3; ++c) gflat_[static_cast<std::size_t>(3 * i + c)] = g_[static_cast<std::size_t>(i)][c];
    std::size_t size = 16;
    bits_ = 4;
    while (size < 2 * static_cast<std::size_t>(n_)) size <<= 1, ++bits_;
    mask_ = size - 1;
    hkey_.assign(size, -1);
    hval_.resize(size);
    for (int i = 0; i < n_; ++i) {
      const int* gi = gflat_.data() + 3 * i;
      const int key = id_[static_cast<std::size_t>(i)] * 13824 + (gi[0] * 24 + gi[1]) * 24 + gi[2];
      std::size_t s = key_slot(key);
      while (hkey_[s] >= 0) {
        if (hkey_[s] == key) return false;
        s = (s + 1) & mask_;
      }
      hkey_[s] = key;
      hval_[s] = i;
    }
    return true;
  }

  // The closure on the grid: products in 24ths looked up in the table.
  bool closes_on_grid() {
    // (t mod 24) for t in [-72, 95]: a row of at most 3 units times 23, plus 23
    std::array<int, 168> mod24_table{};
    for (int x = 0; x < 168; ++x) mod24_table[static_cast<std::size_t>(x)] = (x - 72 + 96) % 24;
    const int* const mod24 = mod24_table.data() + 72;
    const int* const idp = id_.data();
    const int* const rf = rflat_.data();
    const int* const gf = gflat_.data();
    const int* const hk = hkey_.data();
    const int* const hv = hval_.data();
    // Index of the product a*b in the list, -1 when it is not there.
    auto times = [&](int a, int b) {
      const int pr = rot_product(idp[a], idp[b]);
      if (pr < 0) return -1;
      const int* ra = rf + 9 * idp[a];
      const int* ga = gf + 3 * a;
      const int* gb = gf + 3 * b;
      const int t0 = mod24[ga[0] + ra[0] * gb[0] + ra[1] * gb[1] + ra[2] * gb[2]];
      const int t1 = mod24[ga[1] + ra[3] * gb[0] + ra[4] * gb[1] + ra[5] * gb[2]];
      const int t2 = mod24[ga[2] + ra[6] * gb[0] + ra[7] * gb[1] + ra[8] * gb[2]];
      const int key = pr * 13824 + (t0 * 24 + t1) * 24 + t2;
      for (std::size_t s = key_slot(key);; s = (s + 1) & mask_) {
        if (hk[s] == key) return hv[s];
        if (hk[s] < 0) return -1;
      }
    };
    return generated(times);
  }

  // Off the grid the same test with the product's translation compared
  // within the tolerance against those of its rotation.
  bool closes_near() {
    auto times_near = [&](int a, int b) {
      const Sym_Oper_Type& oa = op(a);
      const Sym_Oper_Type& ob = op(b);
      Vec3 t{};
      for (int k = 0; k < 3; ++k) {
        t[k] = oa.Tr[k];
        for (int l = 0; l < 3; ++l) t[k] += static_cast<float>(oa.Rot[k][l]) * ob.Tr[l];
      }
      const int pr = rot_product(id_[a], id_[b]);
      if (pr < 0) return -1;
      for (int k = first_[static_cast<std::size_t>(pr)]; k >= 0; k = next_of_[static_cast<std::size_t>(k)])
        if (same_tr(op(k).Tr, t)) return k;
      return -1;
    };
    return generated(times_near);
  }

 private:
  const Sym_Oper_Type& op(int i) const { return sg_->SymOp[static_cast<std::size_t>(i)]; }

  static bool same_tr(const Vec3& a, const Vec3& b) {
    return near_whole(a[0] - b[0]) && near_whole(a[1] - b[1]) && near_whole(a[2] - b[2]);
  }

  // The distinct rotations are looked up by a hash of their entries in an
  // open-addressed table of 128 slots (a group has at most 48 rotations;
  // beyond 64 the lookup falls back to the list).
  static std::size_t rot_slot(std::uint64_t h) { return static_cast<std::size_t>((h * 0x9E3779B97F4A7C15ull) >> 57); }

  int rot_index(const IMat3& r) const {
    const std::uint64_t h = sgb::rot_hash(r);
    if (rots_.size() <= 64) {
      for (std::size_t s = rot_slot(h);; s = (s + 1) & 127u) {
        const int k = slot_[s];
        if (k < 0) return -1;
        if (rot_hash_[static_cast<std::size_t>(k)] == h && sgb::same_rot(rots_[static_cast<std::size_t>(k)], r)) return k;
      }
    }
    for (std::size_t k = 0; k < rots_.size(); ++k)
      if (rot_hash_[k] == h && rots_[k] == r) return static_cast<int>(k);
    return -1;
  }

  int add_rotation(const IMat3& rot) {
    const int r = static_cast<int>(rots_.size());
    rots_.push_back(rot);
    rot_hash_.push_back(sgb::rot_hash(rot));
    first_.push_back(-1);
    last_.push_back(-1);
    if (rots_.size() <= 64) {
      std::size_t s = rot_slot(rot_hash_.back());
      while (slot_[s] >= 0) s = (s + 1) & 127u;
      slot_[s] = r;
    }
    return r;
  }

  // Rotation of the product of two rotations, made when first asked for;
  // -1 when it is none of the list's (the list is then no group).
  int rot_product(int a, int b) {
    int& p = product_[static_cast<std::size_t>(a) * rots_.size() + static_cast<std::size_t>(b)];
    if (p == -2)
      p = rot_index(TELK_Math_3D::mat_mul(rots_[static_cast<std::size_t>(a)], rots_[static_cast<std::size_t>(b)]));
    return p;
  }

  // The high bits of the product: the keys differ mostly in their upper
  // bits (rotation, then the 24ths), and their low bits cluster.
  std::size_t key_slot(int key) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
  }

  // The list is a group when it holds g*s for every g and every s of a
  // subset S whose products reach the whole list: every g is then a product
  // of elements of S, and G*g lies in G one factor at a time.  S grows by an
  // element not reached yet, so a pair is multiplied n*|S| times instead of
  // n*n.  times(a, b) is the index of the product a*b in the list, or -1.
  // The products g*s found when s joins S are kept, one column per element
  // of S: the search for what S reaches reads them.  Whichever S is taken
  // the answer is the same.
  template <class Times>
  bool generated(Times&& times) {
    const auto un = static_cast<std::size_t>(n_);
    columns_.clear();
    reached_.assign(un, 0);
    done_.clear();
    std::size_t queued = 0;
    auto reach = [&](int p) {
      if (p >= 0 && !reached_[static_cast<std::size_t>(p)]) {
        reached_[static_cast<std::size_t>(p)] = 1;
        done_.push_back(p);
      }
    };
    for (const int next : order_) {
      if (reached_[static_cast<std::size_t>(next)]) continue;
      const std::size_t base = columns_.size();
      columns_.resize(base + un);
      int* const col = columns_.data() + base;
      for (int i = 0; i < n_; ++i) {
        const int p = times(i, next);
        if (p < 0) return false;
        col[i] = p;
      }
      for (std::size_t k = 0; k < queued; ++k) reach(col[done_[k]]);
      reach(next);
      const int* const cols = columns_.data();
      const std::size_t total = columns_.size();
      while (queued < done_.size()) {
        const auto r = static_cast<std::size_t>(done_[queued++]);
        for (std::size_t c = r; c < total; c += un) reach(cols[c]);
      }
    }
    return true;
  }

  const Space_Group_Type* sg_ = nullptr;
  int n_ = 0;
  bool tr_on_grid_ = true;
  std::vector<IMat3> rots_;
  std::vector<std::uint64_t> rot_hash_;
  std::array<int, 128> slot_{};
  std::vector<int> first_, last_, next_of_, id_, product_, columns_, done_, rflat_, gflat_, hkey_, hval_, order_;
  std::vector<char> reached_;
  std::vector<std::array<int, 3>> g_;
  int bits_ = 4;
  std::size_t mask_ = 15;
};

// Whether the full operator list is a group: every product of two
// operators is in the list modulo lattice translations, and no operator is
// listed twice.
bool closes_as_group(const Space_Group_Type& sg) {
  const int n = std::min<int>(sg.General_Multip, static_cast<int>(sg.SymOp.size()));
  if (n <= 0) return false;
  static thread_local Group_Closure_Check check;
  check.start(sg, n);
  check.translations_to_grid();
  if (!check.index_rotations()) return false;
  check.order_by_rotation();
  if (check.translations_on_grid()) {
    if (!check.enter_operators()) return false;
    if (check.products_on_grid()) return check.closes_on_grid();
  }
  return check.closes_near();
}

// Whether a text found in no table is written as a Hall symbol: lattice
// letter and generator groups that begin with an order, perhaps an origin
// shift.  The Hall builder reads it and says what is wrong in it.
bool reads_as_hall(const std::string& t) {
  static const std::regex hall(
      "-?[PABCIRF]( -?[12346][^ (]*)+( \\(.*)?");
  return std::regex_match(t, hall);
}

// A group's operators modulo whole cells, sorted: rotation and translation
// in 24ths.
using Ops_Key = std::vector<std::array<int, 12>>;

Ops_Key ops_key(const Space_Group_Type& sg) {
  Ops_Key k;
  for (int i = 0; i < sg.General_Multip && i < static_cast<int>(sg.SymOp.size()); ++i) {
    std::array<int, 12> e{};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) e[3 * r + c] = sg.SymOp[i].Rot[r][c];
    for (int r = 0; r < 3; ++r) {
      const int v = static_cast<int>(std::lround(24.0f * sg.SymOp[i].Tr[r])) % 24;
      e[9 + r] = v < 0 ? v + 24 : v;
    }
    k.push_back(e);
  }
  std::sort(k.begin(), k.end());
  return k;
}

// Where the constructor stops: the whole record, the checked operator list,
// or that list with its texts (the whole record for a symbol outside the
// table, which the rest of the build can still refuse); Table_Operators as
// Operator_Texts, the texts of a table symbol's list left empty.
enum class Build_Stop { Whole, Operators, Operator_Texts, Table_Operators };

void build_space_group(const std::string& Symbol, Space_Group_Type& SpaceGroup,
                       const std::vector<std::string>* Generators, std::optional<int> N_Generators,
                       std::optional<std::string> Mode, bool Prefer_Hall, Build_Stop stop);

// The groups of the settings table by their operators, first entry of each,
// built once from the Hall symbols (their operators alone).  The builds run through the constructor
// and so overwrite its module state: call this before a construction starts.
const std::map<Ops_Key, int>& table_groups() {
  static const std::map<Ops_Key, int> groups = [] {
    std::map<Ops_Key, int> m;
    Space_Group_Type g;
    for (int i = 1; i <= tab::Spgr_Info.size(); ++i) {
      detail::hall_group_operators(std::string(tab::Spgr_Info(i).Hall), g);
      if (!Symm_Error_Flag) m.emplace(ops_key(g), i);
    }
    Init_Err_Symm();
    return m;
  }();
  return groups;
}

void hall_route(Built& b, const std::string& ws) {
  Get_SO_from_Hall(b.ncrys, b.ncent, b.nlat, b.nops, detail::sg_work_rot, detail::sg_work_tr, b.latsym, b.co, b.ngen, ws);
}

// Mode and settings index of a text without a mode that is no number: the
// symbol as written, a Hall symbol of the table, then the symbol without
// blanks or as a full symbol; a text found nowhere is built as a
// Hermann-Mauguin symbol when it reads as one, else as a Hall symbol.
// False with the error set when the text can be none of them.
bool resolve_symbol(const std::string& Symbol, bool generators, bool prefer_hall, int& idx) {
  std::string& ws = detail::sg_symbol;
  bool bad_suffix = false;
  idx = hm_resolve(Symbol, false, bad_suffix);
  int hall_idx = idx > 0 ? 0 : hall_search(ws);
  if (idx == 0 && hall_idx == 0) idx = hm_resolve(Symbol, true, bad_suffix);
  if (idx > 0) {
    detail::sg_mode = "HMS";
    if (prefer_hall) {
      detail::sg_mode = "HAL";
      ws = std::string(tab::Spgr_Info(idx).Hall);
    }
    if (detail::sg_mode == "HMS" && std::find(kHallRoute.begin(), kHallRoute.end(), idx) != kHallRoute.end()) {
      detail::sg_mode = "HAL";
      ws = std::string(tab::Spgr_Info(idx).Hall);
    }
  } else if (hall_idx > 0) {
    idx = hall_idx;
    detail::sg_mode = "HAL";
  } else if ((current_alias = find_alias(Symbol)) != nullptr) {
    detail::sg_mode = "HAL";
    idx = current_alias->row;
    ws = std::string(idx > 0 ? tab::Spgr_Info(idx).Hall : current_alias->hall);
  } else if (bad_suffix) {
    detail::set_error(" The setting of " + text::strip(Symbol) + " is not in the table of space groups");
    return false;
  } else if (generators) {
    detail::sg_mode = "GEN";
  } else {
    // A text found nowhere: a Hermann-Mauguin symbol when it reads as
    // one, else a Hall symbol.
    Built trial;
    const Hm_Text h = clean_hm(Symbol);
    detail::sg_mode = "HAL";
    if (h.suffix.empty()) {
      Get_SO_from_HMS(trial.ncrys, trial.ncent, trial.nlat, trial.nops,
                      std::span<IMat3>(detail::sg_work_rot.data(), 24),
                      std::span<Vec3>(detail::sg_work_tr.data(), 24), trial.latsym, h.base);
      if (!Symm_Error_Flag) detail::sg_mode = "HMS";
      Init_Err_Symm();
    }
    if (detail::sg_mode == "HAL") {
      // A Hall symbol has no setting suffix: one would be dropped unread.
      const Hm_Text hall = clean_hm(ws);
      ws = hall.base;
      if (!hall.suffix.empty() || !reads_as_hall(ws)) {
        detail::set_error(" Wrong space-group symbol: " + text::strip(Symbol));
        return false;
      }
      hall_outside_table = true;
    }
  }
  return true;
}

// The HMS mode once resolved: a known symbol with a suffix the table does
// not hold is refused; the seven settings whose symbol the builder reads as
// another group take their Hall symbol in this mode as well; a symbol
// outside the table will be matched with the table's groups by its
// operators, whose list is made now, before the construction uses the
// module's work storage.
bool settle_hms(const std::string& Symbol, bool has_mode, int idx) {
  if (detail::sg_mode != "HMS") return true;
  std::string& ws = detail::sg_symbol;
  if (idx == 0 && has_mode) {
    bool bad_suffix = false;
    hm_resolve(Symbol, true, bad_suffix);
    if (bad_suffix) {
      detail::set_error(" The setting of " + text::strip(Symbol) + " is not in the table of space groups");
      return false;
    }
  }
  if (idx > 0 && std::find(kHallRoute.begin(), kHallRoute.end(), idx) != kHallRoute.end()) {
    detail::sg_mode = "HAL";
    ws = std::string(tab::Spgr_Info(idx).Hall);
  }
  if (idx == 0) {
    const std::string symbol_now = ws;
    table_groups();
    detail::sg_mode = "HMS";
    ws = symbol_now;
  }
  return true;
}

// A generator list, or a text without a mode read as a Hall symbol outside
// the table, is named by its operators once built: the table of the
// settings' operator sets is made before the construction uses the work
// storage and the lattice state.
void settle_named_by_operators() {
  const bool gen = detail::sg_mode == "GEN" && detail::derive_generator_symbols;
  if (!gen && !hall_outside_table) return;
  const std::string mode_now = detail::sg_mode, symbol_now = detail::sg_symbol;
  const bool outside = hall_outside_table;
  table_groups();
  detail::prepare_identification();
  detail::sg_mode = mode_now;
  detail::sg_symbol = symbol_now;
  hall_outside_table = outside;
}

// ---- The steps of the constructor

// The record emptied, the error state cleared and the tables made.
void start_record(const std::string& Symbol, Space_Group_Type& sg) {
  detail::clear_space_group(sg);
  Init_Err_Symm();
  for (auto& a : sg.Asym_Unit) a[1] = 1.0f;
  sg.GHall_Symbol.clear();
  if (!tab::Spgr_Info.allocated()) tab::Set_Spgr_Info();
  if (!tab::Wyckoff_Info.allocated()) tab::Set_Wyckoff_Info();
  detail::sg_mode = "   ";
  detail::sg_symbol = su::U_Case(Symbol);
  current_alias = nullptr;
  hall_outside_table = false;
}

// Mode and settings index of a text with a mode given.
bool mode_given(const std::string& Symbol, const std::string& Mode, int& idx) {
  std::string& ws = detail::sg_symbol;
  detail::sg_mode = su::U_Case(Mode.substr(0, 3));
  if (detail::sg_mode == "HMS") {
    if (!fits_symbol_field(Symbol)) return false;
    idx = hm_search(ws);
    if (idx == 0 && (current_alias = find_alias(Symbol)) != nullptr) {
      detail::sg_mode = "HAL";
      idx = current_alias->row;
      ws = std::string(idx > 0 ? tab::Spgr_Info(idx).Hall : current_alias->hall);
    }
  } else if (detail::sg_mode == "ITC") {
    int n = 0;
    bool number_like = false;
    if (!fits_symbol_field(Symbol)) return false;
    if (!read_group_number(ws, n, number_like)) {
      if (number_like) {
        detail::set_error(number_error(Symbol));
        return false;
      }
      idx = hm_search(ws);
    } else {
      if (n < 1 || n > 230) {
        detail::set_error(" The number of the space group should be in the interval [1,230]");
        return false;
      }
      idx = first_of_number(n);
    }
  } else if (detail::sg_mode == "HAL") {
    idx = hall_search(ws);
    // another spelling of a table setting is named by its operators
    hall_outside_table = idx == 0;
  }
  return true;
}

// Mode and settings index of a text without a mode: a number (perhaps with
// an origin or axes suffix) is built from the table's Hall symbol; anything
// else is resolved as a symbol.
bool mode_of_text(const std::string& Symbol, bool generators, bool prefer_hall, int& idx) {
  std::string& ws = detail::sg_symbol;
  int n = 0;
  bool number_like = false;
  std::string suffix;
  if (!fits_symbol_field(Symbol)) return false;
  if (read_group_number(ws, n, number_like, &suffix)) {
    if (n < 1 || n > 230) {
      detail::set_error(" Number of Space Group out of limits: " + text::strip(Symbol));
      return false;
    }
    idx = first_of_number(n);
    if (!suffix.empty()) {
      // The setting of that number with that origin or axes.
      idx = 0;
      for (const Hm_Entry& e : hm_entries())
        if (tab::Spgr_Info(e.idx).NumSpg == n) {
          idx = entry_with_suffix(entries_of(e.text.base, false), suffix);
          if (idx > 0) break;
        }
      if (idx == 0) {
        detail::set_error(" The setting of " + text::strip(Symbol) + " is not in the table of space groups");
        return false;
      }
    }
    ws = std::string(tab::Spgr_Info(idx).Hall);
    detail::sg_mode = "HAL";
    return true;
  }
  if (number_like) {
    detail::set_error(number_error(Symbol));
    return false;
  }
  return resolve_symbol(Symbol, generators, prefer_hall, idx);
}

// The operator texts given for FIX and GEN: false with the error set when
// they are missing, too many or fewer than their count.
bool generator_texts_given(const std::string& mode, const std::vector<std::string>* Generators,
                           std::optional<int> N_Generators) {
  if (!Generators || !N_Generators) {
    detail::set_error(mode == "FIX" ? " Generators should be provided if FIX option is Used"
                                    : " Generators should be provided in GEN calling Set_SpaceGroup");
    return false;
  }
  if (*N_Generators > Max_Work_Operators) {
    detail::set_error(" At most 384 operators can be given to Set_SpaceGroup");
    return false;
  }
  if (*N_Generators > static_cast<int>(Generators->size())) {
    detail::set_error(" Fewer operator texts than the number of operators given");
    return false;
  }
  return true;
}

// FIX: the operators taken as they are.
void fixed_operators(const std::string& Symbol, const std::vector<std::string>& gen, int n, Space_Group_Type& sg,
                     Built& b) {
  for (int k = 0; k < n; ++k) Read_Xsym(gen[k], 1, detail::sg_work_rot[k], detail::sg_work_tr[k]);
  std::string spaceg;
  const std::string lat = detail::rtrim(Symbol).empty() ? std::string("Z") : Symbol.substr(0, 1);
  Get_SO_from_Fix(b.ncrys, b.ncent, b.nlat, n, detail::sg_work_rot, detail::sg_work_tr, b.latsym, b.co, spaceg, lat);
  b.nops = n;
  sg.HM_Symbol = "unknown";
  sg.Hall_Symbol = "unknown";
  sg.Laue_Class.clear();
  sg.Setting_Choice = "Fixed";
  sg.Crystal_Sys.clear();
  sg.Setting_Info = "Non-Conventional (user-given operators)";
  common_fields(sg, b);
  sg.Num_Generators = std::max(n - 1, 0);
}

// The generator symbol of the texts (GHall_Symbol); the error state stays
// as it is, as the symbol reads the texts again.
void generator_symbol_of_texts(const std::vector<std::string>& gen, int n, Space_Group_Type& sg) {
  const bool flag = Symm_Error_Flag;
  const std::string text = Symm_Error_Text;
  if (n >= 1) {
    // Every text passed the check, so none is a lattice symbol, and each is
    // read already.
    std::vector<Sym_Oper_Type> ops(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
      ops[static_cast<std::size_t>(k)].Rot = detail::sg_work_rot[k];
      ops[static_cast<std::size_t>(k)].Tr = detail::sg_work_tr[k];
    }
    detail::generator_symbol(std::string(), ops, sg.GHall_Symbol);
  } else {
    Get_GenSymb_from_Gener(gen, n, sg.GHall_Symbol);
  }
  Symm_Error_Flag = flag;
  Symm_Error_Text = text;
}

// GEN: the group closed from the generators.  False on a text that is no
// operator.
bool generated_operators(const std::vector<std::string>& gen, int n, Space_Group_Type& sg, Built& b) {
  if (n >= 1) {
    for (int k = 0; k < n; ++k) {
      bool ok = false;
      Check_Generator(gen[k], ok);
      if (!ok) return false;
    }
    for (int k = 0; k < n; ++k) Read_Xsym(gen[k], 1, detail::sg_work_rot[k], detail::sg_work_tr[k]);
  }
  if (detail::derive_generator_symbols && !gen.empty()) generator_symbol_of_texts(gen, n, sg);
  int ng = n;
  std::string spaceg;
  Get_SO_from_Gener(b.ncrys, b.ncent, b.nlat, ng, detail::sg_work_rot, detail::sg_work_tr, b.latsym, b.co, b.ngen, spaceg);
  b.nops = ng;
  sg.HM_Symbol = "unknown";
  sg.Crystal_Sys = crystal_name(b.ncrys);
  sg.Setting_Info = "Non-Conventional (user-given operators)";
  common_fields(sg, b);
  sg.Num_Generators = std::max(b.ngen, 0);
  return true;
}

// HAL: the Hall symbol's operators.
void hall_operators(int idx, Space_Group_Type& sg, Built& b) {
  const std::string& ws = detail::sg_symbol;
  hall_route(b, ws);
  if (idx > 0) {
    table_fields(sg, idx);
  } else {
    sg.Hall_Symbol = hall_spelling(clean_hm(ws).base);
    if (current_alias) {
      sg.HM_Symbol = std::string(current_alias->hm);
      sg.Spg_Num = current_alias->number;
    }
  }
  sg.Crystal_Sys = crystal_name(b.ncrys);
  sg.Setting_Info = "Generated from Hall symbol";
  common_fields(sg, b);
  sg.Num_Generators = std::max(b.ngen, 0);
}

// HMS: a symbol with a suffix through the table's Hall symbol, else the
// Hermann-Mauguin builder.  False on a suffix the table does not hold.
bool hm_operators(const std::string& Symbol, int idx, Space_Group_Type& sg, Built& b) {
  std::string& ws = detail::sg_symbol;
  const Hm_Text h = clean_hm(Symbol);
  const bool by_hall = !h.suffix.empty() && idx > 0;
  if (by_hall) {
    ws = std::string(tab::Spgr_Info(idx).Hall);
    hall_route(b, ws);
  } else if (!h.suffix.empty()) {
    detail::set_error(" The setting of " + text::strip(Symbol) + " is not in the table of space groups");
    return false;
  } else {
    // The table's spelling of a symbol typed another way.
    ws = idx > 0 ? clean_hm(tab::Spgr_Info(idx).HM).base : h.base;
    Get_SO_from_HMS(b.ncrys, b.ncent, b.nlat, b.nops, std::span<IMat3>(detail::sg_work_rot.data(), 24),
                    std::span<Vec3>(detail::sg_work_tr.data(), 24), b.latsym, ws);
    b.co = {0, 0, 0};
  }
  if (idx > 0) {
    table_fields(sg, idx);
  } else {
    sg.HM_Symbol = detail::rtrim(Symbol.substr(0, 20));
    sg.Num_Generators = 0;
  }
  sg.Crystal_Sys = crystal_name(b.ncrys);
  if (by_hall) {
    sg.Setting_Info = "Generated from Hall symbol";
    sg.Num_Generators = std::max(b.ngen, 0);
  } else {
    sg.Setting_Info = "IT (Generated from Hermann-Mauguin symbol)";
    if (idx > 0) sg.Num_Generators = generator_count(sg.Spg_Num);
  }
  common_fields(sg, b);
  return true;
}

// ITC: the table's generators of the symbol or number.  False when it has
// none.
bool itc_operators(const std::string& Symbol, int idx, Space_Group_Type& sg, Built& b) {
  const std::string& ws = detail::sg_symbol;
  std::string gentext;
  tab::Get_Generators(ws, gentext, 130);
  if (tab::Err_Sym_Tables) {
    detail::set_error(" Problems in SpaceGroup: " + text::strip(ws) + " => the HM symbol or the number is incorrect ");
    return false;
  }
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t e = gentext.find(';', start);
    pieces.push_back(gentext.substr(start, e == std::string::npos ? std::string::npos : e - start));
    if (e == std::string::npos) break;
    start = e + 1;
  }
  const int n = std::min(static_cast<int>(pieces.size()), Max_Work_Operators);
  for (int i = 0; i < n; ++i) Read_Xsym(pieces[i].substr(0, 20), 1, detail::sg_work_rot[i], detail::sg_work_tr[i]);
  int ng = n;
  std::string spaceg;
  Get_SO_from_Gener(b.ncrys, b.ncent, b.nlat, ng, detail::sg_work_rot, detail::sg_work_tr, b.latsym, b.co, b.ngen, spaceg);
  b.nops = ng;
  if (idx > 0) {
    table_fields(sg, idx);
    sg.Setting_Info = "Generated from explicit IT generators";
  } else {
    sg.HM_Symbol = detail::rtrim(Symbol.substr(0, 20));
  }
  sg.Crystal_Sys = crystal_name(b.ncrys);
  common_fields(sg, b);
  sg.Num_Generators = std::max(b.ngen, 0);
  return true;
}

// The reduced operator set in the work storage and the record's fields of
// the mode.  False with the error set.
bool reduced_operators(const std::string& Symbol, const std::vector<std::string>* Generators,
                       std::optional<int> N_Generators, int idx, Space_Group_Type& sg, Built& b) {
  const std::string& mode = detail::sg_mode;
  if (mode == "FIX" || mode == "GEN") {
    if (!generator_texts_given(mode, Generators, N_Generators)) return false;
    if (mode == "FIX") {
      fixed_operators(Symbol, *Generators, *N_Generators, sg, b);
      return true;
    }
    return generated_operators(*Generators, *N_Generators, sg, b);
  }
  if (mode == "HAL") {
    hall_operators(idx, sg, b);
    return true;
  }
  if (mode == "HMS") return hm_operators(Symbol, idx, sg, b);
  if (mode == "ITC") return itc_operators(Symbol, idx, sg, b);
  detail::set_error(" Problems in SpaceGroup");
  return false;
}

// The full list: the reduced operators, their images by the inversion and
// by the lattice translations (a fixed list taken as it stands).  False with
// the error set when the lattice cannot hold the operators.
bool full_operator_list(const std::string& Symbol, bool fix, Space_Group_Type& sg) {
  const int nops = sg.Num_Ops;
  sg.Hexagonal_Axes = Is_Hexa(nops, std::span<const IMat3>(detail::sg_work_rot.data(), detail::sg_work_rot.size()));
  Hexa = sg.Hexagonal_Axes;
  if (fix)
    sg.General_Multip = nops;
  else if (sg.Centred == 1)
    sg.General_Multip = sg.Num_Lat * nops;
  else
    sg.General_Multip = 2 * sg.Num_Lat * nops;
  if (!detail::group_size_ok(sg)) {
    detail::set_error(" The operators of " + text::strip(Symbol) + " are more than its lattice can hold");
    sg.General_Multip = 0;
    return false;
  }
  const int gm = std::max(sg.General_Multip, 0);
  sg.SymOp.assign(static_cast<std::size_t>(gm), Sym_Oper_Type{});
  sg.SymopSymb.assign(static_cast<std::size_t>(gm), std::string());
  for (int k = 0; k < nops && k < gm; ++k) {
    sg.SymOp[k].Rot = detail::sg_work_rot[k];
    sg.SymOp[k].Tr = detail::sg_work_tr[k];
  }
  if (fix || gm == 0) return true;
  int m = nops;
  if (sg.Centred != 1) {
    for (int k = 0; k < nops; ++k) {
      Sym_Oper_Type& o = sg.SymOp[nops + k];
      const Sym_Oper_Type& s = sg.SymOp[k];
      Vec3 t{};
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) o.Rot[i][j] = -s.Rot[i][j];
        t[i] = (sg.Centred == 0 ? 2.0f * sg.Centre_Coord[i] : 0.0f) - s.Tr[i];
      }
      o.Tr = TELK_Math_General::Modulo_Lat(t);
    }
    m = 2 * nops;
  }
  for (int L = 1; L < sg.Num_Lat; ++L)
    for (int k = 0; k < m; ++k) {
      Sym_Oper_Type& o = sg.SymOp[m * L + k];
      const Sym_Oper_Type& s = sg.SymOp[k];
      o.Rot = s.Rot;
      Vec3 t{};
      for (int i = 0; i < 3; ++i) t[i] = s.Tr[i] + sg.Latt_trans[L][i];
      o.Tr = TELK_Math_General::Modulo_Lat(t);
    }
  return true;
}

void drop_operators(Space_Group_Type& sg) {
  sg.SymOp.clear();
  sg.SymopSymb.clear();
  sg.General_Multip = 0;
}

// A list that is no group is refused: false with the error set.
bool refuse_unless_group(const std::string& Symbol, Space_Group_Type& sg) {
  if (closes_as_group(sg)) return true;
  const std::string name = text::strip(Symbol).empty() ? std::string("the generators") : text::strip(Symbol);
  detail::set_error(" The operators of " + name + " do not form a group with the lattice " + sg.Lattice_Letter);
  drop_operators(sg);
  return false;
}

// A table symbol as the record writes it: lower case past the first character.
std::string written_hm(std::string_view hm) {
  const std::string t = text::strip(hm);
  return t.empty() ? t : t.substr(0, 1) + su::L_Case(t.substr(1));
}

// v/24 as a reduced fraction.
std::string fraction_24(int v) {
  const int g = std::gcd(v, 24);
  return std::to_string(v / g) + "/" + std::to_string(24 / g);
}

// The settings-table group that the operators become with the origin moved
// by a nonzero shift in 24ths (0 when none); shift receives its 24ths.
int table_group_with_origin_shift(const Space_Group_Type& sg, std::array<int, 3>& shift) {
  const int n = std::min<int>(sg.General_Multip, static_cast<int>(sg.SymOp.size()));
  if (n <= 0) return 0;
  std::vector<std::array<int, 12>> base(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    auto& e = base[static_cast<std::size_t>(i)];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) e[3 * r + c] = sg.SymOp[i].Rot[r][c];
    for (int r = 0; r < 3; ++r) e[9 + r] = static_cast<int>(std::lround(24.0f * sg.SymOp[i].Tr[r]));
  }
  Ops_Key k(static_cast<std::size_t>(n));
  const auto& groups = table_groups();
  for (int p0 = 0; p0 < 24; ++p0)
    for (int p1 = 0; p1 < 24; ++p1)
      for (int p2 = 0; p2 < 24; ++p2) {
        if (p0 == 0 && p1 == 0 && p2 == 0) continue;
        const std::array<int, 3> p{p0, p1, p2};
        // x' = x - p: t' = t + R p - p
        for (int i = 0; i < n; ++i) {
          const auto& b = base[static_cast<std::size_t>(i)];
          auto& e = k[static_cast<std::size_t>(i)];
          e = b;
          for (int r = 0; r < 3; ++r) {
            const int t = b[9 + r] + b[3 * r] * p[0] + b[3 * r + 1] * p[1] + b[3 * r + 2] * p[2] - p[r];
            e[9 + r] = ((t % 24) + 24) % 24;
          }
        }
        std::sort(k.begin(), k.end());
        if (const auto it = groups.find(k); it != groups.end()) {
          shift = p;
          return it->second;
        }
      }
  return 0;
}

// A Hermann-Mauguin symbol outside the table: its group when it holds what
// the symbol names and, for an orthorhombic symbol, is one of the table's
// groups under another name (then named as the table names it); else an
// error, never another group.  False with the error set.
bool accept_symbol_outside_table(const std::string& Symbol, Space_Group_Type& sg, int& idx) {
  bool ortho = false;
  const bool named = sgb::hm_elements_present(clean_hm(Symbol).base, sg, ortho);
  const auto it = table_groups().find(ops_key(sg));
  const bool in_table = it != table_groups().end();
  if (!named || (ortho && !in_table)) {
    detail::set_error(" The setting " + text::strip(Symbol) + " is not in the table and cannot be built from its symbol" +
                      (reads_as_hall(clean_hm(Symbol).base) ? "; as a Hall symbol it is read with the mode HAL" : ""));
    drop_operators(sg);
    return false;
  }
  if (in_table) {
    idx = it->second;
    table_fields(sg, idx);
    sg.Num_Generators = generator_count(sg.Spg_Num);
    return true;
  }
  // A symbol that gives a group of the table with its origin moved names
  // elements the group has only off their places ("C a" is C m with the
  // mirror at y = 1/4).
  std::array<int, 3> shift{};
  if (const int other = table_group_with_origin_shift(sg, shift)) {
    auto f = [](int v) { return v == 0 ? std::string("0") : fraction_24(v); };
    detail::set_error(" The setting " + text::strip(Symbol) + " is not in the table: its operators are those of " +
                      written_hm(tab::Spgr_Info(other).HM) + " (No. " + std::to_string(tab::Spgr_Info(other).NumSpg) +
                      ") with the origin moved by (" + f(shift[0]) + "," + f(shift[1]) + "," + f(shift[2]) + ")");
    drop_operators(sg);
    return false;
  }
  return true;
}

// A group given as a Hall symbol outside the table named by its operators.
void name_hall_group(Space_Group_Type& sg, int& idx) {
  const auto it = table_groups().find(ops_key(sg));
  if (it == table_groups().end()) return;
  idx = it->second;
  table_fields(sg, idx);
}

// The Laue class and point group of a group whose rotations the reference
// tables do not hold (a hexagonal group on permuted axes): those of the
// group its operators are identified as.  The error stays when they are no
// group of the table in any setting tried.
void classes_by_identity(Space_Group_Type& sg) {
  const detail::Group_Identity id = detail::identify_group(sg);
  if (id.number == 0) return;
  const tab::Spgr_Info_Type& e = tab::Spgr_Info(id.setting);
  Init_Err_Symm();
  Get_Laue_Str(e.Laue, sg.Laue_Class);
  Get_PointGroup_Str(e.Pg, sg.Point_Group);
}

// The operator texts, the classes of a group outside the table and the
// text of the centre.
void texts_and_classes(bool fix, int idx, Space_Group_Type& sg) {
  const int gm = std::max(sg.General_Multip, 0);
  const int nops = sg.Num_Ops;
  for (int i = 0; i < gm; ++i) Get_SymSymbI(sg.SymOp[i].Rot, sg.SymOp[i].Tr, sg.SymopSymb[i]);
  if (idx == 0) {
    Get_Laue_PG(sg, sg.Laue_Class, sg.Point_Group);
    // only where the identification table was built before the construction
    if (Symm_Error_Flag && (hall_outside_table || (detail::sg_mode == "GEN" && detail::derive_generator_symbols)))
      classes_by_identity(sg);
  }
  if (sg.Centred != 0) return;
  std::string inv;
  if (!fix) {
    if (nops < gm) inv = sg.SymopSymb[nops];
  } else {
    // The inversion of a fixed list is one of its own operators.
    for (int k = 0; k < gm; ++k)
      if (sg.SymOp[k].Rot == sgb::minus_identity_rot()) inv = sg.SymopSymb[k];
  }
  sg.Centre_Text = (detail::rtrim(sg.Centre_Text) + "  Gen(-1):" + inv).substr(0, 80);
}

// A group given by generators is identified by its Hall symbol, else by its
// operators among the table's settings.
void name_generated_group(Space_Group_Type& sg) {
  Get_HallSymb_from_Gener(sg);
  if (sg.Spg_Num != 0) return;
  if (const auto it = table_groups().find(ops_key(sg)); it != table_groups().end()) table_fields(sg, it->second);
}

// One orbit of the Wyckoff block: its representative's images by the
// operators of a lattice-free set of n, told apart by their triplets.
void wyckoff_orbit(const Space_Group_Type& sg, int n, const std::string& rep, Wyckoff_Orbit_Entry& en) {
  // The images not written are a blank text, as opposed to an empty
  // (zero-byte) one.
  auto blank_rest = [&en] {
    for (int q = en.Num_Images; q < 48; ++q) en.Images[static_cast<std::size_t>(q)].assign(1, ' ');
  };
  en.Num_Images = 0;
  if (rep.empty()) {
    en.Multiplicity = 0;
    blank_rest();
    return;
  }
  en.Num_Images = 1;
  en.Images[0] = rep;
  IMat3 r0{};
  Vec3 t0{};
  Read_Xsym(rep, 1, r0, t0);
  Symm_Error_Flag = false;
  // Images are told apart by their coordinate triplets; two triplets are
  // the same text when their matrices agree and their constants agree within
  // 2e-4 (the texts carry fractions or four decimals), so the text is
  // written only for a new image.  The matrices are products of whole-number
  // matrices, formed in integers: those with entries from -64 to 63 are
  // packed, seven bits each, into a key that stands for the matrix; a matrix
  // with a larger entry has the top bit set and is compared entry by entry.
  struct Image {
    IMat3 w;
    Vec3 t;
    std::uint64_t key;
  };
  constexpr std::uint64_t kUnpacked = std::uint64_t{1} << 63;
  auto key_of = [](const IMat3& w) {
    std::uint64_t h = 0;
    for (const auto& row : w)
      for (int e : row) {
        if (e < -64 || e > 63) return kUnpacked;
        h = (h << 7) | static_cast<std::uint64_t>(e + 64);
      }
    return h;
  };
  std::array<Image, 48> seen;
  int n_seen = 0;
  seen[n_seen++] = {r0, t0, key_of(r0)};
  auto listed = [&](const IMat3& w, const Vec3& t, std::uint64_t key) {
    for (int q = 0; q < n_seen; ++q) {
      const Image& im = seen[static_cast<std::size_t>(q)];
      if (im.key != key || (key == kUnpacked && im.w != w)) continue;
      if (std::fabs(im.t[0] - t[0]) <= 2e-4f && std::fabs(im.t[1] - t[1]) <= 2e-4f && std::fabs(im.t[2] - t[2]) <= 2e-4f)
        return true;
    }
    return false;
  };
  // x - floor(x) of the shifted constants, which are positive: the whole
  // part by truncation where that is exact.
  auto frac_part = [](float x) {
    const float whole = x >= 0.0f && x < 8388608.0f ? static_cast<float>(static_cast<int>(x)) : std::floor(x);
    return x - whole;
  };
  for (int k = 1; k < n; ++k) {
    const Sym_Oper_Type& s = sg.SymOp[k];
    IMat3 w{};
    Vec3 t{};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) w[i][j] = s.Rot[i][0] * r0[0][j] + s.Rot[i][1] * r0[1][j] + s.Rot[i][2] * r0[2][j];
      float v = s.Tr[i];
      for (int l = 0; l < 3; ++l) v += static_cast<float>(s.Rot[i][l]) * t0[l];
      t[i] = frac_part(v + 10.0f);
    }
    const std::uint64_t key = key_of(w);
    bool match = listed(w, t, key);
    for (int L = 1; L < sg.Num_Lat && !match; ++L) {
      Vec3 tl{};
      for (int i = 0; i < 3; ++i) tl[i] = frac_part(t[i] + sg.Latt_trans[L][i] + 10.0f);
      match = listed(w, tl, key);
    }
    if (match) continue;
    if (en.Num_Images == 48) break;
    std::string& T = en.Images[static_cast<std::size_t>(en.Num_Images++)];
    detail::symb_of_whole_matrix(w, t, T);
    seen[static_cast<std::size_t>(n_seen++)] = {w, t, key};
  }
  en.Multiplicity = sg.Num_Lat * en.Num_Images;
  blank_rest();
}

// Special Wyckoff positions: the first entry of the Wyckoff table whose
// symbol is the first 12 characters of the record's Hermann-Mauguin symbol,
// still in the upper case of the settings table (letter case and blanks
// count); a symbol without an entry leaves the record without positions.
// The error state is kept.
void special_positions(Space_Group_Type& sg) {
  const tab::Wyckoff_Info_Type* found = nullptr;
  const std::string hm = detail::rtrim(std::string_view(sg.HM_Symbol).substr(0, 12));
  for (const tab::Wyckoff_Info_Type& e : tab::detail::Wyckoff_Info_Data)
    if (detail::rtrim(e.HM_Symbol) == hm) {
      found = &e;
      break;
    }
  if (!found) return;
  const tab::Wyckoff_Info_Type& wy = *found;
  const bool flag = Symm_Error_Flag;
  const std::string text = Symm_Error_Text;
  Wyckoff_Block_Type& wb = sg.Wyckoff_Block;
  wb.Num_Orbits = std::min(wy.Num_Orbits, 26);
  const int nl = std::max(sg.Num_Lat, 1);
  const int n = sg.General_Multip / nl;
  for (int o = 0; o < wb.Num_Orbits; ++o) wyckoff_orbit(sg, n, detail::rtrim(wy.Orbit_Text[o]), wb.Orbits[o]);
  Symm_Error_Flag = flag;
  Symm_Error_Text = text;
}

// The constructor, up to `stop`.
void build_space_group(const std::string& Symbol, Space_Group_Type& SpaceGroup,
                       const std::vector<std::string>* Generators, std::optional<int> N_Generators,
                       std::optional<std::string> Mode, bool Prefer_Hall, Build_Stop stop) {
  Space_Group_Type& sg = SpaceGroup;
  try {
    start_record(Symbol, sg);
    int idx = 0;
    if (Mode ? !mode_given(Symbol, *Mode, idx) : !mode_of_text(Symbol, Generators != nullptr, Prefer_Hall, idx)) return;
    if (!settle_hms(Symbol, Mode.has_value(), idx)) return;
    settle_named_by_operators();
    Built b;
    if (!reduced_operators(Symbol, Generators, N_Generators, idx, sg, b)) return;
    if (Symm_Error_Flag) return;
    const std::string mode = detail::sg_mode;
    const bool fix = mode == "FIX";
    if (!full_operator_list(Symbol, fix, sg)) return;
    // A fixed list is taken as it stands (its size is checked above).  The
    // list of a symbol read from the table is the table's group, which
    // closes (the tests build every setting): a comparison of groups skips
    // the test.
    const bool texts_stop = stop == Build_Stop::Operator_Texts || stop == Build_Stop::Table_Operators;
    const bool table_list = texts_stop && idx > 0 &&
                            (mode == "HMS" || detail::sg_symbol == std::string(tab::Spgr_Info(idx).Hall));
    if (!fix && !table_list && !refuse_unless_group(Symbol, sg)) return;
    if (stop == Build_Stop::Operators) return;
    if (texts_stop && idx > 0) {
      if (stop == Build_Stop::Table_Operators) return;
      for (int i = 0; i < std::max(sg.General_Multip, 0); ++i)
        Get_SymSymbI(sg.SymOp[i].Rot, sg.SymOp[i].Tr, sg.SymopSymb[i]);
      return;
    }
    if (mode == "HMS" && idx == 0 && !accept_symbol_outside_table(Symbol, sg, idx)) return;
    if (hall_outside_table) name_hall_group(sg, idx);
    texts_and_classes(fix, idx, sg);
    if (mode == "GEN" && detail::derive_generator_symbols) name_generated_group(sg);
    if (detail::rtrim(sg.HM_Symbol).empty()) return;
    special_positions(sg);
    if (sg.HM_Symbol.size() > 1) sg.HM_Symbol = sg.HM_Symbol.substr(0, 1) + su::L_Case(sg.HM_Symbol.substr(1, 19));
  } catch (const std::exception& e) {
    detail::set_error(std::string(" Set_SpaceGroup: ") + e.what());
  }
}

}  // namespace

void detail::hall_group_operators(const std::string& hall, Space_Group_Type& sg) {
  build_space_group(hall, sg, nullptr, std::nullopt, std::string("HAL"), false, Build_Stop::Operators);
}

void detail::symbol_group_operators(const std::string& symbol, Space_Group_Type& sg, bool texts) {
  build_space_group(symbol, sg, nullptr, std::nullopt, std::nullopt, false,
                    texts ? Build_Stop::Operator_Texts : Build_Stop::Table_Operators);
}

void Set_SpaceGroup(const std::string& Symbol, Space_Group_Type& SpaceGroup,
                    const std::vector<std::string>* Generators, std::optional<int> N_Generators,
                    std::optional<std::string> Mode, bool Prefer_Hall) {
  build_space_group(Symbol, SpaceGroup, Generators, N_Generators, std::move(Mode), Prefer_Hall, Build_Stop::Whole);
}

}  // namespace TELK_Crystallographic_Symmetry
