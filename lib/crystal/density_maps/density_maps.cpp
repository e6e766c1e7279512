// TELK_Density_Maps: error state, cube numbering, interpolation and the
// iso-surface mesh.
#include "lib/crystal/density_maps/density_maps.h"

#include <algorithm>
#include <cmath>

#include "lib/crystal/density_maps/cube_cases_table.h"
#include "lib/maths/strings/fortran_io.h"

namespace TELK_Density_Maps {

bool Err_Maps = false;
std::string Err_Maps_Mess;
std::array<Cube_Case_Type, 256> Cube_Cases{};

void Init_Err_Maps() {
  Err_Maps = false;
  Err_Maps_Mess.clear();
}

namespace {

void set_error(const std::string& m) {
  Err_Maps = true;
  Err_Maps_Mess = m.substr(0, 150);
}

constexpr std::array<int, 8> corner_weight = {1, 2, 4, 8, 16, 32, 64, 128};
// Corners joined by each edge (1-based), first the one at 0 of the varying axis.
constexpr std::array<std::array<int, 2>, 12> edge_corners = {
    {{1, 2}, {2, 3}, {4, 3}, {1, 4}, {5, 6}, {6, 7}, {8, 7}, {5, 8}, {1, 5}, {2, 6}, {4, 8}, {3, 7}}};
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

int fold(int index, bool upper) {
  if (upper && index <= 127) return 255 - index;
  if (!upper && index >= 128) return 255 - index;
  return index;
}

}  // namespace

int Wrap_Index(int i, int n) {
  if (n < 1) return 1;
  int r = (i - 1) % n;
  if (r < 0) r += n;
  return r + 1;
}

int Cube_Case_Index(const std::array<int, 8>& flags, bool upper) {
  int s = 0;
  for (int c = 0; c < 8; ++c) s += flags[c] * corner_weight[c];
  return fold(s, upper);
}

std::array<int, 8> Cube_Corner_Flags(int index) {
  std::array<int, 8> f{};
  int r = index;
  for (int c = 7; c >= 0; --c) {
    f[c] = r / corner_weight[c];
    r -= f[c] * corner_weight[c];
  }
  return f;
}

Vec3 Edge_Midpoint(int edge) {
  if (edge < 1 || edge > 12) return {0, 0, 0};
  return edge_midpoint[edge - 1];
}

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
  p[axis] = std::fabs(w - u) > 1.0e-5f ? (level - u) / (w - u) : 0.5f;
  return p;
}

float Linear_Interpolation(float t, float a, float b) { return (1.0f - t) * a + t * b; }

float Bilinear_Interpolation(float x, float y, float f00, float f01, float f10, float f11) {
  return ((f00 - f01 - f10 + f11) * x - (f00 - f01)) * y + (f00 + x * (f10 - f00));
}

float Trilinear_Interpolation(float x, float y, float z, const std::array<float, 8>& f) {
  float s = 0.0f;
  for (int c = 0; c < 8; ++c) {
    const int cx = (c >> 2) & 1, cy = (c >> 1) & 1, cz = c & 1;
    s += f[c] * (cx ? x : 1.0f - x) * (cy ? y : 1.0f - y) * (cz ? z : 1.0f - z);
  }
  return s;
}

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

struct Scan_Axis {
  int first, last, step, n;
  float spacing, edge;
};

Scan_Axis scan_axis(float lo, float hi, int n, int step) {
  const float d = 1.0f / static_cast<float>(n);
  return Scan_Axis{static_cast<int>(fortran_io::nint(lo / d)) - 1, static_cast<int>(fortran_io::nint(hi / d)) + 1, step,
                   n, d, static_cast<float>(step) * d};
}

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

}  // namespace

void Calculate_Mesh(const Density_Grid& Rho, const std::array<int, 3>& Ngrid, int Nlevels, std::span<const float> Levels,
                    std::string_view Mesh_Mode, std::vector<int>& Level_Counts, std::vector<Mesh_Point>& Mesh_Points,
                    const std::optional<std::array<float, 6>>& Box_Limits,
                    const std::optional<std::array<int, 3>>& Grid_Step) {
  Set_Cube_Cases();
  const std::array<int, 3> step = Grid_Step.value_or(std::array<int, 3>{1, 1, 1});
  if (Nlevels < 1) return;
  if (!mesh_input_ok(Rho, Ngrid, Nlevels, Levels, step)) return;
  const std::array<float, 6> box = Box_Limits.value_or(std::array<float, 6>{0, 1, 0, 1, 0, 1});
  std::array<Scan_Axis, 3> ax{};
  for (int a = 0; a < 3; ++a)
    ax[a] = scan_axis(std::min(box[2 * a], box[2 * a + 1]), std::max(box[2 * a], box[2 * a + 1]), Ngrid[a], step[a]);
  std::string mode(Mesh_Mode.substr(0, std::min<std::size_t>(2, Mesh_Mode.size())));
  mode.resize(2, ' ');
  const bool upper = mode == "TR" || mode == "tr";

  Level_Counts.assign(static_cast<std::size_t>(Nlevels), 0);
  Mesh_Points.clear();
  const int na = Ngrid[0], nb = Ngrid[1], nc = Ngrid[2];
  // Wrapped 0-based index of every scanned origin and of its far corner.
  auto wrapped = [](const Scan_Axis& s) {
    std::vector<std::array<int, 2>> w;
    for (int i = s.first; i <= s.last; i += s.step)
      w.push_back({Wrap_Index(i, s.n) - 1, Wrap_Index(i + s.step, s.n) - 1});
    return w;
  };
  const auto wi = wrapped(ax[0]), wj = wrapped(ax[1]), wk = wrapped(ax[2]);
  std::vector<unsigned char> above(static_cast<std::size_t>(na) * nb * nc);
  int ntr = 0;

  for (int l = 0; l < Nlevels; ++l) {
    const float level = Levels[l];
    for (int k = 0; k < nc; ++k)
      for (int j = 0; j < nb; ++j)
        for (int i = 0; i < na; ++i)
          above[i + static_cast<std::size_t>(na) * (j + static_cast<std::size_t>(nb) * k)] = Rho(i, j, k) >= level;
    auto at = [&](int i, int j, int k) {
      return static_cast<int>(above[i + static_cast<std::size_t>(na) * (j + static_cast<std::size_t>(nb) * k)]);
    };
    for (std::size_t a = 0; a < wi.size(); ++a) {
      const int i = ax[0].first + static_cast<int>(a) * ax[0].step;
      const auto [i0, i1] = wi[a];
      for (std::size_t b = 0; b < wj.size(); ++b) {
        const int j = ax[1].first + static_cast<int>(b) * ax[1].step;
        const auto [j0, j1] = wj[b];
        for (std::size_t c = 0; c < wk.size(); ++c) {
          const auto [k0, k1] = wk[c];
          const int index = at(i0, j0, k0) + 2 * at(i1, j0, k0) + 4 * at(i1, j1, k0) + 8 * at(i0, j1, k0) +
                            16 * at(i0, j0, k1) + 32 * at(i1, j0, k1) + 64 * at(i1, j1, k1) + 128 * at(i0, j1, k1);
          const Cube_Case_Type& row = Cube_Cases[fold(index, upper)];
          if (row.N_Groups == 0) continue;
          const int k = ax[2].first + static_cast<int>(c) * ax[2].step;
          const int s = Group_Size[row.Group_Type];
          for (int g = 0; g < row.N_Groups; ++g) {
            if (ntr + s > Max_Points) {
              set_error("The number of points (ntr+" + std::to_string(s) + ") is higher than Max_Points: 500000!");
              break;
            }
            for (int e = g * s; e < (g + 1) * s; ++e) {
              const Vec3& m = edge_midpoint[row.Edges[e] - 1];
              Mesh_Points.push_back({m[0] * ax[0].edge + static_cast<float>(i - 1) * ax[0].spacing,
                                     m[1] * ax[1].edge + static_cast<float>(j - 1) * ax[1].spacing,
                                     m[2] * ax[2].edge + static_cast<float>(k - 1) * ax[2].spacing,
                                     static_cast<float>(row.Group_Type)});
              ++Level_Counts[l];
              ++ntr;
            }
          }
        }
      }
    }
  }
}

}  // namespace TELK_Density_Maps
