// Sections of the map: coordinate frames, oblique and plane sections, the
// value under the pointer, the ASCII table of a section, the limits command
// and the caption.  Indices found by a cell search always stay inside the map.
#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "platform/os.h"
#include "viewers/density-viewer/tandimor_core.h"

namespace Tandimor {

using fortran_io::write_F;
using fortran_io::write_I;

namespace {

// One tolerance serves fractions, lengths and components alike; on a 100 A axis a fraction of 1e-4
// is 0.01 A.
constexpr float Tol = 1e-4f;
constexpr float Deg = 3.14159265358979f / 180.0f;

// Removes rounding noise around zero. Without it a fraction of -0.00001 would wrap to 0.99999, the
// far end of the cell.
float snap(float v) { return std::fabs(v) <= Tol ? 0.0f : v; }

// Into the cell: 0 <= t < 1.
float into_cell(float t) {
  // The floor handles either sign: -0.25 becomes 9.75 and then 0.75, and 1.3 becomes 0.3.
  const float s = t + 10.0f;
  const float r = s - std::floor(s);
  // For a tiny negative s the subtraction can round to exactly 1, which cell_search does not
  // expect.
  return r >= 1.0f ? 0.0f : r;
}

// Cell c (1-based) holding t in [0, 1) on n intervals, its next node and the fraction.
void cell_search(float t, int n, int& c, int& next, float& f) {
  // An axis without intervals has a single node, and returning here avoids the division by n.
  if (n < 1) {
    c = next = 1;
    f = 0.0f;
    return;
  }
  const float step = 1.0f / static_cast<float>(n);
  c = 0;
  // The search starts one cell early, which absorbs rounding in t * n. With n = 4, t = 0.6 starts
  // at k = 2, fails there since 0.6 > 0.5, and ends with c = 3, f = 0.4. A t on a node may fall to
  // the cell below with f = 1, which interpolates to the same value.
  for (int k = std::max(1, static_cast<int>(std::floor(t * static_cast<float>(n)))); k <= n; ++k) {
    const float lo = static_cast<float>(k - 1) * step;
    if (std::fabs(lo - t) <= Tol || (lo < t && t <= lo + step)) {
      c = k;
      break;
    }
  }
  if (c == 0) c = n;  // rounding past the last node: the last cell
  // The map is periodic: the node after the last one is node 1 again.
  next = c < n ? c + 1 : 1;
  // A match by tolerance can lie slightly outside the cell, so the fraction is held within 0 and
  // 1.
  f = std::clamp((t - static_cast<float>(c - 1) * step) / step, 0.0f, 1.0f);
  if (f <= Tol) f = 0.0f;
}

// fa runs along the first index and fb along the second, so v10 is the neighbour on the first.
// Corners 0, 1, 2, 3 (v00, v10, v01, v11) with both fractions 0.5 give 1.5.
float bilinear(float v00, float v10, float v01, float v11, float fa, float fb) {
  return v00 + fb * (v01 - v00) + fa * ((v10 - v00) + fb * (v11 - v01 - (v10 - v00)));
}

// Mode 0 takes every value, 1 those from zero up, 2 the negative ones. Another mode would take
// nothing, which is why Set_Adding_Layers clamps it to 0..2.
bool keep(int mode, float v) { return mode == 0 || (mode == 1 && v >= 0.0f) || (mode == 2 && v < 0.0f); }

// Trailing blanks of s are dropped before joining; an s of blanks alone counts as empty.
std::string append(const std::string& s, const std::string& piece) {
  const auto p = s.find_last_not_of(' ');
  return (p == std::string::npos ? std::string() : s.substr(0, p + 1)) + piece;
}

}  // namespace

// Gives the zero-based map axes as horizontal, vertical and section axis. View axis 1 looks along
// Z, 2 along X, 3 along Y, and the cyclic order keeps the three right-handed. Other values fall
// back to 1 here, but callers that index by View_Axis - 1 still need 1 to 3.
std::array<int, 3> Section_Axes(int view_axis) {
  switch (view_axis) {
    case 2: return {1, 2, 0};
    case 3: return {2, 0, 1};
    default: return {0, 1, 2};
  }
}

// Stores origin and step for each role of Section_Axes, not for x, y, z. It must run again after a
// change of view axis or limits, since the section and table code reads these pairs.
void Set_Section_Grid(const Map_State& M, View_State& V) {
  const auto ax = Section_Axes(V.View_Axis);
  for (int r = 0; r < 3; ++r) {
    const int a = ax[static_cast<std::size_t>(r)];
    const float n = static_cast<float>(std::max(1, M.Grid_Divisions[static_cast<std::size_t>(a)]));
    // A step too small to use is replaced by that of a whole cell, 1 / n.
    const float step = M.Grid_Steps[static_cast<std::size_t>(a)] > Tol ? M.Grid_Steps[static_cast<std::size_t>(a)] : 1.0f / n;
    V.Section_Grid[static_cast<std::size_t>(r)] = {M.Map_Limits[static_cast<std::size_t>(2 * a)], step};
  }
}

// Matrix times column vector; components within Tol of zero come out as exactly zero.
void Frac_To_Cartesian(const Map_State& M, float x, float y, float z, float& X, float& Y, float& Z) {
  const auto& m = M.Cell.Cr_Orth_cel;
  const float a = x, b = y, c = z;
  X = snap(m[0][0] * a + m[0][1] * b + m[0][2] * c);
  Y = snap(m[1][0] * a + m[1][1] * b + m[1][2] * c);
  Z = snap(m[2][0] * a + m[2][1] * b + m[2][2] * c);
}

// The way back from Frac_To_Cartesian, with the inverse matrix. Here the snapping acts on
// fractions, so near the origin it spans a longer distance on a long axis.
void Cartesian_To_Frac(const Map_State& M, float X, float Y, float Z, float& x, float& y, float& z) {
  const auto& m = M.Cell.Orth_Cr_cel;
  const float a = X, b = Y, c = Z;
  x = snap(m[0][0] * a + m[0][1] * b + m[0][2] * c);
  y = snap(m[1][0] * a + m[1][1] * b + m[1][2] * c);
  z = snap(m[2][0] * a + m[2][1] * b + m[2][2] * c);
}

// Undoes the azimuth about Z, then the polar angle about Y. The normal with these angles lands on
// +Z, so all points of the plane share one third coordinate, the one kept as Plane_Offset.
std::array<float, 3> Rotate_To_Plane(const View_State& V, const std::array<float, 3>& v) {
  const float c1 = std::cos(V.Plane_Angles[0] * Deg), s1 = std::sin(V.Plane_Angles[0] * Deg);
  const float c2 = std::cos(V.Plane_Angles[1] * Deg), s2 = std::sin(V.Plane_Angles[1] * Deg);
  const float t = c2 * v[0] + s2 * v[1], y = -s2 * v[0] + c2 * v[1];
  return {c1 * t - s1 * v[2], y, s1 * t + c1 * v[2]};
}

// Inverse of Rotate_To_Plane: the polar angle is undone first, then the azimuth. With angles 90
// and 0 the point (0, 0, 1) goes to (1, 0, 0).
std::array<float, 3> Rotate_From_Plane(const View_State& V, const std::array<float, 3>& w) {
  const float c1 = std::cos(V.Plane_Angles[0] * Deg), s1 = std::sin(V.Plane_Angles[0] * Deg);
  const float c2 = std::cos(V.Plane_Angles[1] * Deg), s2 = std::sin(V.Plane_Angles[1] * Deg);
  const float t = c1 * w[0] + s1 * w[2], z = -s1 * w[0] + c1 * w[2];
  return {c2 * t - s2 * w[1], s2 * t + c2 * w[1], z};
}

// A positive angle turns against the right-hand rule, as in the two functions below: 90 degrees
// takes +Y to -Z.
std::array<float, 3> Rotate_About_X(const std::array<float, 3>& v, float t) {
  const float c = std::cos(t * Deg), s = std::sin(t * Deg);
  return {v[0], c * v[1] + s * v[2], -s * v[1] + c * v[2]};
}

// Same sense as about X: 90 degrees takes +X to +Z.
std::array<float, 3> Rotate_About_Y(const std::array<float, 3>& v, float t) {
  const float c = std::cos(t * Deg), s = std::sin(t * Deg);
  return {c * v[0] - s * v[2], v[1], s * v[0] + c * v[2]};
}

// Same sense again: 90 degrees takes +X to -Y.
std::array<float, 3> Rotate_About_Z(const std::array<float, 3>& v, float t) {
  const float c = std::cos(t * Deg), s = std::sin(t * Deg);
  return {c * v[0] + s * v[1], -s * v[0] + c * v[1], v[2]};
}

// Linear scale from 95 at b1 to 83 at b2: with bounds 0 and 12 a depth of 6 gives 89. Only the
// upper end is capped, so a depth beyond b2 falls below 83.
int Depth_Colour(float d, float b1, float b2) {
  if (std::fabs(b2 - b1) <= Tol) return 95;
  const float e = ((d - b1) * 83.0f - (d - b2) * 95.0f) / (b2 - b1);
  return static_cast<int>(std::trunc(std::min(e, 95.0f)));
}

// Sets the size and zeroes all sums. The array is stored row by row, with the column index running
// fastest; negative sizes make it empty.
void Clear_Section(View_State& V, int columns, int rows) {
  V.Section_Columns = std::max(columns, 0);
  V.Section_Rows = std::max(rows, 0);
  V.Section_Array.assign(static_cast<std::size_t>(V.Section_Columns) * static_cast<std::size_t>(V.Section_Rows), 0.0f);
}

// Adds one layer to Section_Array and does not start a new sum unless the size differs. Plot_Steps
// and Section_Grid must be set before, as Fill_Section does.
void Oblique_Layer(const Map_State& M, View_State& V, int L, int& columns, int& rows) {
  const auto ax = Section_Axes(V.View_Axis);
  const auto& n = M.Grid_Divisions;
  const int na = n[static_cast<std::size_t>(ax[0])], nb = n[static_cast<std::size_t>(ax[1])],
            ns = n[static_cast<std::size_t>(ax[2])];
  columns = 2 * na + 1;
  rows = 2 * nb + 1;
  if (V.Section_Columns != columns || V.Section_Rows != rows) Clear_Section(V, columns, rows);
  // Layer ns + 1 is the periodic image of layer 1: with ns = 40, 41 % 41 = 0 becomes 1, while 1 to
  // 40 stay as they are.
  int l = L % (ns + 1);
  if (l == 0) l = 1;
  // The position uses L, not the wrapped l, so the end layer is drawn at its own depth.
  const float w = V.Section_Grid[2][0] + static_cast<float>(L - 1) * V.Section_Grid[2][1];
  std::array<float, 3> f{}, c{};
  f[static_cast<std::size_t>(ax[0])] = V.Section_Grid[0][0];
  f[static_cast<std::size_t>(ax[1])] = V.Section_Grid[1][0];
  f[static_cast<std::size_t>(ax[2])] = w;
  Frac_To_Cartesian(M, f[0], f[1], f[2], c[0], c[1], c[2]);
  const float fixed = snap(c[static_cast<std::size_t>(ax[2])]);
  for (int j = 1; j <= rows; ++j)
    for (int i = 1; i <= columns; ++i) {
      c[static_cast<std::size_t>(ax[0])] = V.Plot_Steps[0] + static_cast<float>(i - 1) * V.Plot_Steps[1];
      c[static_cast<std::size_t>(ax[1])] = V.Plot_Steps[2] + static_cast<float>(j - 1) * V.Plot_Steps[3];
      c[static_cast<std::size_t>(ax[2])] = fixed;
      Cartesian_To_Frac(M, c[0], c[1], c[2], f[0], f[1], f[2]);
      // Only the two in-plane coordinates are searched. The layer index stays l, so the
      // interpolation is two-dimensional.
      const float a = into_cell(f[static_cast<std::size_t>(ax[0])]), b = into_cell(f[static_cast<std::size_t>(ax[1])]);
      int ia = 1, ja = 1, ib = 1, jb = 1;
      float fa = 0.0f, fb = 0.0f;
      cell_search(a, na, ia, ja, fa);
      cell_search(b, nb, ib, jb, fb);
      auto val = [&](int h, int v) {
        std::array<int, 3> idx{};
        idx[static_cast<std::size_t>(ax[0])] = h;
        idx[static_cast<std::size_t>(ax[1])] = v;
        idx[static_cast<std::size_t>(ax[2])] = l;
        return M.D(idx[0], idx[1], idx[2]);
      };
      const float value = bilinear(val(ia, ib), val(ja, ib), val(ia, jb), val(ja, jb), fa, fb);
      // The sign is tested on the interpolated value, not on the four nodes behind it.
      if (keep(V.Sum_Mode, value))
        V.Section_Array[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(columns) * static_cast<std::size_t>(j - 1)] += value;
    }
}

// Adds up to eleven parallel planes to a 50 x 50 array. Existing sums are kept when the size
// already fits, so the caller has to clear them.
void Plane_Section(const Map_State& M, View_State& V) {
  if (V.Section_Columns != 50 || V.Section_Rows != 50) Clear_Section(V, 50, 50);
  float d1 = V.Plane_Offset, d2 = V.Plane_Offset;
  if (V.Adding_Layers) {
    // Add_From and Add_To are distances below and above the plane; their signs do not matter.
    d1 = V.Plane_Offset - std::fabs(V.Add_From);
    d2 = V.Plane_Offset + std::fabs(V.Add_To);
  }
  const auto& w = V.Plane_Window;
  // Fifty points span 49 intervals, so the last one falls on the window edge: a width of 9.8 A
  // gives a step of 0.2 A.
  float du = std::fabs(w[1] - w[0]) / 49.0f, dv = std::fabs(w[3] - w[2]) / 49.0f, dd = std::fabs(d2 - d1) / 10.0f;
  if (du <= Tol) du = 1.0f;
  if (dv <= Tol) dv = 1.0f;
  if (dd <= Tol) dd = 1.0f;
  const auto& n = M.Grid_Divisions;
  for (int k = 0; k <= 10; ++k) {
    const float d = d1 + static_cast<float>(k) * dd;
    // A single plane has d1 = d2 and gets the substitute spacing 1, so this stops the loop after
    // the first pass.
    if (d > d2 + Tol) break;
    for (int j = 1; j <= 50; ++j)
      for (int i = 1; i <= 50; ++i) {
        const auto p = Rotate_From_Plane(V, {w[0] + static_cast<float>(i - 1) * du, w[2] + static_cast<float>(j - 1) * dv, d});
        std::array<float, 3> f{};
        Cartesian_To_Frac(M, p[0], p[1], p[2], f[0], f[1], f[2]);
        std::array<int, 3> c{}, nx{};
        std::array<float, 3> fr{};
        for (int a = 0; a < 3; ++a) {
          const float t = into_cell(snap(f[static_cast<std::size_t>(a)]));
          cell_search(t, n[static_cast<std::size_t>(a)], c[static_cast<std::size_t>(a)], nx[static_cast<std::size_t>(a)],
                      fr[static_cast<std::size_t>(a)]);
        }
        const float f1 = fr[0], f2 = fr[1], f3 = fr[2];
        // Interpolates along the third axis, then the second, then the first. The eight weights
        // add up to 1; in the middle of a cell each is 1/8.
        const float v =
            ((M.D(c[0], c[1], c[2]) * (1 - f3) + M.D(c[0], c[1], nx[2]) * f3) * (1 - f2) +
             (M.D(c[0], nx[1], c[2]) * (1 - f3) + M.D(c[0], nx[1], nx[2]) * f3) * f2) *
                (1 - f1) +
            ((M.D(nx[0], c[1], c[2]) * (1 - f3) + M.D(nx[0], c[1], nx[2]) * f3) * (1 - f2) +
             (M.D(nx[0], nx[1], c[2]) * (1 - f3) + M.D(nx[0], nx[1], nx[2]) * f3) * f2) *
                f1;
        V.Section_Array[static_cast<std::size_t>(i - 1) + 50u * static_cast<std::size_t>(j - 1)] += v;
      }
  }
}

// Reads the value from the filled Section_Array, not from the map, so with added layers it is
// their sum. The origins and steps chosen here must match those used to fill the array. On false
// the value is left alone.
bool Section_Value_At(const Map_State& M, const View_State& V, float u, float v, float& value) {
  const auto ax = Section_Axes(V.View_Axis);
  int cols = 0, rows = 0;
  float h0 = 0, hs = 0, v0 = 0, vs = 0;
  if (V.Plane_Mode) {
    const auto& w = V.Plane_Window;
    cols = rows = 50;
    h0 = w[0];
    v0 = w[2];
    // Same steps and same substitute for a flat window as in Plane_Section; a change in one needs
    // the other.
    hs = std::fabs(w[1] - w[0]) / 49.0f;
    vs = std::fabs(w[3] - w[2]) / 49.0f;
    if (hs <= Tol) hs = 1.0f;
    if (vs <= Tol) vs = 1.0f;
  } else if (M.Oblique_Section[static_cast<std::size_t>(V.View_Axis - 1)]) {
    cols = 2 * M.Grid_Divisions[static_cast<std::size_t>(ax[0])] + 1;
    rows = 2 * M.Grid_Divisions[static_cast<std::size_t>(ax[1])] + 1;
    h0 = V.Plot_Steps[0], hs = V.Plot_Steps[1], v0 = V.Plot_Steps[2], vs = V.Plot_Steps[3];
  } else {
    cols = M.Grid_Divisions[static_cast<std::size_t>(ax[0])] + 1;
    rows = M.Grid_Divisions[static_cast<std::size_t>(ax[1])] + 1;
    h0 = V.Section_Grid[0][0], hs = V.Section_Grid[0][1], v0 = V.Section_Grid[1][0], vs = V.Section_Grid[1][1];
  }
  // A size mismatch means the array belongs to another view and must not be read. The steps are
  // divisors below.
  if (cols < 2 || rows < 2 || hs <= 0.0f || vs <= 0.0f || V.Section_Columns != cols || V.Section_Rows != rows) return false;
  // Finds the first of the n - 1 cells that holds x, so that i + 1 and j + 1 stay inside the
  // array. A point on a shared node goes to the lower cell.
  auto find = [](float x, float origin, float step, int n, int& at) {
    for (int i = 1; i <= n - 1; ++i) {
      const float h = origin + static_cast<float>(i - 1) * step;
      if (std::fabs(x - h) <= Tol || (h <= x && x <= h + step)) {
        at = i;
        return true;
      }
    }
    return false;
  };
  int i = 0, j = 0;
  if (!find(u, h0, hs, cols, i) || !find(v, v0, vs, rows, j)) return false;
  auto S = [&](int c, int r) {
    return V.Section_Array[static_cast<std::size_t>(c - 1) + static_cast<std::size_t>(cols) * static_cast<std::size_t>(r - 1)];
  };
  // With origin 0 and step 0.025, u = 0.06 lies in cell 3 and gives 0.01 / 0.025 = 0.4. The clamp
  // covers points accepted by tolerance just outside.
  const float fu = std::clamp((u - (h0 + static_cast<float>(i - 1) * hs)) / hs, 0.0f, 1.0f);
  const float fv = std::clamp((v - (v0 + static_cast<float>(j - 1) * vs)) / vs, 0.0f, 1.0f);
  value = bilinear(S(i, j), S(i + 1, j), S(i, j + 1), S(i + 1, j + 1), fu, fv);
  return true;
}

// Tabulates the current layer of the limits map, not Section_Array, so added layers do not enter.
// The coordinates come from Section_Grid, which must fit the view axis.
std::string Ascii_Map_Text(const Map_State& M, const View_State& V) {
  std::ostringstream o;
  std::string title = M.Map_Title.substr(0, std::min<std::size_t>(80, M.Map_Title.size()));
  title.resize(80, ' ');
  o << title << "\nCELL ";
  for (float x : M.Cell.Cell_Len) o << write_F(x, 12, 5);
  for (float x : M.Cell.Cell_Ang) o << write_F(x, 12, 5);
  o << '\n';
  // Without a valid view axis only title and cell are returned.
  if (V.View_Axis < 1 || V.View_Axis > 3) return o.str();
  const auto ax = Section_Axes(V.View_Axis);
  const auto& n = M.Grid_Divisions;
  // Both ends of the range are nodes, so there is one layer more than divisions.
  const int layer = std::clamp(V.Current_Layer[static_cast<std::size_t>(ax[2])], 1, n[static_cast<std::size_t>(ax[2])] + 1);
  for (int p = 1; p <= n[static_cast<std::size_t>(ax[0])] + 1; ++p)
    for (int q = 1; q <= n[static_cast<std::size_t>(ax[1])] + 1; ++q) {
      std::array<int, 3> idx{};
      idx[static_cast<std::size_t>(ax[0])] = p;
      idx[static_cast<std::size_t>(ax[1])] = q;
      idx[static_cast<std::size_t>(ax[2])] = layer;
      o << write_F(V.Section_Grid[0][0] + static_cast<float>(p - 1) * V.Section_Grid[0][1], 10, 4)
        << write_F(V.Section_Grid[1][0] + static_cast<float>(q - 1) * V.Section_Grid[1][1], 10, 4) << "   "
        << write_F(M.L(idx[0], idx[1], idx[2]), 15, 3) << '\n';
    }
  return o.str();
}

// The text is complete before the file is replaced; message changes only on failure.
bool Write_Ascii_Map(const Map_State& M, const View_State& V, const std::string& file, std::string& message) {
  std::string err;
  if (platform::replace_file(file, Ascii_Map_Text(M, V), &err)) return true;
  message = "Opening the Ascii File: " + file + (err.empty() ? "" : " (" + err + ")");
  return false;
}

// Checks and orders the limits in a copy, so a refused set leaves M unchanged. The divisions stay
// the same, so a narrower range gets finer steps: 0 to 0.5 on 40 divisions gives 0.0125.
bool Apply_Map_Limits(Map_State& M, const std::array<float, 6>& limits, std::string& message) {
  std::array<float, 6> lim = limits;
  static const char* const names[3] = {"x", "y", "z"};
  for (int a = 0; a < 3; ++a) {
    float& lo = lim[static_cast<std::size_t>(2 * a)];
    float& hi = lim[static_cast<std::size_t>(2 * a + 1)];
    // Equal limits would give a step of zero.
    if (std::fabs(hi - lo) <= Tol) {
      message = std::string("The minimum and the maximum of ") + names[a] + " are equal: no map to show";
      return false;
    }
    if (lo > hi) std::swap(lo, hi);
  }
  M.Map_Limits = lim;
  for (int a = 0; a < 3; ++a)
    M.Grid_Steps[static_cast<std::size_t>(a)] =
        (lim[static_cast<std::size_t>(2 * a + 1)] - lim[static_cast<std::size_t>(2 * a)]) /
        static_cast<float>(std::max(1, M.Grid_Divisions[static_cast<std::size_t>(a)]));
  // Comes last, when the new limits and steps are both in place.
  Make_Limits_Map(M);
  return true;
}

// Always returns 100 characters, padded or cut. V is not const because Plane_D is stored on the
// way.
std::string Section_Caption(const Map_State& M, View_State& V) {
  std::string s;
  if (V.Plane_Mode) {
    if (V.Adding_Layers) {
      s = " ";
    } else {
      const auto& N = V.Plane_Normal;
      V.Plane_D = -(N[0] * V.Plane_Window[0] + N[1] * V.Plane_Window[2] + N[2] * V.Plane_Offset);
      // A negative number brings its own sign; the others need a "+ " to join the equation.
      auto coef = [](float c, int w) { return c < 0.0f ? write_F(c, w, 3) : "+ " + write_F(c, w, 3); };
      s = "Plane " + write_F(N[0], 10, 3);
      s = append(s, "X");
      s = append(s, coef(N[1], 10));
      s = append(s, "Y");
      s = append(s, coef(N[2], 10));
      s = append(s, "Z");
      s = append(s, coef(V.Plane_D, 12));
      s = append(s, " = 0");
    }
  } else if (V.View_Axis >= 1 && V.View_Axis <= 3) {
    // The order Z, X, Y follows the section axis that Section_Axes gives for view axes 1, 2 and 3.
    static const char* const add[3] = {" Add Layers Z ", " Add Layers X ", " Add Layers Y "};
    static const char* const label[3] = {" Layer Z: ", " Layer X: ", " Layer Y: "};
    static const char* const coord[3] = {" Z: ", " X: ", " Y: "};
    const int k = V.View_Axis - 1;
    if (V.Adding_Layers) {
      s = add[k] + std::string(10, ' ') + write_F(V.Add_From, 7, 4) + " <->" + write_F(V.Add_To, 7, 4);
    } else {
      const int a = Section_Axes(V.View_Axis)[2];
      const int n = V.Current_Layer[static_cast<std::size_t>(a)];
      const float x = static_cast<float>(n - 1) * M.Grid_Steps[static_cast<std::size_t>(a)] +
                      M.Map_Limits[static_cast<std::size_t>(2 * a)];
      // The total is divisions + 1, since the layers at both limits count.
      s = label[k] + write_I(n, 3) + "/" + write_I(M.Grid_Divisions[static_cast<std::size_t>(a)] + 1, 3) +
          std::string(10, ' ') + coord[k] + write_F(x, 7, 4);
    }
  }
  s.resize(100, ' ');
  return s;
}

}  // namespace Tandimor

namespace Tandimor {

int Layer_Of(float t, float step, int n) {
  if (step <= 0.0f) return 1;
  // The quotient is bounded as a double before the cast, because converting a value outside the
  // int range is undefined. A t of 0 rounds to 0 and is then raised to layer 1.
  const double l = std::clamp(std::round(static_cast<double>(t) / step), -1e9, 1e9);
  return std::clamp(static_cast<int>(l), 1, std::max(1, n));
}

// Rebuilds Section_Array for the current view by one of three ways: plane, oblique or straight
// section. Each clears the array first and then adds, because several layers may be summed.
// View_Axis must be 1 to 3, as it indexes Oblique_Section.
void Fill_Section(const Map_State& M, View_State& V) {
  Set_Section_Grid(M, V);
  if (V.Plane_Mode) {
    Clear_Section(V, 50, 50);
    Plane_Section(M, V);
    return;
  }
  const auto ax = Section_Axes(V.View_Axis);
  const auto& n = M.Grid_Divisions;
  const int na = n[static_cast<std::size_t>(ax[0])], nb = n[static_cast<std::size_t>(ax[1])],
            ns = n[static_cast<std::size_t>(ax[2])];
  const bool oblique = M.Oblique_Section[static_cast<std::size_t>(V.View_Axis - 1)];
  const float s0 = V.Section_Grid[2][0], ss = V.Section_Grid[2][1];
  std::vector<std::array<int, 2>> layers;
  if (V.Adding_Layers) {
    auto ranges = V.Layer_Ranges;
    // Without a list of ranges the two caption limits serve as the only range.
    if (ranges.empty()) ranges.push_back({V.Add_From, V.Add_To});
    for (const auto& r : ranges) layers.push_back({Layer_Of(r[0], ss, ns), Layer_Of(r[1], ss, ns)});
  } else {
    // A single layer becomes a range of one, so the loops below serve both cases.
    const int l = std::clamp(V.Current_Layer[static_cast<std::size_t>(ax[2])], 1, ns + 1);
    layers.push_back({l, l});
  }
  if (oblique) {
    // Plot window: the bounding box of the section's corners at the shown layer.
    const int L = layers.front()[0];
    const float h0 = V.Section_Grid[0][0], h1 = h0 + static_cast<float>(na) * V.Section_Grid[0][1];
    const float v0 = V.Section_Grid[1][0], v1 = v0 + static_cast<float>(nb) * V.Section_Grid[1][1];
    // The extremes start reversed, so the first corner replaces all four.
    float pmin = 1e30f, pmax = -1e30f, qmin = 1e30f, qmax = -1e30f;
    int corner = 0;
    // The corners are taken in order around the outline, so neighbours in Oblique_Corners share an
    // edge.
    for (const auto& [h, v] : {std::array<float, 2>{h0, v0}, {h0, v1}, {h1, v1}, {h1, v0}}) {
      std::array<float, 3> f{}, c{};
      f[static_cast<std::size_t>(ax[0])] = h;
      f[static_cast<std::size_t>(ax[1])] = v;
      f[static_cast<std::size_t>(ax[2])] = s0 + static_cast<float>(L - 1) * ss;
      Frac_To_Cartesian(M, f[0], f[1], f[2], c[0], c[1], c[2]);
      V.Oblique_Corners[static_cast<std::size_t>(corner++)] = {c[static_cast<std::size_t>(ax[0])],
                                                              c[static_cast<std::size_t>(ax[1])]};
      pmin = std::min(pmin, c[static_cast<std::size_t>(ax[0])]);
      pmax = std::max(pmax, c[static_cast<std::size_t>(ax[0])]);
      qmin = std::min(qmin, c[static_cast<std::size_t>(ax[1])]);
      qmax = std::max(qmax, c[static_cast<std::size_t>(ax[1])]);
    }
    // A flat box keeps a width of 1 A.
    if (pmax - pmin <= Tol) pmin -= 0.5f, pmax += 0.5f;
    if (qmax - qmin <= Tol) qmin -= 0.5f, qmax += 0.5f;
    // Twice the divisions as intervals matches the 2 * na + 1 columns of Oblique_Layer: 40
    // divisions give 81 points. All layers are sampled on this one window, taken from the first.
    V.Plot_Steps = {pmin, (pmax - pmin) / static_cast<float>(2 * na), qmin, (qmax - qmin) / static_cast<float>(2 * nb)};
    // With the size already right, Oblique_Layer does not clear between layers and the sum
    // survives.
    Clear_Section(V, 2 * na + 1, 2 * nb + 1);
    for (const auto& r : layers)
      for (int l = std::min(r[0], r[1]); l <= std::max(r[0], r[1]); ++l) {
        int c = 0, w = 0;
        Oblique_Layer(M, V, l, c, w);
      }
    return;
  }
  // Straight sections take the nodes of the limits map as they are, both ends included, without
  // interpolation.
  Clear_Section(V, na + 1, nb + 1);
  for (const auto& r : layers)
    for (int l = std::min(r[0], r[1]); l <= std::max(r[0], r[1]); ++l)
      for (int q = 1; q <= nb + 1; ++q)
        for (int p = 1; p <= na + 1; ++p) {
          std::array<int, 3> idx{};
          idx[static_cast<std::size_t>(ax[0])] = p;
          idx[static_cast<std::size_t>(ax[1])] = q;
          idx[static_cast<std::size_t>(ax[2])] = l;
          const float v = M.L(idx[0], idx[1], idx[2]);
          if (keep(V.Sum_Mode, v))
            V.Section_Array[static_cast<std::size_t>(p - 1) + static_cast<std::size_t>(na + 1) * static_cast<std::size_t>(q - 1)] += v;
        }
}

// Picks the range from the summed section, the user's levels or the whole map, in that order;
// User_Levels has no effect while layers are added. If the values searched are empty, lo stays
// above hi.
std::array<float, 2> Level_Range_Of(const Map_State& M, const View_State& V, const Level_Settings& L) {
  float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
  // With a sigma of zero the plain pair of limits is used instead of the sigma pair.
  const bool sigma = L.Use_Sigma && M.Map_Sigma != 0.0f;
  if (V.Adding_Layers) {
    for (float v : V.Section_Array) lo = std::min(lo, v), hi = std::max(hi, v);
  } else if (L.User_Levels) {
    lo = sigma ? L.Level_Range[2] : L.Level_Range[0];
    hi = sigma ? L.Level_Range[3] : L.Level_Range[1];
  } else {
    for (float v : M.Density_Map) lo = std::min(lo, v), hi = std::max(hi, v);
  }
  return {lo, hi};
}

// The levels divide the range evenly and leave out both ends: 0 to 10 with four levels gives 2, 4,
// 6 and 8.
std::vector<float> Contour_Levels(const Map_State& M, const View_State& V, const Level_Settings& L) {
  const auto [lo, hi] = Level_Range_Of(M, V, L);
  const int n = std::clamp(L.Level_Count, 1, 20);
  std::vector<float> levels;
  for (int k = 1; k <= n; ++k) levels.push_back(lo + (hi - lo) * static_cast<float>(k) / static_cast<float>(n + 1));
  return levels;
}

}  // namespace Tandimor

namespace Tandimor {

bool Plane_From_Points(const Map_State& M, View_State& V, std::array<std::string, 3>& points, float R,
                       std::string& message) {
  // The angles change only with an accepted plane: a plane still shown keeps its own.
  std::array<std::array<float, 3>, 3> f{}, c{};
  // A text that does not hold exactly three numbers leaves its point at the origin. Two such
  // points coincide and are refused by the length test below.
  for (int p = 0; p < 3; ++p) {
    std::array<float, 40> r{};
    std::array<int, 40> iv{};
    int n = 0;
    TELK_String_Utilities::GETNUM(points[static_cast<std::size_t>(p)], r, iv, n);
    if (n == 3 && !TELK_String_Utilities::Err_String) f[static_cast<std::size_t>(p)] = {r[0], r[1], r[2]};
    auto& q = c[static_cast<std::size_t>(p)];
    Frac_To_Cartesian(M, f[static_cast<std::size_t>(p)][0], f[static_cast<std::size_t>(p)][1],
                      f[static_cast<std::size_t>(p)][2], q[0], q[1], q[2]);
  }
  std::array<float, 3> u{}, w{};
  for (int a = 0; a < 3; ++a) {
    u[static_cast<std::size_t>(a)] = c[1][static_cast<std::size_t>(a)] - c[0][static_cast<std::size_t>(a)];
    w[static_cast<std::size_t>(a)] = c[2][static_cast<std::size_t>(a)] - c[0][static_cast<std::size_t>(a)];
  }
  // Cross product of two edges, kept unnormalised. Its length is twice the area of the triangle,
  // so points on a line or coincident give zero.
  const std::array<float, 3> n{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (len <= Tol) {
    message = "The points aren't defining a plane";
    return false;
  }
  // A normal along Z has no meaningful azimuth.
  if (std::fabs(n[0]) <= Tol && std::fabs(n[1]) <= Tol) {
    message = "For these points you don't need define a plane";
    return false;
  }
  V.Plane_Normal = n;
  // atan2 gives -180 to 180; the shift makes -90 into 270.
  const float azimuth = std::fmod(std::atan2(n[1], n[0]) / Deg + 360.0f, 360.0f);
  // Rounding can push the ratio just past 1, where acos would return NaN.
  const float polar = std::fmod(std::acos(std::clamp(n[2] / len, -1.0f, 1.0f)) / Deg + 360.0f, 360.0f);
  // Must be set before the loop below, since Rotate_To_Plane reads the angles from V.
  V.Plane_Angles = {polar, azimuth};
  std::array<std::array<float, 3>, 3> t{};
  for (int p = 0; p < 3; ++p) t[static_cast<std::size_t>(p)] = Rotate_To_Plane(V, c[static_cast<std::size_t>(p)]);
  // Centre of the box around the three points in plane coordinates, not their mean.
  const float cx = 0.5f * (std::min({t[0][0], t[1][0], t[2][0]}) + std::max({t[0][0], t[1][0], t[2][0]}));
  const float cy = 0.5f * (std::min({t[0][1], t[1][1], t[2][1]}) + std::max({t[0][1], t[1][1], t[2][1]}));
  // A radius below 1 A is kept; only a window of no width (which cannot be
  // drawn) takes 1 A.
  const float r = std::fabs(R) > 0.0f ? std::fabs(R) : 1.0f;
  V.Plane_Window = {cx - r, cx + r, cy - r, cy + r};
  // After the rotation the three points have the same third coordinate up to rounding, so one of
  // them is enough.
  V.Plane_Offset = t[2][2];
  V.Plane_Mode = true;
  for (int p = 0; p < 3; ++p) {
    std::string s;
    for (int a = 0; a < 3; ++a) {
      // The fractions are written back in a uniform form, so a text that could not be read returns
      // as zeros.
      std::string x = write_F(f[static_cast<std::size_t>(p)][static_cast<std::size_t>(a)], 12, 4);
      x = x.substr(x.find_first_not_of(' '));
      s += (a ? "   " : "") + x;
    }
    points[static_cast<std::size_t>(p)] = s.substr(0, 40);
  }
  return true;
}

}  // namespace Tandimor

namespace Tandimor {

// Splits an interval that crosses a cell edge into ranges within 0 to 1, while Add_From and Add_To
// keep the form shown in the caption.
bool Set_Adding_Layers(View_State& V, float a, float b, int sum_mode, std::string& message) {
  std::vector<std::array<float, 2>> ranges;
  float from = a, to = b;
  // Even a refusal switches adding on, with a range of 0 to 0 that Layer_Of turns into layer 1.
  auto refuse = [&](const char* why) {
    V.Adding_Layers = true;
    V.Layer_Ranges = {{0.0f, 0.0f}};
    V.Add_From = a;
    V.Add_To = b;
    V.Sum_Mode = std::clamp(sum_mode, 0, 2);
    message = why;
    return false;
  };
  if (a >= 0.0f && b >= 0.0f) {
    // When both lie beyond 1 the whole cells are dropped: 1.2 and 1.5 become 0.2 and 0.5.
    if (a > 1.0f && b > 1.0f) {
      a -= std::trunc(a);
      b -= std::trunc(b);
    }
    const float lo = std::min(a, b), hi = std::max(a, b);
    from = lo;
    to = hi;
    // An interval past the cell edge continues from 0: 0.8 to 1.2 becomes 0.8 to 1 and 0 to 0.2.
    if (hi > 1.0f)
      ranges = {{lo, 1.0f}, {0.0f, hi - std::trunc(hi)}};
    else
      ranges = {{lo, hi}};
  } else if (a < 0.0f && b < 0.0f) {
    // Both negative: one cell is added, so -0.3 and -0.1 become 0.7 and 0.9.
    from = a + 1.0f;
    to = b + 1.0f;
    ranges = {{std::min(from, to), std::max(from, to)}};
  } else {
    const float hi = std::max(a, b), lo = std::min(a, b);
    if (hi - lo > 2.0f) return refuse("Interval exceedes 2 units");
    if (hi > 1.0f) return refuse("Upper conditions exceedes the unit");
    // The negative part moves to the upper end of the cell: -0.2 to 0.3 becomes 0 to 0.3 and 0.8
    // to 1.
    ranges = {{0.0f, hi}, {lo + 1.0f, 1.0f}};
  }
  V.Adding_Layers = true;
  V.Layer_Ranges = ranges;
  V.Add_From = from;
  V.Add_To = to;
  V.Sum_Mode = std::clamp(sum_mode, 0, 2);
  return true;
}

}  // namespace Tandimor
