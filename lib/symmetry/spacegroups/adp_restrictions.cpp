// Relations between the six coefficients of an anisotropic displacement
// tensor that a rotation R imposes through R B R^T = B.
#include <cstdlib>
#include <numeric>

#include "lib/symmetry/spacegroups/sym_detail.h"

namespace TELK_Crystallographic_Symmetry {

namespace {

// Exact rational number with a positive denominator.
struct Q {
  long long n = 0, d = 1;
};
Q norm(long long n, long long d) {
  if (d < 0) n = -n, d = -d;
  const long long g = std::gcd(n < 0 ? -n : n, d);
  return g > 1 ? Q{n / g, d / g} : Q{n, d};
}
Q sub(Q a, Q b) { return norm(a.n * b.d - b.n * a.d, a.d * b.d); }
Q mul(Q a, Q b) { return norm(a.n * b.n, a.d * b.d); }
Q dvd(Q a, Q b) { return norm(a.n * b.d, a.d * b.n); }

// Coefficient pairs (i, j) in the order 11, 22, 33, 12, 13, 23.
constexpr int kPair[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};

}  // namespace

void Sym_B_Relations_Op(const IMat3& op, std::array<int, 6>& codes, std::array<float, 6>& multip) {
  Init_Err_Symm();
  multip.fill(0.0f);
  codes.fill(-1);
  // Row (i, j) of R B R^T - B: sum over k <= l of B_kl (R_ik R_jl + R_il R_jk), k < l,
  // or B_kk R_ik R_jk.
  Q a[6][6];
  for (int r = 0; r < 6; ++r) {
    const int i = kPair[r][0], j = kPair[r][1];
    for (int c = 0; c < 6; ++c) {
      const int k = kPair[c][0], l = kPair[c][1];
      long long v = static_cast<long long>(op[i][k]) * op[j][l];
      if (k != l) v += static_cast<long long>(op[i][l]) * op[j][k];
      if (r == c) v -= 1;
      a[r][c] = Q{v, 1};
    }
  }
  // Reduced row echelon form with pivots taken from the last coefficient
  // backwards, so that the free coefficients are the first ones.
  int pivot_col[6];
  int rank = 0;
  for (int c = 5; c >= 0 && rank < 6; --c) {
    int p = -1;
    for (int r = rank; r < 6; ++r)
      if (a[r][c].n != 0) {
        p = r;
        break;
      }
    if (p < 0) continue;
    std::swap(a[p], a[rank]);
    const Q piv = a[rank][c];
    for (int cc = 0; cc < 6; ++cc) a[rank][cc] = dvd(a[rank][cc], piv);
    for (int r = 0; r < 6; ++r) {
      if (r == rank || a[r][c].n == 0) continue;
      const Q f = a[r][c];
      for (int cc = 0; cc < 6; ++cc) a[r][cc] = sub(a[r][cc], mul(f, a[rank][cc]));
    }
    pivot_col[rank++] = c;
  }
  bool is_pivot[6] = {false, false, false, false, false, false};
  for (int r = 0; r < rank; ++r) is_pivot[pivot_col[r]] = true;
  for (int k = 0; k < 6; ++k)
    if (!is_pivot[k]) codes[k] = k + 1, multip[k] = 1.0f;
  // a pivot coefficient equals minus the free part of its row
  for (int r = 0; r < rank; ++r) {
    const int k = pivot_col[r];
    int terms = 0, j = -1;
    for (int c = 0; c < 6; ++c)
      if (c != k && a[r][c].n != 0) ++terms, j = c;
    if (terms == 0) {
      codes[k] = k + 1;
      multip[k] = 0.0f;
    } else if (terms == 1) {
      codes[k] = j + 1;
      multip[k] = -static_cast<float>(a[r][j].n) / static_cast<float>(a[r][j].d);
    }
  }
  for (int c : codes)
    if (c == -1) {
      detail::set_error("Symmetry relations in B Factors are wrong! ");
      return;
    }
}

void Sym_B_Relations_St(const std::string& symmop, std::array<int, 6>& codes, std::array<float, 6>& multip) {
  IMat3 r;
  Vec3 t;
  Read_Xsym(symmop, 1, r, t);
  Init_Err_Symm();
  Sym_B_Relations_Op(r, codes, multip);
}

}  // namespace TELK_Crystallographic_Symmetry
