#include "main/kernels/multipolar_form_factors.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <ostream>
#include <utility>
#include <vector>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/harmonics/spherical_harmonics.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TELK_MF_X86 1
#endif

namespace Multipolar_Form_Factors {

namespace {

namespace SH = TELK_Spherical_Harmonics;

constexpr double pi = 3.14159265358979323846;
constexpr double four_pi = 4.0 * pi;
constexpr double per_degree = pi / 180.0;
constexpr double y00 = 0.28209479177387814;  // 1 / sqrt(4 pi)

// n! in double from a table (the radial sums take many).
double fact(int n) {
  static const auto table = [] {
    std::array<double, 171> t{};
    for (int i = 0; i < 171; ++i) t[static_cast<std::size_t>(i)] = TELK_Math_General::Factorial_dp(i);
    return t;
  }();
  return n <= 0 ? 1.0 : n < 171 ? table[static_cast<std::size_t>(n)] : TELK_Math_General::Factorial_dp(n);
}
// Orders n and n + 1 in one pass.
void sbi2(int n, int l, double z, double k, double& i0, double& i1) { SH::Slater_Bessel_Integral_Pair_dp(n, l, z, k, i0, i1); }
// x^n by repeated squaring (the radial sums take many).
double ipow(double x, int n) {
  if (n < 0) return 1.0 / ipow(x, -n);
  double r = 1.0;
  for (; n > 0; n >>= 1) {
    if (n & 1) r *= x;
    x *= x;
  }
  return r;
}
double k_of(float s2) { return four_pi * std::sqrt(static_cast<double>(std::max(s2, 0.0f))); }

// The real harmonics to l = 4 in the direction of q, as
// Real_Spherical_Harmonics_All gives them (out[l*l + l + m], its factors
// to the last digit), written out: the factor times d^m P_l/dz^m times Re
// or Im (x + i y)^m of the unit vector.  Odd false: the even orders only
// (the odd entries not written).  A zero vector gives 0 for l > 0.
template <bool Odd>
inline void harmonics_to_4(const Vec3& q, double* out) {
  constexpr double k10 = 0.4886024972247808, k11 = -0.4886024972247808;
  constexpr double k20 = 0.6307831115556439, k21 = -0.3641827992569207, k22 = 0.18209139962846035;
  constexpr double k30 = 0.7463526427590029, k31 = -0.30469719048954924, k32 = 0.09635371186011706,
                   k33 = -0.039336238146740435;
  constexpr double k40 = 0.8462843498983517, k41 = -0.26761860938336773, k42 = 0.06307831115556438,
                   k43 = -0.01685838777717447, k44 = 0.005960340158556237;
  const double vx = q[0], vy = q[1], vz = q[2], r2 = vx * vx + vy * vy + vz * vz;
  out[0] = y00;
  if (!(r2 > 0.0)) {
    for (int i = 1; i < 25; ++i)
      if (Odd || (i >= 4 && i < 9) || i >= 16) out[i] = 0.0;
    return;
  }
  const double ir = 1.0 / std::sqrt(r2), x = vx * ir, y = vy * ir, z = vz * ir, zz = z * z;
  const double c2 = x * x - y * y, s2 = 2.0 * x * y;
  out[6] = k20 * (1.5 * zz - 0.5);
  const double p21 = 3.0 * k21 * z;
  out[7] = p21 * x, out[5] = p21 * y;
  out[8] = 3.0 * k22 * c2, out[4] = 3.0 * k22 * s2;
  out[20] = k40 * ((4.375 * zz - 3.75) * zz + 0.375);
  const double p41 = k41 * (17.5 * zz - 7.5) * z;
  out[21] = p41 * x, out[19] = p41 * y;
  const double p42 = k42 * (52.5 * zz - 7.5);
  out[22] = p42 * c2, out[18] = p42 * s2;
  const double c3 = x * c2 - y * s2, s3 = x * s2 + y * c2, p43 = 105.0 * k43 * z;
  out[23] = p43 * c3, out[17] = p43 * s3;
  out[24] = 105.0 * k44 * (x * c3 - y * s3), out[16] = 105.0 * k44 * (x * s3 + y * c3);
  if constexpr (Odd) {
    out[2] = k10 * z, out[3] = k11 * x, out[1] = k11 * y;
    out[12] = k30 * (2.5 * zz - 1.5) * z;
    const double p31 = k31 * (7.5 * zz - 1.5);
    out[13] = p31 * x, out[11] = p31 * y;
    const double p32 = 15.0 * k32 * z;
    out[14] = p32 * c2, out[10] = p32 * s2;
    out[15] = 15.0 * k33 * c3, out[9] = 15.0 * k33 * s3;
  }
}

// The harmonics of a record to its L_Max in the direction of q: written out
// to l = 4, the library's recurrence above (the monopole also at q = 0).
template <bool Odd>
inline void harmonics_of(int l_max, const Vec3& q, double* all) {
  if (l_max <= 4) return harmonics_to_4<Odd>(q, all);
  SH::Real_Spherical_Harmonics_All(l_max, {q[0], q[1], q[2]}, all);
  all[0] = y00;
}

// Slater_Bessel_Integral_Pair_dp with 1/(k^2 + z^2) given (shared by the
// orders of one exponent), inline.
inline void slater_pair(int n, int l, double z, double k, double ig, double& i0, double& i1) {
  i0 = i1 = 0.0;
  if (l < 0 || l > n + 2) return;
  const double u = 2.0 * k * ig;
  double fh = 1.0;
  for (int q = 1; q <= l; ++q) fh *= q * u;
  double a = fh * ig;  // order l - 1
  if (n + 1 == l - 1) {
    i1 = a;
    return;
  }
  double b = static_cast<double>(2 * l + 2) * fh * z * ig * ig;  // order l
  for (int p = l + 1; p <= n + 1; ++p) {
    const double c = (2.0 * z * static_cast<double>(p + 1) * b - static_cast<double>((p + l + 1) * (p - l)) * a) * ig;
    a = b, b = c;
  }
  i0 = a, i1 = b;
}

// ---- Radial functions as sums of c r^p exp(-alpha r) ---------------------
// c and alpha as functions of one charge or exponent z: dc/dz and dalpha/dz.
struct Radial_Term {
  double c, dc;
  int p;
};
struct Radial_Function {
  std::vector<Radial_Term> t;
  double alpha = 0.0, dalpha = 0.0;
};

// Normalised hydrogen-like R_nl with charge z: beta = 2 z / (n a0),
// R = sqrt(beta^3 (n-l-1)! / (2n (n+l)!)) exp(-beta r/2) (beta r)^l L(beta r).
Radial_Function hydrogen_function(int n, int l, double z) {
  Radial_Function f;
  if (n <= l || !(z > 0.0)) return f;
  const double beta = 2.0 * z / (n * Bohr_Radius), dbeta = 2.0 / (n * Bohr_Radius);
  const int M = n - l - 1, a = 2 * l + 1;
  const double N = std::sqrt(fact(n - l - 1) / (2.0 * n * fact(n + l)));
  for (int i = 0; i <= M; ++i) {
    const double b = ((i % 2) ? -1.0 : 1.0) * fact(M + a) / (fact(M - i) * fact(a + i) * fact(i));
    const int p = l + i;
    const double c = N * b * std::pow(beta, p + 1.5);
    f.t.push_back({c, c * (p + 1.5) / beta * dbeta, p});
  }
  f.alpha = 0.5 * beta, f.dalpha = 0.5 * dbeta;
  return f;
}

// Normalised Slater function r^n exp(-zeta r).
Radial_Function slater_function(int n, double zeta) {
  Radial_Function f;
  if (!(zeta > 0.0)) return f;
  const double c = std::sqrt(std::pow(2.0 * zeta, 2 * n + 3) / fact(2 * n + 2));
  f.t.push_back({c, c * (n + 1.5) / zeta, n});
  f.alpha = zeta, f.dalpha = 1.0;
  return f;
}

// Integral of Ra Rb j_L(k r) r^2 dr and its derivatives with respect to the
// parameters of Ra and of Rb.
void cross_integral(const Radial_Function& a, const Radial_Function& b, int L, double k, double& J, double& dJa,
                    double& dJb) {
  J = dJa = dJb = 0.0;
  const double z = a.alpha + b.alpha;
  for (const auto& u : a.t)
    for (const auto& v : b.t) {
      const int p = u.p + v.p;
      double I0, I1;
      sbi2(p, L, z, k, I0, I1);
      J += u.c * v.c * I0;
      dJa += u.dc * v.c * I0 - u.c * v.c * a.dalpha * I1;
      dJb += u.c * v.dc * I0 - u.c * v.c * b.dalpha * I1;
    }
}

// ---- Gaunt coefficients ----------------------------------------------------
void gauss_legendre(int n, std::vector<double>& x, std::vector<double>& w) {
  x.assign(static_cast<std::size_t>(n), 0.0), w.assign(static_cast<std::size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) {
    double t = std::cos(pi * (i + 0.75) / (n + 0.5)), dp = 1.0;
    for (int it = 0; it < 100; ++it) {
      double p0 = 1.0, p1 = t;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2.0 * k - 1.0) * t * p1 - (k - 1.0) * p0) / k;
        p0 = p1, p1 = p2;
      }
      dp = n * (t * p1 - p0) / (t * t - 1.0);
      const double dt = p1 / dp;
      t -= dt;
      if (std::fabs(dt) < 1e-15) break;
    }
    x[static_cast<std::size_t>(i)] = t, w[static_cast<std::size_t>(i)] = 2.0 / ((1.0 - t * t) * dp * dp);
  }
}

// ---- Orbital types -------------------------------------------------------
// One orbital psi = sum a_i exp(i phi_i) R_c(i)(r) y_i: basis harmonics,
// their amplitude and phase slots (0: phase 0) and radial class (0 the main
// or p function, 1 the s function of a hybrid).
struct Orbital_Layout {
  int n = 0;
  std::array<std::array<int, 3>, 7> harm{};
  std::array<int, 7> amp{}, phase{}, radial{};
  std::array<int, 2> zeff{};
};

// Density terms a_i a_j cos(phi_i - phi_j) G y(L, M, P), i <= j.
struct Gaunt_Term {
  int i, j, L, y;  // y: index into the harmonic list of the layout
  double G;
};
struct Density_Table {
  std::vector<std::array<int, 3>> ylist;  // (L, M, P)
  std::vector<Gaunt_Term> terms;
};

const Orbital_Layout& layout(Expansion e) {
  static const Orbital_Layout dipo{3, {{{1, 1, 1}, {1, 1, -1}, {1, 0, 1}}}, {20, 21, 23}, {0, 22, 24}, {0, 0, 0}, {25, 0}};
  static const Orbital_Layout quad{5,
                                   {{{2, 2, 1}, {2, 2, -1}, {2, 1, 1}, {2, 1, -1}, {2, 0, 1}}},
                                   {20, 21, 23, 25, 27},
                                   {0, 22, 24, 26, 28},
                                   {0, 0, 0, 0, 0},
                                   {29, 0}};
  static const Orbital_Layout hxap{7,
                                   {{{3, 3, 1}, {3, 3, -1}, {3, 2, 1}, {3, 2, -1}, {3, 1, 1}, {3, 1, -1}, {3, 0, 1}}},
                                   {20, 21, 23, 25, 27, 29, 31},
                                   {0, 22, 24, 26, 28, 30, 32},
                                   {0, 0, 0, 0, 0, 0, 0},
                                   {33, 0}};
  static const Orbital_Layout disp{4, {{{1, 1, 1}, {1, 1, -1}, {1, 0, 1}, {0, 0, 1}}}, {20, 21, 23, 25}, {0, 22, 24, 26},
                                   {0, 0, 0, 1}, {27, 28}};
  switch (e) {
    case Expansion::Dipo: return dipo;
    case Expansion::Quad: return quad;
    case Expansion::Hxap: return hxap;
    default: return disp;
  }
}

Density_Table build_table(const Orbital_Layout& o) {
  Density_Table t;
  int lmax = 0;
  for (int i = 0; i < o.n; ++i) lmax = std::max(lmax, o.harm[static_cast<std::size_t>(i)][0]);
  for (int L = 0; L <= 2 * lmax; ++L)
    for (int M = 0; M <= L; ++M)
      for (int P : {1, -1}) {
        if (M == 0 && P == -1) continue;
        const int yi = static_cast<int>(t.ylist.size());
        bool used = false;
        for (int i = 0; i < o.n; ++i)
          for (int j = i; j < o.n; ++j) {
            const auto& a = o.harm[static_cast<std::size_t>(i)];
            const auto& b = o.harm[static_cast<std::size_t>(j)];
            if ((a[0] + b[0] + L) % 2 != 0 || L > a[0] + b[0] || L < std::abs(a[0] - b[0])) continue;
            const double G = Real_Gaunt(a[0], a[1], a[2], b[0], b[1], b[2], L, M, P);
            if (std::fabs(G) < 1e-7) continue;
            t.terms.push_back({i, j, L, yi, G});
            used = true;
          }
        if (used) t.ylist.push_back({L, M, P});
      }
  return t;
}

const Density_Table& density_table(Expansion e) {
  static std::once_flag once;
  static std::array<Density_Table, 4> tables;
  std::call_once(once, [] {
    tables[0] = build_table(layout(Expansion::Dipo));
    tables[1] = build_table(layout(Expansion::Quad));
    tables[2] = build_table(layout(Expansion::Hxap));
    tables[3] = build_table(layout(Expansion::Disp));
  });
  switch (e) {
    case Expansion::Dipo: return tables[0];
    case Expansion::Quad: return tables[1];
    case Expansion::Hxap: return tables[2];
    default: return tables[3];
  }
}

// Radial integrals of the orbital by class pair: 0 main/p density, 1 s
// density, 2 the s-p cross term; J[c][L] and derivatives with respect to
// the two Zeff slots.
struct Orbital_Radials {
  std::array<std::array<double, 7>, 3> J{};
  std::array<std::array<std::array<double, 2>, 7>, 3> dJ{};
};

void fill_density(const float* fl, const float* dfl, int lmax, std::array<double, 7>& J,
                  std::array<std::array<double, 2>, 7>& dJ, int zi) {
  for (int L = 0; L <= lmax; L += 2) {
    J[static_cast<std::size_t>(L)] = fl[L / 2];
    dJ[static_cast<std::size_t>(L)][static_cast<std::size_t>(zi)] = dfl[L / 2];
  }
}

Orbital_Radials orbital_radials(const Form_Factor_Record& r, const Orbital_Layout& o, float s2) {
  Orbital_Radials R;
  const float k = static_cast<float>(k_of(s2));
  float fl[4] = {}, dfl[4] = {};
  if (r.Type != Expansion::Disp) {
    const int l = o.harm[0][0], code = r.Radial[1];
    const float z = r.xl[static_cast<std::size_t>(o.zeff[0] - 1)];
    if (code >= 0 && code <= l) Species_Radial_Integrals(r.Species, s2, fl, dfl, l + 1);
    else if (code > l) Hydrogen_Radial_Integrals(code, l, 2 * l, z, k, fl, dfl);
    else Slater_Radial_Integrals(-code, 2 * l, z, k, fl, dfl);
    fill_density(fl, dfl, 2 * l, R.J[0], R.dJ[0], 0);
    return R;
  }
  const int np = std::abs(r.Radial[0]), ns = std::abs(r.Radial[1]);
  const bool slater = r.Radial[2] < 0;
  const float zp = r.xl[26], zs = r.xl[27];
  if (slater) Slater_Radial_Integrals(np, 2, zp, k, fl, dfl);
  else Hydrogen_Radial_Integrals(np, 1, 2, zp, k, fl, dfl);
  fill_density(fl, dfl, 2, R.J[0], R.dJ[0], 0);
  if (slater) Slater_Radial_Integrals(ns, 0, zs, k, fl, dfl);
  else Hydrogen_Radial_Integrals(ns, 0, 0, zs, k, fl, dfl);
  fill_density(fl, dfl, 0, R.J[1], R.dJ[1], 1);
  const Radial_Function p = slater ? slater_function(np, zp) : hydrogen_function(np, 1, zp);
  const Radial_Function s = slater ? slater_function(ns, zs) : hydrogen_function(ns, 0, zs);
  double J = 0, dp = 0, ds = 0;
  cross_integral(p, s, 1, static_cast<double>(k), J, dp, ds);
  // A Slater exponent of 1e-4 or less moves nothing.
  if (slater && !(zp > 1e-4f)) dp = 0.0;
  if (slater && !(zs > 1e-4f)) ds = 0.0;
  R.J[2][1] = J, R.dJ[2][1] = {dp, ds};
  return R;
}

int pair_class(const Orbital_Layout& o, int i, int j) {
  const int a = o.radial[static_cast<std::size_t>(i)], b = o.radial[static_cast<std::size_t>(j)];
  return a == b ? a : 2;
}

// The orbital term as an expansion: f = 4 pi Occ sum_L i^L J_L sum_M C(L,M)
// y(L,M)(qloc), C(L,M) = sum_ij a_i a_j cos(phi_i - phi_j) G_ij(L,M).
Harmonic_Expansion orbital_expansion(const Form_Factor_Record& r, const Orbital_Radials& R, bool want) {
  Harmonic_Expansion x;
  const Orbital_Layout& o = layout(r.Type);
  const Density_Table& t = density_table(r.Type);
  const auto X = [&](int slot) { return static_cast<double>(r.xl[static_cast<std::size_t>(slot - 1)]); };
  double N = 0.0;
  for (int i = 0; i < o.n; ++i) N += X(o.amp[static_cast<std::size_t>(i)]) * X(o.amp[static_cast<std::size_t>(i)]);
  N = std::sqrt(N);
  if (N <= 1e-5) return x;  // refused when read; zero value and derivatives
  x.Valid = true;
  x.N = static_cast<int>(t.ylist.size());
  for (int k = 0; k < x.N; ++k) x.Y[static_cast<std::size_t>(k)] = t.ylist[static_cast<std::size_t>(k)], x.Norm[static_cast<std::size_t>(k)] = 1.0;
  std::array<double, 7> a{}, ph{};
  for (int i = 0; i < o.n; ++i) {
    a[static_cast<std::size_t>(i)] = X(o.amp[static_cast<std::size_t>(i)]) / N;
    const int ps = o.phase[static_cast<std::size_t>(i)];
    ph[static_cast<std::size_t>(i)] = ps ? X(ps) * per_degree : 0.0;
  }
  std::array<std::array<double, 7>, 7> cosd{}, sind{};
  for (int i = 0; i < o.n; ++i)
    for (int j = 0; j < o.n; ++j) {
      const double d = ph[static_cast<std::size_t>(i)] - ph[static_cast<std::size_t>(j)];
      cosd[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = std::cos(d);
      sind[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = std::sin(d);
    }
  using Row = std::array<double, Max_Harmonics>;
  std::array<Row, 2> g{};
  std::array<std::array<Row, 7>, 2> dga{}, dgp{};
  std::array<std::array<Row, 2>, 2> dgz{};
  for (const auto& e : t.terms) {
    const auto i = static_cast<std::size_t>(e.i), j = static_cast<std::size_t>(e.j), y = static_cast<std::size_t>(e.y);
    const int c = pair_class(o, e.i, e.j);
    const auto part = static_cast<std::size_t>(e.L % 2);  // i^L: real for even L, imaginary for odd
    const double sign = ((e.L / 2) % 2) ? -1.0 : 1.0;
    const double cs = cosd[i][j], sn = sind[i][j];
    const double base = sign * (e.i == e.j ? 1.0 : 2.0) * e.G;
    const double JL = base * R.J[static_cast<std::size_t>(c)][static_cast<std::size_t>(e.L)];
    g[part][y] += JL * a[i] * a[j] * cs;
    if (!want) continue;
    dga[part][i][y] += JL * a[j] * cs;
    dga[part][j][y] += JL * a[i] * cs;
    dgp[part][i][y] -= JL * a[i] * a[j] * sn;
    dgp[part][j][y] += JL * a[i] * a[j] * sn;
    for (std::size_t z = 0; z < 2; ++z)
      dgz[part][z][y] += base * R.dJ[static_cast<std::size_t>(c)][static_cast<std::size_t>(e.L)][z] * a[i] * a[j] * cs;
  }
  const double occ = X(19), s = four_pi * occ;
  for (int k = 0; k < x.N; ++k) x.C_re[static_cast<std::size_t>(k)] = s * g[0][static_cast<std::size_t>(k)], x.C_im[static_cast<std::size_t>(k)] = s * g[1][static_cast<std::size_t>(k)];
  if (!want) return x;
  const auto row = [&](int slot) -> std::size_t {
    const auto q = static_cast<std::size_t>(x.N_Rows++);
    x.Slot[q] = slot, x.D_re[q].fill(0.0), x.D_im[q].fill(0.0);
    return q;
  };
  const std::size_t r0 = row(19);
  for (int k = 0; k < x.N; ++k)
    x.D_re[r0][static_cast<std::size_t>(k)] = four_pi * g[0][static_cast<std::size_t>(k)], x.D_im[r0][static_cast<std::size_t>(k)] = four_pi * g[1][static_cast<std::size_t>(k)];
  for (int m = 0; m < o.n; ++m) {
    const auto M = static_cast<std::size_t>(m);
    const std::size_t ra = row(o.amp[M]);
    for (std::size_t part = 0; part < 2; ++part) {
      auto& D = part ? x.D_im[ra] : x.D_re[ra];
      // Through the normalisation a_i = A_i / N.
      for (int i = 0; i < o.n; ++i) {
        const double jac = ((i == m ? 1.0 : 0.0) - a[static_cast<std::size_t>(i)] * a[M]) / N;
        for (int k = 0; k < x.N; ++k) D[static_cast<std::size_t>(k)] += s * dga[part][static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] * jac;
      }
    }
    if (const int ps = o.phase[M]) {
      const std::size_t rp = row(ps);
      for (int k = 0; k < x.N; ++k) {
        x.D_re[rp][static_cast<std::size_t>(k)] = s * dgp[0][M][static_cast<std::size_t>(k)] * per_degree;
        x.D_im[rp][static_cast<std::size_t>(k)] = s * dgp[1][M][static_cast<std::size_t>(k)] * per_degree;
      }
    }
  }
  for (std::size_t z = 0; z < 2; ++z)
    if (o.zeff[z]) {
      const std::size_t rz = row(o.zeff[z]);
      for (int k = 0; k < x.N; ++k)
        x.D_re[rz][static_cast<std::size_t>(k)] = s * dgz[0][z][static_cast<std::size_t>(k)], x.D_im[rz][static_cast<std::size_t>(k)] = s * dgz[1][z][static_cast<std::size_t>(k)];
    }
  return x;
}

// The multipole density as an expansion: orders 0 (two monopoles) to 4,
// each with its normalised Slater density; i^l J_l in front of each order.
// The Slater radial integral J and dJ/dzeta (per A) of each order of a
// multipole density: 4, 3, 2, 1, then the monopoles of slots 21 and 19.
struct Mult_Block {
  int l, first, zslot, power;
  double sign;
};
struct Mult_Radials {
  std::array<double, 6> J{}, D{};
};

std::array<Mult_Block, 6> mult_blocks(const Form_Factor_Record& r) {
  // Orders 4, 3, 2, 1 with the sign of i^l (odd orders imaginary); the
  // monopoles with their population slot as `first`.
  return {{{4, 41, 50, r.Radial[5], 1.0}, {3, 33, 40, r.Radial[4], -1.0}, {2, 27, 32, r.Radial[3], -1.0},
           {1, 23, 26, r.Radial[2], 1.0}, {0, 21, 22, r.Radial[1], 1.0}, {0, 19, 20, r.Radial[0], 1.0}}};
}

Mult_Radials mult_radials(const Form_Factor_Record& r, float s2) {
  Mult_Radials R;
  const double k = k_of(s2);
  const auto blocks = mult_blocks(r);
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const double zed = r.xl[static_cast<std::size_t>(blocks[b].zslot - 1)];
    if (!(zed > 0.0)) continue;
    const int n = blocks[b].power, l = blocks[b].l;
    const double z = zed / Bohr_Radius;
    const double W = ipow(z, n + 3) / fact(n + 2);
    double S0, S1;
    sbi2(n, l, z, k, S0, S1);
    R.J[b] = W * S0;
    R.D[b] = ((n + 3) / z * R.J[b] - W * S1) / Bohr_Radius;
  }
  return R;
}

// The multipole density as an expansion: orders 0 (two monopoles) to 4,
// each with its normalised Slater density; i^l J_l in front of each order.
Harmonic_Expansion mult_expansion(const Form_Factor_Record& r, const Mult_Radials& R, bool want) {
  Harmonic_Expansion x;
  x.Valid = true;
  const auto X = [&](int slot) { return static_cast<double>(r.xl[static_cast<std::size_t>(slot - 1)]); };
  // Harmonic (l, |m|, parity) of slot first + l + m at index l^2 + l + m.
  for (int l = 0; l <= 4; ++l)
    for (int m = -l; m <= l; ++m) {
      const auto q = static_cast<std::size_t>(l * l + l + m);
      x.Y[q] = {l, std::abs(m), m < 0 ? -1 : 1};
      x.Norm[q] = SH::Density_Norm_Table[l][std::abs(m)][m < 0 ? 1 : 0];
    }
  x.N = 25;
  std::array<int, 64> row_of{};
  row_of.fill(-1);
  const auto row = [&](int slot) -> std::size_t {
    auto& q = row_of[static_cast<std::size_t>(slot - 1)];
    if (q < 0) {
      q = x.N_Rows++;
      x.Slot[static_cast<std::size_t>(q)] = slot, x.D_re[static_cast<std::size_t>(q)].fill(0.0), x.D_im[static_cast<std::size_t>(q)].fill(0.0);
    }
    return static_cast<std::size_t>(q);
  };
  const auto blocks = mult_blocks(r);
  for (std::size_t bi = 0; bi < blocks.size(); ++bi) {
    const Mult_Block& b = blocks[bi];
    if (!(X(b.zslot) > 0.0)) continue;
    const double J = R.J[bi], D = R.D[bi];
    if (b.l == 0) {
      x.C_re[0] += four_pi * J * X(b.first);
      if (!want) continue;
      x.D_re[row(b.first)][0] += four_pi * J;
      x.D_re[row(b.zslot)][0] += four_pi * X(b.first) * D;
      continue;
    }
    const bool imag = b.l % 2 == 1;
    for (int mm = -b.l; mm <= b.l; ++mm) {
      const int slot = b.first + b.l + mm;
      const auto q = static_cast<std::size_t>(b.l * b.l + b.l + mm);
      (imag ? x.C_im : x.C_re)[q] += four_pi * b.sign * J * X(slot);
      if (!want) continue;
      (imag ? x.D_im : x.D_re)[row(slot)][q] += four_pi * b.sign * J;
      (imag ? x.D_im : x.D_re)[row(b.zslot)][q] += four_pi * b.sign * X(slot) * D;
    }
  }
  return x;
}

void clear(float* d) {
  if (d) std::fill(d, d + 64, 0.0f);
}

}  // namespace

// ---- Types and records -------------------------------------------------------

Expansion Expansion_Type(const std::string& typ) {
  const std::string t = text::strip(typ);
  if (t == "MPOL") return Expansion::Mpol;
  if (t == "DIPO") return Expansion::Dipo;
  if (t == "QUAD") return Expansion::Quad;
  if (t == "HXAP") return Expansion::Hxap;
  if (t == "DISP") return Expansion::Disp;
  if (t == "MULT") return Expansion::Mult;
  return Expansion::None;
}

bool Is_Multipolar(const std::string& typ) {
  const Expansion e = Expansion_Type(typ);
  return e != Expansion::None && e != Expansion::Mpol;
}

Form_Factor_Record Make_Record(Control_File_Model& m, int pattern, int atom) {
  Form_Factor_Record r;
  auto& a = m.Atom(atom);
  r.Type = Expansion_Type(a.Atom_Typ);
  r.Atom = atom;
  if (r.Type == Expansion::Dipo || r.Type == Expansion::Quad || r.Type == Expansion::Hxap || r.Type == Expansion::Disp)
    for (int s : layout(r.Type).phase)
      if (s) a.Slots.Par(s) = std::fmod(a.Slots.Par(s), 360.0f);
  for (int s = 1; s <= 64; ++s) {
    r.xl[static_cast<std::size_t>(s - 1)] = a.Slots.Par(s);
    r.Num[static_cast<std::size_t>(s - 1)] = a.Slots.Num(s);
  }
  if (a.Spc >= 1 && a.Spc <= static_cast<int>(m.Multipolar_Sites.size()) && Is_Multipolar(a.Atom_Typ)) {
    const auto& site = m.Multipolar_Sites[static_cast<std::size_t>(a.Spc - 1)];
    r.Radial = site.Radial;
    r.Frame = site.Mat;
  }
  const auto& sc = m.Scattering;
  if (pattern >= 1 && static_cast<int>(sc.Atom.size()) >= pattern &&
      static_cast<int>(sc.Atom[static_cast<std::size_t>(pattern - 1)].size()) >= atom) {
    const int M = std::abs(sc.Atom[static_cast<std::size_t>(pattern - 1)][static_cast<std::size_t>(atom - 1)][1]);
    const auto& t = sc.Pattern[static_cast<std::size_t>(pattern - 1)];
    if (M >= 1 && M <= static_cast<int>(t.Species.size())) {
      const auto& c = t.Species[static_cast<std::size_t>(M - 1)].Form_Coef;
      std::copy_n(c.begin(), 28, r.Species.begin());
      r.Has_Species = true;
    }
  }
  return r;
}

bool Set_Object_Species(Control_File_Model& m, int pattern, int atom, int& n, std::ostream* listing, std::string& code) {
  namespace CT = TELK_Scattering_Chemical_Tables;
  if (CT::Mag_Form_J0.empty()) CT::Set_Magnetic_Form_Info();
  const std::string lab = text::fit(m.Atom(atom).Atom_Lab, 6);
  code = text::upper(lab[1] >= '0' && lab[1] <= '9' ? "M" + lab.substr(0, 2) + " " : "M" + lab.substr(0, 3));
  auto& t = m.Scattering.Pattern[static_cast<std::size_t>(pattern - 1)];
  auto& col = m.Scattering.Atom[static_cast<std::size_t>(pattern - 1)][static_cast<std::size_t>(atom - 1)][1];
  const std::string key = text::rtrim(code);
  for (int q = 1; q <= n && q <= static_cast<int>(t.Species.size()); ++q) {
    const auto& sp = t.Species[static_cast<std::size_t>(q - 1)];
    if (sp.Spe_Symb != key) continue;
    if (listing) {
      *listing << " => Spin component of the magnetic moment <j0> :\n " << text::fit(key, 4) << ' ';
      for (std::size_t k = 0; k < 7; ++k) *listing << fortran_io::write_F(sp.Form_Coef[k], 9, 4);
      *listing << '\n';
    }
    return col = -q, true;
  }
  std::size_t e = 0;
  while (e < CT::Mag_Form_J0.size() && text::rtrim(CT::Mag_Form_J0[e].Code) != key) ++e;
  if (e == CT::Mag_Form_J0.size()) return false;
  if (n >= 16) return false;
  Run_Model::Species_Form sp;
  sp.Spe_Symb = key;
  const int entry = static_cast<int>(e) + 1;
  std::vector<std::pair<const char*, const CT::Mag_Form_Coeff_Type*>> rows{{"<j0>: ", &CT::Mag_Form_J0[e]}};
  if (entry <= CT::Num_Mag_Form_J2 && e < CT::Mag_Form_J2.size()) rows.push_back({"<j2>: ", &CT::Mag_Form_J2[e]});
  if (entry <= CT::Num_Mag_Form_J4 && e < CT::Mag_Form_J4.size()) rows.push_back({"<j4>: ", &CT::Mag_Form_J4[e]});
  if (entry >= 59 && entry <= 97 && static_cast<std::size_t>(entry - 59) < CT::Mag_Form_J6.size())
    rows.push_back({"<j6>: ", &CT::Mag_Form_J6[static_cast<std::size_t>(entry - 59)]});
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::size_t slot = std::string(rows[r].first) == "<j6>: " ? 21 : 7 * r;
    for (std::size_t k = 0; k < 7; ++k) sp.Form_Coef[slot + k] = rows[r].second->Coeffs[k];
  }
  if (static_cast<int>(t.Species.size()) < n + 1) t.Species.resize(static_cast<std::size_t>(n + 1));
  t.Species[static_cast<std::size_t>(n)] = sp;
  col = -(++n);
  if (listing) {
    *listing << " " << text::fit(key, 4) << "   Magnetic Form-factor of an user-supplied object\n";
    for (const auto& [name, row] : rows) {
      *listing << " " << text::fit(key, 4) << " " << name;
      for (float c : row->Coeffs) *listing << fortran_io::write_F(c, 9, 4);
      *listing << '\n';
    }
  }
  return true;
}

bool detail::nonpositive_hydrogen_charge(const Form_Factor_Record& r, float& zeff) {
  if (r.Type == Expansion::Disp) {
    if (r.Radial[2] < 0) return false;
    for (float z : {r.xl[26], r.xl[27]})
      if (!(z > 0.0f)) return zeff = z, true;
    return false;
  }
  if (r.Type != Expansion::Dipo && r.Type != Expansion::Quad && r.Type != Expansion::Hxap) return false;
  const Orbital_Layout& o = layout(r.Type);
  if (r.Radial[1] <= o.harm[0][0]) return false;
  zeff = r.xl[static_cast<std::size_t>(o.zeff[0] - 1)];
  return !(zeff > 0.0f);
}

bool detail::zero_orbital_norm(const Form_Factor_Record& r) {
  if (r.Type != Expansion::Dipo && r.Type != Expansion::Quad && r.Type != Expansion::Hxap && r.Type != Expansion::Disp)
    return false;
  const Orbital_Layout& o = layout(r.Type);
  double N = 0.0;
  for (int i = 0; i < o.n; ++i) {
    const double a = r.xl[static_cast<std::size_t>(o.amp[static_cast<std::size_t>(i)] - 1)];
    N += a * a;
  }
  return std::sqrt(N) <= 1e-5;
}

// ---- Radial integrals ----------------------------------------------------

void Hydrogen_Radial_Integrals(int n, int l, int lmax, float zeff, float k, float* fl, float* dfl) {
  const int nj = lmax / 2 + 1;
  std::fill(fl, fl + nj, 0.0f), std::fill(dfl, dfl + nj, 0.0f);
  const double a = 2.0 * zeff / (n * Bohr_Radius);
  if (n <= l || !(a > 0.0)) return;
  const int M = n - l - 1;
  const double N = fact(n + l) * fact(n - l - 1) * 0.5 / n;
  // Few orders in practice: no allocation for them.
  std::array<double, 8> fs{}, dfs{};
  std::vector<double> fv, dfv;
  if (nj > 8) fv.assign(static_cast<std::size_t>(nj), 0.0), dfv.assign(static_cast<std::size_t>(nj), 0.0);
  double* f = nj > 8 ? fv.data() : fs.data();
  double* df = nj > 8 ? dfv.data() : dfs.data();
  for (int p = 0; p <= 2 * M; ++p) {
    double c = 0.0;
    for (int i = std::max(0, p - M); i <= std::min(p, M); ++i)
      c += 1.0 / (fact(i) * fact(p - i) * fact(M - i) * fact(M - p + i) * fact(2 * l + 1 + i) * fact(2 * l + 1 + p - i));
    const int e = 2 * l + p;
    const double sc = ((p % 2) ? -1.0 : 1.0) * c;
    const double a2 = ipow(a, e + 2), a3 = a2 * a;
    for (int j = 0; j < nj; ++j) {
      double S0, S1;
      sbi2(e, 2 * j, a, k, S0, S1);
      f[j] += sc * a3 * S0;
      df[j] += sc * ((e + 3) * a2 * S0 - a3 * S1);
    }
  }
  for (int j = 0; j < nj; ++j) {
    fl[j] = static_cast<float>(N * f[j]);
    dfl[j] = static_cast<float>(N * df[j] * 2.0 / (n * Bohr_Radius));
  }
}

void Slater_Radial_Integrals(int m, int lmax, float zeta, float k, float* fl, float* dfl) {
  const int nj = lmax / 2 + 1;
  std::fill(fl, fl + nj, 0.0f), std::fill(dfl, dfl + nj, 0.0f);
  if (!(zeta > 0.0f)) return;
  const double z = zeta, W = ipow(2.0 * z, 2 * m + 3) / fact(2 * m + 2);
  for (int j = 0; j < nj; ++j) {
    double S0, S1;
    sbi2(2 * m, 2 * j, 2.0 * z, k, S0, S1);
    const double f = W * S0;
    fl[j] = static_cast<float>(f);
    dfl[j] = static_cast<float>(f * (2 * m + 3) / z - 2.0 * W * S1);
  }
}

void Species_Radial_Integrals(const std::array<float, 28>& c, float s2, float* fl, float* dfl, int count) {
  for (int t = 0; t < count; ++t) fl[t] = dfl[t] = 0.0f;
  for (int t = 0; t < std::min(count, 4); ++t) {
    const float* q = c.data() + 7 * t;
    float v = q[0] * std::exp(-q[1] * s2) + q[2] * std::exp(-q[3] * s2) + q[4] * std::exp(-q[5] * s2) + q[6];
    fl[t] = t == 0 ? v : v * s2;
  }
}

// ---- Term routines -------------------------------------------------------

namespace {

bool orbital_type(Expansion e) {
  return e == Expansion::Dipo || e == Expansion::Quad || e == Expansion::Hxap || e == Expansion::Disp;
}

// Harmonic indices, and for the dispatchers the scale and the rows of
// refined slots only.
void finish_expansion(const Form_Factor_Record& r, bool scaled, Harmonic_Expansion& x) {
  for (int k = 0; k < x.N; ++k) {
    const auto& h = x.Y[static_cast<std::size_t>(k)];
    x.Index[static_cast<std::size_t>(k)] = h[0] * h[0] + h[0] + (h[2] < 0 ? -h[1] : h[1]);
    x.L_Max = std::max(x.L_Max, h[0]);
  }
  if (!scaled) return;
  for (int k = 0; k < x.N; ++k) x.C_re[static_cast<std::size_t>(k)] *= Mu_B_Length, x.C_im[static_cast<std::size_t>(k)] *= Mu_B_Length;
  int kept = 0;
  for (int q = 0; q < x.N_Rows; ++q) {
    const auto Q = static_cast<std::size_t>(q);
    if (r.Num[static_cast<std::size_t>(x.Slot[Q] - 1)] == 0) continue;
    const auto K = static_cast<std::size_t>(kept++);
    x.Slot[K] = x.Slot[Q];
    for (int k = 0; k < x.N; ++k) {
      x.D_re[K][static_cast<std::size_t>(k)] = x.D_re[Q][static_cast<std::size_t>(k)] * Mu_B_Length;
      x.D_im[K][static_cast<std::size_t>(k)] = x.D_im[Q][static_cast<std::size_t>(k)] * Mu_B_Length;
    }
  }
  x.N_Rows = kept;
}

}  // namespace

Harmonic_Expansion Expand_Form_Factor(const Form_Factor_Record& r, float s2, bool derivatives, bool scaled) {
  if (orbital_type(r.Type)) {
    Harmonic_Expansion x = orbital_expansion(r, orbital_radials(r, layout(r.Type), s2), derivatives);
    finish_expansion(r, scaled, x);
    return x;
  }
  if (r.Type == Expansion::Mult) {
    Harmonic_Expansion x = mult_expansion(r, mult_radials(r, s2), derivatives);
    finish_expansion(r, scaled, x);
    return x;
  }
  return {};
}

void Evaluate_Expansion(const Harmonic_Expansion& x, const Vec3& qin, float& f_re, float& f_im, float* d_re, float* d_im) {
  f_re = f_im = 0.0f;
  if (!x.Valid) {
    if (d_re) std::fill(d_re, d_re + 64, 0.0f);
    if (d_im) std::fill(d_im, d_im + 64, 0.0f);
    return;
  }
  std::array<double, 121> all;
  SH::Real_Spherical_Harmonics_All(x.L_Max, {qin[0], qin[1], qin[2]}, all.data());
  all[0] = y00;  // the monopole also at q = 0
  std::array<double, Max_Harmonics> y;
  double fr = 0.0, fi = 0.0;
  for (int k = 0; k < x.N; ++k) {
    const auto K = static_cast<std::size_t>(k);
    y[K] = x.Norm[K] * all[static_cast<std::size_t>(x.Index[K])];
    fr += x.C_re[K] * y[K], fi += x.C_im[K] * y[K];
  }
  f_re = static_cast<float>(fr), f_im = static_cast<float>(fi);
  for (int q2 = 0; q2 < x.N_Rows; ++q2) {
    const auto Q = static_cast<std::size_t>(q2);
    double dr = 0.0, di = 0.0;
    for (int k = 0; k < x.N; ++k) dr += x.D_re[Q][static_cast<std::size_t>(k)] * y[static_cast<std::size_t>(k)], di += x.D_im[Q][static_cast<std::size_t>(k)] * y[static_cast<std::size_t>(k)];
    const auto s = static_cast<std::size_t>(x.Slot[Q] - 1);
    if (d_re) d_re[s] = static_cast<float>(dr);
    if (d_im) d_im[s] = static_cast<float>(di);
  }
}

namespace {

void term(const Form_Factor_Record& r, float s2, const Vec3& q, float& f_re, float& f_im, float* d_re, float* d_im) {
  Evaluate_Expansion(Expand_Form_Factor(r, s2, d_re || d_im, false), q, f_re, f_im, d_re, d_im);
}

}  // namespace

void Dipo_Form_Factor(const Form_Factor_Record& r, float s2, const Vec3& q, float& f_re, float& f_im, float* d_re,
                      float* d_im) {
  term(r, s2, q, f_re, f_im, d_re, d_im);
}
void Quad_Form_Factor(const Form_Factor_Record& r, float s2, const Vec3& q, float& f_re, float& f_im, float* d_re,
                      float* d_im) {
  term(r, s2, q, f_re, f_im, d_re, d_im);
}
void Hxap_Form_Factor(const Form_Factor_Record& r, float s2, const Vec3& q, float& f_re, float& f_im, float* d_re,
                      float* d_im) {
  term(r, s2, q, f_re, f_im, d_re, d_im);
}
void Disp_Form_Factor(const Form_Factor_Record& r, float s2, const Vec3& q, float& f_re, float& f_im, float* d_re,
                      float* d_im) {
  term(r, s2, q, f_re, f_im, d_re, d_im);
}
void Mult_Form_Factor(const Form_Factor_Record& r, float s2, const Vec3& q, float& f_re, float& f_im, float* d_re,
                      float* d_im) {
  // Slots 19-50 start from zero: a skipped block leaves its slots so.
  for (float* d : {d_re, d_im})
    if (d) std::fill(d + 18, d + 50, 0.0f);
  term(r, s2, q, f_re, f_im, d_re, d_im);
}

void Magnetic_Form_Factor(const Form_Factor_Record& r, float s2, float& f_re, float& f_im, float* d_re, float* d_im) {
  float J[4] = {}, dJ[4] = {};
  Species_Radial_Integrals(r.Species, s2, J, dJ, 4);
  double f = 0.0;
  for (int t = 0; t < 4; ++t) f += static_cast<double>(r.xl[static_cast<std::size_t>(18 + t)]) * J[t];
  f_re = static_cast<float>(Mu_B_Length * f);
  f_im = 0.0f;
  clear(d_re), clear(d_im);
  if (d_re)
    for (int t = 0; t < 4; ++t)
      if (r.Num[static_cast<std::size_t>(18 + t)] != 0) d_re[18 + t] = Mu_B_Length * J[t];
}

// ---- Many scattering vectors ----------------------------------------------

namespace {

constexpr int Orbital_Channels = 21;  // class c (0..2) x order L (0..6)

// The radial channels of one s2: J_c and dJ_c by the record's radial slots.
// Only the channels of the record's type are set (the others are left as
// they were: the callers start from zeros).
// One flat array (J_c at c, dJ_c/dslot z at 21 + 2 c + z) so that each
// column reads its value at an offset fixed when the weights are built.
struct Channel_Values {
  std::array<double, 3 * Orbital_Channels> V;
  double& J(std::size_t c) { return V[c]; }
  double& dJ(std::size_t c, std::size_t z) { return V[Orbital_Channels + 2 * c + z]; }
};
constexpr int channel_offset(int c, int dz) { return dz < 0 ? c : Orbital_Channels + 2 * c + dz; }

void channel_values(const Form_Factor_Record& r, float s2, Channel_Values& v) {
  if (r.Type == Expansion::Mult) {
    const Mult_Radials R = mult_radials(r, s2);
    for (std::size_t b = 0; b < 6; ++b) v.J(b) = R.J[b], v.dJ(b, 0) = R.D[b];
    return;
  }
  const Orbital_Radials R = orbital_radials(r, layout(r.Type), s2);
  for (std::size_t c = 0; c < 3; ++c)
    for (std::size_t L = 0; L < 7; ++L) {
      v.J(7 * c + L) = R.J[c][L];
      v.dJ(7 * c + L, 0) = R.dJ[c][L][0], v.dJ(7 * c + L, 1) = R.dJ[c][L][1];
    }
}

// The recurrence of run j: order l, exponent z, up to order nmax.
void add_steps(Prepared_Form_Factor::Radial_Constants& c, std::size_t j, double z, int l, int nmax) {
  c.Step_First[j] = static_cast<int>(c.Steps.size() / 2);
  c.Step_Count[j] = nmax < l - 1 ? -1 : nmax - l;
  c.Fact_L[j] = fact(l), c.Start[j] = static_cast<double>(2 * l + 2) * z;
  for (int p = l + 1; p <= nmax; ++p)
    c.Steps.push_back(2.0 * z * static_cast<double>(p + 1)),
        c.Steps.push_back(static_cast<double>((p + l + 1) * (p - l)));
}

// I(l - 1), I(l), .. I(l + count) of run j into out, from 1/(k^2 + z^2) and
// u^l (u = 2 k ig).
inline void run_steps(const Prepared_Form_Factor::Radial_Constants& c, std::size_t j, double ig, double ul,
                      double* out) {
  const int count = c.Step_Count[j];
  out[0] = c.Fact_L[j] * ul * ig;
  if (count < 0) return;
  out[1] = c.Start[j] * ig * out[0];
  const double* s = c.Steps.data() + 2 * c.Step_First[j];
  for (int i = 0; i < count; ++i, s += 2) out[i + 2] = (s[0] * out[i + 1] - s[1] * out[i]) * ig;
}

// The last two of run j (orders l - 1 + count, l + count; count >= 0).
inline void run_pair(const Prepared_Form_Factor::Radial_Constants& c, std::size_t j, double ig, double ul, double& i0,
                     double& i1) {
  const int count = c.Step_Count[j];
  double a = c.Fact_L[j] * ul * ig, b = c.Start[j] * ig * a;
  const double* s = c.Steps.data() + 2 * c.Step_First[j];
  for (int i = 0; i < count; ++i, s += 2) {
    const double n = (s[0] * b - s[1] * a) * ig;
    a = b, b = n;
  }
  i0 = a, i1 = b;
}

// A run for the lanes: its steps added as run j, J = P I(n) and dJ = Q I(n)
// - R I(n + 1) of order l into channel ch.
struct Lane_Run {
  std::size_t j;
  double z, P, Q, R;
  int n, l, ch;
};

// The runs four lanes wide (none when a recurrence is long).
void lay_out_lanes(Prepared_Form_Factor::Radial_Constants& c, const std::vector<Lane_Run>& runs) {
  constexpr std::size_t head = 36;  // nine rows of four
  for (const Lane_Run& r : runs)
    if (c.Step_Count[r.j] > 16 || r.l > 6) return;
  for (std::size_t g = 0; 4 * g < runs.size() && g < 2; ++g) {
    const std::size_t nr = std::min<std::size_t>(4, runs.size() - 4 * g);
    int steps = 0, lmax = 0;
    for (std::size_t q = 0; q < nr; ++q)
      steps = std::max(steps, c.Step_Count[runs[4 * g + q].j]), lmax = std::max(lmax, runs[4 * g + q].l);
    const std::size_t at = c.Lanes.size();
    c.Lanes.resize(at + head + 8 * static_cast<std::size_t>(steps), 0.0);
    double* L = c.Lanes.data() + at;
    for (std::size_t q = 0; q < 4; ++q) L[q] = 1.0;  // z of unused lanes
    for (std::size_t q = 0; q < nr; ++q) {
      const Lane_Run& r = runs[4 * g + q];
      const int count = c.Step_Count[r.j];
      L[q] = r.z, L[4 + q] = r.P, L[8 + q] = r.Q, L[12 + q] = r.R;
      L[16 + q] = r.n < r.l - 2 ? 0.0 : c.Fact_L[r.j], L[20 + q] = c.Start[r.j], L[24 + q] = r.l;
      L[28 + q] = std::max(count, 0), L[32 + q] = r.n == r.l - 2 ? 1.0 : 0.0;
      const double* st = c.Steps.data() + 2 * c.Step_First[r.j];
      for (int i = 0; i < count; ++i) {
        const std::size_t at_i = head + 8 * static_cast<std::size_t>(i) + q;
        L[at_i] = st[2 * i], L[at_i + 4] = st[2 * i + 1];
      }
      c.Lane_Channel[4 * g + q] = r.ch;
    }
    c.Lane_First[g] = static_cast<int>(at), c.Lane_Steps[g] = std::max(steps, 0), c.Lane_L[g] = lmax;
    c.Lane_Runs[g] = static_cast<int>(nr);
  }
}

// The constants of the radial sums that depend on the record only.
Prepared_Form_Factor::Radial_Constants radial_constants(const Form_Factor_Record& r) {
  Prepared_Form_Factor::Radial_Constants c;
  if (r.Type == Expansion::Mult) {
    const auto blocks = mult_blocks(r);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      const double zed = r.xl[static_cast<std::size_t>(blocks[b].zslot - 1)];
      if (!(zed > 0.0)) continue;
      const int n = blocks[b].power;
      const double z = zed / Bohr_Radius;
      c.Block[b] = {z, ipow(z, n + 3) / fact(n + 2), (n + 3) / z};
    }
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      const int n = blocks[b].power, l = blocks[b].l;
      c.Block_nl[b] = {n, l};
      add_steps(c, b, c.Block[b][0], l, n + 1);
    }
    std::vector<Lane_Run> runs;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      const bool on = c.Block[b][0] > 0.0;
      const double W = on ? c.Block[b][1] : 0.0;
      runs.push_back({b, on ? c.Block[b][0] : 1.0, W, c.Block[b][2] * W / Bohr_Radius, W / Bohr_Radius, c.Block_nl[b][0],
                      c.Block_nl[b][1], static_cast<int>(b)});
    }
    lay_out_lanes(c, runs);
    c.Kind = 2;
    return c;
  }
  if (!orbital_type(r.Type) || r.Type == Expansion::Disp) return c;
  const Orbital_Layout& o = layout(r.Type);
  const int l = o.harm[0][0], n = r.Radial[1];
  const double zeff = r.xl[static_cast<std::size_t>(o.zeff[0] - 1)];
  const double a = 2.0 * static_cast<double>(static_cast<float>(zeff)) / (n * Bohr_Radius);
  if (n <= l || !(a > 0.0)) return c;  // the tabulated integrals, a Slater density or zeros
  const int M = n - l - 1;
  c.Kind = 1, c.n = n, c.l = l, c.a = a;
  c.Norm = fact(n + l) * fact(n - l - 1) * 0.5 / n, c.dScale = 2.0 / (n * Bohr_Radius);
  for (int p = 0; p <= 2 * M; ++p) {
    double s = 0.0;
    for (int i = std::max(0, p - M); i <= std::min(p, M); ++i)
      s += 1.0 / (fact(i) * fact(p - i) * fact(M - i) * fact(M - p + i) * fact(2 * l + 1 + i) * fact(2 * l + 1 + p - i));
    const int e = 2 * l + p;
    const double sc = ((p % 2) ? -1.0 : 1.0) * s, a2 = ipow(a, e + 2);
    c.A3.push_back(sc * a2 * a), c.A2.push_back(sc * (e + 3) * a2);
  }
  for (int L = 0; L <= 2 * l; L += 2) add_steps(c, static_cast<std::size_t>(L / 2), a, L, 2 * l + 2 * M + 1);
  if (M == 0 && l <= 3) {  // a nodeless orbital: I(2l), I(2l + 1) of each order
    std::vector<Lane_Run> runs;
    const double P = c.Norm * c.A3[0], D = c.Norm * c.dScale;
    for (int L = 0; L <= 2 * l; L += 2)
      runs.push_back({static_cast<std::size_t>(L / 2), a, P, D * c.A2[0], D * c.A3[0], 2 * l, L, L});
    lay_out_lanes(c, runs);
  }
  return c;
}

#ifdef TELK_MF_X86
// J and dJ of the runs four at a time (Lanes).
__attribute__((target("avx2"))) void lane_channels_wide(const Prepared_Form_Factor::Radial_Constants& c, double k,
                                                        Channel_Values& v) {
  const __m256d kk = _mm256_set1_pd(k * k), k2 = _mm256_set1_pd(2.0 * k), one = _mm256_set1_pd(1.0);
  const __m256d zero = _mm256_setzero_pd();
  for (std::size_t g = 0; g < 2 && c.Lane_Runs[g] > 0; ++g) {
    const double* L = c.Lanes.data() + c.Lane_First[g];
    const __m256d z = _mm256_loadu_pd(L), ig = _mm256_div_pd(one, _mm256_add_pd(kk, _mm256_mul_pd(z, z)));
    const __m256d u = _mm256_mul_pd(k2, ig), l = _mm256_loadu_pd(L + 24);
    __m256d ul = one;
    for (int i = 0; i < c.Lane_L[g]; ++i)
      ul = _mm256_mul_pd(ul, _mm256_blendv_pd(one, u, _mm256_cmp_pd(_mm256_set1_pd(i), l, _CMP_LT_OQ)));
    __m256d a = _mm256_mul_pd(_mm256_mul_pd(_mm256_loadu_pd(L + 16), ul), ig);
    __m256d b = _mm256_mul_pd(_mm256_mul_pd(_mm256_loadu_pd(L + 20), ig), a);
    const __m256d count = _mm256_loadu_pd(L + 28);
    const double* st = L + 36;
    for (int i = 0; i < c.Lane_Steps[g]; ++i, st += 8) {
      const __m256d n =
          _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(_mm256_loadu_pd(st), b), _mm256_mul_pd(_mm256_loadu_pd(st + 4), a)), ig);
      const __m256d run = _mm256_cmp_pd(_mm256_set1_pd(i), count, _CMP_LT_OQ);
      a = _mm256_blendv_pd(a, b, run), b = _mm256_blendv_pd(b, n, run);
    }
    // n = L - 2: I(n) is 0 and I(n + 1) the first of the run.
    const __m256d low = _mm256_cmp_pd(_mm256_loadu_pd(L + 32), zero, _CMP_GT_OQ);
    const __m256d S0 = _mm256_blendv_pd(a, zero, low), S1 = _mm256_blendv_pd(b, a, low);
    const __m256d J = _mm256_mul_pd(_mm256_loadu_pd(L + 4), S0);
    const __m256d D =
        _mm256_sub_pd(_mm256_mul_pd(_mm256_loadu_pd(L + 8), S0), _mm256_mul_pd(_mm256_loadu_pd(L + 12), S1));
    alignas(32) double j[4], d[4];
    _mm256_store_pd(j, J), _mm256_store_pd(d, D);
    for (std::size_t q = 0; q < static_cast<std::size_t>(c.Lane_Runs[g]); ++q) {
      const auto ch = static_cast<std::size_t>(c.Lane_Channel[4 * g + q]);
      v.J(ch) = j[q], v.dJ(ch, 0) = d[q], v.dJ(ch, 1) = 0.0;
    }
  }
}
#endif

// The radial channels from the record constants (the same sums as
// Hydrogen_Radial_Integrals and mult_radials, in double throughout).
void channel_values(const Prepared_Form_Factor& p, float s2, Channel_Values& v) {
  const auto& c = p.Radial;
  if (c.Kind == 0) return channel_values(p.Rec, s2, v);
#ifdef TELK_MF_X86
  if (c.Lane_Runs[0] > 0 && Wide_Sums_Available())
    return lane_channels_wide(c, c.Kind == 2 ? k_of(s2) : static_cast<double>(static_cast<float>(k_of(s2))), v);
#endif
  if (c.Kind == 2) {
    const double k = k_of(s2), kk = k * k;
    for (std::size_t b = 0; b < 6; ++b) {
      const auto& B = c.Block[b];
      v.J(b) = v.dJ(b, 0) = 0.0;
      if (!(B[0] > 0.0)) continue;
      const int n = c.Block_nl[b][0], l = c.Block_nl[b][1];
      double S0 = 0.0, S1 = 0.0;
      if (n >= l - 2) {
        const double ig = 1.0 / (kk + B[0] * B[0]), u = 2.0 * k * ig;
        double ul = 1.0;
        for (int q = 0; q < l; ++q) ul *= u;
        if (n == l - 2) S1 = c.Fact_L[b] * ul * ig;
        else run_pair(c, b, ig, ul, S0, S1);
      }
      v.J(b) = B[1] * S0;
      v.dJ(b, 0) = (B[2] * v.J(b) - B[1] * S1) / Bohr_Radius;
    }
    return;
  }
  // Hydrogen-like: orders L = 2j of class 0, one recurrence per order (k
  // in single precision as the orbital integrals take it).
  std::array<double, 34> I;
  const double k = static_cast<float>(k_of(s2)), ig = 1.0 / (k * k + c.a * c.a), u = 2.0 * k * ig;
  const int e0 = 2 * c.l, np = static_cast<int>(c.A3.size());
  double ul = 1.0;  // u^L
  for (int L = 0; L <= 2 * c.l; L += 2, ul *= u * u) {
    double f = 0.0, df = 0.0;
    if (np == 1) {  // a nodeless orbital
      double S0, S1;
      run_pair(c, static_cast<std::size_t>(L / 2), ig, ul, S0, S1);
      f = c.A3[0] * S0;
      df = c.A2[0] * S0 - c.A3[0] * S1;
    } else if (e0 + np - L + 1 < 32) {
      run_steps(c, static_cast<std::size_t>(L / 2), ig, ul, I.data());
      for (int q = 0; q < np; ++q) {
        const double S0 = I[static_cast<std::size_t>(e0 + q - L + 1)], S1 = I[static_cast<std::size_t>(e0 + q - L + 2)];
        f += c.A3[static_cast<std::size_t>(q)] * S0;
        df += c.A2[static_cast<std::size_t>(q)] * S0 - c.A3[static_cast<std::size_t>(q)] * S1;
      }
    } else {
      for (int q = 0; q < np; ++q) {
        double S0, S1;
        slater_pair(e0 + q, L, c.a, k, ig, S0, S1);
        f += c.A3[static_cast<std::size_t>(q)] * S0;
        df += c.A2[static_cast<std::size_t>(q)] * S0 - c.A3[static_cast<std::size_t>(q)] * S1;
      }
    }
    v.J(static_cast<std::size_t>(L)) = c.Norm * f;
    v.dJ(static_cast<std::size_t>(L), 0) = c.Norm * df * c.dScale, v.dJ(static_cast<std::size_t>(L), 1) = 0.0;
  }
}


// The single-vector layout of p's weights (after Cols, Col, W, Out, First);
// the dense matrix only where the wide sums run.
void lay_out(Prepared_Form_Factor& p) {
  const std::size_t nc = p.Cols.size(), no = p.Out.size();
  p.Src.resize(nc);
  for (std::size_t k = 0; k < nc; ++k) p.Src[k] = channel_offset(p.Cols[k].c, p.Cols[k].dz);
  p.Dense.clear(), p.N_Dense = 0;
  const std::size_t nd = (no + 7) / 8 * 8;
  // A block of 8 outputs costs about as much per column as one sparse weight.
  if (!Wide_Sums_Available() || nd == 0 || nc * nd > 4 * p.W.size()) return;
  p.N_Dense = nd;
  p.Dense.assign(nc * nd, 0.0);
  for (std::size_t o = 0; o < no; ++o)
    for (int k = p.First[o]; k < p.First[o + 1]; ++k)
      p.Dense[static_cast<std::size_t>(p.Col[static_cast<std::size_t>(k)]) * nd + o] += p.W[static_cast<std::size_t>(k)];
}

// The multipole blocks one vector at a time: each block's weights at Pos
// (padded with zeros to four), its harmonics from H0 (count 2l + 1), its
// coefficient rows from slot D0 + 1, its zeta row at slot Dz + 1, odd
// orders imaginary.  Four lanes past a block's rows fall on its zeta row
// (written after) or on rows of the other part, which stay zero.
struct Mult_Block_Layout {
  int pos, h0, n, d0, dz;
  bool im;
};
constexpr std::array<Mult_Block_Layout, 6> mult_layout{{{0, 16, 9, 40, 49, false},
                                                        {12, 9, 7, 32, 39, true},
                                                        {20, 4, 5, 26, 31, false},
                                                        {28, 1, 3, 22, 25, true},
                                                        {32, 0, 1, 20, 21, false},
                                                        {33, 0, 1, 18, 19, false}}};

// The one-vector layout of scaled weights by the shape of the record's sums
// (Single.Kind 0 where no shorter form applies).
void lay_out_single(Prepared_Form_Factor& p, bool scaled) {
  auto& S = p.Single;
  S = {};
  if (!p.Valid || !scaled) return;
  const Form_Factor_Record& r = p.Rec;
  if (r.Type == Expansion::Mult) {
    const auto blocks = mult_blocks(r);
    for (std::size_t b = 0; b < 6; ++b) {
      const Mult_Block& B = blocks[b];
      const Mult_Block_Layout& L = mult_layout[b];
      if (!(r.xl[static_cast<std::size_t>(B.zslot - 1)] > 0.0f)) continue;  // J and dJ zero
      S.Kz[b] = r.Num[static_cast<std::size_t>(B.zslot - 1)] != 0 ? 1.0 : 0.0;
      for (int mm = -B.l; mm <= B.l; ++mm) {
        const int slot = B.first + B.l + mm;
        const double w = Mu_B_Length * (four_pi * B.sign) * SH::Density_Norm_Table[B.l][std::abs(mm)][mm < 0 ? 1 : 0];
        const auto q = static_cast<std::size_t>(L.pos + B.l + mm);
        S.Wv[q] = w * static_cast<double>(r.xl[static_cast<std::size_t>(slot - 1)]);
        S.Wc[q] = r.Num[static_cast<std::size_t>(slot - 1)] != 0 ? w : 0.0;
      }
    }
    S.Kind = 2;
    return;
  }
  if (r.Type != Expansion::Dipo && r.Type != Expansion::Quad && r.Type != Expansion::Hxap) return;
  // One radial class: each column's channel is its harmonic's order; the
  // Zeff row carries the value's weights on the dJ columns.
  const auto order = [](int index) {
    int l = 0;
    while ((l + 1) * (l + 1) <= index) ++l;
    return l;
  };
  std::vector<int> col_of(p.Out.size(), -1);
  std::size_t n_out = 0;
  int radial = -1, value = -1;
  for (std::size_t o = 0; o < p.Out.size(); ++o) {
    const int t = p.Out[o];
    if (t >= 65) return;
    bool dz = false, plain = false;
    for (int k = p.First[o]; k < p.First[o + 1]; ++k) {
      const auto& c = p.Cols[static_cast<std::size_t>(p.Col[static_cast<std::size_t>(k)])];
      if (c.dz > 0 || c.c != order(p.Index[static_cast<std::size_t>(c.y)])) return;
      (c.dz == 0 ? dz : plain) = true;
    }
    if (dz && plain) return;
    if (dz) {
      if (radial >= 0) return;
      radial = static_cast<int>(o);
    } else {
      col_of[o] = t == 0 ? 0 : static_cast<int>(++n_out);
      if (t == 0) value = static_cast<int>(o);
    }
  }
  S.N_Out = n_out + 1;
  S.N_M = (S.N_Out + 4) / 4 * 4;  // and the Zeff row's lane, the last
  if (S.N_M > 16) return;
  // Row of each harmonic: orders 0, 2, .., L_Max, each m, in index order.
  const auto N = static_cast<std::size_t>(p.N);
  std::array<std::size_t, Max_Harmonics> row{};
  for (std::size_t y = 0; y < N; ++y) {
    const int idx = p.Index[y], L = order(idx);
    if (L % 2 != 0 || L > 6) return;
    row[y] = static_cast<std::size_t>(L * (L - 1) / 2 + idx - L * L);
  }
  const auto rows = static_cast<std::size_t>((p.L_Max / 2 + 1) * (p.L_Max + 1));
  S.M.assign(rows * S.N_M, 0.0);
  S.Slot.assign(S.N_Out, -1);
  for (std::size_t o = 0; o < p.Out.size(); ++o) {
    if (col_of[o] < 0) continue;
    const auto j = static_cast<std::size_t>(col_of[o]);
    if (j > 0) S.Slot[j] = p.Out[o] - 1;
    for (int k = p.First[o]; k < p.First[o + 1]; ++k) {
      const auto y = static_cast<std::size_t>(p.Cols[static_cast<std::size_t>(p.Col[static_cast<std::size_t>(k)])].y);
      S.M[row[y] * S.N_M + j] += p.W[static_cast<std::size_t>(k)] * p.Norm[y];
    }
  }
  if (radial >= 0) {
    // The Zeff row's weights are the value's.
    std::vector<double> w(N, 0.0);
    const auto o = static_cast<std::size_t>(radial);
    for (int k = p.First[o]; k < p.First[o + 1]; ++k) {
      const auto y = static_cast<std::size_t>(p.Cols[static_cast<std::size_t>(p.Col[static_cast<std::size_t>(k)])].y);
      w[y] += p.W[static_cast<std::size_t>(k)] * p.Norm[y];
    }
    for (std::size_t y = 0; y < N; ++y)
      if (std::fabs(w[y] - (value >= 0 ? S.M[row[y] * S.N_M] : 0.0)) > 1e-12 * std::max(1.0, std::fabs(w[y]))) return;
    S.Radial_Slot = p.Out[o] - 1;
  }
  for (std::size_t r = 0; r < rows; ++r) S.M[r * S.N_M + S.N_M - 1] = S.M[r * S.N_M];
  S.Kind = 1;
}

}  // namespace

Prepared_Form_Factor Prepare_Form_Factor(const Form_Factor_Record& r, bool scaled) {
  Prepared_Form_Factor p;
  p.Rec = r;
  const bool mult = r.Type == Expansion::Mult;
  if (!mult && !orbital_type(r.Type)) return p;
  p.Has_Term = true;
  p.Radial = radial_constants(r);
  // One expansion per channel with that channel's J = 1 (and no dJ) gives
  // its weights; the radial slots' rows follow from the value's weights.
  const int channels = mult ? 6 : Orbital_Channels;
  std::array<int, 2> radial_slot{};
  if (!mult) radial_slot = layout(r.Type).zeff;
  const auto blocks = mult_blocks(r);
  std::map<std::array<int, 3>, int> col_of;
  std::map<int, std::vector<std::pair<int, double>>> by_out;  // output: (column, weight)
  const auto weight = [&](int slot, int y, int c, int dz, double re, double im) {
    if (re == 0.0 && im == 0.0) return;
    const std::array<int, 3> key{y, c, dz};
    auto it = col_of.find(key);
    if (it == col_of.end()) {
      it = col_of.emplace(key, static_cast<int>(p.Cols.size())).first;
      p.Cols.push_back({y, c, dz});
    }
    if (re != 0.0) by_out[slot].push_back({it->second, re});
    if (im != 0.0) by_out[65 + slot].push_back({it->second, im});
  };
  for (int c = 0; c < channels; ++c) {
    Harmonic_Expansion x;
    if (mult) {
      Mult_Radials unit;
      unit.J[static_cast<std::size_t>(c)] = 1.0;
      x = mult_expansion(r, unit, true);
      radial_slot = {blocks[static_cast<std::size_t>(c)].zslot, 0};
    } else {
      Orbital_Radials unit;
      unit.J[static_cast<std::size_t>(c / 7)][static_cast<std::size_t>(c % 7)] = 1.0;
      x = orbital_expansion(r, unit, true);
    }
    finish_expansion(r, scaled, x);
    if (!x.Valid) return p;  // zero amplitude norm: value and rows zero
    p.Valid = true;
    p.N = x.N, p.L_Max = x.L_Max;
    for (int k = 0; k < x.N; ++k) p.Index[static_cast<std::size_t>(k)] = x.Index[static_cast<std::size_t>(k)], p.Norm[static_cast<std::size_t>(k)] = x.Norm[static_cast<std::size_t>(k)];
    const auto keep = [&](int slot) { return !scaled || r.Num[static_cast<std::size_t>(slot - 1)] != 0; };
    for (int k = 0; k < x.N; ++k) {
      const auto K = static_cast<std::size_t>(k);
      const double re = x.C_re[K], im = x.C_im[K];
      if (re == 0.0 && im == 0.0) continue;
      weight(0, k, c, -1, re, im);
      for (int z = 0; z < 2; ++z)
        if (const int s = radial_slot[static_cast<std::size_t>(z)]; s && keep(s)) weight(s, k, c, z, re, im);
    }
    for (int q = 0; q < x.N_Rows; ++q) {
      const auto Q = static_cast<std::size_t>(q);
      const int s = x.Slot[Q];
      if (s == radial_slot[0] || s == radial_slot[1]) continue;  // zero with dJ = 0
      for (int k = 0; k < x.N; ++k)
        weight(s, k, c, -1, x.D_re[Q][static_cast<std::size_t>(k)], x.D_im[Q][static_cast<std::size_t>(k)]);
    }
  }
  // The value's outputs (0, 65) first.
  std::vector<std::pair<int, std::vector<std::pair<int, double>>>> order(by_out.begin(), by_out.end());
  std::stable_partition(order.begin(), order.end(), [](const auto& e) { return e.first == 0 || e.first == 65; });
  for (const auto& [o, list] : order) {
    p.Out.push_back(o);
    p.First.push_back(static_cast<int>(p.W.size()));
    for (const auto& [c, w] : list) p.Col.push_back(c), p.W.push_back(w);
    if (o == 0 || o == 65) ++p.N_Value;
  }
  p.First.push_back(static_cast<int>(p.W.size()));
  lay_out(p);
  lay_out_single(p, scaled);
  return p;
}

namespace {

// Per call of Evaluate_Form_Factors: the radial channels of the last s2.
struct Block_State {
  Channel_Values cv{};
  bool have = false;
  float last = 0.0f;
  std::vector<double> col;  // col[k * B + i]: column k of vector i
};

// acc += w c, written out term by term (the sums stay in registers).
template <std::size_t B, std::size_t... I>
void add_scaled(std::array<double, B>& acc, double w, const double* c, std::index_sequence<I...>) {
  ((acc[I] += w * c[I]), ...);
}

// B vectors at once: the columns of each vector, then each output's sum
// over its weights for the B vectors together (a fixed B lets the compiler
// run the vectors side by side).  out[o][i] receives output o of vector i.
template <std::size_t B>
void evaluate_block(const Prepared_Form_Factor& p, const float* s2, const Vec3* qloc, std::size_t no, Block_State& st,
                    std::array<std::array<double, B>, 130>& out) {
  std::array<double, 121> all;
  std::array<double, Max_Harmonics> y{};
  const std::size_t nc = p.Cols.size();
  double* col = st.col.data();
  const int* src = p.Src.data();
  const double* cv = st.cv.V.data();
  for (std::size_t i = 0; i < B; ++i) {
    if (!st.have || s2[i] != st.last) channel_values(p, s2[i], st.cv), st.last = s2[i], st.have = true;
    const Vec3& q = qloc[i];
    harmonics_of<true>(p.L_Max, q, all.data());
    for (int k = 0; k < p.N; ++k) y[static_cast<std::size_t>(k)] = p.Norm[static_cast<std::size_t>(k)] * all[static_cast<std::size_t>(p.Index[static_cast<std::size_t>(k)])];
    for (std::size_t k = 0; k < nc; ++k) col[k * B + i] = cv[src[k]] * y[static_cast<std::size_t>(p.Cols[k].y)];
  }
  const double* w = p.W.data();
  const int* cx = p.Col.data();
  for (std::size_t o = 0; o < no; ++o) {
    std::array<double, B> acc{};
    for (int k = p.First[o]; k < p.First[o + 1]; ++k)
      add_scaled(acc, w[k], col + static_cast<std::size_t>(cx[k]) * B, std::make_index_sequence<B>{});
    out[static_cast<std::size_t>(p.Out[o])] = acc;
  }
}

// The outputs a record has (the others are 0).
template <std::size_t B>
void write_block(const Prepared_Form_Factor& p, const std::array<std::array<double, B>, 130>& out, std::size_t i0, float* f_re,
                 float* f_im, float* d_re, float* d_im) {
  for (std::size_t i = 0; i < B; ++i) {
    if (f_re) f_re[i0 + i] = static_cast<float>(out[0][i]);
    if (f_im) f_im[i0 + i] = static_cast<float>(out[65][i]);
    if (d_re) std::fill(d_re + 64 * (i0 + i), d_re + 64 * (i0 + i + 1), 0.0f);
    if (d_im) std::fill(d_im + 64 * (i0 + i), d_im + 64 * (i0 + i + 1), 0.0f);
  }
  if (!p.Valid || (!d_re && !d_im)) return;
  for (std::size_t o = p.N_Value; o < p.Out.size(); ++o) {
    const auto q = static_cast<std::size_t>(p.Out[o]);
    float* d = q < 65 ? d_re : d_im;
    if (!d) continue;
    const std::size_t s = q < 65 ? q - 1 : q - 66;
    for (std::size_t i = 0; i < B; ++i) d[64 * (i0 + i) + s] = static_cast<float>(out[q][i]);
  }
}

#ifdef TELK_MF_X86
// out[o] = sum_k col[k] D[k * nd + o], o < nd (nd a multiple of 8): 16 or 8
// outputs held in registers over all columns (a multiply and an addition
// per term, as the plain sums).
__attribute__((target("avx2"))) void dense_sums_wide(const double* D, const double* col, std::size_t nc, std::size_t nd,
                                                     double* out) {
  std::size_t o0 = 0;
  for (; o0 + 16 <= nd; o0 += 16) {
    __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
    const double* w = D + o0;
    for (std::size_t k = 0; k < nc; ++k, w += nd) {
      const __m256d c = _mm256_broadcast_sd(col + k);
      a0 = _mm256_add_pd(a0, _mm256_mul_pd(c, _mm256_loadu_pd(w)));
      a1 = _mm256_add_pd(a1, _mm256_mul_pd(c, _mm256_loadu_pd(w + 4)));
      a2 = _mm256_add_pd(a2, _mm256_mul_pd(c, _mm256_loadu_pd(w + 8)));
      a3 = _mm256_add_pd(a3, _mm256_mul_pd(c, _mm256_loadu_pd(w + 12)));
    }
    _mm256_storeu_pd(out + o0, a0), _mm256_storeu_pd(out + o0 + 4, a1);
    _mm256_storeu_pd(out + o0 + 8, a2), _mm256_storeu_pd(out + o0 + 12, a3);
  }
  if (o0 < nd) {
    __m256d a0 = _mm256_setzero_pd(), a1 = a0;
    const double* w = D + o0;
    for (std::size_t k = 0; k < nc; ++k, w += nd) {
      const __m256d c = _mm256_broadcast_sd(col + k);
      a0 = _mm256_add_pd(a0, _mm256_mul_pd(c, _mm256_loadu_pd(w)));
      a1 = _mm256_add_pd(a1, _mm256_mul_pd(c, _mm256_loadu_pd(w + 4)));
    }
    _mm256_storeu_pd(out + o0, a0), _mm256_storeu_pd(out + o0 + 4, a1);
  }
}
#endif

// The sums of a Single.Kind 1 layout: rows of M the harmonics of orders
// 0, 2, .., lmax in index order, each times J of its order; out[o] for
// o < lanes (M's rows nm long), zr the Zeff row (dJ and M's first lane).
void orbital_sums(const double* M, std::size_t nm, std::size_t lanes, const double* all, const double* cv, int lmax,
                  double* out, double& zr) {
  std::fill(out, out + lanes, 0.0);
  double z = 0.0;
  const double* w = M;
  for (int L = 0; L <= lmax; L += 2) {
    const double J = cv[L], dJ = cv[Orbital_Channels + 2 * L];
    const double* y = all + L * L;
    for (int i = 0; i <= 2 * L; ++i, w += nm) {
      const double c = J * y[i];
      for (std::size_t o = 0; o < lanes; ++o) out[o] += c * w[o];
      z += dJ * y[i] * w[0];
    }
  }
  zr = z;
}

#ifdef TELK_MF_X86
// The same four lanes at a time, all V vectors of outputs in registers; the
// last lane (the Zeff row's, the value's weights) takes dJ for J.
template <int V, std::size_t... v>
__attribute__((target("avx2"))) void orbital_sums_wide(const double* M, const double* all, const double* cv, int lmax,
                                                       double* out, std::index_sequence<v...>) {
  __m256d a[V];
  ((a[v] = _mm256_setzero_pd()), ...);
  const double* w = M;
  for (int L = 0; L <= lmax; L += 2) {
    const double J = cv[L], dJ = cv[Orbital_Channels + 2 * L];
    const __m256d jv = _mm256_set1_pd(J), jd = _mm256_set_pd(dJ, J, J, J);
    const double* y = all + L * L;
    for (int i = 0; i <= 2 * L; ++i, w += 4 * V) {
      const __m256d yv = _mm256_set1_pd(y[i]), c = _mm256_mul_pd(yv, jv), cl = _mm256_mul_pd(yv, jd);
      ((a[v] = _mm256_add_pd(a[v], _mm256_mul_pd(static_cast<int>(v) == V - 1 ? cl : c, _mm256_loadu_pd(w + 4 * v)))),
       ...);
    }
  }
  ((_mm256_storeu_pd(out + 4 * v, a[v])), ...);
}

// One vector of a Single.Kind 1 layout, d_re and d_im cleared here.
__attribute__((target("avx2"))) void orbital_one_wide(const Prepared_Form_Factor& p, const Channel_Values& cv,
                                                      const Vec3& q, float& f_re, float* d_re) {
  const auto& S = p.Single;
  std::array<double, 49> all;
  harmonics_of<false>(p.L_Max, q, all.data());
  std::array<double, 16> out;
  const double* M = S.M.data();
  switch (S.N_M) {
    case 4: orbital_sums_wide<1>(M, all.data(), cv.V.data(), p.L_Max, out.data(), std::make_index_sequence<1>{}); break;
    case 8: orbital_sums_wide<2>(M, all.data(), cv.V.data(), p.L_Max, out.data(), std::make_index_sequence<2>{}); break;
    case 12: orbital_sums_wide<3>(M, all.data(), cv.V.data(), p.L_Max, out.data(), std::make_index_sequence<3>{}); break;
    default: orbital_sums_wide<4>(M, all.data(), cv.V.data(), p.L_Max, out.data(), std::make_index_sequence<4>{}); break;
  }
  f_re = static_cast<float>(out[0]);
  for (std::size_t o = 1; o < S.N_Out; ++o) d_re[S.Slot[o]] = static_cast<float>(out[o]);
  if (S.Radial_Slot >= 0) d_re[S.Radial_Slot] = static_cast<float>(out[S.N_M - 1]);
}

template <std::size_t... i>
__attribute__((target("avx2"))) inline void clear_64(float* d, std::index_sequence<i...>) {
  ((_mm256_storeu_ps(d + 8 * i, _mm256_setzero_ps())), ...);
}
__attribute__((target("avx2"))) void clear_wide(float* d_re, float* d_im) {
  if (d_re) clear_64(d_re, std::make_index_sequence<8>{});
  if (d_im) clear_64(d_im, std::make_index_sequence<8>{});
}
#endif

// One vector of a Single.Kind 1 layout (d_re, d_im cleared).
void orbital_one(const Prepared_Form_Factor& p, const Channel_Values& cv, const Vec3& q, float& f_re, float* d_re) {
  const auto& S = p.Single;
  std::array<double, 49> all;
  harmonics_of<false>(p.L_Max, q, all.data());
  std::array<double, 16> out;
  double zr = 0.0;
  orbital_sums(S.M.data(), S.N_M, d_re ? S.N_Out : 1, all.data(), cv.V.data(), p.L_Max, out.data(), zr);
  f_re = static_cast<float>(out[0]);
  if (!d_re) return;
  for (std::size_t o = 1; o < S.N_Out; ++o) d_re[S.Slot[o]] = static_cast<float>(out[o]);
  if (S.Radial_Slot >= 0) d_re[S.Radial_Slot] = static_cast<float>(zr);
}

// Block b of a Single.Kind 2 layout, written out for its harmonics.
template <std::size_t b, std::size_t... m>
inline void mult_block(const Prepared_Form_Factor::Single_Layout& S, const double* V, const double* y, double& fr,
                       double& fi, float* d_re, float* d_im, std::index_sequence<m...>) {
  constexpr Mult_Block_Layout L = mult_layout[b];
  const double J = V[b], D = V[Orbital_Channels + 2 * b];
  const double* wv = S.Wv.data() + L.pos;
  const double* yb = y + L.h0;
  double t = 0.0;
  ((t += wv[m] * yb[m]), ...);
  (L.im ? fi : fr) += J * t;
  float* d = L.im ? d_im : d_re;
  if (!d) return;
  d[L.dz] = static_cast<float>(S.Kz[b] * D * t);
  const double* wc = S.Wc.data() + L.pos;
  ((d[L.d0 + static_cast<int>(m)] = static_cast<float>(wc[m] * J * yb[m])), ...);
}

template <std::size_t... b>
inline void mult_blocks_one(const Prepared_Form_Factor::Single_Layout& S, const double* V, const double* y,
                            double& fr, double& fi, float* d_re, float* d_im, std::index_sequence<b...>) {
  (mult_block<b>(S, V, y, fr, fi, d_re, d_im, std::make_index_sequence<static_cast<std::size_t>(mult_layout[b].n)>{}),
   ...);
}

#ifdef TELK_MF_X86
// Block b four lanes at a time (v its vectors of four).
template <std::size_t b, std::size_t... v>
__attribute__((target("avx2"))) inline void mult_block_wide(const Prepared_Form_Factor::Single_Layout& S,
                                                            const double* V, const double* y, double& fr, double& fi,
                                                            float* d_re, float* d_im, std::index_sequence<v...>) {
  constexpr Mult_Block_Layout L = mult_layout[b];
  const double J = V[b], D = V[Orbital_Channels + 2 * b];
  const double* wv = S.Wv.data() + L.pos;
  const double* yb = y + L.h0;
  __m256d acc = _mm256_setzero_pd();
  ((acc = _mm256_add_pd(acc, _mm256_mul_pd(_mm256_loadu_pd(wv + 4 * v), _mm256_loadu_pd(yb + 4 * v)))), ...);
  const __m128d h = _mm_add_pd(_mm256_castpd256_pd128(acc), _mm256_extractf128_pd(acc, 1));
  const double t = _mm_cvtsd_f64(_mm_add_sd(h, _mm_unpackhi_pd(h, h)));
  (L.im ? fi : fr) += J * t;
  float* d = L.im ? d_im : d_re;
  if (!d) return;
  const double* wc = S.Wc.data() + L.pos;
  const __m256d j = _mm256_set1_pd(J);
  ((_mm_storeu_ps(d + L.d0 + 4 * v,
                  _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_mul_pd(_mm256_loadu_pd(wc + 4 * v), j), _mm256_loadu_pd(yb + 4 * v))))),
   ...);
  d[L.dz] = static_cast<float>(S.Kz[b] * D * t);
}

// One vector of a Single.Kind 2 layout (d_re, d_im cleared).
__attribute__((target("avx2"))) void mult_one_wide(const Prepared_Form_Factor& p, const Channel_Values& cv,
                                                   const Vec3& q, float& f_re, float& f_im, float* d_re, float* d_im) {
  alignas(32) std::array<double, 28> y;
  harmonics_to_4<true>(q, y.data());
  y[25] = y[26] = y[27] = 0.0;
  double fr = 0.0, fi = 0.0;
  const auto& S = p.Single;
  const double* V = cv.V.data();
  mult_block_wide<0>(S, V, y.data(), fr, fi, d_re, d_im, std::make_index_sequence<3>{});
  mult_block_wide<1>(S, V, y.data(), fr, fi, d_re, d_im, std::make_index_sequence<2>{});
  mult_block_wide<2>(S, V, y.data(), fr, fi, d_re, d_im, std::make_index_sequence<2>{});
  mult_block_wide<3>(S, V, y.data(), fr, fi, d_re, d_im, std::make_index_sequence<1>{});
  mult_blocks_one(S, V, y.data(), fr, fi, d_re, d_im, std::index_sequence<4, 5>{});
  f_re = static_cast<float>(fr), f_im = static_cast<float>(fi);
}
#endif

// One vector of a Single.Kind 2 layout (d_re, d_im cleared).
void mult_one(const Prepared_Form_Factor& p, const Channel_Values& cv, const Vec3& q, float& f_re, float& f_im,
              float* d_re, float* d_im) {
  std::array<double, 25> y;
  harmonics_to_4<true>(q, y.data());
  double fr = 0.0, fi = 0.0;
  mult_blocks_one(p.Single, cv.V.data(), y.data(), fr, fi, d_re, d_im, std::make_index_sequence<6>{});
  f_re = static_cast<float>(fr), f_im = static_cast<float>(fi);
}

// One vector of a Single.Kind 1 or 2 layout from its radial channels (every
// one of the 64 derivatives written).
inline __attribute__((always_inline)) void single_kind(const Prepared_Form_Factor& p, const Channel_Values& cv,
                                                       const Vec3& q, float& f_re, float& f_im, float* d_re,
                                                       float* d_im) {
#ifdef TELK_MF_X86
  if (Wide_Sums_Available()) {
    clear_wide(d_re, d_im);
    if (p.Single.Kind == 2) return mult_one_wide(p, cv, q, f_re, f_im, d_re, d_im);
    f_im = 0.0f;
    if (d_re) return orbital_one_wide(p, cv, q, f_re, d_re);
    return orbital_one(p, cv, q, f_re, nullptr);
  }
#endif
  f_re = f_im = 0.0f;
  if (d_re) std::memset(d_re, 0, 64 * sizeof(float));
  if (d_im) std::memset(d_im, 0, 64 * sizeof(float));
  if (p.Single.Kind == 2) return mult_one(p, cv, q, f_re, f_im, d_re, d_im);
  orbital_one(p, cv, q, f_re, d_re);
}

// One vector, as Evaluate_Form_Factors with one pair: the columns on the
// stack, the sums dense in blocks of 8 outputs when the record has them.
// False (nothing written) when the columns do not fit.
bool evaluate_one(const Prepared_Form_Factor& p, float s2, const Vec3& q, float& f_re, float& f_im, float* d_re,
                  float* d_im) {
  constexpr std::size_t Max_Cols = 512;
  const std::size_t nc = p.Cols.size();
  if (nc > Max_Cols) return false;
  thread_local Channel_Values cv{};
  if (p.Single.Kind != 0) {
    channel_values(p, s2, cv);
    single_kind(p, cv, q, f_re, f_im, d_re, d_im);
    return true;
  }
  f_re = f_im = 0.0f;
  if (d_re) std::memset(d_re, 0, 64 * sizeof(float));
  if (d_im) std::memset(d_im, 0, 64 * sizeof(float));
  if (!p.Valid) return true;
  channel_values(p, s2, cv);
  std::array<double, 121> all;
  SH::Real_Spherical_Harmonics_All(p.L_Max, {q[0], q[1], q[2]}, all.data());
  all[0] = y00;  // the monopole also at q = 0
  std::array<double, Max_Harmonics> y;
  for (int k = 0; k < p.N; ++k) y[static_cast<std::size_t>(k)] = p.Norm[static_cast<std::size_t>(k)] * all[static_cast<std::size_t>(p.Index[static_cast<std::size_t>(k)])];
  std::array<double, Max_Cols> col;
  const int* src = p.Src.data();
  const Prepared_Form_Factor::Column* cols = p.Cols.data();
  for (std::size_t k = 0; k < nc; ++k) col[k] = cv.V[static_cast<std::size_t>(src[k])] * y[static_cast<std::size_t>(cols[k].y)];
  const bool want = d_re || d_im;
  const auto put = [&](std::size_t o, double v) {
    const auto t = static_cast<std::size_t>(p.Out[o]);
    if (t == 0) f_re = static_cast<float>(v);
    else if (t == 65) f_im = static_cast<float>(v);
    else if (t < 65) { if (d_re) d_re[t - 1] = static_cast<float>(v); }
    else if (d_im) d_im[t - 66] = static_cast<float>(v);
  };
  const std::size_t no = want ? p.Out.size() : p.N_Value;
#ifdef TELK_MF_X86
  if (want && p.N_Dense) {  // set only where the wide sums run
    std::array<double, 136> out;
    dense_sums_wide(p.Dense.data(), col.data(), nc, p.N_Dense, out.data());
    for (std::size_t o = 0; o < no; ++o) put(o, out[o]);
    return true;
  }
#endif
  const double* w = p.W.data();
  const int* cx = p.Col.data();
  const int* first = p.First.data();
  const auto sum = [&](std::size_t o) {
    double a = 0.0;
    for (int k = first[o]; k < first[o + 1]; ++k) a += w[k] * col[static_cast<std::size_t>(cx[k])];
    return a;
  };
  const std::size_t nv = std::min(no, p.N_Value);
  for (std::size_t o = 0; o < nv; ++o) put(o, sum(o));
  if (no == nv) return true;
  // The derivative outputs: slot s of the real parts, 65 + s of the imaginary.
  const int* out = p.Out.data();
  for (std::size_t o = nv; o < no; ++o) {
    const bool im = out[o] >= 65;
    float* to = im ? d_im : d_re;
    if (to) to[out[o] - (im ? 66 : 1)] = static_cast<float>(sum(o));
  }
  return true;
}

}  // namespace

void Evaluate_Form_Factors(const Prepared_Form_Factor& p, std::span<const float> s2, std::span<const Vec3> qloc,
                           float* f_re, float* f_im, float* d_re, float* d_im) {
  const std::size_t n = std::min(s2.size(), qloc.size());
  if (p.Single.Kind != 0) {  // vector by vector, the radial channels once per run of equal s2
    thread_local Channel_Values cv{};
    for (std::size_t i = 0; i < n; ++i) {
      if (i == 0 || s2[i] != s2[i - 1]) channel_values(p, s2[i], cv);
      float fr = 0.0f, fi = 0.0f;
      single_kind(p, cv, qloc[i], fr, fi, d_re ? d_re + 64 * i : nullptr, d_im ? d_im + 64 * i : nullptr);
      if (f_re) f_re[i] = fr;
      if (f_im) f_im[i] = fi;
    }
    return;
  }
  constexpr std::size_t B = 8;
  // Every output a record has is written for each vector before it is read;
  // the value's two stay 0 when the record has no such output.
  std::array<std::array<double, B>, 130> out8;
  std::array<std::array<double, 1>, 130> out1;
  out8[0].fill(0.0), out8[65].fill(0.0), out1[0].fill(0.0), out1[65].fill(0.0);
  const bool want = d_re || d_im;
  const std::size_t no = want ? p.Out.size() : p.N_Value;
  thread_local Block_State st;
  st.have = false;
  st.col.resize(p.Cols.size() * (n >= B ? B : 1));
  std::size_t i = 0;
  if (p.Valid)
    for (; i + B <= n; i += B) {
      evaluate_block<B>(p, s2.data() + i, qloc.data() + i, no, st, out8);
      write_block<B>(p, out8, i, f_re, f_im, d_re, d_im);
    }
  for (; i < n; ++i) {
    if (p.Valid) evaluate_block<1>(p, s2.data() + i, qloc.data() + i, no, st, out1);
    write_block<1>(p, out1, i, f_re, f_im, d_re, d_im);
  }
}

// ---- Weights in crystal axes ---------------------------------------------------

namespace {

int order_of(int index) {
  int l = 0;
  while ((l + 1) * (l + 1) <= index) ++l;
  return l;
}

bool is_rotation(const Run_Model::RMat3& L) {
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t k = 0; k < 3; ++k) {
      double d = 0.0;
      for (std::size_t c = 0; c < 3; ++c) d += static_cast<double>(L[i][c]) * L[k][c];
      if (std::fabs(d - (i == k ? 1.0 : 0.0)) > 1e-4) return false;
    }
  return true;
}

bool is_unit(const Run_Model::RMat3& L) {
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t k = 0; k < 3; ++k)
      if (L[i][k] != (i == k ? 1.0f : 0.0f)) return false;
  return true;
}

// R[l][a (2l+1) + b] with y(l, a)(L v) = sum_b R y(l, b)(v) (a, b = l + m), by
// quadrature on the sphere: exact for the products of two harmonics of l <= lmax.
std::array<std::vector<double>, 7> harmonic_rotation(int lmax, const Run_Model::RMat3& L) {
  std::array<std::vector<double>, 7> R;
  for (int l = 0; l <= lmax; ++l) R[static_cast<std::size_t>(l)].assign(static_cast<std::size_t>((2 * l + 1) * (2 * l + 1)), 0.0);
  std::vector<double> x, w;
  const int nphi = 2 * lmax + 2;
  gauss_legendre(lmax + 2, x, w);
  std::array<double, 49> yv{}, yl{};
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double st = std::sqrt(std::max(0.0, 1.0 - x[i] * x[i]));
    for (int j = 0; j < nphi; ++j) {
      const double phi = 2.0 * pi * (j + 0.5) / nphi;
      const std::array<double, 3> v{st * std::cos(phi), st * std::sin(phi), x[i]};
      std::array<double, 3> lv{};
      for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t b = 0; b < 3; ++b) lv[a] += static_cast<double>(L[a][b]) * v[b];
      SH::Real_Spherical_Harmonics_All(lmax, v, yv.data());
      SH::Real_Spherical_Harmonics_All(lmax, lv, yl.data());
      const double wt = w[i] * 2.0 * pi / nphi;
      for (int l = 0; l <= lmax; ++l) {
        auto& B = R[static_cast<std::size_t>(l)];
        const int n = 2 * l + 1, o = l * l;
        for (int a = 0; a < n; ++a)
          for (int b = 0; b < n; ++b)
            B[static_cast<std::size_t>(a * n + b)] += wt * yl[static_cast<std::size_t>(o + a)] * yv[static_cast<std::size_t>(o + b)];
      }
    }
  }
  return R;
}

}  // namespace

Prepared_Form_Factor Prepare_Crystal_Form_Factor(const Form_Factor_Record& r) {
  Prepared_Form_Factor p = Prepare_Form_Factor(r, true);
  if (!p.Valid || !is_rotation(r.Frame)) return p;
  p.Crystal_Frame = true;
  if (is_unit(r.Frame)) return p;
  const auto R = harmonic_rotation(p.L_Max, r.Frame);
  // Every m of each order present, Norm folded into the weights.
  std::array<bool, 7> has{};
  for (int k = 0; k < p.N; ++k) has[static_cast<std::size_t>(order_of(p.Index[static_cast<std::size_t>(k)]))] = true;
  Prepared_Form_Factor q = p;
  q.N = 0;
  std::array<int, 49> pos{};
  for (int l = 0; l <= 6; ++l)
    if (has[static_cast<std::size_t>(l)])
      for (int m = -l; m <= l; ++m) {
        pos[static_cast<std::size_t>(l * l + l + m)] = q.N;
        q.Index[static_cast<std::size_t>(q.N)] = l * l + l + m, q.Norm[static_cast<std::size_t>(q.N)] = 1.0;
        ++q.N;
      }
  double scale = 0.0;
  for (std::size_t k = 0; k < p.W.size(); ++k)
    scale = std::max(scale, std::fabs(p.W[k] * p.Norm[static_cast<std::size_t>(p.Cols[static_cast<std::size_t>(p.Col[k])].y)]));
  q.Cols.clear(), q.Col.clear(), q.W.clear(), q.First.clear();
  std::map<std::array<int, 3>, int> col_of;
  for (std::size_t o = 0; o < p.Out.size(); ++o) {
    std::map<int, double> acc;
    for (int k = p.First[o]; k < p.First[o + 1]; ++k) {
      const auto& c = p.Cols[static_cast<std::size_t>(p.Col[static_cast<std::size_t>(k)])];
      const int idx = p.Index[static_cast<std::size_t>(c.y)], l = order_of(idx), n = 2 * l + 1, a = idx - l * l;
      const double wk = p.W[static_cast<std::size_t>(k)] * p.Norm[static_cast<std::size_t>(c.y)];
      for (int b = 0; b < n; ++b) {
        const std::array<int, 3> key{pos[static_cast<std::size_t>(l * l + b)], c.c, c.dz};
        auto it = col_of.find(key);
        if (it == col_of.end()) {
          it = col_of.emplace(key, static_cast<int>(q.Cols.size())).first;
          q.Cols.push_back({key[0], c.c, c.dz});
        }
        acc[it->second] += wk * R[static_cast<std::size_t>(l)][static_cast<std::size_t>(a * n + b)];
      }
    }
    q.First.push_back(static_cast<int>(q.W.size()));
    for (const auto& [c, w] : acc)
      if (std::fabs(w) > 1e-13 * scale) q.Col.push_back(c), q.W.push_back(w);
  }
  q.First.push_back(static_cast<int>(q.W.size()));
  lay_out(q);
  q.Single = {};  // laid out for local axes
  return q;
}

void Coefficients_At(const Prepared_Form_Factor& p, float s2, bool derivatives, Form_Factor_Coefficients& c) {
  c.N = p.N;
  c.N_Out = p.Valid ? (derivatives ? p.Out.size() : p.N_Value) : 0;
  c.C.assign(c.N_Out * static_cast<std::size_t>(c.N), 0.0);
  if (c.N_Out == 0) return;
  Channel_Values cv{};
  channel_values(p, s2, cv);
  for (std::size_t o = 0; o < c.N_Out; ++o) {
    double* C = c.C.data() + o * static_cast<std::size_t>(c.N);
    for (int k = p.First[o]; k < p.First[o + 1]; ++k) {
      const auto& col = p.Cols[static_cast<std::size_t>(p.Col[static_cast<std::size_t>(k)])];
      const auto ch = static_cast<std::size_t>(col.c);
      C[col.y] += p.W[static_cast<std::size_t>(k)] * cv.V[static_cast<std::size_t>(channel_offset(static_cast<int>(ch), col.dz))];
    }
    for (int k = 0; k < c.N; ++k) C[k] *= p.Norm[static_cast<std::size_t>(k)];
  }
}

// ---- Dispatchers -------------------------------------------------------------

namespace {

// Bit for bit (a call per vector: bytes, not element compares); xl, Num,
// Radial and Species lie side by side, compared in one go.
constexpr std::size_t record_from = offsetof(Form_Factor_Record, xl),
                      record_to = offsetof(Form_Factor_Record, Species) + sizeof(Form_Factor_Record::Species);
static_assert(offsetof(Form_Factor_Record, Num) == record_from + sizeof(Form_Factor_Record::xl) &&
              offsetof(Form_Factor_Record, Radial) ==
                  offsetof(Form_Factor_Record, Num) + sizeof(Form_Factor_Record::Num) &&
              offsetof(Form_Factor_Record, Species) ==
                  offsetof(Form_Factor_Record, Radial) + sizeof(Form_Factor_Record::Radial));
constexpr std::size_t record_bytes = record_to - record_from;
#ifdef TELK_MF_X86
// The record's bytes 32 at a time, written out, the rest by memcmp.
template <std::size_t... i>
__attribute__((target("avx2"))) bool same_bytes_wide(const char* a, const char* b, std::index_sequence<i...>) {
  const auto* va = reinterpret_cast<const __m256i*>(a);
  const auto* vb = reinterpret_cast<const __m256i*>(b);
  __m256i d = _mm256_setzero_si256();
  ((d = _mm256_or_si256(d, _mm256_xor_si256(_mm256_loadu_si256(va + i), _mm256_loadu_si256(vb + i)))), ...);
  constexpr std::size_t done = 32 * sizeof...(i);
  return _mm256_testz_si256(d, d) && std::memcmp(a + done, b + done, record_bytes - done) == 0;
}
#endif
bool same_record(const Form_Factor_Record& a, const Form_Factor_Record& b) {
  const char* x = reinterpret_cast<const char*>(&a) + record_from;
  const char* y = reinterpret_cast<const char*>(&b) + record_from;
  if (a.Type != b.Type) return false;
#ifdef TELK_MF_X86
  if (Wide_Sums_Available()) return same_bytes_wide(x, y, std::make_index_sequence<record_bytes / 32>{});
#endif
  return std::memcmp(x, y, record_bytes) == 0;
}

// The scaled weights of the record last asked for, kept while its contents
// stay the same (a form factor tabulated or evaluated call after call).
const Prepared_Form_Factor& scaled_weights(const Form_Factor_Record& r) {
  thread_local Prepared_Form_Factor last;
  thread_local bool have = false;
  if (!have || !same_record(last.Rec, r)) last = Prepare_Form_Factor(r, true), have = true;
  return last;
}

}  // namespace

void Multipolar_Form_Factor(const Form_Factor_Record& r, float s2, const Vec3& q, float& f_re, float& f_im, float* d_re,
                            float* d_im) {
  if (r.Type == Expansion::None || r.Type == Expansion::Mpol) {
    clear(d_re), clear(d_im);
    return;
  }
  const Prepared_Form_Factor& p = scaled_weights(r);
  if (!evaluate_one(p, s2, q, f_re, f_im, d_re, d_im)) Evaluate_Form_Factors(p, {&s2, 1}, {&q, 1}, &f_re, &f_im, d_re, d_im);
}

void Multipolar_Form_Factor_Value(const Form_Factor_Record& r, float s2, const Vec3& q, float& f_re, float& f_im) {
  if (r.Type == Expansion::None || r.Type == Expansion::Mpol) return;
  const Prepared_Form_Factor& p = scaled_weights(r);
  if (!evaluate_one(p, s2, q, f_re, f_im, nullptr, nullptr)) Evaluate_Form_Factors(p, {&s2, 1}, {&q, 1}, &f_re, &f_im, nullptr, nullptr);
}

double Real_Gaunt(int l1, int m1, int p1, int l2, int m2, int p2, int L, int M, int P) {
  static std::once_flag once;
  static std::vector<double> x, w;
  // Exact for the products of three harmonics up to l = 6 + 3 + 3 (and beyond).
  std::call_once(once, [] { gauss_legendre(16, x, w); });
  const int nphi = 32;
  double s = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double ct = x[i], st = std::sqrt(std::max(0.0, 1.0 - ct * ct));
    for (int j = 0; j < nphi; ++j) {
      const double phi = 2.0 * pi * (j + 0.5) / nphi;
      const Vec3 v{static_cast<float>(st * std::cos(phi)), static_cast<float>(st * std::sin(phi)), static_cast<float>(ct)};
      const double y = static_cast<double>(SH::Real_Spherical_Harmonic(l1, m1, p1, v)) *
                       SH::Real_Spherical_Harmonic(l2, m2, p2, v) * SH::Real_Spherical_Harmonic(L, M, P, v);
      s += w[i] * y;
    }
  }
  return s * 2.0 * pi / nphi;
}

bool Wide_Sums_Available() {
#ifdef TELK_MF_X86
  static const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
  }();
  return wide;
#else
  return false;
#endif
}

}  // namespace Multipolar_Form_Factors
