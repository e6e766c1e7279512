// Module state of TELK_Optimization_LSQ, Fchisq and Box_Constraints.
#include <algorithm>
#include <cmath>

#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/optimization_lsq/lsq_detail.h"
#include "lib/refinement/optimization_lsq/optimization_lsq.h"

namespace TELK_Optimization_LSQ {

// Holds the state shared by the fit routines and enlarges it on demand, and supplies the weighted
// chi-square and the limit on how far a parameter may move in one step. The ensure functions only
// enlarge, so a smaller fit uses the leading part of what a larger one left. Box_Constraints
// changes the packed free values together with the per-parameter arrays, and needs the state
// vector to still hold the values from before the step.
bool Err_LSQ = false;
std::string Err_LSQ_Mess;
Matrix<float> Curvature_Matrix;
Matrix<float> Correl;
std::vector<std::string> Free_Names;
std::vector<float> New_Values;
std::vector<float> Value_Shifts;
const std::string Row_Format = "(100g10.3)";

namespace detail {

void set_error(const std::string& message) {
  Err_LSQ = true;
  Err_LSQ_Mess = message.substr(0, 150);
}

namespace {
void grow(Matrix<float>& m, int n) {
  if (m.rows() >= n && m.cols() >= n) return;
  const int r = std::max(m.rows(), n), c = std::max(m.cols(), n);
  Matrix<float> g(r, c);
  for (int i = 0; i < m.rows(); ++i)
    for (int j = 0; j < m.cols(); ++j) g(i, j) = m(i, j);
  m = std::move(g);
}
}  // namespace

void ensure_matrices(int n) {
  grow(Curvature_Matrix, n);
  grow(Correl, n);
  if (static_cast<int>(Free_Names.size()) < n) Free_Names.resize(static_cast<std::size_t>(n));
}

void ensure_cycle_arrays(int np) {
  if (static_cast<int>(New_Values.size()) < np) New_Values.resize(static_cast<std::size_t>(np), 0.0f);
  if (static_cast<int>(Value_Shifts.size()) < np) Value_Shifts.resize(static_cast<std::size_t>(np), 0.0f);
}

// Gives -1 for a count outside 0 to LSQ_Max_Params and also when one of the six per-parameter
// arrays is shorter than the count, so a caller that tests for it can index them all up to the
// result.
int usable_param_count(const LSQ_State_Vector_Type& vs) {
  if (vs.Param_Count < 0 || vs.Param_Count > LSQ_Max_Params) return -1;
  const std::size_t cap = std::min({vs.Values.size(), vs.Sigmas.size(), vs.Codes.size(), vs.Param_Names.size(),
                                    vs.Multipliers.size(), vs.Derivatives.size()});
  if (static_cast<std::size_t>(vs.Param_Count) > cap) return -1;
  return vs.Param_Count;
}

std::string marked_name(const std::string& name, const std::string& mark) {
  return (text::rtrim(name) + mark).substr(0, 40);
}

}  // namespace detail

float Fchisq(int nfree, int n, std::span<const float> a, std::span<const float> w, std::span<const float> b) {
  const int m = std::min({n, static_cast<int>(a.size()), static_cast<int>(w.size()), static_cast<int>(b.size())});
  float chisq = 0.0f;
  for (int i = 0; i < m; ++i) {
    const float d = a[i] - b[i];
    chisq += w[i] * d * d;
  }
  // nfree is the divisor itself, that is the degrees of freedom, not a number to be subtracted
  // from n.
  return chisq / static_cast<float>(nfree);
}

void Box_Constraints(std::span<float> a, std::span<float> sa, bool& restored, const LSQ_Conditions_Type& c,
                     const LSQ_State_Vector_Type& vs) {
  restored = false;
  const int np = detail::usable_param_count(vs);
  if (np < 0) return;
  const float limit = 0.01f * c.Box_Percent;
  detail::ensure_cycle_arrays(np);
  int k = 0;
  for (int j = 0; j < np; ++j) {
    // k advances only over nonzero codes, which is the packed order of a and sa.
    if (vs.Codes[j] == 0) continue;
    if (k >= static_cast<int>(a.size())) break;
    // With Box_Percent 10 the limit is 0.1: a move from 2.0 to 2.3 is 0.15 of the start value and
    // is undone. Start values of magnitude up to 1e-7 are not held, because the ratio has no
    // useful meaning there.
    const float v = vs.Values[j];
    // Relative to |v|, so that negative start values are held as well.
    if (std::fabs(v) > 1.0e-7f && std::fabs(a[k] - v) / std::fabs(v) > limit) {
      restored = true;
      a[k] = v;
      detail::ensure_matrices(k + 1);
      Free_Names[k] = detail::marked_name(Free_Names[k], "-*");
      if (k < static_cast<int>(sa.size())) sa[k] = 0.0f;
      New_Values[j] = v;
      Value_Shifts[j] = 0.0f;
    }
    ++k;
  }
}

}  // namespace TELK_Optimization_LSQ
