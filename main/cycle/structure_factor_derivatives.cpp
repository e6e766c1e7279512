/*
 * Computes a reflection's nuclear structure factor in two passes over the atoms. The first pass
 * stores each atom's factors and operator sums and adds them into four totals, from which the
 * amplitude, phase and squared modulus follow. The second pass needs the finished totals, because
 * the derivative of the squared modulus by any atom parameter depends on the whole structure; it
 * reuses the stored sums instead of running over the operators again. Depending on Irf, the
 * reflection row supplies extra parts or receives the result.
 */
#include "main/cycle/structure_factor_derivatives.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace Cycle_Structure_Factor {

namespace {

namespace SK = Structure_Kernels;
using Run_Model::Control_File_Model;

constexpr float two_pi = 6.2831855f;

// One atom: f, f'' and T folded into Y = f occ T and Q = f'' occ T, its
// operator sums C, S and their derivatives (x, y, z with 2 pi; the six
// betas, cross terms counted twice).
struct Atom_Terms {
  float Y = 0.0f, Q = 0.0f, f = 1.0f, fpp = 0.0f, T = 1.0f;
  float C = 0.0f, S = 0.0f;
  // Indices 0 to 2 are x, y, z; 3 to 8 are the betas 11, 22, 33, 12, 13, 23, in the order of slots
  // 13 to 18.
  std::array<float, 9> dC{}, dS{};
};

// Returns 0 when the table has no entry for the pattern or atom. A negative number makes
// operator_sums look for a form-factor object.
int species_of(const Control_File_Model& m, int pattern, int atom) {
  const auto& t = m.Scattering.Atom;
  if (pattern < 1 || static_cast<int>(t.size()) < pattern) return 0;
  const auto& p = t[static_cast<std::size_t>(pattern - 1)];
  return atom >= 1 && atom <= static_cast<int>(p.size()) ? p[static_cast<std::size_t>(atom - 1)][0] : 0;
}

// Step 1: scattering factor and isotropic factor.
void scattering(const Control_File_Model& m, int pattern, int phase, int atom, float s2, Atom_Terms& w) {
  const bool electrons = std::abs(m.In_Pattern(phase, pattern).Jtyp) == 4;
  SK::Species_Factor(m, pattern, species_of(m, pattern, atom), s2, electrons, w.f, w.fpp);
  const auto& sl = m.Atom(atom).Slots;
  w.T = std::exp(-sl.Par(4) * s2);
  // f, fpp and T are also kept apart from the products, since the occupancy derivative needs them
  // without the occupancy.
  w.Y = w.f * sl.Par(5) * w.T;
  w.Q = w.fpp * sl.Par(5) * w.T;
}

// Step 2: the sums over the atom's operators.
void operator_sums(const Control_File_Model& m, int pattern, int phase, int atom, int nsym,
                   const std::array<float, 3>& h, float s2, bool want, Atom_Terms& w) {
  const auto& ph = m.Phase(phase);
  const auto& a = m.Atom(atom);
  const auto& sl = a.Slots;
  SK::Object_Context obj;
  const bool object = species_of(m, pattern, atom) < 0 && SK::Object_Of(m, pattern, phase, atom, s2, obj);
  const float x = sl.Par(1), y = sl.Par(2), z = sl.Par(3);
  const float b11 = sl.Par(13), b22 = sl.Par(14), b33 = sl.Par(15), b12 = sl.Par(16), b13 = sl.Par(17),
              b23 = sl.Par(18);
  SK::For_Each_Atom_Operator(a, nsym, [&](int g) {
    if (g < 1 || g > static_cast<int>(ph.SpG.SymOp.size())) return;
    const auto& op = ph.SpG.SymOp[static_cast<std::size_t>(g - 1)];
    // hp is R^T h, so h.(R x + t) becomes hp.x + h.t. The same rotated indices then serve the
    // betas and the position derivatives without rotating the atom.
    std::array<float, 3> hp;
    for (int j = 0; j < 3; ++j)
      hp[j] = h[0] * static_cast<float>(op.Rot[0][j]) + h[1] * static_cast<float>(op.Rot[1][j]) +
              h[2] * static_cast<float>(op.Rot[2][j]);
    const float U = hp[0], V = hp[1], W = hp[2];
    const float b = std::exp(-(b11 * U * U + b22 * V * V + b33 * W * W + 2.0f * (b12 * U * V + b13 * U * W + b23 * V * W)));
    const float phi = two_pi * (U * x + V * y + W * z + h[0] * op.Tr[0] + h[1] * op.Tr[1] + h[2] * op.Tr[2]);
    const float c = std::cos(phi), s = std::sin(phi);
    float bc = b * c, bs = b * s;
    if (object) {
      const SK::Object_Factor of = SK::Object_At(obj, hp, false);
      const float u = static_cast<float>(of.u), v = static_cast<float>(of.w);
      // Complex product (u + iv)(c + is). The factor depends on neither position nor betas, so
      // multiplying before the derivatives are formed makes them correct as well.
      bc = b * (u * c - v * s), bs = b * (u * s + v * c);
    }
    w.C += bc, w.S += bs;
    if (!want) return;
    for (int k = 0; k < 3; ++k) {
      // The phase changes by 2 pi hp[k] per unit of coordinate k; the cosine sum therefore changes
      // with minus the sine term, the sine sum with the cosine term.
      w.dC[k] -= two_pi * hp[k] * bs;
      w.dS[k] += two_pi * hp[k] * bc;
    }
    // Derivatives of the exponent by the betas, without the minus sign. Indices (1, 2, 0) give 1,
    // 4, 0, 4, 0, 0; the doubled cross terms must match the exponential above.
    const std::array<float, 6> n{U * U, V * V, W * W, 2.0f * U * V, 2.0f * U * W, 2.0f * V * W};
    for (int j = 0; j < 6; ++j) {
      w.dC[3 + j] -= n[j] * bc;
      w.dS[3 + j] -= n[j] * bs;
    }
  });
}

// The four sums A_r, B_r, A_i, B_i.
struct Sums {
  float Ar = 0.0f, Br = 0.0f, Ai = 0.0f, Bi = 0.0f;
};

}  // namespace

SK::Nuclear_Parts Structure_Factor_With_Derivatives(Control_File_Model& m, int pattern, int row, int phase, int nsym,
                                                    int natoms, int first_atom, int deriv_mode,
                                                    const std::array<float, 3>& hkl, float s2, std::span<float> deriv) {
  const bool want = !deriv.empty() && std::abs(m.Cry) < 2;
  std::vector<Atom_Terms> work(static_cast<std::size_t>(std::max(natoms, 0)));
  Sums t;
  for (int i = 1; i <= natoms; ++i) {
    auto& w = work[static_cast<std::size_t>(i - 1)];
    const int a = first_atom + i;
    scattering(m, pattern, phase, a, s2, w);
    operator_sums(m, pattern, phase, a, nsym, hkl, s2, want, w);
    t.Ar += w.Y * w.C, t.Br += w.Y * w.S, t.Ai += w.Q * w.C, t.Bi += w.Q * w.S;
  }
  // Step 4: the stored parts, read or written.
  const auto& pp = m.In_Pattern(phase, pattern);
  // Stays null when no row is wanted or the number is out of range; the result is then computed
  // without touching the model's rows.
  Run_Model::Reflection_Row* r = nullptr;
  if (row >= 0 && pattern >= 1 && static_cast<int>(m.Reflections.size()) >= pattern) {
    auto& rows = m.Reflections[static_cast<std::size_t>(pattern - 1)].Rows;
    if (row < static_cast<int>(rows.size())) r = &rows[static_cast<std::size_t>(row)];
  }
  // With Irf 3 the stored parts are input and are not overwritten below, so repeated calls do not
  // build up on their own output.
  if (r && pp.Irf == 3) t.Ar += r->ASFA, t.Br += r->BSFA;
  SK::Nuclear_Parts out;
  out.A = t.Ar - t.Bi, out.B = t.Br + t.Ai;
  if (r && pp.Irf != 3) r->ASFA = out.A, r->BSFA = out.B;
  out.Phase = SK::Structure_Factor_Phase(out.A, out.B);
  if (r) r->FHASEN = out.Phase;
  // Step 5: the single reflection or the mean over the Friedel pair.
  const bool single = std::abs(pp.Irf) == 4 && std::abs(pp.ipow) < 2;
  // In the Friedel mean the cross terms cancel. Ar = 3 and Bi = 1 with the others 0 give 4 for one
  // reflection and 16 for its mate; the mean 10 equals 9 + 1.
  out.F2 = single ? out.A * out.A + out.B * out.B : t.Ar * t.Ar + t.Br * t.Br + t.Ai * t.Ai + t.Bi * t.Bi;
  if (!want) return out;
  // Step 6: dF2 from the changes of the four sums.
  const auto dF2 = [&](float dAr, float dBr, float dAi, float dBi) {
    return single ? 2.0f * (out.A * (dAr - dBi) + out.B * (dBr + dAi))
                  : 2.0f * (t.Ar * dAr + t.Br * dBr + t.Ai * dAi + t.Bi * dBi);
  };
  for (int i = 1; i <= natoms; ++i) {
    const auto& w = work[static_cast<std::size_t>(i - 1)];
    const auto& sl = m.Atom(first_atom + i).Slots;
    // Adds to deriv and does not clear it, so atoms sharing a parameter sum their parts and the
    // caller supplies the starting values. Slots with a number outside the span are skipped.
    const auto add = [&](int slot, float d) {
      const int k = sl.Num(slot);
      if (k >= 1 && k <= static_cast<int>(deriv.size())) deriv[static_cast<std::size_t>(k - 1)] += sl.Code(slot) * d;
    };
    const auto sums = [&](int j) { return dF2(w.Y * w.dC[j], w.Y * w.dS[j], w.Q * w.dC[j], w.Q * w.dS[j]); };
    for (int c = 0; c < 3; ++c) add(c + 1, sums(c));
    // T is exp(-B s2), so the derivative by B is the atom's own contribution times -s2.
    add(4, -s2 * dF2(w.Y * w.C, w.Y * w.S, w.Q * w.C, w.Q * w.S));
    // d/docc of Y and Q: no division by the occupancy.
    const float fT = w.f * w.T, qT = w.fpp * w.T;
    // An atom at occupancy 0 still gets its proper derivative this way and can be refined away
    // from zero.
    add(5, dF2(fT * w.C, fT * w.S, qT * w.C, qT * w.S));
    if (deriv_mode == 1)
      for (int j = 0; j < 6; ++j) add(13 + j, sums(3 + j));
  }
  return out;
}

}  // namespace Cycle_Structure_Factor
