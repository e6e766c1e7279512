// Magnetic orbits, stabilizers and the site constraints on magnetic moments.
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/symmetry/magnetic/magnetic_structures.h"
#include "lib/symmetry/magnetic/magnetic_structures_detail.h"

namespace TELK_Magnetic_Symmetry {

namespace {

namespace CS = TELK_Crystallographic_Symmetry;
using namespace mstruct_detail;

Vec3 times(const IMat3& m, const Vec3& v) {
  Vec3 r{};
  for (int i = 0; i < 3; ++i)
    r[i] = static_cast<float>(m[i][0]) * v[0] + static_cast<float>(m[i][1]) * v[1] +
           static_cast<float>(m[i][2]) * v[2];
  return r;
}

int op_count(const Magnetic_Space_Group_Type& g) {
  std::size_t n = static_cast<std::size_t>(g.Multip > 0 ? g.Multip : 0);
  n = std::min(n, std::min(g.SymOp.size(), g.MSymOp.size()));
  return static_cast<int>(n);
}

// Members after the identity: operator number (from 1) and translation.
void search_stabilizer(const Vec3& x, const Magnetic_Space_Group_Type& g, std::vector<int>& ptr,
                       std::vector<Vec3>& atr) {
  ptr.assign(1, 1);
  atr.assign(1, Vec3{});
  const int n = op_count(g);
  for (int t1 = -1; t1 <= 1; ++t1)
    for (int t2 = -1; t2 <= 1; ++t2)
      for (int t3 = -1; t3 <= 1; ++t3)
        for (int l = 1; l < n; ++l) {
          const Vec3 y = CS::ApplySO(g.SymOp[static_cast<std::size_t>(l)], x);
          const float s = std::fabs(y[0] + static_cast<float>(t1) - x[0]) +
                          std::fabs(y[1] + static_cast<float>(t2) - x[1]) +
                          std::fabs(y[2] + static_cast<float>(t3) - x[2]);
          if (s <= 0.001f) {
            ptr.push_back(l + 1);
            atr.push_back(Vec3{static_cast<float>(t1), static_cast<float>(t2), static_cast<float>(t3)});
          }
        }
}

template <class OnNew>
void orbit_walk(const Vec3& x, const Magnetic_Space_Group_Type& g, std::size_t room, int& mult,
                std::vector<Vec3>& pos, OnNew on_new) {
  mult = 0;
  pos.clear();
  if (room == 0) return;
  pos.push_back(x);
  on_new(0, x);
  mult = 1;
  const int n = op_count(g);
  for (int k = 1; k < n && pos.size() < room; ++k) {
    const Vec3 xx = TELK_Math_General::Modulo_Lat(CS::ApplySO(g.SymOp[static_cast<std::size_t>(k)], x));
    bool seen = false;
    for (const Vec3& p : pos)
      if (CS::Lattice_Trans(Vec3{p[0] - xx[0], p[1] - xx[1], p[2] - xx[2]}, "P")) {
        seen = true;
        break;
      }
    if (seen) continue;
    pos.push_back(xx);
    on_new(k, xx);
    ++mult;
  }
}

}  // namespace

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

void Get_Magnetic_Orbit(const Vec3& x, const Vec3& moment, const Magnetic_Space_Group_Type& Spg, int& mult,
                        std::span<Vec3> orb, std::span<Vec3> morb, std::span<int> ptr) {
  std::vector<Vec3> pos;
  std::size_t room = std::min(orb.size(), morb.size());
  if (!ptr.empty()) room = std::min(room, ptr.size());
  orbit_walk(x, Spg, room, mult, pos, [&](int k, const Vec3& p) {
    const std::size_t i = pos.size() - 1;
    orb[i] = p;
    morb[i] = k == 0 ? moment : times(Spg.MSymOp[static_cast<std::size_t>(k)].Rot, moment);
    if (!ptr.empty()) ptr[i] = k + 1;
  });
}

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

void Get_Moment_Constraints(const Vec3& x, Vec3& moment, const Magnetic_Space_Group_Type& Spg, int& counter,
                            Vec3& codes, const int* order, std::span<const int> ptr, std::span<const Vec3> atr,
                            std::ostream* lun) {
  // Decode the codes; new parameter numbers in the order 1, 2, 3.
  std::array<float, 3> mlt{};
  std::array<int, 3> par{};
  for (int j = 0; j < 3; ++j) {
    mlt[j] = std::fmod(codes[j], 10.0f);
    par[j] = static_cast<int>(std::fabs(codes[j]) / 10.0f);
    if (par[j] < 1 && std::fabs(mlt[j]) > 0.01f) par[j] = ++counter;
  }
  if (std::fabs(codes[0]) + std::fabs(codes[1]) + std::fabs(codes[2]) < 0.01f) return;

  std::vector<int> sp;
  std::vector<Vec3> sa;
  if (order != nullptr && !ptr.empty() && !atr.empty()) {
    const std::size_t n = std::min({static_cast<std::size_t>(*order > 0 ? *order : 0), ptr.size(), atr.size()});
    sp.assign(ptr.begin(), ptr.begin() + static_cast<std::ptrdiff_t>(n));
    sa.assign(atr.begin(), atr.begin() + static_cast<std::ptrdiff_t>(n));
    if (sp.empty()) {
      sp.assign(1, 1);
      sa.assign(1, Vec3{});
    }
  } else {
    search_stabilizer(TELK_Math_General::Modulo_Lat(x), Spg, sp, sa);
  }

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

  // Sum over the stabilizer of the moment matrices.  Its rows decide the
  // relations between components; the image of the test vector alone can
  // show equalities that do not hold ((17,7,5) gives (10,-10,10) for the
  // moments (a,-a,c) allowed by a twofold axis along [1-10]).
  IMat3 S{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  for (std::size_t s = 1; s < sp.size(); ++s) {
    const int k = sp[s];
    if (k < 1 || k > nops) continue;
    const IMat3& m = Spg.MSymOp[static_cast<std::size_t>(k - 1)].Rot;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) S[i][j] += m[i][j];
  }
  auto row_zero = [&](int p) { return S[p][0] == 0 && S[p][1] == 0 && S[p][2] == 0; };
  auto rows_equal = [&](int p, int q, int sign) {
    return S[p][0] == sign * S[q][0] && S[p][1] == sign * S[q][1] && S[p][2] == sign * S[q][2];
  };
  // Row p equals r times row q.
  auto proportional = [&](int p, int q, float& r) {
    if (row_zero(q) || row_zero(p)) return false;
    int j = 0;
    while (S[q][j] == 0) ++j;
    r = static_cast<float>(S[p][j]) / static_cast<float>(S[q][j]);
    for (int c = 0; c < 3; ++c)
      if (std::fabs(static_cast<float>(S[p][c]) - r * static_cast<float>(S[q][c])) > 1e-4f) return false;
    return true;
  };

  std::array<std::string, 3> lab{"a", "b", "c"};
  std::array<float, 3> d{1.0f, 1.0f, 1.0f};
  auto zero = [&](int j) {
    par[j] = 0;
    moment[j] = 0.0f;
    d[j] = 0.0f;
    lab[j] = "0";
  };
  auto tie = [&](int q, int p, float f) {
    par[q] = par[p];
    d[q] = f;
    moment[q] = f * moment[p];
  };
  const char letters[3] = {'a', 'b', 'c'};
  auto pair_test = [&](int p, int q) {
    float r = 0.0f;
    if (!proportional(p, q, r)) return;
    if (std::fabs(r) < 1.0f) {
      const int n = static_cast<int>(1.0f / r);
      if (std::fabs(1.0f / r - static_cast<float>(n)) < 0.01f) {
        tie(q, p, 1.0f / r);
        lab[q] = fortran_io::write_I(n, 2) + letters[p];
      }
    } else {
      const int n = static_cast<int>(r);
      if (std::fabs(r - static_cast<float>(n)) < 0.01f) {
        tie(p, q, r);
        lab[p] = fortran_io::write_I(n, 2) + letters[q];
      }
    }
  };

  if (rows_equal(0, 1, 1) && rows_equal(1, 2, 1)) {
    lab = {"a", "a", "a"};
    if (row_zero(0)) {
      zero(0), zero(1), zero(2);
    } else {
      tie(1, 0, 1.0f), tie(2, 0, 1.0f);
    }
  } else if (rows_equal(0, 1, 1)) {
    lab = {"a", "a", "c"};
    if (row_zero(0)) {
      zero(0), zero(1);
    } else {
      tie(1, 0, 1.0f);
      if (row_zero(2)) zero(2);
      else if (rows_equal(2, 0, -1)) tie(2, 0, -1.0f), lab[2] = "-a";
    }
  } else if (rows_equal(0, 2, 1)) {
    lab = {"a", "b", "a"};
    if (row_zero(0)) {
      zero(0), zero(2);
    } else {
      tie(2, 0, 1.0f);
      if (row_zero(1)) zero(1);
      else if (rows_equal(1, 0, -1)) tie(1, 0, -1.0f), lab[1] = "-a";
    }
  } else if (rows_equal(1, 2, 1)) {
    lab = {"a", "b", "b"};
    if (row_zero(1)) {
      zero(1), zero(2);
    } else {
      tie(2, 1, 1.0f);
      if (row_zero(0)) zero(0);
      else if (rows_equal(0, 1, -1)) tie(0, 1, -1.0f), lab[0] = "-b";
    }
  } else {
    for (int j = 0; j < 3; ++j)
      if (row_zero(j)) zero(j);
    pair_test(0, 1);
    pair_test(0, 2);
    pair_test(1, 2);
  }

  for (int j = 0; j < 3; ++j) {
    if (std::fabs(mlt[j]) < 0.01f || lab[j] == "0") {
      codes[j] = 0.0f;
      continue;
    }
    const float A = 10.0f * static_cast<float>(std::abs(par[j])) + std::fabs(d[j]);
    codes[j] = (mlt[j] < 0.0f || d[j] < 0.0f) ? -A : A;
  }

  if (lun) {
    *lun << fortran_io::format("(A,3F10.4)", {std::string("     Codes on Moments     : "),
                                              static_cast<double>(codes[0]), static_cast<double>(codes[1]),
                                              static_cast<double>(codes[2])})
         << '\n';
    *lun << fortran_io::format("(A,3(A,1X),6F7.3)",
                               {std::string("     Codes and multipliers: "), lab[0], lab[1], lab[2],
                                static_cast<double>(d[0]), static_cast<double>(d[1]), static_cast<double>(d[2])})
         << '\n';
    *lun << fortran_io::format("(A,3F12.4)", {std::string("     Moment_TOT vector    : "),
                                              static_cast<double>(tot[0]), static_cast<double>(tot[1]),
                                              static_cast<double>(tot[2])})
         << '\n';
  }
}

}  // namespace TELK_Magnetic_Symmetry
