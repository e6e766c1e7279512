// Magnetic orbits, stabilizers and the site constraints on magnetic moments.
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/symmetry/magnetic/magnetic_structures.h"
#include "lib/symmetry/magnetic/magnetic_orbits_steps.h"
#include "lib/symmetry/magnetic/magnetic_structures_detail.h"

namespace TELK_Magnetic_Symmetry {

namespace {

namespace CS = TELK_Crystallographic_Symmetry;
using namespace mstruct_detail;

// The product is taken in floating point although the operator matrix is integer, since moments
// carry fractional components. The rows of m are applied to v as a column, the same convention
// that lets the rows of the summed matrix be read as relations between components.
Vec3 times(const IMat3& m, const Vec3& v) {
  Vec3 r{};
  for (int i = 0; i < 3; ++i)
    r[i] = static_cast<float>(m[i][0]) * v[0] + static_cast<float>(m[i][1]) * v[1] +
           static_cast<float>(m[i][2]) * v[2];
  return r;
}

// Number of operators that can be indexed in both SymOp and MSymOp, whatever Multip claims. A
// negative Multip or an empty list gives 0, so the loops that start at 1 do not run.
int op_count(const Magnetic_Space_Group_Type& g) {
  std::size_t n = static_cast<std::size_t>(g.Multip > 0 ? g.Multip : 0);
  n = std::min(n, std::min(g.SymOp.size(), g.MSymOp.size()));
  return static_cast<int>(n);
}

// Members after the identity: operator number (from 1) and translation.
void search_stabilizer(const Vec3& x, const Magnetic_Space_Group_Type& g, std::vector<int>& ptr,
                       std::vector<Vec3>& atr) {
  // The first operator is taken to be the identity and entered without a test, so the list is
  // never empty. The functions that sum over a stabilizer rely on this and start at its second
  // entry.
  ptr.assign(1, 1);
  atr.assign(1, Vec3{});
  const int n = op_count(g);
  for (int t1 = -1; t1 <= 1; ++t1)
    for (int t2 = -1; t2 <= 1; ++t2)
      for (int t3 = -1; t3 <= 1; ++t3)
        for (int l = 1; l < n; ++l) {
          // Only shifts of -1, 0 and 1 along each axis are tried, so x has to lie in or near the
          // cell. The inversion at the origin takes 0.5 to -0.5 and is found with shift 1, but
          // takes 1.5 to -1.5, which would need shift 3.
          const Vec3 y = CS::ApplySO(g.SymOp[static_cast<std::size_t>(l)], x);
          const float s = std::fabs(y[0] + static_cast<float>(t1) - x[0]) +
                          std::fabs(y[1] + static_cast<float>(t2) - x[1]) +
                          std::fabs(y[2] + static_cast<float>(t3) - x[2]);
          if (s <= 0.001f) {
            // An operator can match for one shift at most, because two shifts differ by whole
            // cells and the tolerance is 0.001. The list follows the order of the shifts, not that
            // of the operator numbers.
            ptr.push_back(l + 1);
            atr.push_back(Vec3{static_cast<float>(t1), static_cast<float>(t2), static_cast<float>(t3)});
          }
        }
}

// Walks the operators and calls on_new with the index from 0 of the operator that first reaches
// each position. At most room positions are kept, so mult is the full multiplicity only when the
// caller's arrays are large enough to hold the whole orbit.
template <class OnNew>
void orbit_walk(const Vec3& x, const Magnetic_Space_Group_Type& g, std::size_t room, int& mult,
                std::vector<Vec3>& pos, OnNew on_new) {
  mult = 0;
  pos.clear();
  if (room == 0) return;
  // The starting point is stored as given, not reduced to the cell, while later positions are
  // reduced. The comparison below works modulo whole cells, so an image equal to x is still
  // recognised.
  pos.push_back(x);
  on_new(0, x);
  mult = 1;
  const int n = op_count(g);
  for (int k = 1; k < n && pos.size() < room; ++k) {
    const Vec3 xx = TELK_Math_General::Modulo_Lat(CS::ApplySO(g.SymOp[static_cast<std::size_t>(k)], x));
    bool seen = false;
    // The "P" lattice leaves out the centring vectors, so positions related by a centring
    // translation count as separate members of the orbit.
    for (const Vec3& p : pos)
      if (CS::Lattice_Trans(Vec3{p[0] - xx[0], p[1] - xx[1], p[2] - xx[2]}, "P")) {
        seen = true;
        break;
      }
    if (seen) continue;
    // The position must be stored before on_new is called, because the callbacks take pos.size() -
    // 1 as the index to write to.
    pos.push_back(xx);
    on_new(k, xx);
    ++mult;
  }
}

}  // namespace

// An empty ptr means that the operator numbers are not wanted; otherwise the shorter of the two
// spans limits the orbit. The numbers written start from 1.
void Get_Magnetic_Position_Orbit(const Vec3& x, const Magnetic_Space_Group_Type& Spg, int& mult,
                                 std::span<Vec3> orb, std::span<int> ptr) {
  std::vector<Vec3> pos;
  std::size_t room = orb.size();
  if (!ptr.empty()) room = std::min(room, ptr.size());
  orbit_walk(x, Spg, room, mult, pos, [&](int k, const Vec3& p) {
    const std::size_t i = pos.size() - 1;
    orb[i] = p;
    if (!ptr.empty()) ptr[i] = k + 1;
  });
}

// Each position gets the moment carried there by the first operator that reaches it. Other
// operators may reach the same position and are not consulted, so the result is independent of
// their order only if the moment already obeys the constraints of its site.
void Get_Magnetic_Orbit(const Vec3& x, const Vec3& moment, const Magnetic_Space_Group_Type& Spg, int& mult,
                        std::span<Vec3> orb, std::span<Vec3> morb, std::span<int> ptr) {
  std::vector<Vec3> pos;
  std::size_t room = std::min(orb.size(), morb.size());
  if (!ptr.empty()) room = std::min(room, ptr.size());
  orbit_walk(x, Spg, room, mult, pos, [&](int k, const Vec3& p) {
    const std::size_t i = pos.size() - 1;
    orb[i] = p;
    // The matrix of MSymOp is applied alone, without Phas or a determinant, because in the groups
    // built from the database it already holds Phas det(R) R.
    morb[i] = k == 0 ? moment : times(Spg.MSymOp[static_cast<std::size_t>(k)].Rot, moment);
    if (!ptr.empty()) ptr[i] = k + 1;
  });
}

// The order returned counts the identity and is cut to the shorter span. Entries beyond it are
// zero, and zero is no valid operator number.
void Get_Magnetic_Stabilizer(const Vec3& x, const Magnetic_Space_Group_Type& Spg, int& order,
                             std::span<int> ptr, std::span<Vec3> atr) {
  for (int& p : ptr) p = 0;
  for (Vec3& v : atr) v = Vec3{};
  order = 0;
  std::vector<int> sp;
  std::vector<Vec3> sa;
  search_stabilizer(x, Spg, sp, sa);
  const std::size_t n = std::min({sp.size(), ptr.size(), atr.size()});
  for (std::size_t i = 0; i < n; ++i) {
    ptr[i] = sp[i];
    atr[i] = sa[i];
  }
  order = static_cast<int>(n);
}

namespace {

// Multipliers and parameter numbers of the codes; new parameter numbers in
// the order 1, 2, 3.
void decode_codes(const Vec3& codes, int& counter, std::array<float, 3>& mlt, std::array<int, 3>& par) {
  // A code is ten times the parameter number plus the multiplier, the sign applying to the whole.
  // Thus -30.5 gives multiplier -0.5 and parameter 3, while 1.0 has no parameter number yet and
  // takes the next one from counter. A code of 0 takes none.
  for (int j = 0; j < 3; ++j) {
    mlt[j] = std::fmod(codes[j], 10.0f);
    par[j] = static_cast<int>(std::fabs(codes[j]) / 10.0f);
    if (par[j] < 1 && std::fabs(mlt[j]) > 0.01f) par[j] = ++counter;
  }
}

// The stabilizer the caller gives, or the one searched on x in the cell.
void stabilizer_of(const Vec3& x, const Magnetic_Space_Group_Type& Spg, const int* order, std::span<const int> ptr,
                   std::span<const Vec3> atr, std::vector<int>& sp, std::vector<Vec3>& sa) {
  // A stabilizer from the caller is used only when the order and both spans are present, and its
  // first entry must be the identity. An order of zero or less stands for the identity alone.
  if (order != nullptr && !ptr.empty() && !atr.empty()) {
    const std::size_t n = std::min({static_cast<std::size_t>(*order > 0 ? *order : 0), ptr.size(), atr.size()});
    sp.assign(ptr.begin(), ptr.begin() + static_cast<std::ptrdiff_t>(n));
    sa.assign(atr.begin(), atr.begin() + static_cast<std::ptrdiff_t>(n));
    if (sp.empty()) {
      sp.assign(1, 1);
      sa.assign(1, Vec3{});
    }
  } else {
    // Reducing x to the cell first keeps the needed shifts within the small range that the search
    // tries.
    search_stabilizer(TELK_Math_General::Modulo_Lat(x), Spg, sp, sa);
  }
}

// Sum of the images of the test vector by the stabilizer, each listed.
Vec3 sum_test_images(const Magnetic_Space_Group_Type& Spg, const std::vector<int>& sp, std::ostream* lun) {
  // This sum serves the listing only; the relations between components come from the summed
  // matrix.
  const Vec3 test{17.0f, 7.0f, 5.0f};
  Vec3 tot = test;
  if (lun) *lun << fortran_io::format("(A,I3)", {std::string(" => Magnetic stabilizer without identity, order:"),
                                                 static_cast<long long>(sp.size())})
                << '\n';
  const int nops = op_count(Spg);
  for (std::size_t s = 1; s < sp.size(); ++s) {
    const int k = sp[s];
    if (k < 1 || k > nops) continue;
    const std::size_t kk = static_cast<std::size_t>(k - 1);
    const Vec3 v = times(Spg.MSymOp[kk].Rot, test);
    for (int j = 0; j < 3; ++j) tot[j] += v[j];
    if (lun) {
      const std::string ps = kk < Spg.SymopSymb.size() ? text::strip(Spg.SymopSymb[kk], mstruct_detail::blanks) : std::string();
      const std::string ms = kk < Spg.MSymopSymb.size() ? text::strip(Spg.MSymopSymb[kk], mstruct_detail::blanks) : std::string();
      *lun << fortran_io::format("(A,I2,A,T20,A,T55,A,3F8.1)",
                                 {std::string("     Operator "), static_cast<long long>(s + 1), std::string(": "),
                                  ps, ms, static_cast<double>(v[0]), static_cast<double>(v[1]),
                                  static_cast<double>(v[2])})
           << '\n';
    }
  }
  return tot;
}

// The relations between the components that the rows of S decide.
class Component_Relations {
 public:
  // S, par and moment are held by reference, so they must outlive the object, and relate() changes
  // the caller's par and moment directly.
  Component_Relations(const IMat3& S, std::array<int, 3>& par, Vec3& moment) : S_(S), par_(par), moment_(moment) {}
  void relate();
  detail::Moment_Relations result;

 private:
  bool row_zero(int p) const { return S_[p][0] == 0 && S_[p][1] == 0 && S_[p][2] == 0; }
  bool rows_equal(int p, int q, int sign) const {
    return S_[p][0] == sign * S_[q][0] && S_[p][1] == sign * S_[q][1] && S_[p][2] == sign * S_[q][2];
  }
  bool proportional(int p, int q, float& r) const;
  // The label "0" is what encode_codes tests to fix the component, so it has to be set together
  // with the zero moment.
  void zero(int j) {
    par_[j] = 0;
    moment_[j] = 0.0f;
    result.d[j] = 0.0f;
    result.lab[j] = "0";
  }
  // Component q becomes f times component p and shares its parameter number, so both are refined
  // as one. The label is left to the caller.
  void tie(int q, int p, float f) {
    par_[q] = par_[p];
    result.d[q] = f;
    moment_[q] = f * moment_[p];
  }
  void pair_test(int p, int q);
  void two_equal(int p, int q, int other, const char* other_minus);

  const IMat3& S_;
  std::array<int, 3>& par_;
  Vec3& moment_;
};

// Row p equals r times row q.
bool Component_Relations::proportional(int p, int q, float& r) const {
  // The test on row q also guarantees that the search for its first nonzero element stops within
  // the row and that the division is valid.
  if (row_zero(q) || row_zero(p)) return false;
  int j = 0;
  while (S_[q][j] == 0) ++j;
  r = static_cast<float>(S_[p][j]) / static_cast<float>(S_[q][j]);
  for (int c = 0; c < 3; ++c)
    if (std::fabs(static_cast<float>(S_[p][c]) - r * static_cast<float>(S_[q][c])) > 1e-4f) return false;
  return true;
}

// The component with the smaller row leads, so that the multiplier is a whole number. Rows (0,1,0)
// and (0,2,0), from a hexagonal twofold axis along [120], give r = 0.5 and n = 2: component 1
// becomes twice component 0. Rows (1,-1,0) and (-1,1,0) give r = -1, and component 0 becomes minus
// component 1. A ratio such as 1.5 ties nothing.
void Component_Relations::pair_test(int p, int q) {
  static const char letters[3] = {'a', 'b', 'c'};
  float r = 0.0f;
  if (!proportional(p, q, r)) return;
  if (std::fabs(r) < 1.0f) {
    const int n = static_cast<int>(1.0f / r);
    if (std::fabs(1.0f / r - static_cast<float>(n)) < 0.01f) {
      tie(q, p, 1.0f / r);
      result.lab[q] = fortran_io::write_I(n, 2) + letters[p];
    }
  } else {
    const int n = static_cast<int>(r);
    if (std::fabs(r - static_cast<float>(n)) < 0.01f) {
      tie(p, q, r);
      result.lab[p] = fortran_io::write_I(n, 2) + letters[q];
    }
  }
}

// Rows p < q equal: q follows p; the other component is zero or, when its
// row is minus row p, opposite to p.
void Component_Relations::two_equal(int p, int q, int other, const char* other_minus) {
  // The third row is not zero here, since three equal rows are handled before this call, so the
  // other component stays free.
  if (row_zero(p)) {
    zero(p), zero(q);
    return;
  }
  tie(q, p, 1.0f);
  if (row_zero(other)) zero(other);
  else if (rows_equal(other, p, -1)) tie(other, p, -1.0f), result.lab[other] = other_minus;
}

void Component_Relations::relate() {
  auto& lab = result.lab;
  // Three equal rows must be tested first, because the branches for two equal rows would also
  // accept them. A threefold axis along [111] gives a matrix of ones and so the moment (a,a,a);
  // one along [11-1] gives rows (1,1,-1), (1,1,-1), (-1,-1,1) and so (a,a,-a).
  if (rows_equal(0, 1, 1) && rows_equal(1, 2, 1)) {
    lab = {"a", "a", "a"};
    if (row_zero(0)) {
      zero(0), zero(1), zero(2);
    } else {
      tie(1, 0, 1.0f), tie(2, 0, 1.0f);
    }
  } else if (rows_equal(0, 1, 1)) {
    lab = {"a", "a", "c"};
    two_equal(0, 1, 2, "-a");
  } else if (rows_equal(0, 2, 1)) {
    lab = {"a", "b", "a"};
    two_equal(0, 2, 1, "-a");
  } else if (rows_equal(1, 2, 1)) {
    lab = {"a", "b", "b"};
    two_equal(1, 2, 0, "-b");
  } else {
    // Zero rows are settled here, and pair_test refuses them, so a component fixed at zero is not
    // tied to another afterwards.
    for (int j = 0; j < 3; ++j)
      if (row_zero(j)) zero(j);
    pair_test(0, 1);
    pair_test(0, 2);
    pair_test(1, 2);
  }
}

// Codes from the parameter numbers and multipliers; zero where fixed.
void encode_codes(const std::array<float, 3>& mlt, const std::array<int, 3>& par, const detail::Moment_Relations& rel,
                  Vec3& codes) {
  for (int j = 0; j < 3; ++j) {
    // A component that came in with multiplier zero stays fixed, even when symmetry ties it to a
    // refined one.
    if (std::fabs(mlt[j]) < 0.01f || rel.lab[j] == "0") {
      codes[j] = 0.0f;
      continue;
    }
    // The multiplier from symmetry replaces the size of the one read; only the sign of the latter
    // survives. Parameter 1 with factor 2 gives 12, and with factor -1 gives -11.
    const float A = 10.0f * static_cast<float>(std::abs(par[j])) + std::fabs(rel.d[j]);
    codes[j] = (mlt[j] < 0.0f || rel.d[j] < 0.0f) ? -A : A;
  }
}

void list_codes(std::ostream& lun, const Vec3& codes, const detail::Moment_Relations& rel, const Vec3& tot) {
  lun << fortran_io::format("(A,3F10.4)", {std::string("     Codes on Moments     : "), static_cast<double>(codes[0]),
                                           static_cast<double>(codes[1]), static_cast<double>(codes[2])})
      << '\n';
  lun << fortran_io::format("(A,3(A,1X),6F7.3)",
                            {std::string("     Codes and multipliers: "), rel.lab[0], rel.lab[1], rel.lab[2],
                             static_cast<double>(rel.d[0]), static_cast<double>(rel.d[1]),
                             static_cast<double>(rel.d[2])})
      << '\n';
  lun << fortran_io::format("(A,3F12.4)", {std::string("     Moment_TOT vector    : "), static_cast<double>(tot[0]),
                                           static_cast<double>(tot[1]), static_cast<double>(tot[2])})
      << '\n';
}

}  // namespace

namespace detail {

IMat3 summed_moment_matrix(const Magnetic_Space_Group_Type& Spg, const std::vector<int>& sp) {
  const int nops = op_count(Spg);
  // The identity matrix stands for the first stabilizer entry, which the loop skips. For a general
  // position nothing is added, the rows stay independent and all three components remain free.
  IMat3 S{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  for (std::size_t s = 1; s < sp.size(); ++s) {
    const int k = sp[s];
    if (k < 1 || k > nops) continue;
    const IMat3& m = Spg.MSymOp[static_cast<std::size_t>(k - 1)].Rot;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) S[i][j] += m[i][j];
  }
  // Divided by the order of the stabilizer, this sum projects a moment onto the part that the site
  // allows. A zero row therefore means a zero component, and row p equal to r times row q means
  // that component p is r times component q. The entries are integers, so rows can be compared
  // exactly.
  return S;
}

Moment_Relations relate_components(const IMat3& S, std::array<int, 3>& par, Vec3& moment) {
  Component_Relations r(S, par, moment);
  r.relate();
  return r.result;
}

}  // namespace detail

// Sets the moment to one that the site allows and rewrites its codes to match. With codes (1,1,1),
// counter 0 and a threefold axis along [111], decoding gives parameters 1, 2, 3; the ties reduce
// them to 1, 1, 1, and the second and third codes become 11. The counter stays at 3, so the next
// new parameter is number 4.
void Get_Moment_Constraints(const Vec3& x, Vec3& moment, const Magnetic_Space_Group_Type& Spg, int& counter,
                            Vec3& codes, const int* order, std::span<const int> ptr, std::span<const Vec3> atr,
                            std::ostream* lun) {
  std::array<float, 3> mlt{};
  std::array<int, 3> par{};
  decode_codes(codes, counter, mlt, par);
  // With all codes near zero nothing is refined: the moment is left as given, without applying the
  // symmetry, and no new parameter number has been taken.
  if (std::fabs(codes[0]) + std::fabs(codes[1]) + std::fabs(codes[2]) < 0.01f) return;
  std::vector<int> sp;
  std::vector<Vec3> sa;
  stabilizer_of(x, Spg, order, ptr, atr, sp, sa);
  const Vec3 tot = sum_test_images(Spg, sp, lun);
  // The sum over the stabilizer of the moment matrices: its rows decide the
  // relations between components; the image of the test vector alone can
  // show equalities that do not hold ((17,7,5) gives (10,-10,10) for the
  // moments (a,-a,c) allowed by a twofold axis along [1-10]).
  const IMat3 S = detail::summed_moment_matrix(Spg, sp);
  const detail::Moment_Relations rel = detail::relate_components(S, par, moment);
  // The codes are overwritten only now, from the multipliers and numbers decoded at the start and
  // the ties made in between.
  encode_codes(mlt, par, rel, codes);
  if (lun) list_codes(*lun, codes, rel, tot);
}

}  // namespace TELK_Magnetic_Symmetry
