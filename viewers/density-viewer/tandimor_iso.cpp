// The isosurface view: the mesh of a sigma level and its polygons by depth.
#include <algorithm>
#include <cmath>

#include "lib/crystal/density_maps/density_maps.h"
#include "viewers/density-viewer/tandimor_core.h"

namespace Tandimor {

namespace DM = TELK_Density_Maps;

// Meshes Density_Map at one sigma level, turns the points from fractional to Cartesian and moves
// them so that Mesh_Centre is the origin. It then sets Plot_Window around them unless a window is
// already given.
void Compute_Iso_Mesh(const Map_State& M, const Links_State& L, Iso_State& I, std::string& note,
                      const std::array<float, 6>* box) {
  I.Iso_Mesh.clear();
  const auto& n = M.Grid_Divisions;
  // The size test guards the copy into rho, whose extent comes from the same three divisions. On
  // this return the mesh is empty, while centre, window and note keep their earlier values.
  if (n[0] < 1 || n[1] < 1 || n[2] < 1 || M.Density_Map.size() != static_cast<std::size_t>(n[0]) * n[1] * n[2]) return;
  DM::Density_Grid rho(n[0], n[1], n[2], 0.0f);
  rho.v = M.Density_Map;
  // The level is counted in sigmas above the mean: level 2 with sigma 0.5 and mean 0.1 contours at
  // 1.1.
  const float level = I.Iso_Sigma_Level * M.Map_Sigma + M.Map_Mean;
  std::vector<int> counts;
  DM::Init_Err_Maps();
  std::optional<std::array<float, 6>> limits;
  if (box) limits = *box;
  DM::Calculate_Mesh(rho, n, 1, std::span<const float>(&level, 1), "TT", counts, I.Iso_Mesh, limits);
  // The clamp means the resize below can only shorten the mesh, never add blank points.
  const int npoints = counts.empty() ? 0 : std::clamp(counts[0], 0, static_cast<int>(I.Iso_Mesh.size()));
  I.Iso_Mesh.resize(static_cast<std::size_t>(npoints));
  if (DM::Err_Maps || npoints >= DM::Max_Points - 10)
    note = "The isosurface stops at " + std::to_string(npoints) + " points (at most " + std::to_string(DM::Max_Points) +
           "): raise the level or limit the box";
  // Only the first three values change; the fourth holds the group code that Iso_Polygons reads.
  for (auto& p : I.Iso_Mesh) Frac_To_Cartesian(M, p[0], p[1], p[2], p[0], p[1], p[2]);
  if (!L.Links_File_Loaded) {
    std::array<double, 3> sum{};
    for (const auto& p : I.Iso_Mesh)
      for (int a = 0; a < 3; ++a) sum[static_cast<std::size_t>(a)] += p[static_cast<std::size_t>(a)];
    for (int a = 0; a < 3; ++a)
      I.Mesh_Centre[static_cast<std::size_t>(a)] =
          I.Iso_Mesh.empty() ? 0.0f : static_cast<float>(sum[static_cast<std::size_t>(a)] / static_cast<double>(I.Iso_Mesh.size()));
  } else {
    // Atoms and mesh must share one origin to overlay, so the centre found by Centre_Links
    // replaces the mesh's own.
    I.Mesh_Centre = L.Mesh_Centre;
  }
  for (auto& p : I.Iso_Mesh)
    for (int a = 0; a < 3; ++a) p[static_cast<std::size_t>(a)] -= I.Mesh_Centre[static_cast<std::size_t>(a)];
  if (L.Links_File_Loaded) {
    I.Plot_Window = L.Plot_Window;
  } else if (!I.Iso_Window_Set) {
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!I.Iso_Mesh.empty()) {
      x0 = x1 = I.Iso_Mesh[0][0];
      y0 = y1 = I.Iso_Mesh[0][1];
    }
    for (const auto& p : I.Iso_Mesh) x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]), y0 = std::min(y0, p[1]), y1 = std::max(y1, p[1]);
    // The margin is a fifth of the width on each side: x from -5 to 5 gives a window from -7 to 7.
    const float mx = 0.2f * (x1 - x0), my = 0.2f * (y1 - y0);
    I.Plot_Window = {x0 - mx, x1 + mx, y0 - my, y1 + my};
    // A flat or empty mesh keeps a window of 1 A on each side of its middle.
    for (std::size_t a = 0; a < 4; a += 2)
      if (!(I.Plot_Window[a + 1] - I.Plot_Window[a] > 0.0f)) {
        const float c = 0.5f * (I.Plot_Window[a] + I.Plot_Window[a + 1]);
        I.Plot_Window[a] = c - 1.0f, I.Plot_Window[a + 1] = c + 1.0f;
      }
  }
}

// Cuts the mesh into polygons by walking its groups, whose first point carries a code from 1 to 6.
// Polygons come out in mesh order, not sorted by depth.
std::vector<Iso_Polygon> Iso_Polygons(const Iso_State& I) {
  std::vector<Iso_Polygon> out;
  const auto& m = I.Iso_Mesh;
  if (m.empty()) return out;
  float z0 = m[0][2], z1 = m[0][2];
  for (const auto& p : m) z0 = std::min(z0, p[2]), z1 = std::max(z1, p[2]);
  // Shapes of the groups of each code: sizes of the filled polygons, in order.
  static const std::vector<int> shapes[7] = {{}, {3}, {4}, {3, 4}, {3, 3, 4}, {3}, {3, 3}};
  std::size_t i = 0;
  while (i < m.size()) {
    const int code = static_cast<int>(std::lround(m[i][3]));
    // An unknown code or a group cut off by the end of the mesh moves on by one point, so reading
    // resumes at the next valid code.
    if (code < 1 || code > 6 || i + static_cast<std::size_t>(DM::Group_Size[static_cast<std::size_t>(code)]) > m.size()) {
      ++i;
      continue;
    }
    const int colour = Depth_Colour(m[i][2], z0, z1);
    // Code 3, for example, takes a triangle from points i to i+2 and a quadrilateral from i+3 to
    // i+6, both in the colour of point i.
    std::size_t at = i;
    for (int corners : shapes[code]) {
      Iso_Polygon p;
      p.corners = corners;
      p.colour = colour;
      for (int c = 0; c < corners; ++c) p.xy[static_cast<std::size_t>(c)] = {m[at + static_cast<std::size_t>(c)][0], m[at + static_cast<std::size_t>(c)][1]};
      out.push_back(p);
      at += static_cast<std::size_t>(corners);
    }
    // After the triangles one more point ends a line: i+3 for code 5, i+6 for code 6. Group_Size
    // must count that point, so it and shapes have to change together.
    if (code == 5 || code == 6) out.back().line_after = true, out.back().line_to = {m[at][0], m[at][1]};
    i += static_cast<std::size_t>(DM::Group_Size[static_cast<std::size_t>(code)]);
  }
  return out;
}

}  // namespace Tandimor
