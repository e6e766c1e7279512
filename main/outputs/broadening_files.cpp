/*
 * Samples the refined size or strain broadening of one phase over a one-degree grid of directions
 * and writes it as a text table, then as a closed surface in three diagram formats. Both writers
 * collect parameters with their deviations, turn a unit direction into reciprocal components, get
 * Gaussian and Lorentzian widths for it, and combine them into one value with a propagated sigma.
 * The grid walk writes the table and fills a Direction_Grid scaled to stay inside the unit sphere.
 * The diagram step relies on that scaling, so it runs after the table and is skipped when the
 * table fails.
 */
#include "main/outputs/broadening_files.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <ostream>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/io/structure_writers/structure_writers.h"
#include "lib/io/structure_writers/writers_detail.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/sg_settings.h"
#include "main/cycle/line_broadening.h"
#include "main/cycle/peak_shape_functions.h"
#include "platform/os.h"

namespace Final_Outputs {

namespace {

using fortran_io::write_F;
using fortran_io::write_I;
namespace CM = TELK_Crystal_Metrics;

constexpr int Solid_N = 61;
constexpr float Inv_Pi = 0.31830988f;  // 1/pi
constexpr float Inv_G = 1.0f / 2.1289341f;
constexpr float Eta_Factor = -0.15140873f;  // 1/pi - 1/2.1289341

// A phase parameter of the pattern with its deviation and name (blank when
// not refined).
struct Param {
  float v = 0.0f, s = 0.0f;
  std::string name = std::string(20, ' ');
};

// The two arrays are indexed differently: parameter 3 has its deviation in SVALX[3] but its name
// in NAMPAR[2]. A slot with code 0 keeps deviation 0 and a name of 20 blanks, and
// Write_Strain_File uses that blank name as its test for "not refined".
Param param(const Control_File_Model& m, int ph, int p, int slot) {
  const auto& sl = m.In_Pattern(ph, p).Slots;
  Param r;
  r.v = sl.Par(slot);
  const int k = sl.Num(slot);
  if (sl.Code(slot) != 0.0f && k >= 1) {
    const auto& a = m.Arrays;
    if (static_cast<std::size_t>(k) < a.SVALX.size()) r.s = a.SVALX[static_cast<std::size_t>(k)];
    if (static_cast<std::size_t>(k - 1) < a.NAMPAR.size()) r.name = text::fit(a.NAMPAR[static_cast<std::size_t>(k - 1)], 20);
  }
  return r;
}

CM::Cell_Type phase_cell(const Control_File_Model& m, int ph, int p) {
  const auto& c = m.In_Pattern(ph, p).Phase_Cell;
  // The Cartesian frame of the phase's own cell record: the one the size
  // and strain harmonics take their directions in.
  CM::Cell_Type cell;
  CM::Set_Crystal_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell, m.Phase(ph).Cell_Rec.Orth_Code);
  return cell;
}

// Cartesian to reciprocal components: GD times the Cartesian-to-crystal matrix.
CM::Mat3 cartesian_to_reciprocal(const CM::Cell_Type& cell) {
  CM::Mat3 M{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) M[i][j] += cell.GD[i][k] * cell.Orth_Cr_cel[k][j];
  return M;
}

std::string line_2(const std::string& a, const Param& x) {
  return a + write_F(x.v, 10, 6) + "   +/-" + write_F(x.s, 10, 6);
}

// A null xi leaves out the mixing line; the strain file passes one, the size file does not. M is
// printed as it multiplies the direction u, so a reader can recompute the h, k, l columns from the
// last three.
void header(std::ostream& o, const CM::Cell_Type& cell, const CM::Mat3& M, bool size, const Param& g, const Param& l,
            const Param* xi, const std::vector<Param>& P) {
  o << (size ? "  FILE containing size/correlation length (Angstroms) along any direction in space"
             : "  FILE containing strain along any direction in space")
    << "\n  " << std::string(size ? 80 : 51, '-') << "\n  \n => Unit cell parameters: \n";
  for (float v : cell.Cell_Len) o << write_F(v, 10, 4);
  for (float v : cell.Cell_Ang) o << write_F(v, 10, 4);
  o << '\n' << (size ? " => Size parameters:  \n" : " => Strain parameters:  \n");
  o << line_2(size ? "        Isotropic   Gaussian size parameter: " : "        Isotropic   Gaussian strain: ", g) << '\n';
  o << line_2(size ? "        Isotropic Lorentzian size parameter: " : "        Isotropic Lorentzian strain: ", l) << '\n';
  if (xi) o << line_2("    Anisotropic mixing parameter Xi: ", *xi) << '\n';
  o << (size ? "    Anisotropic size parameters  : \n" : "    Anisotropic strain parameters  : \n");
  for (std::size_t n = 0; n < P.size(); ++n)
    o << "             P(" << write_I(static_cast<int>(n + 1), 2) << ")  : " << write_F(P[n].v, 12, 6) << "   +/-"
      << write_F(P[n].s, 12, 6) << "    " << P[n].name << '\n';
  o << "\n    Matrix converting Cartesian to Reciprocal components : \n";
  for (const auto& row : M) {
    o << "     ";
    for (float v : row) o << write_F(v, 14, 6);
    o << '\n';
  }
  o << (size ? "\n  Theta     Phi    Size       Sigma      h       k       l             Hc       Kc       Lc\n"
             : "\n  Theta     Phi    Strain      Sigma     h       k       l            Hc       Kc       Lc\n")
    << ' ' << std::string(92, '-') << '\n';
}

// TCH width and mixing with their deviations; all 0 for a negligible line.
struct Tch {
  float H = 0.0f, eta = 0.0f, sH = 0.0f, seta = 0.0f;
};
// Deviations are propagated in quadrature from the partial derivatives, with the two widths taken
// as independent. Two vanishing widths return early with zeros, before the width and derivative
// routines are called; g_of then sees eta 0 and returns its nonzero Gaussian value, so callers can
// still divide by it.
Tch tch(float HG, float HL, float sHG, float sHL) {
  Tch t;
  if (std::fabs(HL) + std::fabs(HG) < 1e-6f) return t;
  Peak_Shapes::Tch_Fwhm_Eta(HG, HL, t.H, t.eta);
  float dHG = 0.0f, dHL = 0.0f, deG = 0.0f, deL = 0.0f;
  Peak_Shapes::Tch_Derivatives(HG, HL, t.H, dHG, dHL, deG, deL);
  t.sH = std::sqrt(dHG * sHG * dHG * sHG + dHL * sHL * dHL * sHL);
  t.seta = std::sqrt(deG * sHG * deG * sHG + deL * sHL * deL * sHL);
  return t;
}

// Linear in eta: 1/pi = 0.3183 at eta 1 and 0.4697 at eta 0. Eta_Factor is its slope, which is why
// both sigma formulas use that constant; change them together.
float g_of(float eta) { return eta * Inv_Pi + (1.0f - eta) * Inv_G; }

// One grid line and its direction.
void grid_line(std::ostream& o, int th, int phi, float v, float s, const std::array<float, 3>& h,
               const std::array<float, 3>& u) {
  o << write_F(static_cast<float>(th), 8, 2) << write_F(static_cast<float>(phi), 8, 2) << write_F(v, 10, 4)
    << write_F(s, 10, 4);
  for (float x : h) o << write_F(x, 8, 3);
  o << "      ";
  for (float x : u) o << write_F(x, 9, 5);
  o << '\n';
}

// Walks the direction grid: f(u, hkl) gives (value, sigma) as written.
template <class F>
bool write_grid_file(const std::string& path, const CM::Mat3& M, Direction_Grid& grid,
                     const std::function<void(std::ostream&)>& head, const F& f, std::string& why) {
  namespace MG = TELK_Math_General;
  // One cell per direction, 91 * 361 = 32851 in all. They hold the values as printed until the
  // scaling at the end.
  grid.assign(static_cast<std::size_t>(Grid_Theta * Grid_Phi), 0.0f);
  float top = 0.0f;
  const bool ok = platform::replace_file(
      path,
      [&](std::ostream& o) {
        head(o);
        for (int th = 0; th < Grid_Theta; ++th)
          for (int phi = 0; phi < Grid_Phi; ++phi) {
            const float st = MG::Sind_sp(static_cast<float>(th)), ct = MG::Cosd_sp(static_cast<float>(th));
            // Unit vector in the Cartesian frame with theta measured from z. At theta 0 the 361
            // phi values give the same direction, and the table repeats it so that the grid stays
            // rectangular.
            const std::array<float, 3> u{st * MG::Cosd_sp(static_cast<float>(phi)),
                                         st * MG::Sind_sp(static_cast<float>(phi)), ct};
            std::array<float, 3> h{};
            for (int i = 0; i < 3; ++i) h[i] = M[i][0] * u[0] + M[i][1] * u[1] + M[i][2] * u[2];
            const auto [v, s] = f(h);
            grid_line(o, th, phi, v, s, h, u);
            // Theta runs fastest in the array although phi runs fastest in the file: theta 5, phi
            // 2 lands at 5 + 91 * 2 = 187. The diagram looks values up with the same formula.
            grid[static_cast<std::size_t>(th + Grid_Theta * phi)] = v;
            top = std::max(top, v);
          }
        return static_cast<bool>(o);
      },
      &why);
  if (!ok) return false;
  // Scales the largest value to 1 / 1.05 = 0.952, which leaves a margin between the surface and
  // the faces of the diagram's cube. With a top of 200, a value of 105 becomes 0.5. A grid without
  // positive values is left as it is, which avoids dividing by 0.
  if (top > 0.0f)
    for (float& v : grid) v /= 1.05f * top;
  return true;
}

}  // namespace

std::string Broadening_Base_Name(const Control_File_Model& m, int phase, const std::string& kind,
                                 const std::string& suffix) {
  return text::rtrim(m.Job_Code) + (kind == "size" ? "_size_" : "_strain_") + std::to_string(phase) +
         text::rtrim(suffix);
}

bool Write_Size_File(const Control_File_Model& m, int ph, int p, float cap, const std::string& suffix,
                     std::string& why) {
  const auto& pat = m.Pattern(p);
  const CM::Cell_Type cell = phase_cell(m, ph, p);
  const CM::Mat3 M = cartesian_to_reciprocal(cell);
  const Param IG = param(m, ph, p, 34), Y = param(m, ph, p, pat.Uni == 0 ? 16 : 46);
  std::vector<Param> P;
  for (int n = 1; n <= 9; ++n) P.push_back(param(m, ph, p, 50 + n));
  // Reciprocal units: pi/360 over the wavelength of 2theta data, 0.5/Dtt1
  // (time of flight) or 0.5/StE1 (energy).
  float fa = 0.0f;
  if (pat.Uni == 0) {
    // A wavelength or Dtt1_Eff of 0 leaves fa at 0; beta is then 0 as well and the direction gets
    // the 99999 value further down.
    fa = pat.Lambda[0] != 0.0f ? 0.008726646f / pat.Lambda[0] : 0.0f;
  } else if (pat.Dtt1_Eff != 0.0f) {
    fa = 0.5f / pat.Dtt1_Eff;
  }
  const auto metric = Line_Broadening::Phase_Metric(m, ph, p);
  // State carried from one direction to the next: a negative F is replaced by the last one that
  // was not negative, or by 10 if there has been none. The output therefore depends on the order
  // in which the grid is walked.
  float last_F = 10.0f;
  const std::string base = Broadening_Base_Name(m, ph, "size", suffix);
  Direction_Grid grid;
  auto value = [&](const std::array<float, 3>& h) -> std::pair<float, float> {
    Line_Broadening::Derivs d{};
    float F = 0.0f;
    Line_Broadening::Size_Broadening(m, p, 0, 1, h[0], h[1], h[2], ph, F, 1.0f, metric, &d);
    if (F < 0.0f)
      F = last_F;
    else
      last_F = F;
    const float HL = F + Y.v, HG = std::sqrt(IG.v);
    // Derivative of the square root: a parameter of 0.04 with deviation 0.008 gives a width of 0.2
    // and a deviation of 0.004 / 0.2 = 0.02. A vanishing width gives deviation 0 instead of a
    // division by 0.
    const float sHG = HG > 1e-9f ? IG.s * 0.5f / HG : 0.0f;
    float s2 = Y.s * Y.s;
    for (int n = 0; n < 9; ++n) s2 += (d[n] * P[n].s) * (d[n] * P[n].s);
    const Tch t = tch(HG, HL, sHG, std::sqrt(s2));
    const float g = g_of(t.eta), beta = fa * t.H / g;
    float size = 99999.0f, sigma = 0.0f;
    // Below this limit the size would exceed 100000, so the direction keeps 99999 with sigma 0 and
    // the reciprocal is not taken.
    if (beta >= 1e-5f) {
      size = 1.0f / beta;
      // Partial derivatives of size = g / (fa * H) with respect to H and to eta; the minus sign of
      // the first is dropped because it is squared.
      const float a = g / (fa * t.H * t.H), b = Eta_Factor / (fa * t.H);
      sigma = std::sqrt(t.sH * t.sH * a * a + t.seta * t.seta * b * b);
    }
    // Applied last, so that the 99999 of a direction without broadening is limited too.
    if (cap > 0.0f && size > cap) size = sigma = cap;
    return {size, sigma};
  };
  auto head = [&](std::ostream& o) { header(o, cell, M, true, IG, Y, nullptr, P); };
  if (!write_grid_file(base + ".siz", M, grid, head, value, why)) return false;
  return Write_Broadening_Diagram(m, ph, grid, base, "size", why);
}

bool Write_Strain_File(const Control_File_Model& m, int ph, int p, const std::string& suffix, std::string& why) {
  const auto& pat = m.Pattern(p);
  const CM::Cell_Type cell = phase_cell(m, ph, p);
  const CM::Mat3 M = cartesian_to_reciprocal(cell);
  Param U, X;
  if (pat.Uni == 0) {
    U = param(m, ph, p, 3), X = param(m, ph, p, 15);
  } else {
    if (pat.Uni == 1) U = param(m, ph, p, 4);
    const Param g1 = param(m, ph, p, 47), ls = param(m, ph, p, 49);
    // The value is the sum of slots 47 and 49, while the name and the deviation come from slot 49
    // if that is refined and from slot 47 otherwise.
    X = ls.name != std::string(20, ' ') ? ls : g1;
    X.v = g1.v + ls.v;
  }
  const Param Z = param(m, ph, p, 33);
  std::vector<Param> P;
  for (int n = 1; n <= 15; ++n) P.push_back(param(m, ph, p, 17 + n));
  // With Uni other than 0 or 1 both factors are 0, so the strain column is 0 and the grid stays
  // unscaled.
  const float fG = pat.Uni == 0 ? 1.0f : pat.Uni == 1 ? 2.35482f : 0.0f;
  const float fs = pat.Uni == 0 ? 21.816616f : pat.Uni == 1 ? 1250.0f : 0.0f;
  const auto metric = Line_Broadening::Phase_Metric(m, ph, p);
  const std::string base = Broadening_Base_Name(m, ph, "strain", suffix);
  const float z = Z.v;
  Direction_Grid grid;
  auto value = [&](const std::array<float, 3>& h) -> std::pair<float, float> {
    Line_Broadening::Derivs d{};
    float D = 0.0f;
    Line_Broadening::STRAIN(m, p, 0, h[0], h[1], h[2], ph, D, 1.0f, metric, &d);
    float var = 0.0f;
    if (D > 0.0f) {
      for (int n = 0; n < 15; ++n) var += (d[n] * P[n].s) * (d[n] * P[n].s);
      // From here on var is the variance of sqrt(D), not of D: with D = 4 and a variance of 0.16
      // it becomes 0.25 * 0.16 / 4 = 0.01. The test on D avoids dividing by 0.
      var = 0.25f * var / D;
    }
    // Z splits sqrt(D) between the two widths: with D = 0.04 and z = 0.25 the Lorentzian part gets
    // 0.05, and 0.04 * 0.75 * 0.75 = 0.0225 goes under the Gaussian root.
    const float HL = X.v + z * std::sqrt(std::fabs(D));
    const float sHL = std::sqrt(std::fabs(D * Z.s * Z.s + X.s * X.s + z * z * var));
    const float HG = fG * std::sqrt(std::fabs(D * (1.0f - z) * (1.0f - z) + U.v));
    const float sHG = HG > 0.0f ? 0.5f * fG *
                                      std::sqrt(std::fabs((4.0f * Z.s * Z.s * D * D + (1.0f - z) * (1.0f - z) * var) *
                                                              (1.0f - z) * (1.0f - z) +
                                                          U.s * U.s)) /
                                      HG
                                : 0.0f;
    const Tch t = tch(HG, HL, sHG, sHL);
    const float g = g_of(t.eta);
    const float strain = fs * t.H / g;
    const float a = fs / g, b = Eta_Factor * fs * t.H / (g * g);
    return {strain, std::sqrt(a * a * t.sH * t.sH + b * b * t.seta * t.seta)};
  };
  auto head = [&](std::ostream& o) { header(o, cell, M, false, U, X, &Z, P); };
  if (!write_grid_file(base + ".str", M, grid, head, value, why)) return false;
  return Write_Broadening_Diagram(m, ph, grid, base, "strain", why);
}

bool Write_Broadening_Diagram(const Control_File_Model& m, int phase, const Direction_Grid& grid,
                              const std::string& base, const std::string& kind, std::string& why) {
  CM::Cell_Type cell;
  // The cell is a 5 Angstrom cube that serves as a frame for the solid, not the phase's own cell;
  // the single atom is a placeholder as well. The space group written below is that of the phase.
  CM::Set_Crystal_Cell({5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, cell, std::string("A"));
  TELK_Atoms::Atom_List_Type atoms;
  TELK_Atoms::Allocate_Atom_List(1, atoms);
  atoms.Atoms[0].Label = "Fedum";
  atoms.Atoms[0].Chem_Symbol = "Fe";
  atoms.Atoms[0].Sfac_Symbol = "Fe";
  std::string title = kind == "size" ? "Average-Size Diagram" : " Micro-Strain Diagram";
  title.resize(80, ' ');
  if (kind != "size") title[79] = '=';
  // The solid: 20 inside the surface, 0 outside; index j fastest.
  std::vector<float> solid(static_cast<std::size_t>(Solid_N * Solid_N * Solid_N), 0.0f);
  for (int l = 0; l < Solid_N; ++l)
    for (int k = 0; k < Solid_N; ++k)
      for (int j = 0; j < Solid_N; ++j) {
        // Maps indices 0..60 onto -1..1, so index 30 is the centre and index 45 is 0.5.
        const std::array<float, 3> x{2.0f * j / 60.0f - 1.0f, 2.0f * k / 60.0f - 1.0f, 2.0f * l / 60.0f - 1.0f};
        float r = 0.0f, th = 0.0f, phi = 0.0f;
        TELK_Math_3D::Get_Spheric_Coord_sp(x, r, th, phi, "D");
        // The grid stops at theta 90. A point at theta 120, phi 200 is read at theta 60, phi 380,
        // which the wrap below brings to 20.
        if (th > 90.0f) th = 180.0f - th, phi += 180.0f;  // the opposite direction
        if (phi < 0.0f) phi += 360.0f;
        if (phi > 360.0f) phi -= 360.0f;
        // Nearest whole degree. Phi has a column for 360 as well as for 0, so 359.7 rounds to a
        // valid index without wrapping; the clamp holds rounding inside the array.
        const int it = std::clamp(static_cast<int>(std::lround(th)), 0, Grid_Theta - 1);
        const int ip = std::clamp(static_cast<int>(std::lround(phi)), 0, Grid_Phi - 1);
        if (r <= grid[static_cast<std::size_t>(it + Grid_Theta * ip)])
          solid[static_cast<std::size_t>(j + Solid_N * (k + Solid_N * l))] = 20.0f;
      }
  const bool ok = platform::replace_file(
      base + ".bin",
      [&](std::ostream& os) {
        {
          // This sink is finished and destroyed before the cell, space group and atom writers use
          // the same stream, so that the title bytes come ahead of theirs.
          writers_detail::Byte_Sink out(os);
          out.text(title);
          out.text("04.06");
          if (!out.finish()) return false;
        }
        CM::Write_Bin_Crystal_Cell(cell, os);
        TELK_Crystallographic_Symmetry::Write_Bin_SpaceGroup(m.Phase(phase).SpG, os);
        TELK_Atoms::Write_Bin_Atom_List(atoms, os);
        writers_detail::Byte_Sink out(os);
        for (int i = 0; i < 4; ++i) out.text(std::string(150, ' '));
        for (int i = 0; i < 9; ++i) out.i32(0);
        out.i32(0);
        for (float v : {2.0f, 2.0f, 0.0f, 0.0f, 0.0f}) out.f32(v);
        out.i32(1);
        for (float v : {0.0f, 1.0f, 2.0f}) out.f32(v);
        out.i32(0);
        for (int i = 0; i < 3; ++i) out.i32(Solid_N);
        for (float v : {0.0f, 20.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}) out.f32(v);
        for (int i = 0; i < 3; ++i) out.f32(1.0f / 60.0f);
        out.f32(5.0f);
        out.f32(0.0f);
        // The map is written with l fastest, the reverse of the order in memory. The VTK and VESTA
        // writers below are handed the array in its memory order.
        for (int j = 0; j < Solid_N; ++j)
          for (int k = 0; k < Solid_N; ++k)
            for (int l = 0; l < Solid_N; ++l) out.f32(solid[static_cast<std::size_t>(j + Solid_N * (k + Solid_N * l))]);
        return out.finish();
      },
      &why);
  if (!ok) return false;
  namespace EX = TELK_Export;
  // The export routines report through a shared flag, cleared here so that an earlier failure is
  // not taken for one of this call. A VTK failure skips the VESTA grid; the .bin file is already
  // in place by then.
  EX::Err_Export = false;
  EX::Write_Grid_VTK(solid, {Solid_N, Solid_N, Solid_N}, cell, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, base);
  if (!EX::Err_Export) EX::Write_Grid_VESTA(solid, {Solid_N, Solid_N, Solid_N}, cell, m.Title, base, "G");
  if (EX::Err_Export) {
    why = EX::Err_Export_Mess;
    return false;
  }
  return true;
}

}  // namespace Final_Outputs
