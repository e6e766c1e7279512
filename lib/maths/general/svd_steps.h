// Steps of the singular-value decomposition, reachable for tests. Vectors
// keep the 1-based layout of the decomposition: w(i) is w[i-1], the
// superdiagonal e(i) is e[i] with e[0] unused and e[1] = 0.
#pragma once

#include <vector>

#include "lib/maths/general/matrix.h"

namespace TELK_Math_General::detail {

// Householder reduction of a (m x n) to bidiagonal form: diagonal in w (n),
// superdiagonal in e (n + 1); a keeps the Householder vectors.
double svd_bidiagonalise_dp(Matrix<double>& a, std::vector<double>& w, std::vector<double>& e);

// Diagonalises the bidiagonal (w, e) by shifted QR, rotating the columns of
// u (m x n) and v (n x n); w comes out non-negative. False when it does not
// converge in 500 sweeps.
bool svd_diagonalise_dp(Matrix<double>& u, std::vector<double>& w, Matrix<double>& v, std::vector<double>& e);

}  // namespace TELK_Math_General::detail
