// The atoms of the cell drawn on the section on view.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "viewers/density-viewer/tandimor_core.h"
#include "lib/maths/strings/text_helpers.h"

namespace Tandimor {

namespace {

// Leading blanks are skipped and case is ignored, so " pk12" counts as a peak, while a blank or
// one-character label does not. Any atom whose label starts with PK is hidden along with the
// peaks.
bool is_peak(const std::string& label) {
  const auto a = label.find_first_not_of(' ');
  return a != std::string::npos && a + 1 < label.size() && std::toupper(static_cast<unsigned char>(label[a])) == 'P' &&
         std::toupper(static_cast<unsigned char>(label[a + 1])) == 'K';
}

}  // namespace

// Each lattice copy of an atom is tested against a box in the section's own axes, and those inside
// are returned in atom order. Box and depth are in angstroms for a plane, otherwise in cell
// fractions, even when the plotted position is in angstroms.
std::vector<Section_Atom> Section_Atoms(const Map_State& M, const View_State& V, const TELK_Atoms::Atom_List_Type& atoms,
                                        bool show_peaks) {
  constexpr float Tol = 1e-4f;
  std::vector<Section_Atom> out;
  const auto ax = Section_Axes(V.View_Axis);
  const auto& g = V.Section_Grid;
  const bool oblique = M.Oblique_Section[static_cast<std::size_t>(V.View_Axis - 1)];
  // Box of positions (in the section's own axes) and the layer's position.
  std::array<float, 3> lo{}, hi{};
  float layer = 0.0f;
  std::array<int, 3> t0{-1, -1, -1}, t1{1, 1, 1};
  if (V.Plane_Mode) {
    lo = {V.Plane_Window[0], V.Plane_Window[2], V.Plane_Offset - 0.1f};
    hi = {V.Plane_Window[1], V.Plane_Window[3], V.Plane_Offset + 0.1f};
    layer = V.Plane_Offset;
  } else {
    const int L = V.Current_Layer[static_cast<std::size_t>(ax[2])];
    for (int k = 0; k < 2; ++k) {
      const int n = M.Grid_Divisions[static_cast<std::size_t>(ax[static_cast<std::size_t>(k)])];
      lo[static_cast<std::size_t>(k)] = g[static_cast<std::size_t>(k)][0];
      hi[static_cast<std::size_t>(k)] = g[static_cast<std::size_t>(k)][0] + static_cast<float>(n) * g[static_cast<std::size_t>(k)][1];
    }
    // Layers count from 1, so layer 1 lies at the grid origin.
    layer = g[2][0] + static_cast<float>(L - 1) * g[2][1];
    if (V.Adding_Layers) {
      // The limits may come reversed, hence min and max; colours still compare with the current
      // layer.
      lo[2] = std::min(V.Add_From, V.Add_To), hi[2] = std::max(V.Add_From, V.Add_To);
    } else {
      // One step either side of the layer: origin 0, step 0.02 and L = 5 give layer 0.08 and a
      // range of 0.06 to 0.10.
      lo[2] = g[2][0] + static_cast<float>(L - 2) * g[2][1];
      hi[2] = g[2][0] + static_cast<float>(L) * g[2][1];
    }
    for (int a = 0; a < 3; ++a) {
      // Translations are indexed by cell axis, not section axis. Limits 0 to 1 give -1 to 1.
      t0[static_cast<std::size_t>(a)] = static_cast<int>(std::lround(M.Map_Limits[static_cast<std::size_t>(2 * a)])) - 1;
      t1[static_cast<std::size_t>(a)] = static_cast<int>(std::lround(M.Map_Limits[static_cast<std::size_t>(2 * a + 1)]));
    }
  }
  // Only the upper bounds are widened here; the inside test takes Tol off the lower ones.
  for (auto& h : hi) h += Tol;
  const int n = std::min<int>(atoms.Natoms, static_cast<int>(atoms.Atoms.size()));
  for (int i = 0; i < n; ++i) {
    const auto& A = atoms.Atoms[static_cast<std::size_t>(i)];
    if (!show_peaks && is_peak(A.Label)) continue;
    // An atom on a cell face can appear more than once: x = 0 with limits 0 to 1 passes for tx = 0
    // and tx = 1.
    for (int tx = t0[0]; tx <= t1[0]; ++tx)
      for (int ty = t0[1]; ty <= t1[1]; ++ty)
        for (int tz = t0[2]; tz <= t1[2]; ++tz) {
          const std::array<float, 3> f{static_cast<float>(A.Coord[0]) + static_cast<float>(tx),
                                       static_cast<float>(A.Coord[1]) + static_cast<float>(ty),
                                       static_cast<float>(A.Coord[2]) + static_cast<float>(tz)};
          std::array<float, 3> p{};  // horizontal, vertical, depth axis
          if (V.Plane_Mode) {
            std::array<float, 3> c{};
            Frac_To_Cartesian(M, f[0], f[1], f[2], c[0], c[1], c[2]);
            p = Rotate_To_Plane(V, c);
          } else {
            for (int k = 0; k < 3; ++k) p[static_cast<std::size_t>(k)] = f[static_cast<std::size_t>(ax[static_cast<std::size_t>(k)])];
          }
          bool inside = true;
          for (int k = 0; k < 3; ++k)
            inside = inside && p[static_cast<std::size_t>(k)] >= lo[static_cast<std::size_t>(k)] - Tol &&
                     p[static_cast<std::size_t>(k)] <= hi[static_cast<std::size_t>(k)];
          if (!inside) continue;
          Section_Atom s;
          s.h = p[0], s.v = p[1];
          // This must follow the box test, which needs fractions. Depth in p[2] stays fractional.
          if (!V.Plane_Mode && oblique) {
            std::array<float, 3> c{};
            Frac_To_Cartesian(M, f[0], f[1], f[2], c[0], c[1], c[2]);
            s.h = c[static_cast<std::size_t>(ax[0])], s.v = c[static_cast<std::size_t>(ax[1])];
          }
          const float d = p[2] - layer;
          // With the layer at 0.08, a depth of 0.07 gives d = -0.01 and colour 128.
          s.colour = std::fabs(d) <= Tol ? 16 : d < 0.0f ? 128 : 192;
          s.label = text::strip(A.Label).substr(0, 20);
          out.push_back(s);
        }
  }
  return out;
}

}  // namespace Tandimor
