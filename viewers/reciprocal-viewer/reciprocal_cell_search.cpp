// Unit-cell search from spot and inter-spot vectors.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include <cstdio>
#include <ostream>

#include "platform/os.h"
#include "lib/io/diffractometer_geometry/diffractometer_geometry.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "viewers/reciprocal-viewer/reciprocal_state.h"

namespace quelvane {

namespace {

namespace CM = TELK_Crystal_Metrics;
namespace M3 = TELK_Math_3D;
namespace MG = TELK_Math_General;

// This value serves twice: it is the shortest vector taken into the search, and the largest
// difference in length at which two parallel vectors are averaged together.
constexpr float kMinLength = 0.008f;
constexpr int kMaxCells = 50;

struct Candidate {
  Vec3 v{};
  float L = 0.0f;
};

// While directions() collects members, v and L hold running sums; they become averages only after
// the division by count.
struct Direction {
  int rep = 0;  // 0-based sorted candidate
  Vec3 v{};
  float L = 0.0f;
  int count = 0;
};

// The triple keeps positions in the direction list, not vectors, so reduce() needs the same,
// unchanged list to rebuild the matrix.
struct Accepted {
  float vol = 0.0f;
  std::array<float, 6> par{};
  IVec3 triple{};
};

// Does nothing without an output stream, so callers need no test of their own. Text beyond 299
// characters is cut by snprintf.
void line(Viewer_State& s, const char* fmt, auto... args) {
  if (!s.Out) return;
  char buf[300];
  std::snprintf(buf, sizeof buf, fmt, args...);
  *s.Out << buf << "\n";
}

float length(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

Vec3 mul(const Mat3& m, const Vec3& v) { return TELK_Math_3D::mat_vec(m, v); }

Mat3 mat_mul(const Mat3& a, const Mat3& b) { return TELK_Math_3D::mat_mul(a, b); }

// Distance to the nearest integer, between 0 and 0.5; both 2.9 and 3.1 give about 0.1.
float nint_dev(float x) { return std::fabs(x - std::round(x)); }

// Mean over the directions of the summed deviations of three indices, so it runs from 0 to 1.5 and
// not to 0.5. A direction indexed as (1.02, 0, -0.95) adds 0.07. The list must not be empty,
// because its size is the divisor.
float r_factor(const Mat3& T, const std::vector<Direction>& dirs) {
  double sum = 0.0;
  for (const auto& d : dirs) {
    const Vec3 x = mul(T, d.v);
    sum += nint_dev(x[0]) + nint_dev(x[1]) + nint_dev(x[2]);
  }
  return static_cast<float>(sum / static_cast<double>(dirs.size()));
}

// The three vectors become columns, so that the inverse of this matrix turns a vector into its
// coordinates along them, which are its indices.
Mat3 columns(const std::vector<Direction>& d, const IVec3& t) {
  Mat3 m{};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) m[r][c] = d[static_cast<std::size_t>(t[c])].v[r];
  return m;
}

// Steps 1-4: spot and inter-spot vectors within (0.008, smax), by length.
std::vector<Candidate> candidates(Viewer_State& s, float smax) {
  // Bounded by the stored coordinates as well as by the spot count, so a count larger than the
  // array can't index past its end.
  const int N = std::min<int>(s.N_Spots, static_cast<int>(s.Spot_Xyz.size()));
  std::vector<Candidate> c;
  auto add = [&](const Vec3& v) {
    const float L = length(v);
    if (L >= kMinLength && L <= smax) c.push_back({v, L});
  };
  // A spot without an entry in Spot_On counts as switched off.
  auto on = [&](int i) { return i < static_cast<int>(s.Spot_On.size()) && s.Spot_On[static_cast<std::size_t>(i)]; };
  auto xyz = [&](int i) {
    const auto& r = s.Spot_Xyz[static_cast<std::size_t>(i)];
    return Vec3{r[0], r[1], r[2]};
  };
  for (int i = 0; i < N; ++i)
    if (on(i)) add(xyz(i));
  // Each pair gives one difference vector, with one sign only; directions() treats opposite
  // vectors as one direction, so the reverse would add nothing new.
  for (int i = 0; i + 1 < N; ++i) {
    if (!on(i)) continue;
    const Vec3 a = xyz(i);
    for (int j = i + 1; j < N; ++j)
      if (on(j)) {
        platform::busy_point();
        const Vec3 b = xyz(j);
        add({a[0] - b[0], a[1] - b[1], a[2] - b[2]});
      }
  }
  line(s, " => Number of spot + inter-spot vectors: %6lld", static_cast<long long>(c.size()));
  std::vector<float> len(c.size());
  for (std::size_t i = 0; i < c.size(); ++i) len[i] = c[i].L;
  std::vector<int> idx;
  MG::Sort_R(len, static_cast<int>(len.size()), idx);
  std::vector<Candidate> sorted(c.size());
  // Sort_R delivers 1-based positions, hence the subtraction.
  for (std::size_t i = 0; i < c.size(); ++i) sorted[i] = c[static_cast<std::size_t>(idx[i] - 1)];
  return sorted;
}

// Steps 5-6: directions and their averaged vectors.
std::vector<Direction> directions(Viewer_State& s, const std::vector<Candidate>& c) {
  const int n = static_cast<int>(c.size());
  std::vector<int> mark(static_cast<std::size_t>(n), 0);  // +-(r+1), 0 unassigned
  std::vector<Direction> dirs;
  for (int i = 0; i + 1 < n; ++i) {
    if (mark[static_cast<std::size_t>(i)] == 0) mark[static_cast<std::size_t>(i)] = i + 1;
    // A smaller absolute mark means that an earlier, shorter candidate already owns this one. With
    // i = 4 and a mark of -2, it belongs to candidate 1 with reversed sense and opens no
    // direction.
    if (std::abs(mark[static_cast<std::size_t>(i)]) < i + 1) continue;
    dirs.push_back({i, {}, 0.0f, 0});
    const auto& vi = c[static_cast<std::size_t>(i)];
    // The candidates come sorted by length, so looking only ahead makes the representative the
    // shortest vector of its direction.
    for (int j = i + 1; j < n; ++j) {
      platform::busy_point();
      if (mark[static_cast<std::size_t>(j)] != 0) continue;
      const auto& vj = c[static_cast<std::size_t>(j)];
      float cs = (vi.v[0] * vj.v[0] + vi.v[1] * vj.v[1] + vi.v[2] * vj.v[2]) / vi.L / vj.L;
      // Rounding can push the cosine of parallel vectors just past 1, where acos gives NaN; both
      // angle tests below would then fail and the vector would wrongly count as a new direction.
      cs = std::clamp(cs, -1.0f, 1.0f);
      const double ang = std::acos(cs) * 180.0 / M_PI;
      // The sign of the mark records the sense: for i = 2, a vector at 3 degrees gets 3 and one at
      // 178 degrees gets -3.
      if (ang < 5.0) mark[static_cast<std::size_t>(j)] = i + 1;
      else if (ang > 175.0) mark[static_cast<std::size_t>(j)] = -(i + 1);
    }
  }
  line(s, " => There are %6d non-parallel vectors", static_cast<int>(dirs.size()));
  for (std::size_t k = 0; k < dirs.size(); ++k) {
    auto& d = dirs[k];
    const int r = d.rep;
    for (int j = 0; j < n; ++j) {
      platform::busy_point();
      const int m = mark[static_cast<std::size_t>(j)];
      if (std::abs(m) != r + 1) continue;
      const auto& cj = c[static_cast<std::size_t>(j)];
      // Only members about as long as the representative are averaged. With a representative of
      // 0.100, a vector of 0.105 enters but its double at 0.200 does not, so the average still
      // describes the shortest step along the direction.
      if (std::fabs(cj.L - c[static_cast<std::size_t>(r)].L) >= kMinLength) continue;
      // Opposite vectors are turned round before summing; otherwise they would cancel the others.
      const float sg = m > 0 ? 1.0f : -1.0f;
      for (int q = 0; q < 3; ++q) d.v[q] += sg * cj.v[q];
      d.L += cj.L;
      ++d.count;
    }
    // The count is at least 1, since the representative passes both tests above itself.
    for (float& x : d.v) x /= static_cast<float>(d.count);
    d.L /= static_cast<float>(d.count);
    line(s, "%6d%6d%10.4f: [%10.4f%10.4f%10.4f]", static_cast<int>(k + 1), d.count, d.L, d.v[0], d.v[1], d.v[2]);
  }
  return dirs;
}

// Step 7: triples of short directions whose lattice indexes every direction.
std::vector<Accepted> triples(Viewer_State& s, const std::vector<Direction>& dirs) {
  const int np = static_cast<int>(dirs.size());
  std::vector<Accepted> acc;
  // The short directions come first, so the first vector is one of the four shortest and the
  // second one of the five after it; for i = 0, j runs from 1 to 5. The third may be any later
  // direction, which keeps the number of triples moderate.
  for (int i = 0; i < std::min(4, np); ++i)
    for (int j = i + 1; j < std::min(i + 6, np); ++j)
      for (int k = j + 1; k < np; ++k) {
        platform::busy_point();
        const IVec3 t{i, j, k};
        const Mat3 M = columns(dirs, t);
        const float det = std::fabs(M3::Determ_A_R(M));
        // Coplanar vectors span no cell and give a determinant of 0. The negated comparison also
        // turns away NaN.
        if (!(det > 0.0f)) continue;
        // The vectors are reciprocal, so the inverse determinant is the volume of the direct cell:
        // 0.001 gives 1000, which is tried, and 0.0001 gives 10000, which is too large.
        const float V = 1.0f / det;
        if (V > 8000.0f || V < 40.0f) continue;
        bool dup = false;
        // Cells are told apart by volume alone: after one of 1000, another of 1040 differs by 4
        // percent and is passed over. Triples that fail the index test below are not in this list,
        // so they block no later one.
        for (const auto& a : acc) dup = dup || 100.0f * std::fabs(V - a.vol) / a.vol < 5.0f;
        if (dup) continue;
        std::array<float, 6> par{};
        TELK_Diffractometer_Geometry::Cell_From_UB(M, nullptr, &par);
        // The limit applies to the three deviations together, so it allows about 0.07 per index on
        // average.
        if (r_factor(M3::Invert_sp(M), dirs) > 0.2f) continue;
        acc.push_back({V, par, t});
        if (static_cast<int>(acc.size()) == kMaxCells) {
          line(s, " => A total of %4d different cells has been found", kMaxCells);
          return acc;
        }
      }
  line(s, " => A total of %4d different cells has been found", static_cast<int>(acc.size()));
  return acc;
}

// T takes a spot's coordinates directly to its indices in the cell given by par, so the two must
// stay together.
struct Kept {
  std::array<float, 6> par{};
  Mat3 T{};
  float R = 0.0f;
  std::string type;
};

// Step 8: Niggli and conventional cells, kept when they still index well.
std::vector<Kept> reduce(Viewer_State& s, const std::vector<Accepted>& acc, const std::vector<Direction>& dirs) {
  std::vector<Kept> kept;
  for (const auto& a : acc) {
    const Mat3 M = columns(dirs, a.triple);
    std::array<float, 6> ad = a.par;
    CM::Cell_Type niggli;
    Mat3 PN{};
    CM::Niggli_Cell_ABC(ad, nullptr, &niggli, &PN);
    line(s, "Niggli Cell: %10.4f%10.4f%10.4f%10.4f%10.4f%10.4f", niggli.Cell_Len[0], niggli.Cell_Len[1],
         niggli.Cell_Len[2], niggli.Cell_Ang[0], niggli.Cell_Ang[1], niggli.Cell_Ang[2]);
    CM::Twofold_Axes_Type two;
    CM::Get_TwoFold_Axes(niggli, 5.0f, two);
    // Without twofold axes these defaults stand, and the Niggli cell itself is kept as triclinic.
    CM::Cell_Type conv = niggli;
    Mat3 P = PN;
    std::string type = "Triclinic cell (Niggli Cell)";
    bool ok = true;
    if (two.N_Axes > 0) {
      CM::IMat3 PC{};
      CM::Get_Conventional_Cell(two, conv, PC, type, ok, 0.4f);
      Mat3 pc{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) pc[i][j] = static_cast<float>(PC[i][j]);
      // The conventional transformation stands on the left because it acts on the result of the
      // Niggli one.
      P = mat_mul(pc, PN);
    }
    if (!ok) continue;
    // Read from the right: the inverse gives indices on the triple, then P carries them over to
    // the reduced or conventional cell.
    const Mat3 T = mat_mul(P, M3::Invert_sp(M));
    const float R2 = r_factor(T, dirs);
    // The test is repeated with the same limit because the indices now refer to another basis, in
    // which the deviations differ.
    if (R2 > 0.2f) continue;
    while (!type.empty() && type.back() == ' ') type.pop_back();
    kept.push_back({{conv.Cell_Len[0], conv.Cell_Len[1], conv.Cell_Len[2], conv.Cell_Ang[0], conv.Cell_Ang[1],
                     conv.Cell_Ang[2]},
                    T, R2, type});
  }
  return kept;
}

// Step 11: basis indices and zone axes of the ED planes.
void index_planes(Viewer_State& s) {
  for (int p = 0; p < s.N_ED_Planes; ++p) {
    auto& pl = s.ED_Planes[static_cast<std::size_t>(p)];
    const int u1 = pl.spot_u1, u2 = pl.spot_u2;
    // Spot numbers of a plane are 1-based, and 0 or less means no usable spot. The check must
    // precede the lookups below; only an active plane is worth a message.
    if (u1 < 1 || u2 < 1 || u1 > static_cast<int>(s.Spot_Hkl.size()) || u2 > static_cast<int>(s.Spot_Hkl.size())) {
      if (pl.active) line(s, "  Reciprocal plane #%3d  has a basis spot beyond d_min: not indexed", p + 1);
      continue;
    }
    if (!s.Spot_On[static_cast<std::size_t>(u2 - 1)]) continue;
    pl.hkl_u1 = s.Spot_Hkl[static_cast<std::size_t>(u1 - 1)];
    pl.hkl_u2 = s.Spot_Hkl[static_cast<std::size_t>(u2 - 1)];
    // The zone axis is perpendicular to both basis reflections, so it follows from their cross
    // product, reduced to its smallest integers: (1 0 0) and (0 2 0) give (0 0 2), hence [0 0 1].
    const IVec3 cr = M3::Cross_Product_In(pl.hkl_u1, pl.hkl_u2);
    IVec3 uvw{};
    MG::Co_Prime_Vector(cr, uvw);
    s.ED_Uvw[static_cast<std::size_t>(p)] = uvw;
    line(s, "  Reciprocal plane #%3d  basis indices: (%5d%5d%5d)  (%5d%5d%5d)    uvw =[%5d%5d%5d]", p + 1,
         pl.hkl_u1[0], pl.hkl_u1[1], pl.hkl_u1[2], pl.hkl_u2[0], pl.hkl_u2[1], pl.hkl_u2[2], uvw[0], uvw[1], uvw[2]);
  }
}

}  // namespace

// Returns false when no cell survives, and then Found, the cells and the spot indices are as
// before. On success all three are replaced.
bool Determine_Unit_Cell(Viewer_State& s) {
  // A resolution limit of 0.8 gives a radius of 1.25. Without a positive D_min the radius is 0, no
  // vector is long enough, and the search ends with false.
  float smax = s.D_min > 0.0f ? 1.0f / s.D_min : 0.0f;
  if (s.Elec_Mode && s.N_ED_Planes > 0)
    smax = s.ED_Planes[static_cast<std::size_t>(std::min(s.N_ED_Planes, 10) - 1)].u2_module;
  const auto cand = candidates(s, smax);
  const auto dirs = directions(s, cand);
  const auto acc = triples(s, dirs);
  if (acc.empty()) return false;
  auto kept = reduce(s, acc, dirs);
  if (kept.empty()) return false;
  std::vector<float> rs(kept.size());
  // Sorting by R factor puts the best-indexing cell first; the front of Found is relied on as the
  // best cell below.
  for (std::size_t i = 0; i < kept.size(); ++i) rs[i] = kept[i].R;
  std::vector<int> order;
  MG::Sort_R(rs, static_cast<int>(rs.size()), order);
  if (s.Out) *s.Out << " => Printing the list of distinct cells\n";
  for (std::size_t q = 0; q < kept.size(); ++q) {
    const auto& k = kept[static_cast<std::size_t>(order[q] - 1)];
    line(s, " -> Cell #%4d: %8.3f%8.3f%8.3f%8.2f%8.2f%8.2f  RFactor: %8.4f  Cell-Type: %s", static_cast<int>(q + 1),
         k.par[0], k.par[1], k.par[2], k.par[3], k.par[4], k.par[5], k.R, k.type.c_str());
  }
  s.Found.clear();
  for (std::size_t q = 0; q < kept.size(); ++q) {
    const auto& k = kept[static_cast<std::size_t>(order[q] - 1)];
    s.Found.push_back({k.par, k.T, k.R, k.type});
  }
  // The best cell becomes cell 1; the views take it at their next refresh.
  const auto& best = s.Found.front();
  CM::Set_Crystal_Cell({best.Par[0], best.Par[1], best.Par[2]}, {best.Par[3], best.Par[4], best.Par[5]}, s.Cells[0]);
  const int N = std::min<int>(s.N_Spots, static_cast<int>(s.Spot_Xyz.size()));
  s.Spot_Hkl.resize(s.Spot_Xyz.size());
  // Switched-off spots are indexed too; they were left out of the search only.
  for (int i = 0; i < N; ++i) {
    const auto& r = s.Spot_Xyz[static_cast<std::size_t>(i)];
    const Vec3 h = mul(best.Mat, {r[0], r[1], r[2]});
    // Rounding to the nearest integer, not truncation: (1.97, -0.04, 3.02) becomes (2, 0, 3).
    s.Spot_Hkl[static_cast<std::size_t>(i)] = {static_cast<int>(std::lround(h[0])), static_cast<int>(std::lround(h[1])),
                                                static_cast<int>(std::lround(h[2]))};
  }
  // Must come after the loop above, since the planes take their basis indices from Spot_Hkl.
  if (s.Elec_Mode) index_planes(s);
  return true;
}

}  // namespace quelvane
