// Final reports of the least-squares fits and the Marquardt cycle table.
#include <algorithm>
#include <cmath>
#include <ostream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/optimization_lsq/lsq_detail.h"
#include "lib/refinement/optimization_lsq/optimization_lsq.h"

namespace TELK_Optimization_LSQ {

namespace fio = fortran_io;

namespace {

// Correl (the inverse of the normalised curvature matrix) into correlations
// in percent, leading n x n block, both triangles.
void correlations_in_percent(int n) {
  // Curvature_Matrix must be the one of the same fit. The upper triangle is computed and mirrored,
  // so the results do not depend on what the lower one held.
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      Correl(i, j) /= std::sqrt(Curvature_Matrix(i, i) * Curvature_Matrix(j, j));
      Correl(j, i) = Correl(i, j);
    }
  for (int i = 0; i < n; ++i) {
    // Taken before the inner loop, whose first step turns this diagonal element into 100. The
    // later diagonals are still unchanged when row i uses them. Diagonals 4 and 9 with 3 between
    // them give 100 * 3 / (2 * 3) = 50.
    const float s = std::sqrt(Correl(i, i));
    for (int j = i; j < n; ++j) {
      Correl(i, j) = 100.0f * Correl(i, j) / (s * std::sqrt(Correl(j, j)));
      Correl(j, i) = Correl(i, j);
    }
  }
}

// Expects Correl in percent already, since Corrmax is a percentage; the callers convert it first.
// name_of maps an index of the free parameters to the name to print.
template <class Name>
void report_body(std::ostream& out, const LSQ_Conditions_Type& c, int n, Name&& name_of) {
  out << "\n => Correlation Matrix: \n\n";
  int count = 0;
  // Visits the pairs above the diagonal, so a pair is listed once and a parameter is not paired
  // with itself.
  for (int i = 0; i < n - 1; ++i)
    for (int j = i + 1; j < n; ++j) {
      const float r = Correl(i, j);
      // The negated comparison also skips values that are not numbers.
      if (!(r > static_cast<float>(c.Corrmax))) continue;
      ++count;
      // The cap keeps rounding, or a poorly conditioned matrix, from printing more than 100
      // percent.
      out << "    Correlation:" << fio::write_I(fio::nint(std::min(r, 100.0f)), 4) << " > "
          << fio::write_I(c.Corrmax, 2) << "% for parameters:   " << name_of(i) << " & " << name_of(j) << '\n';
    }
  if (count > 0)
    out << "\n => There are " << fio::write_I(count, 3) << " values of Correlation > " << fio::write_I(c.Corrmax, 2)
        << "%\n";
  else
    out << "\n => There is no correlations greater than " << fio::write_I(c.Corrmax, 2) << "% \n";
  out << "\n\n      FINAL LIST OF REFINED PARAMETERS AND STANDARD DEVIATIONS\n"
         "      --------------------------------------------------------\n\n";
}

void state_vector_list(std::ostream& out, const LSQ_State_Vector_Type& vs) {
  out << "\n    #   Parameter name                       No.(Model)         Final-Value   Standard Deviation\n\n";
  // An unusable Param_Count gives -1, which becomes an empty list here.
  const int np = std::max(0, detail::usable_param_count(vs));
  int k = 0;
  for (int j = 0; j < np; ++j) {
    // Fixed entries are left out. k numbers the refined ones in sequence, while j + 1 gives the
    // place in the state vector.
    if (vs.Codes[j] == 0) continue;
    ++k;
    out << fio::write_I(k, 5) << "    " << text::fit(vs.Param_Names[j], 40) << fio::write_I(j + 1, 6)
        << fio::write_F(vs.Values[j], 20, 5) << fio::write_F(vs.Sigmas[j], 20, 5) << '\n';
  }
}

void final_chi2(std::ostream& out, float chi2) {
  out << "\n => Final value of Chi2: " << fio::write_G(chi2, 13, 5) << '\n';
}

int leading_block(const LSQ_Conditions_Type& c) {
  // Free_Count comes from the caller, so it is limited to the module's capacity. Growing the
  // matrices to that size keeps the indexing below valid even when no fit has filled them.
  const int n = std::clamp(c.Free_Count, 0, LSQ_Max_Params);
  detail::ensure_matrices(n);
  return n;
}

}  // namespace

void Info_LSQ_LM_V(float chi2, std::ostream& lun, const LSQ_Conditions_Type& c, std::span<const float> v,
                   std::span<const float> sv, std::span<const std::string> names) {
  // Limited by the shortest of the three spans, so a short list of names or sigmas shortens the
  // report.
  const int n = std::min({leading_block(c), static_cast<int>(v.size()), static_cast<int>(sv.size()),
                          static_cast<int>(names.size())});
  // LM_DerV leaves Correl as fractions with a unit diagonal, so a factor of 100 is enough here.
  // The change is made in place, which means one call per fit: a second would scale again.
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      Correl(i, j) *= 100.0f;
      Correl(j, i) = Correl(i, j);
    }
  report_body(lun, c, n, [&](int i) { return names[i]; });
  lun << "\n    Parameter name     No.(LSQ)         Final-Value   Standard Deviation\n\n";
  for (int i = 0; i < n; ++i)
    lun << "    " << names[i] << fio::write_I(i + 1, 6) << fio::write_F(v[i], 20, 5) << fio::write_F(sv[i], 20, 5)
        << '\n';
  final_chi2(lun, chi2);
  lun << " => Well-behaved LSQ-problems give Tikhonov regularization equal to zero (convergence status above)\n"
         " => In ill-behaved LSQ-problems Tikhonov regularization is selected equal to "
         "10^-6*Maximum(Singular Value) in SVDecomposition\n";
  // Matches LM_DerV, which scales the sigmas by max(chi2, 1) and so leaves them unscaled up to 1.
  if (chi2 > 1.0f) lun << " => The LSQ-standard deviations have been mutiplied by SQRT(Chi2)\n";
}

void Info_LSQ_LM_VS(float chi2, std::ostream& lun, const LSQ_Conditions_Type& c, const LSQ_State_Vector_Type& vs) {
  const int n = leading_block(c);
  // Has to precede report_body, which compares Correl with a percentage. It reads the inverse left
  // by LM_Der or LM_Dif.
  correlations_in_percent(n);
  report_body(lun, c, n, [&](int i) { return text::fit(Free_Names[i], 40); });
  state_vector_list(lun, vs);
  final_chi2(lun, chi2);
}

void Info_LSQ_Output(float chi2, float lambda, int nobs, std::span<const float> x, std::span<const float> y_obs,
                     std::span<const float> y_calc, std::span<const float> w, std::ostream& lun,
                     const LSQ_Conditions_Type& c, const LSQ_State_Vector_Type& vs, bool write_file) {
  const int n = leading_block(c);
  // The sums run over the shortest array, and a negative nobs gives no points.
  const int m = std::max(0, std::min({nobs, static_cast<int>(y_obs.size()), static_cast<int>(y_calc.size()),
                                      static_cast<int>(w.size())}));
  // The sums are kept in double so that many small terms are not lost against a large total.
  double so = 0.0, sa = 0.0, sw = 0.0;
  for (int i = 0; i < m; ++i) {
    const float d = y_obs[i] - y_calc[i];
    so += y_obs[i];
    sa += std::fabs(d);
    sw += static_cast<double>(w[i] * d * d);
  }
  // Observed 100 and 300 against calculated 90 and 310 give 100 * 20 / 400 = 5.000. With weights
  // of 0.01 the weighted sum is 2 and Rwfact is 100 * sqrt(2 / 400) = 7.071.
  const double rfact = 100.0 * sa / so, rwfact = 100.0 * std::sqrt(sw / so);
  // The expected value follows from the degrees of freedom: 12 observations, 2 free parameters and
  // a sum of 400 give 100 * sqrt(10 / 400) = 15.811.
  const double rex = 100.0 * std::sqrt(static_cast<double>(nobs - c.Free_Count) / so);
  lun << "\n  Rfact= " << fio::write_F(rfact, 8, 3) << "   Rwfact= " << fio::write_F(rwfact, 8, 3)
      << "   Rex= " << fio::write_F(rex, 8, 3) << '\n';
  lun << "\n  Final value of Marquardt F-Lambda = " << fio::write_F(lambda, 16, 3) << '\n';
  correlations_in_percent(n);
  report_body(lun, c, n, [&](int i) { return text::fit(Free_Names[i], 40); });
  state_vector_list(lun, vs);
  final_chi2(lun, chi2);
  if (!write_file) return;
  int unit = 0;
  TELK_String_Utilities::Get_LogUnit(unit);
  std::string msg;
  // An existing LM_fit.xy is replaced. On failure the report on lun is already complete and the
  // reason goes to the module's error state.
  if (!fio::open_unit(unit, "LM_fit.xy", fio::UnitMode::Replace, &msg)) {
    detail::set_error(" Info_LSQ_Output: " + msg);
    return;
  }
  std::ostream& f = *fio::unit_stream(unit);
  f << "!        X             Y-obs          Y-calc           Sigma\n";
  // x is needed for the file alone, so a short x limits these rows and not the sums above.
  const int mx = std::min(m, static_cast<int>(x.size()));
  // The last column turns a weight back into a sigma: a weight of 0.04 gives sqrt(1 / 0.04) = 5.
  for (int i = 0; i < mx; ++i)
    f << fio::write_F(x[i], 16, 4) << fio::write_F(y_obs[i], 16, 4) << fio::write_F(y_calc[i], 16, 4)
      << fio::write_F(std::sqrt(1.0f / w[i]), 16, 4) << '\n';
  if (!fio::close_unit(unit, &msg)) detail::set_error(" Info_LSQ_Output: " + msg);
}

void Output_Cyc(int cycle, std::ostream& lun, float chi2, const LSQ_State_Vector_Type& vs) {
  lun << "\n\n => Cycle No.:" << fio::write_I(cycle, 5) << "  Chi2 =" << fio::write_F(chi2, 14, 6) << '\n';
  lun << "\n\n              Name-Par       No.      Old-Value          Change        New-Value         Sigma"
         "        Change/Sigma\n\n";
  const int np = std::max(0, detail::usable_param_count(vs));
  // Value_Shifts and New_Values are indexed up to np below, so they must be at least that long
  // even when no cycle has filled them.
  detail::ensure_cycle_arrays(np);
  int k = 0;
  for (int l = 0; l < np; ++l) {
    if (vs.Codes[l] == 0) continue;
    // Free_Names is indexed by the count of refined parameters so far, and has to reach k before
    // it is read.
    detail::ensure_matrices(k + 1);
    const float s = vs.Sigmas[l];
    // A sigma that is zero or almost zero would make the ratio overflow, so 0 is printed instead.
    // A change of 0.02 with a sigma of 0.01 prints 2.
    const float r = s > 1.0e-36f ? Value_Shifts[l] / s : 0.0f;
    lun << fio::write_A(" " + text::rtrim(Free_Names[k]), 25) << fio::write_I(l + 1, 6) << " "
        << fio::write_F(vs.Values[l], 16, 6) << fio::write_F(Value_Shifts[l], 16, 6)
        << fio::write_F(New_Values[l], 16, 6) << fio::write_F(s, 16, 6) << fio::write_F(r, 16, 6) << '\n';
    ++k;
  }
}

}  // namespace TELK_Optimization_LSQ
