// The average cell of the stacking and the Bragg positions of the average
// structure.
#include <cmath>
#include <cstdio>
#include <ostream>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "tools/stacking-faults/engine/engine.h"
#include "tools/stacking-faults/output/output.h"

namespace Strafex_Output {

namespace {
std::string F(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%12.5f", v);
  return b;
}
}  // namespace

// The model's average_cell is assigned only on success; after a failure it keeps its earlier
// values.
bool Compute_Average_Cell(Stacking_Model_Type& m, const Strafex_Engine::Engine& e, std::ostream& out) {
  const auto& L = m.Average_Stack;
  std::array<float, 3> v{};
  // Each neighbouring pair adds one stacking vector, so the list 1 2 1 sums R(1,2) and R(2,1).
  // Writing k + 1 < size avoids unsigned wrap-around on an empty list, which leaves the sum at
  // zero.
  for (std::size_t k = 0; k + 1 < L.size(); ++k) {
    const int i = L[k] - 1, j = L[k + 1] - 1;
    // Layer numbers count from 1 in the list and from 0 in R_ij; a pair naming a layer outside the
    // engine's range adds nothing.
    if (i < 0 || j < 0 || i >= e.n_layers || j >= e.n_layers) continue;
    for (int c = 0; c < 3; ++c) v[c] += static_cast<float>(e.R_ij[i][j][c]);
  }
  out << " => The average c vector is " << F(v[0]) << F(v[1]) << F(v[2]) << '\n';
  // The metric, G.v and the new c axis in single precision, each product
  // and sum rounded as it is formed.
  const double a = e.cell_a, b = e.cell_b, c = e.cell_c, g = e.cell_gamma;
  const float G11 = static_cast<float>(a * a), G22 = static_cast<float>(b * b), G33 = static_cast<float>(c * c),
              G12 = static_cast<float>(a * b * std::cos(g));
  // These are the dot products of the summed vector with a, b and c, so v.g is its squared length,
  // and g1 and g2 give the cosines of beta and alpha below. For v = (0,0,1) they leave cp = c and
  // two right angles.
  const float g1 = G11 * v[0] + G12 * v[1], g2 = G12 * v[0] + G22 * v[1], g3 = G33 * v[2];
  const float cp = std::sqrt(v[0] * g1 + v[1] * g2 + v[2] * g3);
  // Written as a negation so that a NaN length is refused as well as zero.
  if (!(cp > 0)) {
    out << " => ERROR: the stacking vectors of the average-cell list sum to zero: no average cell\n";
    return false;
  }
  const float r2d = 57.29577951308232f;
  auto acosd = [&](double x) { return std::acos(static_cast<float>(x)) * r2d; };
  const float alpha = acosd(g2 / (b * cp)), beta = acosd(g1 / (a * cp)), gamma = static_cast<float>(g * 57.29577951308232);
  m.average_cell = {static_cast<float>(a), static_cast<float>(b), cp, alpha, beta, gamma};
  return true;
}

Bragg_List Average_Bragg_List(Stacking_Model_Type& m, const Strafex_Engine::Engine& e, std::ostream& out) {
  namespace cm = TELK_Crystal_Metrics;
  namespace ru = TELK_Reflections_Utilities;
  namespace cs = TELK_Crystallographic_Symmetry;
  Bragg_List list;
  bool have_cell = m.Average_Cell_Given;
  if (m.Calc_Average_Cell) {
    out << " => Calculating average cell ... \n";
    // The result replaces the given-cell flag, so a failed calculation yields an empty list even
    // when a cell was supplied.
    have_cell = Compute_Average_Cell(m, e, out);
    if (have_cell) {
      const auto& c = m.average_cell;
      out << " => The average cell is:\n"
          << "    a=    " << F(c[0]) << "    b=   " << F(c[1]) << "   c=    " << F(c[2]) << '\n'
          << "    alpha=" << F(c[3]) << "    beta=" << F(c[4]) << "   gamma=" << F(c[5]) << '\n';
    }
  }
  if (!have_cell || !m.Average_Spg_Given) return list;
  cm::Cell_Type cell;
  const auto& c = m.average_cell;
  // Clears the error state first, so that the flag tested below speaks for this cell alone.
  cm::Init_Err_Crys();
  cm::Set_Crystal_Cell({static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])},
                       {static_cast<float>(c[3]), static_cast<float>(c[4]), static_cast<float>(c[5])}, cell);
  const cs::Space_Group_Type& sg = m.Average_Spg;
  if (cm::Crys_Err_Flag) {
    out << " => WARNING: no Bragg positions: " << cm::Crys_Err_Text << '\n';
    return list;
  }
  out << " => Writting Bragg positions ... \n";
  const double d2r = 3.14159265358979323846 / 180.0;
  const float half = (m.Th2_Max_Deg + 2.0f) / 2.0f;
  const float smax = static_cast<float>(std::sin(half * static_cast<float>(d2r)) / e.lambda);
  // The clamp keeps a negative estimate from turning into a huge unsigned vector size.
  const int nmax = std::max(0, ru::Get_MaxNumRef(smax, cell.Cell_Vol, std::nullopt, sg.General_Multip));
  std::vector<ru::Reflect_Type> r(static_cast<std::size_t>(nmax));
  int n = 0;
  ru::Init_Err_Refl();
  ru::Hkl_Uni_Reflect(cell, sg, true, 0.0f, smax, "s", n, r);
  for (int k = 0; k < n && k < nmax; ++k) {
    // Rounding could push the sine just above 1, where asin returns NaN. With S = 0.25 and lambda
    // = 1.54 the sine is 0.385 and 2theta about 45.29 before the zero shift.
    const double s = std::min(1.0, static_cast<double>(r[k].S) * e.lambda);
    list.two_theta.push_back(static_cast<float>(m.zero_shift + 2.0 * std::asin(s) / d2r));
    list.hkl.push_back(r[k].H);
  }
  return list;
}

}  // namespace Strafex_Output
