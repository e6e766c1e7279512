// Hall symbol of a space group worked out from its reduced operator list,
// and the identification of the group in the settings table.
#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib/maths/general/same_key_sets.h"
#include "lib/symmetry/spacegroups/hall_from_generators_steps.h"
#include "lib/symmetry/spacegroups/sg_builders_detail.h"
#include "lib/symmetry/tables/symmetry_tables.h"

namespace TELK_Crystallographic_Symmetry {

namespace {

namespace tab = TELK_Symmetry_Tables;

// The rotation parts a Hall symbol is built from (rows: the components of
// the image of (x, y, z)).
constexpr IMat3 k2x{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
constexpr IMat3 k2y{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
constexpr IMat3 k2z{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
constexpr IMat3 k3x{{{1, 0, 0}, {0, 0, -1}, {0, 1, -1}}};
constexpr IMat3 k3y{{{-1, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
constexpr IMat3 k3z{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}};
constexpr IMat3 k3d{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};
constexpr IMat3 k4x{{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}};
constexpr IMat3 k4y{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
constexpr IMat3 k4z{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
constexpr IMat3 k6x{{{1, 0, 0}, {0, 1, -1}, {0, 1, 0}}};
constexpr IMat3 k6y{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 1}}};
constexpr IMat3 k6z{{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
constexpr IMat3 k2px{{{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}};
constexpr IMat3 k2py{{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}};
constexpr IMat3 k2pz{{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}};
constexpr IMat3 k2qx{{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}};
constexpr IMat3 k2qy{{{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}};
constexpr IMat3 k2qz{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};

constexpr std::array<IMat3, 19> kHallRot = {k2x, k2y, k2z, k3x, k3y, k3z, k3d, k4x, k4y, k4z,
                                            k6x, k6y, k6z, k2px, k2py, k2pz, k2qx, k2qy, k2qz};

constexpr char kApos = '\'';
constexpr char kQuot = '"';

// Translation letters in the order tried, in twelfths.
struct Letter {
  char c;
  IVec3 v;
};
constexpr std::array<Letter, 8> kLetters = {{{'n', {6, 6, 6}},
                                             {'a', {6, 0, 0}},
                                             {'b', {0, 6, 0}},
                                             {'c', {0, 0, 6}},
                                             {'d', {3, 3, 3}},
                                             {'u', {3, 0, 0}},
                                             {'v', {0, 3, 0}},
                                             {'w', {0, 0, 3}}}};

struct Entry {
  int order = 0;
  char axis = ' ';
  char ref = ' ';
  std::string tr;
};

IMat3 negated(const IMat3& r) {
  IMat3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = -r[i][j];
  return m;
}

bool is_hall_rotation(const IMat3& r) {
  const IMat3 n = negated(r);
  return std::any_of(kHallRot.begin(), kHallRot.end(), [&](const IMat3& h) { return r == h || n == h; });
}

// Reduction of a triple of twelfths by the centring vectors of the lattice:
// the image with the smallest component sum, the earlier one on a tie.
IVec3 lattice_reduce(const IVec3& s, char lattice) {
  std::vector<IVec3> cv;
  switch (lattice) {
    case 'A': cv = {{0, 6, 6}}; break;
    case 'B': cv = {{6, 0, 6}}; break;
    case 'C': cv = {{6, 6, 0}}; break;
    case 'I': cv = {{6, 6, 6}}; break;
    case 'R': cv = {{8, 4, 4}, {4, 8, 8}}; break;
    case 'F': cv = {{6, 6, 0}, {6, 0, 6}, {0, 6, 6}}; break;
    default: return s;
  }
  IVec3 cur = s;
  int best = s[0] + s[1] + s[2];
  for (const IVec3& v : cv) {
    IVec3 t{};
    for (int j = 0; j < 3; ++j) t[j] = (s[j] - v[j] + 48) % 12;
    const int sum = t[0] + t[1] + t[2];
    if (sum < best) {
      best = sum;
      cur = t;
    }
  }
  return cur;
}

// Appends the letters of a triple of twelfths, the first that fits each
// time, for as long as one fits (a quarter translation along all three axes
// takes four letters); a remainder no letter can write is dropped.
void append_letters(IVec3 s, std::string& tr) {
  while (s != IVec3{0, 0, 0}) {
    auto fits = [&](const IVec3& v) { return s[0] >= v[0] && s[1] >= v[1] && s[2] >= v[2]; };
    const Letter* hit = nullptr;
    for (const Letter& l : kLetters)
      if (fits(l.v)) {
        hit = &l;
        break;
      }
    if (!hit) return;
    tr += hit->c;
    for (int j = 0; j < 3; ++j) s[j] -= hit->v[j];
  }
}

// Axis and reference axis of a rotation of order k (improper: compared
// through its negative).
void axis_of(const IMat3& rot, int e, char& axis, char& ref) {
  axis = ' ';
  ref = ' ';
  const IMat3 r = e < 0 ? negated(rot) : rot;
  struct Cand {
    const IMat3* m;
    char axis, ref;
  };
  std::vector<Cand> list;
  switch (e < 0 ? -e : e) {
    case 2:
      list = {{&k2x, 'x', ' '},   {&k2y, 'y', ' '},   {&k2z, 'z', ' '},   {&k2px, kApos, 'x'}, {&k2py, kApos, 'y'},
              {&k2pz, kApos, 'z'}, {&k2qx, kQuot, 'x'}, {&k2qy, kQuot, 'y'}, {&k2qz, kQuot, 'z'}};
      break;
    case 3: list = {{&k3x, 'x', ' '}, {&k3y, 'y', ' '}, {&k3z, 'z', ' '}, {&k3d, '*', ' '}}; break;
    case 4: list = {{&k4x, 'x', ' '}, {&k4y, 'y', ' '}, {&k4z, 'z', ' '}}; break;
    case 6: list = {{&k6x, 'x', ' '}, {&k6y, 'y', ' '}, {&k6z, 'z', ' '}}; break;
    default: break;
  }
  for (const Cand& c : list)
    if (r == *c.m) {
      axis = c.axis;
      ref = c.ref;
      return;
    }
}

int abs_order(const Entry& e) { return e.order < 0 ? -e.order : e.order; }

// Puts the entries in the order of the notation.
void order_entries(std::vector<Entry>& en) {
  auto rotate = [&](std::size_t first, std::size_t last) {  // (first..last) -> (first+1..last, first)
    std::rotate(en.begin() + static_cast<long>(first), en.begin() + static_cast<long>(first) + 1,
                en.begin() + static_cast<long>(last) + 1);
  };
  auto two = [&] {
    if (abs_order(en[0]) < abs_order(en[1]) || (abs_order(en[0]) == abs_order(en[1]) && en[1].axis == 'z'))
      std::swap(en[0], en[1]);
  };
  if (en.size() == 2) {
    two();
  } else if (en.size() == 3) {
    if (abs_order(en[0]) == 1 || abs_order(en[0]) == 3) rotate(0, 2);
    if (abs_order(en[1]) == 1 || abs_order(en[1]) == 3) std::swap(en[1], en[2]);
    two();
  } else if (en.size() == 4) {
    if (abs_order(en[0]) == 1) rotate(0, 3);
    if (abs_order(en[1]) == 1) rotate(1, 3);
    if (abs_order(en[2]) == 1) std::swap(en[2], en[3]);
    if (abs_order(en[0]) == 3) rotate(0, 2);
    if (abs_order(en[1]) == 3) std::swap(en[1], en[2]);
    two();
  }
}

// Whether the axis character of entry j (0-based) is implied by the notation.
bool axis_implied(const std::vector<Entry>& en, std::size_t j) {
  const int k = abs_order(en[j]);
  const int k1 = abs_order(en[0]);
  switch (j) {
    case 0: return en[0].axis == 'z';
    case 1:
      if (k == 1) return true;
      if (k == 2)
        return (en[1].axis == 'x' && (k1 == 2 || k1 == 4)) || (en[1].axis == kApos && (k1 == 3 || k1 == 6)) ||
               k1 == 1;
      return false;
    case 2: return k == 1 || k == 3;
    default: return true;
  }
}

struct Candidate {
  IMat3 rot{};
  Vec3 tr{};
};

// All operators of a group from its reduced set, centre code and centre and
// centring vectors, translations in 240ths reduced into the cell.
using Op_Key = std::array<int, 12>;

Op_Key op_key(const IMat3& r, const Vec3& t) {
  Op_Key k{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) k[3 * i + j] = r[i][j];
  for (int i = 0; i < 3; ++i) k[9 + i] = ((detail::nint(240.0f * t[i]) % 240) + 240) % 240;
  return k;
}

std::vector<Op_Key> all_operators(std::span<const IMat3> rot, std::span<const Vec3> tr, int n, int centred,
                                  const Vec3& co, std::span<const Vec3> centring) {
  const auto key = op_key;
  std::vector<Op_Key> ops;
  ops.reserve(static_cast<std::size_t>(std::max(n, 0)) * centring.size() * (centred == 1 ? 1 : 2));
  for (int k = 0; k < n; ++k)
    for (const Vec3& c : centring) {
      Vec3 t{};
      for (int i = 0; i < 3; ++i) t[i] = tr[k][i] + c[i];
      ops.push_back(key(rot[k], t));
      if (centred == 1) continue;
      for (int i = 0; i < 3; ++i) t[i] = (centred == 0 ? 2.0f * co[i] : 0.0f) - tr[k][i] + c[i];
      ops.push_back(key(negated(rot[k]), t));
    }
  return ops;
}

// Whether two key lists hold the same operators.  Keys whose entries fit a
// byte each (rotation entries from -128 to 127, translations below 256) are
// packed into two words, one to one, and the two sets compared through an
// open-addressed table of the first list's distinct keys, each key of the
// second marking its place; any other list is compared by its sorted keys.
bool same_operators(const std::vector<Op_Key>& a, const std::vector<Op_Key>& b) {
  using Packed = std::pair<std::uint64_t, std::uint64_t>;
  // Eight bytes in the first word, four in the second; any bit above a
  // byte marks the key as wide.
  auto pack = [](const Op_Key& k, Packed& out) {
    unsigned wide = 0;
    auto byte = [&wide](int v) {
      const unsigned e = static_cast<unsigned>(v);
      wide |= e >> 8;
      return static_cast<std::uint64_t>(e & 255u);
    };
    const std::uint64_t hi = byte(k[0] + 128) << 56 | byte(k[1] + 128) << 48 | byte(k[2] + 128) << 40 |
                             byte(k[3] + 128) << 32 | byte(k[4] + 128) << 24 | byte(k[5] + 128) << 16 |
                             byte(k[6] + 128) << 8 | byte(k[7] + 128);
    const std::uint64_t lo = byte(k[8] + 128) << 24 | byte(k[9]) << 16 | byte(k[10]) << 8 | byte(k[11]);
    out = {hi, lo};
    return wide == 0;
  };
  bool packable = true;
  std::vector<Packed> pa(a.size()), pb(b.size());
  for (std::size_t i = 0; i < a.size() && packable; ++i) packable = pack(a[i], pa[i]);
  for (std::size_t i = 0; i < b.size() && packable; ++i) packable = pack(b[i], pb[i]);
  if (packable)
    return TELK_Math_General::Same_Key_Sets<Packed>(pa, pb, TELK_Math_General::Two_Word_Hash);
  std::vector<Op_Key> sa(a), sb(b);
  for (std::vector<Op_Key>* v : {&sa, &sb}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  return sa == sb;
}

// The operators of a Hall symbol as keys, none when it builds no group.
// The same few symbols are checked file after file: the keys of a symbol are
// remembered.  A build changes the lattice and error state of the module.
const std::optional<std::vector<Op_Key>>& hall_operator_keys(const std::string& symbol) {
  thread_local std::unordered_map<std::string, std::optional<std::vector<Op_Key>>> built;
  if (const auto it = built.find(symbol); it != built.end()) return it->second;
  std::array<IMat3, Max_Reduced_Ops> rot{};
  std::array<Vec3, Max_Reduced_Ops> tr{};
  int ncrys = 0, ncent = 1, nlat = 0, n = 0, ngen = 0;
  std::string latsym;
  Vec3 co{};
  Init_Err_Symm();
  Get_SO_from_Hall(ncrys, ncent, nlat, n, rot, tr, latsym, co, ngen, symbol);
  std::optional<std::vector<Op_Key>> keys;
  if (!Symm_Error_Flag && n >= 1 && n <= Max_Reduced_Ops && Lattice_Count >= 1 &&
      Lattice_Count <= Max_Lattice_Vectors) {
    const std::vector<Vec3> cent(Lattice_Vectors.begin(), Lattice_Vectors.begin() + Lattice_Count);
    keys = all_operators(rot, tr, n, ncent, co, cent);
  }
  if (built.size() > 1024) built.clear();
  return built.emplace(symbol, std::move(keys)).first->second;
}

// Whether the Hall symbol rebuilds the group of the record.  The lattice
// state and the error state of the module are left as they were.
bool rebuilds_group(const Space_Group_Type& sg, const std::string& symbol) {
  const int nops = std::max(0, std::min(sg.Num_Ops, static_cast<int>(sg.SymOp.size())));
  const char lat_char = Lattice_Char;
  const int lat_code = Lattice_Code, lat_count = Lattice_Count;
  const std::array<Vec3, Max_Lattice_Vectors> lat_vec = Lattice_Vectors;
  const bool flag = Symm_Error_Flag;
  const std::string msg = Symm_Error_Text;

  const std::optional<std::vector<Op_Key>>& hall_keys = hall_operator_keys(symbol);
  bool same = false;
  if (hall_keys) {
    // The record's centring: that of its lattice letter, or its own list
    // for a lattice without a letter of its own.
    std::vector<Vec3> own;
    const char letter = sg.Lattice_Letter.empty() ? ' ' : sg.Lattice_Letter[0];
    const std::size_t code = std::string_view("PABCIRF").find(letter);
    if (code != std::string_view::npos) {
      for (const IVec3& v : sgb::conventional_lattice(static_cast<int>(code) + 1).vec) own.push_back(sgb::to_real(v));
    } else {
      own.assign(sg.Latt_trans.begin(),
                 sg.Latt_trans.begin() + std::clamp(sg.Num_Lat, 0, static_cast<int>(sg.Latt_trans.size())));
      if (own.empty()) own.push_back(Vec3{0, 0, 0});
    }
    // A record built whole holds every operator already, the reduced set
    // spread over its lattice and centre: those are the keys when its
    // lattice is the one taken here.
    const std::size_t gm = static_cast<std::size_t>(std::max(sg.General_Multip, 0));
    bool whole = gm > 0 && gm == static_cast<std::size_t>(nops) * own.size() * (sg.Centred == 1 ? 1u : 2u) &&
                 sg.SymOp.size() >= gm && sg.Num_Lat == static_cast<int>(own.size()) &&
                 sg.Latt_trans.size() >= own.size();
    for (std::size_t L = 0; whole && L < own.size(); ++L) {
      const Op_Key a = op_key(IMat3{}, sg.Latt_trans[L]);
      bool found = false;
      for (const Vec3& v : own) found = found || op_key(IMat3{}, v) == a;
      whole = found;
    }
    if (whole) {
      std::vector<Op_Key> keys;
      keys.reserve(gm);
      for (std::size_t k = 0; k < gm; ++k) keys.push_back(op_key(sg.SymOp[k].Rot, sg.SymOp[k].Tr));
      same = same_operators(*hall_keys, keys);
    } else {
      std::vector<IMat3> srot;
      std::vector<Vec3> str;
      srot.reserve(static_cast<std::size_t>(nops));
      str.reserve(static_cast<std::size_t>(nops));
      // Every operator of the record, also beyond the candidates the symbol
      // was worked out from.
      for (int k = 0; k < nops; ++k) {
        srot.push_back(sg.SymOp[k].Rot);
        str.push_back(sg.SymOp[k].Tr);
      }
      same = same_operators(*hall_keys,
                            all_operators(srot, str, static_cast<int>(srot.size()), sg.Centred, sg.Centre_Coord, own));
    }
  }

  Lattice_Char = lat_char;
  Lattice_Code = lat_code;
  Lattice_Count = lat_count;
  Lattice_Vectors = lat_vec;
  Symm_Error_Flag = flag;
  Symm_Error_Text = msg;
  return same;
}

// The reduced operators of the record as candidates.
std::vector<Candidate> reduced_candidates(const Space_Group_Type& sg) {
  const int nops = std::clamp(std::min(sg.Num_Ops, static_cast<int>(sg.SymOp.size())), 0, Max_Reduced_Ops);
  std::vector<Candidate> cand(static_cast<std::size_t>(nops));
  for (int i = 0; i < nops; ++i) cand[i] = {sg.SymOp[i].Rot, sg.SymOp[i].Tr};
  return cand;
}

// Lattice part and an inversion centre off the origin: its translation
// (twice the centre) taken into the cell, so that a centre given at a
// negative coordinate keeps it; a centre whose translation is a lattice
// vector is one at the origin.  Returns the start of the symbol; centred and
// tc are those the rotations are read with.
std::string lattice_part(const Space_Group_Type& sg, char lattice, int& centred, IVec3& tc, std::vector<Entry>& en) {
  centred = sg.Centred;
  tc = IVec3{};
  if (centred == 0) {
    for (int j = 0; j < 3; ++j) tc[j] = ((detail::nint(24.0f * sg.Centre_Coord[j]) % 12) + 12) % 12;
    tc = lattice_reduce(tc, lattice);
    if (tc == IVec3{0, 0, 0}) centred = 2;
  }
  std::string text;
  if (centred == 0 || centred == 1)
    text = std::string(1, lattice);
  else if (centred == 2)
    text = std::string("-") + lattice;
  if (centred == 0) {
    Entry e{-1, 'z', ' ', std::string()};
    append_letters(tc, e.tr);
    en.push_back(e);
  }
  return text;
}

// Candidates: the rotations of the notation, highest order first; returns
// how many there are.
std::size_t order_candidates(std::vector<Candidate>& cand, int centred, const IVec3& tc) {
  for (Candidate& c : cand)
    if (!is_hall_rotation(c.rot)) c.rot = IMat3{};
  // In a centrosymmetric group an improper operator stands for its proper
  // partner, the product with the inversion: translation tc - t.
  if (centred == 0 || centred == 2)
    for (Candidate& c : cand)
      if (!sgb::is_zero_rot(c.rot) && Axes_Rotation(c.rot) < 0) {
        c.rot = negated(c.rot);
        for (int j = 0; j < 3; ++j) c.tr[j] = static_cast<float>(tc[j]) / 12.0f - c.tr[j];
      }
  std::size_t m = 0;
  for (int k = 6; k >= 1; --k)
    for (std::size_t i = 0; i < cand.size(); ++i) {
      if (sgb::is_zero_rot(cand[i].rot)) continue;
      if (std::abs(Axes_Rotation(cand[i].rot)) != k || i < m) continue;
      std::swap(cand[i], cand[m]);
      ++m;
    }
  return m;
}

// The entries of the first m candidates; false when more than four are
// asked for.
bool rotation_entries(const std::vector<Candidate>& cand, std::size_t m, char lattice, std::vector<Entry>& en) {
  std::array<int, 7> count{};
  for (std::size_t i = 0; i < m; ++i) ++count[static_cast<std::size_t>(std::abs(Axes_Rotation(cand[i].rot)))];
  if (count[6] > 0) count[3] = 0;
  const bool c6 = count[6] > 0, c4 = count[4] > 0, c3 = count[3] > 0, c2 = count[2] > 0;

  for (std::size_t i = 0; i < m; ++i) {
    const int e = Axes_Rotation(cand[i].rot);
    const int k = std::abs(e);
    if (count[static_cast<std::size_t>(k)] == 0) continue;
    char axis = ' ', ref = ' ';
    axis_of(cand[i].rot, e, axis, ref);
    const std::string tr = detail::rotation_translation(k, axis, cand[i].tr, lattice);

    if (m == 1) {
      en.push_back({e, axis, ' ', tr});
      continue;
    }
    bool ok = true;
    const auto append = [&en, e, &tr](char ax, char rf) {
      if (en.size() >= 4) return false;
      en.push_back({e, ax, rf, tr});
      return true;
    };
    const bool diag = axis == kApos || axis == kQuot;
    if (c6 && k == 6 && axis == 'z') ok = ok && append('z', ' ');
    if (c6 && k == 2 && diag && ref == 'z') ok = ok && append(axis, 'z');
    if (c4 && k == 4 && axis == 'z') ok = ok && append('z', ' ');
    if (c4 && k == 3 && axis == '*') ok = ok && append('*', ' ');
    if (c4 && k == 2 && axis == 'x') ok = ok && append('x', ' ');
    if (c3 && !c4 && k == 3 && (axis == 'z' || axis == '*')) ok = ok && append(axis, ' ');
    if (c3 && !c4 && k == 2 && (axis == 'z' || axis == 'x' || diag)) ok = ok && append(axis, ref);
    if (c2 && !c3 && !c4 && !c6 && k == 2 && (axis == 'z' || axis == 'x')) ok = ok && append(axis, ' ');
    if (!ok) return false;
  }
  return true;
}

// One of the two face-diagonal two-folds is enough.
void drop_extra_diagonals(std::vector<Entry>& en) {
  if (en.size() < 2) return;
  int v = -1, w = -1;
  for (std::size_t j = 0; j < en.size(); ++j) {
    if (en[j].axis == kApos) v = static_cast<int>(j);
    if (en[j].axis == kQuot) w = static_cast<int>(j);
  }
  if (v >= 0 && w >= 0) en.erase(en.begin() + (en[static_cast<std::size_t>(v)].ref == 'z' ? w : v));
  // Face-diagonal two-folds of one kind about several principal axes (the
  // three-fold along the body diagonal has one about each): one is kept,
  // the one about z where there is one, else the last.
  for (char kind : {kApos, kQuot}) {
    int keep = -1;
    for (std::size_t j = 0; j < en.size(); ++j)
      if (en[j].axis == kind && (keep < 0 || en[static_cast<std::size_t>(keep)].ref != 'z')) keep = static_cast<int>(j);
    for (std::size_t j = en.size(); j-- > 0;)
      if (en[j].axis == kind && static_cast<int>(j) != keep) en.erase(en.begin() + static_cast<long>(j));
  }
}

// The ordered entries written behind the lattice part.
void append_entries(const std::vector<Entry>& en, std::string& text) {
  for (std::size_t j = 0; j < en.size(); ++j) {
    text += ' ';
    text += std::to_string(en[j].order);
    if (!axis_implied(en, j)) text += en[j].axis;
    text += detail::rtrim(en[j].tr);
  }
  // A second minus sign is dropped only behind a centrosymmetric lattice
  // part, where it changes nothing; elsewhere it belongs to the group.
  const std::size_t first = text.find('-');
  const std::size_t last = text.rfind('-');
  if (first == 0 && first != last) text.erase(last, 1);
}

// Row of the settings table holding the symbol (its first 16 characters), or 0.
int table_row(const std::string& text) {
  const std::string key = detail::rtrim(std::string_view(text).substr(0, 16));
  for (int i = 1; i <= tab::Spgr_Info.size(); ++i)
    if (tab::Spgr_Info(i).Hall == key) return i;
  return 0;
}

// Whether the record has more reduced operators than its table group.
bool too_many_operators(const Space_Group_Type& sg, int idx) {
  const int n = tab::Spgr_Info(idx).NumSpg;
  return (n <= 2 && sg.Num_Ops > 1) || (n >= 3 && n <= 15 && sg.Num_Ops > 2) || (n >= 16 && n <= 74 && sg.Num_Ops > 4);
}

// The names of the table row idx in the record, "Unknown" without one.
void take_table_names(Space_Group_Type& sg, int idx) {
  if (idx > 0) {
    // The Laue and point-group look-ups clear the error state: keep the caller's.
    const bool flag = Symm_Error_Flag;
    const std::string msg = Symm_Error_Text;
    const tab::Spgr_Info_Type& e = tab::Spgr_Info(idx);
    sg.Spg_Num = e.NumSpg;
    sg.HM_Symbol = std::string(e.HM);
    Get_Laue_Str(e.Laue, sg.Laue_Class);
    Get_PointGroup_Str(e.Pg, sg.Point_Group);
    sg.Setting_Choice = std::string(e.Table_Setting);
    for (int i = 0; i < 3; ++i) {
      sg.Asym_Unit[i][0] = static_cast<float>(e.Asu[i]) / 24.0f;
      sg.Asym_Unit[i][1] = static_cast<float>(e.Asu[i + 3]) / 24.0f;
    }
    Symm_Error_Flag = flag;
    Symm_Error_Text = msg;
  } else {
    sg.HM_Symbol = "Unknown";
    sg.Setting_Choice = "User-";
  }
}

}  // namespace

namespace detail {

std::string rotation_translation(int k, char axis, const Vec3& t, char lattice) {
  IVec3 s{};
  for (int j = 0; j < 3; ++j) s[j] = ((detail::nint(12.0f * t[j]) % 12) + 48) % 12;
  s = lattice_reduce(s, lattice);
  std::string tr;
  if ((k == 3 || k == 6) && (axis == 'x' || axis == 'y' || axis == 'z')) {
    const int a = axis - 'x';
    if (s[(a + 1) % 3] == 0 && s[(a + 2) % 3] == 0) {
      const int v = s[a];
      char digit = ' ';
      if (k == 3) digit = v == 4 ? '1' : v == 8 ? '2' : ' ';
      if (k == 6) digit = v == 2 ? '1' : v == 4 ? '2' : v == 8 ? '4' : v == 10 ? '5' : ' ';
      if (digit != ' ') {
        tr += digit;
        s[a] = 0;
      }
    }
  }
  append_letters(s, tr);
  return tr;
}

}  // namespace detail

void Get_HallSymb_from_Gener(Space_Group_Type& SpaceGroup, std::string* Hall) {
  try {
    Space_Group_Type& sg = SpaceGroup;
    const char lattice = sg.Lattice_Letter.empty() ? ' ' : sg.Lattice_Letter[0];
    std::vector<Candidate> cand = reduced_candidates(sg);
    int centred = 0;
    IVec3 tc{};
    std::vector<Entry> en;
    std::string text = lattice_part(sg, lattice, centred, tc, en);
    const std::size_t m = order_candidates(cand, centred, tc);
    if (m == 0) en.push_back({1, 'z', ' ', std::string()});
    if (!rotation_entries(cand, m, lattice, en)) {
      detail::set_error(" Error in generators");
      return;
    }
    drop_extra_diagonals(en);
    order_entries(en);
    append_entries(en, text);

    // Identification in the settings table.  Rotations outside the notation
    // (axes off the conventional directions) and translations that no letter
    // writes can give a symbol of another group: such a symbol is neither
    // stored nor looked up.
    int idx = table_row(text);
    const bool valid = rebuilds_group(sg, text);
    if (!valid) idx = 0;
    const bool variant = detail::derive_generator_symbols;
    if (idx > 0 && !variant && too_many_operators(sg, idx)) idx = 0;
    // The field holds 16 characters: a symbol that fills them is stored
    // without the blank put in front of it, rather than cut.
    if (variant && valid) sg.Hall_Symbol = text;
    if (text.empty() || text[0] != '-') text.insert(0, 1, ' ');
    if (variant && valid && text.size() <= 16) sg.Hall_Symbol = text;
    take_table_names(sg, idx);
    if (Hall) *Hall = detail::rtrim(text);
  } catch (const std::exception& ex) {
    detail::set_error(std::string(" Get_HallSymb_from_Gener: ") + ex.what());
  }
}

}  // namespace TELK_Crystallographic_Symmetry
