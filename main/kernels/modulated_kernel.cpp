#include "main/kernels/modulated_kernel.h"
#include "main/kernels/modulated_kernel_steps.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib/crystal/cryst_types/beta_gradient.h"
#include "lib/maths/general/math_general.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/kernels/nuclear_kernel.h"

namespace Structure_Kernels {

namespace {

constexpr float two_pi = 6.2831855f;
using Vec3 = Run_Model::Vec3;
using Mat = std::array<std::array<float, 3>, 3>;

Mat rotation(int code) {
  Mat r{};
  if (code == 0 || std::abs(code) > 36) return Mat{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const auto& R = TELK_Crystallographic_Symmetry::Rot_Ref_Table[static_cast<std::size_t>(std::abs(code) - 1)];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = (code < 0 ? -1.0f : 1.0f) * static_cast<float>(R[i][j]);
  return r;
}

// Row vector times matrix.
Vec3 row_times(const Vec3& h, const Mat& R) {
  Vec3 o{};
  for (int b = 0; b < 3; ++b) o[b] = h[0] * R[0][b] + h[1] * R[1][b] + h[2] * R[2][b];
  return o;
}

float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The structural vectors of the phase that enter the commensurate cell.
int structural_count(const Run_Model::Phase_Record& ph) {
  const int n = ph.K_Equiv_Flag == "Y" ? ph.Nvk / 2 : ph.Nvk;
  return std::min<int>(n, static_cast<int>(ph.Kvec.size()));
}

bool magnetic_vector(const Run_Model::Phase_Record& ph, int u) {
  return u >= 0 && u < static_cast<int>(ph.Kvec_Used.size()) && ph.Kvec_Used[static_cast<std::size_t>(u)] != 0;
}

}  // namespace

int Modulation_Denominator(float x) {
  if (TELK_Math_General::ZbelongN(x)) return 1;
  const float a = std::fabs(x);
  for (int num = 1; num <= 500; ++num)
    for (int den = 2; den <= 1000; ++den)
      if (std::fabs(static_cast<float>(num) / static_cast<float>(den) - a) < 0.001f) return den;
  return 1;
}

std::array<int, 3> Modulation_Cell_Size(const Run_Model::Phase_Record& ph) {
  std::array<int, 3> N{1, 1, 1};
  const int n = structural_count(ph);
  for (int u = 1; u <= n; ++u) {
    if (magnetic_vector(ph, u)) continue;
    const auto& k = ph.Kvec[static_cast<std::size_t>(u - 1)];
    for (int i = 0; i < 3; ++i) N[static_cast<std::size_t>(i)] = TELK_Math_General::Ppcm(N[static_cast<std::size_t>(i)], Modulation_Denominator(k[i]));
  }
  for (auto& v : N) v = std::max(v, 1);
  return N;
}

namespace detail {

void Modulation_Waves(const Run_Model::Phase_Record& ph, const Run_Model::Atom_Record& a, int nsets,
                      std::vector<Modulation_Wave>& waves) {
  const auto& sl = a.Slots;
  const int nvec = static_cast<int>(ph.Kvec.size());
  waves.clear();
  for (int w = 1; w <= std::min(a.N_Dep_Lines, 6); ++w) {
    const int set = a.Wave_Dep[static_cast<std::size_t>(w - 1)], u = a.Wave_Vek[static_cast<std::size_t>(w - 1)];
    if (set < 1 || set > nsets || u < 1 || u > nvec) continue;
    Modulation_Wave v;
    v.set = set - 1, v.slot = 7 * w + 12;
    v.k = ph.Kvec[static_cast<std::size_t>(u - 1)];
    v.R = {sl.Par(v.slot), sl.Par(v.slot + 1), sl.Par(v.slot + 2)};
    v.I = {sl.Par(v.slot + 3), sl.Par(v.slot + 4), sl.Par(v.slot + 5)};
    v.ph = sl.Par(v.slot + 6);
    v.ksum = v.k[0] + v.k[1] + v.k[2];
    waves.push_back(v);
  }
}

}  // namespace detail

namespace {

using detail::Modulation_Wave;

// One operator acting on the reflection: h R, h.t and, per set of
// displacement matrices, h D and the set's phase.
struct Mod_Op {
  Vec3 hk{};
  float ht = 0.0f;
  std::array<Vec3, Run_Model::NMAGM> G{};
  std::array<float, Run_Model::NMAGM> Ph{};
};

// Per atom: the sums A_j, B_j (over operators and cells, per basic cell)
// and their derivatives by slot (phase-type slots and betas).
struct Mod_Atom_Sum {
  float A = 0.0f, B = 0.0f, g = 0.0f, gpp = 0.0f, g1 = 0.0f, gpp1 = 0.0f;
  bool Object = false;
  std::array<float, Run_Model::NAT_P + 1> dA{}, dB{};
};

// What the steps of one reflection share.
struct Mod_Frame {
  Vec3 h{}, len{};
  std::array<int, 3> NC{};
  float w_op = 0.0f;
  bool centric = false, want = false;
};

std::vector<Mod_Op> modulated_operators(const Run_Model::Phase_Record& ph, const Vec3& h, int nops, int nsets) {
  std::vector<Mod_Op> ops(static_cast<std::size_t>(std::max(nops, 0)));
  for (int k = 0; k < nops; ++k) {
    auto& o = ops[static_cast<std::size_t>(k)];
    const int idx = ph.Op_Rot[static_cast<std::size_t>(k)];
    o.hk = k == 0 ? h : row_times(h, rotation(idx));
    o.ht = k == 0 ? 0.0f : dot(h, ph.Op_Tr[static_cast<std::size_t>(k)]);
    for (int s = 0; s < nsets; ++s) {
      const bool have = static_cast<std::size_t>(k) < ph.Op_Matrices.size();
      const int code = have ? ph.Op_Matrices[static_cast<std::size_t>(k)].Dep_Rot[static_cast<std::size_t>(s)] : 1;
      o.G[static_cast<std::size_t>(s)] = k == 0 ? h : row_times(h, rotation(code));
      o.Ph[static_cast<std::size_t>(s)] = have ? ph.Op_Matrices[static_cast<std::size_t>(k)].Dep_Phase[static_cast<std::size_t>(s)] : 0.0f;
    }
  }
  return ops;
}

// Phase of wave v in cell L for image `part` (1: the centric partner).
[[gnu::always_inline]] static inline float wave_phase(const Modulation_Wave& v, const Mod_Op& o, const Vec3& L, int part) {
  return two_pi * (dot(v.k, L) + v.ph + o.Ph[static_cast<std::size_t>(v.set)] - (part ? v.ksum : 0.0f));
}

// Derivatives of one image's term (c, s) of phase psi: dA = -s dpsi,
// dB = c dpsi for the phase-type slots, then the betas.
[[gnu::always_inline]] static inline void add_image_derivatives(const Mod_Frame& f, const Mod_Op& o,
                                                                const std::vector<Modulation_Wave>& waves, const Vec3& L,
                                                                int part, float sgn, float c, float s,
                                                                const std::array<float, 6>& nb, Mod_Atom_Sum& S) {
  const Vec3& u = o.hk;
  const Vec3& len = f.len;
  auto phase_type = [&](int slot, float dpsi) { S.dA[static_cast<std::size_t>(slot)] -= s * dpsi, S.dB[static_cast<std::size_t>(slot)] += c * dpsi; };
  for (int i = 0; i < 3; ++i) phase_type(1 + i, sgn * two_pi * u[i]);
  for (const auto& v : waves) {
    const Vec3& G = o.G[static_cast<std::size_t>(v.set)];
    const float beta = wave_phase(v, o, L, part);
    const float cb = std::cos(beta), sb = std::sin(beta);
    float dph = 0.0f;
    for (int i = 0; i < 3; ++i) {
      const float gi = two_pi * G[i] / len[i];
      phase_type(v.slot + i, gi * cb);
      phase_type(v.slot + 3 + i, gi * sb);
      dph += gi * (-v.R[i] * sb + v.I[i] * cb) * two_pi;
    }
    phase_type(v.slot + 6, dph);
  }
  for (int i = 0; i < 6; ++i) {
    S.dA[static_cast<std::size_t>(13 + i)] -= nb[static_cast<std::size_t>(i)] * c;
    S.dB[static_cast<std::size_t>(13 + i)] -= nb[static_cast<std::size_t>(i)] * s;
  }
}

// Operator o's share of atom S at r: the images in every basic cell of the
// commensurate cell (and their centric partners), with their derivatives.
static inline void add_operator_images(const Mod_Frame& f, const Mod_Op& o, const std::vector<Modulation_Wave>& waves,
                                       const Vec3& r, const std::array<float, 6>& b, bool object, const Object_Context& obj,
                                       Mod_Atom_Sum& S) {
  const Vec3& h = f.h;
  const Vec3& len = f.len;
  const bool want = f.want;
  const Vec3& u = o.hk;
  const std::array<float, 6> nb = TELK_Crystal_Metrics::beta_gradient_coefficients(u);
  float q = 0.0f;
  for (int i = 0; i < 6; ++i) q += nb[static_cast<std::size_t>(i)] * b[static_cast<std::size_t>(i)];
  const float e = std::exp(-q) * f.w_op;
  const float phik = two_pi * (dot(u, r) + o.ht);
  Object_Factor of;
  if (object) of = Object_At(obj, u, want);
  const float ou = static_cast<float>(of.u), ow = static_cast<float>(of.w);
  float Ak = 0.0f, Bk = 0.0f, Ak0 = 0.0f, Bk0 = 0.0f;
  for (int L1 = 0; L1 < f.NC[0]; ++L1)
    for (int L2 = 0; L2 < f.NC[1]; ++L2)
      for (int L3 = 0; L3 < f.NC[2]; ++L3) {
        const Vec3 L{float(L1), float(L2), float(L3)};
        const float hl = two_pi * dot(h, L);
        // One image: sign +1 the operator's atom, -1 its centric partner.
        for (int part = 0; part < (f.centric ? 2 : 1); ++part) {
          const float sgn = part == 0 ? 1.0f : -1.0f;
          float delta = 0.0f;
          for (const auto& v : waves) {
            const Vec3& G = o.G[static_cast<std::size_t>(v.set)];
            const float beta = wave_phase(v, o, L, part);
            const float cb = std::cos(beta), sb = std::sin(beta);
            for (int i = 0; i < 3; ++i) delta += two_pi * G[i] * (v.R[i] * cb + v.I[i] * sb) / len[i];
          }
          const float psi = hl + sgn * phik + delta;
          const float c0 = e * std::cos(psi), s0 = e * std::sin(psi);
          const float c = object ? ou * c0 - ow * s0 : c0, s = object ? ou * s0 + ow * c0 : s0;
          Ak += c, Bk += s, Ak0 += c0, Bk0 += s0;
          if (want) add_image_derivatives(f, o, waves, L, part, sgn, c, s, nb, S);
        }
      }
  S.A += Ak, S.B += Bk;
  if (object && want)
    for (int q2 = 0; q2 < N_Object_Slots; ++q2) {
      const auto i = static_cast<std::size_t>(18 + q2);
      const float du = static_cast<float>(of.dU[i]), dw = static_cast<float>(of.dW[i]);
      S.dA[i + 1] += du * Ak0 - dw * Bk0;
      S.dB[i + 1] += du * Bk0 + dw * Ak0;
    }
}

// Atom j's scattering weights and its sums over the operators.
void modulated_atom(Control_File_Model& m, int pattern, int phase, float s2, const Mod_Frame& f,
                    const std::vector<Mod_Op>& ops, int nsets, int j, Mod_Atom_Sum& S) {
  const auto& ph = m.Phase(phase);
  const auto& pp = m.In_Pattern(phase, pattern);
  const bool electrons = std::abs(pp.Jtyp) == 4;
  const int off = m.Atom_Offset(phase);
  const auto* species = static_cast<int>(m.Scattering.Atom.size()) >= pattern ? &m.Scattering.Atom[static_cast<std::size_t>(pattern - 1)] : nullptr;
  const auto& a = m.Atom(off + j);
  const auto& sl = a.Slots;
  float fn = 1.0f, fpp = 0.0f;
  const int M = species && off + j <= static_cast<int>(species->size()) ? (*species)[static_cast<std::size_t>(off + j - 1)][0] : 0;
  if (M > 0) Species_Factor(m, pattern, M, s2, electrons, fn, fpp);
  // A form-factor object: a unit scatterer times u + i w of each operator.
  Object_Context obj;
  const bool object = M < 0 && Object_Of(m, pattern, phase, off + j, s2, obj);
  const float T0 = std::exp(-sl.Par(4) * s2);
  S.g1 = T0 * fn, S.gpp1 = T0 * fpp;
  S.g = S.g1 * sl.Par(5), S.gpp = S.gpp1 * sl.Par(5);
  const Vec3 r{sl.Par(1), sl.Par(2), sl.Par(3)};
  const std::array<float, 6> b{sl.Par(13), sl.Par(14), sl.Par(15), sl.Par(16), sl.Par(17), sl.Par(18)};
  // The atom's waves that move it: set, vector, amplitudes.
  std::vector<Modulation_Wave> waves;
  detail::Modulation_Waves(ph, a, nsets, waves);
  for (const auto& o : ops) add_operator_images(f, o, waves, r, b, object, obj, S);
  S.Object = object;
}

// The sums' derivatives with respect to every refined slot of the atoms:
// dI from changes of A', B', A'', B'' (weights and sums), times n^2.
void modulated_derivatives(const Control_File_Model& m, int phase, float s2, const std::vector<Mod_Atom_Sum>& sums,
                           bool full, float A, float B, float A1, float B1, float A2, float B2, float n2,
                           std::span<float> deriv) {
  const auto& ph = m.Phase(phase);
  const int off = m.Atom_Offset(phase);
  auto dI = [&](float dA1, float dB1, float dA2, float dB2) {
    if (full) return 2.0f * (A * (dA1 - dB2) + B * (dB1 + dA2));
    return 2.0f * (A1 * dA1 + B1 * dB1 + A2 * dA2 + B2 * dB2);
  };
  for (int j = 1; j <= ph.Nat; ++j) {
    const auto& a = m.Atom(off + j);
    const auto& S = sums[static_cast<std::size_t>(j - 1)];
    auto add = [&](int slot, float v) {
      const int n = a.Slots.Num(slot);
      if (n >= 1 && n <= static_cast<int>(deriv.size())) deriv[static_cast<std::size_t>(n - 1)] += a.Slots.Code(slot) * n2 * v;
    };
    auto sums_of = [&](int slot) {
      const float dA = S.dA[static_cast<std::size_t>(slot)], dB = S.dB[static_cast<std::size_t>(slot)];
      return dI(S.g * dA, S.g * dB, S.gpp * dA, S.gpp * dB);
    };
    for (int slot = 1; slot <= 3; ++slot) add(slot, sums_of(slot));
    for (int slot = 13; slot <= 18; ++slot) add(slot, sums_of(slot));
    for (int w = 1; w <= std::min(a.N_Dep_Lines, 6); ++w)
      for (int q = 0; q < 7; ++q) add(7 * w + 12 + q, sums_of(7 * w + 12 + q));
    if (S.Object)
      for (int slot = 19; slot < 19 + N_Object_Slots; ++slot) add(slot, sums_of(slot));
    const float db = -s2;
    add(4, dI(db * S.g * S.A, db * S.g * S.B, db * S.gpp * S.A, db * S.gpp * S.B));
    add(5, dI(S.g1 * S.A, S.g1 * S.B, S.gpp1 * S.A, S.gpp1 * S.B));
  }
}

}  // namespace

float Sf_Modulated(Control_File_Model& m, int pattern, int row, int phase, const std::array<float, 3>& h, float s2,
                   std::span<float> deriv) {
  const auto& ph = m.Phase(phase);
  const auto& pp = m.In_Pattern(phase, pattern);
  Mod_Frame f;
  f.h = h;
  f.centric = ph.Cen == 2;
  f.want = !deriv.empty() && std::abs(m.Cry) < 2 && ph.Phase_Atoms_Refined;
  f.len = ph.Cell_Rec.Cell_Len;
  f.NC = Modulation_Cell_Size(ph);
  const float inv_n = 1.0f / static_cast<float>(f.NC[0] * f.NC[1] * f.NC[2]);
  f.w_op = f.centric ? 0.5f * inv_n : inv_n;
  const int nops = std::min<int>({ph.Nsym, static_cast<int>(ph.Op_Rot.size()), static_cast<int>(ph.Op_Tr.size())});
  const int nsets = std::clamp(ph.DepMat, 0, Run_Model::NMAGM);
  const std::vector<Mod_Op> ops = modulated_operators(ph, h, nops, nsets);
  std::vector<Mod_Atom_Sum> sums(static_cast<std::size_t>(std::max(ph.Nat, 0)));
  for (int j = 1; j <= ph.Nat; ++j) modulated_atom(m, pattern, phase, s2, f, ops, nsets, j, sums[static_cast<std::size_t>(j - 1)]);
  float A1 = 0.0f, B1 = 0.0f, A2 = 0.0f, B2 = 0.0f;  // A', B', A'', B''
  for (const auto& S : sums) A1 += S.g * S.A, B1 += S.g * S.B, A2 += S.gpp * S.A, B2 += S.gpp * S.B;
  const float nl = ph.Fac_SF > 0.0f ? ph.Fac_SF : 1.0f;
  const float n2 = nl * nl;
  Run_Model::Reflection_Row* rec = nullptr;
  if (row >= 0 && pattern >= 1 && pattern <= static_cast<int>(m.Reflections.size())) {
    auto& rows = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows;
    if (static_cast<std::size_t>(row) < rows.size()) rec = &rows[static_cast<std::size_t>(row)];
  }
  if (rec && (pp.Irf == 3 || pp.Irf == -4)) {
    A1 += rec->ASFA / nl, B1 += rec->BSFA / nl;
  } else if (rec) {
    rec->ASFA = nl * (A1 - B2), rec->BSFA = nl * (B1 + A2);
  }
  const bool full = std::abs(pp.Irf) == 4 && std::abs(pp.ipow) < 2;
  const float A = A1 - B2, B = B1 + A2;
  if (rec && m.Pattern(pattern).Fou != 0) rec->FHASEN = Structure_Factor_Phase(A, B);
  const float I = full ? A * A + B * B : A1 * A1 + B1 * B1 + A2 * A2 + B2 * B2;
  if (!f.want) return n2 * I;
  modulated_derivatives(m, phase, s2, sums, full, A, B, A1, B1, A2, B2, n2, deriv);
  return n2 * I;
}

}  // namespace Structure_Kernels
