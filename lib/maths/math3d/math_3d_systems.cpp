// Small linear systems with integer coefficients, solved for their whole
// solution set (a point, a line or a plane) in the parametric form
// ts(k) + x(k) p, p the free value of variable ip(k).
#include <cstdlib>

#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/math3d/math_3d_internal.h"

namespace TELK_Math_3D {

namespace {

using i64 = std::int64_t;
using F2 = std::array<float, 2>;
using I2 = std::array<int, 2>;
using F3 = std::array<float, 3>;
using I3 = std::array<int, 3>;

// Starting state of each solver, and what a failed call leaves behind. ts and x already suit a
// free variable, so setting ip alone is enough to mark one.
template <std::size_t N>
void reset(std::array<float, N>& ts, std::array<float, N>& x, std::array<int, N>& ip) {
  ts.fill(0.0f);
  x.fill(1.0f);
  ip.fill(0);
}

// k counts from 0 here, while ip names variables from 1 and keeps 0 for a fixed component.
void set_free(F3& ts, F3& x, I3& ip, int k) {
  ts[k] = 0.0f;
  x[k] = 1.0f;
  ip[k] = k + 1;
}

void set_fixed(F3& ts, F3& x, I3& ip, int k, float value) {
  ts[k] = value;
  x[k] = 0.0f;
  ip[k] = 0;
}

// One equation w1 x + w2 y = t with real coefficients.
void solve_1x2(float w1, float w2, float t, F2& ts, F2& x, I2& ip) {
  Init_Err_Math3D();
  reset(ts, x, ip);
  // With both coefficients non-zero the first variable is the parameter: 2x + 4y = 8 gives ts =
  // (0, 2), x = (1, -0.5), ip = (1, 1), that is y = 2 - 0.5 p.
  if (w1 != 0.0f && w2 != 0.0f) {
    ts = {0.0f, t / w2};
    x = {1.0f, -w1 / w2};
    ip = {1, 1};
  } else if (w1 != 0.0f) {
    ts = {t / w1, 0.0f};
    x = {0.0f, 1.0f};
    ip = {0, 2};
  } else if (w2 != 0.0f) {
    ts = {0.0f, t / w2};
    x = {1.0f, 0.0f};
    ip = {1, 0};
  } else if (std::fabs(t) < Eps) {
    ip = {1, 2};
  } else {
    detail::fail("Inconsistent solution (1x2)");
  }
}

// Copies a two-variable result into variables i < j of a three-variable one.
void translate(const F2& ts2, const F2& x2, const I2& ip2, int i, int j, F3& ts, F3& x, I3& ip) {
  const int var[2] = {i, j};
  for (int m = 0; m < 2; ++m) {
    ts[var[m]] = ts2[m];
    x[var[m]] = x2[m];
    // ip2 names a variable of the small system and has to be renamed for the large one: with i = 0
    // and j = 2, an ip2 of 2 becomes 3. The remaining variable is left to the caller.
    ip[var[m]] = ip2[m] == 0 ? 0 : var[ip2[m] - 1] + 1;
  }
}

// The two variables other than k, in index order.
void others(int k, int& i, int& j) {
  i = k == 0 ? 1 : 0;
  j = k == 2 ? 1 : 2;
}

// The line p0 + s d written with its lowest-index moving variable as the
// parameter.
void line_form(const F3& p0, const F3& d, F3& ts, F3& x, I3& ip) {
  // d must have a non-zero component, since the search stops at index 2 without testing it. For p0
  // = (1, 2, 3) and d = (0, 2, 4) the parameter is variable 2, with ts = (1, 0, -1), x = (0, 1,
  // 2), ip = (0, 2, 2).
  int k = 0;
  while (k < 2 && d[k] == 0.0f) ++k;
  for (int j = 0; j < 3; ++j) {
    if (j == k)
      set_free(ts, x, ip, j);
    else if (d[j] == 0.0f)
      set_fixed(ts, x, ip, j, p0[j]);
    else {
      ts[j] = p0[j] - d[j] * p0[k] / d[k];
      x[j] = d[j] / d[k];
      ip[j] = k + 1;
    }
  }
}

int zeros(const I3& w) { return (w[0] == 0) + (w[1] == 0) + (w[2] == 0); }

}  // namespace

void Resolv_Sist_1x2(const std::array<int, 2>& w, float t, std::array<float, 2>& ts, std::array<float, 2>& x,
                     std::array<int, 2>& ip) {
  solve_1x2(static_cast<float>(w[0]), static_cast<float>(w[1]), t, ts, x, ip);
}

void Resolv_Sist_1x3(const std::array<int, 3>& w, float t, std::array<float, 3>& ts, std::array<float, 3>& x,
                     std::array<int, 3>& ip) {
  Init_Err_Math3D();
  reset(ts, x, ip);
  switch (zeros(w)) {
    case 0:
      // With three non-zero coefficients one component would depend on two free values; the form
      // ts + x p holds only one, so the case is reported as an error.
      detail::fail("Inconsistent case ax+by+cz=t (1x3)");
      return;
    case 1: {
      const int k = w[0] == 0 ? 0 : (w[1] == 0 ? 1 : 2);
      int i, j;
      others(k, i, j);
      F2 ts2, x2;
      I2 ip2;
      // Both coefficients are non-zero here, so this call cannot fail. 2x + 4z = 8 gives x = p and
      // z = 2 - 0.5 p, while y is free with a parameter of its own.
      solve_1x2(static_cast<float>(w[i]), static_cast<float>(w[j]), t, ts2, x2, ip2);
      translate(ts2, x2, ip2, i, j, ts, x, ip);
      set_free(ts, x, ip, k);
      return;
    }
    case 2: {
      const int k = w[0] != 0 ? 0 : (w[1] != 0 ? 1 : 2);
      int i, j;
      others(k, i, j);
      set_fixed(ts, x, ip, k, t / static_cast<float>(w[k]));
      set_free(ts, x, ip, i);
      set_free(ts, x, ip, j);
      return;
    }
    default:
      if (std::fabs(t) < Eps)
        ip = {1, 2, 3};
      else
        detail::fail("Inconsistent solution (1 x 3)");
  }
}

void Resolv_Sist_2x2(const std::array<std::array<int, 2>, 2>& w, const std::array<float, 2>& t,
                     std::array<float, 2>& ts, std::array<float, 2>& x, std::array<int, 2>& ip) {
  Init_Err_Math3D();
  reset(ts, x, ip);
  // Exact for all int coefficients: each product is at most 2^62 in size and the difference fits
  // in 64 bits. The choice between one solution and a family therefore does not depend on
  // rounding.
  const i64 det = i64{w[0][0]} * w[1][1] - i64{w[0][1]} * w[1][0];
  if (det != 0) {
    const float d = static_cast<float>(det);
    const float w00 = static_cast<float>(w[0][0]), w01 = static_cast<float>(w[0][1]);
    const float w10 = static_cast<float>(w[1][0]), w11 = static_cast<float>(w[1][1]);
    // Cramer's rule; ip stays 0 from reset. x + y = 3 with x - y = 1 has det = -2 and gives (2,
    // 1).
    ts = {(w11 * t[0] - w01 * t[1]) / d, (w00 * t[1] - w10 * t[0]) / d};
    x = {0.0f, 0.0f};
    return;
  }
  const bool row0 = w[0][0] == 0 && w[0][1] == 0;
  const bool row1 = w[1][0] == 0 && w[1][1] == 0;
  if (row0 && row1) {
    if (std::fabs(t[0]) <= Eps && std::fabs(t[1]) <= Eps)
      ip = {1, 2};
    else
      detail::fail("Inconsistent solution (2x2)");
    return;
  }
  if (row0 || row1) {
    const int r = row0 ? 1 : 0;
    solve_1x2(static_cast<float>(w[r][0]), static_cast<float>(w[r][1]), t[r], ts, x, ip);
    return;
  }
  for (int k = 0; k < 2; ++k) {
    const int other = 1 - k;
    if (w[0][other] == 0 && w[1][other] == 0) {  // column "other" is zero: k fixed
      ts[k] = w[0][k] != 0 ? t[0] / static_cast<float>(w[0][k]) : t[1] / static_cast<float>(w[1][k]);
      x[k] = 0.0f;
      ip[k] = 0;
      ts[other] = 0.0f;
      x[other] = 1.0f;
      ip[other] = other + 1;
      return;
    }
  }
  solve_1x2(static_cast<float>(w[0][0]), static_cast<float>(w[0][1]), t[0], ts, x, ip);
}

void Resolv_Sist_2x3(const std::array<std::array<int, 3>, 2>& w, const std::array<float, 2>& t,
                     std::array<float, 3>& ts, std::array<float, 3>& x, std::array<int, 3>& ip) {
  Init_Err_Math3D();
  reset(ts, x, ip);
  bool zc[3];
  int nzc = 0;
  // A zero column is a variable that neither equation contains: it is free, and the system shrinks
  // to the other columns.
  for (int k = 0; k < 3; ++k) nzc += (zc[k] = (w[0][k] == 0 && w[1][k] == 0));
  if (nzc == 3) {
    if (std::fabs(t[0]) <= Eps && std::fabs(t[1]) <= Eps)
      ip = {1, 2, 3};
    else
      detail::fail("Inconsistent solution in (2x3)");
    return;
  }
  if (nzc == 2) {
    const int k = !zc[0] ? 0 : (!zc[1] ? 1 : 2);
    int i, j;
    others(k, i, j);
    set_fixed(ts, x, ip, k,
              w[0][k] != 0 ? t[0] / static_cast<float>(w[0][k]) : t[1] / static_cast<float>(w[1][k]));
    set_free(ts, x, ip, i);
    set_free(ts, x, ip, j);
    return;
  }
  if (nzc == 1) {
    const int k = zc[0] ? 0 : (zc[1] ? 1 : 2);
    int i, j;
    others(k, i, j);
    F2 ts2, x2;
    I2 ip2;
    Resolv_Sist_2x2({{{w[0][i], w[0][j]}, {w[1][i], w[1][j]}}}, t, ts2, x2, ip2);
    // translate has not run yet, so a failed 2x2 call leaves the outputs in their reset state.
    if (Err_Math3D) return;
    translate(ts2, x2, ip2, i, j, ts, x, ip);
    set_free(ts, x, ip, k);
    return;
  }
  const I3 r0 = w[0], r1 = w[1];
  const int z0 = zeros(r0), z1 = zeros(r1);
  if (z0 == 3 || z1 == 3) {  // one zero row: the other row alone
    Resolv_Sist_1x3(z0 == 3 ? r1 : r0, z0 == 3 ? t[1] : t[0], ts, x, ip);
    return;
  }
  // A is the row with more zeros, the first one on a tie; its zero count selects the method below.
  const bool first_is_a = z0 >= z1;
  const I3& A = first_is_a ? r0 : r1;
  const I3& B = first_is_a ? r1 : r0;
  const float tA = first_is_a ? t[0] : t[1];
  const float tB = first_is_a ? t[1] : t[0];
  const int zA = first_is_a ? z0 : z1;
  if (zA == 0) {
    Resolv_Sist_1x3(A, tA, ts, x, ip);
    return;
  }
  if (zA == 2) {
    const int k = A[0] != 0 ? 0 : (A[1] != 0 ? 1 : 2);
    int i, j;
    others(k, i, j);
    // A fixes variable k, and its value moves to the right side of B. 2y = 4 with x + y + 3z = 8
    // leaves x + 3z = 6, so ts = (0, 2, 2) and x = (1, 0, -1/3).
    const float vk = tA / static_cast<float>(A[k]);
    F2 ts2, x2;
    I2 ip2;
    solve_1x2(static_cast<float>(B[i]), static_cast<float>(B[j]), tB - static_cast<float>(B[k]) * vk, ts2, x2, ip2);
    if (Err_Math3D) {
      reset(ts, x, ip);
      return;
    }
    translate(ts2, x2, ip2, i, j, ts, x, ip);
    set_fixed(ts, x, ip, k, vk);
    return;
  }
  // A has one zero coefficient: the rows define a line.  Eliminate e, the
  // variable both rows contain when B has a zero too, else the highest-index
  // variable of A.
  const int a0 = A[0] == 0 ? 0 : (A[1] == 0 ? 1 : 2);
  int e;
  if (zeros(B) == 1) {
    const int b0 = B[0] == 0 ? 0 : (B[1] == 0 ? 1 : 2);
    // The two zeros are in different columns, because a common zero column was handled above. The
    // three indices add up to 3, so this is the column where both rows are non-zero.
    e = 3 - a0 - b0;
  } else {
    e = A[2] != 0 ? 2 : 1;
  }
  int u, v;
  others(e, u, v);
  // B - (B(e)/A(e)) A, with the coefficients formed exactly before the division
  const float ae = static_cast<float>(A[e]);
  // cu and cv cannot both be zero: B would be a multiple of A and share its zero column. For x + z
  // = 3 and y + z = 5, e is z and -x + y = 2 remains.
  const float cu = static_cast<float>(i64{A[e]} * B[u] - i64{B[e]} * A[u]) / ae;
  const float cv = static_cast<float>(i64{A[e]} * B[v] - i64{B[e]} * A[v]) / ae;
  const float rhs = tB - static_cast<float>(B[e]) / ae * tA;
  F2 ts2, x2;
  I2 ip2;
  solve_1x2(cu, cv, rhs, ts2, x2, ip2);
  if (Err_Math3D) {
    reset(ts, x, ip);
    return;
  }
  F3 p0{}, d{};
  const int var[2] = {u, v};
  for (int m = 0; m < 2; ++m) {
    p0[var[m]] = ts2[m];
    d[var[m]] = ip2[m] != 0 ? x2[m] : 0.0f;
  }
  // Back substitution into A gives variable e at the base point and along the direction. The same
  // example ends with p0 = (0, 2, 3) and d = (1, 1, -1), so x = p, y = 2 + p, z = 3 - p.
  p0[e] = (tA - static_cast<float>(A[u]) * p0[u] - static_cast<float>(A[v]) * p0[v]) / ae;
  d[e] = -(static_cast<float>(A[u]) * d[u] + static_cast<float>(A[v]) * d[v]) / ae;
  line_form(p0, d, ts, x, ip);
}

void Resolv_Sist_3x3(const std::array<std::array<int, 3>, 3>& w, const std::array<float, 3>& t,
                     std::array<float, 3>& ts, std::array<float, 3>& x, std::array<int, 3>& ip) {
  Init_Err_Math3D();
  reset(ts, x, ip);
  const int det = Determ_A_I(w);
  if (det != 0) {
    // Cramer's rule: wk is w with column k replaced by t.
    for (int k = 0; k < 3; ++k) {
      std::array<std::array<float, 3>, 3> wk{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) wk[i][j] = j == k ? t[i] : static_cast<float>(w[i][j]);
      ts[k] = Determ_A_R(wk) / static_cast<float>(det);
    }
    x = {0.0f, 0.0f, 0.0f};
    return;
  }
  bool zr[3];
  int nzr = 0;
  for (int i = 0; i < 3; ++i) nzr += (zr[i] = zeros(w[i]) == 3);
  if (nzr == 3) {
    if (std::fabs(t[0]) < Eps && std::fabs(t[1]) < Eps && std::fabs(t[2]) < Eps)
      ip = {1, 2, 3};
    else
      detail::fail("Inconsistent system (3 x 3)");
    return;
  }
  if (nzr == 2) {
    const int r = !zr[0] ? 0 : (!zr[1] ? 1 : 2);
    Resolv_Sist_1x3(w[r], t[r], ts, x, ip);
    return;
  }
  if (nzr == 1) {
    const int r = zr[0] ? 0 : (zr[1] ? 1 : 2);
    int i, j;
    others(r, i, j);
    Resolv_Sist_2x3({w[i], w[j]}, {t[i], t[j]}, ts, x, ip);
    return;
  }
  // No zero row: merge proportional rows (integer quotient test).
  std::array<I3, 3> m = w;
  std::array<float, 3> tt = t;
  auto multiple = [&](int r, int s, i64 q) {  // row r == q * row s
    for (int k = 0; k < 3; ++k)
      if (i64{m[r][k]} != q * m[s][k]) return false;
    return true;
  };
  constexpr int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  // The quotient from one column is only a candidate, and multiple confirms it on all three. The
  // larger row becomes a copy of the smaller, right side included. Later pairs see the replaced
  // rows, so (4,8,12), (2,4,6), (1,2,3) all end as (1,2,3).
  for (const auto& rs : pairs) {
    const int r = rs[0], s = rs[1];
    for (int k = 0; k < 3; ++k) {
      const i64 wr = m[r][k], ws = m[s][k];
      if (std::llabs(ws) < std::llabs(wr) && ws != 0) {
        const i64 q = wr / ws;
        if (q != 0 && multiple(r, s, q)) {
          m[r] = m[s];
          tt[r] = tt[s];
          break;
        }
      } else if (std::llabs(ws) >= std::llabs(wr) && wr != 0) {
        const i64 q = ws / wr;
        if (q != 0 && multiple(s, r, q)) {
          m[s] = m[r];
          tt[s] = tt[r];
          break;
        }
      }
    }
  }
  // Merged rows are now identical, so plain comparison shows which ones repeat. The last branch
  // takes rows 0 and 1 whenever those two differ, whether or not row 2 repeats one of them.
  if (m[0] == m[1] && m[1] == m[2])
    Resolv_Sist_1x3(m[0], tt[0], ts, x, ip);
  else if (m[0] == m[1])
    Resolv_Sist_2x3({m[1], m[2]}, {tt[1], tt[2]}, ts, x, ip);
  else
    Resolv_Sist_2x3({m[0], m[1]}, {tt[0], tt[1]}, ts, x, ip);
}

}  // namespace TELK_Math_3D
