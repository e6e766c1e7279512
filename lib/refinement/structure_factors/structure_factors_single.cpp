// Structure factor of one reflection, with the derivatives of |F|^2.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/structure_factors/structure_factors_detail.h"

namespace TELK_Structure_Factors {

using namespace detail;

namespace {

// Sums of one atom over the operators; P and Q only when derivatives are wanted.
struct Atom_Sums {
  // A and B gather t cos(phi) and t sin(phi) over the operators with no weight; finish multiplies
  // them by scattering factor, occupancy and exp(-B s^2).
  float A = 0.0f, B = 0.0f;
  // Index-weighted sums for the coordinate derivatives. PA pairs h with the sine because the
  // derivative of a cosine is minus a sine; the factors -2 pi and 2 pi are left to finish.
  std::array<float, 3> PA{}, PB{};
  // Element q here must mean the same coefficient as element q of Aniso_Code, since finish pairs
  // them by position.
  std::array<float, 6> QA{}, QB{};
};

// Adds the share of one operator to s, which must start at zero for each atom. hp is the index
// already turned by the operator, while ht comes from the unturned index and the translation:
// h.(Rx + t) = (hR).x + h.t.
void add_operator(const TELK_Atoms::Atom_Type& a, const IVec3& hp, float ht, bool centric, bool deriv,
                  Atom_Sums& s) {
  const float phi = phase_of(hp, a.Coord, ht);
  const float t = aniso_factor(a, hp);
  const float tc = t * std::cos(phi), ts = t * std::sin(phi);
  s.A += tc;
  // With a centre at the origin the sines of x and -x cancel, so B, PB and QB stay zero; the
  // doubled cosine comes in through multiplicity_factor.
  if (!centric) s.B += ts;
  if (!deriv) return;
  const std::array<float, 3> h = {static_cast<float>(hp[0]), static_cast<float>(hp[1]), static_cast<float>(hp[2])};
  const std::array<float, 6> g = beta_gradient_coefficients(h);
  for (int n = 0; n < 3; ++n) {
    s.PA[n] += h[n] * ts;
    if (!centric) s.PB[n] += h[n] * tc;
  }
  for (int q = 0; q < 6; ++q) {
    // The minus sign of the exponent is not included here; finish negates g for the anisotropic
    // terms.
    s.QA[q] += g[q] * tc;
    if (!centric) s.QB[q] += g[q] * ts;
  }
}

// Per-atom inputs of the final step: sums, f and f'' (with m), exp(-B s^2).
struct Atom_Term {
  Atom_Sums sums;
  float f = 0.0f, fpp = 0.0f, dw = 0.0f;  // dw without the occupancy
};

// Only the sign of the multiplier counts: a negative one flips the derivative.
void add_deriv(std::span<float> Deriv, int code, float mult, float d) {
  // Codes count from 1, and a code of 0 or beyond the span is skipped. Atoms that share a code add
  // up in one element: code 3 with multiplier -0.5 and d = 2 adds -2 to Deriv[2]. Deriv is not
  // cleared on this route, so the caller sets its starting values.
  if (code >= 1 && static_cast<std::size_t>(code) <= Deriv.size()) Deriv[code - 1] += mult < 0.0f ? -d : d;
}

// Steps 4 to 7: weights, the four sums, |F|^2, F and the derivatives.
void finish(char Mode, const Atom_List_Type& Atm, const std::vector<Atom_Term>& terms, float Sn, float& Sf2,
            std::span<float> Deriv, std::complex<float>* Fc) {
  // Mode P in either case gives the mean of |F(h)|^2 and |F(-h)|^2, in which the cross terms -2ad
  // and 2bc drop out. With a=3, b=1, c=0.5, d=0.2 it yields 10.29, against 2.8^2 + 1.5^2 = 10.09
  // for the single reflection.
  const bool powder = text::upper_char(Mode) == 'P';
  const std::size_t na = terms.size();
  std::vector<float> fw(na), fppw(na);
  float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
  for (std::size_t j = 0; j < na; ++j) {
    const float th = Atm.Atoms[j].Occ * terms[j].dw;
    fw[j] = terms[j].f * th;
    fppw[j] = terms[j].fpp * th;
    // a and b collect the real scattering part, c and d the f'' part. They stay apart because the
    // powder sum needs all four.
    a += fw[j] * terms[j].sums.A;
    b += fw[j] * terms[j].sums.B;
    c += fppw[j] * terms[j].sums.A;
    d += fppw[j] * terms[j].sums.B;
  }
  const float A = a - d, B = b + c;
  Sf2 = powder ? a * a + b * b + c * c + d * d : A * A + B * B;
  // F is A + iB in both modes, so in powder mode its squared modulus can differ from Sf2.
  if (Fc) *Fc = {A, B};
  if (Deriv.empty()) return;
  const float two_pi = static_cast<float>(Two_Pi);
  for (std::size_t j = 0; j < na; ++j) {
    const auto& at = Atm.Atoms[j];
    const Atom_Sums& s = terms[j].sums;
    const float w = fw[j], wp = fppw[j];
    // g(X, Y) is the derivative of |F|^2 for dA_j = X, dB_j = Y with unit weight.
    auto g = [&](float x, float y, float f1, float f2) {
      // For one atom da = f1 x, db = f1 y, dc = f2 x and dd = f2 y. The second form follows from A
      // = a - d and B = b + c, so any change to Sf2 above needs the matching change here.
      return powder ? 2.0f * (f1 * (a * x + b * y) + f2 * (c * x + d * y))
                    : 2.0f * (A * (f1 * x - f2 * y) + B * (f2 * x + f1 * y));
    };
    for (int n = 0; n < 3; ++n)
      add_deriv(Deriv, at.Coord_Code[n], at.Coord_Multiplier[n], g(-two_pi * s.PA[n], two_pi * s.PB[n], w, wp));
    // The isotropic factor is exp(-B Sn), so its derivative is the atom's own term times -Sn; Sn
    // is therefore s squared, not s.
    add_deriv(Deriv, at.Biso_Code, at.Biso_Multiplier, -Sn * g(s.A, s.B, w, wp));
    // d(fw)/dOcc is f exp(-B s^2): no division by the occupancy.
    add_deriv(Deriv, at.Occ_Code, at.Occ_Multiplier,
              g(s.A, s.B, terms[j].f * terms[j].dw, terms[j].fpp * terms[j].dw));
    // QA, QB hold the sums with the gradient coefficients.
    for (int q = 0; q < 6; ++q)
      add_deriv(Deriv, at.Aniso_Code[q], at.Aniso_Multiplier[q], -g(s.QA[q], s.QB[q], w, wp));
  }
}

using V8f = float __attribute__((vector_size(32)));
using V8i = std::int32_t __attribute__((vector_size(32)));

// cos and sin of 2 pi u for eight phases u given in turns, eight atoms at a
// time: the turn reduced to a quarter, minimax polynomials on [-pi/4, pi/4]
// (absolute error below 1e-7), the quarter turned back.  Adds t cos and
// t sin into A and B (B only when not centric).  The same operations on every
// processor: the wider vector units only make them faster.
#if defined(__x86_64__)
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
void add_phases(int n, const float* hx, const float* hy, const float* hz, const IVec3& hp, float ht, const float* t,
                bool centric, float* A, float* B) {
  // A and B are added to, not overwritten, so the caller clears them before the first operator.
  // Each array must hold n elements, and no alignment is needed because memcpy does the loading.
  const float h0 = static_cast<float>(hp[0]), h1 = static_cast<float>(hp[1]), h2 = static_cast<float>(hp[2]);
  for (int j0 = 0; j0 < n; j0 += 8) {
    const int m = std::min(8, n - j0);
    // A short last group keeps zeros in its unused lanes. With n = 11 the second pass loads 3
    // atoms, and m also limits what is written back.
    V8f x{}, y{}, z{}, w{};
    std::memcpy(&x, hx + j0, sizeof(float) * static_cast<std::size_t>(m));
    std::memcpy(&y, hy + j0, sizeof(float) * static_cast<std::size_t>(m));
    std::memcpy(&z, hz + j0, sizeof(float) * static_cast<std::size_t>(m));
    std::memcpy(&w, t + j0, sizeof(float) * static_cast<std::size_t>(m));
    const V8f s = h0 * x + h1 * y + h2 * z + ht;
    // Near 12582912 neighbouring floats are 1 apart, so adding and subtracting it rounds to the
    // nearest whole number. This needs |s| below about 4 million, round-to-nearest mode, and a
    // build that does not reorder float arithmetic, which would cancel the pair.
    const V8f u = s - ((s + 12582912.0f) - 12582912.0f);         // in [-1/2, 1/2], exactly
    // For s = 2.3, u is 0.3 and 4u = 1.2 rounds to q = 1, leaving v = 0.05 turns = 0.314. The
    // cosine is then -sin(0.314) = -0.309, which is cos(108 degrees).
    const V8f q = ((4.0f * u) + 12582912.0f) - 12582912.0f;      // the nearest quarter
    const V8f v = (u - 0.25f * q) * 6.28318530717958648f;         // in [-pi/4, pi/4]
    const V8f v2 = v * v;
    const V8f sn = v + v * v2 * (-1.6666654611e-1f + v2 * (8.3321608736e-3f + v2 * -1.9515295891e-4f));
    const V8f cs = 1.0f - 0.5f * v2 + v2 * v2 * (4.166664568298827e-2f + v2 * (-1.388731625493765e-3f + v2 * 2.443315711809948e-5f));
    // q runs from -2 to 2; the mask maps -1 to 3 and -2 to 2, so the choices below see 0 to 3.
    const V8i k = __builtin_convertvector(q, V8i) & 3;
    const V8f c = k == 0 ? cs : k == 1 ? -sn : k == 2 ? -cs : sn;
    const V8f si = k == 0 ? sn : k == 1 ? cs : k == 2 ? -sn : -cs;
    const V8f tc = w * c, ts = w * si;
    for (int i = 0; i < m; ++i) {
      A[j0 + i] += tc[i];
      if (!centric) B[j0 + i] += ts[i];
    }
  }
}

// Per-call work arrays of the structure factor without derivatives.
struct Phase_Scratch {
  // Coordinates are split by axis so that add_phases can load eight atoms with one copy per axis.
  std::vector<float> x, y, z, t, A, B;
};

// |F|^2 and F without derivatives: the sums of finish(), the phases of every
// operator taken for all atoms at once.
void reflection_without_derivatives(const Factor_Tables& tb, char Mode, char Rad, const IVec3& H, float Sn,
                                    const Atom_List_Type& Atm, const Space_Group_Type& Grp,
                                    const std::vector<float>& fsp, float& Sf2, std::complex<float>* Fc) {
  // Each thread keeps its own arrays between calls, which avoids a new allocation per reflection
  // and any sharing between threads.
  thread_local Phase_Scratch w;
  const int na = natoms_of(Atm);
  const std::size_t nu = static_cast<std::size_t>(na);
  // Old contents may remain after resize, but these four are fully rewritten before use. A and B
  // accumulate, so they are zeroed instead.
  for (auto* v : {&w.x, &w.y, &w.z, &w.t}) v->resize(nu);
  w.A.assign(nu, 0.0f);
  w.B.assign(nu, 0.0f);
  for (std::size_t j = 0; j < nu; ++j) {
    w.x[j] = Atm.Atoms[j].Coord[0];
    w.y[j] = Atm.Atoms[j].Coord[1];
    w.z[j] = Atm.Atoms[j].Coord[2];
  }
  const int no = summed_ops(Grp);
  const bool centric = Grp.Centred == 2;
  for (int k = 0; k < no; ++k) {
    const IVec3 hp = TELK_Reflections_Utilities::Hr_I(H, Grp.SymOp[k]);
    // The anisotropic factor depends on the turned index, so t is recomputed for each operator
    // before the phases are added.
    for (std::size_t j = 0; j < nu; ++j) w.t[j] = aniso_factor(Atm.Atoms[j], hp);
    add_phases(na, w.x.data(), w.y.data(), w.z.data(), hp, h_dot_t(H, Grp.SymOp[k].Tr), w.t.data(), centric,
               w.A.data(), w.B.data());
  }
  const float m = multiplicity_factor(Grp);
  float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
  for (std::size_t j = 0; j < nu; ++j) {
    const auto& at = Atm.Atoms[j];
    // These choices repeat those of reflection_factor, and the sums below repeat finish; both
    // paths must change together. Atom_Species counts from 1, hence the -1.
    const float f = Rad == 'N'   ? tb.AFP[j] * m
                    : Rad == 'X' ? (fsp[tb.Atom_Species[j] - 1] + tb.AFP[j]) * m
                                 : fsp[tb.Atom_Species[j] - 1] * m;
    const float th = at.Occ * std::exp(-at.Biso * Sn);
    const float fw = f * th, fppw = tb.AFPP[j] * m * th;
    a += fw * w.A[j];
    b += fw * w.B[j];
    c += fppw * w.A[j];
    d += fppw * w.B[j];
  }
  const float A = a - d, B = b + c;
  Sf2 = text::upper_char(Mode) == 'P' ? a * a + b * b + c * c + d * d : A * A + B * B;
  if (Fc) *Fc = {A, B};
}

// Expects AFP and AFPP as Set_Scattering_Factors leaves them, without the multiplicity, because m
// is applied here. Tables made by Create_Reflection_Tables already carry it.
void reflection_factor(const Factor_Tables& tb, char Mode, char Rad, const IVec3& H, float Sn,
                       const Atom_List_Type& Atm, const Space_Group_Type& Grp, float& Sf2, std::span<float> Deriv,
                       std::complex<float>* Fc) {
  // Cleared first, so a rejected call returns zeros; Deriv is left as it was.
  Sf2 = 0.0f;
  if (Fc) *Fc = {0.0f, 0.0f};
  const int na = natoms_of(Atm);
  const bool form = Rad == 'X' || Rad == 'E';
  if (Rad != 'N' && !form) {
    set_error(std::string("Calc_Reflection_StrFactor: unknown radiation letter ") + Rad);
    return;
  }
  // Species numbers are tested here because they index fsp unchecked later. Neutrons need only one
  // length per atom, so their species table is not examined.
  if (tb.AFP.size() != static_cast<std::size_t>(na) || tb.AFPP.size() != tb.AFP.size() ||
      (form && (tb.Atom_Species.size() != tb.AFP.size() ||
                std::any_of(tb.Atom_Species.begin(), tb.Atom_Species.end(),
                            [&tb](int p) { return p < 1 || p > tb.Nspecies; })))) {
    set_error("Calc_Reflection_StrFactor: the scattering factors were not set for this atom list");
    return;
  }
  const float m = multiplicity_factor(Grp);
  // Form factors depend on species and Sn alone, so they are worked out once per species and
  // shared by its atoms.
  std::vector<float> fsp(form ? tb.Nspecies : 0);
  for (int p = 0; p < static_cast<int>(fsp.size()); ++p)
    fsp[p] = Rad == 'X' ? form_at(tb.Species_A[p], tb.Species_B[p], tb.Species_C[p], Sn)
                        : electron_factor(tb.Species_Z[p], tb.Species_A[p], tb.Species_B[p], tb.Species_C[p], Sn);
  // This path uses the polynomial phases of add_phases, the one below the library cosine and sine,
  // so their results can differ in the last digits.
  if (Deriv.empty()) return reflection_without_derivatives(tb, Mode, Rad, H, Sn, Atm, Grp, fsp, Sf2, Fc);
  const int no = summed_ops(Grp);
  const bool centric = Grp.Centred == 2, deriv = !Deriv.empty();
  std::vector<Atom_Term> terms(na);
  for (int j = 0; j < na; ++j) {
    const auto& at = Atm.Atoms[j];
    Atom_Term& t = terms[j];
    for (int k = 0; k < no; ++k)
      add_operator(at, TELK_Reflections_Utilities::Hr_I(H, Grp.SymOp[k]), h_dot_t(H, Grp.SymOp[k].Tr), centric,
                   deriv, t.sums);
    if (Rad == 'N')
      t.f = tb.AFP[j] * m;
    else if (Rad == 'X')
      t.f = (fsp[tb.Atom_Species[j] - 1] + tb.AFP[j]) * m;
    else
      t.f = fsp[tb.Atom_Species[j] - 1] * m;
    t.fpp = tb.AFPP[j] * m;
    t.dw = std::exp(-at.Biso * Sn);
  }
  finish(Mode, Atm, terms, Sn, Sf2, Deriv, Fc);
}

// Reads the list tables, so Occ_DW must have been filled after Init_Structure_Factors, which
// leaves it at zero; Init_Tables_And_Thermal does both. Sn must belong to reflection I.
void listed_factor(const Factor_Tables& tb, char Mode, char Rad, int I, float Sn, const Atom_List_Type& Atm,
                   const Space_Group_Type& Grp, float& Sf2, std::span<float> Deriv, std::complex<float>* Fc) {
  Sf2 = 0.0f;
  if (Fc) *Fc = {0.0f, 0.0f};
  const int na = natoms_of(Atm), no = summed_ops(Grp);
  if (!list_state.built || list_state.natoms != na || list_state.nops != no || I < 1 || I > list_state.nref) {
    set_error("Calc_Listed_StrFactor: reflection " + std::to_string(I) +
              " or the lists do not match the initialised tables");
    return;
  }
  const int i = I - 1;
  const bool centric = Grp.Centred == 2, deriv = !Deriv.empty();
  std::vector<Atom_Term> terms(na);
  const std::size_t base_ops = static_cast<std::size_t>(no) * i, base = static_cast<std::size_t>(na) * i;
  for (int j = 0; j < na; ++j) {
    const auto& at = Atm.Atoms[j];
    Atom_Term& t = terms[j];
    for (int k = 0; k < no; ++k) add_operator(at, tb.HR[base_ops + k], tb.HTR[base_ops + k], centric, deriv, t.sums);
    // No m here: Create_Reflection_Tables has already multiplied it in. Any letter but N reads
    // AF0, so Rad must agree with the radiation the tables were built for.
    t.f = Rad == 'N' ? tb.AFP[j] : tb.AF0[base + j];
    t.fpp = tb.AFPP[j];
    // Occ_DW over Occ, taken directly so that a zero occupancy has its derivative.
    t.dw = std::exp(-at.Biso * Sn);
    // finish multiplies by Occ again, which restores the table's weight: Occ 0.5 with an entry of
    // 0.4 gives dw = 0.8 and 0.5 * 0.8 = 0.4.
    if (at.Occ != 0.0f) t.dw = tb.Occ_DW[base + j] / at.Occ;
  }
  finish(Mode, Atm, terms, Sn, Sf2, Deriv, Fc);
}

}  // namespace

// Set_Scattering_Factors has to run first for the same atoms. SF_Error is set on failure but not
// cleared on entry, so an earlier error stays visible.
void Calc_Reflection_StrFactor(char Mode, char Rad, const IVec3& H, float Sn, const Atom_List_Type& Atm,
                               const Space_Group_Type& Grp, float& Sf2, std::span<float> Deriv,
                               std::complex<float>* Fc) {
  reflection_factor(module_tables(), Mode, Rad, H, Sn, Atm, Grp, Sf2, Deriv, Fc);
}

void Calc_Listed_StrFactor(char Mode, char Rad, int I, float Sn, const Atom_List_Type& Atm,
                           const Space_Group_Type& Grp, float& Sf2, std::span<float> Deriv,
                           std::complex<float>* Fc) {
  listed_factor(module_tables(), Mode, Rad, I, Sn, Atm, Grp, Sf2, Deriv, Fc);
}

// Works from the species record alone and leaves the work tables untouched. H is real, so indices
// need not be whole numbers, and one pass over the operators serves all three radiations.
void Calc_Species_StrFactors(const std::array<float, 3>& H, float Sn, const Atom_List_Type& Atm,
                             const Space_Group_Type& Grp, const Species_Factors_Type& Scf,
                             std::complex<float>& FN, std::complex<float>& FX, std::complex<float>& FE) {
  FN = FX = FE = {0.0f, 0.0f};
  const int na = natoms_of(Atm), no = summed_ops(Grp);
  const bool centric = Grp.Centred == 2;
  const int nsp = std::min<int>(Scf.Species_Count, static_cast<int>(Scf.Xray_Coef.size()));
  // All atoms are checked before any is summed, so a failure returns three zeros and not a partial
  // sum.
  for (int j = 0; j < na; ++j)
    if (Atm.Atoms[j].Aux_Index[0] < 1 || Atm.Atoms[j].Aux_Index[0] > nsp) {
      set_error("Calc_Species_StrFactors: atom " + std::to_string(j + 1) + " has no species in the record");
      return;
    }
  for (int j = 0; j < na; ++j) {
    const auto& at = Atm.Atoms[j];
    float C = 0.0f, S = 0.0f;
    for (int k = 0; k < no; ++k) {
      const auto hp = TELK_Reflections_Utilities::Hr_R(H, Grp.SymOp[k]);
      const auto& t = Grp.SymOp[k].Tr;
      const float sum = hp[0] * at.Coord[0] + hp[1] * at.Coord[1] + hp[2] * at.Coord[2] + H[0] * t[0] +
                        H[1] * t[1] + H[2] * t[2];
      const float phi = turns_to_phase(sum);
      float tf = 1.0f;
      if (is_aniso(at)) {
        const auto& b = at.Aniso;
        // The six terms run 11, 22, 33, 12, 13, 23; the 2 accounts for each mixed term occurring
        // twice in the symmetric form.
        tf = std::exp(-(b[0] * hp[0] * hp[0] + b[1] * hp[1] * hp[1] + b[2] * hp[2] * hp[2] +
                        2.0f * (b[3] * hp[0] * hp[1] + b[4] * hp[0] * hp[2] + b[5] * hp[1] * hp[2])));
      }
      C += tf * std::cos(phi);
      // The factor 2 of a centre at the origin is in m: its sine sums cancel.
      if (!centric) S += tf * std::sin(phi);
    }
    const int p = at.Aux_Index[0] - 1;
    const float th = at.Occ * std::exp(-at.Biso * Sn);
    const auto& xc = Scf.Xray_Coef[p];
    const float fx = form_at(xc.a, xc.b, xc.c, Sn);
    const float br = Scf.Br[p], bi = Scf.Bi[p], fr = fx + Scf.Dfp[p], fi = Scf.Dfpp[p];
    // This is (br + i bi)(C + i S) written out: br=2, bi=1, C=3, S=1 gives 5 + 5i. The X-ray line
    // has the same form with fr and fi.
    FN += th * std::complex<float>(br * C - bi * S, bi * C + br * S);
    FX += th * std::complex<float>(fr * C - fi * S, fr * S + fi * C);
    // Only the difference Z - f is summed, without dividing by s^2, so the value stays finite at
    // Sn = 0.
    FE += th * (static_cast<float>(xc.Z) - fx) * std::complex<float>(C, S);
  }
  const float m = multiplicity_factor(Grp);
  FN *= m;
  FX *= m;
  FE *= m;
}

}  // namespace TELK_Structure_Factors
