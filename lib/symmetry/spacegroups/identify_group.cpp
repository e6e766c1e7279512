// The space group of an operator list: its operators modulo the lattice
// against the settings table, then against it after changes of basis.
#include "lib/symmetry/spacegroups/identify_group.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "lib/symmetry/spacegroups/sg_builders.h"
#include "lib/symmetry/spacegroups/sym_detail.h"
#include "lib/symmetry/tables/symmetry_tables.h"

namespace TELK_Crystallographic_Symmetry::detail {

namespace tab = TELK_Symmetry_Tables;

namespace {

constexpr int kGrid = 24;  // translations in 24ths of the cell edges

using Op_Row = std::array<int, 12>;  // rotation row by row, translation in 24ths (0-23)
using Ops_Key = std::vector<Op_Row>;  // sorted, no repeats
using Rot_Row = std::array<int, 9>;
using Rots_Key = std::vector<Rot_Row>;  // sorted, no repeats

int mod_grid(long v) {
  const long m = v % kGrid;
  return static_cast<int>(m < 0 ? m + kGrid : m);
}

Rot_Row rot_row(const IMat3& r) {
  Rot_Row k{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) k[static_cast<std::size_t>(3 * i + j)] = r[i][j];
  return k;
}

Op_Row op_row(const IMat3& r, const IVec3& t24) {
  Op_Row k{};
  const Rot_Row rr = rot_row(r);
  std::copy(rr.begin(), rr.end(), k.begin());
  for (int i = 0; i < 3; ++i) k[static_cast<std::size_t>(9 + i)] = mod_grid(t24[i]);
  return k;
}

// Translation in 24ths; false when it lies off the grid.
bool to_grid(const Vec3& t, IVec3& g) {
  for (int i = 0; i < 3; ++i) {
    const float x = static_cast<float>(kGrid) * t[i];
    const long n = std::lround(x);
    if (std::fabs(x - static_cast<float>(n)) > 0.02f) return false;
    g[i] = mod_grid(n);
  }
  return true;
}

template <class K>
K sorted_unique(K k) {
  std::sort(k.begin(), k.end());
  k.erase(std::unique(k.begin(), k.end()), k.end());
  return k;
}

// Operators of a record in the grid; nullopt when a translation is off it.
std::optional<Ops_Key> ops_of(const Space_Group_Type& sg) {
  const int n = std::min<int>(sg.General_Multip, static_cast<int>(sg.SymOp.size()));
  Ops_Key k;
  k.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) {
    IVec3 g{};
    if (!to_grid(sg.SymOp[static_cast<std::size_t>(i)].Tr, g)) return std::nullopt;
    k.push_back(op_row(sg.SymOp[static_cast<std::size_t>(i)].Rot, g));
  }
  return sorted_unique(std::move(k));
}

Rots_Key rots_of(const Ops_Key& ops) {
  Rots_Key r;
  for (const Op_Row& o : ops) {
    Rot_Row k{};
    std::copy(o.begin(), o.begin() + 9, k.begin());
    r.push_back(k);
  }
  return sorted_unique(std::move(r));
}

// What an origin shift keeps of an operator list: each rotation R of order
// n with the sum of R^k t over k < n (n times the screw or glide part), in
// 24ths modulo the cell, as a sorted set.
Ops_Key intrinsic_of(const Ops_Key& ops) {
  Ops_Key out;
  out.reserve(ops.size());
  for (const Op_Row& o : ops) {
    IMat3 r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[i][j] = o[static_cast<std::size_t>(3 * i + j)];
    IVec3 sum{};
    IVec3 v{o[9], o[10], o[11]};
    IMat3 power = r;
    for (int k = 0; k < 6; ++k) {  // crystallographic rotations have orders up to 6
      for (int i = 0; i < 3; ++i) sum[i] += v[i];
      v = IVec3{r[0][0] * v[0] + r[0][1] * v[1] + r[0][2] * v[2], r[1][0] * v[0] + r[1][1] * v[1] + r[1][2] * v[2],
                r[2][0] * v[0] + r[2][1] * v[1] + r[2][2] * v[2]};
      if (power == IMat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}) break;
      IMat3 next{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) next[i][j] = power[i][0] * r[0][j] + power[i][1] * r[1][j] + power[i][2] * r[2][j];
      power = next;
    }
    out.push_back(op_row(r, sum));
  }
  return sorted_unique(std::move(out));
}

struct Table_Group {
  int setting = 0;
  Ops_Key ops;
  Ops_Key intrinsic;
};

// What a change of basis keeps of a rotation set: the traces and
// determinants of its rotations, sorted.
using Class_Key = std::vector<std::array<int, 2>>;

Class_Key classes_of(const Rots_Key& rots) {
  Class_Key k;
  for (const Rot_Row& r : rots) {
    const int det = r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) +
                    r[2] * (r[3] * r[7] - r[4] * r[6]);
    k.push_back({r[0] + r[4] + r[8], det});
  }
  std::sort(k.begin(), k.end());
  return k;
}

struct Table {
  std::vector<Table_Group> groups;
  std::map<Class_Key, std::vector<int>> classes;   // groups (index into `groups`) by the classes of their rotations
  std::map<Ops_Key, int> by_ops;                   // first setting of each operator set
  std::map<Rots_Key, std::vector<int>> by_rots;    // groups (index into `groups`) by their rotations
};

// The groups of the settings table, built once from their Hall symbols.
const Table& table() {
  static const Table t = [] {
    Table tb;
    const bool flag = Symm_Error_Flag;
    const std::string text = Symm_Error_Text;
    if (!tab::Spgr_Info.allocated()) tab::Set_Spgr_Info();
    Space_Group_Type g;
    for (int i = 1; i <= tab::Spgr_Info.size(); ++i) {
      hall_group_operators(std::string(tab::Spgr_Info(i).Hall), g);
      if (Symm_Error_Flag || g.General_Multip < 1) continue;
      std::optional<Ops_Key> k = ops_of(g);
      if (!k || tb.by_ops.count(*k)) continue;
      tb.by_ops.emplace(*k, i);
      Table_Group e;
      e.setting = i;
      e.ops = *k;
      e.intrinsic = intrinsic_of(*k);
      const Rots_Key rots = rots_of(*k);
      tb.classes[classes_of(rots)].push_back(static_cast<int>(tb.groups.size()));
      tb.by_rots[rots].push_back(static_cast<int>(tb.groups.size()));
      tb.groups.push_back(std::move(e));
    }
    Symm_Error_Flag = flag;
    Symm_Error_Text = text;
    return tb;
  }();
  return t;
}

int det3(const IMat3& q) {
  return q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) - q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
         q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
}

IMat3 adjugate(const IMat3& q) {
  IMat3 a{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      a[i][j] = q[r0][c0] * q[r1][c1] - q[r0][c1] * q[r1][c0];
    }
  return a;
}

IMat3 mul(const IMat3& a, const IMat3& b) {
  IMat3 c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return c;
}

IVec3 mul(const IMat3& a, const IVec3& v) {
  IVec3 c{};
  for (int i = 0; i < 3; ++i) c[i] = a[i][0] * v[0] + a[i][1] * v[1] + a[i][2] * v[2];
  return c;
}

// The changes of basis tried: entries -1, 0, 1 and a determinant of 1 to 4,
// the simplest first (fewest non-zero entries, the smallest determinant,
// then the most of the diagonal kept: the identity leads).
struct Basis {
  IMat3 q{};
  int d = 1;       // determinant
  IMat3 adj{};     // d Q^-1
  int qe[9], ae[9];  // q and adj row by row
};

const std::vector<Basis>& bases() {
  static const std::vector<Basis> list = [] {
    std::vector<std::pair<std::array<int, 2>, IMat3>> all;
    std::array<int, 9> e{};
    for (int code = 0; code < 19683; ++code) {
      int c = code;
      for (int& x : e) {
        x = c % 3 - 1;
        c /= 3;
      }
      IMat3 q{};
      int nz = 0;
      int off = 0;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          q[i][j] = e[static_cast<std::size_t>(3 * i + j)];
          nz += q[i][j] != 0;
          off += i == j ? 1 - q[i][j] : 0;
        }
      const int d = det3(q);
      if (d >= 1 && d <= 4) all.push_back({{nz, 8 * d + off}, q});
    }
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Basis> out;
    for (const auto& a : all) {
      Basis b{a.second, det3(a.second), adjugate(a.second), {}, {}};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          b.qe[3 * i + j] = b.q[i][j];
          b.ae[3 * i + j] = b.adj[i][j];
        }
      out.push_back(b);
    }
    return out;
  }();
  return list;
}

// Rotations with entries -1, 0, 1 by a code of 3^9: sum of (e + 1) 3^k.
constexpr int kRotCodes = 19683;

int rot_code(const int* e) {
  int c = 0;
  for (int k = 8; k >= 0; --k) {
    if (e[k] < -1 || e[k] > 1) return -1;
    c = 3 * c + e[k] + 1;
  }
  return c;
}

// Code of Q^-1 R Q for x = Q x' (r row by row); -1 when it leaves the
// integers or the entries -1, 0, 1.
int conjugate_code(const int* r, const Basis& b) {
  int t[9], c[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      t[3 * i + j] = r[3 * i] * b.qe[j] + r[3 * i + 1] * b.qe[3 + j] + r[3 * i + 2] * b.qe[6 + j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      int x = b.ae[3 * i] * t[j] + b.ae[3 * i + 1] * t[3 + j] + b.ae[3 * i + 2] * t[6 + j];
      if (b.d != 1) {
        if (x % b.d != 0) return -1;
        x /= b.d;
      }
      c[3 * i + j] = x;
    }
  return rot_code(c);
}

// The rotations Q^-1 R Q of the change of basis x = Q x'; nullopt when one
// leaves the integers.
std::optional<Rots_Key> conjugated(const Rots_Key& rots, const IMat3& q, int d, const IMat3& adj) {
  Rots_Key out;
  out.reserve(rots.size());
  for (const Rot_Row& o : rots) {
    IMat3 r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[i][j] = o[static_cast<std::size_t>(3 * i + j)];
    IMat3 m = mul(mul(adj, r), q);
    for (auto& row : m)
      for (int& x : row) {
        if (x % d != 0) return std::nullopt;
        x /= d;
      }
    out.push_back(rot_row(m));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The operators after the change of basis: rotations Q^-1 R Q, translations
// Q^-1 t with the old lattice points of the larger cell.  nullopt when a
// translation leaves the grid.
std::optional<Ops_Key> transformed(const Ops_Key& ops, const IMat3& q, int d, const IMat3& adj) {
  std::vector<IVec3> lattice;  // points of the old lattice in the new cell, in 24ths
  // d Q^-1 is integral, so the integer vectors 0..d-1 reach every coset
  for (int a = 0; a < d; ++a)
    for (int b = 0; b < d; ++b)
      for (int c = 0; c < d; ++c) {
        IVec3 t = mul(adj, IVec3{kGrid * a, kGrid * b, kGrid * c});
        for (int& x : t) x = mod_grid(x / d);
        if (std::find(lattice.begin(), lattice.end(), t) == lattice.end()) lattice.push_back(t);
      }
  std::vector<Op_Row> out;
  for (const Op_Row& o : ops) {
    IMat3 r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[i][j] = o[static_cast<std::size_t>(3 * i + j)];
    const IMat3 m = mul(mul(adj, r), q);
    IMat3 rm{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) rm[i][j] = m[i][j] / d;
    IVec3 t = mul(adj, IVec3{o[9], o[10], o[11]});
    for (int& x : t) {
      if (x % d != 0) return std::nullopt;
      x /= d;
    }
    for (const IVec3& l : lattice) out.push_back(op_row(rm, IVec3{t[0] + l[0], t[1] + l[1], t[2] + l[2]}));
  }
  return sorted_unique(std::move(out));
}

// Origin shift p (24ths) taking the operators onto a table group: t + R p - p,
// the first p in the order of its components.  The group's translations are
// held as one bit per grid point for each of its rotations; an operator with
// the identity rotation does not move with p and is tested once.
bool shifted_onto(const Ops_Key& ops, const Table_Group& g, IVec3& p) {
  using Grid_Set = std::bitset<kGrid * kGrid * kGrid>;
  auto cell = [](long a, long b, long c) {
    return static_cast<std::size_t>((mod_grid(a) * kGrid + mod_grid(b)) * kGrid + mod_grid(c));
  };
  std::vector<Rot_Row> rots;  // of the group, in the order of its sorted operators
  std::vector<Grid_Set> held;
  for (const Op_Row& o : g.ops) {
    Rot_Row r{};
    std::copy(o.begin(), o.begin() + 9, r.begin());
    if (rots.empty() || rots.back() != r) {
      rots.push_back(r);
      held.emplace_back();
    }
    held.back().set(cell(o[9], o[10], o[11]));
  }
  // t + (R - I) p with R - I reduced into 0-23: the sums stay positive and
  // each component is one remainder.  An operator is tested in the loop of
  // the last component of p it depends on.
  struct Moving {
    std::array<unsigned, 3> t;
    std::array<std::array<unsigned, 3>, 3> d;
    const Grid_Set* in;
  };
  std::array<std::vector<Moving>, 3> moving;  // by the last component they depend on
  for (const Op_Row& o : ops) {
    Rot_Row r{};
    std::copy(o.begin(), o.begin() + 9, r.begin());
    const auto it = std::lower_bound(rots.begin(), rots.end(), r);
    if (it == rots.end() || *it != r) return false;
    const Grid_Set& in = held[static_cast<std::size_t>(it - rots.begin())];
    if (r == Rot_Row{1, 0, 0, 0, 1, 0, 0, 0, 1}) {
      if (!in.test(cell(o[9], o[10], o[11]))) return false;
      continue;
    }
    Moving m{};
    m.in = &in;
    std::size_t last = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      m.t[i] = static_cast<unsigned>(o[9 + i]);
      for (std::size_t j = 0; j < 3; ++j) {
        m.d[i][j] = static_cast<unsigned>(mod_grid(o[3 * i + j] - (i == j ? 1 : 0)));
        if (m.d[i][j] != 0) last = std::max(last, j);
      }
    }
    moving[last].push_back(m);
  }
  auto hold = [](const std::vector<Moving>& list, const IVec3& q) {
    const auto q0 = static_cast<unsigned>(q[0]), q1 = static_cast<unsigned>(q[1]), q2 = static_cast<unsigned>(q[2]);
    for (const Moving& m : list) {
      std::array<unsigned, 3> v{};
      for (std::size_t i = 0; i < 3; ++i) v[i] = (m.t[i] + m.d[i][0] * q0 + m.d[i][1] * q1 + m.d[i][2] * q2) % kGrid;
      if (!m.in->test((v[0] * kGrid + v[1]) * kGrid + v[2])) return false;
    }
    return true;
  };
  for (p[0] = 0; p[0] < kGrid; ++p[0]) {
    if (!hold(moving[0], {p[0], 0, 0})) continue;
    for (p[1] = 0; p[1] < kGrid; ++p[1]) {
      if (!hold(moving[1], {p[0], p[1], 0})) continue;
      for (p[2] = 0; p[2] < kGrid; ++p[2])
        if (hold(moving[2], p)) return true;
    }
  }
  return false;
}

// The record's setting from the table's: the operators were carried onto
// the table's by the basis Q and then the origin p (in the new basis), so
// the record is the table's group in the basis Q^-1 = adj / d with its
// origin at -p.
std::string transform_text(int d, const IMat3& adj, const IVec3& p) {
  RMat3 rows{};  // the rows of the text are the record's basis vectors, the columns of Q^-1
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rows[i][j] = static_cast<float>(adj[j][i]) / static_cast<float>(d);
  std::string basis;
  Get_SymSymbR(rows, Vec3{}, basis);
  for (char& ch : basis) ch = ch == 'x' ? 'a' : ch == 'y' ? 'b' : ch == 'z' ? 'c' : ch;
  Vec3 origin{};
  for (int i = 0; i < 3; ++i) origin[i] = static_cast<float>(mod_grid(-p[i])) / static_cast<float>(kGrid);
  std::string s;
  Get_Trasfm_Symbol(IMat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, origin, s, true);
  return "(" + basis + s.substr(s.find(';'));
}

// A list in no setting of the table, by changes of basis.
Group_Identity identify_other(const std::optional<Ops_Key>& ops, const Table& tb) {
  Group_Identity id;
  // a change of basis keeps the classes of the rotations and makes the cell
  // at most four times larger: lists that no table group can match stop here
  const Rots_Key rots = rots_of(*ops);
  if (ops->size() > 192) return id;
  const auto same_classes = tb.classes.find(classes_of(rots));
  if (same_classes == tb.classes.end()) return id;
  // Only a group of these classes with d times the operators can match after
  // a change of basis of determinant d, and each rotation must then become
  // one of that group's: the rotations of such groups for each d, by their
  // codes (a group with other entries lets every basis of its d through).
  // (flags kept from call to call, cleared where set)
  thread_local std::array<std::vector<std::uint8_t>, 5> reachable_flags;
  thread_local std::vector<std::pair<std::size_t, int>> set_flags;
  struct Clear {
    ~Clear() {
      for (const auto& [d, c] : set_flags) reachable_flags[d][static_cast<std::size_t>(c)] = 0;
      set_flags.clear();
    }
  } clear_on_return;
  std::array<const std::uint8_t*, 5> reachable{};
  std::array<bool, 5> any_basis{};
  bool any = false;
  for (int gi : same_classes->second) {
    const Table_Group& g = tb.groups[static_cast<std::size_t>(gi)];
    for (std::size_t d = 1; d <= 4; ++d)
      if (g.ops.size() == ops->size() * d) {
        any = true;
        std::vector<std::uint8_t>& flags = reachable_flags[d];
        flags.resize(kRotCodes, 0);
        reachable[d] = flags.data();
        for (const Rot_Row& r : rots_of(g.ops)) {
          const int c = rot_code(r.data());
          if (c < 0) {
            any_basis[d] = true;
          } else if (!flags[static_cast<std::size_t>(c)]) {
            flags[static_cast<std::size_t>(c)] = 1;
            set_flags.emplace_back(d, c);
          }
        }
      }
  }
  if (!any) return id;
  // the rotations other than the identity, whose image is the identity
  std::vector<int> moving;  // row by row, 9 entries each
  for (const Rot_Row& o : rots)
    if (o != Rot_Row{1, 0, 0, 0, 1, 0, 0, 0, 1}) moving.insert(moving.end(), o.begin(), o.end());
  auto may_match = [&](const Basis& b) {
    const std::uint8_t* in = reachable[static_cast<std::size_t>(b.d)];
    if (!in) return false;
    if (any_basis[static_cast<std::size_t>(b.d)]) return true;
    const int* r = moving.data();
    for (const int* end = r + moving.size(); r != end; r += 9) {
      const int c = conjugate_code(r, b);
      if (c < 0 || !in[c]) return false;
    }
    return true;
  };
  for (const Basis& b : bases()) {
    if (!may_match(b)) continue;
    const IMat3& q = b.q;
    const int d = b.d;
    const IMat3& adj = b.adj;
    const std::optional<Rots_Key> moved_rots = conjugated(rots, q, d, adj);
    if (!moved_rots) continue;
    const auto it = tb.by_rots.find(*moved_rots);
    if (it == tb.by_rots.end()) continue;
    std::optional<Ops_Key> moved;
    Ops_Key intrinsic;
    for (int gi : it->second) {
      const Table_Group& g = tb.groups[static_cast<std::size_t>(gi)];
      if (g.ops.size() != ops->size() * static_cast<std::size_t>(d)) continue;
      if (!moved) {
        moved = transformed(*ops, q, d, adj);
        if (!moved) break;
        intrinsic = intrinsic_of(*moved);
      }
      IVec3 p{};
      if (moved->size() != g.ops.size() || intrinsic != g.intrinsic || !shifted_onto(*moved, g, p)) continue;
      id.setting = g.setting;
      id.number = tab::Spgr_Info(g.setting).NumSpg;
      id.transform = transform_text(d, adj, p);
      return id;
    }
  }
  return id;
}

}  // namespace

void prepare_identification() { table(); }

Group_Identity identify_group(const Space_Group_Type& sg) {
  Group_Identity id;
  const std::optional<Ops_Key> ops = ops_of(sg);
  if (!ops || ops->empty()) return id;
  const Table& tb = table();
  if (const auto it = tb.by_ops.find(*ops); it != tb.by_ops.end()) {
    id.setting = it->second;
    id.number = tab::Spgr_Info(it->second).NumSpg;
    id.standard = true;
    return id;
  }
  // The search over the bases is the slow part: its answers are kept, as
  // files of one group come in runs, in 64 places chosen by a hash of the
  // operators.  The places get their storage (room for 192 operators)
  // together, on the first call, so that they allocate nothing afterwards.
  struct Seen {
    bool used = false;
    Ops_Key ops;
    Group_Identity id;
  };
  thread_local std::vector<Seen> seen = [] {
    std::vector<Seen> v(64);
    for (Seen& e : v) {
      e.ops.reserve(192);
      e.id.transform.reserve(96);
    }
    return v;
  }();
  if (ops->size() > 192) return identify_other(ops, tb);
  std::uint64_t h = 1469598103934665603ull;
  for (const Op_Row& o : *ops)
    for (int x : o) h = (h ^ static_cast<std::uint32_t>(x)) * 1099511628211ull;
  Seen& place = seen[static_cast<std::size_t>(h >> 58)];
  if (place.used && place.ops == *ops) return place.id;
  id = identify_other(ops, tb);
  place.used = true;
  place.ops.assign(ops->begin(), ops->end());
  place.id.number = id.number;
  place.id.setting = id.setting;
  place.id.standard = id.standard;
  place.id.transform.assign(id.transform);
  return id;
}

bool complete_group_identity(Space_Group_Type& sg) {
  if (sg.Spg_Num != 0 || sg.General_Multip < 1) return sg.Spg_Num != 0;
  const bool flag = Symm_Error_Flag;
  const std::string text = Symm_Error_Text;
  const Group_Identity id = identify_group(sg);
  if (id.number == 0) return false;
  Space_Group_Type g;
  Set_SpaceGroup(std::string(tab::Spgr_Info(id.setting).Hall), g, nullptr, std::nullopt, std::string("HAL"));
  if (!Symm_Error_Flag) {
    sg.Spg_Num = g.Spg_Num;
    sg.Crystal_Sys = g.Crystal_Sys;
    sg.Laue_Class = g.Laue_Class;
    sg.Point_Group = g.Point_Group;
    if (id.standard) {
      sg.HM_Symbol = g.HM_Symbol;
      sg.Hall_Symbol = g.Hall_Symbol;
      sg.Setting_Choice = g.Setting_Choice;
      sg.Hexagonal_Axes = g.Hexagonal_Axes;
      sg.Bravais = g.Bravais;
      sg.Asym_Unit = g.Asym_Unit;
      sg.Wyckoff_Block = g.Wyckoff_Block;
    } else {
      sg.Setting_Info = (text::strip(g.HM_Symbol) + " (No. " + std::to_string(g.Spg_Num) + ") in the setting " + id.transform)
                            .substr(0, 90);
    }
  }
  Symm_Error_Flag = flag;
  Symm_Error_Text = text;
  return true;
}

bool group_from_operators(const std::vector<std::string>& ops, Space_Group_Type& sg) {
  clear_space_group(sg);
  Init_Err_Symm();
  if (ops.empty()) {
    set_error(" No symmetry operators given");
    return false;
  }
  Set_SpaceGroup("  ", sg, ops, static_cast<int>(ops.size()), "GEN");
  if (sg.General_Multip < 1 || sg.SymOp.empty()) {
    if (!Symm_Error_Flag) set_error(" The operators close into no space group");
    clear_space_group(sg);
    return false;
  }
  Init_Err_Symm();
  complete_group_identity(sg);
  return true;
}

}  // namespace TELK_Crystallographic_Symmetry::detail
