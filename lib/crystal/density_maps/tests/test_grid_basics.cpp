// Cube numbering, interpolation, the cube table and the iso-surface mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "lib/crystal/density_maps/density_maps.h"

namespace dm = TELK_Density_Maps;

namespace {

// Corners joined by each edge, 1-based.
const int edge_ends[12][2] = {{1, 2}, {2, 3}, {4, 3}, {1, 4}, {5, 6}, {6, 7},
                              {8, 7}, {5, 8}, {1, 5}, {2, 6}, {4, 8}, {3, 7}};

// Bit c - 1 of the index marks corner c, and an edge counts as crossed when exactly one of its two
// corners is marked. Index 1 marks corner 1 alone, so the result is edges 1, 4 and 9. The cube
// table is checked against this set, which is worked out from edge_ends and not from the table
// itself.
std::set<int> crossed_edges(int index) {
  std::set<int> s;
  for (int e = 0; e < 12; ++e) {
    const bool a = (index >> (edge_ends[e][0] - 1)) & 1, b = (index >> (edge_ends[e][1] - 1)) & 1;
    if (a != b) s.insert(e + 1);
  }
  return s;
}

}  // namespace

TEST(GridBasics, CaseIndexFlagsAndWrap) {
  const std::array<int, 8> zeros{}, ones = {1, 1, 1, 1, 1, 1, 1, 1}, first = {1, 0, 0, 0, 0, 0, 0, 0};
  // Uniform flags carry no crossing, so the second argument alone decides between 0 and 255,
  // whether the flags are all 0 or all 1. With mixed flags it picks the complement: corner 1 alone
  // gives 1 or 254.
  EXPECT_EQ(dm::Cube_Case_Index(zeros, false), 0);
  EXPECT_EQ(dm::Cube_Case_Index(zeros, true), 255);
  EXPECT_EQ(dm::Cube_Case_Index(ones, false), 0);
  EXPECT_EQ(dm::Cube_Case_Index(ones, true), 255);
  EXPECT_EQ(dm::Cube_Case_Index(first, false), 1);
  EXPECT_EQ(dm::Cube_Case_Index(first, true), 254);
  EXPECT_EQ(dm::Cube_Corner_Flags(255), ones);
  EXPECT_EQ(dm::Cube_Corner_Flags(5), (std::array<int, 8>{1, 0, 1, 0, 0, 0, 0, 0}));
  // The round trip stops at 127 because it cannot hold for the full range: index 255 unpacks to
  // all ones, which packs back to 0 when the second argument is false.
  for (int idx = 0; idx < 128; ++idx) EXPECT_EQ(dm::Cube_Case_Index(dm::Cube_Corner_Flags(idx), false), idx);
  // Indices are 1-based, so 0 wraps to n and n stays n; a plain modulo would give 0 for both.
  EXPECT_EQ(dm::Wrap_Index(-1, 8), 7);
  EXPECT_EQ(dm::Wrap_Index(0, 8), 8);
  EXPECT_EQ(dm::Wrap_Index(8, 8), 8);
  EXPECT_EQ(dm::Wrap_Index(9, 8), 1);
}

TEST(GridBasics, EdgePointsAndInterpolation) {
  std::array<float, 8> v{};
  // The crossing is measured from the edge's first corner. Level 0.5 between 0 and 2 lies at 0.25,
  // and with the values swapped at (2 - 0.5) / 2 = 0.75.
  v[0] = 0, v[1] = 2;
  EXPECT_EQ(dm::Edge_Crossing_Point(1, 0.5f, v), (dm::Vec3{0.25f, 0, 0}));
  v[0] = 2, v[1] = 0;
  EXPECT_EQ(dm::Edge_Crossing_Point(1, 0.5f, v), (dm::Vec3{0.75f, 0, 0}));
  // Two nearly equal end values would make the interpolation divide by almost nothing, so the
  // midpoint is expected instead, even though the level 0.5 lies outside both values.
  v[0] = 1, v[1] = 1.000001f;
  EXPECT_EQ(dm::Edge_Crossing_Point(1, 0.5f, v), (dm::Vec3{0.5f, 0, 0}));
  EXPECT_EQ(dm::Edge_Crossing_Point(13, 0.5f, v), (dm::Vec3{0, 0, 0}));
  v = {0, 0, 0, 0, 0, 1, 3, 0};  // edge 6 joins corners 6 and 7 at x = 1, z = 1
  EXPECT_EQ(dm::Edge_Crossing_Point(6, 2.0f, v), (dm::Vec3{1, 0.5f, 1}));
  EXPECT_EQ(dm::Edge_Midpoint(12), (dm::Vec3{1, 1, 0.5f}));
  EXPECT_EQ(dm::Edge_Midpoint(0), (dm::Vec3{0, 0, 0}));
  EXPECT_EQ(dm::Bilinear_Interpolation(0, 0, 1, 2, 3, 4), 1.0f);
  EXPECT_EQ(dm::Bilinear_Interpolation(1, 0, 1, 2, 3, 4), 3.0f);
  EXPECT_EQ(dm::Bilinear_Interpolation(0, 1, 1, 2, 3, 4), 2.0f);
  EXPECT_EQ(dm::Bilinear_Interpolation(1, 1, 1, 2, 3, 4), 4.0f);
  // The eight values run with the third coordinate fastest, so a corner (x, y, z) reads element 4x
  // + 2y + z: (0, 1, 1) gives f[3] = 4 and (1, 0, 0) gives f[4] = 5. This is not the cube corner
  // numbering used by edge_ends.
  const std::array<float, 8> f = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_FLOAT_EQ(dm::Trilinear_Interpolation(0, 1, 1, f), 4.0f);
  EXPECT_FLOAT_EQ(dm::Trilinear_Interpolation(1, 0, 0, f), 5.0f);
  EXPECT_FLOAT_EQ(dm::Trilinear_Interpolation(0.5f, 0.5f, 0.5f, f), 4.5f);
  EXPECT_FLOAT_EQ(dm::Linear_Interpolation(0.25f, 4, 8), 5.0f);
  const std::vector<float> h = {-1, 3}, c = {0, 4};
  EXPECT_FLOAT_EQ(dm::Zero_Crossing(0, 1, h, c), 1.0f);
}

// Every row lists exactly the edges between marked and unmarked corners;
// groups and types fit the halves; the fixed rows stand as given.
TEST(CubeCases, CoveringRuleAndFixedRows) {
  // The table has to be filled before Cube_Cases is read; both table tests make this call
  // themselves, so neither depends on the other having run.
  dm::Set_Cube_Cases();
  std::array<int, 7> types{};
  for (int r = 0; r < 256; ++r) {
    const auto& row = dm::Cube_Cases[r];
    const int s = dm::Group_Size[row.Group_Type];
    std::set<int> used;
    // Groups of one row may share edges, so the entries go into a set before the comparison. Row
    // 248 has three triangles, 3 4 12, 4 9 12 and 9 10 12: nine entries, but five different edges.
    for (int e = 0; e < row.N_Groups * s; ++e) used.insert(row.Edges[e]);
    for (int e = row.N_Groups * s; e < 12; ++e) EXPECT_EQ(row.Edges[e], 0) << r;
    EXPECT_EQ(used, crossed_edges(r)) << r;
    // Rows from 128 up hold plain triangles, with 255 exempt because it has no groups. The types
    // are therefore tallied for the lower 128 rows, and the seven expected counts add up to 128.
    if (r >= 128) {
      EXPECT_TRUE(row.Group_Type == 1 || r == 255) << r;
    } else {
      ++types[row.Group_Type];
    }
    EXPECT_EQ(row.N_Groups == 0, r == 0 || r == 255) << r;
  }
  EXPECT_EQ(types, (std::array<int, 7>{1, 45, 18, 45, 12, 4, 3}));
  auto edges = [](int r) {
    const auto& e = dm::Cube_Cases[r].Edges;
    return std::vector<int>(e.begin(), e.end());
  };
  EXPECT_EQ(edges(27), (std::vector<int>{2, 5, 10, 3, 8, 11, 3, 5, 0, 0, 0, 0}));
  EXPECT_EQ(edges(30), (std::vector<int>{5, 8, 9, 10, 11, 12, 1, 10, 11, 4, 0, 0}));
  EXPECT_EQ(edges(248), (std::vector<int>{3, 4, 12, 4, 9, 12, 9, 10, 12, 0, 0, 0}));
  // Index 105 marks corners 1, 4, 6 and 7. These form two separate pairs, 1-4 and 6-7, hence two
  // groups.
  EXPECT_EQ(dm::Cube_Cases[105].N_Groups, 2);
  EXPECT_EQ(dm::Cube_Cases[31].Group_Type, 6);
}

// The polygons of a row close on the cube faces: after the diagonals shared
// by two halves cancel, every side joins two edges of one face, and every
// edge point ends two sides.  (The fixed rows 27, 39, 78, 114 (hexagons)
// and 55 list their halves in an order of their own and are left out.)
TEST(CubeCases, PolygonsCloseOnFaces) {
  dm::Set_Cube_Cases();
  // An edge midpoint has 0.5 along its own direction and 0 or 1 on the other two axes, which name
  // the faces it lies on. Edges 1 (0.5, 0, 0) and 4 (0, 0.5, 0) share the face z = 0. Edges 1 and
  // 7 agree in 0.5 alone, which is why that value is excluded.
  auto share_face = [](int e1, int e2) {
    const auto m1 = dm::Edge_Midpoint(e1), m2 = dm::Edge_Midpoint(e2);
    for (int a = 0; a < 3; ++a)
      if (m1[a] != 0.5f && m1[a] == m2[a]) return true;
    return false;
  };
  for (int r = 1; r < 255; ++r) {
    const auto& row = dm::Cube_Cases[r];
    if (r == 27 || r == 39 || r == 55 || r == 78 || r == 114) continue;
    std::vector<std::vector<int>> pieces;
    for (int g = 0; g < row.N_Groups; ++g) {
      const int base = g * dm::Group_Size[row.Group_Type];
      // Offsets count from the start of the group. A group is a triangle, a quadrilateral, a
      // triangle then a quadrilateral (7 entries), or two triangles then a quadrilateral (10
      // entries), and each piece is a closed ring in the order listed.
      auto piece = [&](int from, int n) { pieces.emplace_back(&row.Edges[base + from], &row.Edges[base + from + n]); };
      switch (row.Group_Type) {
        case 1: piece(0, 3); break;
        case 2: piece(0, 4); break;
        case 3: case 6: piece(0, 3), piece(3, 4); break;
        default: piece(0, 3), piece(3, 3), piece(6, 4); break;
      }
    }
    std::map<std::pair<int, int>, int> sides;
    for (const auto& p : pieces)
      for (std::size_t q = 0; q < p.size(); ++q) {
        const int a = p[q], b = p[(q + 1) % p.size()];
        // The smaller edge number goes first, so a diagonal walked in opposite directions by two
        // pieces lands on one key and reaches the count 2 that marks it as internal.
        ++sides[{std::min(a, b), std::max(a, b)}];
      }
    std::map<int, int> ends;
    for (const auto& [side, n] : sides) {
      if (n == 2) continue;  // a diagonal between two halves
      EXPECT_EQ(n, 1) << r;
      EXPECT_TRUE(share_face(side.first, side.second)) << "row " << r << " side " << side.first << "-" << side.second;
      ++ends[side.first], ++ends[side.second];
    }
    for (const auto& [edge, n] : ends) EXPECT_EQ(n, 2) << "row " << r << " edge " << edge;
  }
}

namespace {

// i, j and k are 1-based, as in the mesh and peak routines, while the grid accessor is 0-based.
dm::Density_Grid single_point(int n, int i, int j, int k) {
  dm::Density_Grid g(n, n, n, 0.0f);
  g(i - 1, j - 1, k - 1) = 1.0f;
  return g;
}

// Returns the point count of the single level, or -1 if no count was written, so that an empty
// surface (0) and a call that gave up early stay distinct. It also checks that the list length
// agrees with the count.
int mesh_count(const dm::Density_Grid& g, const char* mode, std::optional<std::array<float, 6>> box = std::nullopt,
               std::optional<std::array<int, 3>> step = std::nullopt, float level = 0.5f) {
  std::vector<int> counts;
  std::vector<dm::Mesh_Point> pts;
  const std::vector<float> levels = {level};
  dm::Calculate_Mesh(g, {g.na, g.nb, g.nc}, 1, levels, mode, counts, pts, box, step);
  EXPECT_EQ(static_cast<int>(pts.size()), counts.empty() ? 0 : counts[0]);
  return counts.empty() ? -1 : counts[0];
}

}  // namespace

TEST(Mesh, SinglePointCases) {
  const auto g = single_point(4, 2, 2, 2);
  // One marked corner gives one triangle per cube. The eight cubes meeting at the point would make
  // 24 points, as in the zero-width box below; 81 is 27 triangles, so the default range also takes
  // in periodic images. The point at the origin touches more of them: 64 triangles, 192 points.
  for (const char* mode : {"TT", "TR", "tr", "Tr"}) EXPECT_EQ(mesh_count(g, mode), 81) << mode;
  EXPECT_EQ(mesh_count(single_point(4, 1, 1, 1), "TT"), 192);
  EXPECT_EQ(mesh_count(g, "TT", std::array<float, 6>{0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}), 24);
  EXPECT_EQ(mesh_count(g, "TT", std::array<float, 6>{1, 0, 1, 0, 1, 0}), 81);
  EXPECT_EQ(mesh_count(g, "TT", std::nullopt, std::nullopt, 1.0f), 81);  // equal counts as above
  EXPECT_EQ(mesh_count(g, "TT", std::nullopt, std::nullopt, 1.5f), 0);
  EXPECT_EQ(mesh_count(g, "TT", std::nullopt, std::nullopt, -1.0f), 0);

  std::vector<int> counts;
  std::vector<dm::Mesh_Point> pts;
  const std::vector<float> levels = {0.5f};
  dm::Calculate_Mesh(g, {4, 4, 4}, 1, levels, "TR", counts, pts);
  for (const auto& p : pts) EXPECT_EQ(p[3], 1.0f);
  // Step 2: corners two points apart, cube edges 2/n long.
  dm::Calculate_Mesh(single_point(4, 3, 3, 3), {4, 4, 4}, 1, levels, "TR", counts, pts, std::nullopt,
                     std::array<int, 3>{2, 2, 2});
  ASSERT_FALSE(pts.empty());
  for (const auto& p : pts)
    for (int a = 0; a < 3; ++a) {
      // With step 2 the edges run from 0.5 to 1, so level 0.5 crosses at 0.75, which is 3 grid
      // spacings. Points left from the step 1 call would sit at half spacings, such as 1.5, and
      // fail here, so this also shows that the list is replaced.
      const float q = p[a] * 4.0f;
      EXPECT_NEAR(q - std::floor(q), 0.0f, 1e-5) << "midpoints of 2-step edges lie on grid planes";
    }
  // Nlevels 0 leaves everything as it was.
  counts = {7};
  pts.assign(1, {9, 9, 9, 9});
  dm::Init_Err_Maps();
  dm::Calculate_Mesh(g, {4, 4, 4}, 0, levels, "TT", counts, pts);
  EXPECT_EQ(counts, std::vector<int>{7});
  EXPECT_EQ(pts.size(), 1u);
}

TEST(Mesh, CheckedInputAndFullList) {
  const auto g = single_point(4, 2, 2, 2);
  std::vector<int> counts = {3};
  std::vector<dm::Mesh_Point> pts;
  const std::vector<float> levels = {0.5f};
  // One size has a zero and the other exceeds the grid's 4 points. Both must be refused before the
  // outputs are touched, so the earlier count of 3 survives.
  for (auto bad : {std::array<int, 3>{0, 4, 4}, std::array<int, 3>{5, 4, 4}}) {
    dm::Init_Err_Maps();
    dm::Calculate_Mesh(g, bad, 1, levels, "TT", counts, pts);
    EXPECT_TRUE(dm::Err_Maps);
    EXPECT_EQ(counts, std::vector<int>{3});
  }
  dm::Init_Err_Maps();
  dm::Calculate_Mesh(g, {4, 4, 4}, 1, levels, "TT", counts, pts, std::nullopt, std::array<int, 3>{1, 0, 1});
  EXPECT_TRUE(dm::Err_Maps);

  // A checkerboard crosses every cube: far more than Max_Points points.
  dm::Density_Grid c(64, 64, 64);
  for (int k = 0; k < 64; ++k)
    for (int j = 0; j < 64; ++j)
      for (int i = 0; i < 64; ++i) c(i, j, k) = static_cast<float>((i + j + k) % 2);
  dm::Init_Err_Maps();
  dm::Calculate_Mesh(c, {64, 64, 64}, 1, levels, "TR", counts, pts);
  EXPECT_TRUE(dm::Err_Maps);
  EXPECT_EQ(dm::Err_Maps_Mess, "The number of points (ntr+3) is higher than Max_Points: 500000!");
  // The list stops at a whole triangle. With the limit of 500000 the three checks together leave
  // just one value, 499998, which is 166666 triangles.
  EXPECT_LE(counts[0], dm::Max_Points);
  EXPECT_GT(counts[0], dm::Max_Points - 3);
  EXPECT_EQ(counts[0] % 3, 0);
}
