// Peak positions, contours, statistics, sections, boxes and the peak search.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/crystal/density_maps/density_maps.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

namespace dm = TELK_Density_Maps;

namespace {

dm::Int_Grid gaussian_peak(int n, int I, int J, int K, float dx, float dy, float dz) {
  dm::Int_Grid g(n, n, n, 0);
  for (int di = -2; di <= 2; ++di)
    for (int dj = -2; dj <= 2; ++dj)
      for (int dk = -2; dk <= 2; ++dk) {
        const float r2 = (di - dx) * (di - dx) + (dj - dy) * (dj - dy) + (dk - dz) * (dk - dz);
        g(dm::Wrap_Index(I + di, n) - 1, dm::Wrap_Index(J + dj, n) - 1, dm::Wrap_Index(K + dk, n) - 1) =
            static_cast<int>(std::lround(1000.0 * std::exp(-r2 / 2.0)));
      }
  return g;
}

dm::Space_Group_Type group(const char* symbol) {
  dm::Space_Group_Type sg;
  TELK_Crystallographic_Symmetry::Set_SpaceGroup(symbol, sg);
  return sg;
}

dm::Cell_Type cell(float a, float b, float c, float beta = 90.0f) {
  dm::Cell_Type cl;
  TELK_Crystal_Metrics::Set_Crystal_Cell({a, b, c}, {90.0f, beta, 90.0f}, cl);
  return cl;
}

}  // namespace

TEST(RefinePeak, ShiftsAndWrap) {
  const auto g = gaussian_peak(20, 6, 7, 8, 0.3f, -0.2f, 0.0f);
  const auto p = dm::Refine_Peak_Position(g, 6, 7, 8);
  EXPECT_NEAR(p[0], (5 + 0.3f) / 20, 0.001f / 20);
  EXPECT_NEAR(p[1], (6 - 0.2f) / 20, 0.001f / 20);
  EXPECT_NEAR(p[2], 7.0f / 20, 0.001f / 20);
  // Equal values, or values at or below 0: the grid point itself.
  EXPECT_EQ(dm::Refine_Peak_Position(dm::Int_Grid(8, 8, 8, 5), 3, 3, 3), (dm::Vec3{0.25f, 0.25f, 0.25f}));
  EXPECT_EQ(dm::Refine_Peak_Position(dm::Int_Grid(8, 8, 8, -5), 3, 3, 3), (dm::Vec3{0.25f, 0.25f, 0.25f}));
  // A shift beyond one step is dropped.
  const auto far = gaussian_peak(20, 6, 7, 8, 1.2f, 0.0f, 0.0f);
  const auto q = dm::Refine_Peak_Position(far, 6, 7, 8);
  EXPECT_NEAR(q[0], 0.25f, 1e-6);
  EXPECT_NEAR(q[1], 0.3f, 1e-6);
  EXPECT_NEAR(q[2], 0.35f, 1e-6);
  // I = 1 takes its lower neighbour from I = na; -0.3 steps on 16 points.
  const auto edge = gaussian_peak(16, 1, 5, 5, -0.3f, 0.0f, 0.0f);
  EXPECT_NEAR(dm::Refine_Peak_Position(edge, 1, 5, 5)[0], 0.98125f, 1e-4);
}

TEST(Contours, CasesAndLimit) {
  const std::vector<float> v = {0, 0, 1, 1}, xy = {0, 1}, lev = {0.5f};
  int np = 0;
  std::vector<dm::Contour_Point> pts;
  dm::Calculate_Contours(v, 1, 2, 1, 2, xy, xy, lev, 1, np, pts);
  ASSERT_EQ(np, 4);
  EXPECT_EQ(pts[0], (dm::Contour_Point{0.5f, 0.5f, 1.0f}));
  EXPECT_EQ(pts[1], (dm::Contour_Point{1.0f, 0.5f, 1.0f}));
  EXPECT_EQ(pts[2], (dm::Contour_Point{0.5f, 0.5f, 1.0f}));
  EXPECT_EQ(pts[3], (dm::Contour_Point{0.0f, 0.5f, 1.0f}));
  // All four values on the level: one segment per side, m3 to m1.
  const std::vector<float> flat = {2, 2, 2, 2}, two = {2.0f};
  np = 0;
  dm::Calculate_Contours(flat, 1, 2, 1, 2, xy, xy, two, 1, np, pts);
  ASSERT_EQ(np, 8);
  EXPECT_EQ(pts[0], (dm::Contour_Point{1, 0, 1}));
  EXPECT_EQ(pts[1], (dm::Contour_Point{0, 0, 1}));
  np = dm::Max_Points - 1;
  dm::Calculate_Contours(v, 1, 2, 1, 2, xy, xy, lev, 1, np, pts);
  EXPECT_EQ(np, dm::Max_Points - 1);
  np = dm::Max_Points - 2;
  dm::Calculate_Contours(v, 1, 2, 1, 2, xy, xy, lev, 1, np, pts);
  EXPECT_EQ(np, dm::Max_Points);
  EXPECT_EQ(pts.size(), static_cast<std::size_t>(dm::Max_Points));
}

TEST(Statistics, SmallGridsAndSpread) {
  float mx = -1, mn = -1, mean = -1, sd = -1;
  dm::Density_Grid g(4, 1, 1);
  g.v = {1, 2, 3, 4};
  dm::Grid_Statistics(g, mx, mn, mean, sd);
  EXPECT_EQ(mx, 4.0f);
  EXPECT_EQ(mn, 1.0f);
  EXPECT_EQ(mean, 2.5f);
  EXPECT_NEAR(sd, 1.118034f, 1e-6);
  dm::Grid_Statistics(dm::Density_Grid(1, 1, 1, 7.0f), mx, mn, mean, sd);
  EXPECT_EQ(mean, 7.0f);
  EXPECT_EQ(sd, 0.0f);
  dm::Grid_Statistics(dm::Density_Grid(4, 0, 3), mx, mn, mean, sd);
  EXPECT_TRUE(dm::Err_Maps);
  EXPECT_EQ(dm::Err_Maps_Mess, "Some dimension on Rho is zero");
  EXPECT_EQ(mean, 7.0f);
  // A small spread on a large mean over millions of points.
  dm::Density_Grid big(128, 128, 128);
  for (std::size_t p = 0; p < big.v.size(); ++p) big.v[p] = 1000.0f + (p % 2 ? 0.04f : -0.04f);
  dm::Grid_Statistics(big, mx, mn, mean, sd);
  EXPECT_FALSE(dm::Err_Maps);
  EXPECT_NEAR(mean, 1000.0f, 1e-4);
  EXPECT_NEAR(sd, 0.04f, 2e-4);
  // A variance up to 1e-4 (spread below 0.01) reports no spread: 0.004 and
  // 0.0099 give 0, 0.0101 does not.
  for (const auto& [half, want] : {std::pair{0.004f, 0.0f}, {0.0099f, 0.0f}, {0.0101f, 0.0101f}}) {
    dm::Density_Grid g2(2, 1, 1);
    g2.v = {5.0f - half, 5.0f + half};
    dm::Grid_Statistics(g2, mx, mn, mean, sd);
    EXPECT_NEAR(sd, want, 2e-6) << half;
  }
}

TEST(Sections, LayersWindowsAndBoxes) {
  dm::Density_Grid g(4, 3, 2);
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 4; ++i) g(i, j, k) = static_cast<float>(100 * k + 10 * j + i);
  std::vector<float> s, s2;
  dm::Grid_Section(g, {4, 3, 2}, 1, 1, {0, 0, 1, 1}, 5, 4, s);
  for (int q = 0; q < 4; ++q)
    for (int p = 0; p < 5; ++p) EXPECT_NEAR(s[p + 5 * q], g(p % 4, q % 3, 0), 1e-3) << p << "," << q;
  dm::Grid_Section(g, {4, 3, 2}, 1, 3, {0, 0, 1, 1}, 5, 4, s2);
  EXPECT_EQ(s, s2);
  dm::Grid_Section(g, {4, 3, 2}, 1, 0, {0, 0, 1, 1}, 5, 4, s2);
  EXPECT_EQ(s, s2);
  // 0.75 to 1.25 along u wraps into 0 to 0.25.
  dm::Grid_Section(g, {4, 3, 2}, 1, 2, {0.75f, 0, 1.25f, 0}, 3, 2, s);
  EXPECT_NEAR(s[0], 103.0f, 1e-3);
  EXPECT_NEAR(s[1], 100.0f, 1e-3);
  EXPECT_NEAR(s[2], 101.0f, 1e-3);
  // Below the cell: -0.25 to 0.25 is 0.75 to 1.25.
  dm::Grid_Section(g, {4, 3, 2}, 1, 2, {-0.25f, 0, 0.25f, 0}, 3, 2, s2);
  for (int p = 0; p < 3; ++p) EXPECT_NEAR(s2[p], s[p], 1e-3) << p;
  dm::Grid_Section(g, {4, 3, 2}, 4, 1, {0, 0, 1, 1}, 3, 3, s);
  EXPECT_EQ(s, std::vector<float>(9, 0.0f));

  dm::Density_Grid r, r2;
  dm::Interpolate_Box_Grid(g, {4, 3, 2}, {0, 1, 0, 1, 0, 1}, r);
  EXPECT_EQ(r.na, 5);
  EXPECT_EQ(r(4, 3, 2), g(0, 0, 0));
  EXPECT_EQ(r(2, 1, 1), g(2, 1, 1));
  dm::Interpolate_Box_Grid(g, {4, 3, 2}, {0.5f, 1.5f, 0, 1, 0, 1}, r);
  EXPECT_NEAR(r(0, 1, 0), g(2, 1, 0), 1e-4);
  // Any whole-cell shift gives the same box, also beyond -1..2.
  dm::Interpolate_Box_Grid(g, {4, 3, 2}, {2.5f, 3.5f, -3, -2, 5, 4}, r2);
  for (std::size_t p = 0; p < r.v.size(); ++p) EXPECT_NEAR(r.v[p], r2.v[p], 2e-3) << p;
}

TEST(DistinctPeaks, SymmetryAndDistances) {
  const auto p1 = group("P 1"), pm1 = group("P -1");
  const auto cl = cell(10, 10, 10);
  dm::Peak_List_Type list(4, 5);
  int n = 0;
  dm::Add_Distinct_Peak({0.1f, 0.2f, 0.3f, 5.0f}, pm1, cl, n, list);
  dm::Add_Distinct_Peak({0.1f, 0.2f, 0.3f, 5.0f}, pm1, cl, n, list);
  dm::Add_Distinct_Peak({0.9f, 0.8f, 0.7f, 4.0f}, pm1, cl, n, list);
  EXPECT_EQ(n, 1);
  // A peak given below zero is listed by its image in the cell.
  dm::Peak_List_Type below(4, 1);
  int nb = 0;
  dm::Add_Distinct_Peak({-0.1f, 0.2f, 0.3f, 5.0f}, pm1, cl, nb, below);
  ASSERT_EQ(nb, 1);
  const std::array<float, 3> img{0.1f, 0.8f, 0.7f};  // -x, -y, -z brought into the cell
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(below.at(r, 0), img[r], 1e-5f) << r;
  // 0.25 A apart is the same peak, 0.26 A apart another.
  dm::Add_Distinct_Peak({0.125f, 0.2f, 0.3f, 3.0f}, p1, cl, n, list);
  EXPECT_EQ(n, 1);
  dm::Add_Distinct_Peak({0.126f, 0.2f, 0.3f, 3.0f}, p1, cl, n, list);
  EXPECT_EQ(n, 2);
  // Across the cell face: 0.999 is 0.02 A from 0.001.
  n = 0;
  dm::Add_Distinct_Peak({0.001f, 0.5f, 0.5f, 1.0f}, p1, cl, n, list);
  dm::Add_Distinct_Peak({0.999f, 0.5f, 0.5f, 1.0f}, p1, cl, n, list);
  EXPECT_EQ(n, 1);
  // A full list takes nothing more.
  dm::Peak_List_Type small(4, 1);
  n = 0;
  dm::Init_Err_Maps();
  dm::Add_Distinct_Peak({0.1f, 0.1f, 0.1f, 1.0f}, p1, cl, n, small);
  dm::Add_Distinct_Peak({0.5f, 0.5f, 0.5f, 1.0f}, p1, cl, n, small);
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(dm::Err_Maps);
}

TEST(PeakSearch, SmallGrids) {
  const auto p1 = group("P 1");
  const auto cl = cell(8, 8, 8);
  dm::Density_Grid g(8, 8, 8, 0.0f);
  g(2, 3, 4) = 1.0f;
  for (int d : {-1, 1}) {
    g(2 + d, 3, 4) = g(2, 3 + d, 4) = g(2, 3, 4 + d) = 0.5f;
    g(2 + d, 3 + d, 4) = g(2 + d, 3 - d, 4) = 0.5f;
    g(2 + d, 3, 4 + d) = g(2 + d, 3, 4 - d) = g(2, 3 + d, 4 + d) = g(2, 3 + d, 4 - d) = 0.5f;
  }
  dm::Peak_List_Type list(5, 4);
  int n = 4;
  dm::Search_Density_Peaks(g, p1, cl, n, list);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(list.at(0, 0), 2.0f / 8);
  EXPECT_EQ(list.at(1, 0), 3.0f / 8);
  EXPECT_EQ(list.at(2, 0), 4.0f / 8);
  EXPECT_EQ(list.at(3, 0), 1.0f);
  EXPECT_EQ(list.at(0, 1), 0.0f);
  // More wanted than the list holds: clamped to its columns.
  dm::Peak_List_Type one(4, 1);
  n = 50;
  dm::Search_Density_Peaks(g, p1, cl, n, one);
  EXPECT_EQ(n, 1);
  // A hole is found only with the minima flag, with its negative density.
  dm::Density_Grid h(8, 8, 8, 0.0f);
  h(5, 5, 5) = -2.0f;
  h(1, 1, 1) = 1.0f;
  n = 1;
  dm::Search_Density_Peaks(h, p1, cl, n, list, true);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(list.at(3, 0), -2.0f);
  n = 3;
  dm::Search_Density_Peaks(h, p1, cl, n, list);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(list.at(3, 0), 1.0f);
  // Constant and all-zero grids have no peaks.
  n = 3;
  dm::Search_Density_Peaks(dm::Density_Grid(8, 8, 8, 2.0f), p1, cl, n, list);
  EXPECT_EQ(n, 0);
  n = 3;
  dm::Search_Density_Peaks(dm::Density_Grid(8, 8, 8, 0.0f), p1, cl, n, list);
  EXPECT_EQ(n, 0);
}

// A plateau of two equal points along a: the lower index wins, across the
// boundary the one at na; two maxima of one band come in scan order.
TEST(PeakSearch, PlateausAndBands) {
  const auto p1 = group("P 1");
  const auto cl = cell(30, 30, 30);
  dm::Peak_List_Type list(4, 4);
  dm::Density_Grid g(10, 10, 10, 0.0f);
  g(3, 4, 4) = g(4, 4, 4) = 1.0f;
  int n = 4;
  dm::Search_Density_Peaks(g, p1, cl, n, list);
  ASSERT_EQ(n, 1);
  EXPECT_NEAR(list.at(0, 0), 0.3f, 0.05f);
  g = dm::Density_Grid(10, 10, 10, 0.0f);
  g(9, 4, 4) = g(0, 4, 4) = 1.0f;
  n = 4;
  dm::Search_Density_Peaks(g, p1, cl, n, list);
  ASSERT_EQ(n, 1);
  EXPECT_GT(list.at(0, 0), 0.85f);
  g = dm::Density_Grid(10, 10, 10, 0.0f);
  g(2, 2, 2) = 0.995f;
  g(7, 7, 7) = 1.0f;
  g(5, 5, 1) = 0.5f;
  n = 4;
  dm::Search_Density_Peaks(g, p1, cl, n, list);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(list.at(3, 0), 0.995f);
  EXPECT_EQ(list.at(3, 1), 1.0f);
  EXPECT_EQ(list.at(3, 2), 0.5f);
}
