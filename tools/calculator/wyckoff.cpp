// Wyckoff checker: the special positions of a group derived from its
// operators and compared with the tabulated ones.  No menu offers it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/tables/symmetry_tables.h"
#include "platform/os.h"
#include "tools/calculator/calculator.h"
#include "tools/calculator/calculator_detail.h"

namespace TELK_Calculator {

namespace CS = TELK_Crystallographic_Symmetry;
namespace ST = TELK_Symmetry_Tables;
namespace MG = TELK_Math_General;
namespace M3 = TELK_Math_3D;
using detail::lines;
using detail::report;

namespace {

// Finds the special positions of a space group by testing every point of a periodic integer grid
// against the group's operators. grid_of turns the operators into grid steps, special_positions
// sorts the fixed points into classes, position_text writes each class as a coordinate triplet,
// and append stores its orbit in a Wyckoff block. Derive_Wyckoff_Positions compares the size of
// that block with the tabulated one and sends both to a file and the log when they differ. The
// interactive and batch screens load the space group tables first, then pass each group they build
// to it.
struct Candidate {
  Vec3 p{};
  Vec3 c{};
  IVec3 ip{};
};

// A coordinate whose free parameter no other coordinate shares gets the value
// 0, the coefficient 1 and its own axis letter; shared parameters (x,-x+1/2,z)
// keep the constants and coefficients that place the line or plane.
void Normalise_Fixed_Point(Candidate& k) {
  for (int i = 0; i < 3; ++i) {
    if (k.ip[i] == 0) continue;
    // An ip of 0 marks a coordinate without a parameter; equal non-zero values mean the
    // coordinates move together. A parameter with a single user runs over all values, so its shift
    // and scale can be dropped without changing the set.
    int users = 0;
    for (int j = 0; j < 3; ++j) users += k.ip[j] == k.ip[i];
    if (users != 1) continue;
    k.p[i] = 0.0f;
    k.c[i] = 1.0f;
  }
  // a parameter used by one coordinate only is named after that axis
  IVec3 own = k.ip;
  for (int i = 0; i < 3; ++i) {
    if (k.ip[i] == 0) continue;
    int users = 0;
    for (int j = 0; j < 3; ++j) users += k.ip[j] == k.ip[i];
    // Renaming must not merge two parameters. With ip = (2,1,1) the first coordinate would become
    // 1, but the others already use 1, so it stays 2; otherwise the plane would collapse into a
    // line.
    bool taken = false;
    for (int j = 0; j < 3; ++j)
      if (j != i && own[j] == i + 1) taken = true;
    if (users == 1 && !taken) own[i] = i + 1;
  }
  k.ip = own;
}

std::string text_of(const Candidate& k) {
  std::string s;
  CS::Get_String_Resolv(k.p, k.c, k.ip, s);
  return text::strip(s);
}

float frac(float x) {
  // Adding 10 lifts small negative values before fmod, which keeps the sign of its argument: -0.25
  // becomes 9.75 and then 0.75. The next line covers values below -10.
  float r = std::fmod(x + 10.0f, 1.0f);
  if (r < 0.0f) r += 1.0f;
  return r;
}

// The group's operators (centred copies included) on a grid of n points per
// axis: a point is special when an operator other than the identity maps it
// onto itself; positions are the classes of special points joined by the
// operators and by the line or plane of points that share one stabiliser.
struct Grid {
  // 24 is divisible by 2, 3, 4, 6, 8 and 12, so translations in those fractions fall on grid
  // points.
  int n = 24;
  // Runs parallel to tr: entry k of both is operator k of the group, and bit k of a Stabiliser
  // refers to the same operator.
  std::vector<CS::IMat3> rot;
  std::vector<IVec3> tr;  // translations in grid steps, 0 .. n-1
};

// The second remainder is needed because % keeps the sign of the dividend: for n = 24, -1 gives
// 23.
int mod(int a, int n) { return ((a % n) + n) % n; }

bool on_grid(const Space_Group_Type& g, int n) {
  for (int k = 0; k < g.General_Multip; ++k)
    for (float t : g.SymOp[static_cast<std::size_t>(k)].Tr) {
      const float v = t * static_cast<float>(n);
      // Translations are floats, so a product such as 1/3 * 24 is accepted when it is within 0.001
      // of a whole number. 1/16 gives 1.5 on 24 points and is refused, but gives 3 on 48.
      if (std::fabs(v - std::round(v)) > 1e-3f) return false;
    }
  return true;
}

Grid grid_of(const Space_Group_Type& g) {
  Grid gr;
  while (gr.n < 192 && !on_grid(g, gr.n)) gr.n *= 2;
  for (int k = 0; k < g.General_Multip; ++k) {
    const auto& op = g.SymOp[static_cast<std::size_t>(k)];
    gr.rot.push_back(op.Rot);
    IVec3 t{};
    // Rounding rather than truncating keeps a product just under 8 from becoming 7; mod brings
    // negative translations into 0 .. n-1.
    for (int i = 0; i < 3; ++i) t[i] = mod(static_cast<int>(std::lround(op.Tr[i] * static_cast<float>(gr.n))), gr.n);
    gr.tr.push_back(t);
  }
  return gr;
}

// Works in whole grid steps modulo one cell, so "maps onto itself" is an exact comparison. With n
// = 24 the inversion sends 12 to -12, which wraps back to 12: the point is fixed.
IVec3 image(const Grid& gr, std::size_t k, const IVec3& p) {
  IVec3 q{};
  for (int i = 0; i < 3; ++i) {
    int s = gr.tr[k][i];
    for (int j = 0; j < 3; ++j) s += gr.rot[k][i][j] * p[j];
    q[i] = mod(s, gr.n);
  }
  return q;
}

// Numbers the points with the third coordinate running fastest, and point_of inverts it.
// Coordinates must already lie in 0 .. n-1; for n = 24, (1,2,3) is (1*24+2)*24+3 = 627.
int index_of(const Grid& gr, const IVec3& p) { return (p[0] * gr.n + p[1]) * gr.n + p[2]; }
IVec3 point_of(const Grid& gr, int i) { return {i / (gr.n * gr.n), (i / gr.n) % gr.n, i % gr.n}; }

using Stabiliser = std::vector<std::uint32_t>;  // a bit per operator

Stabiliser stabiliser(const Grid& gr, const IVec3& p) {
  // One word per 32 operators, rounded up. Stabilisers of one grid have equal length, so ==
  // compares the sets of operators directly.
  Stabiliser s((gr.rot.size() + 31) / 32, 0);
  for (std::size_t k = 0; k < gr.rot.size(); ++k)
    if (image(gr, k, p) == p) s[k / 32] |= 1u << (k % 32);
  return s;
}

int order_of(const Stabiliser& s) {
  int n = 0;
  for (std::uint32_t w : s) n += __builtin_popcount(w);
  return n;
}

int find_root(std::vector<int>& parent, int i) {
  while (parent[static_cast<std::size_t>(i)] != i) {
    // Shortens the path while climbing, so repeated lookups over a large grid stay quick.
    parent[static_cast<std::size_t>(i)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])];
    i = parent[static_cast<std::size_t>(i)];
  }
  return i;
}

void join(std::vector<int>& parent, int a, int b) {
  a = find_root(parent, a);
  b = find_root(parent, b);
  // The smaller index becomes the root, so the root of a class is its lowest grid index.
  if (a != b) parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
}

IVec3 cross(const IVec3& a, const IVec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
int norm2(const IVec3& a) { return a[0] * a[0] + a[1] * a[1] + a[2] * a[2]; }

// A lattice basis of the directions that every rotation of the stabiliser
// keeps: empty for a point, one vector for a line, two for a plane.
std::vector<IVec3> free_directions(const Grid& gr, const Stabiliser& s) {
  std::vector<IVec3> kept;
  for (int a = -2; a <= 2; ++a)
    for (int b = -2; b <= 2; ++b)
      for (int c = -2; c <= 2; ++c) {
        const IVec3 v{a, b, c};
        // The zero vector is kept by every rotation and would make a point look like a line.
        if (v == IVec3{0, 0, 0}) continue;
        bool fixed = true;
        for (std::size_t k = 0; k < gr.rot.size() && fixed; ++k) {
          if (!(s[k / 32] >> (k % 32) & 1u)) continue;
          for (int i = 0; i < 3 && fixed; ++i) {
            int r = 0;
            for (int j = 0; j < 3; ++j) r += gr.rot[k][i][j] * v[j];
            // Only the rotation part matters for a direction. A mirror z -> -z keeps each (a,b,0)
            // and rejects any vector with c other than 0.
            fixed = r == v[i];
          }
        }
        if (fixed) kept.push_back(v);
      }
  if (kept.empty()) return {};
  const auto shortest = *std::min_element(kept.begin(), kept.end(),
                                          [](const IVec3& x, const IVec3& y) { return norm2(x) < norm2(y); });
  int best = 0;
  IVec3 second{};
  for (const IVec3& v : kept) {
    // The squared area is 0 for parallel vectors. Taking the smallest non-zero one gives a basis
    // that skips no grid points: beside (1,0,0), (0,1,0) has 1 and (0,2,0) has 4.
    const int area = norm2(cross(shortest, v));
    if (area > 0 && (best == 0 || area < best)) best = area, second = v;
  }
  if (best == 0) return {shortest};
  return {shortest, second};
}

struct Position {
  int multiplicity = 0;
  int dimension = 0;
  IVec3 point{};
  Stabiliser stab;
};

// Every point of the grid on the line or plane of p that shares its stabiliser
// joins p's class.
void join_stratum(const Grid& gr, const std::vector<Stabiliser>& stab, std::vector<int>& parent,
                  std::vector<char>& seen, const IVec3& p, const std::vector<IVec3>& dirs) {
  const int ip = index_of(gr, p);
  // A missing direction gets one step, so a point visits only itself. A present one gets n steps,
  // enough to run through the cell and wrap.
  const int n1 = dirs.empty() ? 1 : gr.n, n2 = dirs.size() > 1 ? gr.n : 1;
  for (int i = 0; i < n1; ++i)
    for (int j = 0; j < n2; ++j) {
      IVec3 q = p;
      for (int x = 0; x < 3; ++x) {
        if (!dirs.empty()) q[x] += i * dirs[0][x];
        if (dirs.size() > 1) q[x] += j * dirs[1][x];
        q[x] = mod(q[x], gr.n);
      }
      const int iq = index_of(gr, q);
      // Points of higher symmetry on the same line or plane, such as an inversion centre on an
      // axis, have a larger stabiliser and form their own position.
      if (stab[static_cast<std::size_t>(iq)] != stab[static_cast<std::size_t>(ip)]) continue;
      seen[static_cast<std::size_t>(iq)] = 1;
      join(parent, ip, iq);
    }
}

std::vector<Position> special_positions(const Grid& gr) {
  const int total = gr.n * gr.n * gr.n;
  std::vector<Stabiliser> stab(static_cast<std::size_t>(total));
  std::vector<int> parent(static_cast<std::size_t>(total));
  // All stabilisers must be ready before any joining, because join_stratum compares those of
  // points that the main loop has not reached yet.
  for (int i = 0; i < total; ++i) {
    stab[static_cast<std::size_t>(i)] = stabiliser(gr, point_of(gr, i));
    parent[static_cast<std::size_t>(i)] = i;
  }
  std::vector<char> seen(static_cast<std::size_t>(total), 0);
  for (int i = 0; i < total; ++i) {
    if (order_of(stab[static_cast<std::size_t>(i)]) == 1) continue;
    const IVec3 p = point_of(gr, i);
    for (std::size_t k = 0; k < gr.rot.size(); ++k) join(parent, i, index_of(gr, image(gr, k, p)));
    // The directions depend on the stabiliser alone, so every member of a stratum would walk the
    // same points; seen lets the first one do it for all.
    if (!seen[static_cast<std::size_t>(i)]) join_stratum(gr, stab, parent, seen, p, free_directions(gr, stab[static_cast<std::size_t>(i)]));
  }
  std::vector<Position> out;
  std::vector<int> slot(static_cast<std::size_t>(total), -1);
  for (int i = 0; i < total; ++i) {
    const int order = order_of(stab[static_cast<std::size_t>(i)]);
    if (order == 1) continue;
    const int r = find_root(parent, i);
    if (slot[static_cast<std::size_t>(r)] >= 0) continue;
    slot[static_cast<std::size_t>(r)] = static_cast<int>(out.size());
    Position pos;
    // Orbit size is group order over stabiliser order: 48 operators with 8 fixing the point give
    // 6. Centred copies count as operators, so this is the multiplicity in the full cell.
    pos.multiplicity = static_cast<int>(gr.rot.size()) / order;
    pos.point = point_of(gr, i);
    pos.stab = stab[static_cast<std::size_t>(i)];
    pos.dimension = static_cast<int>(free_directions(gr, pos.stab).size());
    out.push_back(pos);
  }
  std::stable_sort(out.begin(), out.end(), [](const Position& a, const Position& b) {
    return a.multiplicity != b.multiplicity ? a.multiplicity < b.multiplicity : a.dimension < b.dimension;
  });
  return out;
}

// The text of a position: a point as it is; a line or plane as the fixed set
// of one operator of its stabiliser whose fixed set has the position's
// dimension (a rotation for a line, a mirror for a plane).
std::string position_text(const Grid& gr, const Position& pos) {
  const float step = 1.0f / static_cast<float>(gr.n);
  Candidate c;
  for (int i = 0; i < 3; ++i) c.p[i] = static_cast<float>(pos.point[i]) * step;
  if (pos.dimension == 0) return text_of(c);
  for (std::size_t k = 1; k < gr.rot.size(); ++k) {
    if (!(pos.stab[k / 32] >> (k % 32) & 1u)) continue;
    CS::IMat3 w = gr.rot[k];
    Vec3 b{};
    for (int i = 0; i < 3; ++i) {
      int rp = 0;
      for (int j = 0; j < 3; ++j) rp += gr.rot[k][i][j] * pos.point[j];
      // (R - I) x = -(translation that makes the operator fix the point) = R p - p
      b[i] = static_cast<float>(rp - pos.point[i]) * step;
      w[i][i] -= 1;
    }
    Candidate s;
    M3::Init_Err_Math3D();
    M3::Resolv_Sist_3x3(w, b, s.p, s.c, s.ip);
    if (M3::Err_Math3D) continue;
    // Counts distinct parameters, so (x,-x,z) has 2. A line whose stabiliser also holds mirrors
    // skips those, as their fixed sets are planes.
    int params = 0;
    for (int v = 1; v <= 3; ++v)
      for (int i = 0; i < 3; ++i)
        if (s.ip[i] == v) {
          ++params;
          break;
        }
    if (params != pos.dimension) continue;
    for (float& x : s.p) x = frac(x);
    Normalise_Fixed_Point(s);
    return text_of(s);
  }
  return text_of(c);
}

struct Derived {
  CS::Wyckoff_Block_Type list;
  bool full = false;
};

void append(Calculator& calc, Derived& d, const Space_Group_Type& g, const std::string& s, int multiplicity) {
  if (d.list.Num_Orbits >= 26) {
    // Shown once; full silences it for later positions. The list arrives sorted by multiplicity,
    // so the ones left out are the highest.
    if (!d.full) calc.con.line(" -> More than 26 special positions: the further ones are not listed");
    d.full = true;
    return;
  }
  auto& o = d.list.Orbits[static_cast<std::size_t>(d.list.Num_Orbits)];
  o = CS::Wyckoff_Orbit_Entry{};
  for (auto& t : o.Images) t = std::string(40, ' ');
  o.Aux_Text = std::string(40, ' ');
  int n = 0;
  CS::Wyckoff_Orbit(g, text::fit(s, 40), n, o.Images);
  // The stored images stop at 48, while Multiplicity keeps the count from the grid.
  o.Num_Images = std::min(n, 48);
  o.Multiplicity = multiplicity;
  ++d.list.Num_Orbits;
}

}  // namespace

TELK_Crystallographic_Symmetry::Wyckoff_Block_Type Derive_Wyckoff_List(Calculator& calc,
                                                                         const Space_Group_Type& group) {
  Derived d;
  // With the identity alone no point is special, so the list stays empty.
  if (group.General_Multip <= 1) return d.list;
  const Grid gr = grid_of(group);
  for (const Position& pos : special_positions(gr)) append(calc, d, group, position_text(gr, pos), pos.multiplicity);
  return d.list;
}

void Derive_Wyckoff_Positions(Calculator& calc, const Space_Group_Type& group) {
  Derived d;
  d.list = Derive_Wyckoff_List(calc, group);
  std::ostringstream text_out;
  // Only the numbers of orbits are compared. When they agree the text stays empty, and the file is
  // still replaced with it.
  if (d.list.Num_Orbits != group.Wyckoff_Block.Num_Orbits) {
    CS::Write_Wyckoff(group.Wyckoff_Block, group.HM_Symbol, &text_out);
    CS::Write_Wyckoff(d.list, group.HM_Symbol, &text_out);
  }
  std::string error;
  if (!platform::replace_file("Wyckoff_Positions.inf", text_out.str(), &error))
    report(calc.con, " -> The file Wyckoff_Positions.inf cannot be written: " + error);
  calc.log() << text_out.str();
}

namespace {
const char* const Title = "     GENERAL CRYSTALLOGRAPHY CALCULATOR ";
}

void Wyckoff_Information_Screen(Calculator& calc) {
  Console& con = calc.con;
  ST::Set_Spgr_Info();
  Space_Group_Type sg;
  auto screen = [&] {
    con.clear();
    lines(con, {" ", Title, " ", "             Wyckoff Information ", "        ===========================", " ", " "});
  };
  if (!detail::next_group(con, screen, 40, sg)) return;
  Derive_Wyckoff_Positions(calc, sg);
  con.line("");
  con.pause();
}

void Wyckoff_Information_Batch(Calculator& calc) {
  Console& con = calc.con;
  ST::Set_Spgr_Info();
  con.clear();
  lines(con, {" ", Title, " ", "             Wyckoff Information ", "         ===========================", " "});
  calc.log() << " " << '\n' << "             Wyckoff Information " << '\n' << "         ===========================" << '\n'
             << " " << '\n';
  con.line(" ");
  std::ifstream in("itgen.spg");
  if (!in) {
    lines(con, {" ", " The file ITGEN.SPG is not present or some problems are present", " "});
    return;
  }
  std::string l;
  Space_Group_Type sg;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    // The width matters to the substr below, which throws on a string shorter than 11 characters;
    // 11 + 29 uses up the 40 exactly.
    l = text::fit(l, 40);
    if (l.compare(0, 4, "SPGR") != 0) continue;
    const std::string symbol = l.substr(11, 29);
    con.line(" Grupo Espacial: " + text::fit(symbol, 40));
    // A symbol that cannot be built is reported and the loop goes on with the next line.
    if (!detail::build_group(text::strip(symbol), sg)) {
      con.line(text::rtrim(CS::Symm_Error_Text));
      continue;
    }
    Derive_Wyckoff_Positions(calc, sg);
  }
  con.line("");
  con.pause();
}

}  // namespace TELK_Calculator
