// TELK_Density_Maps: calculations on periodic three-dimensional density
// grids of one unit cell: cube numbering and interpolation, the iso-surface
// mesh, sub-grid peak positions, contour segments of a section, grid
// statistics, sections and boxes, and the symmetry-distinct peak search.
//
// Conventions of this header:
// - A grid is Grid3<T>: extents (na, nb, nc), i varying fastest.  Element
//   access g(i, j, k) is 0-based; routines whose arguments are grid indices
//   (Refine_Peak_Position) take them 1-based, as the callers store them.
//   Grid point (i, j, k) (1-based) lies at ((i-1)/na, (j-1)/nb, (k-1)/nc).
// - Corner, edge and level numbers, case indices and group types keep their
//   1-based values.
// - Fractional coordinates are reduced into [0, 1) by adding 10 and keeping
//   the fractional part; nint rounds halves away from zero.
// - Err_Maps / Err_Maps_Mess are the module's error state (message at most
//   150 characters); Init_Err_Maps clears them.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Density_Maps {

using TELK_Crystal_Metrics::Cell_Type;
using TELK_Crystallographic_Symmetry::Space_Group_Type;
using Vec3 = std::array<float, 3>;

constexpr int Max_Points = 500000;

template <class T>
struct Grid3 {
  int na = 0, nb = 0, nc = 0;
  std::vector<T> v;
  Grid3() = default;
  Grid3(int a, int b, int c, T value = T{})
      : na(a > 0 ? a : 0), nb(b > 0 ? b : 0), nc(c > 0 ? c : 0),
        v(static_cast<std::size_t>(na) * static_cast<std::size_t>(nb) * static_cast<std::size_t>(nc), value) {}
  std::size_t index(int i, int j, int k) const {
    return static_cast<std::size_t>(i) +
           static_cast<std::size_t>(na) * (static_cast<std::size_t>(j) + static_cast<std::size_t>(nb) * k);
  }
  T& operator()(int i, int j, int k) { return v[index(i, j, k)]; }
  const T& operator()(int i, int j, int k) const { return v[index(i, j, k)]; }
};
using Density_Grid = Grid3<float>;
using Int_Grid = Grid3<int>;

// ---- Error state -----------------------------------------------------------------
extern bool Err_Maps;
extern std::string Err_Maps_Mess;
void Init_Err_Maps();

// ---- Cube numbering and interpolation -------------------------------------------
// Periodic wrap of an integer index on n points into 1..n.
int Wrap_Index(int i, int n);
int Cube_Case_Index(const std::array<int, 8>& flags, bool upper);
std::array<int, 8> Cube_Corner_Flags(int index);
Vec3 Edge_Midpoint(int edge);
Vec3 Edge_Crossing_Point(int edge, float level, const std::array<float, 8>& values);
float Linear_Interpolation(float t, float a, float b);
float Bilinear_Interpolation(float x, float y, float f00, float f01, float f10, float f11);
// Corners in the order (0,0,0), (0,0,1), (0,1,0), (0,1,1), (1,0,0), ... (x, y, z).
float Trilinear_Interpolation(float x, float y, float z, const std::array<float, 8>& f);
// p1, p2 index h and c directly (0-based positions of the caller's lists).
float Zero_Crossing(int p1, int p2, std::span<const float> h, std::span<const float> c);

// ---- Iso-surface mesh ----------------------------------------------------------------
struct Cube_Case_Type {
  int N_Groups = 0;
  int Group_Type = 0;
  std::array<int, 12> Edges{};
};
// Rows indexed by the folded case index 0..255.
extern std::array<Cube_Case_Type, 256> Cube_Cases;
void Set_Cube_Cases();
// Points of a group of each type (index 1..6; 0 unused).
constexpr std::array<int, 7> Group_Size = {0, 3, 4, 7, 10, 4, 7};

using Mesh_Point = std::array<float, 4>;  // x, y, z, group type
// Mesh_Points is rewritten from its first point; it never holds more than
// Max_Points points.  Box_Limits (x1, x2, y1, y2, z1, z2), each pair in
// either order, defaults to the cell; Grid_Step defaults to (1, 1, 1).
void Calculate_Mesh(const Density_Grid& Rho, const std::array<int, 3>& Ngrid, int Nlevels, std::span<const float> Levels,
                    std::string_view Mesh_Mode, std::vector<int>& Level_Counts, std::vector<Mesh_Point>& Mesh_Points,
                    const std::optional<std::array<float, 6>>& Box_Limits = std::nullopt,
                    const std::optional<std::array<int, 3>>& Grid_Step = std::nullopt);

// ---- Sub-grid peak position ------------------------------------------------------------
Vec3 Refine_Peak_Position(const Int_Grid& Int_Rho, int I, int J, int K);

// ---- Contour segments ----------------------------------------------------------------------
// Section_Values(i, j) is Section_Values[(i - I_First) + (I_Last - I_First + 1) * (j - J_First)];
// X_Coords[i - I_First], Y_Coords[j - J_First].  Points are (x, y, level number).
using Contour_Point = std::array<float, 3>;
void Calculate_Contours(std::span<const float> Section_Values, int I_First, int I_Last, int J_First, int J_Last,
                        std::span<const float> X_Coords, std::span<const float> Y_Coords,
                        std::span<const float> Levels, int Nlevels, int& Npoints,
                        std::vector<Contour_Point>& Contour_Points);

// ---- Statistics --------------------------------------------------------------------------------
void Grid_Statistics(const Density_Grid& Rho, float& rho_max, float& rho_min, float& rho_mean, float& rho_sd);

// ---- Sections and boxes --------------------------------------------------------------------------
// Section(p, q) is Section[p + M1 * q] (0-based), resized to M1 x M2.
void Grid_Section(const Density_Grid& Rho, const std::array<int, 3>& Ngrid, int Code, int Layer,
                  const std::array<float, 4>& Window, int M1, int M2, std::vector<float>& Section);
// Result is (na+1) x (nb+1) x (nc+1).
void Interpolate_Box_Grid(const Density_Grid& Rho, const std::array<int, 3>& Ngrid,
                          const std::array<float, 6>& Box_Limits, Density_Grid& Result);

// ---- Peaks -----------------------------------------------------------------------------------------
// A peak list: one column per peak of at least four rows (x, y, z, density);
// the number of columns is its capacity.
using Peak = std::array<float, 4>;
struct Peak_List_Type {
  int Rows = 4;
  std::vector<float> v;  // column-major: element (r, c) at v[r + Rows * c]
  Peak_List_Type() = default;
  Peak_List_Type(int rows, int columns)
      : Rows(rows < 4 ? 4 : rows), v(static_cast<std::size_t>(Rows) * static_cast<std::size_t>(columns < 0 ? 0 : columns)) {}
  int Columns() const { return Rows > 0 ? static_cast<int>(v.size()) / Rows : 0; }
  float& at(int r, int c) { return v[static_cast<std::size_t>(r) + static_cast<std::size_t>(Rows) * c]; }
  float at(int r, int c) const { return v[static_cast<std::size_t>(r) + static_cast<std::size_t>(Rows) * c]; }
};
void Add_Distinct_Peak(const Peak& peak, const Space_Group_Type& Spg, const Cell_Type& Cell, int& npeaks,
                       Peak_List_Type& Peaks);
void Search_Density_Peaks(const Density_Grid& Rho, const Space_Group_Type& Spg, const Cell_Type& Cell, int& npeaks,
                          Peak_List_Type& Peaks, std::optional<bool> Minima = std::nullopt);

}  // namespace TELK_Density_Maps
