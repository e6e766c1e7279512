// Normal_Equations: solution of the normal equations of one least-squares
// cycle, the scaled covariance matrix, the damping of oscillating shifts and
// the cell constants derived from the refined reciprocal metric.
//
// Matrices are single-precision row-major blocks of the caller (`RJAC`):
// element (i, j), 0-based, at a[i * ld + j]; the point routines fill only the
// upper triangle.  An ill-conditioned matrix comes in double precision in the
// same layout and is solved from that; the results stay single precision.
// Parameter numbers in messages are 1-based.  Nothing here ends the program:
// the results tell the driver what happened and it acts.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace Normal_Equations {

// Largest row sum of |A| times largest row sum of |A^-1| of the last solution.
extern float Condition_Number;

// Gauss-Jordan inversion in double precision with row equilibration and
// partial pivoting.  A (n x n, full) becomes its inverse, b the solution.
// Returns false (A and b untouched) when a pivot falls below 1e-37.
bool Solve_Normal_Equations(float* a, int ld, float* b, int n, float& condition);
// The same from a double-precision matrix ad and vector bd (full, leading
// dimension ld), first scaled to a unit diagonal (columns and rows by
// 1/sqrt(ad(i,i))); the inverse goes to a and the solution to b.  The
// diagonal must be positive.
bool Solve_Normal_Equations(const double* ad, const double* bd, float* a, int ld, float* b, int n, float& condition);

// The largest variance inflation of the normal matrix (upper triangle of a):
// the largest diagonal element of the inverse of the matrix scaled to a unit
// diagonal, 1 for orthogonal columns and 1 / (1 - R^2) for the column best
// explained by the others.  From a Cholesky factorisation in double; infinite
// when it fails (a diagonal element or a pivot not positive).
double Largest_Variance_Inflation(const float* a, int ld, int n);

// Above this largest variance inflation the normal matrix is ill-conditioned
// for single precision (its rounding, some 1e-7 of each element, would move
// the solution by a good part of its standard deviations): the cycles then
// accumulate and solve it in double.
inline constexpr double Double_Precision_Inflation = 1e4;

enum class Solution_Status { Solved, Singular_Diagonal, Singular_Pivot };

// The first parameter (0-based) whose diagonal element is below 1e-30 (no
// derivative: the matrix is singular), -1 when none.
int First_Vanishing_Diagonal(const float* a, int ld, int n);
int First_Vanishing_Diagonal(const double* a, int ld, int n);

struct Solution_Input {
  int n = 0;
  float* rjac = nullptr;
  int ld = 0;
  float* vx = nullptr;
  const std::vector<std::string>* names = nullptr;  // NAMPAR, 0-based
  float chi2 = 0.0f;                               // the cycle's global Chi2
  std::vector<float>* previous_shift = nullptr;     // n values, kept by the driver
  // Set: the matrix and vector accumulated in double precision (the same
  // layout as rjac), solved from these; rjac and vx receive the results.
  double* rjac_dp = nullptr;
  const double* vx_dp = nullptr;
};

// Symmetry, vanishing-diagonal test, solution, scaling by max(1, Chi2) and
// damping.  Listing lines go to listing, screen lines to screen.  On
// Singular_Diagonal, bad_parameter holds the first 1-based number.
Solution_Status Solve_Cycle(const Solution_Input& in, std::ostream& listing,
                            const std::function<void(const std::string&)>& screen, int* bad_parameter = nullptr);

// Damping of step t against the stored shift u: halves t when it reverses a
// stored shift with at least three quarters of its size; otherwise stores t.
// A zero stored shift means none is stored yet.
void Damp_Shift(float& t, float& u);

// Dump of the matrix and vector: n lines of n values (G10.3) and VX (G14.3).
void Write_Matrix_Dump(std::ostream& listing, const float* rjac, int ld, const float* vx, int n);
// Eight entries "i:" RJAC(i,i) per line.
void Write_Diagonal_Dump(std::ostream& listing, const float* rjac, int ld, int n);

// Cell constants a, b, c, alpha, beta, gamma from A..F (1/d^2 = A h^2 + B k^2 +
// C l^2 + D k l + E h l + F h k) with standard deviations from the 6 x 6
// covariance v of A..F (row-major); on return the diagonal of v holds the
// six deviations, the off-diagonal elements are kept.
void Cell_From_Metric(const float coeff[6], float v[36], float cell[6]);
// The same conversion in place: coeffs A..F become a, b, c, alpha, beta,
// gamma and the diagonal of covariance their deviations, every propagated
// variance multiplied by factor; an angle's deviation is 0 when the variance
// of its cross coefficient (D, E, F) is at most 1e-30 in magnitude.  Returns
// the deviation of c.
float Cell_From_Metric_Coeffs(float coeffs[6], float covariance[36], float factor);
// The 6 x 6 covariance of A..F from RJAC: V(i, j) = m_i m_j RJAC(c_i, c_j)
// with the 1-based parameter numbers c (0: not refined) and multipliers m.
void Metric_Covariance_Block(const float* rjac, int ld, const int codes[6], const float mult[6], float v[36]);
// sqrt(max(0, g^T V g) x s), from the diagonal and the doubled upper triangle.
float Quadratic_Form_Sigma(const float v[36], const float g[6], float s);

}  // namespace Normal_Equations
