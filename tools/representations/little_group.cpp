// The little group of k from the translational coset representatives of
// the space group, its generator chain, and its irreps built by extending
// or inducing from each normal subgroup of index 2 or 3 in the chain.
// Lattice translations t act as exp(2 pi i k.t); phases are kept in 24ths
// of a turn while the group is built.
#include "tools/representations/little_group.h"
#include "tools/representations/little_group_detail.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>

#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/sg_settings.h"

namespace TELK_Representations {
namespace {

namespace CS = TELK_Crystallographic_Symmetry;
using cd = std::complex<double>;
using CMat = std::vector<cd>;  // row-major d x d
using fortran_io::write_F;
using fortran_io::write_I;

constexpr double kTurn24 = std::numbers::pi / 12.0;  // one 24th of a turn in radians

cd from_phase(double ph24) { return std::polar(1.0, ph24 * kTurn24); }

CMat mat_mul(const CMat& a, const CMat& b, int d) {
  CMat c(static_cast<std::size_t>(d * d));
  for (int i = 0; i < d; ++i)
    for (int q = 0; q < d; ++q) {
      const cd x = a[i * d + q];
      if (x == 0.0) continue;
      for (int j = 0; j < d; ++j) c[i * d + j] += x * b[q * d + j];
    }
  return c;
}

cd trace(const CMat& a, int d) {
  cd t = 0;
  for (int i = 0; i < d; ++i) t += a[i * d + i];
  return t;
}

IMat3 rotation(const Seitz_Matrix& s) {
  IMat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = s[i][j];
  return r;
}

Vec3 translation(const Seitz_Matrix& s) {
  return {static_cast<float>(s[0][3]) / 24.0f, static_cast<float>(s[1][3]) / 24.0f,
          static_cast<float>(s[2][3]) / 24.0f};
}

// Rounding to the nearest 24th is needed because a float translation is rarely exact: 5/6 times 24
// comes out just under 20, and truncation would give 19.
Seitz_Matrix from_operator(const IMat3& r, const Vec3& t) {
  Seitz_Matrix s = Seitz_Identity();
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) s[i][j] = r[i][j];
    s[i][3] = static_cast<int>(std::lround(24.0 * static_cast<double>(t[i])));
  }
  return s;
}

std::string xyz(const Seitz_Matrix& s) {
  std::string t;
  CS::Get_SymSymbI(rotation(s), translation(s), t);
  return text::rtrim(t);
}

// Looks only at the first n entries, so one table serves for a group and for the subgroup at its
// head. Only the rotations are compared: operators that differ by a translation count as one.
// Returns -1 when there is no match.
int find_match(const std::vector<Seitz_Matrix>& table, int n, const Seitz_Matrix& s) {
  for (int r = 0; r < n; ++r)
    if (Seitz_Match(table[static_cast<std::size_t>(r)], s)) return r;
  return -1;
}

// Number of distinct rotations among the operators of the record.
int point_operations(const Space_Group_Type& SpG) {
  std::vector<IMat3> rots;
  for (const auto& op : SpG.SymOp)
    if (std::find(rots.begin(), rots.end(), op.Rot) == rots.end()) rots.push_back(op.Rot);
  return static_cast<int>(rots.size());
}

std::string kvec_text(const Vec3& k) {
  return "(" + text::strip(write_F(k[0], 9, 5)) + "," + text::strip(write_F(k[1], 9, 5)) + "," +
         text::strip(write_F(k[2], 9, 5)) + ")";
}

}  // namespace

Seitz_Matrix Seitz_Identity() {
  Seitz_Matrix s{};
  for (int i = 0; i < 4; ++i) s[i][i] = 1;
  return s;
}

// b acts first. Translations are left as they come, negative or beyond 24, since the phases are
// computed from lattice shifts that a reduction would lose.
Seitz_Matrix Seitz_Product(const Seitz_Matrix& a, const Seitz_Matrix& b) {
  Seitz_Matrix c{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int q = 0; q < 4; ++q) c[i][j] += a[i][q] * b[q][j];
  return c;
}

// The inverse of x' = Rx + t has the rotation R^-1 and the translation -R^-1 t.
Seitz_Matrix Seitz_Inverse(const Seitz_Matrix& a) {
  const IMat3 r = rotation(a);
  const int det = TELK_Math_3D::Determ_A_I(r);
  Seitz_Matrix s = Seitz_Identity();
  // Adjugate over the determinant (+-1 for a crystallographic rotation).
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Cyclic indices carry the cofactor signs, and deriving the rows from j and the columns from
      // i gives the transpose that the adjugate needs.
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      s[i][j] = (r[i1][j1] * r[i2][j2] - r[i1][j2] * r[i2][j1]) / det;
    }
  for (int i = 0; i < 3; ++i) {
    s[i][3] = 0;
    for (int j = 0; j < 3; ++j) s[i][3] -= s[i][j] * a[j][3];
  }
  return s;
}

bool Seitz_Match(const Seitz_Matrix& a, const Seitz_Matrix& b) { return Equal_Operator_Block(3, {a}, 1, {b}, 1); }

// a and b count from 1. With n = 3 only the rotations are compared, which is how Seitz_Match uses
// it; n = 4 adds the translations.
bool Equal_Operator_Block(int n, const std::vector<Seitz_Matrix>& A, int a, const std::vector<Seitz_Matrix>& B,
                          int b) {
  const Seitz_Matrix& x = A[static_cast<std::size_t>(a - 1)];
  const Seitz_Matrix& y = B[static_cast<std::size_t>(b - 1)];
  for (int i = 0; i < std::min(n, 4); ++i)
    for (int j = 0; j < std::min(n, 4); ++j)
      if (x[i][j] != y[i][j]) return false;
  return true;
}

// The generators come in the last ng of 48 places, the first one in the very last place; the group
// is written back from the front. start receives for each generator the 1-based place where its
// elements begin: one generator of order 2 gives start = {2} and order = 2.
void Close_Operator_Group(std::vector<int>& start, int ng, int& order, std::vector<Seitz_Matrix>& list) {
  constexpr int places = 48;
  list.resize(places, Seitz_Identity());
  ng = std::clamp(ng, 0, places - 1);
  std::vector<Seitz_Matrix> gens;  // taken before their places can be filled
  for (int g = 1; g <= ng; ++g) gens.push_back(list[static_cast<std::size_t>(places - g)]);
  std::vector<Seitz_Matrix> table{Seitz_Identity()};
  start.assign(static_cast<std::size_t>(ng), 0);
  for (int g = 0; g < ng; ++g) {
    int next = static_cast<int>(table.size());
    start[static_cast<std::size_t>(g)] = next % places + 1;
    Extend_By_Generator(gens[static_cast<std::size_t>(g)], table, next, next);
  }
  for (std::size_t q = 0; q < table.size(); ++q) list[q % places] = table[q];
  order = static_cast<int>(table.size());
}

void Reduce_Translations_24(const std::vector<Seitz_Matrix>& A, std::vector<Seitz_Matrix>& B, int n) {
  if (static_cast<int>(B.size()) < n) B.resize(static_cast<std::size_t>(n), Seitz_Identity());
  for (int k = 0; k < n; ++k) {
    Seitz_Matrix s = A[static_cast<std::size_t>(k)];
    // One turn is added first because % keeps the sign of a negative number: -6 becomes 18.
    // Components must not be below -24.
    for (int i = 0; i < 3; ++i) s[i][3] = (s[i][3] + 24) % 24;
    B[static_cast<std::size_t>(k)] = s;
  }
}

void Invert_Operator_24(const std::vector<Seitz_Matrix>& A, int a, std::vector<Seitz_Matrix>& B, int b) {
  if (static_cast<int>(B.size()) < b) B.resize(static_cast<std::size_t>(b), Seitz_Identity());
  B[static_cast<std::size_t>(b - 1)] = Seitz_Inverse(A[static_cast<std::size_t>(a - 1)]);
}

// Both operators should have the same rotation and differ by a translation t; the result is the
// phase k.t in 24ths of a turn, in [0, 24). For a component 1/2 of k and a difference of one cell
// (24) it is 12, a factor of -1.
double Translation_Phase(const Vec3& k, const Seitz_Matrix& a, const Seitz_Matrix& b) {
  double x = 0.0;
  for (int i = 0; i < 3; ++i) x += static_cast<double>(k[i]) * static_cast<double>(a[i][3] - b[i][3]);
  x = std::fmod(x, 24.0);
  if (x < 0) x += 24.0;
  // k is stored in float, so a whole turn can come out slightly below 24; it is taken as 0.
  if (24.0 - x < 1e-4) x = 0.0;
  return x;
}

void Modulus_Phase(cd z, double& modulus, double& phase) {
  modulus = std::abs(z);
  if (modulus == 0.0) {
    phase = 0.0;
    return;
  }
  phase = std::atan2(z.imag(), z.real()) / kTurn24;
  if (phase < 0) phase += 24.0;
  // A tiny negative phase plus 24 can round to 24 exactly; this keeps the range half-open.
  if (phase >= 24.0) phase -= 24.0;
}

// The first entries of the table must be a group H with the identity at its head. Each round
// appends a coset g^m H led by g^m, so entry m*n+r is g^m h_r, the order in which the irreps are
// laid out. The rounds stop at the first power whose rotation is already present, so a g within H
// adds nothing.
void Extend_By_Generator(const Seitz_Matrix& g, std::vector<Seitz_Matrix>& table, int& next, int first) {
  const int n = first;
  table.resize(static_cast<std::size_t>(next));
  int j = next;
  Seitz_Matrix cand = g;
  for (bool start = true;; start = false) {
    // Entry j-n leads the coset just added, so the candidate is the next power of g. With H of two
    // elements and a twofold g outside it, entries 2 and 3 are added, g^2 is then found in the
    // table and next becomes 4.
    if (!start) cand = Seitz_Product(g, table[static_cast<std::size_t>(j - n)]);
    if (find_match(table, j, cand) >= 0) break;
    const int a = j;
    table.push_back(cand);
    ++j;
    for (int r = 1; r < n; ++r, ++j)
      table.push_back(Seitz_Product(table[static_cast<std::size_t>(a)], table[static_cast<std::size_t>(r)]));
  }
  next = j;
}

std::vector<Seitz_Matrix> Space_Group_Generators(std::ostream& out, const Space_Group_Type& SpG) {
  Write_SpaceGroup(SpG, &out, true);
  std::vector<Seitz_Matrix> gens;
  const int ngen = std::min<int>(SpG.Num_Generators, static_cast<int>(SpG.SymOp.size()) - 1);
  for (int i = 1; i <= ngen; ++i) gens.push_back(from_operator(SpG.SymOp[i].Rot, SpG.SymOp[i].Tr));
  const bool centric = SpG.Centred != 1 && SpG.Num_Ops < static_cast<int>(SpG.SymOp.size());
  if (centric) {
    Seitz_Matrix inv = Seitz_Identity();
    for (int i = 0; i < 3; ++i) inv[i][i] = -1;
    // Centred equal to 0 takes the inversion with its translation from the operator list, at index
    // Num_Ops; the other centric case uses the inversion at the origin.
    if (SpG.Centred == 0) inv = from_operator(SpG.SymOp[SpG.Num_Ops].Rot, SpG.SymOp[SpG.Num_Ops].Tr);
    gens.push_back(inv);
  }
  auto symb = [&](int i) {
    return i < static_cast<int>(SpG.SymopSymb.size()) ? text::fit(SpG.SymopSymb[i], 50) : text::fit(xyz(gens.back()), 50);
  };
  out << "\n => Number of generators of space group: " << write_I(static_cast<long long>(gens.size()), 3) << "\n\n";
  for (int i = 1; i <= ngen; ++i) out << " GEN(" << i << "): " << symb(i) << '\n';
  if (centric) out << " GEN(" << gens.size() << "): " << symb(SpG.Num_Ops) << '\n';
  return gens;
}

std::vector<Seitz_Matrix> Coset_Representatives(std::ostream& out, const Space_Group_Type& SpG,
                                                const std::string& group_text) {
  const std::vector<Seitz_Matrix> gens = Space_Group_Generators(out, SpG);
  std::vector<Seitz_Matrix> table{Seitz_Identity()};
  for (const auto& g : gens) {
    int next = static_cast<int>(table.size());
    Extend_By_Generator(g, table, next, next);
  }
  // A generator that does not normalise the group built before it leaves
  // the cosets short: close under products, then add what is still missing.
  const int expected = point_operations(SpG);
  bool completed = false;
  // Each pass closes the table first and then adds at most one operator whose rotation is missing.
  // The last pass, with op equal to the number of operators, only closes, so an operator added at
  // the end is multiplied out as well.
  for (std::size_t op = 0; static_cast<int>(table.size()) < expected && op <= SpG.SymOp.size(); ++op) {
    for (bool grown = true; grown;) {
      grown = false;
      for (std::size_t a = 0; a < table.size(); ++a)
        for (std::size_t b = 0; b < table.size(); ++b) {
          const Seitz_Matrix c = Seitz_Product(table[a], table[b]);
          if (find_match(table, static_cast<int>(table.size()), c) < 0) {
            table.push_back(c);
            grown = completed = true;
          }
        }
    }
    if (op < SpG.SymOp.size()) {
      const Seitz_Matrix s = from_operator(SpG.SymOp[op].Rot, SpG.SymOp[op].Tr);
      if (find_match(table, static_cast<int>(table.size()), s) < 0) {
        table.push_back(s);
        completed = true;
      }
    }
  }
  out << "\n  TRANSLATIONAL COSET REPRESENTATIVES OF SPACE GROUP: " << group_text << "\n\n"
      << "  Num          Symmetry-Element                  Eqv. Positions \n"
      << " -------------------------------------------------------------- \n";
  for (std::size_t i = 0; i < table.size(); ++i) {
    std::string symb;
    CS::Symmetry_Symbol_Str(rotation(table[i]), translation(table[i]), symb);
    out << " (" << write_I(static_cast<long long>(i + 1), 3) << ")   " << text::fit(text::strip(symb), 40)
        << xyz(table[i]) << '\n';
  }
  if (completed)
    out << " => The cyclic extension by the generators gave a part of the group: completed by closure\n";
  out << " \n";
  return table;
}

// Solves A_j U = U B_j for all j at once, as a homogeneous linear system whose unknowns are the
// d*d elements of U, row by row. With no pairs given, one block of zero rows remains and U gets a
// single nonzero element. Returns false when only U = 0 solves the system.
bool Extension_Matrix(const std::vector<CMat>& A, const std::vector<CMat>& B, int d, CMat& U) {
  const int nc = d * d, nr = std::max<int>(1, static_cast<int>(A.size())) * nc;
  std::vector<CMat> S(static_cast<std::size_t>(nr), CMat(static_cast<std::size_t>(nc)));
  for (std::size_t j = 0; j < A.size(); ++j)
    for (int x = 0; x < d; ++x)
      for (int y = 0; y < d; ++y) {
        CMat& row = S[j * nc + x * d + y];
        // This row states that element (x,y) of U B - A U is zero. Both terms can fall on the same
        // unknown when x = y = q, hence += and -= instead of assignments.
        for (int q = 0; q < d; ++q) {
          row[x * d + q] += B[j][q * d + y];
          row[q * d + y] -= A[j][x * d + q];
        }
      }
  // Rounding residues would dominate their scaled rows.
  for (CMat& row : S)
    for (cd& v : row) {
      if (std::abs(v.real()) < 1e-6) v.real(0.0);
      if (std::abs(v.imag()) < 1e-6) v.imag(0.0);
    }
  // Gaussian elimination with scaled partial pivoting to reduced row-echelon form.
  std::vector<double> scale(static_cast<std::size_t>(nr), 1.0);
  for (int r = 0; r < nr; ++r) {
    double m = 0;
    for (const cd& v : S[r]) m = std::max(m, std::abs(v));
    if (m > 0) scale[r] = 1.0 / m;
  }
  std::vector<int> pivot_col;
  std::vector<bool> is_pivot(static_cast<std::size_t>(nc), false);
  int prow = 0;
  for (int c = 0; c < nc && prow < nr; ++c) {
    int best = -1;
    double bv = 0;
    for (int r = prow; r < nr; ++r)
      if (std::abs(S[r][c]) * scale[r] > bv) {
        bv = std::abs(S[r][c]) * scale[r];
        best = r;
      }
    if (best < 0 || bv < 1e-6) continue;
    std::swap(S[best], S[prow]);
    std::swap(scale[best], scale[prow]);
    const cd inv = 1.0 / S[prow][c];
    for (int q = c; q < nc; ++q) S[prow][q] *= inv;
    // Clearing above the pivot as well as below lets each pivot row give its unknown directly from
    // the free ones, without back substitution.
    for (int r = 0; r < nr; ++r) {
      if (r == prow || S[r][c] == 0.0) continue;
      const cd f = S[r][c];
      for (int q = c; q < nc; ++q) {
        S[r][q] -= f * S[prow][q];
        if (std::abs(S[r][q].real()) < 1e-9) S[r][q].real(0.0);
        if (std::abs(S[r][q].imag()) < 1e-9) S[r][q].imag(0.0);
      }
    }
    pivot_col.push_back(c);
    is_pivot[c] = true;
    ++prow;
  }
  int f = -1;
  for (int c = 0; c < nc && f < 0; ++c)
    if (!is_pivot[c]) f = c;
  if (f < 0) return false;
  U.assign(static_cast<std::size_t>(nc), 0.0);
  // With the free unknown f at -1 and the other free ones at 0, pivot row j reads U[pivot_col[j]]
  // - S[j][f] = 0, so column f holds the solution as it stands.
  U[f] = -1.0;
  for (std::size_t j = 0; j < pivot_col.size(); ++j) U[pivot_col[j]] = S[j][f];
  double norm = 0;
  // Only the first row of U is measured. An intertwiner between irreducible unitary
  // representations is a multiple of a unitary matrix, so bringing one row to length 1 does it for
  // the others.
  for (int b = 0; b < d; ++b) norm += std::norm(U[b]);
  norm = std::sqrt(norm);
  if (norm < 1e-6) norm = 1.0;
  for (cd& u : U) u /= norm;
  return true;
}

namespace little_group_detail {

// In step i the subgroup H is the first n entries of ops and the larger group the first n2. A
// chain {1, 2, 4, 12} with 24 elements has the indices 2, 2, 3, 2. What the two constructions need
// from the group is put into st; on failure message gives the reason.
bool prepare_generator(const Vec3& k, int i, const std::vector<int>& chain, const std::vector<Seitz_Matrix>& ops,
                       Generator_Step& st, std::string& message) {
  const int nG = static_cast<int>(ops.size()), ngen = static_cast<int>(chain.size());
  st.i = i;
  st.n = chain[i];
  st.n2 = i + 1 < ngen ? chain[i + 1] : nG;
  st.g = ops[static_cast<std::size_t>(st.n)];
  const int n = st.n, n2 = st.n2;
  const Seitz_Matrix& g = st.g;
  st.p = n > 0 ? n2 / n : 0;
  const int p = st.p;
  if (n < 1 || n2 % n != 0 || (p != 2 && p != 3)) {
    message = "generator " + std::to_string(i + 1) + " (" + xyz(g) + ") has index " + std::to_string(n2) + "/" +
              std::to_string(n) + ", not 2 or 3";
    return false;
  }
  const Seitz_Matrix ginv = Seitz_Inverse(g);
  // Conjugates g^-c h_l g^c (c = 1 ... p-1) as elements of H and their phases.
  st.conj.assign(static_cast<std::size_t>(p), std::vector<int>(static_cast<std::size_t>(n)));
  st.cphase.assign(static_cast<std::size_t>(p), std::vector<double>(static_cast<std::size_t>(n)));
  for (int l = 0; l < n; ++l) {
    // Slot 0 holds h_l itself with phase 0, so block 0 of an induced matrix needs no special case.
    st.conj[0][l] = l;
    Seitz_Matrix w = ops[static_cast<std::size_t>(l)];
    for (int c = 1; c < p; ++c) {
      // w is conjugated again rather than replaced by its table entry, so its lattice translation
      // adds up over the powers and the phase belongs to the whole of g^-c h_l g^c.
      w = Seitz_Product(ginv, Seitz_Product(w, g));
      const int r = find_match(ops, n, w);
      if (r < 0) {
        message = "generator " + std::to_string(i + 1) + " (" + xyz(g) + ") does not normalise the group before it";
        return false;
      }
      st.conj[c][l] = r;
      // The conjugate equals its table element only up to a lattice translation t; its matrix is
      // the stored one times exp(2 pi i k.t).
      st.cphase[c][l] = Translation_Phase(k, w, ops[static_cast<std::size_t>(r)]);
    }
  }
  Seitz_Matrix gp = g;
  for (int c = 1; c < p; ++c) gp = Seitz_Product(g, gp);
  // g^p must fall in H: both constructions need D(g^p), which is wp times the stored matrix of
  // element rp.
  st.rp = find_match(ops, n, gp);
  if (st.rp < 0) {
    message = "the power " + std::to_string(p) + " of generator " + std::to_string(i + 1) + " is not in the group before it";
    return false;
  }
  st.php = Translation_Phase(k, gp, ops[static_cast<std::size_t>(st.rp)]);
  st.wp = from_phase(st.php);
  for (int m = 1; m < p; ++m)
    for (int r = 0; r < n; ++r) {
      const Seitz_Matrix& e = ops[static_cast<std::size_t>(m * n + r)];
      Seitz_Matrix pw = ops[static_cast<std::size_t>(r)];
      for (int q = 0; q < m; ++q) pw = Seitz_Product(g, pw);
      // The translations must agree exactly too, because the matrix at m*n+r is stored as the
      // product D(g)^m D(h_r) with no phase for a lattice shift.
      if (!Seitz_Match(e, pw) || e[0][3] != pw[0][3] || e[1][3] != pw[1][3] || e[2][3] != pw[2][3]) {
        message = "the element table is not in the order of the generator chain";
        return false;
      }
    }
  return true;
}

// Block s belongs to the coset g^s H. Dg carries block s to s+1 through unit blocks and the last
// block back to block 0 through D(g^p). For p = 2, d = 1 and D(g^2) = -1 its rows are (0, -1) and
// (1, 0), and its square is -1 as required.
void induce_irrep(const Built_Irreps& cur, const Generator_Step& st, int X, Built_Irreps& nxt) {
  const int n = st.n, p = st.p, d = cur.dim[X];
  const int D = p * d;
  CMat Mp = cur.D[X][st.rp];
  for (cd& v : Mp) v *= st.wp;
  CMat Dg(static_cast<std::size_t>(D * D));
  for (int s = 0; s + 1 < p; ++s)
    for (int a = 0; a < d; ++a) Dg[((s + 1) * d + a) * D + s * d + a] = 1.0;
  for (int a = 0; a < d; ++a)
    for (int b = 0; b < d; ++b) Dg[a * D + (p - 1) * d + b] = Mp[a * d + b];
  std::vector<CMat> mats(static_cast<std::size_t>(st.n2));
  for (int e = 0; e < n; ++e) {
    CMat M(static_cast<std::size_t>(D * D));
    for (int s = 0; s < p; ++s) {
      const cd ph = from_phase(st.cphase[s][e]);
      const CMat& G = cur.D[X][st.conj[s][e]];
      for (int a = 0; a < d; ++a)
        for (int b = 0; b < d; ++b) M[(s * d + a) * D + s * d + b] = ph * G[a * d + b];
    }
    mats[e] = std::move(M);
  }
  // Each coset is computed from the one before it, so m must ascend.
  for (int m = 1; m < p; ++m)
    for (int e = 0; e < n; ++e) mats[m * n + e] = mat_mul(Dg, mats[(m - 1) * n + e], D);
  nxt.dim.push_back(D);
  nxt.D.push_back(std::move(mats));
}

}  // namespace little_group_detail

namespace {

using little_group_detail::Generator_Step;

// The representations of H conjugate to X under g^m (m = 1 ... p-1), each
// marked as met; orbit[0] is X.
bool conjugate_orbit(const Built_Irreps& cur, const Generator_Step& st, int X, std::vector<bool>& pending,
                     std::vector<int>& orbit, std::string& message) {
  const int nrep = static_cast<int>(cur.dim.size()), d = cur.dim[X];
  auto chi = [&cur](int x, int e) { return trace(cur.D[x][e], cur.dim[x]); };
  orbit.assign(static_cast<std::size_t>(st.p), X);
  for (int m = 1; m < st.p; ++m) {
    int found = -1;
    // The search can start at X: an earlier representation had its whole orbit marked when it was
    // treated, and X would no longer be pending if it belonged there.
    for (int a = X; a < nrep; ++a) {
      if (cur.dim[a] != d) continue;
      bool same = true;
      // Equal characters on all of H mean equivalent representations. The conjugate's character at
      // h_e is that of X at g^-m h_e g^m, times the phase of the translation left over.
      for (int e = 0; e < st.n && same; ++e)
        same = std::abs(from_phase(st.cphase[m][e]) * chi(X, st.conj[m][e]) - chi(a, e)) < 1e-4;
      if (same) found = a;
    }
    if (found < 0) {
      message = "a conjugate of representation " + std::to_string(X + 1) + " under generator " +
                std::to_string(st.i + 1) + " matches none of the group before it";
      return false;
    }
    // The members of an orbit share one induced representation, so treating a partner again would
    // produce it twice.
    pending[found] = false;
    orbit[m] = found;
  }
  pending[X] = false;
  return true;
}

// Extension: D(g) = lambda U with D(h) U = U D(g^-1 h g), one representation
// per p-th root lambda.
bool extend_irrep(const Built_Irreps& cur, const Generator_Step& st, const std::vector<int>& chain, int X,
                  Built_Irreps& nxt, std::string& message) {
  const int n = st.n, p = st.p, d = cur.dim[X];
  const CMat& Gr = cur.D[X][st.rp];
  // For d = 1 the matrices are numbers and commute, so U = 1 will do and only the root lambda is
  // left to find.
  CMat U{1.0};
  if (d > 1) {
    std::vector<CMat> A, B;
    // It is enough to impose the condition on generators of H, which are the chain entries before
    // step i.
    for (int j = 0; j < st.i; ++j) {
      const int e = chain[j];
      A.push_back(cur.D[X][e]);
      CMat b = cur.D[X][st.conj[1][e]];
      for (cd& v : b) v *= from_phase(st.cphase[1][e]);
      B.push_back(b);
    }
    if (!Extension_Matrix(A, B, d, U)) {
      message = "no intertwining matrix for representation " + std::to_string(X + 1) + " under generator " +
                std::to_string(st.i + 1) + " (the system has no free column)";
      return false;
    }
  }
  CMat Up = U;
  for (int c = 1; c < p; ++c) Up = mat_mul(U, Up, d);
  // U^p is a multiple of D(g^p), so one nonzero element is enough to give the ratio.
  int piv = -1;
  for (int q = 0; q < d * d && piv < 0; ++q)
    if (std::abs(Up[q]) > 1e-6) piv = q;
  if (piv < 0) {
    message = "the intertwining matrix of representation " + std::to_string(X + 1) + " is singular";
    return false;
  }
  // The roots are numbered from the summed phase phi_p + phase(D_X(h_r)) - phase(U^p),
  // each in [0, 24), not from the principal argument.
  double mg = 0, phg = 0, mu = 0, phu = 0;
  Modulus_Phase(Gr[piv], mg, phg);
  Modulus_Phase(Up[piv], mu, phu);
  const double summed = st.php + phg - phu;
  const double size = std::pow(mg / mu, 1.0 / p);
  for (int j = 0; j < p; ++j) {
    // The p roots lie 24/p apart. With p = 2 and summed = 12 the phases are 6 and 18, so for size
    // 1 lambda is i or -i.
    const cd lambda = std::polar(size, (24.0 * j + summed) / p * kTurn24);
    CMat Dg = U;
    for (cd& v : Dg) v *= lambda;
    std::vector<CMat> mats(static_cast<std::size_t>(st.n2));
    for (int e = 0; e < n; ++e) mats[e] = cur.D[X][e];
    for (int m = 1; m < p; ++m)
      for (int e = 0; e < n; ++e) mats[m * n + e] = mat_mul(Dg, mats[(m - 1) * n + e], d);
    nxt.dim.push_back(d);
    nxt.D.push_back(std::move(mats));
  }
  return true;
}

}  // namespace

bool Build_Little_Group_Irreps(const Vec3& k, const std::vector<int>& chain, const std::vector<Seitz_Matrix>& ops,
                               Built_Irreps& irreps, std::string& message) {
  const int nG = static_cast<int>(ops.size());
  Built_Irreps cur;
  // The start is the group of the identity alone with its one representation. An empty chain keeps
  // it, and ops must then hold a single element to pass the sum check at the end.
  cur.dim = {1};
  cur.D = {{CMat{1.0}}};
  const int ngen = static_cast<int>(chain.size());
  for (int i = 0; i < ngen; ++i) {
    Generator_Step st;
    if (!little_group_detail::prepare_generator(k, i, chain, ops, st, message)) return false;
    const int nrep = static_cast<int>(cur.dim.size());
    std::vector<bool> pending(static_cast<std::size_t>(nrep), true);
    Built_Irreps nxt;
    for (int X = 0; X < nrep; ++X) {
      if (!pending[X]) continue;
      std::vector<int> orbit;
      if (!conjugate_orbit(cur, st, X, pending, orbit, message)) return false;
      // p is prime, so an orbit has either one member or p, and the first conjugate decides:
      // extension gives p representations of the same dimension, induction one of p times the
      // dimension.
      if (orbit[1] == X) {
        if (!extend_irrep(cur, st, chain, X, nxt, message)) return false;
      } else {
        // Induction from the orbit: block s carries the conjugate by g^s.
        little_group_detail::induce_irrep(cur, st, X, nxt);
      }
    }
    cur = std::move(nxt);
  }
  // The squared dimensions of the irreps of a group add up to its order, so a lost or repeated
  // representation shows here. irreps is assigned only after this test.
  int sum = 0;
  for (int d : cur.dim) sum += d * d;
  if (sum != nG) {
    message = "the dimensions of the representations do not add up to the order " + std::to_string(nG);
    return false;
  }
  irreps = std::move(cur);
  return true;
}

bool Get_Little_Group(std::ostream& out, const Space_Group_Type& SpG, const Vec3& k, const std::string& k_label,
                      const std::string& group_text, Irreps_Record& rec, std::string& message) {
  const std::string lab2 = text::fit(k_label, 2);
  auto fail = [&](const std::string& why) {
    message = " => The little group of k = " + kvec_text(k) + " in " + text::strip(SpG.HM_Symbol) + ": " + why;
    return false;
  };
  out << " \n  \n";
  const std::vector<Seitz_Matrix> cosets = Coset_Representatives(out, SpG, group_text);
  out << " \n => The lattice symbol is " << SpG.Lattice_Symbol << '\n';
  out << " \n \n  The conventional k-vector is\n";
  for (int i = 0; i < 3; ++i) out << "   " << write_F(k[i], 9, 5);
  out << "\n \n THE GENERATORS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT " << lab2 << "\n\n";
  // Selection: R leaves k invariant modulo the reciprocal lattice of the
  // centred lattice (h = kR - k integral and h.c integral for each centring c).
  struct Entry {
    Seitz_Matrix s;
    bool diagonal, trace_zero, two_fold, candidate, proper;
  };
  std::vector<Entry> lg{{Seitz_Identity(), true, false, false, false, true}};
  int inversion = -1;
  for (std::size_t j = 1; j < cosets.size(); ++j) {
    const IMat3 R = rotation(cosets[j]);
    std::array<double, 3> h{};
    bool ok = true;
    for (int c = 0; c < 3; ++c) {
      // h is the row vector kR - k. For k = (1/2,0,0) the inversion gives h = (-1,0,0), which
      // passes in a primitive lattice; with a centring c = (1/2,1/2,1/2), h.c = -1/2 rules the
      // operator out.
      h[c] = -static_cast<double>(k[c]);
      for (int i = 0; i < 3; ++i) h[c] += static_cast<double>(k[i]) * R[i][c];
      if (std::fabs(h[c] - std::round(h[c])) >= 1e-4) ok = false;
      h[c] = std::round(h[c]);
    }
    for (std::size_t c = 1; ok && c < SpG.Latt_trans.size(); ++c) {
      double x = 0;
      for (int i = 0; i < 3; ++i) x += h[i] * SpG.Latt_trans[c][i];
      if (std::fabs(x - std::round(x)) > 1e-3) ok = false;
    }
    if (!ok) continue;
    const int tr = R[0][0] + R[1][1] + R[2][2], det = TELK_Math_3D::Determ_A_I(R);
    const bool diag = R[0][1] == 0 && R[0][2] == 0 && R[1][0] == 0 && R[1][2] == 0 && R[2][0] == 0 && R[2][1] == 0;
    lg.push_back({cosets[j], diag, tr == 0, tr == -1 && det == 1, true, det >= 1});
    if (tr == -3 && det == -1) inversion = static_cast<int>(lg.size()) - 1;
  }
  const int n_lg = static_cast<int>(lg.size());
  std::vector<Seitz_Matrix> gk{Seitz_Identity()};
  std::vector<int> chain;
  auto flag = [&](int pass, const Entry& e) {
    return pass == 0 ? e.diagonal : pass == 1 ? e.trace_zero : pass == 2 ? e.two_fold : e.candidate;
  };
  auto extend = [&](int u) {
    const int first = static_cast<int>(gk.size());
    int next = first;
    Extend_By_Generator(lg[u].s, gk, next, first);
    for (auto& e : lg)
      if (find_match(gk, static_cast<int>(gk.size()), e.s) >= 0) e.candidate = false;
    // first is the place of the new generator in gk and also the order of the group before it;
    // prepare_generator reads it in both senses.
    chain.push_back(first);
  };
  // The order of the passes serves to keep the indices at 2 or 3. The 24 proper rotations of a
  // cube are reached through 2, 4 and 12 elements; a start with a threefold axis could reach 6 and
  // then face an index of 4.
  for (int pass = 0; pass < 4; ++pass)
    for (int u = 1; u < n_lg; ++u)
      if (flag(pass, lg[u]) && lg[u].candidate && lg[u].proper) extend(u);
  if (static_cast<int>(gk.size()) != n_lg) {
    // Proper rotations make up half of a group that has improper elements, so one improper
    // generator completes it. The inversion is preferred, otherwise the first remaining candidate
    // in the order of the passes.
    int u = inversion;
    for (int pass = 0; pass < 4 && u < 0; ++pass)
      for (int v = 1; v < n_lg && u < 0; ++v)
        if (flag(pass, lg[v]) && lg[v].candidate) u = v;
    if (u > 0) extend(u);
  }
  const bool trivial = chain.empty();
  if (static_cast<int>(gk.size()) != n_lg) {
    out << " => The generator chain gives " << gk.size() << " of the " << n_lg << " elements of the little group\n";
    return fail("the generator chain gives " + std::to_string(gk.size()) + " of its " + std::to_string(n_lg) +
                " elements");
  }
  const std::vector<int> listed = trivial ? std::vector<int>{0} : chain;
  if (listed.size() >= 2)
    out << " The little group can be generated from the following " << listed.size() << " elements:-\n\n";
  else
    out << " The little group can be generated from the following elements: \n\n";
  for (std::size_t i = 0; i < listed.size(); ++i)
    out << "  => GENk(" << i + 1 << "): " << xyz(gk[static_cast<std::size_t>(listed[i])]) << '\n';
  Built_Irreps irreps;
  std::string why;
  if (!Build_Little_Group_Irreps(k, chain, gk, irreps, why)) {
    out << " => " << why << '\n';
    return fail(why);
  }
  const int n = static_cast<int>(gk.size());
  out << "\n REPRESENTATIVE ELEMENTS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT " << lab2 << "\n\n";
  for (int i = 0; i < n; ++i) out << "  Operator of Gk Number(" << write_I(i + 1, 2) << "): " << xyz(gk[i]) << '\n';
  // The record is replaced only once the irreps are built, so a failure above leaves the caller's
  // record as it was.
  rec = Irreps_Record{};
  rec.kvec = k;
  rec.nsym_k = n;
  for (int i = 0; i < n; ++i) {
    rec.rot_k.push_back(rotation(gk[i]));
    // The translations go out unreduced, because the phases of the matrices fit exactly these
    // operators; Write_Gk_Irreps later reduces the translations and corrects the phases together.
    rec.trans_k.push_back(translation(gk[i]));
    rec.label_k.push_back("SYMM_K(" + write_I(i + 1, 2) + ")");
  }
  rec.nirreps = static_cast<int>(irreps.dim.size());
  rec.irrep_dim = irreps.dim;
  for (int e = 0; e < rec.nirreps; ++e) {
    const int d = irreps.dim[e];
    std::vector<std::vector<float>> mods, phases;
    for (int g = 0; g < n; ++g) {
      std::vector<float> mo(static_cast<std::size_t>(d * d)), ph(static_cast<std::size_t>(d * d));
      for (int q = 0; q < d * d; ++q) {
        cd z = irreps.D[e][g][q];
        // Rounding residues would otherwise give an element that is really zero an arbitrary
        // phase.
        if (std::fabs(z.real()) < 1e-7) z.real(0.0);
        if (std::fabs(z.imag()) < 1e-7) z.imag(0.0);
        double m = 0, p = 0;
        Modulus_Phase(z, m, p);
        p /= 24.0;
        // In turns now: 6 has become 0.25. A value just below a full turn is set to 0 here, since
        // the conversion to float could round it to 1.
        if (p >= 1.0 - 1e-7) p = 0.0;
        mo[q] = static_cast<float>(m);
        ph[q] = static_cast<float>(p);
      }
      mods.push_back(std::move(mo));
      phases.push_back(std::move(ph));
    }
    rec.irrep_mod.push_back(std::move(mods));
    rec.irrep_phase.push_back(std::move(phases));
  }
  return true;
}

void List_Read_Irreps(std::ostream& out, const Space_Group_Type& SpG, const Vec3& k, const std::string& k_label,
                      const std::vector<std::string>& lines, const Irreps_Record& rec) {
  Space_Group_Generators(out, SpG);
  const std::string rule = "  ------------------------------------------------------";
  out << '\n' << rule << '\n'
      << (rec.full_group_ir      ? "    LIST OF READ GROUP OPERATORS AND PHYSICALLY IRREPS"
          : rec.ext_little_group ? "  EXTENDED LITTLE GROUP OPERATORS AND PHYSICALLY IRREPS"
                                 : "    LIST  OF  READ  LITTLE GROUP  OPERATORS AND IRREPS")
      << '\n' << rule << "\n\n";
  out << " => The conventional k-vector is: (" << write_F(k[0], 9, 5) << write_F(k[1], 9, 5) << write_F(k[2], 9, 5)
      << " )  with label: " << text::strip(k_label) << "\n \n";
  std::size_t i = 0;
  while (i < lines.size() && lines[i].rfind("LITTLE_GROUP", 0) != 0 && lines[i].rfind("FULL_GROUP_IR", 0) != 0 &&
         lines[i].rfind("EXTENDED_LITTLE_GROUP", 0) != 0)
    ++i;
  if (i == lines.size()) return;
  out << text::rtrim(lines[i]) << '\n';
  // A block shorter than its counts ends the echo at the end of the file.
  auto echo = [&] {
    if (++i >= lines.size()) return false;
    out << text::rtrim(lines[i]) << '\n';
    return true;
  };
  for (int s = 0; s < rec.nsym_k; ++s) {
    if (!echo()) return;
    for (int t = 0; t < rec.nirreps; ++t) {
      if (!echo()) return;
      // An irrep read with phases takes a second line. echo moves i forward, so it may run only
      // when the flag is set; the size test covers a list of flags shorter than nirreps.
      if (t < static_cast<int>(rec.irrep_complex.size()) && rec.irrep_complex[t] && !echo()) return;
    }
  }
}

}  // namespace TELK_Representations
