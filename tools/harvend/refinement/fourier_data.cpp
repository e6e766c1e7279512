// Sine Fourier transform of a data table onto a transform grid, with the
// optional sphere damping window, and two small array helpers.
#include <algorithm>
#include <cmath>
#include <span>
#include <ostream>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"
#include "tools/harvend/model/pdf_model.h"

namespace Harvend {

// The old contents of out are replaced by a.size() rows of b.size() values: an a of 2 and a b of 3
// give 2 rows of 3, and an empty a gives no rows.
void Outer_Product(const std::vector<float>& a, const std::vector<float>& b, std::vector<std::vector<float>>& out) {
  out.assign(a.size(), std::vector<float>(b.size()));
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j) out[i][j] = a[i] * b[j];
}

// H is the full width at half maximum: at x = H/2 the exponent is -2.7725887/4 = -0.693, which
// halves the peak value 0.93943727/H. H is a divisor and must not be zero.
std::vector<float> Gauss_Values(const std::vector<float>& x, float H) {
  std::vector<float> g(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) g[i] = 0.93943727f / H * std::exp(-2.7725887f * x[i] * x[i] / (H * H));
  return g;
}

bool Sine_Transform_Data(Ft_Model& ft, const std::vector<std::array<float, 2>>& table, std::string& error, std::ostream* out) {
  const std::size_t n = table.size();
  if (n < 2) {
    error = "the table to transform needs at least two rows";
    return false;
  }
  const float xn = table[n - 1][0];
  if (xn == 0.0f) {
    error = "the last abscissa of the table to transform is 0";
    return false;
  }
  if (out) *out << " => Fourier transforming the data... please be patient!\n";
  const double t0 = platform::cpu_time();
  // One step, taken from the first two rows, weights the whole sum, so the table has to be evenly
  // spaced.
  const float dx = table[1][0] - table[0][0];
  // A cutoff below 0.1 is replaced in the model itself, so the caller finds the last abscissa
  // there afterwards.
  if (ft.Ft_Cut_On && ft.Ft_Cutoff < 0.1f) ft.Ft_Cutoff = xn;
  // A negative count becomes 0 and a count beyond the grid is cut to it; with np = 0 the result is
  // empty and the call still returns true.
  const std::size_t np = static_cast<std::size_t>(std::max(0, std::min(ft.Ft_Npts, static_cast<int>(ft.Ft_Grid.size()))));
  const float two_pi_xn = static_cast<float>(6.283185307179586 / static_cast<double>(xn));
  const float two_over_pi = static_cast<float>(2.0 / 3.141592653589793);
  std::vector<float> w(n);
  for (std::size_t i = 0; i < n; ++i) w[i] = table[i][0] * table[i][1] * dx;
  ft.Ft_Result.assign(np, 0.0f);
  for (std::size_t j = 0; j < np; ++j) {
    const float t = ft.Ft_Grid[j];
    // At t = Ft_Modif[2] the exponential is 1 and the bracket is 1 - Ft_Modif[0]. Ft_Modif[1]
    // divides the squared offset as it stands, without being squared itself.
    const float s = ft.Ft_Modif_On
                        ? two_pi_xn * (1.0f - ft.Ft_Modif[0] * std::exp(-2.7725887f * (t - ft.Ft_Modif[2]) * (t - ft.Ft_Modif[2]) / ft.Ft_Modif[1]))
                        : 0.0f;
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
      float d = 1.0f;
      if (ft.Ft_Modif_On) {
        const float a = table[i][0] * s;
        d = a == 0.0f ? 1.0f : 3.0f * (std::sin(a) - a * std::cos(a)) / (a * a * a);  // sphere transform, limit 1 at 0
      }
      sum += w[i] * std::sin(t * table[i][0]) * d;
    }
    ft.Ft_Result[j] = two_over_pi * sum;
  }
  if (out) *out << Cpu_Time_Line(" => CPU-time used to calculate FT: ", static_cast<float>(platform::cpu_time() - t0)) << '\n';
  return true;
}

void Add_Pair_Gaussians(const Ft_Model& ft, std::vector<float>& gcalc, const std::vector<std::vector<float>>& r0,
                        const std::vector<std::vector<float>>& H, const std::vector<float>& w,
                        const std::vector<std::vector<int>>& mult, const std::vector<int>& count, std::ostream* timing) {
  const double t0 = platform::cpu_time();
  const int np = std::min(ft.Ft_Npts, static_cast<int>(ft.Ft_Grid.size()));
  if (np < 1) return;
  // The Gaussians are added to what gcalc already holds; it is only lengthened with zeros, never
  // cleared or shortened.
  if (static_cast<int>(gcalc.size()) < np) gcalc.resize(static_cast<std::size_t>(np), 0.0f);
  const std::span<const float> grid(ft.Ft_Grid.data(), static_cast<std::size_t>(np));
  for (std::size_t q = 0; q < r0.size() && q < w.size() && q < count.size(); ++q) {
    // The shortest of the four lists bounds the pairs of this q, and a negative count means none.
    // H and mult need a row for each q that is reached.
    const std::size_t nd = std::min({static_cast<std::size_t>(std::max(0, count[q])), r0[q].size(), H[q].size(), mult[q].size()});
    for (std::size_t s = 0; s < nd; ++s) {
      const float r = r0[q][s], h = H[q][s], a = static_cast<float>(mult[q][s]) * w[q];
      if (!(h > 0.0f)) continue;  // a zero width has no Gaussian
      // Locate_R counts grid points from 1, hence the k - 1 below. Beyond 5 widths the exponent is
      // under -2.7725887 * 25 = -69, so the points left out would add nothing noticeable.
      const int k1 = std::max(1, TELK_Math_General::Locate_R(grid, np, r - 5.0f * h));
      const int k2 = std::min(np, TELK_Math_General::Locate_R(grid, np, r + 5.0f * h));
      for (int k = k1; k <= k2; ++k) {
        const float x = grid[static_cast<std::size_t>(k - 1)] - r;
        gcalc[static_cast<std::size_t>(k - 1)] += a * (0.93943727f / h) * std::exp(-2.7725887f * x * x / (h * h));
      }
    }
  }
  if (timing) {
    float factor = 1.0f;
    std::string unit;
    const float dt = static_cast<float>(platform::cpu_time() - t0);
    Time_Unit(dt, factor, unit);
    *timing << " => CPU-time used to calculate all gaussians:  " << dt * factor << " " << unit << '\n';
  }
}

}  // namespace Harvend
