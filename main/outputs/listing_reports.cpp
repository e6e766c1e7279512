#include "main/outputs/listing_reports.h"

#include <cmath>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace Final_Outputs {

using fortran_io::append_G;
using fortran_io::append_I;

std::vector<std::string> Matrix_And_Correlation_Lines(const Refined_Parameters& p, int mat) {
  std::vector<std::string> out;
  const int n = p.N();
  if (n < 2 || mat == 0) return out;
  if (mat == 3) {
    out.push_back("");
    out.push_back(" ==> Inverse of the LSQ matrix and final list of shifts:");
    out.push_back("");
    // Fifty numbers a line; each row holds all n values, whatever n is.
    for (int k = 1; k <= n; k += 50) {
      std::string l = "    ";
      for (int j = k; j < k + 50 && j <= n; ++j) append_I(l, j, 11);
      out.push_back(l);
    }
    for (int k = 1; k <= n; ++k) {
      std::string l;
      append_I(l, k, 4);
      for (int j = 1; j <= n; ++j) append_G(l, p.C(k, j), 11, 3);
      append_G(l, p.Shifts[static_cast<std::size_t>(k - 1)], 14, 3);
      out.push_back(l);
    }
  }
  out.push_back(" => Parameters with Correlation greater that 50% ==>");
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j) {
      const double q = p.C(i, i) * p.C(j, j);
      double r = 100.0 * p.C(i, j) / std::sqrt(std::abs(q));
      if (q < 0.0) r = -r;
      if (!std::isfinite(r)) continue;  // a zero diagonal
      const double rounded = std::round(r);
      if (!(rounded > 50.0)) continue;
      std::string l = " -> Correlation of parameter: " + text::fit(p.Names[static_cast<std::size_t>(i - 1)], 20) +
                      "      with: " + text::fit(p.Names[static_cast<std::size_t>(j - 1)], 20) + "  -> ";
      append_I(l, static_cast<long long>(rounded), 4);
      out.push_back(l + "%");
    }
  return out;
}

std::vector<std::string> Final_Parameter_Lines(const Refined_Parameters& p) {
  const std::string rule = "     " + std::string(65, '-');
  std::vector<std::string> out = {"", rule, "      SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:",
                                  rule, ""};
  for (int k = 1; k <= p.N(); ++k) {
    std::string l = "      ->  Parameter number ";
    append_I(l, k, 4);
    l += " : " + text::fit(p.Names[static_cast<std::size_t>(k - 1)], 20);
    append_G(l, p.Values[static_cast<std::size_t>(k - 1)], 18, 8);
    l += "( +/-";
    append_G(l, p.Sigmas[static_cast<std::size_t>(k - 1)], 18, 8);
    out.push_back(l + " )");
  }
  return out;
}

}  // namespace Final_Outputs
