// Lattice centring: the module lattice state, classification and closure of
// centring vectors, lattice-translation tests.
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <utility>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/symmetry/spacegroups/lattice_steps.h"
#include "lib/symmetry/spacegroups/sym_detail.h"

namespace TELK_Crystallographic_Symmetry {

const std::array<Vec3, 2> Centring_A = {{{0.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.5f}}};
const std::array<Vec3, 2> Centring_B = {{{0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.5f}}};
const std::array<Vec3, 2> Centring_C = {{{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f}}};
const std::array<Vec3, 2> Centring_I = {{{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}}};
const std::array<Vec3, 3> Centring_R = {
    {{0.0f, 0.0f, 0.0f}, {2.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f}, {1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f}}};
const std::array<Vec3, 4> Centring_F = {
    {{0.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.0f}}};
const std::array<IVec3, 6> Centring_Twelfths = {{{0, 6, 6}, {6, 0, 6}, {6, 6, 0}, {6, 6, 6}, {8, 4, 4}, {4, 8, 8}}};

char Lattice_Char = ' ';
int Lattice_Code = 0;
int Lattice_Count = 0;
std::array<Vec3, Max_Lattice_Vectors> Lattice_Vectors{};

namespace {

constexpr float kCentTol = 0.0006f;
char last_examined = '\0';

float distance(const Vec3& a, const Vec3& b) {
  return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]);
}
float abs_sum(const Vec3& a) { return std::fabs(a[0]) + std::fabs(a[1]) + std::fabs(a[2]); }

bool integral(const Vec3& v) { return TELK_Math_General::ZbelongV(std::span<const float>(v)); }

template <std::size_t N>
bool differs_by_centring(const Vec3& v, const std::array<Vec3, N>& cent) {
  for (std::size_t k = 1; k < N; ++k) {
    const Vec3 d{cent[k][0] - v[0], cent[k][1] - v[1], cent[k][2] - v[2]};
    if (integral(d)) return true;
  }
  return false;
}

void latsym(const std::string& symb, const int* numl, std::span<const Vec3>* latc) {
  Init_Err_Symm();
  char c = '\0';
  bool found = false;
  for (char ch : symb) {
    if (ch != '-' && ch != ' ') {
      c = ch;
      found = true;
      break;
    }
  }
  if (!found) c = last_examined;
  last_examined = c;
  Lattice_Vectors[0] = Vec3{};
  Lattice_Count = 1;
  const char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  auto put = [](int code, std::initializer_list<Vec3> v) {
    Lattice_Code = code;
    int k = 1;
    for (const Vec3& x : v) Lattice_Vectors[static_cast<std::size_t>(k++)] = x;
    Lattice_Count = k;
  };
  switch (u) {
    case 'P': put(1, {}); break;
    case 'A': put(2, {Centring_A[1]}); break;
    case 'B': put(3, {Centring_B[1]}); break;
    case 'C': put(4, {Centring_C[1]}); break;
    case 'I': put(5, {Centring_I[1]}); break;
    case 'R': put(6, {Centring_R[1], Centring_R[2]}); break;
    case 'F': put(7, {Centring_C[1], Centring_B[1], Centring_A[1]}); break;
    case 'Z':
    case 'X': {
      if (!numl || !latc) {
        Lattice_Char = c;
        detail::set_error("Unconventional Lattice Symbol Z needs centring vectors");
        return;
      }
      const int n = *numl;
      if (n < 0 || n > Max_Lattice_Vectors - 1 || static_cast<std::size_t>(n) > latc->size()) {
        Lattice_Char = c;
        detail::set_error("Wrong number of centring vectors for the lattice Z: " + std::to_string(n));
        return;
      }
      Lattice_Code = 8;
      for (int k = 0; k < n; ++k) Lattice_Vectors[static_cast<std::size_t>(k + 1)] = (*latc)[static_cast<std::size_t>(k)];
      Lattice_Count = n + 1;
      Lattice_Char = 'Z';
      return;
    }
    default:
      Lattice_Char = c;
      // a text without a letter, before any letter was seen, names nothing
      detail::set_error(c == '\0' ? std::string("Wrong Lattice Symbol ") : std::string("Wrong Lattice Symbol ") + c);
      return;
  }
  Lattice_Char = u;
}

}  // namespace

namespace detail {
int centring_row(const IVec3& u) {
  for (int r = 0; r < 6; ++r)
    if (u == Centring_Twelfths[static_cast<std::size_t>(r)]) return r;
  return -1;
}
}  // namespace detail

namespace {

// Lattice letter from the flags of Centring_Twelfths; strict gives "Z" for
// unknown vectors and for four or more of them.
std::string lattice_type(int l, std::span<const Vec3> latc, bool strict) {
  if (l <= 0) return "P";
  if (strict && l >= 4) return "Z";
  const int n = std::min<int>(l, static_cast<int>(latc.size()));
  bool flag[5] = {false, false, false, false, false};  // A B C I R
  for (int i = 0; i < n; ++i) {
    const Vec3& v = latc[static_cast<std::size_t>(i)];
    const IVec3 u{detail::nint(12.0f * v[0]), detail::nint(12.0f * v[1]), detail::nint(12.0f * v[2])};
    const int r = detail::centring_row(u);
    if (r >= 0) flag[r < 4 ? r : 4] = true;
    if (r < 0 && strict) return "Z";
  }
  if ((flag[0] ? 1 : 0) + (flag[1] ? 1 : 0) + (flag[2] ? 1 : 0) >= 2) return "F";
  std::string t = "P";
  static const char kL[5] = {'A', 'B', 'C', 'I', 'R'};
  for (int r = 0; r < 5; ++r)
    if (flag[r]) t = std::string(1, kL[r]);
  return t;
}

int multiple_bound(const Vec3& v) {
  int b = 0;
  bool any = false;
  for (int k = 0; k < 3; ++k) {
    const int m = std::fabs(v[k]) > kCentTol ? detail::nint(1.0f / v[k]) : 0;
    if (!any || m > b) b = m;
    any = true;
  }
  return b;
}

// A vector by its twelfths: on the grid when every component lies within
// 1e-4 of a twelfth and between -1/4 and 3/2; key of the twelfths modulo 1.
struct Twelfths {
  bool on = false;
  double dev = 0.0;  // largest distance of a component from its twelfth
  bool in_cell = false;  // the twelfths themselves lie in 0-11
  IVec3 raw{};
  int key = 0;  // twelfths modulo 1 packed in five bits each: x << 10 | y << 5 | z
};

Twelfths twelfths_of(const Vec3& v) {
  Twelfths t;
  t.in_cell = true;
  for (int c = 0; c < 3; ++c) {
    if (!(v[c] >= -0.25f && v[c] <= 1.5f)) return t;
    const double x = 12.0 * static_cast<double>(v[c]);
    const double r = std::nearbyint(x);
    if (std::fabs(x - r) > 1.2e-3) return t;
    t.dev = std::max(t.dev, std::fabs(x - r) / 12.0);
    t.raw[c] = static_cast<int>(r);
    const int m = ((t.raw[c] % 12) + 12) % 12;
    if (t.raw[c] != m) t.in_cell = false;
    t.key = t.key << 5 | m;
  }
  t.on = true;
  return t;
}

constexpr int kPackedKeys = 1 << 15;

// Sum of two packed keys modulo 1: the fields add to at most 22, and adding
// 4 to each sets its bit 4 exactly when it reached 12.
inline int add_keys(int p, int q) {
  const int s = p + q;
  return s - (((s + 0x1084) & 0x4210) >> 4) * 12;
}

// Repeated vectors (after the first) and null ones dropped, the rest moved
// to the front in their order; returns how many are left of the first n.
int drop_repeated_and_null(std::span<Vec3> latc, int n) {
  auto at = [&](int i) -> Vec3& { return latc[static_cast<std::size_t>(i)]; };
  for (int k = 0; k < n - 1; ++k) {
    if (at(k)[0] + at(k)[1] + at(k)[2] < kCentTol) continue;
    for (int j = k + 1; j < n; ++j)
      if (distance(at(k), at(j)) < kCentTol) at(j) = Vec3{};
  }
  int m = 0;
  for (int k = 0; k < n; ++k)
    if (abs_sum(at(k)) >= kCentTol) at(m++) = at(k);
  return m;
}

// The closure of a set of centring vectors under addition modulo 1, in
// place in latc (capacity its size).
class Centring_Closure {
 public:
  Centring_Closure(std::span<Vec3> latc, int n)
      : latc_(latc), n_(n), cap_(static_cast<int>(latc.size())), done_(static_cast<std::size_t>(cap_), 0),
        tw_(static_cast<std::size_t>(cap_)), held_(held_flags().data()) {
    for (int k = 0; k < n_; ++k) index(k);
    for (int k = 0; k < n_; ++k) hold(k);
  }
  // The flags are kept from call to call, cleared where set.
  ~Centring_Closure() {
    for (int k : held_keys_) held_[k] = 0;
  }
  Centring_Closure(const Centring_Closure&) = delete;
  Centring_Closure& operator=(const Centring_Closure&) = delete;

  // Adds sums until none is new; false when the set outgrows the capacity.
  bool close();
  int count() const { return n_; }

 private:
  static std::vector<std::uint8_t>& held_flags() {
    thread_local std::vector<std::uint8_t> flags(kPackedKeys, 0);
    return flags;
  }
  static bool finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
  Vec3& at(int i) { return latc_[static_cast<std::size_t>(i)]; }
  void index(int k);
  bool listed(const Vec3& w);
  bool holds(int key) const { return key == 0 || held_[key] != 0; }
  void hold(int k);
  bool closed() const;

  std::span<Vec3> latc_;
  int n_;
  const int cap_;
  // A pair once combined yields nothing new later, as the set only grows,
  // so each pass takes only the pairs not combined before.
  std::vector<int> done_;
  // The vectors by their first component, so that a candidate is compared
  // only with those within the tolerance of it there (the distance is the
  // sum of the three); a vector that is not finite ends the indexing.
  std::vector<std::pair<float, int>> by_x_;
  bool indexed_ = true;
  // The vectors that lie near a twelfth in every component, between -1/4
  // and 3/2, are also held by their twelfths.  A sum a*u + b*v of two of
  // them lies within a*du + b*dv + 8e-6 (their distances from the grid,
  // rounding) of its twelfths; while that and the distance of the held
  // vectors stay within 2e-4 (a third of the tolerance), a sum whose
  // twelfths modulo 1 are null or those of a held vector in the cell is one
  // that the float test drops: it is dropped without the float sum.  Any
  // other sum takes the float test.
  std::vector<Twelfths> tw_;
  // twelfths 0-11 of the vectors in the cell
  std::uint8_t* const held_;
  std::vector<int> held_keys_;
  bool all_on_grid_ = true;
  double held_dev_ = 0.0, max_dev_ = 0.0;
};

void Centring_Closure::index(int k) {
  if (!indexed_) return;
  if (!finite(at(k))) {
    indexed_ = false;
    return;
  }
  const std::pair<float, int> e{at(k)[0], k};
  by_x_.insert(std::upper_bound(by_x_.begin(), by_x_.end(), e), e);
}

bool Centring_Closure::listed(const Vec3& w) {
  if (indexed_ && finite(w)) {
    auto it = std::lower_bound(by_x_.begin(), by_x_.end(), std::pair<float, int>{w[0] - 2.0f * kCentTol, -1});
    for (; it != by_x_.end() && it->first <= w[0] + 2.0f * kCentTol; ++it)
      if (distance(w, at(it->second)) < kCentTol) return true;
    return false;
  }
  for (int k = 0; k < n_; ++k)
    if (distance(w, at(k)) < kCentTol) return true;
  return false;
}

void Centring_Closure::hold(int k) {
  Twelfths& t = tw_[static_cast<std::size_t>(k)];
  t = twelfths_of(at(k));
  if (!t.on) {
    all_on_grid_ = false;
    return;
  }
  max_dev_ = std::max(max_dev_, t.dev);
  if (t.in_cell) held_dev_ = std::max(held_dev_, t.dev);
  if (t.in_cell && !held_[t.key]) {
    held_[t.key] = 1;
    held_keys_.push_back(t.key);
  }
}

// Whether nothing more can be added: every vector close enough to the grid
// for any sum to be dropped as above (multiples up to 12), their twelfths
// with the null vector a group under addition modulo 1 (its order then
// divides 12^3), so that every sum is dropped.
bool Centring_Closure::closed() const {
  if (!all_on_grid_ || 1728 % (held_keys_.size() + 1) != 0) return false;
  if (!(24.0 * max_dev_ + 8.0e-6 + held_dev_ < 2.0e-4)) return false;
  for (int k = 0; k < n_; ++k)
    if (!holds(tw_[static_cast<std::size_t>(k)].key)) return false;
  const int* const hk = held_keys_.data();
  const std::size_t nk = held_keys_.size();
  for (std::size_t p = 0; p < nk; ++p)
    for (std::size_t q = p; q < nk; ++q)
      if (!holds(add_keys(hk[p], hk[q]))) return false;
  return true;
}

bool Centring_Closure::close() {
  bool overflow = false;
  bool complete = closed();
  while (!complete) {
    const int start_count = n_;
    for (int i = 0; i < start_count && !overflow && !complete; ++i) {
      const int bi = multiple_bound(at(i));
      if (bi < 0) continue;
      const int count_i = n_;
      const int from = std::max(i, done_[static_cast<std::size_t>(i)]);
      done_[static_cast<std::size_t>(i)] = count_i;
      for (int j = from; j < count_i && !overflow && !complete; ++j) {
        const int bj = multiple_bound(at(j));
        if (bj < 0) continue;
        const Twelfths& ti = tw_[static_cast<std::size_t>(i)];
        const Twelfths& tj = tw_[static_cast<std::size_t>(j)];
        const double pair_dev = ti.on && tj.on ? bi * ti.dev + bj * tj.dev + 8.0e-6 : 1.0;
        const int ki = ti.key, kj = tj.key;
        int ka = 0;  // a * ki modulo 1
        for (int a = 0; a <= bi && !overflow && !complete; ++a, ka = add_keys(ka, ki)) {
          int kb = 0;  // b * kj modulo 1
          for (int b = 0; b <= bj && !overflow && !complete; ++b, kb = add_keys(kb, kj)) {
            if (pair_dev + held_dev_ < 2.0e-4 && holds(add_keys(ka, kb))) continue;
            Vec3 w{};
            for (int c = 0; c < 3; ++c) w[c] = static_cast<float>(a) * at(i)[c] + static_cast<float>(b) * at(j)[c];
            w = TELK_Math_General::Modulo_Lat(w);
            if (abs_sum(w) < kCentTol) continue;
            if (w[0] > 0.9994f || w[1] > 0.9994f || w[2] > 0.9994f) continue;
            if (listed(w)) continue;
            if (n_ >= cap_) {
              overflow = true;
              break;
            }
            at(n_) = w;
            index(n_);
            hold(n_++);
            if (1728 % (held_keys_.size() + 1) == 0) complete = closed();
          }
        }
      }
    }
    if (overflow || n_ == start_count) break;
  }
  return !overflow;
}

}  // namespace

namespace detail {

std::string centring_letter(std::span<const Vec3> v) {
  auto near = [](const Vec3& a, const Vec3& c) { return distance(a, c) < kCentTol; };
  switch (v.size()) {
    case 0:
      // only null vectors were given: a primitive lattice
      return "P";
    case 1:
      if (near(v[0], Centring_I[1])) return "I";
      if (near(v[0], Centring_A[1])) return "A";
      if (near(v[0], Centring_B[1])) return "B";
      if (near(v[0], Centring_C[1])) return "C";
      return "Z";
    case 2: {
      auto is_r = [&](const Vec3& a) { return near(a, Centring_R[1]) || near(a, Centring_R[2]); };
      return is_r(v[0]) && is_r(v[1]) ? "R" : "Z";
    }
    case 3: {
      auto is_f = [&](const Vec3& a) {
        return near(a, Centring_F[1]) || near(a, Centring_F[2]) || near(a, Centring_F[3]);
      };
      return is_f(v[0]) && is_f(v[1]) && is_f(v[2]) ? "F" : "Z";
    }
    default: return "Z";
  }
}

}  // namespace detail

void Latsym(const std::string& symb) { latsym(symb, nullptr, nullptr); }

void Latsym(const std::string& symb, int numl, std::span<const Vec3> latc) { latsym(symb, &numl, &latc); }

void Get_Lattice_Type(int l, std::span<const Vec3> latc, std::string& lattyp) { lattyp = lattice_type(l, latc, true); }

void Max_Conv_Lattice_Type(int l, std::span<const Vec3> latc, std::string& lattyp) {
  lattyp = lattice_type(l, latc, false);
}

void Get_Centring_Vectors(int& l, std::span<Vec3> latc, std::string& lattyp) {
  lattyp = "P";
  if (l <= 0) return;
  const int cap = static_cast<int>(latc.size());
  const int n = drop_repeated_and_null(latc, std::min(l, cap));
  Centring_Closure closure(latc, n);
  const bool fits = closure.close();
  l = closure.count();
  if (!fits) {
    detail::set_error("Too many centring vectors: the closed set does not fit in " + std::to_string(cap));
    lattyp = "Z";
    return;
  }
  lattyp = detail::centring_letter(latc.first(static_cast<std::size_t>(l)));
}

bool Lattice_Trans(const Vec3& v, const std::string& lat) {
  if (integral(v)) return true;
  const std::string_view t = std::string_view(lat).substr(0, text::len_trim(lat));
  if (t.size() != 1) return false;
  switch (t[0]) {
    case 'A': case 'a': return differs_by_centring(v, Centring_A);
    case 'B': case 'b': return differs_by_centring(v, Centring_B);
    case 'C': case 'c': return differs_by_centring(v, Centring_C);
    case 'I': case 'i': return differs_by_centring(v, Centring_I);
    case 'R': case 'r': return differs_by_centring(v, Centring_R);
    case 'F': case 'f': return differs_by_centring(v, Centring_F);
    case 'Z': {
      const int n = std::min(Lattice_Count, Max_Lattice_Vectors);
      for (int k = 1; k < n; ++k) {
        const Vec3& c = Lattice_Vectors[static_cast<std::size_t>(k)];
        const Vec3 d{c[0] - v[0], c[1] - v[1], c[2] - v[2]};
        if (integral(d)) return true;
      }
      return false;
    }
    default: return false;
  }
}

bool Equiv_Symop(const Sym_Oper_Type& op1, const Sym_Oper_Type& op2, const std::string& lat) {
  if (op1.Rot != op2.Rot) return false;
  const Vec3 d{op1.Tr[0] - op2.Tr[0], op1.Tr[1] - op2.Tr[1], op1.Tr[2] - op2.Tr[2]};
  return Lattice_Trans(d, lat);
}

void Allocate_Lattice_Centring(Lat_Cent_Type& lcent, int n, bool extended) {
  lcent = Lat_Cent_Type{};
  lcent.LTr = TELK_Math_General::Matrix<float>(extended ? 4 : 3, std::max(n, 0), 0.0f);
  lcent.Num_Vectors = n;
  lcent.Aux_Flag = 0;
}

}  // namespace TELK_Crystallographic_Symmetry
