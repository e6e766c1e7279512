#include "main/kernels/multipolar_kernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lib/maths/harmonics/spherical_harmonics.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/cycle/integrated_cycle.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/model/job_error.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TELK_MK2_X86 1
#endif

namespace Structure_Kernels {

namespace {

namespace MF = Multipolar_Form_Factors;
using cf = std::complex<float>;
using cd = std::complex<double>;

constexpr double two_pi = 6.283185307179586;

float par(const Run_Model::Phase_Pattern_Record& pp, int s) { return pp.Slots.Par(s); }

// Extinction factor of one intensity I with its derivatives dy/dI and
// dy/dExt1..6.
struct One_Factor {
  float y = 1.0f, dI = 0.0f;
  std::array<float, 6> dE{};
};

}  // namespace

bool Flipping_Phase(const Control_File_Model& m, int n) {
  const auto& ph = m.Phase(n);
  if (std::abs(ph.Jbt) != 10) return false;
  bool any = false;
  for (int k = 1; k <= m.Pattern_Count(); ++k) {
    const auto& pp = m.In_Pattern(n, k);
    if (pp.Phase_Contrib == 0) continue;
    if (pp.itypd != 2) return false;
    any = true;
  }
  return any;
}

Flipping_Extinction Flipping_Ratio_Extinction(const Control_File_Model& m, int pattern, int phase,
                                              const Run_Model::Reflection_Row& row, float s2, cf N, cf M) {
  Flipping_Extinction e;
  const auto& ph = m.Phase(phase);
  const auto& pp = m.In_Pattern(phase, pattern);
  const auto& h = row.H_Eff;
  const int model = ph.Ext_Model;
  if (std::lround(std::abs(h[0]) + std::abs(h[1]) + std::abs(h[2])) == 0 || std::abs(pp.ipow) > 1 || model < 1 ||
      model > 4)
    return e;
  const float lambda = pp.Int_Set.Lambda > 0.0f ? pp.Int_Set.Lambda : pp.SX_Lambda;
  const float sin2 = s2 * lambda * lambda;
  if (!(sin2 < 1.0f) || !(s2 > 0.0f)) {
    e.warn = true;
    return e;
  }
  const float q = row.GAM;
  const float X = N.real() * M.real() + N.imag() * M.imag();
  const float N2 = std::norm(N), M2 = std::norm(M);
  const float I[3] = {N2 + q * (M2 + 2.0f * X), N2 + q * (M2 - 2.0f * X), M2 * q * (1.0f - q)};
  const float dIr[3] = {2 * q * (N.real() + M.real()), 2 * q * (M.real() - N.real()), 2 * q * (1 - q) * M.real()};
  const float dIi[3] = {2 * q * (N.imag() + M.imag()), 2 * q * (M.imag() - N.imag()), 2 * q * (1 - q) * M.imag()};
  const float sin2t = 2.0f * std::sqrt(sin2 * (1.0f - sin2));
  const float l3 = lambda * lambda * lambda;
  const float mh[6] = {h[0] * h[0], h[1] * h[1], h[2] * h[2], h[0] * h[1], h[0] * h[2], h[1] * h[2]};
  auto factor = [&](float Iv) {
    One_Factor f;
    if (model == 1 || model == 4) {
      float w = par(pp, 13), c = 0.001f * l3 / sin2t;
      if (model == 4) {
        w = 0.0f;
        for (int i = 0; i < 6; ++i) w += par(pp, 13 + i) * mh[i];
        c /= 4.0f * s2;
      }
      f.y = 1.0f / std::sqrt(std::max(1.0f + w * c * Iv, 1e-12f));
      const float y3 = f.y * f.y * f.y;
      f.dI = -0.5f * w * c * y3;
      if (model == 1) f.dE[0] = -0.5f * c * Iv * y3;
      else
        for (int i = 0; i < 6; ++i) f.dE[static_cast<std::size_t>(i)] = -0.5f * c * Iv * y3 * mh[i];
    } else {
      const float rec[4] = {row.REFS[0], lambda / sin2t, row.REFS[1], row.REFS[2]};
      float dq = 0, dr = 0, dP = 0;
      f.y = Integrated_Cycle::Extinction_Mosaic(Iv, rec, par(pp, 13), par(pp, 14), model - 1, &dq, &dr, &dP);
      f.dE[0] = dq, f.dE[1] = dr, f.dI = dP;
    }
    return f;
  };
  std::array<float, 6>* d[3] = {&e.d_plus, &e.d_minus, &e.d_sf};
  float* y[3] = {&e.y_plus, &e.y_minus, &e.y_sf};
  for (int k = 0; k < 3; ++k) {
    const One_Factor f = factor(I[k]);
    *y[k] = f.y;
    *d[k] = f.dE;
    // dy/dM: the Shelx-like models only, and not at a vanishing intensity;
    // the mosaic models leave it 0.
    const bool with_dm = (model == 1 && std::abs(I[k]) > 0.001f) || (model == 4 && I[k] >= 1e-5f);
    if (!with_dm) continue;
    e.d_nm[static_cast<std::size_t>(2 * k)] = f.dI * dIr[k];
    e.d_nm[static_cast<std::size_t>(2 * k + 1)] = f.dI * dIi[k];
  }
  return e;
}

Multipolar_Phase Prepare_Multipolar_Phase(Control_File_Model& m, int pattern, int phase) {
  Multipolar_Phase mp;
  mp.Phase = phase, mp.Pattern = pattern;
  const auto& ph = m.Phase(phase);
  const int off = m.Atom_Offset(phase);
  const auto& sc = m.Scattering;
  for (int j = 1; j <= ph.Nat; ++j) {
    const int a = off + j;
    mp.Rec.push_back(MF::Make_Record(m, pattern, a));
    // A charge refined to zero or below leaves no density: the run stops.
    if (float z = 0.0f; !m.Main_Error && MF::detail::nonpositive_hydrogen_charge(mp.Rec.back(), z)) {
      const auto& at = m.Atom(a);
      Run_Model::Write_Screen_Line(m, " => Atom " + text::strip(at.Atom_Lab) + " (" + text::strip(at.Atom_Typ) +
                                          "): Zeff = " + text::strip(fortran_io::write_F(z, 10, 4)));
      Run_Model::Set_Main_Error(m, "Zeff smaller or equal zero in hydrogen-like radial function");
    }
    if (MF::detail::zero_orbital_norm(mp.Rec.back()))
      Run_Model::Write_Screen_Line(m, "Zero norm of an orbital, nothing is calculated");
    int s = 0;
    if (static_cast<int>(sc.Atom.size()) >= pattern && static_cast<int>(sc.Atom[static_cast<std::size_t>(pattern - 1)].size()) >= a)
      s = sc.Atom[static_cast<std::size_t>(pattern - 1)][static_cast<std::size_t>(a - 1)][0];
    cf b{};
    const auto& t = sc.Pattern.size() >= static_cast<std::size_t>(pattern) ? sc.Pattern[static_cast<std::size_t>(pattern - 1)].Species
                                                                          : std::vector<Run_Model::Species_Form>{};
    if (std::abs(s) >= 1 && std::abs(s) <= static_cast<int>(t.size())) {
      const auto& sp = t[static_cast<std::size_t>(std::abs(s) - 1)];
      b = {sp.Dfp, sp.Dfpp};
    }
    mp.b.push_back(b);
    const MF::Expansion e = mp.Rec.back().Type;
    const std::string typ = text::strip(m.Atom(a).Atom_Typ);
    const bool object = e == MF::Expansion::None && typ != "OCTU" && Is_Computed_Object(typ);
    mp.Kind.push_back(s >= 0 ? 0 : e == MF::Expansion::Mpol ? 1 : object ? 4 : e == MF::Expansion::None ? 3 : 2);
  }
  for (const auto& op : ph.SpG.SymOp) mp.Rot.push_back(op.Rot), mp.Tr.push_back(op.Tr);
  const auto& oc = ph.Cell_Rec.Orth_Cr_cel;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) mp.B[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] = oc[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)];
  Prepare_Site_Weights(mp);
  return mp;
}

namespace {

// The same coefficients at every s2: the same weights and the same inputs
// of the radial integrals.
bool same_weights(const MF::Prepared_Form_Factor& a, const MF::Prepared_Form_Factor& b) {
  const auto cols = [](const MF::Prepared_Form_Factor& p) {
    std::vector<std::array<int, 3>> c;
    for (const auto& x : p.Cols) c.push_back({x.y, x.c, x.dz});
    return c;
  };
  const auto& ra = a.Rec;
  const auto& rb = b.Rec;
  const auto& ka = a.Radial;
  const auto& kb = b.Radial;
  return a.Valid == b.Valid && a.N == b.N && a.L_Max == b.L_Max && a.Index == b.Index && a.Norm == b.Norm &&
         a.N_Value == b.N_Value && a.Col == b.Col && a.W == b.W && a.Out == b.Out && a.First == b.First &&
         cols(a) == cols(b) && ka.Kind == kb.Kind && ka.n == kb.n && ka.l == kb.l && ka.Norm == kb.Norm && ka.a == kb.a &&
         ka.dScale == kb.dScale && ka.A3 == kb.A3 && ka.A2 == kb.A2 && ka.Block == kb.Block && ra.Type == rb.Type &&
         ra.Radial == rb.Radial && ra.Has_Species == rb.Has_Species && ra.Species == rb.Species &&
         std::equal(ra.xl.begin() + 18, ra.xl.end(), rb.xl.begin() + 18);
}

}  // namespace

void Prepare_Site_Weights(Multipolar_Phase& mp) {
  const std::size_t nat = mp.Rec.size();
  mp.Weights.assign(nat, {});
  mp.Same_Weights.assign(nat, 0);
  for (std::size_t j = 0; j < nat; ++j) {
    mp.Same_Weights[j] = static_cast<int>(j);
    if (mp.Kind[j] != 2) continue;
    mp.Weights[j] = MF::Prepare_Crystal_Form_Factor(mp.Rec[j]);
    for (std::size_t i = 0; i < j; ++i)
      if (mp.Kind[i] == 2 && mp.Same_Weights[i] == static_cast<int>(i) && same_weights(mp.Weights[i], mp.Weights[j])) {
        mp.Same_Weights[j] = static_cast<int>(i);
        break;
      }
  }
}

namespace {

// Harmonics (up to l = 6) of the operators' directions, 49 per operator.
constexpr std::size_t ny = 49;
constexpr double y00 = 0.28209479177387814;

// y[idx * n + u]: harmonic idx of direction u (u fastest, for the sums over u).
void harmonics_of(int lmax, const std::vector<std::array<double, 3>>& v, std::vector<double>& y) {
  const std::size_t n = v.size();
  y.resize(n * ny);
  std::array<double, ny> one{};
  for (std::size_t u = 0; u < n; ++u) {
    TELK_Spherical_Harmonics::Real_Spherical_Harmonics_All(lmax, v[u], one.data());
    one[0] = y00;  // the monopole also at q = 0
    for (std::size_t i = 0; i < static_cast<std::size_t>((lmax + 1) * (lmax + 1)); ++i) y[i * n + u] = one[i];
  }
}

// Whether harmonic l*l + l + m is of odd l.
constexpr std::array<bool, ny> odd_order = [] {
  std::array<bool, ny> t{};
  for (int l = 0; l <= 6; ++l)
    for (int i = l * l; i < (l + 1) * (l + 1); ++i) t[static_cast<std::size_t>(i)] = l % 2 == 1;
  return t;
}();

// Scratch of one reflection, kept between calls (no allocation per call).
struct Scratch {
  std::vector<Run_Model::Vec3> hp;
  std::vector<double> ht, yc, ya;
  std::vector<std::array<double, 3>> qc, ql;
  std::vector<int> dir;  // distinct direction of each operator, -1 - u when h R is -(that one)
  std::vector<cd> w, we, wo;
  MF::Form_Factor_Coefficients co;
  int co_atom = -1;  // the atom whose coefficients co holds at this reflection
  // The phase factor exp(2 pi i h.(R x + t)) as the product over components
  // c of exp(2 pi i |(h R)_c| x_c) (conjugated for a negative component) and
  // exp(2 pi i h.t): few distinct |(h R)_c| per reflection, so few sines.
  bool factored = false;
  std::array<std::vector<float>, 3> val;
  std::array<std::vector<int>, 3> at;  // per operator: index into val, -1 - index when negative
  std::array<int, 3> power{};           // > 0: the values are whole numbers up to power
  std::vector<cd> T;
  bool unit_T = true;  // no operator with a translation phase
  std::array<std::vector<cd>, 3> E;
};

// A complex number as a pair of lanes (real, imaginary): c * pair scales
// both, each lane summed in the order of the plain loops.
typedef double pair2 __attribute__((vector_size(16)));
inline pair2 as_pair(const cd& z) {
  pair2 p;
  std::memcpy(&p, &z, sizeof p);
  return p;
}

cd times(const cd& a, const cd& b) {  // without the NaN recovery of operator*
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// The distinct |(h R)_c| of the operators, and exp(2 pi i h.t).
void phase_factors(Scratch& sc) {
  const std::size_t nop = sc.hp.size();
  std::size_t n = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    auto& val = sc.val[c];
    auto& at = sc.at[c];
    val.clear(), at.resize(nop);
    for (std::size_t o = 0; o < nop; ++o) {
      const float v = std::fabs(sc.hp[o][c]);
      std::size_t i = 0;
      while (i < val.size() && val[i] != v) ++i;
      if (i == val.size()) val.push_back(v);
      at[o] = sc.hp[o][c] < 0.0f ? -1 - static_cast<int>(i) : static_cast<int>(i);
    }
    n += val.size();
    // Powers of one factor when every value is a small whole number and there
    // are two or more of them.
    int top = 0;
    bool whole = val.size() >= 2;
    for (float v : val) whole = whole && v == std::floor(v) && v <= 16.0f, top = std::max(top, static_cast<int>(v));
    sc.power[c] = whole ? top : 0;
  }
  sc.factored = n < nop;
  if (!sc.factored) return;
  sc.T.resize(nop);
  sc.unit_T = true;
  for (std::size_t o = 0; o < nop; ++o) {
    const double t = two_pi * sc.ht[o];
    sc.T[o] = t == 0.0 ? cd(1.0, 0.0) : cd(std::cos(t), std::sin(t));
    sc.unit_T = sc.unit_T && t == 0.0;
  }
}

// w[o] = exp(2 pi i h.(R x + t)) of one atom (before displacements).
void operator_phases(const std::array<float, 64>& x, Scratch& sc) {
  const std::size_t nop = sc.hp.size();
  if (!sc.factored) {
    for (std::size_t o = 0; o < nop; ++o) {
      const auto& hp = sc.hp[o];
      const double phi = two_pi * (static_cast<double>(hp[0]) * x[0] + static_cast<double>(hp[1]) * x[1] +
                                   static_cast<double>(hp[2]) * x[2] + sc.ht[o]);
      sc.w[o] = cd(std::cos(phi), std::sin(phi));
    }
    return;
  }
  for (std::size_t c = 0; c < 3; ++c) {
    auto& E = sc.E[c];
    const auto& val = sc.val[c];
    E.resize(val.size());
    if (sc.power[c] > 0) {
      // Whole |(h R)_c| up to power[c]: powers of exp(2 pi i x_c), one sine.
      const double phi = two_pi * x[c];
      const cd base(std::cos(phi), std::sin(phi));
      cd pw(1.0, 0.0);
      for (int n = 0; n <= sc.power[c]; ++n) {
        for (std::size_t i = 0; i < val.size(); ++i)
          if (static_cast<int>(val[i]) == n) E[i] = pw;
        pw = times(pw, base);
      }
      continue;
    }
    for (std::size_t i = 0; i < E.size(); ++i) {
      const double phi = two_pi * static_cast<double>(val[i]) * x[c];
      E[i] = phi == 0.0 ? cd(1.0, 0.0) : cd(std::cos(phi), std::sin(phi));
    }
  }
  const auto factor = [&](std::size_t c, std::size_t o) {
    const int a = sc.at[c][o];
    return a >= 0 ? sc.E[c][static_cast<std::size_t>(a)] : std::conj(sc.E[c][static_cast<std::size_t>(-1 - a)]);
  };
  if (sc.unit_T)
    for (std::size_t o = 0; o < nop; ++o) sc.w[o] = times(times(factor(0, o), factor(1, o)), factor(2, o));
  else
    for (std::size_t o = 0; o < nop; ++o) sc.w[o] = times(times(factor(0, o), factor(1, o)), times(factor(2, o), sc.T[o]));
}

// The operators' h R, h.t and Cartesian directions; operators whose h R are
// equal or opposite share one direction (y(-v) = (-1)^l y(v)).
void operator_directions(const Multipolar_Phase& mp, const Run_Model::Vec3& h, Scratch& sc) {
  const std::size_t nop = mp.Rot.size();
  sc.hp.resize(nop), sc.ht.resize(nop), sc.dir.resize(nop), sc.qc.clear();
  std::vector<std::size_t> first;  // operator of each direction
  first.reserve(nop);
  for (std::size_t o = 0; o < nop; ++o) {
    const auto& R = mp.Rot[o];
    const auto& t = mp.Tr[o];
    auto& hp = sc.hp[o];
    for (std::size_t c = 0; c < 3; ++c) hp[c] = h[0] * R[0][c] + h[1] * R[1][c] + h[2] * R[2][c];
    sc.ht[o] = static_cast<double>(h[0]) * t[0] + static_cast<double>(h[1]) * t[1] + static_cast<double>(h[2]) * t[2];
    int d = static_cast<int>(sc.qc.size());
    for (std::size_t u = 0; u < first.size(); ++u) {
      const auto& e = sc.hp[first[u]];
      if (e[0] == hp[0] && e[1] == hp[1] && e[2] == hp[2]) {
        d = static_cast<int>(u);
        break;
      }
      if (e[0] == -hp[0] && e[1] == -hp[1] && e[2] == -hp[2]) {
        d = -1 - static_cast<int>(u);
        break;
      }
    }
    sc.dir[o] = d;
    if (d == static_cast<int>(sc.qc.size())) {
      first.push_back(o);
      std::array<double, 3> q{};
      for (std::size_t i = 0; i < 3; ++i)
        q[i] = static_cast<double>(mp.B[i][0]) * hp[0] + static_cast<double>(mp.B[i][1]) * hp[1] + static_cast<double>(mp.B[i][2]) * hp[2];
      sc.qc.push_back(q);
    }
  }
}

// Yp[k] = sum over directions u of w_k[u] y[Index[k]][u], w_k the odd or
// even operator terms: even u in one chain, odd u in the other, joined at
// the end (the wide form runs both chains in one register).
void harmonic_sums(const cd* we, const cd* wo, const double* yt, std::size_t nu, const int* index, std::size_t nh,
                   pair2* Yp) {
  for (std::size_t k = 0; k < nh; ++k) {
    const auto idx = static_cast<std::size_t>(index[k]);
    const cd* w = odd_order[idx] ? wo : we;
    const double* yk = yt + idx * nu;
    pair2 a{0.0, 0.0}, b{0.0, 0.0};
    std::size_t u = 0;
    for (; u + 1 < nu; u += 2) a += as_pair(w[u]) * yk[u], b += as_pair(w[u + 1]) * yk[u + 1];
    if (u < nu) a += as_pair(w[u]) * yk[u];
    Yp[k] = a + b;
  }
}

#ifdef TELK_MK2_X86
__attribute__((target("avx2"))) void harmonic_sums_wide(const cd* we, const cd* wo, const double* yt, std::size_t nu,
                                                        const int* index, std::size_t nh, pair2* Yp) {
  for (std::size_t k = 0; k < nh; ++k) {
    const auto idx = static_cast<std::size_t>(index[k]);
    const double* w = reinterpret_cast<const double*>(odd_order[idx] ? wo : we);
    const double* yk = yt + idx * nu;
    __m256d acc = _mm256_setzero_pd();  // (a, b)
    std::size_t u = 0;
    for (; u + 1 < nu; u += 2) {
      const __m256d y = _mm256_permute4x64_pd(_mm256_castpd128_pd256(_mm_loadu_pd(yk + u)), 0x50);  // y0 y0 y1 y1
      acc = _mm256_add_pd(acc, _mm256_mul_pd(_mm256_loadu_pd(w + 2 * u), y));
    }
    __m128d a = _mm256_castpd256_pd128(acc);
    if (u < nu) a = _mm_add_pd(a, _mm_mul_pd(_mm_loadu_pd(w + 2 * u), _mm_set1_pd(yk[u])));
    const __m128d t = _mm_add_pd(a, _mm256_extractf128_pd(acc, 1));
    std::memcpy(&Yp[k], &t, sizeof t);
  }
}
#endif


// The magnetic term of multipolar atom j, its operators' factors in sc.w:
// f (occupancy and isotropic factor) times sum over operators of w f_j(h R),
// added to M and, when dM is given, its slot derivatives to dM.
void multipolar_atom(const MF::Prepared_Form_Factor& p, const MF::Form_Factor_Record& r, std::size_t j, int shared, float s2,
                     bool want, double f, Scratch& sc, cd& M, std::vector<cd>* dM) {
  const std::size_t nop = sc.w.size(), nu = sc.qc.size();
  std::array<pair2, MF::Max_Harmonics> Yp;  // (real, imaginary) of Y, the first p.N set below
  const double* yt = sc.yc.data();
  if (!p.Crystal_Frame) {
    // A frame that is no rotation: the local directions of this atom.
    sc.ql.resize(nu);
    for (std::size_t u = 0; u < nu; ++u)
      for (std::size_t i = 0; i < 3; ++i)
        sc.ql[u][i] = r.Frame[i][0] * sc.qc[u][0] + r.Frame[i][1] * sc.qc[u][1] + r.Frame[i][2] * sc.qc[u][2];
    harmonics_of(p.L_Max, sc.ql, sc.ya);
    yt = sc.ya.data();
  }
  // The operators' terms by direction: even orders take w, odd ones the sign.
  std::fill(sc.we.begin(), sc.we.end(), cd{}), std::fill(sc.wo.begin(), sc.wo.end(), cd{});
  for (std::size_t o = 0; o < nop; ++o) {
    const int d = sc.dir[o];
    const auto u = static_cast<std::size_t>(d >= 0 ? d : -1 - d);
    sc.we[u] += sc.w[o];
    sc.wo[u] += d >= 0 ? sc.w[o] : -sc.w[o];
  }
  const auto nh = static_cast<std::size_t>(p.N);
#ifdef TELK_MK2_X86
  if (MF::Wide_Sums_Available()) harmonic_sums_wide(sc.we.data(), sc.wo.data(), yt, nu, p.Index.data(), nh, Yp.data());
  else
#endif
    harmonic_sums(sc.we.data(), sc.wo.data(), yt, nu, p.Index.data(), nh, Yp.data());
  if (sc.co_atom != shared) MF::Coefficients_At(p, s2, want, sc.co), sc.co_atom = shared;
  const auto add = [&](std::size_t q, const pair2& v) {
    const int out = p.Out[q];
    const cd t = out >= 65 ? cd(-v[1], v[0]) : cd(v[0], v[1]);  // imaginary parts: i v
    const int slot = out >= 65 ? out - 65 : out;
    if (slot == 0) M += f * t;
    else if (dM) (*dM)[j * 64 + static_cast<std::size_t>(slot - 1)] += f * t;
  };
  // Two outputs at a time over the same Y.
  std::size_t q = 0;
  for (; q + 1 < sc.co.N_Out; q += 2) {
    const double* C0 = sc.co.C.data() + q * nh;
    const double* C1 = C0 + nh;
    pair2 v0{0.0, 0.0}, v1{0.0, 0.0};
    for (std::size_t k = 0; k < nh; ++k) v0 += C0[k] * Yp[k], v1 += C1[k] * Yp[k];
    add(q, v0), add(q + 1, v1);
  }
  if (q < sc.co.N_Out) {
    const double* C0 = sc.co.C.data() + q * nh;
    pair2 v0{0.0, 0.0};
    for (std::size_t k = 0; k < nh; ++k) v0 += C0[k] * Yp[k];
    add(q, v0);
  }
}

// N and M of indices h (M unscaled) and, when dM is given, dM/dslot of every
// atom (dM[(j - 1) * 64 + slot - 1]).  The harmonics of each direction are
// taken once for all atoms whose weights are in crystal axes; per atom,
// Y = sum over operators of w y, and each output is C . Y.
void structure_factors(const Multipolar_Phase& mp, const Run_Model::Vec3& h, float s2, bool want, cd& N, cd& M,
                       std::vector<cd>* dM, const Control_File_Model* model = nullptr) {
  thread_local Scratch sc;
  N = M = 0.0;
  const std::size_t nat = mp.Rec.size(), nop = mp.Rot.size();
  if (dM) dM->assign(nat * 64, cd{});
  std::vector<MF::Prepared_Form_Factor> local;
  if (mp.Weights.size() != nat) {
    local.resize(nat);
    for (std::size_t j = 0; j < nat; ++j)
      if (mp.Kind[j] == 2) local[j] = MF::Prepare_Crystal_Form_Factor(mp.Rec[j]);
  }
  const auto& weights = mp.Weights.size() == nat ? mp.Weights : local;
  const bool sharing = mp.Weights.size() == nat && mp.Same_Weights.size() == nat;
  sc.co_atom = -1;
  operator_directions(mp, h, sc);
  phase_factors(sc);
  const std::size_t nu = sc.qc.size();
  sc.w.resize(nop), sc.we.resize(nu), sc.wo.resize(nu);
  int lmax = -1;
  for (std::size_t j = 0; j < nat; ++j)
    if (mp.Kind[j] == 2 && weights[j].Valid && weights[j].Crystal_Frame) lmax = std::max(lmax, weights[j].L_Max);
  if (lmax >= 0) harmonics_of(lmax, sc.qc, sc.yc);
  for (std::size_t j = 0; j < nat; ++j) {
    const auto& r = mp.Rec[j];
    const auto& x = r.xl;
    const double DWi = std::exp(-static_cast<double>(x[3]) * s2), occ = x[4];
    const bool aniso = x[12] != 0.0f || x[13] != 0.0f || x[14] != 0.0f || x[15] != 0.0f || x[16] != 0.0f || x[17] != 0.0f;
    operator_phases(x, sc);
    if (aniso)
      for (std::size_t o = 0; o < nop; ++o) {
        const auto& hp = sc.hp[o];
        sc.w[o] *= std::exp(-(x[12] * hp[0] * hp[0] + x[13] * hp[1] * hp[1] + x[14] * hp[2] * hp[2] +
                              2.0 * (x[15] * hp[0] * hp[1] + x[16] * hp[0] * hp[2] + x[17] * hp[1] * hp[2])));
      }
    double sn_re = 0.0, sn_im = 0.0;
    Object_Context obj;
    if (mp.Kind[j] == 4 && model && Object_Of(*model, mp.Pattern, mp.Phase, model->Atom_Offset(mp.Phase) + static_cast<int>(j) + 1, s2, obj)) {
      // A form-factor object: its factor at each operator's indices.
      for (std::size_t o = 0; o < nop; ++o) {
        const Object_Factor of = Object_At(obj, sc.hp[o], false);
        const cd t = sc.w[o] * cd(of.u, of.w);
        sn_re += t.real(), sn_im += t.imag();
      }
    } else {
      for (std::size_t o = 0; o < nop; ++o) sn_re += sc.w[o].real(), sn_im += sc.w[o].imag();
    }
    const cd Sn(sn_re, sn_im);
    N += occ * DWi * cd(mp.b[j]) * Sn;
    if (mp.Kind[j] == 1) {
      float fa_re = 0, fa_im = 0;
      std::array<float, 64> da_re{}, da_im{};
      MF::Magnetic_Form_Factor(r, s2, fa_re, fa_im, want ? da_re.data() : nullptr, want ? da_im.data() : nullptr);
      M += occ * DWi * cd(fa_re, fa_im) * Sn;
      if (dM)
        for (int s = 18; s < 64; ++s)
          (*dM)[j * 64 + static_cast<std::size_t>(s)] = occ * DWi * cd(da_re[static_cast<std::size_t>(s)], da_im[static_cast<std::size_t>(s)]) * Sn;
      continue;
    }
    if (mp.Kind[j] != 2 || !weights[j].Valid) continue;
    multipolar_atom(weights[j], mp.Rec[j], j, sharing ? mp.Same_Weights[j] : static_cast<int>(j), s2, want, occ * DWi, sc, M, dM);
  }
}

}  // namespace

cf Spin_Density_Coefficient(const Multipolar_Phase& mp, const Run_Model::Vec3& h, float s2) {
  cd N, M;
  structure_factors(mp, h, s2, false, N, M, nullptr);
  return cf(static_cast<float>(M.real()), static_cast<float>(M.imag()));
}

Flipping_Value Sf_Multipolar_Magnetic(const Control_File_Model& m, const Multipolar_Phase& mp, Run_Model::Reflection_Row& row,
                                      float s2, std::span<float> deriv) {
  Flipping_Value v;
  const auto& pp = m.In_Pattern(mp.Phase, mp.Pattern);
  const bool want = !deriv.empty();
  cd N, M0;
  thread_local std::vector<cd> dM;
  structure_factors(mp, row.H_Eff, s2, want, N, M0, want ? &dM : nullptr, &m);
  if (pp.Int_Set.Inuc != 0) N = cd(row.REFS[4], row.REFS[5]);
  // The scale of the reflection's group: Sc1-Sc5, Sc6 (slot 12); a group
  // above 6 takes 0 with a warning.
  const int g = std::abs(row.ICOD);
  const int sslot = g >= 1 && g <= 5 ? g : g == 6 ? 12 : 0;
  v.Scale_Warning = g > 6;
  const double sc = sslot ? pp.Slots.Par(sslot) : 0.0;
  const cd M = sc * M0;
  v.N = cf(static_cast<float>(N.real()), static_cast<float>(N.imag()));
  v.M = cf(static_cast<float>(M.real()), static_cast<float>(M.imag()));
  row.GGI = v.N.real(), row.CCI = v.N.imag(), row.ASFA = v.M.real(), row.BSFA = v.M.imag();
  row.Mag_F2 = std::norm(v.M);
  row.FHASEN = std::norm(M) < 1e-5 ? (M.real() < 0.0 ? 3.1415927f : 0.0f)
                                   : static_cast<float>(std::fmod(std::arg(M) + 2.0 * 3.141592653589793, 2.0 * 3.141592653589793));
  const double q = row.GAM, Pp = m.Polarp, Pm = m.Polarm;
  const double X = N.real() * M.real() + N.imag() * M.imag(), N2 = std::norm(N), M2 = std::norm(M);
  double u, t, du_r, du_i, dt_r, dt_i;
  std::array<double, 6> dR_dE{};
  const int model = m.Phase(mp.Phase).Ext_Model;
  if (model == 0) {
    u = N2 + q * M2 + 2 * Pp * q * X, t = N2 + q * M2 - 2 * Pm * q * X;
    du_r = 2 * q * M.real() + 2 * Pp * q * N.real(), du_i = 2 * q * M.imag() + 2 * Pp * q * N.imag();
    dt_r = 2 * q * M.real() - 2 * Pm * q * N.real(), dt_i = 2 * q * M.imag() - 2 * Pm * q * N.imag();
  } else {
    const Flipping_Extinction e = Flipping_Ratio_Extinction(m, mp.Pattern, mp.Phase, row, s2, v.N, v.M);
    v.Ext_Warning = e.warn;
    const double Ip = N2 + q * q * M2 + 2 * q * X, Im = N2 + q * q * M2 - 2 * q * X, Is = q * (1 - q) * M2;
    const double yp = e.y_plus, ym = e.y_minus, ys = e.y_sf;
    u = 0.5 * ((1 + Pp) * yp * Ip + (1 - Pp) * ym * Im) + ys * Is;
    t = 0.5 * ((1 - Pm) * yp * Ip + (1 + Pm) * ym * Im) + ys * Is;
    // d/dM through the intensities and through the factors.
    const double dIp_r = 2 * q * q * M.real() + 2 * q * N.real(), dIp_i = 2 * q * q * M.imag() + 2 * q * N.imag();
    const double dIm_r = 2 * q * q * M.real() - 2 * q * N.real(), dIm_i = 2 * q * q * M.imag() - 2 * q * N.imag();
    const double dIs_r = 2 * q * (1 - q) * M.real(), dIs_i = 2 * q * (1 - q) * M.imag();
    const auto& d = e.d_nm;
    du_r = 0.5 * ((1 + Pp) * (yp * dIp_r + d[0] * Ip) + (1 - Pp) * (ym * dIm_r + d[2] * Im)) + ys * dIs_r + d[4] * Is;
    du_i = 0.5 * ((1 + Pp) * (yp * dIp_i + d[1] * Ip) + (1 - Pp) * (ym * dIm_i + d[3] * Im)) + ys * dIs_i + d[5] * Is;
    dt_r = 0.5 * ((1 - Pm) * (yp * dIp_r + d[0] * Ip) + (1 + Pm) * (ym * dIm_r + d[2] * Im)) + ys * dIs_r + d[4] * Is;
    dt_i = 0.5 * ((1 - Pm) * (yp * dIp_i + d[1] * Ip) + (1 + Pm) * (ym * dIm_i + d[3] * Im)) + ys * dIs_i + d[5] * Is;
    if (t != 0.0)
      for (std::size_t i = 0; i < 6; ++i) {
        const double du = 0.5 * ((1 + Pp) * e.d_plus[i] * Ip + (1 - Pp) * e.d_minus[i] * Im) + e.d_sf[i] * Is;
        const double dt = 0.5 * ((1 - Pm) * e.d_plus[i] * Ip + (1 + Pm) * e.d_minus[i] * Im) + e.d_sf[i] * Is;
        dR_dE[i] = (du * t - u * dt) / (t * t);
      }
  }
  if (!(std::abs(t) > 1e-30)) {
    v.Defined = false, v.R = 1.0f;
    return v;
  }
  v.R = static_cast<float>(u / t);
  if (!want) return v;
  const double dR_r = (du_r * t - u * dt_r) / (t * t), dR_i = (du_i * t - u * dt_i) / (t * t);
  const auto add = [&](int num, double d, float code) {
    if (num >= 1 && num <= static_cast<int>(deriv.size())) deriv[static_cast<std::size_t>(num - 1)] += static_cast<float>(d * code);
  };
  if (sslot && pp.Slots.Num(sslot) != 0 && sc > 1e-4)
    add(pp.Slots.Num(sslot), (M.real() * dR_r + M.imag() * dR_i) / sc, pp.Slots.Code(sslot));
  for (int i = 0; i < 6; ++i) add(pp.Slots.Num(13 + i), dR_dE[static_cast<std::size_t>(i)], pp.Slots.Code(13 + i));
  const int off = m.Atom_Offset(mp.Phase);
  for (std::size_t j = 0; j < mp.Rec.size(); ++j) {
    if (mp.Kind[j] != 1 && mp.Kind[j] != 2) continue;
    const auto& a = m.Atom(off + static_cast<int>(j) + 1);
    for (int s = 19; s <= 64; ++s) {
      const int num = a.Slots.Num(s);
      if (num == 0) continue;
      const cd d = sc * dM[j * 64 + static_cast<std::size_t>(s - 1)];
      add(num, dR_r * d.real() + dR_i * d.imag(), a.Slots.Code(s));
    }
  }
  return v;
}

}  // namespace Structure_Kernels
