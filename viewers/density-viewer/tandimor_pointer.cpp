// The pointer read-out of the contour views and the drags of the 3-D views.
#include <algorithm>
#include <cmath>

#include "lib/maths/strings/fortran_io.h"
#include "viewers/density-viewer/tandimor_core.h"

namespace Tandimor {

using fortran_io::write_F;

// Turns a pointer position in plot units into fractional coordinates and the density there. On
// false the text keeps its old contents.
bool Pointer_Readout(const Map_State& M, const View_State& V, float u, float v, std::string& text) {
  constexpr float Tol = 1e-4f;
  std::array<float, 3> X{};
  float density = 0.0f;
  if (!V.Plane_Mode) {
    const auto ax = Section_Axes(V.View_Axis);
    const auto& g = V.Section_Grid;
    const int n = V.Current_Layer[static_cast<std::size_t>(ax[2])];
    float h = u, w = v;
    // On an oblique section u and v are Cartesian. The conversion back mixes all three axes, so
    // the depth of the layer has to be found before h and w can be.
    if (M.Oblique_Section[static_cast<std::size_t>(V.View_Axis - 1)]) {
      std::array<float, 3> f{}, c{};
      f[static_cast<std::size_t>(ax[2])] = static_cast<float>(n - 1) * g[2][1] + g[2][0];
      Frac_To_Cartesian(M, f[0], f[1], f[2], c[0], c[1], c[2]);
      const float depth = c[static_cast<std::size_t>(ax[2])];
      c[static_cast<std::size_t>(ax[0])] = u;
      c[static_cast<std::size_t>(ax[1])] = v;
      c[static_cast<std::size_t>(ax[2])] = depth;
      Cartesian_To_Frac(M, c[0], c[1], c[2], f[0], f[1], f[2]);
      h = f[static_cast<std::size_t>(ax[0])];
      w = f[static_cast<std::size_t>(ax[1])];
    }
    // The far edge is origin plus divisions times step, for example 0 + 40 x 0.025 = 1.
    const float hmax = g[0][0] + static_cast<float>(M.Grid_Divisions[static_cast<std::size_t>(ax[0])]) * g[0][1];
    const float vmax = g[1][0] + static_cast<float>(M.Grid_Divisions[static_cast<std::size_t>(ax[1])]) * g[1][1];
    // The test uses fractional units because an oblique plot window is a bounding box and can
    // reach beyond the section itself.
    if (h < g[0][0] - Tol || h > hmax + Tol || w < g[1][0] - Tol || w > vmax + Tol) return false;
    // Here u and v go in, not h and w: the section array is laid out in plot units.
    if (!Section_Value_At(M, V, u, v, density)) return false;
    // Layers count from 1, so layer 11 with a step of 0.025 from 0 lies at 0.25.
    const float c = static_cast<float>(n - 1) * M.Grid_Steps[static_cast<std::size_t>(ax[2])] +
                    M.Map_Limits[static_cast<std::size_t>(2 * ax[2])];
    X[static_cast<std::size_t>(ax[0])] = h;
    X[static_cast<std::size_t>(ax[1])] = w;
    X[static_cast<std::size_t>(ax[2])] = c;
  } else {
    const auto& p = V.Plane_Window;
    // Taking min and max lets the window limits come in either order.
    if (u < std::min(p[0], p[1]) - Tol || u > std::max(p[0], p[1]) + Tol || v < std::min(p[2], p[3]) - Tol ||
        v > std::max(p[2], p[3]) + Tol)
      return false;
    if (!Section_Value_At(M, V, u, v, density)) return false;
    const auto c = Rotate_From_Plane(V, {u, v, V.Plane_Offset});
    Cartesian_To_Frac(M, c[0], c[1], c[2], X[0], X[1], X[2]);
  }
  text = "X:" + write_F(X[0], 7, 3) + "   Y:" + write_F(X[1], 7, 3) + "   Z:" + write_F(X[2], 7, 3) +
         "   Density:" + write_F(density, 9, 3);
  text.resize(80, ' ');
  return true;
}

// Only the direction of the drag counts, not its length: each call turns by 1 degree and tilts by
// 0.75, with the tilt held between 0 and 45.
void Drag_Contour_View(std::array<float, 2>& angles, float dx, float dy, int button) {
  if (button != 1) return;
  angles[0] = std::fmod(angles[0] + (dx > 0.0f ? 1.0f : -1.0f), 360.0f);
  angles[1] = dy > 0.0f ? std::min(angles[1] + 0.75f, 45.0f) : std::max(angles[1] - 0.75f, 0.0f);
}

// Rotations are applied to the stored coordinates and so accumulate from call to call. A drag over
// the full window width turns by 45 degrees.
void Drag_Isosurface(Iso_State& I, Links_State& L, std::array<std::array<float, 3>, 3>& frame, float dx, float dy,
                     int button) {
  // A plot window of zero width turns as one of 1 A.
  const float wu = I.Plot_Window[1] - I.Plot_Window[0] > 0.0f ? I.Plot_Window[1] - I.Plot_Window[0] : 1.0f;
  const float wv = I.Plot_Window[3] - I.Plot_Window[2] > 0.0f ? I.Plot_Window[3] - I.Plot_Window[2] : 1.0f;
  const float ax = 45.0f * dx / wu, ay = 45.0f * dy / wv;
  // Links, mesh and frame must turn by the same angle or they would drift apart. The fourth mesh
  // value is not a coordinate and passes unchanged.
  auto turn_all = [&](auto rotate, float angle) {
    if (L.Links_File_Loaded)
      for (auto& c : L.Cart) c = rotate(c, angle);
    for (auto& p : I.Iso_Mesh) {
      const auto q = rotate(std::array<float, 3>{p[0], p[1], p[2]}, angle);
      p = {q[0], q[1], q[2], p[3]};
    }
    for (auto& e : frame) e = rotate(e, angle);
  };
  if (button == 1) {
    if (dx != 0.0f) turn_all(Rotate_About_Y, ax);
    if (dy != 0.0f) turn_all(Rotate_About_X, -ay);
  } else if (button == 3) {
    if (dx != 0.0f) turn_all(Rotate_About_Z, -ax);
    if (dy != 0.0f) {
      // Each call scales by 5 percent. The frame is left out, so it keeps its length and shows
      // orientation only. One step up and one down give 1.05 x 0.95 = 0.9975, not exactly 1.
      const float f = dy > 0.0f ? 1.05f : 0.95f;
      for (auto& p : I.Iso_Mesh) p = {p[0] * f, p[1] * f, p[2] * f, p[3]};
      if (L.Links_File_Loaded)
        for (auto& c : L.Cart) c = {c[0] * f, c[1] * f, c[2] * f};
    }
  }
}

}  // namespace Tandimor
