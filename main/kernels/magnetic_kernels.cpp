#include "main/kernels/magnetic_kernels.h"
#include "main/kernels/magnetic_kernels_steps.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/crystal/cryst_types/beta_gradient.h"
#include "lib/crystal/propagation_vectors/propagation_vectors.h"
#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/kernels/multipolar_form_factors.h"
#include "main/kernels/modes_kernel.h"
#include "main/kernels/modulated_kernel.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/model/job_error.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TELK_MK_X86 1
#endif

namespace Structure_Kernels {

namespace {

namespace CT = TELK_Scattering_Chemical_Tables;
namespace MF = Multipolar_Form_Factors;
namespace fio = fortran_io;
using Run_Model::IMat3;
using Run_Model::RMat3;
using Run_Model::Vec3;

constexpr float two_pi = 6.2831855f;
constexpr float deg = 0.017453292f;
constexpr double mu_b = 0.269542;  // scattering length of one Bohr magneton, 10^-12 cm

using Mat = std::array<std::array<float, 3>, 3>;

Vec3 mul(const Mat& a, const Vec3& v) {
  Vec3 r{};
  for (int i = 0; i < 3; ++i) r[i] = a[i][0] * v[0] + a[i][1] * v[1] + a[i][2] * v[2];
  return r;
}

Mat mat_of(const IMat3& a) {
  Mat r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = static_cast<float>(a[i][j]);
  return r;
}

Mat mat_mul(const Mat& a, const Mat& b) {
  Mat r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return r;
}

// A crystallographic matrix acting on components along the unit axis
// vectors: diag(l) A diag(1/l).
Mat on_unit_axes(const Mat& a, const Vec3& l) {
  Mat r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = l[j] != 0.0f ? l[i] * a[i][j] / l[j] : 0.0f;
  return r;
}

// |M|^2 - (h.M/l)^2 / (4 s2) for the real and imaginary parts, and its
// gradients with respect to the parts.
struct Perp {
  float F2 = 0.0f;
  Vec3 gRe{}, gIm{};
};

Perp perpendicular(const Moment_Record& mom, const Vec3& h, float s2, const Vec3& re, const Vec3& im, bool with_im) {
  Perp p;
  const auto& G = mom.G;
  const auto& l = mom.L;
  float m2 = 0.0f, qr = 0.0f, qi = 0.0f;
  Vec3 Gre{}, Gim{};
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) Gre[a] += G[a][b] * re[b], Gim[a] += G[a][b] * im[b];
    m2 += re[a] * Gre[a] + (with_im ? im[a] * Gim[a] : 0.0f);
    const float w = l[a] != 0.0f ? h[a] / l[a] : 0.0f;
    qr += w * re[a], qi += w * im[a];
  }
  const float q = 0.25f / s2;
  p.F2 = m2 - q * (qr * qr + (with_im ? qi * qi : 0.0f));
  for (int a = 0; a < 3; ++a) {
    const float w = l[a] != 0.0f ? h[a] / l[a] : 0.0f;
    p.gRe[a] = 2.0f * (Gre[a] - w * q * qr);
    p.gIm[a] = with_im ? 2.0f * (Gim[a] - w * q * qi) : 0.0f;
  }
  return p;
}

float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// cos and sin of 2 pi u for a phase u in cycles: u reduced to the nearest
// octant exactly (the rounding constant), then series to x^10 on |x| <= pi/4
// (error below 2e-9 before rounding).  Phases of many cycles keep their
// precision, which cos(2 pi u) of a float u does not.
void cos_sin_cycles(float u, float& c, float& s) {
  constexpr float round_big = 12582912.0f;  // 1.5 x 2^23: (v + big) - big rounds v to an integer
  const float t = u - ((u + round_big) - round_big);  // [-1/2, 1/2]
  const float q = (4.0f * t + round_big) - round_big;  // nearest quarter: -2..2
  const float x = two_pi * (t - 0.25f * q), x2 = x * x;
  const float sn = x * (1.0f + x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f + x2 * (-1.0f / 5040.0f + x2 * (1.0f / 362880.0f)))));
  const float cs = 1.0f + x2 * (-0.5f + x2 * (1.0f / 24.0f + x2 * (-1.0f / 720.0f + x2 * (1.0f / 40320.0f + x2 * (-1.0f / 3628800.0f)))));
  const int k = static_cast<int>(q) & 3;
  c = k == 0 ? cs : k == 1 ? -sn : k == 2 ? -cs : sn;
  s = k == 0 ? sn : k == 1 ? cs : k == 2 ? -sn : -cs;
}

void add_deriv(std::span<float> deriv, const Run_Model::Atom_Record& a, int slot, float v) {
  const int n = a.Slots.Num(slot);
  if (n >= 1 && n <= static_cast<int>(deriv.size())) deriv[static_cast<std::size_t>(n - 1)] += a.Slots.Code(slot) * v;
}

bool derivatives_wanted(const Control_File_Model& m, const Run_Model::Phase_Record& ph, std::span<float> deriv) {
  return !deriv.empty() && std::abs(m.Cry) < 2 && ph.Phase_Atoms_Refined;
}

// h' of the call: D^T h for a twin domain.
Vec3 indices_of(const Vec3& h, const Domain_Op* dom) {
  if (!dom || !dom->Twin) return h;
  Vec3 r{};
  for (int b = 0; b < 3; ++b)
    for (int a = 0; a < 3; ++a) r[b] += h[a] * static_cast<float>(dom->Rot[a][b]);
  return r;
}

}  // namespace

// ---- Species -----------------------------------------------------------

void Set_Magnetic_Species(Control_File_Model& m, int pattern, int phase, int& n, std::ostream* listing) {
  auto& t = m.Scattering.Pattern[static_cast<std::size_t>(pattern - 1)];
  auto& species_of = m.Scattering.Atom[static_cast<std::size_t>(pattern - 1)];
  const auto& ph = m.Phase(phase);
  if (CT::Mag_Form_J0.empty()) CT::Set_Magnetic_Form_Info();
  if (listing) *listing << "\n => Magnetic form-factor coeff. (A,a,B,b,C,c,D)\n\n";
  const int off = m.Atom_Offset(phase);
  for (int j = 1; j <= ph.Nat; ++j) {
    const int a = off + j;
    const auto& atom = m.Atom(a);
    const std::string key = text::rtrim(atom.Atom_Typ);
    if (MF::Expansion_Type(key) != MF::Expansion::None) {
      // Refinable form factors: the species the label names.
      std::string code;
      const bool set = MF::Set_Object_Species(m, pattern, a, n, listing, code);
      const bool tabled = std::any_of(CT::Mag_Form_J0.begin(), CT::Mag_Form_J0.end(), [&](const CT::Mag_Form_Coeff_Type& e) {
        return text::rtrim(e.Code) == text::rtrim(code);
      });
      if (!set && tabled && n >= 16) {
        Run_Model::Write_Screen_Line(m, " => Maximum number of chemical species: " + fio::write_I(16, 2));
        return Run_Model::Set_Main_Error(m, " Too many chemical species");
      }
      if (!set && key == "MPOL") {
        const std::string line = " => Scattering coefficients NOT FOUND for * " + code + " *";
        if (listing) *listing << line << '\n';
        Run_Model::Write_Screen_Line(m, line);
        return Run_Model::Set_Main_Error(m, " Some scattering coefficients NOT FOUND: atom " + text::strip(atom.Atom_Lab) +
                                                ", code " + text::strip(code));
      }
      continue;
    }
    // A form-factor object carries no moment: it needs no magnetic form factor.
    const int nt = atom.N_type;
    if (Is_Computed_Object(key) && (key == "OCTU" || nt == 0 || nt == 2 || nt == 4 || nt == 5)) {
      species_of[static_cast<std::size_t>(a - 1)][1] = 0;
      continue;
    }
    int s = 0;
    for (int q = 1; q <= n && q <= static_cast<int>(t.Species.size()); ++q)
      if (t.Species[static_cast<std::size_t>(q - 1)].Spe_Symb == key) s = q;
    if (s == 0) {
      const auto it = std::find_if(CT::Mag_Form_J0.begin(), CT::Mag_Form_J0.end(),
                                   [&](const CT::Mag_Form_Coeff_Type& e) { return text::rtrim(e.Code) == key; });
      if (it == CT::Mag_Form_J0.end()) {
        const std::string line = " => Scattering coefficients NOT FOUND for * " + atom.Atom_Typ + " *";
        if (listing) *listing << line << '\n';
        Run_Model::Write_Screen_Line(m, line);
        return Run_Model::Set_Main_Error(m, " Some scattering coefficients NOT FOUND: atom " + text::strip(atom.Atom_Lab) +
                                                ", type " + text::strip(atom.Atom_Typ));
      }
      if (++n > 16) {
        Run_Model::Write_Screen_Line(m, " => Maximum number of chemical species: " + fio::write_I(16, 2));
        return Run_Model::Set_Main_Error(m, " Too many chemical species");
      }
      Run_Model::Species_Form sp;
      sp.Spe_Symb = text::rtrim(it->Code);
      for (int k = 0; k < 7; ++k) sp.Form_Coef[static_cast<std::size_t>(k)] = it->Coeffs[static_cast<std::size_t>(k)];
      if (static_cast<int>(t.Species.size()) < n) t.Species.resize(static_cast<std::size_t>(n));
      t.Species[static_cast<std::size_t>(n - 1)] = sp;
      s = n;
      if (listing) {
        std::string l = " " + text::fit(sp.Spe_Symb, 4) + " ";
        for (int k = 0; k < 7; ++k) l += fio::write_F(sp.Form_Coef[static_cast<std::size_t>(k)], 9, 4);
        *listing << l << '\n';
      }
    }
    species_of[static_cast<std::size_t>(a - 1)][1] = s;
  }
  t.Nspe = n;
}

namespace {

// The magnetic species number of global atom `atom` (0: none).
int magnetic_species(const Control_File_Model& m, int pattern, int atom) {
  if (pattern < 1 || static_cast<int>(m.Scattering.Atom.size()) < pattern) return 0;
  const auto& sa = m.Scattering.Atom[static_cast<std::size_t>(pattern - 1)];
  if (atom < 1 || atom > static_cast<int>(sa.size())) return 0;
  return sa[static_cast<std::size_t>(atom - 1)][1];
}

}  // namespace

float Magnetic_Form_Factor(const Control_File_Model& m, int pattern, int atom, float s2) {
  if (static_cast<int>(m.Scattering.Atom.size()) < pattern) return 0.0f;
  const auto& sa = m.Scattering.Atom[static_cast<std::size_t>(pattern - 1)];
  if (atom < 1 || atom > static_cast<int>(sa.size())) return 0.0f;
  const int M = sa[static_cast<std::size_t>(atom - 1)][1];
  const auto& t = m.Scattering.Pattern[static_cast<std::size_t>(pattern - 1)];
  if (M < 1 || M > static_cast<int>(t.Species.size())) return 0.0f;
  const auto& sp = t.Species[static_cast<std::size_t>(M - 1)];
  const int nsc = m.Pattern(pattern).Nsc;
  if (nsc < 0 && M <= -nsc && sp.Form_Npts >= 1) {
    float f = 0.0f;  // the table alone
    Interp_Form_Factor_Table(m, pattern, 2000.0f * std::sqrt(s2), M, f);
    return f;
  }
  const auto& c = sp.Form_Coef;
  return c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) + c[6];
}

// ---- Moments ----------------------------------------------------------------

void Reduce_Magnetic_Phases(Control_File_Model& m) {
  for (int n = 1; n <= m.Nph && n <= m.Phase_Count(); ++n) {
    const auto& ph = m.Phase(n);
    const int jb = std::abs(ph.Jbt);
    // Modulated phases reduce theirs whatever their magnetic description.
    if (jb != 15 && ((jb != 1 && jb != 10) || ph.Shub_Group != 0)) continue;
    for (int j = 1; j <= ph.Nat; ++j) {
      auto& sl = m.Atom(m.Atom_Offset(n) + j).Slots;
      if (sl.Num(Run_Model::Atom_Slot::MagPh) == 0) continue;
      float& v = sl.Par(Run_Model::Atom_Slot::MagPh);
      v -= std::trunc(v);
    }
  }
}

Moment_Record Convert_Moments(const Control_File_Model& m, int phase) {
  const auto& ph = m.Phase(phase);
  const auto& cell = ph.Cell_Rec;
  Moment_Record r;
  r.L = cell.Cell_Len;
  const float ca = std::cos(cell.Cell_Ang[0] * deg), cb = std::cos(cell.Cell_Ang[1] * deg),
              cg = std::cos(cell.Cell_Ang[2] * deg);
  r.G = {{{1.0f, cg, cb}, {cg, 1.0f, ca}, {cb, ca, 1.0f}}};
  // Cartesian to components along the unit axis vectors: diag(l) CartToCryst.
  Mat c2u{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c2u[i][j] = r.L[i] * cell.Orth_Cr_cel[i][j];
  const bool spherical = ph.Jbt <= 0;
  const int off = m.Atom_Offset(phase);
  r.Atom.resize(static_cast<std::size_t>(std::max(0, ph.Nat)));
  for (int j = 1; j <= ph.Nat; ++j) {
    const auto& a = m.Atom(off + j);
    auto& q = r.Atom[static_cast<std::size_t>(j - 1)];
    q.Magnetic = a.N_type == 1 || a.N_type == 3;
    if (!q.Magnetic) continue;
    const auto& s = a.Slots;
    if (Helical_Moments(ph)) {
      // Two perpendicular semi-axes Mr u, Mi v of an elliptic helix about n.
      const float chi = s.Par(8) * deg, phi = s.Par(9) * deg, th = s.Par(10) * deg;
      const float cc = std::cos(chi), sc = std::sin(chi), cp = std::cos(phi), sp = std::sin(phi), ct = std::cos(th), st = std::sin(th);
      const Vec3 u{ct * cp * cc - sp * sc, ct * sp * cc + cp * sc, -st * cc};
      const Vec3 v{-ct * cp * sc - sp * cc, -ct * sp * sc + cp * cc, st * sc};
      const Vec3 du_th{-st * cp * cc, -st * sp * cc, -ct * cc}, dv_th{st * cp * sc, st * sp * sc, ct * sc};
      const float mr = s.Par(6), mi = s.Par(7);
      auto scaled = [&](const Vec3& w, float f) { return mul(c2u, Vec3{f * w[0], f * w[1], f * w[2]}); };
      q.R_Unit = scaled(u, 1.0f), q.I_Unit = scaled(v, 1.0f);
      q.R = scaled(u, mr), q.I = scaled(v, mi);
      q.dHelix = {scaled(v, mr * deg), scaled(Vec3{-u[1], u[0], 0.0f}, mr * deg), scaled(du_th, mr * deg),
                  scaled(Vec3{-u[0], -u[1], -u[2]}, mi * deg), scaled(Vec3{-v[1], v[0], 0.0f}, mi * deg), scaled(dv_th, mi * deg)};
      continue;
    }
    q.Spherical = ph.Jbt == -6 ? s.Par(12) > 1.0f : spherical;
    if (ph.Jbt == -6 && !q.Spherical) {
      // Reference moment plus the magnetic modes naming the atom.
      q.R = {s.Par(6), s.Par(7), s.Par(8)};
      const std::string label = text::fit(a.Atom_Lab, 6);
      const auto& amp = m.In_Pattern(phase, 1).Slots;
      for (int c = 0; c < 3; ++c)
        for (const auto& v : ph.Modes.Mag_Vectors) {
          if (v.Atm != label || v.Nm < 1 || v.Nm > ph.Modes.N_Mag_Amp) continue;
          const int slot = 97 + ph.Modes.N_Amp + v.Nm;
          const float e = v.Coeff * v.V[static_cast<std::size_t>(c)] * r.L[static_cast<std::size_t>(c)];
          q.R[static_cast<std::size_t>(c)] += amp.Par(slot) * e;
          if (amp.Num(slot) != 0 && e != 0.0f) q.Mode_Links.push_back({slot, c, e});
        }
      continue;
    }
    if (!q.Spherical) {
      q.R = {s.Par(6), s.Par(7), s.Par(8)};
      q.I = {s.Par(9), s.Par(10), s.Par(11)};
      continue;
    }
    for (int part = 0; part < (ph.Jbt == -6 ? 1 : 2); ++part) {
      const int b = part == 0 ? 6 : 9;
      const float mod = s.Par(b), phi = s.Par(b + 1) * deg, th = s.Par(b + 2) * deg;
      const Vec3 u{std::cos(phi) * std::sin(th), std::sin(phi) * std::sin(th), std::cos(th)};
      const Vec3 dphi{-std::sin(phi) * std::sin(th) * mod * deg, std::cos(phi) * std::sin(th) * mod * deg, 0.0f};
      const Vec3 dth{std::cos(th) * std::cos(phi) * mod * deg, std::cos(th) * std::sin(phi) * mod * deg,
                     -std::sin(th) * mod * deg};
      const Vec3 unit = mul(c2u, u);
      (part == 0 ? q.R_Unit : q.I_Unit) = unit;
      (part == 0 ? q.R : q.I) = {mod * unit[0], mod * unit[1], mod * unit[2]};
      q.dAngle[static_cast<std::size_t>(2 * part)] = mul(c2u, dphi);
      q.dAngle[static_cast<std::size_t>(2 * part + 1)] = mul(c2u, dth);
    }
  }
  return r;
}

// ---- Fourier-coefficient kernel -----------------------------------------

namespace {

// One operator of a Fourier call: h R_s, h.t_s and the (domain-rotated)
// magnetic matrices of the sets, on the unit axis vectors.
struct Fourier_Op {
  Vec3 hs{};
  float tau = 0.0f, ph_mag = 0.0f;
  std::array<Mat, Run_Model::NMAGM> M{};
  std::array<float, Run_Model::NMAGM> Ph{};
};

bool k_equiv(const Run_Model::Phase_Record& ph, int kappa) {
  if (kappa < 1 || kappa > static_cast<int>(ph.Kvec.size())) return true;
  const std::string latt = ph.SpG.Lattice_Symbol.empty() ? std::string("P") : ph.SpG.Lattice_Symbol;
  return TELK_Propagation_Vectors::K_Equiv_Minus_K(ph.Kvec[static_cast<std::size_t>(kappa - 1)], latt);
}

// The atom takes part in the satellite of vector kappa.
bool atom_in_vector(const Run_Model::Phase_Record& ph, const Run_Model::Atom_Record& a, int kappa) {
  if (a.Vek == 0) return true;
  const int v = std::abs(a.Vek);
  if (kappa == v) return true;
  if (a.Vek > 0) return false;
  const int partner = ph.K_Equiv_Flag == "Y" ? v + ph.Nvk / 2 : v + 1;
  return kappa == partner;
}

// The operators of a value-only Fourier call in lanes (structure of
// arrays, padded to a multiple of 8 with zero matrices).
struct Op_Lanes {
  int N = 0, P = 0, sets = 0;
  std::vector<float> h0, h1, h2, tau;  // [s]
  std::vector<float> ph;               // [set * P + s]
  std::vector<float> M;                // [(set * 9 + e) * P + s]
  std::vector<float> T;                // Debye-Waller factors of one atom [s]
  // What the matrix lanes were built from: kept while these are unchanged.
  std::vector<int> Codes;  // [s * sets + j]
  Vec3 Key_L{};
  IMat3 Key_D{};
  bool Key_Dom = false, Built = false;
};

// Sized for N operators; the padding lanes zero.
void size_lanes(Op_Lanes& L, int N, int sets) {
  const int P = (std::max(N, 0) + 7) / 8 * 8;
  const bool same = L.N == N && L.P == P && L.sets == sets;
  L.N = N, L.P = P, L.sets = sets;
  if (same) return;  // the padding lanes are never written
  L.Built = false;
  const auto Pu = static_cast<std::size_t>(P);
  for (auto* v : {&L.h0, &L.h1, &L.h2, &L.tau, &L.T}) v->assign(Pu, 0.0f);
  L.ph.assign(Pu * static_cast<std::size_t>(sets), 0.0f);
  L.M.assign(Pu * 9 * static_cast<std::size_t>(sets), 0.0f);
}

#ifdef TELK_MK_X86
// Sums over the operators of one atom: C = sum T cos(2 pi u) M and
// S = sum T sin(2 pi u) M, u = h_s.r + tau_s + sigma (Ph_s + magph); the
// cosine and sine as in cos_sin_cycles, eight operators at a time.
__attribute__((target("avx2,fma"))) void op_sums_wide(const Op_Lanes& L, int set, const Vec3& r, float sigma,
                                                       float magph, bool with_T, Mat& C, Mat& S) {
  const std::size_t P = static_cast<std::size_t>(L.P);
  const float* ph = L.ph.data() + static_cast<std::size_t>(set) * P;
  const float* M = L.M.data() + static_cast<std::size_t>(set) * 9 * P;
  const __m256 r0 = _mm256_set1_ps(r[0]), r1 = _mm256_set1_ps(r[1]), r2 = _mm256_set1_ps(r[2]);
  const __m256 vs = _mm256_set1_ps(sigma), vm = _mm256_set1_ps(magph);
  const __m256 one = _mm256_set1_ps(1.0f), four = _mm256_set1_ps(4.0f), quarter = _mm256_set1_ps(0.25f),
               tp = _mm256_set1_ps(two_pi);
  const __m256i i1 = _mm256_set1_epi32(1), i2 = _mm256_set1_epi32(2);
  constexpr int nearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
  __m256 c_acc[9], s_acc[9];
  for (int e = 0; e < 9; ++e) c_acc[e] = _mm256_setzero_ps(), s_acc[e] = _mm256_setzero_ps();
  for (std::size_t s = 0; s < P; s += 8) {
    __m256 d = _mm256_mul_ps(_mm256_loadu_ps(L.h0.data() + s), r0);
    d = _mm256_fmadd_ps(_mm256_loadu_ps(L.h1.data() + s), r1, d);
    d = _mm256_fmadd_ps(_mm256_loadu_ps(L.h2.data() + s), r2, d);
    d = _mm256_add_ps(d, _mm256_loadu_ps(L.tau.data() + s));
    const __m256 u = _mm256_fmadd_ps(vs, _mm256_add_ps(_mm256_loadu_ps(ph + s), vm), d);
    const __m256 t = _mm256_sub_ps(u, _mm256_round_ps(u, nearest));
    const __m256 q = _mm256_round_ps(_mm256_mul_ps(four, t), nearest);
    const __m256 x = _mm256_mul_ps(tp, _mm256_fnmadd_ps(quarter, q, t)), x2 = _mm256_mul_ps(x, x);
    __m256 sn = _mm256_fmadd_ps(x2, _mm256_set1_ps(1.0f / 362880.0f), _mm256_set1_ps(-1.0f / 5040.0f));
    sn = _mm256_fmadd_ps(x2, sn, _mm256_set1_ps(1.0f / 120.0f));
    sn = _mm256_fmadd_ps(x2, sn, _mm256_set1_ps(-1.0f / 6.0f));
    sn = _mm256_fmadd_ps(x2, sn, one);
    sn = _mm256_mul_ps(x, sn);
    __m256 cs = _mm256_fmadd_ps(x2, _mm256_set1_ps(-1.0f / 3628800.0f), _mm256_set1_ps(1.0f / 40320.0f));
    cs = _mm256_fmadd_ps(x2, cs, _mm256_set1_ps(-1.0f / 720.0f));
    cs = _mm256_fmadd_ps(x2, cs, _mm256_set1_ps(1.0f / 24.0f));
    cs = _mm256_fmadd_ps(x2, cs, _mm256_set1_ps(-0.5f));
    cs = _mm256_fmadd_ps(x2, cs, one);
    // Octant k = q mod 4: odd k swaps the two; cos negative for k = 1, 2,
    // sin for k = 2, 3.
    const __m256i k = _mm256_cvtps_epi32(q);
    const __m256 odd = _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(k, i1), i1));
    const __m256 c_sign = _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_and_si256(_mm256_add_epi32(k, i1), i2), 30));
    const __m256 s_sign = _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_and_si256(k, i2), 30));
    __m256 cv = _mm256_xor_ps(_mm256_blendv_ps(cs, sn, odd), c_sign);
    __m256 sv = _mm256_xor_ps(_mm256_blendv_ps(sn, cs, odd), s_sign);
    if (with_T) {
      const __m256 T = _mm256_loadu_ps(L.T.data() + s);
      cv = _mm256_mul_ps(T, cv), sv = _mm256_mul_ps(T, sv);
    }
    for (std::size_t e = 0; e < 9; ++e) {
      const __m256 m = _mm256_loadu_ps(M + e * P + s);
      c_acc[e] = _mm256_fmadd_ps(cv, m, c_acc[e]);
      s_acc[e] = _mm256_fmadd_ps(sv, m, s_acc[e]);
    }
  }
  alignas(32) float a[8];
  auto total = [&a] { return ((a[0] + a[1]) + (a[2] + a[3])) + ((a[4] + a[5]) + (a[6] + a[7])); };
  for (std::size_t e = 0; e < 9; ++e) {
    _mm256_store_ps(a, c_acc[e]);
    C[e / 3][e % 3] = total();
    _mm256_store_ps(a, s_acc[e]);
    S[e / 3][e % 3] = total();
  }
}
#endif

bool cpu_has_wide() {
#ifdef TELK_MK_X86
  static const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  }();
  return wide;
#else
  return false;
#endif
}

// What a Fourier call derives from the phase, the vector and the domain
// before any sum: operator counts, centring, the intensity shares and signs
// of the vector, the matrix sets and the lane choice.
struct Fourier_Call {
  Vec3 h{};
  int N0 = 0, N = 0, c = 1, sets = 0, off = 0;
  bool reversed_centre = false, sines = true, helix = false, want = false, lanes = false;
  float g = 1.0f, sigma_k = -1.0f, sigma = -1.0f;
  Mat lr{}, D{};
};

// The sums of one atom over the operators, with their derivatives.
struct Atom_Part {
  bool on = false;
  float p = 0.0f, p_occ = 0.0f;
  Mat C{}, S{}, Sraw{};  // Sraw: sine sums also when c is not 1
  std::array<Mat, 3> dC{}, dS{};  // coordinate derivatives of C/c and S
  std::array<Mat, 6> dCb{}, dSb{};  // the same for the six betas
};

// The thread's work storage of the Fourier kernel, kept between calls.
struct Fourier_Work {
  std::vector<Fourier_Op> ops;
  Fourier_Op scratch_op;
  Op_Lanes L;
  std::vector<std::pair<int, float>> form_of;
  // Derivatives keep every atom's sums; a value-only call one at a time.
  std::vector<Atom_Part> parts;
  Atom_Part scratch_part;
};

Fourier_Work& fourier_work() {
  thread_local Fourier_Work w;
  return w;
}

Fourier_Call fourier_call(const Control_File_Model& m, int phase, int kappa, const Vec3& h_in, const Moment_Record& mom,
                          bool mate, const Domain_Op* dom, std::span<float> deriv) {
  const auto& ph = m.Phase(phase);
  Fourier_Call k;
  k.h = indices_of(h_in, dom);
  // Operators.
  k.N0 = std::min<int>({ph.Nsym, static_cast<int>(ph.Op_Rot.size()), static_cast<int>(ph.Op_Tr.size()),
                        static_cast<int>(ph.Op_Matrices.size())});
  // A time-reversed centre (types +-10, +-15): the centric partners are
  // summed with their own matrices, sines too, each at half weight.
  k.reversed_centre = Reversed_Centre(ph) && static_cast<int>(ph.Op_Matrices.size()) >= 2 * k.N0;
  k.c = k.reversed_centre || ph.Cen == 1 || ph.Cen == 0 ? 1 : ph.Cen;
  k.sines = k.c == 1;
  // g: a vector not equivalent to its opposite shares its intensity with it;
  // the fundamental (kappa 0) has no partner.
  k.g = k.reversed_centre ? 0.5f : 1.0f;
  const bool equiv = k_equiv(ph, kappa);
  if (ph.Nvk != 0 && kappa != 0 && (ph.Hel == 1 || !equiv)) k.g = 0.5f;
  k.helix = Helical_Moments(ph);
  if (k.helix) k.g = 0.5f;  // a helix always shares its intensity with -k
  k.sigma_k = -1.0f;
  if (kappa > ph.Nvk / 2) k.sigma_k = equiv ? -1.0f : 1.0f;
  k.sigma = k.sigma_k * (mate ? -1.0f : 1.0f);
  const Vec3& l = mom.L;
  k.N = k.reversed_centre ? 2 * k.N0 : k.N0;
  k.sets = std::clamp(ph.MagMat, 0, Run_Model::NMAGM);
  k.want = derivatives_wanted(m, ph, deriv);
  k.off = m.Atom_Offset(phase);
  // Value only: the operator sums in lanes where the processor has them.
  k.lanes = !k.want && k.sets > 0 && cpu_has_wide();
  // diag(l) A diag(1/l) as A times l_i / l_j.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) k.lr[i][j] = l[j] != 0.0f ? l[i] / l[j] : 0.0f;
  k.D = dom ? mat_of(dom->Rot) : Mat{};
  return k;
}

// h R_s, h.t_s and the magnetic matrices of every operator (and centric
// partner), into the operator list or the lanes; the matrix lanes of the
// previous call serve while the codes, the domain rotation and the cell are
// the same.
void fourier_operators(const Run_Model::Phase_Record& ph, const Moment_Record& mom, const Domain_Op* dom,
                       const Fourier_Call& k, Fourier_Work& fw) {
  const int N = k.N, N0 = k.N0, sets = k.sets;
  const bool lanes = k.lanes;
  const Vec3& h = k.h;
  const Vec3& l = mom.L;
  auto& ops = fw.ops;
  auto& L = fw.L;
  if (lanes)
    size_lanes(L, N, sets);
  else
    ops.resize(static_cast<std::size_t>(std::max(N, 0)));
  const std::size_t LP = static_cast<std::size_t>(L.P);
  bool reuse = false;
  if (lanes) {
    const bool on_dom = dom && !dom->Twin;
    const IMat3 Dk = on_dom ? dom->Rot : IMat3{};
    const auto n = static_cast<std::size_t>(N) * static_cast<std::size_t>(sets);
    reuse = L.Built && L.Key_L == l && L.Key_Dom == on_dom && L.Key_D == Dk && L.Codes.size() == n;
    for (std::size_t q = 0; reuse && q < n; ++q)
      reuse = L.Codes[q] == ph.Op_Matrices[q / static_cast<std::size_t>(sets)].Mag_Rot[q % static_cast<std::size_t>(sets)];
    if (!reuse) {
      L.Codes.resize(n);
      for (std::size_t q = 0; q < n; ++q)
        L.Codes[q] = ph.Op_Matrices[q / static_cast<std::size_t>(sets)].Mag_Rot[q % static_cast<std::size_t>(sets)];
      L.Key_L = l, L.Key_Dom = on_dom, L.Key_D = Dk, L.Built = true;
    }
  }
  for (int s = 0; s < N; ++s) {
    auto& o = lanes ? fw.scratch_op : ops[static_cast<std::size_t>(s)];
    const auto su = static_cast<std::size_t>(s);
    // Operators N0.. are the centric partners (-R, -t) of the first N0.
    const bool partner = s >= N0;
    const int base = partner ? s - N0 : s;
    const int idx = ph.Op_Rot[static_cast<std::size_t>(base)];
    const IMat3& R = TELK_Crystallographic_Symmetry::Rot_Ref_Table[static_cast<std::size_t>(std::abs(idx) - 1)];
    const float sg = (idx < 0) != partner ? -1.0f : 1.0f;
    const Vec3& t = ph.Op_Tr[static_cast<std::size_t>(base)];
    for (int b = 0; b < 3; ++b) o.hs[b] = sg * (h[0] * R[0][b] + h[1] * R[1][b] + h[2] * R[2][b]);
    o.tau = base == 0 ? 0.0f : (partner ? -1.0f : 1.0f) * (h[0] * t[0] + h[1] * t[1] + h[2] * t[2]);
    if (lanes) L.h0[su] = o.hs[0], L.h1[su] = o.hs[1], L.h2[su] = o.hs[2], L.tau[su] = o.tau;
    const auto& om = ph.Op_Matrices[su];
    for (int j = 0; j < sets; ++j) {
      const auto ju = static_cast<std::size_t>(j);
      if (lanes) L.ph[ju * LP + su] = om.Mag_Phase[ju];
      if (reuse) continue;
      const int code = om.Mag_Rot[static_cast<std::size_t>(j)];
      Mat M{};
      if (code != 0 && std::abs(code) <= 36) {
        M = mat_of(TELK_Crystallographic_Symmetry::Rot_Ref_Table[static_cast<std::size_t>(std::abs(code) - 1)]);
        if (code < 0)
          for (auto& row : M)
            for (auto& v : row) v = -v;
      }
      if (dom && !dom->Twin) M = mat_mul(M, k.D);
      if (lanes) {
        for (std::size_t e = 0; e < 9; ++e) L.M[(ju * 9 + e) * LP + su] = M[e / 3][e % 3] * k.lr[e / 3][e % 3];
      } else {
        o.M[ju] = on_unit_axes(M, l);
        o.Ph[ju] = om.Mag_Phase[ju];
      }
    }
  }
}

// One atom's cosine and sine sums over the operator list (with their
// coordinate and beta derivatives when wanted).
void atom_operator_sums(const Fourier_Call& k, const Domain_Op* dom, const Fourier_Work& fw, int set, const Vec3& r,
                        const std::array<float, 6>& beta, bool aniso, float magph, Atom_Part& w) {
  const auto [b11, b22, b33, b12, b13, b23] = beta;
  const auto& D = k.D;
  for (int s = 0; s < (k.lanes ? 0 : k.N); ++s) {
    const auto& o = fw.ops[static_cast<std::size_t>(s)];
    const Vec3& u = o.hs;
    // exp(-0) is 1: an isotropic atom skips the exponential.
    const float T = aniso ? std::exp(-(b11 * u[0] * u[0] + b22 * u[1] * u[1] + b33 * u[2] * u[2] +
                                       2.0f * (b12 * u[0] * u[1] + b13 * u[0] * u[2] + b23 * u[1] * u[2])))
                          : 1.0f;
    float cp = 0.0f, sp = 0.0f;
    cos_sin_cycles(dot(u, r) + o.tau + k.sigma_k * (o.Ph[static_cast<std::size_t>(set)] + magph), cp, sp);
    const float tc = T * cp, ts = T * sp;
    const Mat& M = o.M[static_cast<std::size_t>(set)];
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < 3; ++y) {
        w.C[x][y] += tc * M[x][y];
        w.Sraw[x][y] += ts * M[x][y];
      }
    if (k.want) {
      // Position derivatives through r' = D r + t as well.
      Vec3 du = u;
      if (dom && dom->With_Translation && !dom->Twin)
        for (int q = 0; q < 3; ++q) du[q] = u[0] * D[0][q] + u[1] * D[1][q] + u[2] * D[2][q];
      for (int q = 0; q < 3; ++q)
        for (int x = 0; x < 3; ++x)
          for (int y = 0; y < 3; ++y) {
            w.dC[q][x][y] -= two_pi * du[q] * ts * M[x][y];
            w.dS[q][x][y] += two_pi * du[q] * tc * M[x][y];
          }
      const std::array<float, 6> nb = TELK_Crystal_Metrics::beta_gradient_coefficients(u);
      for (int q = 0; q < 6; ++q)
        for (int x = 0; x < 3; ++x)
          for (int y = 0; y < 3; ++y) {
            w.dCb[q][x][y] -= nb[q] * tc * M[x][y];
            w.dSb[q][x][y] -= nb[q] * ts * M[x][y];
          }
    }
  }
}

// The magnetic structure factor (real and imaginary parts) summed over the
// atoms of the vector: per atom its form factor, Debye-Waller factor and
// operator sums times its moment parts.
void fourier_atoms(const Control_File_Model& m, int pattern, int phase, int kappa, float s2, const Moment_Record& mom,
                   const Domain_Op* dom, const Fourier_Call& k, Fourier_Work& fw, Vec3& re, Vec3& im) {
  const auto& ph = m.Phase(phase);
  // Form factors once per species, Debye-Waller factors once per B.
  auto& form_of = fw.form_of;
  form_of.clear();
  float last_B = 0.0f, last_T0 = 1.0f;
  if (k.want) fw.parts.assign(static_cast<std::size_t>(std::max(ph.Nat, 0)), {});
  const int off = k.off, c = k.c, sets = k.sets;
  for (int j = 1; j <= ph.Nat; ++j) {
    const auto& a = m.Atom(off + j);
    const auto& q = mom.Atom[static_cast<std::size_t>(j - 1)];
    auto& w = k.want ? fw.parts[static_cast<std::size_t>(j - 1)] : fw.scratch_part;
    if (!k.want) w.on = false, w.C = {}, w.S = {}, w.Sraw = {};
    if (!q.Magnetic || a.N_type == 0 || a.N_type == 2) continue;
    if (kappa != 0 && !atom_in_vector(ph, a, kappa)) continue;
    if (kappa == 0 && a.Vek != 0) continue;  // no vector: the atoms of every vector only
    const int set = std::clamp(a.Mag, 1, std::max(sets, 1)) - 1;
    if (sets == 0) continue;
    w.on = true;
    const auto& sl = a.Slots;
    Vec3 r{sl.Par(Run_Model::Atom_Slot::X), sl.Par(Run_Model::Atom_Slot::Y), sl.Par(Run_Model::Atom_Slot::Z)};
    if (dom && dom->With_Translation && !dom->Twin) r = [&] {
      Vec3 v = mul(k.D, r);
      for (int i = 0; i < 3; ++i) v[i] += dom->Trans[i];
      return v;
    }();
    if (sl.Par(4) != last_B) last_B = sl.Par(4), last_T0 = std::exp(-sl.Par(4) * s2);
    const float T0 = last_T0;
    const float f = [&] {
      const int sp = magnetic_species(m, pattern, off + j);
      for (const auto& [key, v] : form_of)
        if (key == sp) return v;
      const float v = Magnetic_Form_Factor(m, pattern, off + j, s2);
      form_of.emplace_back(sp, v);
      return v;
    }();
    const bool mixed = std::abs(ph.Jbt) == 10 || std::abs(ph.Jbt) == 15;
    const double base = (mixed && c == 2 ? 0.5 * mu_b : mu_b) * static_cast<double>(T0) * f;
    w.p_occ = static_cast<float>(base);
    w.p = static_cast<float>(base * sl.Par(5));
    const std::array<float, 6> beta{sl.Par(13), sl.Par(14), sl.Par(15), sl.Par(16), sl.Par(17), sl.Par(18)};
    const bool aniso = beta[0] != 0.0f || beta[1] != 0.0f || beta[2] != 0.0f || beta[3] != 0.0f || beta[4] != 0.0f || beta[5] != 0.0f;
    const float magph = sl.Par(12);
#ifdef TELK_MK_X86
    if (k.lanes) {
      auto& L = fw.L;
      const auto [b11, b22, b33, b12, b13, b23] = beta;
      if (aniso)
        for (std::size_t s = 0; s < static_cast<std::size_t>(k.N); ++s) {
          const float u0 = L.h0[s], u1 = L.h1[s], u2 = L.h2[s];
          L.T[s] = std::exp(-(b11 * u0 * u0 + b22 * u1 * u1 + b33 * u2 * u2 +
                              2.0f * (b12 * u0 * u1 + b13 * u0 * u2 + b23 * u1 * u2)));
        }
      op_sums_wide(L, set, r, k.sigma_k, magph, aniso, w.C, w.Sraw);
    }
#endif
    atom_operator_sums(k, dom, fw, set, r, beta, aniso, magph, w);
    for (auto& row : w.C)
      for (auto& v : row) v *= static_cast<float>(c);
    if (k.sines) w.S = w.Sraw;
    const Vec3 CR = mul(w.C, q.R), SI = mul(w.S, q.I), SR = mul(w.S, q.R), CI = mul(w.C, q.I);
    for (int x = 0; x < 3; ++x) {
      re[x] += w.p * k.g * (CR[x] + k.sigma * SI[x]);
      if (k.sines) im[x] += w.p * k.g * (SR[x] - k.sigma * CI[x]);
    }
  }
}

// The derivatives of the value NL2 |M_perp|^2 with respect to every refined
// parameter of the atoms: coordinates, betas, B, occupancy, moment parts
// and MagPh.
void fourier_derivatives(const Control_File_Model& m, int phase, float s2, const Moment_Record& mom, const Fourier_Call& k,
                         const Fourier_Work& fw, const Perp& P, float NL2, std::span<float> deriv) {
  const auto& ph = m.Phase(phase);
  const bool spherical = ph.Jbt <= 0;
  const bool sines = k.sines;
  const float sigma = k.sigma, sigma_k = k.sigma_k, g = k.g;
  const int c = k.c;
  for (int j = 1; j <= ph.Nat; ++j) {
    const auto& w = fw.parts[static_cast<std::size_t>(j - 1)];
    if (!w.on) continue;
    const auto& a = m.Atom(k.off + j);
    const auto& q = mom.Atom[static_cast<std::size_t>(j - 1)];
    const float pg = w.p * g;
    // d(value) for changes dC, dS of the sums and dR, dI of the parts.
    auto push = [&](int slot, const Vec3& dre, const Vec3& dim) {
      add_deriv(deriv, a, slot, NL2 * (dot(P.gRe, dre) + dot(P.gIm, dim)));
    };
    auto from_sums = [&](float scale, const Mat& dC, const Mat& dS) {
      const Vec3 a1 = mul(dC, q.R), a2 = mul(dS, q.I), a3 = mul(dS, q.R), a4 = mul(dC, q.I);
      Vec3 dre{}, dim{};
      for (int x = 0; x < 3; ++x) {
        dre[x] = scale * (a1[x] + sigma * a2[x]);
        dim[x] = sines ? scale * (a3[x] - sigma * a4[x]) : 0.0f;
      }
      return std::pair{dre, dim};
    };
    for (int i = 0; i < 3; ++i) {
      Mat dC = w.dC[i];
      for (auto& row : dC)
        for (auto& v : row) v *= static_cast<float>(c);
      const Mat dS = sines ? w.dS[i] : Mat{};
      const auto [dre, dim] = from_sums(pg, dC, dS);
      push(i + 1, dre, dim);
    }
    for (int i = 0; i < 6; ++i) {
      Mat dC = w.dCb[i];
      for (auto& row : dC)
        for (auto& v : row) v *= static_cast<float>(c);
      const Mat dS = sines ? w.dSb[i] : Mat{};
      const auto [dre, dim] = from_sums(pg, dC, dS);
      push(13 + i, dre, dim);
    }
    {
      const auto [dre, dim] = from_sums(1.0f, w.C, w.S);
      Vec3 b{}, bi{}, o{}, oi{};
      for (int x = 0; x < 3; ++x) {
        b[x] = -s2 * pg * dre[x], bi[x] = -s2 * pg * dim[x];
        o[x] = w.p_occ * g * dre[x], oi[x] = w.p_occ * g * dim[x];
      }
      push(4, b, bi);
      push(5, o, oi);
    }
    // Moment parameters: d/dR = C e_u (Re), S e_u (Im); d/dI = sigma S e_u, -sigma C e_u.
    auto part_deriv = [&](int slot, const Vec3& dR, const Vec3& dI) {
      const Vec3 a1 = mul(w.C, dR), a2 = mul(w.S, dI), a3 = mul(w.S, dR), a4 = mul(w.C, dI);
      Vec3 dre{}, dim{};
      for (int x = 0; x < 3; ++x) {
        dre[x] = pg * (a1[x] + sigma * a2[x]);
        dim[x] = sines ? pg * (a3[x] - sigma * a4[x]) : 0.0f;
      }
      push(slot, dre, dim);
    };
    const Vec3 zero{};
    if (k.helix) {
      part_deriv(6, q.R_Unit, zero);
      part_deriv(7, zero, q.I_Unit);
      for (int i = 0; i < 3; ++i) part_deriv(8 + i, q.dHelix[static_cast<std::size_t>(i)], q.dHelix[static_cast<std::size_t>(3 + i)]);
    } else if (!spherical) {
      for (int u = 0; u < 3; ++u) {
        Vec3 e{};
        e[u] = 1.0f;
        part_deriv(6 + u, e, zero);
        part_deriv(9 + u, zero, e);
      }
    } else {
      part_deriv(6, q.R_Unit, zero);
      part_deriv(7, q.dAngle[0], zero);
      part_deriv(8, q.dAngle[1], zero);
      part_deriv(9, zero, q.I_Unit);
      part_deriv(10, zero, q.dAngle[2]);
      part_deriv(11, zero, q.dAngle[3]);
    }
    // MagPh: the phase angle moves by 2 pi sigma_k per cycle.
    {
      Mat dC{}, dS{};
      for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
          dC[x][y] = -two_pi * sigma_k * static_cast<float>(c) * w.Sraw[x][y];
          dS[x][y] = sines ? two_pi * sigma_k * w.C[x][y] : 0.0f;
        }
      const auto [dre, dim] = from_sums(pg, dC, dS);
      push(12, dre, dim);
    }
  }
}

}  // namespace

float Sf_Magnetic_Fourier(const Control_File_Model& m, int pattern, int phase, int kappa, const Vec3& h_in, float s2,
                          const Moment_Record& mom, bool mate, const Domain_Op* dom, std::span<float> deriv,
                          Magnetic_Vector* mhv) {
  const auto& ph = m.Phase(phase);
  const Fourier_Call k = fourier_call(m, phase, kappa, h_in, mom, mate, dom, deriv);
  Fourier_Work& fw = fourier_work();
  fourier_operators(ph, mom, dom, k, fw);
  Vec3 re{}, im{};
  fourier_atoms(m, pattern, phase, kappa, s2, mom, dom, k, fw, re, im);
  const float NL = ph.Fac_SF > 0.0f ? ph.Fac_SF : 1.0f;
  const float NL2 = NL * NL;
  const Perp P = perpendicular(mom, k.h, s2, re, im, k.sines);
  if (mhv)
    for (int x = 0; x < 3; ++x) (*mhv)[static_cast<std::size_t>(x)] = {NL * re[x], NL * im[x]};
  if (!k.want) return NL2 * P.F2;
  fourier_derivatives(m, phase, s2, mom, k, fw, P, NL2, deriv);
  return NL2 * P.F2;
}


// ---- Basis-vector kernel ----------------------------------------------------

float Sf_Magnetic_Basis(const Control_File_Model& m, int pattern, int phase, int kappa, const Vec3& h_in, float s2,
                        const Moment_Record& mom, bool mate, const Domain_Op* dom, std::span<float> deriv,
                        Magnetic_Vector* mhv) {
  using C = std::complex<float>;
  using CVec = std::array<C, 3>;
  const auto& ph = m.Phase(phase);
  const Vec3 h = indices_of(h_in, dom);
  // A centre that reverses time (types +-10, +-15): both sums.
  const int c = Reversed_Centre(ph) || ph.Cen == 1 || ph.Cen == 0 ? 1 : ph.Cen;
  const bool sines = c == 1;
  float g = 1.0f;
  const bool equiv = k_equiv(ph, kappa);
  if (ph.Nvk != 0 && kappa != 0 && (ph.Hel == 1 || !equiv)) g = 0.5f;
  const float s = kappa > ph.Nvk / 2 && !equiv ? 1.0f : -1.0f;
  const float beta = mate ? s : -s;
  const int nb = std::clamp(ph.N_Bas, 0, Run_Model::NBASIS);
  int slot0 = 0;
  for (int q = 1; q < phase; ++q) slot0 += std::abs(m.Phase(q).MagMat);
  const int N = std::min<int>({ph.Nsym, static_cast<int>(ph.Op_Rot.size()), static_cast<int>(ph.Op_Tr.size())});
  thread_local std::vector<Vec3> hR;
  thread_local std::vector<float> ht;
  hR.resize(static_cast<std::size_t>(std::max(N, 0)));
  ht.resize(hR.size());
  for (int l = 0; l < N; ++l) {
    const int idx = ph.Op_Rot[static_cast<std::size_t>(l)];
    const IMat3& R = TELK_Crystallographic_Symmetry::Rot_Ref_Table[static_cast<std::size_t>(std::abs(idx) - 1)];
    const float sg = idx < 0 ? -1.0f : 1.0f;
    const Vec3& t = ph.Op_Tr[static_cast<std::size_t>(l)];
    for (int b = 0; b < 3; ++b) hR[static_cast<std::size_t>(l)][b] = l == 0 ? h[b] : sg * (h[0] * R[0][b] + h[1] * R[1][b] + h[2] * R[2][b]);
    ht[static_cast<std::size_t>(l)] = l == 0 ? 0.0f : h[0] * t[0] + h[1] * t[1] + h[2] * t[2];
  }
  const Mat D = dom ? mat_of(dom->Rot) : Mat{};
  const bool rotate = dom && !dom->Twin;
  auto rot = [&](const CVec& v) {
    if (!rotate) return v;
    CVec o{};
    for (int i = 0; i < 3; ++i) o[i] = D[i][0] * v[0] + D[i][1] * v[1] + D[i][2] * v[2];
    return o;
  };
  const bool want = derivatives_wanted(m, ph, deriv);
  const int off = m.Atom_Offset(phase);
  // Per atom: amplitude, the sums A (without pf), the coordinate sums and the
  // per-coefficient sums D_m; for Cen 2 the cosine parts only, times Cen.
  struct Atom_Part {
    bool on = false;
    float pf = 0.0f, pf_occ = 0.0f;
    CVec A{}, A_raw{};  // A_raw: the full complex sums (cosine-only phases)
    std::array<CVec, 3> dX{};
    std::array<CVec, Run_Model::NBASIS> Dm{};
  };
  thread_local std::vector<Atom_Part> parts;
  parts.assign(static_cast<std::size_t>(std::max(ph.Nat, 0)), {});
  CVec M{};
  const auto keep = [&](C z) { return sines ? z : C(static_cast<float>(c) * z.real(), 0.0f); };
  for (int j = 1; j <= ph.Nat; ++j) {
    const auto& a = m.Atom(off + j);
    auto& w = parts[static_cast<std::size_t>(j - 1)];
    if (a.N_type == 0 || a.N_type == 2) continue;
    if (kappa != 0 && !atom_in_vector(ph, a, kappa)) continue;
    if (kappa == 0 && a.Vek != 0) continue;  // no vector: the atoms of every vector only
    const int slot = slot0 + a.Mag;
    if (slot < 1 || slot > static_cast<int>(m.Irreps.size())) continue;
    const auto& ir = m.Irreps[static_cast<std::size_t>(slot - 1)];
    w.on = true;
    const auto& sl = a.Slots;
    Vec3 r{sl.Par(Run_Model::Atom_Slot::X), sl.Par(Run_Model::Atom_Slot::Y), sl.Par(Run_Model::Atom_Slot::Z)};
    // A domain given with its translation moves the atom: r' = D r + t
    // (D the identity for twins, whose operator acts on the indices).
    if (dom && dom->With_Translation) {
      const Vec3 moved = dom->Twin ? r : mul(D, r);
      for (int i = 0; i < 3; ++i) r[i] = moved[i] + dom->Trans[i];
    }
    // Crystal-and-magnetic phases with Cen 2: half the amplitude on the doubled cosines.
    const double b_mu = (std::abs(ph.Jbt) == 10 || std::abs(ph.Jbt) == 15) && c == 2 ? 0.5 * mu_b : mu_b;
    const double base = b_mu * std::exp(-static_cast<double>(sl.Par(4)) * s2) * Magnetic_Form_Factor(m, pattern, off + j, s2);
    w.pf_occ = static_cast<float>(base), w.pf = static_cast<float>(base * sl.Par(5));
    std::array<C, Run_Model::NBASIS> coef{};
    for (int q = 0; q < nb; ++q) {
      const int col = q < 6 ? 6 + q : 13 + (q - 6);
      const bool imag = ph.Coef_Imag[static_cast<std::size_t>(q)] != 0;
      coef[static_cast<std::size_t>(q)] = imag ? C(0.0f, -s) : C(1.0f, 0.0f);
      coef[static_cast<std::size_t>(q)] *= g * sl.Par(col);
    }
    const float magph = sl.Par(12);
    for (int l = 0; l < N; ++l) {
      const float phi = two_pi * (dot(hR[static_cast<std::size_t>(l)], r) + ht[static_cast<std::size_t>(l)] + s * magph);
      const C e(std::cos(phi), std::sin(phi));
      const bool has_r = static_cast<std::size_t>(l) < ir.Bas_Real.size(), has_i = static_cast<std::size_t>(l) < ir.Bas_Imag.size();
      CVec ml{};
      for (int q = 0; q < nb; ++q) {
        CVec bq{};
        for (int i = 0; i < 3; ++i) {
          const float br = has_r ? ir.Bas_Real[static_cast<std::size_t>(l)][static_cast<std::size_t>(q)][i] : 0.0f;
          const float bi = has_i ? ir.Bas_Imag[static_cast<std::size_t>(l)][static_cast<std::size_t>(q)][i] : 0.0f;
          bq[i] = C(br, beta * bi);
        }
        bq = rot(bq);
        const C unit = ph.Coef_Imag[static_cast<std::size_t>(q)] != 0 ? C(0.0f, -s) : C(1.0f, 0.0f);
        for (int i = 0; i < 3; ++i) {
          ml[i] += coef[static_cast<std::size_t>(q)] * bq[i];
          if (want) w.Dm[static_cast<std::size_t>(q)][i] += keep(e * unit * bq[i]);
        }
      }
      for (int i = 0; i < 3; ++i) {
        const C term = e * ml[i];
        w.A[i] += keep(term);
        w.A_raw[i] += term;
        if (want)
          for (int k = 0; k < 3; ++k) w.dX[k][i] += keep(C(0.0f, two_pi * hR[static_cast<std::size_t>(l)][k]) * term);
      }
    }
    for (int i = 0; i < 3; ++i) M[i] += w.pf * w.A[i];
  }
  const float NL = ph.Fac_SF > 0.0f ? ph.Fac_SF : 1.0f;
  const float NL2 = NL * NL;
  const Vec3 re{M[0].real(), M[1].real(), M[2].real()}, im{M[0].imag(), M[1].imag(), M[2].imag()};
  const Perp P = perpendicular(mom, h, s2, re, im, sines);
  if (mhv)
    for (int x = 0; x < 3; ++x) (*mhv)[static_cast<std::size_t>(x)] = {NL * re[x], NL * im[x]};
  if (!want) return NL2 * P.F2;
  for (int j = 1; j <= ph.Nat; ++j) {
    const auto& w = parts[static_cast<std::size_t>(j - 1)];
    if (!w.on) continue;
    const auto& a = m.Atom(off + j);
    auto push = [&](int col, const CVec& dM, float scale) {
      float v = 0.0f;
      for (int i = 0; i < 3; ++i) v += P.gRe[i] * scale * dM[i].real() + (sines ? P.gIm[i] * scale * dM[i].imag() : 0.0f);
      add_deriv(deriv, a, col, NL2 * v);
    };
    for (int k = 0; k < 3; ++k) push(k + 1, w.dX[k], w.pf);
    push(4, w.A, -s2 * w.pf);
    push(5, w.A, w.pf_occ);
    for (int q = 0; q < nb; ++q) push(q < 6 ? 6 + q : 13 + (q - 6), w.Dm[static_cast<std::size_t>(q)], g * w.pf);
    CVec dP{};
    for (int i = 0; i < 3; ++i) dP[i] = keep(C(0.0f, two_pi * s) * w.A_raw[i]);
    push(12, dP, w.pf);
  }
  return NL2 * P.F2;
}

// ---- Conical kernel ------------------------------------------------------------

float Sf_Magnetic_Conical(const Control_File_Model& m, int pattern, int phase, int kappa, const Run_Model::IVec3& H,
                          const Vec3& h, float s2, std::span<float> deriv) {
  const auto& ph = m.Phase(phase);
  if (ph.Nat < 1 || s2 <= 0.0f) return 0.0f;
  const float s = kappa > ph.Nvk / 2 && !k_equiv(ph, kappa) ? 1.0f : -1.0f;
  const int off = m.Atom_Offset(phase);
  // The cone axis, from the first atom, along the cell axes (fractional).
  const auto& first = m.Atom(off + 1).Slots;
  const float phi = first.Par(9) * deg, th = first.Par(10) * deg;
  const auto& Q = ph.Cell_Rec.Orth_Cr_cel;
  auto frac = [&](const Vec3& v) { return mul(Mat{Q}, v); };
  const Vec3 e = frac({std::cos(phi) * std::sin(th), std::sin(phi) * std::sin(th), std::cos(th)});
  const float q = 2.0f * std::sqrt(s2);
  const float c = dot(e, h) / q;
  const float T = kappa == 0 ? std::fabs(1.0f - c * c) : 0.25f * (1.0f + c * c);
  struct Part {
    float A, B, pf, cp, sp, w;
  };
  thread_local std::vector<Part> parts;
  parts.assign(static_cast<std::size_t>(ph.Nat), {});
  float Fr = 0.0f, Fi = 0.0f;
  for (int j = 1; j <= ph.Nat; ++j) {
    const auto& sl = m.Atom(off + j).Slots;
    auto& p = parts[static_cast<std::size_t>(j - 1)];
    const float phic = sl.Par(7) * deg;
    p.w = kappa == 0 ? std::cos(phic) : std::sin(phic);
    const float u = static_cast<float>(H[0]) * sl.Par(1) + static_cast<float>(H[1]) * sl.Par(2) +
                    static_cast<float>(H[2]) * sl.Par(3) + (kappa != 0 ? s * sl.Par(8) : 0.0f);
    cos_sin_cycles(u, p.cp, p.sp);
    p.pf = static_cast<float>(mu_b * std::exp(-static_cast<double>(sl.Par(4)) * s2) * Magnetic_Form_Factor(m, pattern, off + j, s2));
    const float amp = p.pf * sl.Par(5) * p.w * sl.Par(6);
    p.A = amp * p.cp, p.B = amp * p.sp;
    Fr += p.A, Fi += p.B;
  }
  const float P = Fr * Fr + Fi * Fi;
  if (!derivatives_wanted(m, ph, deriv)) return T * P;
  for (int j = 1; j <= ph.Nat; ++j) {
    const auto& a = m.Atom(off + j);
    const auto& sl = a.Slots;
    const auto& p = parts[static_cast<std::size_t>(j - 1)];
    const float cross = Fi * p.A - Fr * p.B, along = Fr * p.cp + Fi * p.sp;
    for (int k = 0; k < 3; ++k) add_deriv(deriv, a, k + 1, 2.0f * T * two_pi * static_cast<float>(H[k]) * cross);
    add_deriv(deriv, a, 4, -s2 * 2.0f * T * (Fr * p.A + Fi * p.B));
    add_deriv(deriv, a, 5, 2.0f * T * along * p.pf * p.w * sl.Par(6));
    add_deriv(deriv, a, 6, 2.0f * T * along * p.pf * p.w * sl.Par(5));
    const float dw = kappa == 0 ? -deg * std::sin(sl.Par(7) * deg) : deg * std::cos(sl.Par(7) * deg);
    add_deriv(deriv, a, 7, 2.0f * T * along * p.pf * sl.Par(5) * sl.Par(6) * dw);
    // The phase of a cone enters the satellites only.
    if (kappa != 0) add_deriv(deriv, a, 8, 2.0f * T * two_pi * s * cross);
    if (j == 1) {
      const float dTdc = kappa == 0 ? (1.0f - c * c >= 0.0f ? -2.0f * c : 2.0f * c) : 0.5f * c;
      const Vec3 dphi = frac({-std::sin(phi) * std::sin(th) * deg, std::cos(phi) * std::sin(th) * deg, 0.0f});
      const Vec3 dth = frac({std::cos(phi) * std::cos(th) * deg, std::sin(phi) * std::cos(th) * deg, -std::sin(th) * deg});
      add_deriv(deriv, a, 9, P * dTdc * dot(dphi, h) / q);
      add_deriv(deriv, a, 10, P * dTdc * dot(dth, h) / q);
    }
  }
  return T * P;
}

void Conical_Cycle_Start(Control_File_Model& m, int phase, std::ostream* listing) {
  const auto& ph = m.Phase(phase);
  if (listing) {
    if (ph.Cen != 1) *listing << " Warning! ICENT should be equal to 1\n";
    if (ph.Nsym != 0) *listing << " Warning! NSYM should be equal to 0\n";
  }
  const int off = m.Atom_Offset(phase);
  for (int j = 1; j <= ph.Nat; ++j) {
    auto& sl = m.Atom(off + j).Slots;
    if (sl.Num(Run_Model::Atom_Slot::Cone_Phase) != 0) sl.Par(Run_Model::Atom_Slot::Cone_Phase) -= std::trunc(sl.Par(Run_Model::Atom_Slot::Cone_Phase));
  }
}

// ---- Crystal-magnetic kernel ------------------------------------------------

namespace detail {

void Crystal_Magnetic_Operators(const TELK_Magnetic_Symmetry::Magnetic_Space_Group_Type& G, const Vec3& h,
                                const Domain_Op* dom, const Vec3& l, std::vector<Crystal_Magnetic_Op>& ops) {
  const int ng = std::min(static_cast<int>(G.SymOp.size()), static_cast<int>(G.MSymOp.size()));
  ops.resize(static_cast<std::size_t>(std::max(ng, 0)));
  const Mat D = dom ? mat_of(dom->Rot) : Mat{};
  for (int g = 0; g < ng; ++g) {
    auto& o = ops[static_cast<std::size_t>(g)];
    const auto& R = G.SymOp[static_cast<std::size_t>(g)].Rot;
    const auto& t = G.SymOp[static_cast<std::size_t>(g)].Tr;
    for (int j = 0; j < 3; ++j) o.hg[j] = h[0] * R[0][j] + h[1] * R[1][j] + h[2] * R[2][j];
    o.ht = h[0] * t[0] + h[1] * t[1] + h[2] * t[2];
    Mat M = mat_of(G.MSymOp[static_cast<std::size_t>(g)].Rot);
    if (dom && !dom->Twin) M = mat_mul(M, D);
    o.M = on_unit_axes(M, l);
  }
}

}  // namespace detail

namespace {

using detail::Crystal_Magnetic_Op;

// What the steps of one reflection share: the phase, the reflection, which
// contributions are wanted, the domain and the mode positions.
struct Cm_Frame {
  const Control_File_Model& m;
  int pattern = 0, phase = 0;
  const Run_Model::Phase_Record& ph;
  const Moment_Record& mom;
  const Domain_Op* dom = nullptr;
  Mat D{};  // the domain's rotation (zero without one)
  Vec3 h{};
  float s2 = 0.0f;
  bool nuclear = false, magnetic = false, sines = false, want = false, electrons = false;
  int off = 0;
  const std::vector<std::array<int, 2>>* species = nullptr;
  const Run_Model::Mode_Build* modes = nullptr;
  bool moved() const { return dom && dom->With_Translation && !dom->Twin; }
};

// One atom's sums over the operators: nuclear (C, S) and magnetic (MC, MS)
// with their derivatives, and the weights that multiply them.
struct Cm_Atom_Part {
  bool mag = false;
  float Y = 0.0f, Q = 0.0f, Y1 = 0.0f, Q1 = 0.0f, C = 0.0f, S = 0.0f, P = 0.0f, P1 = 0.0f;
  std::array<float, 9> dC{}, dS{};  // x, y, z, six betas
  bool object = false;
  std::array<float, N_Object_Slots> dCo{}, dSo{};  // a form-factor object's parameters
  Mat MC{}, MS{};
  std::array<Mat, 3> dMC{}, dMS{};
  std::array<Mat, 6> dMCb{}, dMSb{};  // beta derivatives of the magnetic sums
};

// The structure-factor sums of the phase: t + i hs and o + i u (nuclear,
// real and anomalous parts), re + i im the magnetic vector.
struct Cm_Sums {
  float t = 0.0f, hs = 0.0f, o = 0.0f, u = 0.0f;
  Vec3 re{}, im{};
};

// Position of atom j (from the modes when a mode phase), moved by the domain.
static inline Vec3 cm_position(const Cm_Frame& f, const Run_Model::Slot_Table& sl, int j) {
  Vec3 r{sl.Par(Run_Model::Atom_Slot::X), sl.Par(Run_Model::Atom_Slot::Y), sl.Par(Run_Model::Atom_Slot::Z)};
  if (f.modes) r = f.modes->Pos[static_cast<std::size_t>(j - 1)];
  if (f.moved()) {
    const Vec3 v = mul(f.D, r);
    for (int i = 0; i < 3; ++i) r[i] = v[i] + f.dom->Trans[i];
  }
  return r;
}

// One operator's term of atom w: the nuclear and magnetic sums and their derivatives.
[[gnu::always_inline]] static inline void cm_add_operator(const Cm_Frame& f, const Crystal_Magnetic_Op& o, const Vec3& r,
                                                          const std::array<float, 6>& b, bool aniso, const Object_Context& obj,
                                                          Cm_Atom_Part& w) {
  const bool sines = f.sines, want = f.want;
  const Vec3& u = o.hg;
  const float b11 = b[0], b22 = b[1], b33 = b[2], b12 = b[3], b13 = b[4], b23 = b[5];
  // exp(-0) is 1: an isotropic atom skips the exponential.
  const float T = aniso ? std::exp(-(b11 * u[0] * u[0] + b22 * u[1] * u[1] + b33 * u[2] * u[2] +
                                     2.0f * (b12 * u[0] * u[1] + b13 * u[0] * u[2] + b23 * u[1] * u[2])))
                        : 1.0f;
  Vec3 du = u;
  if (f.moved())
    for (int k = 0; k < 3; ++k) du[k] = u[0] * f.D[0][k] + u[1] * f.D[1][k] + u[2] * f.D[2][k];
  const float phi = two_pi * (dot(u, r) + o.ht);
  const float tc = T * std::cos(phi), ts = T * std::sin(phi);
  if (f.nuclear) {
    float nc = tc, ns = ts;
    if (w.object) {
      const Object_Factor of = Object_At(obj, u, want);
      const float ou = static_cast<float>(of.u), ow = static_cast<float>(of.w);
      nc = ou * tc - ow * ts, ns = ou * ts + ow * tc;
      if (want)
        for (std::size_t q = 0; q < N_Object_Slots; ++q) {
          const float dou = static_cast<float>(of.dU[18 + q]), dow = static_cast<float>(of.dW[18 + q]);
          w.dCo[q] += dou * tc - dow * ts;
          if (sines) w.dSo[q] += dou * ts + dow * tc;
        }
    }
    w.C += nc;
    if (sines) w.S += ns;
    if (want) {
      for (int k = 0; k < 3; ++k) {
        w.dC[k] -= two_pi * du[k] * ns;
        if (sines) w.dS[k] += two_pi * du[k] * nc;
      }
      const std::array<float, 6> n = TELK_Crystal_Metrics::beta_gradient_coefficients(u);
      for (int k = 0; k < 6; ++k) w.dC[3 + k] -= nc * n[k], w.dS[3 + k] -= (sines ? ns : 0.0f) * n[k];
    }
  }
  if (w.mag) {
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < 3; ++y) w.MC[x][y] += tc * o.M[x][y], w.MS[x][y] += ts * o.M[x][y];
    if (want) {
      for (int k = 0; k < 3; ++k)
        for (int x = 0; x < 3; ++x)
          for (int y = 0; y < 3; ++y) {
            w.dMC[k][x][y] -= two_pi * du[k] * ts * o.M[x][y];
            w.dMS[k][x][y] += two_pi * du[k] * tc * o.M[x][y];
          }
      const std::array<float, 6> nb = TELK_Crystal_Metrics::beta_gradient_coefficients(u);
      for (int k = 0; k < 6; ++k)
        for (int x = 0; x < 3; ++x)
          for (int y = 0; y < 3; ++y) {
            w.dMCb[k][x][y] -= nb[k] * tc * o.M[x][y];
            w.dMSb[k][x][y] -= nb[k] * ts * o.M[x][y];
          }
    }
  }
}

// Atom j: its scattering factors, its sums over the operators, and its
// share of the phase's sums.
static inline void cm_atom(const Cm_Frame& f, const std::vector<Crystal_Magnetic_Op>& ops, int j, Cm_Atom_Part& w,
                           Cm_Sums& sum) {
  const auto& m = f.m;
  const auto& a = m.Atom(f.off + j);
  const auto& sl = a.Slots;
  const float s2 = f.s2;
  const Vec3 r = cm_position(f, sl, j);
  const float T0 = std::exp(-sl.Par(4) * s2);
  float fn = 0.0f, fpp = 0.0f;
  // A form-factor object: a unit scatterer times u + i w of each operator.
  Object_Context obj;
  if (f.nuclear) {
    const int M = f.species && f.off + j <= static_cast<int>(f.species->size())
                      ? (*f.species)[static_cast<std::size_t>(f.off + j - 1)][0]
                      : 0;
    Species_Factor(m, f.pattern, M, s2, f.electrons, fn, fpp);
    w.object = M < 0 && Object_Of(m, f.pattern, f.phase, f.off + j, s2, obj);
  }
  w.mag = f.magnetic && (a.N_type == 1 || a.N_type == 3) && f.mom.Atom[static_cast<std::size_t>(j - 1)].Magnetic;
  if (w.mag) {
    const double b = mu_b * static_cast<double>(T0) * Magnetic_Form_Factor(m, f.pattern, f.off + j, s2);
    w.P1 = static_cast<float>(b), w.P = static_cast<float>(b * sl.Par(5));
  }
  const std::array<float, 6> b{sl.Par(13), sl.Par(14), sl.Par(15), sl.Par(16), sl.Par(17), sl.Par(18)};
  const bool aniso = b[0] != 0.0f || b[1] != 0.0f || b[2] != 0.0f || b[3] != 0.0f || b[4] != 0.0f || b[5] != 0.0f;
  for (const auto& o : ops) cm_add_operator(f, o, r, b, aniso, obj, w);
  if (f.nuclear) {
    const float occ = sl.Par(5);
    w.Y1 = fn * T0, w.Q1 = fpp * T0, w.Y = w.Y1 * occ, w.Q = w.Q1 * occ;
    sum.t += w.Y * w.C, sum.hs += w.Y * w.S, sum.o += w.Q * w.C, sum.u += w.Q * w.S;
  }
  if (w.mag) {
    const auto& q = f.mom.Atom[static_cast<std::size_t>(j - 1)];
    const Vec3 c1 = mul(w.MC, q.R), s1 = mul(w.MS, q.R);
    for (int x = 0; x < 3; ++x) sum.re[x] += w.P * c1[x], sum.im[x] += w.P * s1[x];
  }
}

// A slot's derivative of atom j; coordinates and moment components not
// refined themselves pass it to the mode amplitudes that move them.
struct Cm_Slot_Sink {
  std::span<float> deriv;
  const Run_Model::Atom_Record& a;
  const Run_Model::Slot_Table& amp;
  const Run_Model::Mode_Build* modes;
  const Moment_Atom& q;
  int j = 0, jbt = 0;
  void chain(const std::vector<Run_Model::Mode_Build::Link>& links, int c, float v) const {
    for (const auto& l : links) {
      if (l.C != c) continue;
      const int k = amp.Num(l.Slot);
      if (k >= 1 && k <= static_cast<int>(deriv.size())) deriv[static_cast<std::size_t>(k - 1)] += amp.Code(l.Slot) * l.V * v;
    }
  }
  void operator()(int slot, float v) const {
    add_deriv(deriv, a, slot, v);
    if (a.Slots.Num(slot) != 0) return;
    if (modes && slot >= 1 && slot <= 3) chain(modes->Links[static_cast<std::size_t>(j - 1)], slot - 1, v);
    if (jbt == -6 && !q.Spherical && slot >= 6 && slot <= 8) chain(q.Mode_Links, slot - 6, v);
  }
};

// dI of the nuclear intensity for atom w's slots: the weights (dY, dQ) and
// the sums (dC, dS) of each; single: a single-crystal |A + iB|^2.
static inline void cm_nuclear_derivatives(const Cm_Frame& f, const Cm_Atom_Part& w, const Cm_Sums& sum, float A, float B,
                                          bool single, const Cm_Slot_Sink& to_slot) {
  const float s2 = f.s2;
  const auto nuc = [&](int slot, float dY, float dQ, float dC, float dS) {
    const float dYC = dY * w.C + w.Y * dC, dQC = dQ * w.C + w.Q * dC;
    const float dYS = dY * w.S + w.Y * dS, dQS = dQ * w.S + w.Q * dS;
    const float dI = single ? 2.0f * (A * (dYC - dQS) + B * (dQC + dYS))
                            : 2.0f * (sum.t * dYC + sum.u * dQS + sum.o * dQC + sum.hs * dYS);
    to_slot(slot, dI);
  };
  for (int k = 0; k < 3; ++k) nuc(k + 1, 0.0f, 0.0f, w.dC[k], w.dS[k]);
  nuc(4, -s2 * w.Y, -s2 * w.Q, 0.0f, 0.0f);
  nuc(5, w.Y1, w.Q1, 0.0f, 0.0f);
  for (int k = 0; k < 6; ++k) nuc(13 + k, 0.0f, 0.0f, w.dC[3 + k], w.dS[3 + k]);
  if (w.object)
    for (int q = 0; q < N_Object_Slots; ++q) nuc(19 + q, 0.0f, 0.0f, w.dCo[static_cast<std::size_t>(q)], w.dSo[static_cast<std::size_t>(q)]);
}

// dI of the magnetic intensity for atom w's slots through the gradients of
// |M_perp|^2: positions, betas, B, occupancy and the moment.
static inline void cm_magnetic_derivatives(const Cm_Frame& f, const Cm_Atom_Part& w, const Perp& P, const Moment_Atom& q,
                                           const Cm_Slot_Sink& to_slot) {
  const bool sines = f.sines;
  const auto with = [&](float p, const Mat& C, const Mat& S, const Vec3& v, int slot) {
    const Vec3 c1 = mul(C, v), s1 = mul(S, v);
    const Vec3 dre{p * c1[0], p * c1[1], p * c1[2]}, dim{p * s1[0], p * s1[1], p * s1[2]};
    to_slot(slot, dot(P.gRe, dre) + (sines ? dot(P.gIm, dim) : 0.0f));
  };
  for (int k = 0; k < 3; ++k) with(w.P, w.dMC[k], w.dMS[k], q.R, k + 1);
  for (int k = 0; k < 6; ++k) with(w.P, w.dMCb[k], w.dMSb[k], q.R, 13 + k);
  with(-f.s2 * w.P, w.MC, w.MS, q.R, 4);
  with(w.P1, w.MC, w.MS, q.R, 5);
  if (!q.Spherical) {
    for (int u = 0; u < 3; ++u) {
      Vec3 e{};
      e[u] = 1.0f;
      with(w.P, w.MC, w.MS, e, 6 + u);
    }
  } else {
    with(w.P, w.MC, w.MS, q.R_Unit, 6);
    with(w.P, w.MC, w.MS, q.dAngle[0], 7);
    with(w.P, w.MC, w.MS, q.dAngle[1], 8);
  }
}

}  // namespace

Crystal_Magnetic_Value Sf_Crystal_Magnetic(const Control_File_Model& m, int pattern, int phase, int contribution,
                                           const Vec3& h_in, float s2, const Moment_Record& mom, const Domain_Op* dom,
                                           std::span<float> deriv, Run_Model::Reflection_Row* row) {
  const auto& ph = m.Phase(phase);
  const auto& pp = m.In_Pattern(phase, pattern);
  Cm_Frame f{m, pattern, phase, ph, mom, dom};
  f.h = indices_of(h_in, dom);
  f.s2 = s2;
  f.nuclear = (contribution == 0 || contribution == 2) && ph.Mag_Only == 0;
  f.magnetic = contribution != 0;
  f.sines = ph.Cen == 1 || ph.Cen == 0;
  f.want = derivatives_wanted(m, ph, deriv);
  thread_local std::vector<Crystal_Magnetic_Op> ops;
  detail::Crystal_Magnetic_Operators(ph.MSpG, f.h, dom, mom.L, ops);
  f.D = dom ? mat_of(dom->Rot) : Mat{};
  f.electrons = std::abs(pp.Jtyp) == 4;
  f.off = m.Atom_Offset(phase);
  f.species = static_cast<int>(m.Scattering.Atom.size()) >= pattern ? &m.Scattering.Atom[static_cast<std::size_t>(pattern - 1)] : nullptr;
  // A mode phase: positions (and their amplitude links) from the amplitudes.
  thread_local Run_Model::Mode_Build mode_scratch;
  f.modes = Mode_Phase(ph) ? &Mode_Positions_Of(m, phase, mode_scratch) : nullptr;
  if (f.modes && f.modes->Pos.size() != static_cast<std::size_t>(std::max(ph.Nat, 0))) f.modes = nullptr;
  const auto& amp = m.In_Pattern(phase, 1).Slots;
  thread_local std::vector<Cm_Atom_Part> parts;
  parts.assign(static_cast<std::size_t>(std::max(ph.Nat, 0)), {});
  Cm_Sums sum;
  for (int j = 1; j <= ph.Nat; ++j) cm_atom(f, ops, j, parts[static_cast<std::size_t>(j - 1)], sum);
  Crystal_Magnetic_Value out;
  const float A = sum.t - sum.u, B = sum.o + sum.hs;
  const bool single = std::abs(pp.Irf) == 4 && std::abs(pp.ipow) < 2;
  if (f.nuclear) {
    if (row) row->ASFA = A, row->BSFA = B;
    if (row && Writes_Phase_Angle(m, pattern)) row->FHASEN = Structure_Factor_Phase(A, B);
    out.F2 = single ? A * A + B * B : sum.t * sum.t + sum.u * sum.u + sum.o * sum.o + sum.hs * sum.hs;
  }
  Perp P;
  if (f.magnetic) {
    P = perpendicular(mom, f.h, s2, sum.re, sum.im, f.sines);
    out.F2_Mag = P.F2;
  }
  if (row)
    for (int x = 0; x < 3; ++x)
      row->Mhv[static_cast<std::size_t>(x)] = f.magnetic ? std::complex<float>(sum.re[x], sum.im[x]) : std::complex<float>();
  if (!f.want) return out;
  for (int j = 1; j <= ph.Nat; ++j) {
    const auto& w = parts[static_cast<std::size_t>(j - 1)];
    const auto& q = mom.Atom[static_cast<std::size_t>(j - 1)];
    const Cm_Slot_Sink to_slot{deriv, m.Atom(f.off + j), amp, f.modes, q, j, ph.Jbt};
    if (f.nuclear) cm_nuclear_derivatives(f, w, sum, A, B, single, to_slot);
    if (w.mag) cm_magnetic_derivatives(f, w, P, q, to_slot);
  }
  return out;
}

// ---- Dispatch -------------------------------------------------------------------

bool Reversed_Centre(const Run_Model::Phase_Record& ph) {
  const int a = std::abs(ph.Jbt);
  const auto n = static_cast<std::size_t>(std::max(ph.Nsym, 0));
  return (a == 10 || a == 15) && ph.Cen == 2 && ph.Time_Rev.size() > n && ph.Time_Rev[n] == -1;
}

bool Helical_Moments(const Run_Model::Phase_Record& ph) {
  const int a = std::abs(ph.Jbt);
  return ph.Hel == 2 && ph.Isy != 2 && (a == 1 || a == 10 || a == 15);
}

bool Magnetic_Kernel_Available(const Run_Model::Phase_Record& ph) {
  const int a = std::abs(ph.Jbt);
  if (a == 1) return ph.Isy != 0;
  if (a == 5 || ph.Jbt == -6) return true;
  // Without a Shubnikov group: the Fourier or basis-vector kernel beside the
  // nuclear one.
  // (Operator lines in text, Isy other than 0, 1, 2 and -2, carry their
  // magnetic matrices as Isy -1 does.)
  if (a == 10) return true;
  // Modulated phases take their moments from magnetic matrices: those of the
  // operators, of a Shubnikov group (Isy 2) or of time-reversal signs.
  if (a == 15) return ph.Isy != -2;
  return false;
}

namespace {

// The domain set of a phase, or null.
const Run_Model::Magnetic_Domain_Set* domain_set(const Control_File_Model& m, const Run_Model::Phase_Record& ph) {
  if (ph.Dom_Set < 1 || ph.Dom_Set > 3) return nullptr;
  const auto& s = m.Mag_Domain_Set[static_cast<std::size_t>(ph.Dom_Set - 1)];
  return s.N_Dom > 0 ? &s : nullptr;
}

Domain_Op domain_op(const Run_Model::Magnetic_Domain_Set& s, int j) {
  Domain_Op d;
  d.Rot = s.Dom_Rot[static_cast<std::size_t>(j)];
  d.Trans = s.Dom_Tr[static_cast<std::size_t>(j)];
  d.With_Translation = s.Dom_Trans != 0;
  d.Twin = s.Dom_Twin != 0;
  return d;
}

void add_scaled(std::span<float> to, const std::vector<float>& from, float w) {
  for (std::size_t i = 0; i < to.size() && i < from.size(); ++i) to[i] += w * from[i];
}

void add_param(std::span<float> deriv, int n, float v) {
  if (n >= 1 && n <= static_cast<int>(deriv.size())) deriv[static_cast<std::size_t>(n - 1)] += v;
}

}  // namespace

namespace {

// The magnetic part of a Fourier-coefficient phase (or of the satellites and
// k = 0 moments of a +-10 phase): kernel, chiral mate and domains combined;
// Mhv and Mag_F2 of the row written.
float fourier_part(const Control_File_Model& m, int pattern, Run_Model::Reflection_Row& row, float s2,
                   const Moment_Record& mom, const Run_Model::Magnetic_Domain_Set* set, std::span<float> deriv,
                   std::vector<float>* domains) {
  const int phase = row.Phase;
  const auto& ph = m.Phase(phase);
  const Vec3& h = row.H_Eff;
  const bool want = !deriv.empty();
  thread_local std::vector<float> d1, d2;
  auto fresh = [&](std::vector<float>& d) {
    d.assign(want ? deriv.size() : 0, 0.0f);
    return std::span<float>(d);
  };
  const int kappa = row.IHKL;
  const auto& pp = m.In_Pattern(phase, pattern);
  const float c = pp.Slots.Par(39);
  const int nc = pp.Slots.Num(39);
  Magnetic_Vector mhv{};
  float M = 0.0f;
  // Helices are Fourier coefficients built from their semi-axes.
  const auto K = ph.Isy == -2 && ph.Hel != 2 ? Sf_Magnetic_Basis : Sf_Magnetic_Fourier;
  // The helical description of the moments of +-1 phases and +-10 satellites.
  const bool helical = ph.Hel == 2 && (std::abs(ph.Jbt) == 1 || (std::abs(ph.Jbt) == 10 && kappa != 0));
  if (!set) {
    if (!ph.Chiral_Flag) {
      M = K(m, pattern, phase, kappa, h, s2, mom, false, nullptr, deriv, &mhv);
    } else {
      // The row keeps the vector of the last call, the mate's.
      const float a = K(m, pattern, phase, kappa, h, s2, mom, false, nullptr, fresh(d1), nullptr);
      const float b = K(m, pattern, phase, kappa, h, s2, mom, true, nullptr, fresh(d2), &mhv);
      M = (1.0f - c) * a + c * b;
      add_scaled(deriv, d1, 1.0f - c);
      add_scaled(deriv, d2, c);
      add_param(deriv, nc, b - a);
    }
  } else {
    const bool pairs = set->Dom_Pairs != 0;
    // Values per domain and part; the reference is the last population (the
    // chiral partner of the last domain in a chiral set), 1 minus the others.
    std::vector<std::array<float, 2>> F(static_cast<std::size_t>(set->N_Dom), {0.0f, 0.0f});
    for (int j = 0; j < set->N_Dom; ++j) {
      const Domain_Op d = domain_op(*set, j);
      for (int part = 0; part < (pairs ? 2 : 1); ++part) {
        const float pop = set->Dom_Pop[static_cast<std::size_t>(j)][static_cast<std::size_t>(part)];
        // In least squares only the Fourier kernel moves the positions with the
        // domain's translation (not the basis-vector or helical descriptions);
        // a simulation moves them in every kernel.
        Domain_Op dj = d;
        if ((K == Sf_Magnetic_Basis || helical) && m.Cry != 4) dj.With_Translation = false;
        // The row keeps the vector of the last call: the last domain's (its mate's in a chiral set).
        const bool keep = j + 1 == set->N_Dom && part == (pairs ? 1 : 0);
        const float v = K(m, pattern, phase, kappa, h, s2, mom, part == 1, &dj, fresh(d1), keep ? &mhv : nullptr);
        M += pop * v;
        add_scaled(deriv, d1, pop);
        F[static_cast<std::size_t>(j)][static_cast<std::size_t>(part)] = v;
      }
    }
    if (domains) {
      domains->clear();
      for (int part = 0; part < (pairs ? 2 : 1); ++part)
        for (const auto& f : F) domains->push_back(f[static_cast<std::size_t>(part)]);
    }
    const float ref = F.back()[pairs ? 1 : 0];
    for (int j = 0; j < set->N_Dom; ++j)
      for (int part = 0; part < (pairs ? 2 : 1); ++part) {
        if (j + 1 == set->N_Dom && part == (pairs ? 1 : 0)) continue;
        add_param(deriv, set->Dom_Pop_Num[static_cast<std::size_t>(j)][static_cast<std::size_t>(part)],
                  F[static_cast<std::size_t>(j)][static_cast<std::size_t>(part)] - ref);
      }
  }
  row.Mhv = mhv;
  row.Mag_F2 = M;
  return M;
}

// The 0-based index of `row` in the pattern's rows, or -1.
int row_index(const Control_File_Model& m, int pattern, const Run_Model::Reflection_Row& row) {
  if (pattern < 1 || pattern > static_cast<int>(m.Reflections.size())) return -1;
  const auto& rows = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows;
  if (rows.empty() || &row < rows.data() || &row >= rows.data() + rows.size()) return -1;
  return static_cast<int>(&row - rows.data());
}

// Types +-15: the modulated kernel on the fundamentals and on the
// satellites of vectors that carry displacement waves, the Fourier kernel
// (with the chiral mate, or over the magnetic domains, which turn the
// moments and leave the displacements) on those of vectors that carry
// moments.
float modulated_and_fourier(Control_File_Model& m, int pattern, Run_Model::Reflection_Row& row, float s2,
                            const Moment_Record& mom, const Run_Model::Magnetic_Domain_Set* set, std::span<float> deriv,
                            std::vector<float>* domains) {
  const auto& ph = m.Phase(row.Phase);
  const int u = row.IHKL;
  auto flagged = [&](const std::vector<int>& f) { return u >= 0 && u < static_cast<int>(f.size()) && f[static_cast<std::size_t>(u)] != 0; };
  float N = 0.0f;
  if (u == 0 || flagged(ph.Kvec_Mod)) N = Sf_Modulated(m, pattern, row_index(m, pattern, row), row.Phase, row.H_Eff, s2, deriv);
  row.Mag_F2 = 0.0f;
  row.Mhv = {};
  // The vectors generated as opposites (Nvk < 0) carry the moments of their partners.
  const int half = ph.Nvk / 2;
  const bool magnetic = flagged(ph.Kvec_Used) || (ph.K_Equiv_Flag == "Y" && u > half && [&] {
                          const int v = u - half;
                          return v < static_cast<int>(ph.Kvec_Used.size()) && ph.Kvec_Used[static_cast<std::size_t>(v)] != 0;
                        }());
  if (u == 0 || !magnetic || ph.MagMat < 1) return N;
  return N + fourier_part(m, pattern, row, s2, mom, set, deriv, domains);
}

// Types +-10 without a Shubnikov group: the nuclear kernel on the
// fundamentals (none for an integrated reflection the crystal structure
// does not have), the Fourier kernel on the satellites, and on the
// fundamentals too for moments of propagation vector 0 (magnetic matrices
// without vectors, or time-reversal signs).
float crystal_and_fourier(Control_File_Model& m, int pattern, Run_Model::Reflection_Row& row, float s2,
                          const Moment_Record& mom, const Run_Model::Magnetic_Domain_Set* set, std::span<float> deriv,
                          std::vector<float>* domains) {
  const int phase = row.Phase;
  const auto& ph = m.Phase(phase);
  if (row.IHKL != 0) return fourier_part(m, pattern, row, s2, mom, set, deriv, domains);
  const auto& pp = m.In_Pattern(phase, pattern);
  const bool integrated = std::abs(pp.Irf) == 4;
  float N = 0.0f;
  // A reflection kept for its magnetic part alone has no nuclear part; its
  // lambda/2 companion at 2h has one.
  const bool absent = integrated && row.ICOD < 0 && row.Component != 2;
  if (!absent && ph.Mag_Only == 0) {
    const bool single = integrated && std::abs(pp.ipow) < 2;
    N = Sf_Nuclear(m, pattern, row_index(m, pattern, row), phase, row.H_Eff, s2, !single, deriv).F2;
  }
  // Basis-vector phases count their representations in MagMat (negative: complex).
  const int sets = ph.Isy == -2 ? std::abs(ph.MagMat) : ph.MagMat;
  const bool k0 = (sets >= 1 && ph.Nvk == 0) || (ph.Mag_Below == 1 && !ph.Time_Rev.empty());
  if (!k0) {
    row.Mag_F2 = 0.0f;
    row.Mhv = {};
    return N;
  }
  return N + fourier_part(m, pattern, row, s2, mom, set, deriv, domains);
}

}  // namespace

float Sf_Phase_Dispatch(Control_File_Model& m, int pattern, Run_Model::Reflection_Row& row, float s2,
                        std::span<float> deriv, std::vector<float>* domains) {
  if (domains) domains->clear();
  const int phase = row.Phase;
  const auto& ph = m.Phase(phase);
  const Moment_Record mom = Convert_Moments(m, phase);
  const auto* set = domain_set(m, ph);
  const bool want = !deriv.empty();
  thread_local std::vector<float> d1, d2;
  auto fresh = [&](std::vector<float>& d) {
    d.assign(want ? deriv.size() : 0, 0.0f);
    return std::span<float>(d);
  };
  const Vec3& h = row.H_Eff;
  if ((std::abs(ph.Jbt) == 10 && ph.Isy == 2) || ph.Jbt == -6) {
    int contrib = row.IHKL;
    // A lambda/2 companion of intensity data carries the flags of h: 2h
    // takes the parts its own absences leave (1 magnetic, 0 nuclear, 2 both).
    if (row.Component == 2 && ph.Nvk == 0 && std::abs(m.In_Pattern(phase, pattern).Irf) == 4) {
      namespace RU = TELK_Reflections_Utilities;
      const RU::IVec3 h2{row.H[0], row.H[1], row.H[2]};
      const bool nuc = RU::Hkl_Absent_Sh(h2, ph.MSpG), mag = RU::MHkl_Absent(h2, ph.MSpG);
      contrib = nuc && !mag ? 1 : !nuc && mag ? 0 : 2;
    }
    if (!set) {
      const auto v = Sf_Crystal_Magnetic(m, pattern, phase, contrib, h, s2, mom, nullptr, deriv, &row);
      row.Mag_F2 = v.F2_Mag;
      return v.F2 + v.F2_Mag;
    }
    float M = 0.0f;
    // The nuclear part is that of the last domain's call (a twin turns the indices).
    const Domain_Op last = domain_op(*set, set->N_Dom - 1);
    std::vector<float> F(static_cast<std::size_t>(set->N_Dom), 0.0f);
    for (int j = 0; j < set->N_Dom && contrib != 0; ++j) {
      const Domain_Op d = domain_op(*set, j);
      const float pop = set->Dom_Pop[static_cast<std::size_t>(j)][0];
      const auto v = Sf_Crystal_Magnetic(m, pattern, phase, 3, h, s2, mom, &d, fresh(d1), &row);
      F[static_cast<std::size_t>(j)] = v.F2_Mag;
      M += pop * v.F2_Mag;
      add_scaled(deriv, d1, pop);
    }
    // The last population is 1 minus the others (renormalised after each cycle).
    if (contrib != 0)
      for (int j = 0; j + 1 < set->N_Dom; ++j)
        add_param(deriv, set->Dom_Pop_Num[static_cast<std::size_t>(j)][0], F[static_cast<std::size_t>(j)] - F.back());
    float N = 0.0f;
    if ((contrib == 0 || contrib == 2) && ph.Mag_Only == 0) {
      // The nuclear pass clears Mhv: the last domain's vector is kept.
      const auto mhv = row.Mhv;
      N = Sf_Crystal_Magnetic(m, pattern, phase, 0, h, s2, mom, &last, deriv, &row).F2;
      if (contrib != 0) row.Mhv = mhv;
    }
    row.Mag_F2 = M;
    if (domains && contrib != 0) *domains = F;
    return N + M;
  }
  if (std::abs(ph.Jbt) == 5) {
    const float F2 = Sf_Magnetic_Conical(m, pattern, phase, row.IHKL, row.H, h, s2, deriv);
    row.Mag_F2 = F2;
    row.Mhv = {};
    return F2;
  }
  if (std::abs(ph.Jbt) == 10) return crystal_and_fourier(m, pattern, row, s2, mom, set, deriv, domains);
  if (std::abs(ph.Jbt) == 15) return modulated_and_fourier(m, pattern, row, s2, mom, set, deriv, domains);
  return fourier_part(m, pattern, row, s2, mom, set, deriv, domains);
}

}  // namespace Structure_Kernels
