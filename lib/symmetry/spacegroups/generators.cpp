// Groups from generators: the check of one generator text and the closure
// of a generator list into the reduced operator set (twelfths arithmetic).
#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <string>
#include <functional>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/generators_steps.h"
#include "lib/symmetry/spacegroups/sg_builders_detail.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Crystallographic_Symmetry {

namespace {

using sgb::Seitz12;

// Kept between calls only as work storage.
TELK_String_Utilities::Mat3 gen_w{};
std::array<std::array<int, 3>, 3> gen_n{};

std::string kind_of(int t, int d) {
  if (d == 1) {
    switch (t) {
      case 3: return "1";
      case 2: return "6 or 61,62,...";
      case 1: return "4 or 41,42...";
      case 0: return "3 or 31/32";
      case -1: return "2 or 21";
      default: return {};
    }
  }
  if (d == -1) {
    switch (t) {
      case 1: return "m or g";
      case 0: return "-3";
      case -1: return "-4";
      case -2: return "-6";
      case -3: return "-1";
      default: return {};
    }
  }
  return {};
}

}  // namespace

namespace {

// The outcome of checking one operator text, error state included.
struct Checked {
  bool ok = false;
  bool flag = false;
  std::string text;
};

void check_generator_text(const std::string& gener, bool& ok, std::string* kind);

// The check of a text of the usual form read directly: three components
// between two commas, each a sum of terms cut at every sign, a term with a
// letter being "x" or "-x" (any of x, y, z, in either case) and one without
// a letter left aside, as the check's reading does.  False when the text is
// of another form or its matrix is no rotation: the full check then decides
// and writes the error.
bool plain_generator(std::string_view text) {
  int m[3][3] = {};
  std::size_t k = 0;
  const std::size_t n = text.size();
  for (int row = 0; row < 3; ++row) {
    // One component in a single pass, blanks left out: the term being read
    // has `size` characters, begins with "-" or not, and holds `letters`
    // letters, the last being `code`.
    int signs = 0, letters = 0, code = 0;
    std::size_t size = 0, seen = 0;
    bool minus = false, taken[3] = {false, false, false};
    auto close_term = [&] {
      if (letters == 0) return true;
      if (letters > 1 || taken[code]) return false;
      int sign = 0;
      if (size == 1) sign = 1;
      else if (size == 2 && minus) sign = -1;
      if (sign == 0) return false;
      taken[code] = true;
      m[row][code] = sign;
      return true;
    };
    for (; k < n && text[k] != ','; ++k) {
      char ch = text[k];
      if (ch == ' ') continue;
      if (ch >= 'X' && ch <= 'Z') ch = static_cast<char>(ch + 32);
      if (ch == '+' || ch == '-') {
        if (++signs > 3) return false;
        // A sign opens a term ("-" belongs to it), except that the first
        // character closes none.
        if (seen > 0 && !close_term()) return false;
        letters = 0;
        minus = ch == '-';
        size = minus ? 1 : 0;
      } else if (ch >= 'x' && ch <= 'z') {
        ++letters;
        code = ch - 'x';
        ++size;
      } else if ((ch >= '0' && ch <= '9') || ch == '/' || ch == '.') {
        ++size;
      } else {
        return false;
      }
      ++seen;
    }
    if (!close_term()) return false;
    // Two commas exactly: after the first two components, and none after the third.
    if (row < 2) {
      if (k >= n) return false;
      ++k;
    } else if (k < n) {
      return false;
    }
  }
  const int det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                  m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  return det == 1 || det == -1;
}

}  // namespace

// A CIF gives the same few operator texts over and over: the outcome of a
// text is remembered (the kind line, which grows on the caller's text, is
// not), in 1024 places chosen by a hash of the text.  The places get their
// storage together, on the first call, so that texts of usual length
// allocate nothing afterwards.
void Check_Generator(const std::string& gener, bool& ok, std::string* kind) {
  if (kind) {
    check_generator_text(gener, ok, kind);
    return;
  }
  if (plain_generator(gener)) {
    Init_Err_Symm();
    ok = true;
    return;
  }
  struct Seen {
    bool used = false;
    std::string gener;
    Checked out;
  };
  thread_local std::vector<Seen> seen = [] {
    std::vector<Seen> v(1024);
    for (Seen& e : v) {
      e.gener.reserve(64);
      e.out.text.reserve(150);
    }
    return v;
  }();
  Seen& place = seen[std::hash<std::string>{}(gener) & 1023u];
  if (place.used && place.gener == gener) {
    ok = place.out.ok;
    Symm_Error_Flag = place.out.flag;
    Symm_Error_Text = place.out.text;
    return;
  }
  check_generator_text(gener, ok, nullptr);
  place.used = true;
  place.gener.assign(gener);
  place.out.ok = ok;
  place.out.flag = Symm_Error_Flag;
  place.out.text.assign(Symm_Error_Text);
}

namespace {

void check_generator_text(const std::string& gener, bool& ok, std::string* kind) {
  Init_Err_Symm();
  ok = false;
  std::size_t c1 = gener.find(',');
  std::size_t c2 = gener.rfind(',');
  std::string comp[3];
  if (c1 == std::string::npos) {
    comp[0] = gener;
  } else {
    comp[0] = gener.substr(0, c1);
    if (c2 > c1) {
      comp[1] = gener.substr(c1 + 1, c2 - c1 - 1);
      comp[2] = gener.substr(c2 + 1);
    } else {
      comp[1] = gener.substr(c1 + 1);
    }
  }
  const TELK_String_Utilities::Codes3 xyz = {'x', 'y', 'z'};
  for (int i = 0; i < 3; ++i) {
    std::string s = TELK_String_Utilities::L_Case(detail::rtrim(TELK_String_Utilities::Pack_String(comp[i])));
    TELK_String_Utilities::Vec3 v{};
    if (!s.empty()) TELK_String_Utilities::Get_Num_String(s, v, xyz);
    gen_w[i] = v;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) gen_n[i][j] = static_cast<int>(std::lround(gen_w[i][j]));
  const float det = TELK_Math_3D::Determ_A_R(gen_w);
  const int d = static_cast<int>(std::lround(det));
  if (kind) {
    const int t = static_cast<int>(std::lround(gen_w[0][0] + gen_w[1][1] + gen_w[2][2]));
    std::string k = kind_of(t, d);
    if (!k.empty()) *kind = k;
    *kind = detail::rtrim(*kind) + "  [undet. loc.]";
  }
  float dev = 0.0f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) dev += std::fabs(static_cast<float>(gen_n[i][j]) - gen_w[i][j]);
  if (dev > 2e-4f) {
    detail::set_error("The matrix corresponding to a generator has non-integer values!");
  } else if (std::fabs(std::fabs(det) - 1.0f) > 2e-4f) {
    detail::set_error(
        "The matrix corresponding to a generator has a determinant with absolute value different of 1.0");
  } else {
    ok = true;
  }
}

}  // namespace

namespace {

// Order of an operator from its signed rotation order.
int operator_order(const IMat3& r) {
  int n = Axes_Rotation(r);
  if (n == -1) return 2;
  if (n == -3) return 6;
  return n < 0 ? -n : n;
}

// A crystallographic rotation has order 1, 2, 3, 4 or 6, so its twelfth
// power is the identity; any other matrix grows without bound.  The bound on
// the powers' entries keeps the product of two accepted rotations within int.
bool finite_order_of(const IMat3& r) {
  long long e[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) e[3 * i + j] = r[i][j];
  long long p[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int n = 0; n < 12; ++n) {
    long long q[9];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const long long x = p[3 * i] * e[j] + p[3 * i + 1] * e[3 + j] + p[3 * i + 2] * e[6 + j];
        if (x > 10000 || x < -10000) return false;
        q[3 * i + j] = x;
      }
    for (int k = 0; k < 9; ++k) p[k] = q[k];
  }
  for (int k = 0; k < 9; ++k)
    if (p[k] != (k % 4 == 0 ? 1 : 0)) return false;
  return true;
}

// The rotations of the groups met recur in every closure: the outcome for a
// matrix is remembered.
bool finite_order(const IMat3& r) {
  struct Known {
    IMat3 r;
    bool finite;
  };
  thread_local std::unordered_map<std::uint64_t, std::vector<Known>> seen;
  std::vector<Known>& bucket = seen[sgb::rot_hash(r)];
  for (const Known& k : bucket)
    if (sgb::same_rot(k.r, r)) return k.finite;
  const bool finite = finite_order_of(r);
  if (seen.size() > 4096) {
    seen.clear();
    seen[sgb::rot_hash(r)].push_back({r, finite});
  } else {
    bucket.push_back({r, finite});
  }
  return finite;
}

enum class CloseResult { Done, NewTranslation, Overflow };

// A lattice looked up by its members' twelfths (key 144 x + 12 y + z), with
// the lowest image of each reduced translation (code 8) kept once found: the
// closure asks for every product, the answers of sgb::Lattice12 without its
// scans of the vectors.
class Lattice_Lookup {
 public:
  explicit Lattice_Lookup(const sgb::Lattice12& lat) : lat_(lat) {
    lowest_.fill(-1);
    for (const IVec3& v : lat.vec)
      if (in_cell(v)) member_.set(static_cast<std::size_t>(key(v)));
  }
  bool contains(const IVec3& t) const { return member_[static_cast<std::size_t>(key(sgb::reduce12(t)))]; }
  // The difference of two translations reduced into 0-11, as contains.
  bool contains_difference(const IVec3& a, const IVec3& b) const {
    auto d = [](int x, int y) {
      const int v = x - y;
      return v < 0 ? v + 12 : v;
    };
    return member_[static_cast<std::size_t>(key({d(a[0], b[0]), d(a[1], b[1]), d(a[2], b[2])}))];
  }
  bool same(const Seitz12& a, const Seitz12& b) const {
    return sgb::same_rot(a.r, b.r) && contains(sgb::Lattice12::sub(a.t, b.t));
  }
  IVec3 lower(const IVec3& t, int code) {
    if (code != 8 || !in_cell(t)) return sgb::lower_by_centring(t, code, lat_);
    std::int16_t& low = lowest_[static_cast<std::size_t>(key(t))];
    if (low < 0) low = static_cast<std::int16_t>(key(sgb::lower_by_centring(t, code, lat_)));
    return {low / 144, low / 12 % 12, low % 12};
  }

 private:
  static bool in_cell(const IVec3& v) {
    return v[0] >= 0 && v[0] < 12 && v[1] >= 0 && v[1] < 12 && v[2] >= 0 && v[2] < 12;
  }
  static int key(const IVec3& v) { return (v[0] * 12 + v[1]) * 12 + v[2]; }
  const sgb::Lattice12& lat_;
  std::bitset<1728> member_;
  std::array<std::int16_t, 1728> lowest_;
};

struct Closure {
  std::vector<Seitz12> Closure_Table;
  IVec3 new_translation{};
  std::string error;
};

// A power whose translation is a centring vector of the lattice (lat: a
// Lattice_Lookup or an sgb::Lattice12, asked only for code 8).
template <class Lat>
inline bool centring_power_of(const IVec3& t, int code, const Lat& lat) {
  switch (code) {
    case 2: return t[1] == 6 && t[2] == 6;
    case 3: return t[0] == 6 && t[2] == 6;
    case 4: return t[0] == 6 && t[1] == 6;
    case 5: return t == IVec3{6, 6, 6};
    case 6: return t == IVec3{8, 4, 4} || t == IVec3{4, 8, 8};
    case 7: return t == IVec3{0, 6, 6} || t == IVec3{6, 0, 6} || t == IVec3{6, 6, 0};
    case 8: return t != IVec3{0, 0, 0} && lat.contains(t);
    default: return false;
  }
}

// A generator of infinite order would fill any table: it stops the closure
// at the capacity at once, before its powers grow past int.
bool generators_of_finite_order(const std::vector<Seitz12>& gens, Closure& c) {
  for (const Seitz12& g : gens)
    if (!finite_order(g.r)) {
      c.error = " Dimension of Table exceeded (II): " + fortran_io::write_I(Closure_Table_Size + 1, 5);
      return false;
    }
  return true;
}

// The entries' rotations are told apart by their images of the vector
// (1, 2^20, 2^40), one 64-bit number per row: two rotations whose entries
// lie below 2^19 have the same image only when they are equal, and the
// image of a product is the first factor times the image of the second,
// a third of the matrix product.  That holds for every product while the
// table's entries stay within 418 (3 * 418^2 < 2^19); past that the pairs
// take the whole product.
using Print = std::array<std::int64_t, 3>;
constexpr int kPrintBound = 418;

inline Print print_of(const IMat3& r) {
  Print f{};
  for (int i = 0; i < 3; ++i)
    f[i] = r[i][0] + (static_cast<std::int64_t>(r[i][1]) << 20) + (static_cast<std::int64_t>(r[i][2]) << 40);
  return f;
}

inline bool print_bounded(const IMat3& r) {
  for (const auto& row : r)
    for (int e : row)
      if (e > kPrintBound || e < -kPrintBound) return false;
  return true;
}

// A closure in progress: the table, the first entry of each rotation found
// by a hash of the rotation in an open-addressed table at least twice as
// large as the closure can grow (the generators and at most 48 entries),
// and the prints of the entries' rotations in a table of the same size.
class Closure_Run {
 public:
  Closure_Run(const std::vector<Seitz12>& gens, int code, const sgb::Lattice12& lattice, Closure& c)
      : c_(c), lat_(lattice), code_(code) {
    while ((std::size_t{1} << bits_) < 2 * (gens.size() + 1 + static_cast<std::size_t>(Closure_Table_Size))) ++bits_;
    mask_ = (std::size_t{1} << bits_) - 1;
    slot_.assign(mask_ + 1, -1);
    append({sgb::identity_rot(), {0, 0, 0}});
    for (const Seitz12& g : gens) append(g);
  }
  CloseResult close_powers();
  CloseResult close_pairs();

 private:
  std::size_t slot_of(const IMat3& r) const {
    return static_cast<std::size_t>((sgb::rot_hash(r) * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
  }
  int first_of(const IMat3& r) const {
    for (std::size_t s = slot_of(r);; s = (s + 1) & mask_) {
      const int k = slot_[s];
      if (k < 0 || sgb::same_rot(c_.Closure_Table[static_cast<std::size_t>(k)].r, r)) return k;
    }
  }
  void append(const Seitz12& e) {
    std::size_t s = slot_of(e.r);
    while (slot_[s] >= 0 && !sgb::same_rot(c_.Closure_Table[static_cast<std::size_t>(slot_[s])].r, e.r))
      s = (s + 1) & mask_;
    if (slot_[s] < 0) slot_[s] = static_cast<int>(c_.Closure_Table.size());
    c_.Closure_Table.push_back(e);
  }
  CloseResult handle(Seitz12 p, bool& appended, bool from_power);
  std::size_t print_slot_of(const Print& f) const {
    const std::uint64_t h = static_cast<std::uint64_t>(f[0]) * 0x9E3779B97F4A7C15ull ^
                            static_cast<std::uint64_t>(f[1]) * 0xC2B2AE3D27D4EB4Full ^
                            static_cast<std::uint64_t>(f[2]) * 0x165667B19E3779F9ull;
    return static_cast<std::size_t>((h * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
  }
  // The first entry with that image, as first_of finds the first with the rotation.
  int entry_of_print(const Print& f) const {
    for (std::size_t s = print_slot_of(f);; s = (s + 1) & mask_) {
      const int k = print_slot_[s];
      if (k < 0 || prints_[static_cast<std::size_t>(k)] == f) return k;
    }
  }
  void add_prints() {
    while (prints_.size() < c_.Closure_Table.size()) {
      const IMat3& r = c_.Closure_Table[prints_.size()].r;
      printed_ = printed_ && print_bounded(r);
      prints_.push_back(print_of(r));
      std::size_t s = print_slot_of(prints_.back());
      while (print_slot_[s] >= 0 && prints_[static_cast<std::size_t>(print_slot_[s])] != prints_.back())
        s = (s + 1) & mask_;
      if (print_slot_[s] < 0) print_slot_[s] = static_cast<int>(prints_.size() - 1);
    }
  }

  Closure& c_;
  Lattice_Lookup lat_;
  int code_;
  int bits_ = 7;
  std::size_t mask_ = 0;
  std::vector<int> slot_;
  std::vector<Print> prints_;
  std::vector<int> print_slot_;
  bool printed_ = true;
};

// A product taken into the table: Done when known or appended, a new pure
// translation when its rotation is an entry's with another translation
// modulo the lattice.
inline CloseResult Closure_Run::handle(Seitz12 p, bool& appended, bool from_power) {
  appended = false;
  p.t = lat_.lower(p.t, code_);
  if (const int k = first_of(p.r); k >= 0) {
    const Seitz12& e = c_.Closure_Table[static_cast<std::size_t>(k)];
    if (lat_.same(e, p)) return CloseResult::Done;
    c_.new_translation = sgb::reduce12(sgb::Lattice12::sub(p.t, e.t));
    return CloseResult::NewTranslation;
  }
  // Generators of finite order can still generate an infinite group: its
  // first element of infinite order stops the closure before the entries
  // grow past int.
  if (static_cast<int>(c_.Closure_Table.size()) >= Closure_Table_Size || !finite_order(p.r)) {
    if (from_power) {
      c_.error = " Dimension of Table exceeded (I)";
    } else {
      c_.error = " Dimension of Table exceeded (II): " + fortran_io::write_I(Closure_Table_Size + 1, 5);
    }
    return CloseResult::Overflow;
  }
  append(p);
  appended = true;
  return CloseResult::Done;
}

// Powers of each generator.
CloseResult Closure_Run::close_powers() {
  const std::size_t ngen = c_.Closure_Table.size();
  for (std::size_t gi = 1; gi < ngen; ++gi) {
    const Seitz12 g = c_.Closure_Table[gi];
    const int order = operator_order(g.r);
    Seitz12 p = g;
    for (int k = 2; k <= order - 1; ++k) {
      p = sgb::product(g, p);
      bool dup = false;
      for (const Seitz12& e : c_.Closure_Table)
        if (e == p) {
          dup = true;
          break;
        }
      if (dup) continue;
      // A power whose translation is a centring vector of the lattice is
      // left to the pair closure.
      if (centring_power_of(p.t, code_, lat_)) continue;
      bool appended = false;
      CloseResult r = handle(p, appended, true);
      if (r != CloseResult::Done) return r;
    }
  }
  return CloseResult::Done;
}

// Pairs of entries until no product is new.  A pair of an earlier round
// gives what it gave then (the table only grows at its end), so a round
// takes only the pairs with an entry added by the round before.  A product
// whose rotation is an entry's needs only its translation.
CloseResult Closure_Run::close_pairs() {
  print_slot_.assign(mask_ + 1, -1);
  add_prints();
  std::vector<Seitz12>& table = c_.Closure_Table;
  bool added = true;
  std::size_t done = 0;
  while (added) {
    added = false;
    const std::size_t n = table.size();
    for (std::size_t i = 0; i < n; ++i) {
      const IMat3 ri = table[i].r;
      const IVec3 ti = table[i].t;
      const int r00 = ri[0][0], r01 = ri[0][1], r02 = ri[0][2], r10 = ri[1][0], r11 = ri[1][1], r12 = ri[1][2],
                r20 = ri[2][0], r21 = ri[2][1], r22 = ri[2][2];
      for (std::size_t j = std::max(i, done); j < n; ++j) {
        if (printed_) {
          const std::int64_t f0 = prints_[j][0], f1 = prints_[j][1], f2 = prints_[j][2];
          const Print f{r00 * f0 + r01 * f1 + r02 * f2, r10 * f0 + r11 * f1 + r12 * f2, r20 * f0 + r21 * f1 + r22 * f2};
          if (const int k = entry_of_print(f); k >= 0) {
            const IVec3 tj = table[j].t;
            IVec3 t{sgb::mod12(r00 * tj[0] + r01 * tj[1] + r02 * tj[2] + ti[0]),
                    sgb::mod12(r10 * tj[0] + r11 * tj[1] + r12 * tj[2] + ti[1]),
                    sgb::mod12(r20 * tj[0] + r21 * tj[1] + r22 * tj[2] + ti[2])};
            const IVec3 tk = table[static_cast<std::size_t>(k)].t;
            // Lowering by a centring vector of a conventional lattice keeps
            // the coset: the test needs it only for a lattice of code 8.
            if (code_ == 8) t = lat_.lower(t, code_);
            if (lat_.contains_difference(tk, t)) continue;
            if (code_ != 8) t = lat_.lower(t, code_);
            c_.new_translation = sgb::reduce12(sgb::Lattice12::sub(t, tk));
            return CloseResult::NewTranslation;
          }
        }
        bool appended = false;
        CloseResult r = handle(sgb::product(table[i], table[j]), appended, false);
        if (r != CloseResult::Done) return r;
        added = added || appended;
        add_prints();
      }
    }
    done = n;
  }
  return CloseResult::Done;
}

// Closes the generators modulo the lattice.  A product with the rotation of
// an entry but another translation modulo the lattice gives a new pure
// translation, returned for the caller to add to the lattice.
CloseResult close_group(const std::vector<Seitz12>& gens, int code, const sgb::Lattice12& lattice, Closure& c) {
  c.Closure_Table.clear();
  if (!generators_of_finite_order(gens, c)) return CloseResult::Overflow;
  Closure_Run run(gens, code, lattice, c);
  if (const CloseResult r = run.close_powers(); r != CloseResult::Done) return r;
  return run.close_pairs();
}

// ---- The steps of Get_SO_from_Gener

void reset_gener_outputs(int& isystm, int& isymce, int& ibravl, Vec3& co, std::string& latsym, std::string& spaceg,
                         std::vector<Vec3>* centring) {
  if (centring) centring->clear();
  isystm = 0;
  isymce = 1;
  ibravl = 0;
  co = {0, 0, 0};
  latsym.clear();
  spaceg.clear();
  Lattice_Count = 0;
  Lattice_Vectors.fill(Vec3{0, 0, 0});
}

// The closure is exact in twelfths: a translation off that grid would be
// rounded onto it and give another group.  False with the error set.
bool translations_in_twelfths(int ngen, std::span<const IMat3> rot, std::span<const Vec3> tr) {
  for (int k = 0; k < ngen; ++k)
    for (int i = 0; i < 3; ++i) {
      const float u = 12.0f * tr[k][i];
      if (!(std::fabs(u) < 1.0e6f) || std::fabs(u - std::round(u)) > 0.05f) {
        std::string t;
        Get_SymSymbI(rot[k], tr[k], t);
        detail::set_error(" Generator " + std::to_string(k + 1) + " (" + text::strip(t) +
                          ") has a translation that is not a multiple of 1/12: the group cannot be built from it");
        return false;
      }
    }
  return true;
}

void remove_generator(std::span<IMat3> rot, std::span<Vec3> tr, int k) {
  rot[k] = IMat3{};
  tr[k] = Vec3{};
}

// Pairs of generators with equal or opposite rotations.  An operator
// changed here becomes a pure translation, an inversion or nothing and
// takes no further part.  Each operator meets the first of its rotation
// up to sign that is still in play: the earlier ones are found by their
// rotation with the sign that makes its first nonzero entry positive, in
// an open-addressed table twice as large as the list.
void merge_paired_generators(int ngen, std::span<IMat3> rot, std::span<Vec3> tr) {
  const IMat3 ident = sgb::identity_rot();
  const IMat3 minus = sgb::minus_identity_rot();
  auto neg = [](const IMat3& r) {
    IMat3 m = r;
    for (auto& row : m)
      for (int& e : row) e = -e;
    return m;
  };
  auto skip = [&](const IMat3& r) { return sgb::is_zero_rot(r) || r == ident || r == minus; };
  auto signed_up = [](const IMat3& r) {
    for (const auto& row : r)
      for (int e : row)
        if (e != 0) return e > 0;
    return true;
  };
  int bits = 4;
  while ((1 << bits) < 2 * ngen) ++bits;
  const std::size_t mask = (std::size_t{1} << bits) - 1;
  std::vector<int> slot(mask + 1, -1);
  std::vector<IMat3> up(static_cast<std::size_t>(ngen));
  for (int j = 0; j < ngen; ++j) {
    if (skip(rot[j])) continue;
    const IMat3& rj = rot[j];
    IMat3& uj = up[static_cast<std::size_t>(j)];
    uj = signed_up(rj) ? rj : neg(rj);
    std::size_t s = static_cast<std::size_t>((sgb::rot_hash(uj) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
    while (slot[s] >= 0 && !sgb::same_rot(up[static_cast<std::size_t>(slot[s])], uj)) s = (s + 1) & mask;
    if (slot[s] < 0) {
      slot[s] = j;
      continue;
    }
    const int i = slot[s];
    const IVec3 u = sgb::twelfths(tr[i]);
    const IVec3 v = sgb::twelfths(tr[j]);
    if (sgb::same_rot(rot[i], rj)) {
      IVec3 d = sgb::Lattice12::sub(u, v);
      if (d[0] % 12 == 0 && d[1] % 12 == 0 && d[2] % 12 == 0) {
        remove_generator(rot, tr, j);
      } else {
        rot[j] = ident;
        tr[j] = sgb::to_real(sgb::reduce12(d));
      }
    } else {
      rot[j] = minus;
      tr[j] = sgb::to_real(sgb::reduce12({u[0] + v[0], u[1] + v[1], u[2] + v[2]}));
    }
  }
}

// The pure translations taken out of the list (whole cell edges are no
// centring: the translation counts modulo 1).  False with the error set.
bool take_pure_translations(int ngen, std::span<IMat3> rot, std::span<Vec3> tr, std::vector<Vec3>& pure) {
  const IMat3 ident = sgb::identity_rot();
  for (int k = 0; k < ngen; ++k) {
    if (rot[k] != ident) continue;
    IVec3 u = sgb::reduce12(sgb::twelfths(tr[k]));
    if (u != IVec3{0, 0, 0}) {
      if (static_cast<int>(pure.size()) == Max_Pure_Translations) {
        detail::set_error(" Too many pure translations among the generators (at most 192)");
        return false;
      }
      pure.push_back(sgb::to_real(u));
    }
    remove_generator(rot, tr, k);
  }
  return true;
}

// The inversions taken out of the list: the centre is decided once the
// lattice is known.
std::vector<IVec3> take_inversions(int ngen, std::span<IMat3> rot, std::span<Vec3> tr) {
  const IMat3 minus = sgb::minus_identity_rot();
  std::vector<IVec3> inversions;
  for (int k = 0; k < ngen; ++k) {
    if (rot[k] != minus) continue;
    inversions.push_back(sgb::reduce12(sgb::twelfths(tr[k])));
    remove_generator(rot, tr, k);
  }
  return inversions;
}

std::vector<Seitz12> remaining_generators(int ngen, std::span<const IMat3> rot, std::span<const Vec3> tr) {
  std::vector<Seitz12> gens;
  for (int k = 0; k < ngen; ++k) {
    if (sgb::is_zero_rot(rot[k])) continue;
    gens.push_back({rot[k], sgb::reduce12(sgb::twelfths(tr[k]))});
  }
  return gens;
}

// The lattice of the pure translations found so far.
struct Lattice_Choice {
  int code = 1;
  std::string letter;
  std::vector<Vec3> cvec;  // centring vectors
  sgb::Lattice12 lat;
  std::vector<IVec3> pure12;     // twelfths of the distinct pure translations
  std::size_t distinct_from = 0;  // pure translations already in pure12
  bool decided = false;           // code holds a decision
};

// Lattice decision from the pure translations, each distinct one once (a
// full list repeats the centring vectors once per rotation).  False with the
// error set.
bool decide_lattice(const std::vector<Vec3>& pure, Lattice_Choice& L) {
  for (std::size_t k = L.distinct_from; k < pure.size(); ++k) {
    const IVec3 u = sgb::twelfths(pure[k]);
    if (std::find(L.pure12.begin(), L.pure12.end(), u) == L.pure12.end()) L.pure12.push_back(u);
  }
  L.distinct_from = pure.size();
  bool fA = false, fB = false, fC = false, fI = false, fR = false, fF = false, fZ = false;
  for (const IVec3& u : L.pure12) {
    const int row = detail::centring_row(u);
    switch (row) {
      case 0: fA = true; break;
      case 1: fB = true; break;
      case 2: fC = true; break;
      case 3: fI = true; break;
      case 4:
      case 5: fR = true; break;
      default: fZ = true; break;
    }
  }
  if (static_cast<int>(fA) + static_cast<int>(fB) + static_cast<int>(fC) >= 2) {
    fF = true;
    fA = fB = fC = fI = false;
  }
  if (fR && (fF || fI || fA || fB || fC)) fZ = true;
  int code = 1;
  L.letter = "P";
  L.cvec.clear();
  if (!fZ) {
    if (fA) code = 2, L.cvec = {Centring_A[1]};
    if (fB) code = 3, L.cvec = {Centring_B[1]};
    if (fC) code = 4, L.cvec = {Centring_C[1]};
    if (fI) code = 5, L.cvec = {Centring_I[1]};
    if (fR) code = 6, L.cvec = {Centring_R[1], Centring_R[2]};
    if (fF) code = 7, L.cvec = {Centring_F[3], Centring_F[2], Centring_F[1]};
    L.letter = std::string(1, Lattice_Letters[code - 1]);
    L.lat = sgb::conventional_lattice(code);
    // Every translation found must belong to the lattice decided.
    for (const IVec3& u : L.pure12)
      if (!L.lat.contains(u)) fZ = true;
  }
  if (fZ) {
    code = 8;
    std::vector<Vec3> work(pure);
    work.resize(Max_Pure_Translations, Vec3{0, 0, 0});
    int n = static_cast<int>(pure.size());
    Get_Centring_Vectors(n, work, L.letter);
    if (Symm_Error_Flag) return false;
    L.cvec.assign(work.begin(), work.begin() + n);
    L.lat = sgb::Lattice12{};
    for (const Vec3& v : L.cvec) L.lat.vec.push_back(sgb::reduce12(sgb::twelfths(v)));
  }
  L.code = code;
  L.decided = true;
  return true;
}

// An explicit inversion must map the group onto itself.  A list gives the
// same inversion many times (one per pair of opposite operators): a repeat
// is checked as its first occurrence was.  A translation the group lacks
// goes to cl.new_translation.
CloseResult check_inversions(const std::vector<IVec3>& inversions, const sgb::Lattice12& lat, Closure& cl) {
  const IMat3 minus = sgb::minus_identity_rot();
  std::vector<IVec3> distinct_inversions;
  for (const IVec3& a : inversions)
    if (std::find(distinct_inversions.begin(), distinct_inversions.end(), a) == distinct_inversions.end())
      distinct_inversions.push_back(a);
  for (const IVec3& a : distinct_inversions) {
    if (!lat.contains(sgb::Lattice12::sub(a, inversions.front()))) {
      cl.new_translation = sgb::reduce12(sgb::Lattice12::sub(a, inversions.front()));
      return CloseResult::NewTranslation;
    }
    for (const Seitz12& g : cl.Closure_Table) {
      IVec3 ra = sgb::mat_vec(g.r, a);
      IVec3 tc{a[0] - ra[0] - g.t[0], a[1] - ra[1] - g.t[1], a[2] - ra[2] - g.t[2]};
      if (!lat.contains(sgb::Lattice12::sub(tc, g.t))) {
        cl.new_translation = sgb::reduce12(sgb::Lattice12::sub(tc, g.t));
        return CloseResult::NewTranslation;
      }
      if (g.r == minus && !lat.contains(sgb::Lattice12::sub(a, g.t))) {
        cl.new_translation = sgb::reduce12(sgb::Lattice12::sub(a, g.t));
        return CloseResult::NewTranslation;
      }
    }
  }
  return CloseResult::Done;
}

// The lattice and the closure, a pure translation the closure finds added
// to the lattice and the two made again, until the group closes.  False
// with the error set.
bool close_with_lattice(const std::vector<Seitz12>& gens, const std::vector<IVec3>& inversions, std::vector<Vec3>& pure,
                        Lattice_Choice& L, Closure& cl) {
  for (;;) {
    if (!decide_lattice(pure, L)) return false;
    CloseResult r = close_group(gens, L.code, L.lat, cl);
    if (r == CloseResult::Overflow) {
      detail::set_error(cl.error);
      return false;
    }
    if (r == CloseResult::Done) r = check_inversions(inversions, L.lat, cl);
    if (r == CloseResult::Done) return true;
    if (static_cast<int>(pure.size()) == Max_Pure_Translations) {
      detail::set_error(" Too many pure translations implied by the generators (at most 192)");
      return false;
    }
    pure.push_back(sgb::to_real(cl.new_translation));
  }
}

// An inversion whose translation is a lattice vector is one at the origin;
// otherwise the centre is half its translation, brought into the cell and
// lowered by the centring (the last such inversion given).
void centre_of_given_inversions(const std::vector<IVec3>& inversions, const Lattice_Choice& L, int& isymce, Vec3& co) {
  for (const IVec3& a : inversions) {
    const IVec3 t = sgb::lower_by_centring(a, L.code, L.lat);
    if (L.lat.contains(t)) {
      isymce = 2;
      co = {0, 0, 0};
    } else if (isymce != 2) {
      isymce = 0;
      for (int i = 0; i < 3; ++i) co[i] = static_cast<float>(t[i]) / 24.0f;
    }
  }
}

// Reduced set: one operator of each pair {g, -1 g} when the table holds an
// inversion, the first of the pair in table order; inv is that inversion.
std::vector<const Seitz12*> reduced_set(const std::vector<Seitz12>& table, const sgb::Lattice12& lat,
                                        const Seitz12*& inv) {
  const IMat3 minus = sgb::minus_identity_rot();
  std::vector<const Seitz12*> kept;
  inv = nullptr;
  for (const Seitz12& e : table)
    if (e.r == minus) {
      inv = &e;
      break;
    }
  for (const Seitz12& e : table) {
    if (inv) {
      Seitz12 partner = sgb::product(*inv, e);
      bool seen = false;
      for (const Seitz12* k : kept)
        if (lat.same(*k, partner)) seen = true;
      if (seen) continue;
    }
    kept.push_back(&e);
  }
  return kept;
}

// The centre of an inversion the closure made, when none was given.
void centre_of_closure_inversion(const Seitz12* inv, const sgb::Lattice12& lat, int& isymce, Vec3& co) {
  if (!inv || isymce != 1) return;
  if (lat.contains(inv->t)) {
    isymce = 2;
  } else {
    isymce = 0;
    for (int i = 0; i < 3; ++i) co[i] = static_cast<float>(inv->t[i]) / 24.0f;
  }
}

}  // namespace

namespace detail {

bool centring_power(const IVec3& t, int code, const sgb::Lattice12& lattice) {
  return centring_power_of(t, code, lattice);
}

}  // namespace detail

void Get_SO_from_Gener(int& isystm, int& isymce, int& ibravl, int& ngen, std::span<IMat3> rot, std::span<Vec3> tr,
                       std::string& latsym, Vec3& co, int& num_g, std::string& spaceg, int* nlat,
                       std::vector<Vec3>* centring) {
  reset_gener_outputs(isystm, isymce, ibravl, co, latsym, spaceg, centring);
  if (ngen > static_cast<int>(rot.size()) || ngen > static_cast<int>(tr.size())) {
    detail::set_error(" More generators than the operator lists hold");
    return;
  }
  if (!translations_in_twelfths(ngen, rot, tr)) return;
  merge_paired_generators(ngen, rot, tr);
  std::vector<Vec3> pure;
  if (!take_pure_translations(ngen, rot, tr, pure)) return;
  const std::vector<IVec3> inversions = take_inversions(ngen, rot, tr);
  const std::vector<Seitz12> gens = remaining_generators(ngen, rot, tr);
  num_g = static_cast<int>(gens.size());

  Lattice_Choice L;
  Closure cl;
  const bool closed = close_with_lattice(gens, inversions, pure, L, cl);
  if (L.decided) ibravl = L.code;
  if (!closed) return;
  centre_of_given_inversions(inversions, L, isymce, co);
  if (nlat && centring) {
    *nlat = static_cast<int>(L.cvec.size());
    *centring = L.cvec;
  }
  {
    std::vector<Vec3> work(L.cvec);
    if (work.empty()) work.push_back(Vec3{0, 0, 0});
    Latsym(L.letter, static_cast<int>(L.cvec.size()), work);
  }
  if (Symm_Error_Flag) return;
  spaceg = L.letter;

  const Seitz12* inv = nullptr;
  const std::vector<const Seitz12*> kept = reduced_set(cl.Closure_Table, L.lat, inv);
  centre_of_closure_inversion(inv, L.lat, isymce, co);
  const int count = static_cast<int>(kept.size());
  if (count > Max_Reduced_Ops || count > static_cast<int>(rot.size()) || count > static_cast<int>(tr.size())) {
    detail::set_error(" The reduced set of the group does not fit the operator lists");
    return;
  }
  for (int k = 0; k < count; ++k) {
    rot[k] = kept[k]->r;
    tr[k] = sgb::to_real(kept[k]->t);
  }
  ngen = count;
  char cs = ' ';
  Get_Crystal_System_R_Op(count, std::span<const IMat3>(rot.data(), rot.size()), isystm, cs);
  latsym = std::string{cs, Lattice_Letters[ibravl - 1]};
}

}  // namespace TELK_Crystallographic_Symmetry
