// Double-precision LU solvers of TELK_Math_General, beside the single-precision
// Lu_Decomp: a real one (Crout with implicit partial pivoting) and a complex
// one (partial pivoting on |Re| + |Im|, the LINPACK ZGEFA/ZGESL pair with its
// level-1 operations).  Matrices are column-major with a leading dimension
// given by the caller; element (i, j), both from 1, lies at
// (i - 1) + (j - 1) * lda.  Pivot lists hold 1-based row numbers.
#pragma once

#include <complex>
#include <iosfwd>
#include <span>

namespace TELK_Math_General {

inline constexpr int MAX_LU = 100;

// Crout decomposition with implicit pivoting.  scale (at least n entries) holds
// the row scales 1/max|a(i, j)| and keeps an all-zero row's old entry.  A tie
// in the pivot search goes to the later row; a zero pivot becomes 1e-20 and is
// counted in zero_pivots.  False, with "Matrix too large for LUDCMP" on out
// and a untouched, when n > 100.
bool LUDCMP(double* a, int* indx, int n, int lda, double& det, std::span<double> scale, std::ostream& out,
            int* zero_pivots = nullptr);
// Forward substitution that skips the leading zeros of the permuted right-hand
// side, then back substitution.
void LU_SOLVE(const double* a, const int* indx, double* b, int n, int lda);

using zdouble = std::complex<double>;
// info 0, or the last step k whose pivot was exactly zero (n for the last).
void CMPLX_LU_FACTOR(zdouble* a, int lda, int n, int* ipvt, int& info);
// job 0: a x = b; otherwise the conjugate-transposed system.  x replaces b.
void CMPLX_LU_SOLVE(const zdouble* a, int lda, int n, const int* ipvt, zdouble* b, int job);
void CMPLX_AXPY(int n, zdouble za, const zdouble* zx, int incx, zdouble* zy, int incy);
zdouble CMPLX_DOTC(int n, const zdouble* zx, int incx, const zdouble* zy, int incy);
void CMPLX_SCAL(int n, zdouble za, zdouble* zx, int incx);
int CMPLX_IAMAX(int n, const zdouble* zx, int incx);  // 1-based; 0 when n < 1

}  // namespace TELK_Math_General
