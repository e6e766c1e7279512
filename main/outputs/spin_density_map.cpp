/*
 * Builds a density on a periodic grid from reflection coefficients and hands it to the VESTA
 * writer. Write_Spin_Density calls Spin_Density_Grid, which lists the reflections, chooses the
 * grid divisions, computes a coefficient for each reflection and lets Synthesise expand them by
 * symmetry and transform them. Spin_Density carries both the result and the failure: a non-empty
 * Error stops the output and becomes part of the returned message. The divisions must be set
 * before Synthesise is called, since it takes the grid size from them.
 */
#include "main/outputs/spin_density_map.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <new>

#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/io/structure_writers/structure_writers.h"
#include "lib/maths/fft/fft.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/kernels/multipolar_kernel.h"

namespace Spin_Density_Map {

namespace {

// 2^20 divisions, the largest axis accepted.
constexpr int max_size = 1 << 20;

// Divisions of an axis of length L: the step's count, enough for every index
// without folding, raised to a power of two of at least 8; 0 above 2^20.
int axis_size(float L, float step, int hmax) {
  // For L = 10 and step 0.2 this gives 50 divisions, raised to 64 below. If hmax is 40, 50 is too
  // few to hold indices -40 to 40 apart, so n becomes 81 and the axis gets 128.
  long n = static_cast<long>(L / step + 0.5f);
  if (n <= 2L * hmax) n = 2L * hmax + 1;
  // The loop also stops once p has passed max_size, so a very large n cannot make it double
  // without end.
  long p = 8;
  while (p < n && p <= max_size) p *= 2;
  return p > max_size ? 0 : static_cast<int>(p);
}

}  // namespace

void Synthesise(const std::vector<std::array<int, 3>>& h, const std::vector<std::complex<float>>& F,
                const std::vector<TELK_Crystallographic_Symmetry::Sym_Oper_Type>& ops, float V, Spin_Density& d) {
  // The product is formed in 64 bits because three long axes would overflow an int.
  const std::int64_t N0 = d.N[0], N1 = d.N[1], N2 = d.N[2], total = N0 * N1 * N2;
  std::vector<std::complex<float>> grid;
  try {
    grid.assign(static_cast<std::size_t>(total), {});
    d.Rho.assign(static_cast<std::size_t>(total), 0.0f);
  } catch (const std::bad_alloc&) {
    d.Rho.clear();
    d.Error = "the grid of " + std::to_string(total) + " points cannot be allocated";
    return;
  }
  // Wraps an index into its period, so negative ones land at the upper end: -1 on an axis of 8
  // becomes 7. The first index runs fastest, as in Rho.
  const auto at = [&](std::int64_t a, std::int64_t b, std::int64_t c) {
    return static_cast<std::size_t>(((a % N0 + N0) % N0) + N0 * (((b % N1 + N1) % N1) + N1 * ((c % N2 + N2) % N2)));
  };
  for (std::size_t j = 0; j < h.size(); ++j) {
    const auto& H = h[j];
    const std::complex<float> C = F[j] / V;
    for (const auto& op : ops) {
      std::array<std::int64_t, 3> hp{};
      for (int c = 0; c < 3; ++c)
        hp[static_cast<std::size_t>(c)] = H[0] * op.Rot[0][static_cast<std::size_t>(c)] + H[1] * op.Rot[1][static_cast<std::size_t>(c)] +
                                          H[2] * op.Rot[2][static_cast<std::size_t>(c)];
      // The translation part of the operator shifts the phase of the equivalent reflection; a
      // translation of one half along an axis with index 1 changes the sign.
      const double ph_t = -6.283185307179586 * (H[0] * op.Tr[0] + H[1] * op.Tr[1] + H[2] * op.Tr[2]);
      const std::complex<float> Co = C * std::complex<float>(static_cast<float>(std::cos(ph_t)), static_cast<float>(std::sin(ph_t)));
      // The coefficient is assigned, not added. Several operators can send a reflection to the
      // same index, and summing them would count it once per operator.
      grid[at(hp[0], hp[1], hp[2])] = Co;
      // The conjugate at the opposite index makes the density real, which is why only the real
      // part is kept after the transform.
      grid[at(-hp[0], -hp[1], -hp[2])] = std::conj(Co);
    }
  }
  int flag = 0;
  TELK_FFT::FFT_3D(grid.data(), {N0, N1, N2}, -1, flag);
  if (flag != 0) {
    d.Rho.clear();
    d.Error = "the Fourier transform of the grid failed";
    return;
  }
  for (std::size_t i = 0; i < grid.size(); ++i) d.Rho[i] = static_cast<float>(total) * grid[i].real();
}

// On failure the returned object has Error set and an empty Rho, so callers must test Error first.
Spin_Density Spin_Density_Grid(Control_File_Model& m, int pattern, int n) {
  Spin_Density d;
  auto& ph = m.Phase(n);
  const auto& cell = ph.Cell_Rec;
  std::vector<TELK_Reflections_Utilities::Reflection_Type> list(static_cast<std::size_t>(std::max(m.Dims.MaxREFLX, 1)));
  int nref = 0;
  TELK_Reflections_Utilities::Hkl_Uni_Reflection(cell, ph.SpG, true, 0.0f, 1.0f, "s", nref, list);
  // The count is limited to the size of the list, which bounds the loops below.
  d.Nref = nref = std::min(nref, static_cast<int>(list.size()));
  if (nref <= 0) return d.Error = "no reflection up to sin(theta)/lambda = 1", d;
  const Structure_Kernels::Multipolar_Phase mp = Structure_Kernels::Prepare_Multipolar_Phase(m, pattern, n);
  std::array<int, 3> hmax{};
  for (int j = 0; j < nref; ++j)
    for (int c = 0; c < 3; ++c) hmax[static_cast<std::size_t>(c)] = std::max(hmax[static_cast<std::size_t>(c)], std::abs(list[static_cast<std::size_t>(j)].H[static_cast<std::size_t>(c)]));
  // The default step of 0.2 holds unless the phase asks for divisions. Then the finest step
  // requested on any axis applies to all three: lengths 10 and 20 with 50 divisions each give 0.2
  // and 0.4, so 0.2 is used and the axes get at least 50 and 100.
  float step = 0.2f;
  const auto& g = ph.NN_Grid;
  if (g[0] + g[1] + g[2] != 0) {
    step = 1e30f;
    for (int c = 0; c < 3; ++c)
      if (g[static_cast<std::size_t>(c)] > 0) step = std::min(step, cell.Cell_Len[static_cast<std::size_t>(c)] / static_cast<float>(g[static_cast<std::size_t>(c)]));
  }
  for (int c = 0; c < 3; ++c) {
    // axis_size returns 0 for an axis that would be too long; going on would leave a grid with no
    // points.
    d.N[static_cast<std::size_t>(c)] = axis_size(cell.Cell_Len[static_cast<std::size_t>(c)], step, hmax[static_cast<std::size_t>(c)]);
    if (d.N[static_cast<std::size_t>(c)] == 0) return d.Error = "the grid would need more than 2^20 divisions on an axis", d;
  }
  std::vector<std::array<int, 3>> hs(static_cast<std::size_t>(nref));
  std::vector<std::complex<float>> F(static_cast<std::size_t>(nref));
  for (int j = 0; j < nref; ++j) {
    const auto& H = list[static_cast<std::size_t>(j)].H;
    const float s = list[static_cast<std::size_t>(j)].S;
    hs[static_cast<std::size_t>(j)] = {H[0], H[1], H[2]};
    // The coefficient takes the square of sin(theta)/lambda, while the list holds the plain value.
    F[static_cast<std::size_t>(j)] = Structure_Kernels::Spin_Density_Coefficient(
        mp, {static_cast<float>(H[0]), static_cast<float>(H[1]), static_cast<float>(H[2])}, s * s);
  }
  Synthesise(hs, F, ph.SpG.SymOp, cell.Cell_Vol, d);
  return d;
}

std::string Write_Spin_Density(Control_File_Model& m, int pattern, int n) {
  // Phase 1 has no number in its file name, so phase 2 gives CODE_dens2.
  const std::string stem = text::rtrim(m.Job_Code) + "_dens" + (n > 1 ? std::to_string(n) : "");
  const Spin_Density d = Spin_Density_Grid(m, pattern, n);
  if (!d.Error.empty()) return "The spin-density map of phase " + std::to_string(n) + " is not written: " + d.Error;
  // The error flag is shared by the export routines; without this reset an earlier failure would
  // be reported as one of this map.
  TELK_Export::Err_Export = false;
  TELK_Export::Write_Grid_VESTA(d.Rho, d.N, m.Phase(n).Cell_Rec,
                                "Spin Density Generated by Zandrovi", stem, "P");
  if (TELK_Export::Err_Export)
    return "The spin-density map of phase " + std::to_string(n) + " is not written: " + TELK_Export::Err_Export_Mess;
  return "Spin density of phase " + std::to_string(n) + " (10^-12 cm/A^3; divided by 0.269542: muB/A^3) in file " +
         stem + ".pgrid";
}

}  // namespace Spin_Density_Map
