// Reference for the tests: the little group of k and its irreps by splitting
// the regular projective representation (not on the program's path).
//
// The coset representatives g = {R|t} of G_k modulo the lattice multiply as
// g1 g2 = {E|T} g3 with T a lattice vector (centring included).  With
// D({E|T}) = exp(2 pi i k.T) the irreps of G_k are the irreps of the twisted
// group algebra with factor system w(g1,g2) = exp(2 pi i k.T).  Its regular
// representation L holds each irrep d times; an element of the commutant of
// L with distinct eigenvalues (a random Hermitian matrix averaged over the
// group) splits it into irreducible subspaces, whose restrictions of L are
// the irreps.  Each irrep is then put on the eigenbasis of one of its
// matrices, so that its elements are as simple as the group allows.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "tools/representations/tests/reference_irreps.h"

namespace TELK_Representations {
namespace {

using cd = std::complex<double>;
using CMat = std::vector<std::vector<cd>>;

CMat zeros(int n, int m) { return CMat(static_cast<std::size_t>(n), std::vector<cd>(static_cast<std::size_t>(m))); }

// Eigenvalues (ascending) and eigenvectors (columns of v) of a Hermitian
// matrix by cyclic Jacobi rotations.
void hermitian_eigen(CMat a, std::vector<double>& w, CMat& v) {
  const int n = static_cast<int>(a.size());
  v = zeros(n, n);
  for (int i = 0; i < n; ++i) v[i][i] = 1.0;
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0, diag = 0.0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) (i == j ? diag : off) += std::norm(a[i][j]);
    if (off <= 1e-26 * std::max(diag, 1e-300)) break;
    for (int p = 0; p < n - 1; ++p)
      for (int q = p + 1; q < n; ++q) {
        const double r = std::abs(a[p][q]);
        if (r < 1e-300) continue;
        const cd ph = a[p][q] / r;  // e^{i theta}
        const double alpha = a[p][p].real(), beta = a[q][q].real();
        const double tau = (beta - alpha) / (2.0 * r);
        const double t = (tau >= 0 ? 1.0 : -1.0) / (std::fabs(tau) + std::sqrt(1.0 + tau * tau));
        const double c = 1.0 / std::sqrt(1.0 + t * t), s = t * c;
        const cd jpp = c, jpq = s, jqp = -s * std::conj(ph), jqq = c * std::conj(ph);
        for (int i = 0; i < n; ++i) {
          const cd aip = a[i][p], aiq = a[i][q];
          a[i][p] = aip * jpp + aiq * jqp;
          a[i][q] = aip * jpq + aiq * jqq;
          const cd vip = v[i][p], viq = v[i][q];
          v[i][p] = vip * jpp + viq * jqp;
          v[i][q] = vip * jpq + viq * jqq;
        }
        for (int j = 0; j < n; ++j) {
          const cd apj = a[p][j], aqj = a[q][j];
          a[p][j] = std::conj(jpp) * apj + std::conj(jqp) * aqj;
          a[q][j] = std::conj(jpq) * apj + std::conj(jqq) * aqj;
        }
        a[p][q] = a[q][p] = 0.0;
        a[p][p] = a[p][p].real();
        a[q][q] = a[q][q].real();
      }
  }
  std::vector<int> order(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](int x, int y) { return a[x][x].real() < a[y][y].real(); });
  w.assign(static_cast<std::size_t>(n), 0.0);
  CMat vs = zeros(n, n);
  for (int c = 0; c < n; ++c) {
    w[c] = a[order[c]][order[c]].real();
    for (int i = 0; i < n; ++i) vs[i][c] = v[i][order[c]];
  }
  v = vs;
}

// U^H M U for U of n rows and m columns.
CMat restrict_to(const CMat& M, const CMat& U) {
  const int n = static_cast<int>(U.size()), m = static_cast<int>(U[0].size());
  CMat MU = zeros(n, m), R = zeros(m, m);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k)
      if (M[i][k] != 0.0)
        for (int c = 0; c < m; ++c) MU[i][c] += M[i][k] * U[k][c];
  for (int a = 0; a < m; ++a)
    for (int b = 0; b < m; ++b)
      for (int i = 0; i < n; ++i) R[a][b] += std::conj(U[i][a]) * MU[i][b];
  return R;
}

double clean(double x) { return std::fabs(x) < 1e-7 ? 0.0 : x; }

// Puts a unitary irrep on a basis of eigenvectors of one of its matrices
// (the first with the most distinct eigenvalues), with phases that make the
// first non-zero element of each column of the first row real and positive.
void simplify_irrep(std::vector<CMat>& D) {
  const int d = static_cast<int>(D[0].size());
  if (d == 1) return;
  const cd alpha = std::polar(1.0, 0.3719);
  int best = -1, best_distinct = 0;
  CMat bestV;
  for (std::size_t g = 0; g < D.size(); ++g) {
    CMat H = zeros(d, d);
    for (int i = 0; i < d; ++i)
      for (int j = 0; j < d; ++j) H[i][j] = alpha * D[g][i][j] + std::conj(alpha) * std::conj(D[g][j][i]);
    std::vector<double> w;
    CMat V;
    hermitian_eigen(H, w, V);
    int distinct = 1;
    for (int i = 1; i < d; ++i)
      if (w[i] - w[i - 1] > 1e-4) ++distinct;
    if (distinct > best_distinct) {
      best_distinct = distinct;
      best = static_cast<int>(g);
      bestV = V;
    }
    if (distinct == d) break;
  }
  if (best < 0 || best_distinct == 1) return;
  std::vector<CMat> E;
  for (auto& M : D) E.push_back(restrict_to(M, bestV));
  // Phases: column b scaled so that the first matrix with a non-zero (1,b)
  // element has it real positive.
  std::vector<cd> ph(static_cast<std::size_t>(d), 1.0);
  for (int b = 1; b < d; ++b)
    for (const auto& M : E)
      if (std::abs(M[0][b]) > 1e-4) {
        ph[b] = std::conj(M[0][b]) / std::abs(M[0][b]);
        break;
      }
  for (auto& M : E)
    for (int a = 0; a < d; ++a)
      for (int b = 0; b < d; ++b) M[a][b] *= std::conj(ph[a]) * ph[b];
  D = E;
}

// The operators of G_k as the record's rotations, translations and labels.
void group_k_record(const Space_Group_Type& SpG, const Vec3& k, Irreps_Record& rec) {
  namespace PV = TELK_Propagation_Vectors;
  PV::Group_K_Type Gk;
  PV::Set_Group_K(k, SpG, Gk);
  const int n = Gk.Num_Gk;
  rec = Irreps_Record{};
  rec.kvec = k;
  rec.nsym_k = n;
  for (int i = 0; i < n; ++i) {
    const auto& op = SpG.SymOp[static_cast<std::size_t>(Gk.Op_Index[i] - 1)];
    rec.rot_k.push_back(op.Rot);
    rec.trans_k.push_back(op.Tr);
    std::string lab = "SYMM_K(" + fortran_io::write_I(i + 1, 2) + ")";
    rec.label_k.push_back(lab);
  }
}

// Multiplication table of the operators modulo the lattice and the factor
// system w(a,b) = exp(2 pi i k.T); false when the operators do not close.
bool factor_system(const Irreps_Record& rec, const std::string& lat, const std::array<double, 3>& kd,
                   std::vector<std::vector<int>>& prod, std::vector<std::vector<cd>>& omega) {
  const int n = rec.nsym_k;
  prod.assign(static_cast<std::size_t>(n), std::vector<int>(static_cast<std::size_t>(n), -1));
  omega.assign(static_cast<std::size_t>(n), std::vector<cd>(static_cast<std::size_t>(n)));
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      IMat3 R{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          for (int m = 0; m < 3; ++m) R[i][j] += rec.rot_k[a][i][m] * rec.rot_k[b][m][j];
      Vec3 t{};
      for (int i = 0; i < 3; ++i) {
        t[i] = rec.trans_k[a][i];
        for (int m = 0; m < 3; ++m) t[i] += static_cast<float>(rec.rot_k[a][i][m]) * rec.trans_k[b][m];
      }
      for (int c = 0; c < n; ++c) {
        if (rec.rot_k[c] != R) continue;
        Vec3 T{t[0] - rec.trans_k[c][0], t[1] - rec.trans_k[c][1], t[2] - rec.trans_k[c][2]};
        if (!TELK_Crystallographic_Symmetry::Lattice_Trans(T, lat)) continue;
        prod[a][b] = c;
        // T holds whole 24ths: taken exactly, with k in double precision.
        double kt = 0.0;
        for (int i = 0; i < 3; ++i) kt += kd[i] * std::round(static_cast<double>(T[i]) * 24.0) / 24.0;
        omega[a][b] = std::polar(1.0, 2.0 * std::numbers::pi * kt);
        break;
      }
      if (prod[a][b] < 0) return false;
    }
  return true;
}

// Regular representation of the twisted group algebra: L(a) e_b = w(a,b) e_ab.
std::vector<CMat> regular_representation(const std::vector<std::vector<int>>& prod,
                                         const std::vector<std::vector<cd>>& omega) {
  const int n = static_cast<int>(prod.size());
  std::vector<CMat> L(static_cast<std::size_t>(n));
  for (int a = 0; a < n; ++a) {
    L[a] = zeros(n, n);
    for (int b = 0; b < n; ++b) L[a][prod[a][b]][b] = omega[a][b];
  }
  return L;
}

// A random Hermitian matrix averaged over the group: Hs = sum_a L(a) H L(a)^H;
// L(a) is monomial, so entrywise.
CMat averaged_hermitian(std::mt19937& rng, const std::vector<std::vector<int>>& prod,
                        const std::vector<std::vector<cd>>& omega) {
  const int n = static_cast<int>(prod.size());
  std::uniform_real_distribution<double> uni(-1.0, 1.0);
  CMat H = zeros(n, n);
  for (int i = 0; i < n; ++i) {
    H[i][i] = uni(rng);
    for (int j = i + 1; j < n; ++j) {
      H[i][j] = cd(uni(rng), uni(rng));
      H[j][i] = std::conj(H[i][j]);
    }
  }
  CMat Hs = zeros(n, n);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b)
      for (int c = 0; c < n; ++c) Hs[prod[a][b]][prod[a][c]] += omega[a][b] * H[b][c] * std::conj(omega[a][c]);
  return Hs;
}

// The restrictions of L to the eigenspaces of Hs, each distinct irrep once;
// false when a space is not irreducible (a degenerate split) or the
// dimensions do not add up to the order.
bool irreducible_blocks(const std::vector<CMat>& L, const CMat& Hs, std::vector<std::vector<CMat>>& irreps,
                        std::vector<std::vector<cd>>& chars) {
  const int n = static_cast<int>(L.size());
  std::vector<double> w;
  CMat V;
  hermitian_eigen(Hs, w, V);
  double scale = 0.0;
  for (double x : w) scale = std::max(scale, std::fabs(x));
  const double tol = 1e-6 * std::max(scale, 1.0);
  bool ok = true;
  int sumd2 = 0;
  for (int start = 0; start < n && ok;) {
    int end = start + 1;
    while (end < n && w[end] - w[end - 1] < tol) ++end;
    const int m = end - start;
    CMat U = zeros(n, m);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < m; ++c) U[i][c] = V[i][start + c];
    std::vector<CMat> D(static_cast<std::size_t>(n));
    std::vector<cd> chi(static_cast<std::size_t>(n));
    double norm = 0.0;
    for (int a = 0; a < n; ++a) {
      D[a] = restrict_to(L[a], U);
      for (int i = 0; i < m; ++i) chi[a] += D[a][i][i];
      norm += std::norm(chi[a]);
    }
    if (std::fabs(norm - n) > 1e-4 * n) ok = false;  // not irreducible: degenerate split
    bool found = false;
    for (const auto& c : chars) {
      double diff = 0.0;
      for (int a = 0; a < n; ++a) diff += std::abs(c[a] - chi[a]);
      if (diff < 1e-4 * n) found = true;
    }
    if (ok && !found) {
      irreps.push_back(D);
      chars.push_back(chi);
      sumd2 += m * m;
    }
    start = end;
  }
  return ok && sumd2 == n;
}

// Order: dimension, then the larger sum of real characters first.
std::vector<int> irrep_order(const std::vector<std::vector<CMat>>& irreps, const std::vector<std::vector<cd>>& chars) {
  const int n = irreps.empty() ? 0 : static_cast<int>(irreps[0].size());
  std::vector<int> order(irreps.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    const std::size_t dx = irreps[x][0].size(), dy = irreps[y][0].size();
    if (dx != dy) return dx < dy;
    double sx = 0, sy = 0;
    for (int a = 0; a < n; ++a) {
      sx += chars[x][a].real();
      sy += chars[y][a].real();
    }
    return sx > sy + 1e-6;
  });
  return order;
}

// An irrep's matrices as moduli and phases (turns in [0, 1)) in the record.
void store_irrep(const std::vector<CMat>& D, Irreps_Record& rec) {
  const int n = static_cast<int>(D.size()), d = static_cast<int>(D[0].size());
  rec.irrep_dim.push_back(d);
  std::vector<std::vector<float>> mods, phases;
  for (int a = 0; a < n; ++a) {
    std::vector<float> mo(static_cast<std::size_t>(d * d)), pa(static_cast<std::size_t>(d * d));
    for (int i = 0; i < d; ++i)
      for (int j = 0; j < d; ++j) {
        const cd z(clean(D[a][i][j].real()), clean(D[a][i][j].imag()));
        mo[i * d + j] = static_cast<float>(std::abs(z));
        double p = std::abs(z) > 1e-7 ? std::atan2(z.imag(), z.real()) / (2.0 * std::numbers::pi) : 0.0;
        if (p < 0) p += 1.0;
        if (p >= 1.0 - 1e-9) p = 0.0;
        pa[i * d + j] = static_cast<float>(p);
      }
    mods.push_back(mo);
    phases.push_back(pa);
  }
  rec.irrep_mod.push_back(mods);
  rec.irrep_phase.push_back(phases);
}

}  // namespace

namespace reference_detail {

std::array<double, 3> exact_k(const Vec3& k) {
  std::array<double, 3> kd{};
  for (int i = 0; i < 3; ++i) {
    kd[i] = k[i];
    for (int q = 1; q <= 48; ++q)
      if (std::fabs(kd[i] * q - std::round(kd[i] * q)) < 1e-5 * q) {
        kd[i] = std::round(kd[i] * q) / q;
        break;
      }
  }
  return kd;
}

}  // namespace reference_detail

bool Reference_Little_Group_Irreps(const Space_Group_Type& SpG, const Vec3& k, Irreps_Record& rec, std::string& message) {
  group_k_record(SpG, k, rec);
  const int n = rec.nsym_k;
  const std::string sg_name = SpG.HM_Symbol;
  auto kname = [&] {
    return "(" + fortran_io::write_F(k[0], 8, 4) + "," + fortran_io::write_F(k[1], 8, 4) + "," +
           fortran_io::write_F(k[2], 8, 4) + ")";
  };
  std::vector<std::vector<int>> prod;
  std::vector<std::vector<cd>> omega;
  if (!factor_system(rec, SpG.Lattice_Letter, reference_detail::exact_k(k), prod, omega)) {
    message = " => The operators of the group of k " + kname() + " in " + sg_name +
              " do not close to a group of order " + std::to_string(n);
    return false;
  }
  const std::vector<CMat> L = regular_representation(prod, omega);
  std::mt19937 rng(12345u);
  std::vector<std::vector<CMat>> irreps;
  std::vector<std::vector<cd>> chars;
  for (int attempt = 0; attempt < 6 && irreps.empty(); ++attempt) {
    if (!irreducible_blocks(L, averaged_hermitian(rng, prod, omega), irreps, chars)) {
      irreps.clear();
      chars.clear();
    }
  }
  if (irreps.empty()) {
    message = " => The irreducible representations of the group of k " + kname() + " in " + sg_name +
              " could not be separated";
    return false;
  }
  rec.nirreps = static_cast<int>(irreps.size());
  for (int e : irrep_order(irreps, chars)) {
    auto D = irreps[e];
    simplify_irrep(D);
    store_irrep(D, rec);
  }
  return true;
}

}  // namespace TELK_Representations
