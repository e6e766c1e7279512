// The irrep matrix of a space-group operator from the database: exact
// translation arithmetic over common denominators, the matrix of a lattice
// translation, and the multiplication-table self-test of a record.
#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>

#include "tools/representations/pir_database.h"

namespace TELK_Pir_Data {
namespace {

using detail::fail;

// Finds the matrix of Q by splitting Q into a stored operator with the same rotation and a
// remaining translation. pir_data_get_irmatrix looks the operator up, takes the translation
// difference in integer fractions, checks through the centring table that it belongs to the
// lattice, and multiplies the matrix from pir_data_get_irmatrix_translation by the stored one. The
// self-test runs that whole path for operators and their products. The letters here index both
// centring tables, so all three must keep one order.
constexpr const char* kLetters = "PABCFIR";

// Conventional translations to primitive coordinates, per centring letter.
constexpr std::array<IMat3, 7> centring_to_primitive = {{
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {{{1, 0, 0}, {0, 1, 1}, {0, -1, 1}}},
    {{{1, 0, 1}, {0, 1, 0}, {-1, 0, 1}}},
    {{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}},
    {{{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}}},
    {{{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}},
    {{{1, 0, 1}, {-1, 1, 1}, {0, -1, 1}}},
}};

// Primitive translations of each centring: denominator, three numerators.
struct Primitive_Set {
  int d;
  std::array<std::array<int, 3>, 3> t;
};
// For I, (-1, 1, 1)/2 goes through centring_to_primitive to (2, 0, 0)/2, that is (1, 0, 0): whole
// numbers, as for any lattice vector of that centring.
constexpr std::array<Primitive_Set, 7> primitive_translations = {{
    {1, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {2, {{{2, 0, 0}, {0, 1, -1}, {0, 1, 1}}}},
    {2, {{{1, 0, -1}, {0, 2, 0}, {1, 0, 1}}}},
    {2, {{{1, -1, 0}, {1, 1, 0}, {0, 0, 2}}}},
    {2, {{{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}}},
    {2, {{{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}}}},
    {3, {{{2, 1, 1}, {-1, 1, 1}, {-1, -2, 1}}}},
}};

int centring_index(const Pir_Record& r) {
  if (r.sg_symbol.empty()) return -1;
  for (int i = 0; i < 7; ++i)
    if (r.sg_symbol[0] == kLetters[i]) return i;
  return -1;
}

// The pointer goes into pir_store.records, so the next pir_data_read makes it stale.
const Pir_Record* record_of(int irnumber) {
  if (irnumber < 1 || irnumber > static_cast<int>(pir_store.records.size())) return nullptr;
  return &pir_store.records[static_cast<std::size_t>(irnumber - 1)];
}

void reduce4(Tvector& t) { pir_data_reduce(t, t); }

}  // namespace

// Divides by the greatest common divisor and keeps the signs. No common divisor can exceed the
// smallest nonzero magnitude, so the search goes down from there and its first hit is the
// greatest: (2, 4, 0, 6) gives (1, 2, 0, 3). All zeros leave the divisor at 1. Each output uses
// only its own input, so v and out may be the same array.
void pir_data_reduce(std::span<const int> v, std::span<int> out) {
  int m = 0;
  for (int x : v)
    if (x != 0 && (m == 0 || std::abs(x) < m)) m = std::abs(x);
  int div = 1;
  for (int c = m; c >= 2 && div == 1; --c) {
    bool all = true;
    for (int x : v) all = all && x % c == 0;
    if (all) div = c;
  }
  for (std::size_t i = 0; i < v.size() && i < out.size(); ++i) out[i] = v[i] / div;
}

// 1/2 + 1/3 becomes (1*3 + 1*2)/(2*3) = 5/6. The right side is complete before c is assigned, so c
// may also be a or b, as in pir_data_get_irmatrix.
void pir_data_add_tvector(const Tvector& a, const Tvector& b, Tvector& c) {
  c = {a[0] * b[3] + b[0] * a[3], a[1] * b[3] + b[1] * a[3], a[2] * b[3] + b[2] * a[3], a[3] * b[3]};
  reduce4(c);
}

void pir_data_subtract_tvector(const Tvector& a, const Tvector& b, Tvector& c) {
  c = {a[0] * b[3] - b[0] * a[3], a[1] * b[3] - b[1] * a[3], a[2] * b[3] - b[2] * a[3], a[3] * b[3]};
  reduce4(c);
}

void pir_data_transform_tvector(const IMat3& C, const Tvector& x, Tvector& y) {
  Tvector r{0, 0, 0, x[3]};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i] += C[i][j] * x[j];
  reduce4(r);
  y = r;
}

// All 16 elements share one scale and can be reduced together. A shift of 1/2 along the first axis
// has diagonal 2 and M[0][3] = 1; its square has 4 in both places, which reduces to a shift of 1.
void pir_data_multiply_opmatrices(const Opmatrix& A, const Opmatrix& B, Opmatrix& C) {
  std::array<int, 16> p{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) p[static_cast<std::size_t>(4 * i + j)] += A[i][k] * B[k][j];
  pir_data_reduce(p, p);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) C[i][j] = p[static_cast<std::size_t>(4 * i + j)];
}

// Sums into r, so C may also be A or B; C ends up m x n whatever its size before.
void pir_data_matmul(const Matrix<double>& A, const Matrix<double>& B, Matrix<double>& C, int m, int k, int n) {
  Matrix<double> r(m, n, 0.0);
  for (int i = 0; i < m; ++i)
    for (int l = 0; l < k; ++l) {
      const double a = A(i, l);
      if (a == 0) continue;
      for (int j = 0; j < n; ++j) r(i, j) += a * B(l, j);
    }
  C = std::move(r);
}

void pir_data_matmul_complex(const Matrix<std::complex<double>>& A, const Matrix<std::complex<double>>& B,
                             Matrix<std::complex<double>>& C, int m, int k, int n) {
  Matrix<std::complex<double>> r(m, n, {0.0, 0.0});
  for (int i = 0; i < m; ++i)
    for (int l = 0; l < k; ++l) {
      const std::complex<double> a = A(i, l);
      if (a == 0.0) continue;
      for (int j = 0; j < n; ++j) r(i, j) += a * B(l, j);
    }
  C = std::move(r);
}

bool pir_data_complex_transform(int irnumber, Matrix<std::complex<double>>& matrix, int nr) {
  using cd = std::complex<double>;
  const Pir_Record* r = record_of(irnumber);
  if (!r) return fail("Error in pir_data_complex_transform: invalid value of irnumber");
  const int D = r->dimension;
  if (nr < D) return fail("Error in pir_data_complex_transform: invalid value of nr");
  matrix = Matrix<cd>(nr, nr, {0.0, 0.0});
  if (r->n_kvectors == r->star_arms && r->ir_type == 1) {
    for (int i = 0; i < D; ++i) matrix(i, i) = 1.0;
    return true;
  }
  const bool arms = r->n_kvectors != r->star_arms, swap = r->ir_type != 1;
  const int b = r->n_kvectors > 0 ? D / r->n_kvectors : 0, h = b / 2, q = b / 4;
  // U needs halves, and P needs quarters when the list is shorter than the star; a record without
  // k-vectors has b = 0 and stops here too.
  if (b < 2 || b % 2 != 0 || (arms && b % 4 != 0) || b * r->n_kvectors != D)
    return fail("Error in pir_data_complex_transform: blocks of order " + std::to_string(b) +
                " cannot be split into halves" + (arms ? " and quarters" : ""));
  // Column c of P.S within a block: the place its basis vector goes to.
  const auto moved = [&](int c) {
    // S acts first, then P. With b = 4 and both in force, columns 0, 1, 2, 3 go to 2, 1, 0, 3.
    if (swap) c = c < h ? c + h : c - h;
    if (arms) {
      const int quarter = c / q;
      if (quarter == 1 || quarter == 3) c = (4 - quarter) * q + c % q;
    }
    return c;
  };
  const double s = 1.0 / std::sqrt(2.0);
  for (int o = 0; o < D; o += b)
    for (int c = 0; c < b; ++c) {
      // For b = 2 with only the swap, the rows become (i, 1) and (-i, 1) over sqrt(2). The first,
      // multiplied by the block (cos, sin / -sin, cos) of pir_data_get_irmatrix_translation,
      // returns itself times exp(i phi), so the transform makes that block diagonal.
      const int m = moved(c), i = m % h;  // U's column m holds rows i and h + i
      matrix(o + i, o + c) = m < h ? cd(s, 0) : cd(0, s);
      matrix(o + h + i, o + c) = m < h ? cd(s, 0) : cd(0, -s);
    }
  return true;
}

bool pir_data_get_irmatrix_translation(int irnumber, const Kparams& p, const Tvector& t, Matrix<double>& matrix,
                                       int nr) {
  const Pir_Record* r = record_of(irnumber);
  if (!r) return fail("Error in pir_data_get_irmatrix_translation: invalid value of irnumber");
  if (t[3] == 0) return fail("Error in pir_data_get_irmatrix_translation: invalid value of tvector(4)");
  if (nr < r->dimension) return fail("Error in pir_data_get_irmatrix_translation: invalid value of nr");
  matrix.assign(nr, nr, 0.0);
  if (r->n_kvectors < 1) return true;
  const int b = r->dimension / r->n_kvectors, h = b / 2;
  for (int m = 0; m < r->n_kvectors; ++m) {
    const std::int8_t* s = &pir_store.kvector_store[static_cast<std::size_t>(r->k_position - 1 + 16 * m)];
    std::array<double, 3> k{};
    const double d0 = s[3] == 0 ? 1.0 : s[3];
    for (int i = 0; i < 3; ++i) k[static_cast<std::size_t>(i)] = s[i] / d0;
    // k_fixed was settled from the first entry and is applied to all of them. A parameter group
    // with denominator 0 is skipped here, whereas pir_data_kvector divides it by 1.
    if (!r->k_fixed)
      for (int g = 1; g < 4; ++g)
        if (s[4 * g + 3] != 0)
          for (int i = 0; i < 3; ++i)
            k[static_cast<std::size_t>(i)] += p[static_cast<std::size_t>(g - 1)] * s[4 * g + i] / s[4 * g + 3];
    // The phase is 2 pi k.t. For k = (1/2, 0, 0) and t = (1, 0, 0, 1) it is pi: the cosine is -1,
    // and the computed sine is a rounding remainder near 1e-16, which the 1e-6 test keeps out of
    // the matrix.
    const double phi = 6.283185307179586 * (k[0] * t[0] + k[1] * t[1] + k[2] * t[2]) / t[3];
    const double c = std::cos(phi), sn = std::sin(phi);
    const int o = m * b;
    for (int i = 0; i < b; ++i) matrix(o + i, o + i) = c;
    if (std::fabs(sn) > 1e-6)
      for (int i = 0; i < h; ++i) {
        matrix(o + i, o + h + i) = sn;
        matrix(o + h + i, o + i) = -sn;
      }
  }
  return true;
}

bool pir_data_get_irmatrix(int irnumber, const Kparams& p, const Opmatrix& Q, Matrix<double>& matrix, int nr) {
  const Pir_Record* r = record_of(irnumber);
  if (!r) return fail("Error in pir_data_get_irmatrix: invalid value of irnumber");
  const int c = centring_index(*r);
  if (c < 0) return fail("Error in pir_data_get_irmatrix: centering type not found");
  if (Q[3][3] == 0) return fail("Error in pir_data_get_irmatrix: translational part of operator is invalid");
  int chosen = 0;
  Opmatrix M{};
  // The loop ends with the first match, so M still holds the chosen operator afterwards; the
  // translation difference below relies on that.
  for (int op = 1; op <= r->n_operators && chosen == 0; ++op) {
    if (!pir_data_unpack_operatormatrix(irnumber, op, M)) return false;
    if (M[3][3] == 0) continue;
    bool same = true;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) same = same && Q[i][j] / Q[3][3] == M[i][j] / M[3][3];
    if (same) chosen = op;
  }
  if (chosen == 0) return fail("Error in pir_data_get_irmatrix: operator not found");
  Tvector t{Q[0][3] * M[3][3] - M[0][3] * Q[3][3], Q[1][3] * M[3][3] - M[1][3] * Q[3][3],
            Q[2][3] * M[3][3] - M[2][3] * Q[3][3], Q[3][3] * M[3][3]};
  reduce4(t);
  Tvector pt{};
  pir_data_transform_tvector(centring_to_primitive[static_cast<std::size_t>(c)], t, pt);
  if (pt[3] != 1 && pt[3] != -1)
    return fail("Error in pir_data_get_irmatrix: translational part of operator is invalid");
  // Comes after the lattice test, so the operator's own vector is not subject to it. With a fixed
  // k that vector is all zero and would make the denominator 0, which the next call refuses.
  if (!r->k_fixed) pir_data_add_tvector(t, r->op_tvector[static_cast<std::size_t>(chosen - 1)], t);
  Matrix<double> T, P(Max_Dimension, Max_Dimension, 0.0);
  if (!pir_data_get_irmatrix_translation(irnumber, p, t, T, Max_Dimension)) return false;
  if (!irr_data_unpack_irmatrix_pointoperator(irnumber, chosen, P, Max_Dimension)) return false;
  if (nr < r->dimension) return fail("Error in pir_data_get_irmatrix: invalid value of nr");
  Matrix<double> TP;
  // T stands on the left because Q is the stored operator followed by the translation.
  pir_data_matmul(T, P, TP, r->dimension, r->dimension, r->dimension);
  matrix.assign(nr, nr, 0.0);
  for (int i = 0; i < r->dimension; ++i)
    for (int j = 0; j < r->dimension; ++j) matrix(i, j) = TP(i, j);
  return true;
}

bool pir_data_test_multiplication_table(int irnumber) {
  const Pir_Record* r = record_of(irnumber);
  if (!r) return fail("Error in pir_data_test_multiplication_table: invalid value of irnumber");
  const int c = centring_index(*r);
  if (c < 0) return fail("Error in pir_data_get_test_multiplication_table:centering type not found");
  std::vector<Opmatrix> ops(static_cast<std::size_t>(r->n_operators));
  for (int op = 1; op <= r->n_operators; ++op)
    if (!pir_data_unpack_operatormatrix(irnumber, op, ops[static_cast<std::size_t>(op - 1)])) return false;
  const Primitive_Set& ps = primitive_translations[static_cast<std::size_t>(c)];
  for (const auto& v : ps.t) {
    // The translation as an operator: d on the diagonal, the numerators in the last column. For C,
    // (0, 0, 2)/2 reduces to diagonal 1 and shift 1.
    Opmatrix L{};
    for (int i = 0; i < 4; ++i) L[i][i] = ps.d;
    for (int i = 0; i < 3; ++i) L[i][3] = v[i];
    std::array<int, 16> f{};
    for (int i = 0; i < 16; ++i) f[static_cast<std::size_t>(i)] = L[i / 4][i % 4];
    pir_data_reduce(f, f);
    for (int i = 0; i < 16; ++i) L[i / 4][i % 4] = f[static_cast<std::size_t>(i)];
    ops.push_back(L);
  }
  const Kparams p{static_cast<double>(0.11f), static_cast<double>(0.12f), static_cast<double>(0.13f)};
  const int n = static_cast<int>(ops.size()), D = r->dimension;
  std::vector<Matrix<double>> mats(ops.size());
  for (int a = 0; a < n; ++a)
    if (!pir_data_get_irmatrix(irnumber, p, ops[static_cast<std::size_t>(a)], mats[static_cast<std::size_t>(a)],
                               Max_Dimension))
      return false;
  // With 48 operators and 3 translations this makes 2601 products. A product whose rotation is not
  // stored, or whose translation is off the lattice, already fails in pir_data_get_irmatrix.
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      Opmatrix ab{};
      pir_data_multiply_opmatrices(ops[static_cast<std::size_t>(a)], ops[static_cast<std::size_t>(b)], ab);
      Matrix<double> Dab, prod;
      if (!pir_data_get_irmatrix(irnumber, p, ab, Dab, Max_Dimension)) return false;
      pir_data_matmul(mats[static_cast<std::size_t>(a)], mats[static_cast<std::size_t>(b)], prod, D, D, D);
      // The stored constants are single precision, off by up to about 3e-8, so the comparison
      // needs a tolerance. Operator numbers beyond n_operators in the message are the three added
      // translations.
      for (int i = 0; i < D; ++i)
        for (int j = 0; j < D; ++j)
          if (std::fabs(prod(i, j) - Dab(i, j)) > 1e-6)
            return fail("Error in pir_data_test_multiplication_table: IR matrices do not have the same "
                        "multiplication table as the operators (record " +
                        std::to_string(irnumber) + ", operators " + std::to_string(a + 1) + " and " +
                        std::to_string(b + 1) + ")");
    }
  return true;
}

}  // namespace TELK_Pir_Data
