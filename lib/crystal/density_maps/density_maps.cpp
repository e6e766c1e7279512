// TELK_Density_Maps: error state, cube numbering, interpolation and the
// iso-surface mesh.
#include "lib/crystal/density_maps/density_maps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "lib/crystal/density_maps/cube_cases_table.h"
#include "lib/maths/general/guarded_call.h"
#include "lib/maths/strings/fortran_io.h"

namespace TELK_Density_Maps {

// Set through set_error and kept until Init_Err_Maps clears it. The mesh code does not reset it,
// so clear it before a call whose outcome you want to read from it.
bool Err_Maps = false;
std::string Err_Maps_Mess;
// Holds zero groups in each row until Set_Cube_Cases has run.
std::array<Cube_Case_Type, 256> Cube_Cases{};

void Init_Err_Maps() {
  Err_Maps = false;
  Err_Maps_Mess.clear();
}

namespace {

// Keeps the latest message only, cut to 150 characters.
void set_error(const std::string& m) {
  Err_Maps = true;
  Err_Maps_Mess = m.substr(0, 150);
}

// Corner n, counted from 1, owns bit n-1 of a case index. Corners 1 to 4 go round the lower face
// as (0,0,0), (1,0,0), (1,1,0), (0,1,0), and 5 to 8 repeat this at z = 1.
constexpr std::array<int, 8> corner_weight = {1, 2, 4, 8, 16, 32, 64, 128};
// Corners joined by each edge (1-based), first the one at 0 of the varying axis.
constexpr std::array<std::array<int, 2>, 12> edge_corners = {
    {{1, 2}, {2, 3}, {4, 3}, {1, 4}, {5, 6}, {6, 7}, {8, 7}, {5, 8}, {1, 5}, {2, 6}, {4, 8}, {3, 7}}};
// The coordinate equal to 0.5 marks the axis the edge runs along, and the other two fix its place
// on the cube. Edge_Crossing_Point depends on there being exactly one 0.5 in each entry.
constexpr std::array<Vec3, 12> edge_midpoint = {{{0.5f, 0, 0},
                                                  {1, 0.5f, 0},
                                                  {0.5f, 1, 0},
                                                  {0, 0.5f, 0},
                                                  {0.5f, 0, 1},
                                                  {1, 0.5f, 1},
                                                  {0.5f, 1, 1},
                                                  {0, 0.5f, 1},
                                                  {0, 0, 0.5f},
                                                  {1, 0, 0.5f},
                                                  {0, 1, 0.5f},
                                                  {1, 1, 0.5f}}};

// Taking 255 - index flips all eight corner flags, which swaps the two sides of the surface but
// cuts the same edges. With upper the result lies in 128..255, otherwise in 0..127: index 1
// becomes 254 with upper, and 254 becomes 1 without it.
int fold(int index, bool upper) {
  if (upper && index <= 127) return 255 - index;
  if (!upper && index >= 128) return 255 - index;
  return index;
}

}  // namespace

// Maps an index onto the periodic range 1..n. With n = 4, index 5 gives 1 and index 0 gives 4. The
// remainder of a negative number is negative or zero in C++, hence the added n. A count below 1
// returns 1 and avoids a division by zero.
int Wrap_Index(int i, int n) {
  if (n < 1) return 1;
  int r = (i - 1) % n;
  if (r < 0) r += n;
  return r + 1;
}

// The flags must be 0 or 1, or the weights would run into each other. Corners 1 and 3 set give 1 +
// 4 = 5, which upper folds to 250.
int Cube_Case_Index(const std::array<int, 8>& flags, bool upper) {
  int s = 0;
  for (int c = 0; c < 8; ++c) s += flags[c] * corner_weight[c];
  return fold(s, upper);
}

// Peels off the weights from the largest down: 5 leaves 4 for corner 3 and then 1 for corner 1.
// The index must lie in 0..255. A folded index gives the flags of the folded case, not those first
// passed to Cube_Case_Index.
std::array<int, 8> Cube_Corner_Flags(int index) {
  std::array<int, 8> f{};
  int r = index;
  for (int c = 7; c >= 0; --c) {
    f[c] = r / corner_weight[c];
    r -= f[c] * corner_weight[c];
  }
  return f;
}

// Edges are numbered from 1. An unknown edge gives the origin, which cannot be mistaken for a
// midpoint because it has no 0.5.
Vec3 Edge_Midpoint(int edge) {
  if (edge < 1 || edge > 12) return {0, 0, 0};
  return edge_midpoint[edge - 1];
}

// Takes the two fixed coordinates from the midpoint table and interpolates along the remaining
// axis. For edge 1 with corner values 1 and 3 and level 2.5 the result is ((2.5 - 1) / (3 - 1), 0,
// 0) = (0.75, 0, 0).
Vec3 Edge_Crossing_Point(int edge, float level, const std::array<float, 8>& values) {
  if (edge < 1 || edge > 12) return {0, 0, 0};
  const Vec3& mid = edge_midpoint[edge - 1];
  Vec3 p{0, 0, 0};
  int axis = 0;
  for (int a = 0; a < 3; ++a) {
    if (mid[a] == 0.5f)
      axis = a;
    else
      p[a] = mid[a];
  }
  const float u = values[edge_corners[edge - 1][0] - 1];
  const float w = values[edge_corners[edge - 1][1] - 1];
  // Nearly equal end values would make the quotient blow up, so the midpoint is used instead. The
  // quotient is not clamped: it stays within 0..1 when the level lies between the two values.
  p[axis] = std::fabs(w - u) > 1.0e-5f ? (level - u) / (w - u) : 0.5f;
  return p;
}

float Linear_Interpolation(float t, float a, float b) { return (1.0f - t) * a + t * b; }

// The first digit of each name is the x side and the second the y side, so x = 1, y = 0 returns
// f10.
float Bilinear_Interpolation(float x, float y, float f00, float f01, float f10, float f11) {
  return ((f00 - f01 - f10 + f11) * x - (f00 - f01)) * y + (f00 + x * (f10 - f00));
}

// The bits of the index are x, y, z from high to low, so f[4] belongs to (1,0,0). This differs
// from the corner order of Edge_Crossing_Point, where values[1] is that corner; an array made for
// one does not suit the other.
float Trilinear_Interpolation(float x, float y, float z, const std::array<float, 8>& f) {
  float s = 0.0f;
  for (int c = 0; c < 8; ++c) {
    const int cx = (c >> 2) & 1, cy = (c >> 1) & 1, cz = c & 1;
    s += f[c] * (cx ? x : 1.0f - x) * (cy ? y : 1.0f - y) * (cz ? z : 1.0f - z);
  }
  return s;
}

// Finds where the straight line through two samples h reaches zero along c. With c = 0 and 1 and h
// = -1 and 3 it gives (0·3 + 1·1) / 4 = 0.25. The two samples must differ; p1 and p2 count from 0.
float Zero_Crossing(int p1, int p2, std::span<const float> h, std::span<const float> c) {
  return (c[p1] * h[p2] - c[p2] * h[p1]) / (h[p2] - h[p1]);
}

void Set_Cube_Cases() {
  for (int r = 0; r < 256; ++r) {
    const auto& t = detail::Cube_Cases_Table[r];
    Cube_Cases[r] = Cube_Case_Type{t.N_Groups, t.Group_Type, t.Edges};
  }
}

// ---- Iso-surface mesh ---------------------------------------------------------------
namespace {

// first and last are 1-based cube origins that may lie outside 1..n until wrapped. spacing is the
// distance between grid points as a fraction of the cell, and edge is the length of a scanned
// cube, step times spacing.
struct Scan_Axis {
  int first, last, step, n;
  float spacing, edge;
};

// The range is widened so that the surface is covered past the box limits. For 0 to 1 with n = 10,
// first = -1 and last = 11; index 1 sits at coordinate 0, so the origins run from -0.2 to 1.0.
Scan_Axis scan_axis(float lo, float hi, int n, int step) {
  const float d = 1.0f / static_cast<float>(n);
  return Scan_Axis{static_cast<int>(fortran_io::nint(lo / d)) - 1, static_cast<int>(fortran_io::nint(hi / d)) + 1, step,
                   n, d, static_cast<float>(step) * d};
}

// The grid counts may be smaller than the extents of Rho, in which case mesh reads only its
// leading part. More levels than Nlevels are accepted and the rest ignored.
bool mesh_input_ok(const Density_Grid& Rho, const std::array<int, 3>& Ngrid, int Nlevels,
                   std::span<const float> Levels, const std::array<int, 3>& step) {
  if (Ngrid[0] < 1 || Ngrid[1] < 1 || Ngrid[2] < 1 || Ngrid[0] > Rho.na || Ngrid[1] > Rho.nb || Ngrid[2] > Rho.nc) {
    set_error("Calculate_Mesh: the grid counts must be at least 1 and within the extents of Rho");
    return false;
  }
  if (step[0] < 1 || step[1] < 1 || step[2] < 1) {
    set_error("Calculate_Mesh: the grid steps must be positive");
    return false;
  }
  if (static_cast<int>(Levels.size()) < Nlevels) {
    set_error("Calculate_Mesh: fewer levels given than Nlevels");
    return false;
  }
  return true;
}

// Cases of the cubes along a at (b, c) of the flag grid (A points per row,
// B rows per layer), eight cubes at a time: flags are bytes 0 or 1, so the
// weighted sum of the corners is an OR of shifted words without carries.
void case_row(const unsigned char* flag, int A, int B, int b, int c, int n, unsigned char* out) {
  auto row = [&](int bb, int cc) { return flag + static_cast<std::size_t>(A) * (bb + static_cast<std::size_t>(B) * cc); };
  const unsigned char *f00 = row(b, c), *f01 = row(b + 1, c), *g00 = row(b, c + 1), *g01 = row(b + 1, c + 1);
  // Copying through memcpy permits loads from unaligned addresses.
  auto word = [](const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  int a = 0;
  // The loads at a + 1 reach byte a + 8, so the row needs nine points from a onwards. With A = 10
  // and n = 9, one word covers cubes 0 to 7 and the loop below does cube 8. Shifts of at most 7
  // keep each flag inside its own byte, so the host's byte order does not matter.
  for (; a + 8 <= n && a + 9 <= A; a += 8) {
    const std::uint64_t w = word(f00 + a) | word(f00 + a + 1) << 1 | word(f01 + a + 1) << 2 | word(f01 + a) << 3 |
                            word(g00 + a) << 4 | word(g00 + a + 1) << 5 | word(g01 + a + 1) << 6 |
                            word(g01 + a) << 7;
    std::memcpy(out + a, &w, 8);
  }
  for (; a < n; ++a)
    out[a] = static_cast<unsigned char>(f00[a] | f00[a + 1] << 1 | f01[a + 1] << 2 | f01[a] << 3 | g00[a] << 4 |
                                        g00[a + 1] << 5 | g01[a + 1] << 6 | g01[a] << 7);
}

// Calls f(a) for every cube of the row whose case is neither 0 nor 255,
// skipping words of eight empty cubes.
template <class F>
void for_each_surface_cube(const unsigned char* cs, int n, F&& f) {
  int a = 0;
  for (; a + 8 <= n; a += 8) {
    std::uint64_t w;
    std::memcpy(&w, cs + a, 8);
    // A word of zeros or of ones means eight cubes that lie wholly below the level, or wholly at
    // or above it. Words that mix both kinds go on to the test of single bytes.
    if (w == 0 || w == ~std::uint64_t{0}) continue;
    for (int q = a; q < a + 8; ++q)
      if (cs[q] != 0 && cs[q] != 255) f(q);
  }
  for (; a < n; ++a)
    if (cs[a] != 0 && cs[a] != 255) f(a);
}

}  // namespace

namespace {

// For each level the grid is thresholded, the flags are gathered at the scanned corners, the cubes
// are classified and sorted, and their points are appended. Levels follow one another in
// Mesh_Points, and Level_Counts tells where each ends.
void mesh(const Density_Grid& Rho, const std::array<int, 3>& Ngrid, int Nlevels, std::span<const float> Levels,
          std::string_view Mesh_Mode, std::vector<int>& Level_Counts, std::vector<Mesh_Point>& Mesh_Points,
          const std::optional<std::array<float, 6>>& Box_Limits, const std::optional<std::array<int, 3>>& Grid_Step) {
  const std::array<int, 3> step = Grid_Step.value_or(std::array<int, 3>{1, 1, 1});
  // Both early returns leave the output vectors as the caller passed them, because they are
  // cleared only further down.
  if (Nlevels < 1) return;
  if (!mesh_input_ok(Rho, Ngrid, Nlevels, Levels, step)) return;
  const std::array<float, 6> box = Box_Limits.value_or(std::array<float, 6>{0, 1, 0, 1, 0, 1});
  std::array<Scan_Axis, 3> ax{};
  for (int a = 0; a < 3; ++a)
    ax[a] = scan_axis(std::min(box[2 * a], box[2 * a + 1]), std::max(box[2 * a], box[2 * a + 1]), Ngrid[a], step[a]);
  // The first two characters alone decide, so "TRIANGLES" works like "TR". Padding covers shorter
  // strings. Modes other than "TR" and "tr" use the lower half of the case table.
  std::string mode(Mesh_Mode.substr(0, std::min<std::size_t>(2, Mesh_Mode.size())));
  mode.resize(2, ' ');
  const bool upper = mode == "TR" || mode == "tr";

  Level_Counts.assign(static_cast<std::size_t>(Nlevels), 0);
  Mesh_Points.clear();
  const int na = Ngrid[0], nb = Ngrid[1], nc = Ngrid[2];
  // Wrapped 0-based grid index of every scanned corner along an axis: the
  // origins first..last by the step, and one more step for the far corners.
  auto corners = [](const Scan_Axis& s) {
    std::vector<int> w;
    // With first = -1, last = 11, step 1 and n = 10 this gives 13 origins and then one far corner:
    // 8, 9, 0 to 9, 0, 1. Cubes thus number one fewer than corners.
    for (int i = s.first; i <= s.last; i += s.step) w.push_back(Wrap_Index(i, s.n) - 1);
    if (!w.empty()) w.push_back(Wrap_Index(s.first + static_cast<int>(w.size()) * s.step, s.n) - 1);
    return w;
  };
  const auto ci = corners(ax[0]), cj = corners(ax[1]), ck = corners(ax[2]);
  if (ci.size() < 2 || cj.size() < 2 || ck.size() < 2) return;
  const int A = static_cast<int>(ci.size()), B = static_cast<int>(cj.size()), C = static_cast<int>(ck.size());
  std::vector<unsigned char> above(static_cast<std::size_t>(na) * nb * nc);
  // Corner flags at the scanned points and the case of every cube, a
  // varying fastest as in Rho; the cubes that hold a surface are then put
  // in emission order (a outermost, c innermost) by a counting sort on (a, b).
  const int A1 = A - 1, B1 = B - 1, C1 = C - 1;
  std::vector<unsigned char> flag(static_cast<std::size_t>(A) * B * C);
  std::vector<unsigned char> cases(static_cast<std::size_t>(A1) * B1 * C1);
  // Indexed by q = a·B1 + b. The extra entry lets start[q] to start[q + 1] bound the cubes of the
  // last column too.
  std::vector<int> start(static_cast<std::size_t>(A1) * B1 + 1);
  std::vector<std::pair<int, unsigned char>> cubes;  // (c, case) in emission order
  int ntr = 0;

  // Runs of consecutive grid indices among the scanned points along a.
  std::vector<std::array<int, 3>> runs;  // (first point, first grid index, length)
  // Each run can be copied in one block. The corners 8, 9, 0 to 9, 0, 1 form the runs {0, 8, 2},
  // {2, 0, 10} and {12, 0, 2}; with a step of 2 on that grid each run is a single point.
  for (int a = 0; a < A; ++a) {
    if (!runs.empty() && runs.back()[1] + runs.back()[2] == ci[a] && runs.back()[0] + runs.back()[2] == a)
      ++runs.back()[2];
    else
      runs.push_back({a, ci[a], 1});
  }
  // Flat indexing of Rho.v matches above only when the extents agree; otherwise rows and layers
  // have different strides and Rho(i, j, k) must be used.
  const bool whole = Rho.na == na && Rho.nb == nb && Rho.nc == nc;

  for (int l = 0; l < Nlevels; ++l) {
    const float level = Levels[l];
    if (whole) {
      // A value equal to the level counts as above it.
      for (std::size_t p = 0; p < above.size(); ++p) above[p] = Rho.v[p] >= level;
    } else {
      for (int k = 0; k < nc; ++k)
        for (int j = 0; j < nb; ++j)
          for (int i = 0; i < na; ++i)
            above[i + static_cast<std::size_t>(na) * (j + static_cast<std::size_t>(nb) * k)] = Rho(i, j, k) >= level;
    }
    for (int c = 0; c < C; ++c)
      for (int b = 0; b < B; ++b) {
        const unsigned char* src =
            above.data() + static_cast<std::size_t>(na) * (cj[b] + static_cast<std::size_t>(nb) * ck[c]);
        unsigned char* dst = flag.data() + static_cast<std::size_t>(A) * (b + static_cast<std::size_t>(B) * c);
        for (const auto& r : runs) std::memcpy(dst + r[0], src + r[1], static_cast<std::size_t>(r[2]));
      }
    std::fill(start.begin(), start.end(), 0);
    for (int c = 0; c < C1; ++c)
      for (int b = 0; b < B1; ++b) {
        unsigned char* out = cases.data() + static_cast<std::size_t>(A1) * (b + static_cast<std::size_t>(B1) * c);
        case_row(flag.data(), A, B, b, c, A1, out);
        // Counts go one entry late, into start[q + 1], so that the running sum turns start[q] into
        // the offset of the first cube of column q. Counts 2, 0, 3 become 0, 2, 2, 5.
        int* count = start.data() + b + 1;
        for_each_surface_cube(out, A1, [&](int a) { ++count[static_cast<std::size_t>(a) * B1]; });
      }
    for (std::size_t q = 1; q < start.size(); ++q) start[q] += start[q - 1];
    cubes.resize(static_cast<std::size_t>(start.back()));
    // A moving copy of the offsets; start itself must stay intact for the emission loop. Because c
    // is the outer loop here, the cubes within each column come out in rising c.
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int c = 0; c < C1; ++c)
      for (int b = 0; b < B1; ++b) {
        const unsigned char* cs = cases.data() + static_cast<std::size_t>(A1) * (b + static_cast<std::size_t>(B1) * c);
        for_each_surface_cube(cs, A1, [&](int a) { cubes[fill[static_cast<std::size_t>(a) * B1 + b]++] = {c, cs[a]}; });
      }

    // Room for every point of the level at once (within Max_Points).
    std::size_t needed = 0;
    // Must fold the cases and size the groups just as the emission loop does, since that loop
    // writes through a raw pointer into the room reserved here.
    for (const auto& cube : cubes) {
      const Cube_Case_Type& row = Cube_Cases[fold(cube.second, upper)];
      needed += static_cast<std::size_t>(row.N_Groups * Group_Size[row.Group_Type]);
    }
    Mesh_Points.resize(std::min<std::size_t>(Max_Points, static_cast<std::size_t>(ntr) + needed));
    // Taken after the resize, which may move the storage. The vector is not resized again until
    // the level is finished.
    Mesh_Point* out = Mesh_Points.data();
    const int ntr_start = ntr;
    for (int a = 0; a < A1; ++a) {
      // Uses the unwrapped index, so points beyond the cell keep their place in the box: index -1
      // with spacing 0.1 gives -0.2, not 0.8.
      const float x0 = static_cast<float>(ax[0].first + a * ax[0].step - 1) * ax[0].spacing;
      for (int b = 0; b < B1; ++b) {
        const float y0 = static_cast<float>(ax[1].first + b * ax[1].step - 1) * ax[1].spacing;
        const std::size_t q = static_cast<std::size_t>(a) * B1 + b;
        for (int e0 = start[q]; e0 < start[q + 1]; ++e0) {
          const Cube_Case_Type& row = Cube_Cases[fold(cubes[e0].second, upper)];
          const float z0 = static_cast<float>(ax[2].first + cubes[e0].first * ax[2].step - 1) * ax[2].spacing;
          const int s = Group_Size[row.Group_Type];
          const float type = static_cast<float>(row.Group_Type);
          for (int g = 0; g < row.N_Groups; ++g) {
            // Checked before each group, so a group is written whole or not at all and the writes
            // stay within the reserved room.
            if (ntr + s > Max_Points) {
              set_error("The number of points (ntr+" + std::to_string(s) + ") is higher than Max_Points: 500000!");
              break;
            }
            for (int e = g * s; e < (g + 1) * s; ++e) {
              // Vertices sit at the edge midpoints, whatever the density values are. Edge 1 of a
              // cube at x0 = 0.2 with edge length 0.1 gives x = 0.25. Edges holds 1-based numbers,
              // hence the - 1.
              const Vec3& m = edge_midpoint[row.Edges[e] - 1];
              out[ntr++] = {m[0] * ax[0].edge + x0, m[1] * ax[1].edge + y0, m[2] * ax[2].edge + z0, type};
            }
          }
        }
      }
    }
    // Counts points, not groups.
    Level_Counts[l] = ntr - ntr_start;
    // Gives back room that was reserved but not filled, so the size equals ntr when the next level
    // starts.
    Mesh_Points.resize(static_cast<std::size_t>(ntr));
  }
}

}  // namespace

void Calculate_Mesh(const Density_Grid& Rho, const std::array<int, 3>& Ngrid, int Nlevels, std::span<const float> Levels,
                    std::string_view Mesh_Mode, std::vector<int>& Level_Counts, std::vector<Mesh_Point>& Mesh_Points,
                    const std::optional<std::array<float, 6>>& Box_Limits,
                    const std::optional<std::array<int, 3>>& Grid_Step) {
  // mesh reads Cube_Cases, so the table is filled first and callers need not do it themselves.
  Set_Cube_Cases();
  telk::guarded_call("Calculate_Mesh", set_error, [&] {
    mesh(Rho, Ngrid, Nlevels, Levels, Mesh_Mode, Level_Counts, Mesh_Points, Box_Limits, Grid_Step);
  });
}

}  // namespace TELK_Density_Maps
