// The intensity of a faulted stacking at one point of reciprocal space, in
// the steps that the row calculations also call one by one.
#include <cmath>
#include <ostream>

#include "lib/maths/general/lu_double.h"
#include "lib/maths/strings/fortran_io.h"
#include "tools/stacking-faults/engine/engine.h"

namespace Strafex_Engine {

using fortran_io::write_G;
using fortran_io::write_I;

namespace {
cd cis(double phi) { return {std::cos(phi), std::sin(phi)}; }

// Prints the point and the layer factors after a failed solve; layers are numbered from 1 in the
// output and from 0 in the arrays.
void point_lines(Engine& e, const std::array<cd, MAX_LAYERS>& f, int h, int k, double l) {
  auto& o = *e.out;
  o << " h = " << write_I(h, 3) << " k = " << write_I(k, 3) << " l = " << write_G(l, 12, 5) << '\n';
  for (int i = 0; i < e.n_layers; ++i)
    o << "     f(" << write_I(i + 1, 2) << ") = (" << write_G(f[i].real(), 12, 5) << "," << write_G(f[i].imag(), 12, 5)
      << ")\n";
}
}  // namespace

// No factor of 2 pi appears here, so the atom positions must already be multiplied by it. The l
// part of the phase is added later in LAYER_FORM_FACTORS, which lets one call serve a whole row of
// l values.
void ATOM_HK_PHASES(Engine& e, int h, int k) {
  for (int u = 0; u < e.n_unique_layers; ++u)
    for (int j = 0; j < e.l_atom_count[u]; ++j) {
      const auto& p = e.atoms[u][j].pos;
      e.atom_hk_phase[u][j] = h * p[0] + k * p[1];
    }
}

// Stores the part of each transition term that does not depend on l: probability, lateral phase
// and, where the uncertainty factors differ between transitions, their h-k damping.
// TRANSITION_MATRIX multiplies in the rest.
void TRANSITION_HK_TERMS(Engine& e, int h, int k) {
  const int n = e.n_layers;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (!e.trans_exists[i][j]) {
        e.trans_hk_term[i][j] = 0.0;
        continue;
      }
      const auto& R = e.R_ij[i][j];
      // Unlike the atom positions, the stacking vectors are kept as cell fractions, hence the
      // explicit two_pi.
      const cd p = cis(e.two_pi * (h * R[0] + k * R[1]));
      e.trans_hk_phase[i][j] = p;
      cd t = e.alpha_scale[i][j] * e.alpha_ij[i][j] * p;
      // With uniform factors the damping is left out here and kept once in fw_hk_uniform; applying
      // it in both places would count it twice.
      if (!(e.trans_no_fw[i][j] || e.fw_uniform))
        t *= std::exp(-(0.25 * (e.FW_11[i][j] * e.rcp_aa * h * h + e.FW_22[i][j] * e.rcp_bb * k * k) +
                        0.5 * e.FW_12[i][j] * e.rcp_sqrt_ab * h * k));
      e.trans_hk_term[i][j] = t;
    }
  if (e.fw_uniform)
    e.fw_hk_uniform = e.fw_all_zero ? 1.0
                                    : std::exp(-(0.25 * (e.fw_avg_11 * e.rcp_aa * h * h + e.fw_avg_22 * e.rcp_bb * k * k) +
                                                 0.5 * e.fw_avg_12 * e.rcp_sqrt_ab * h * k));
}

void Row_Preparation(Engine& e, int h, int k) {
  ATOM_HK_PHASES(e, h, k);
  TRANSITION_HK_TERMS(e, h, k);
}

// The h * k term has no factor 2, so rcp_ab must already hold the doubled product of the two
// reciprocal axes. With rcp_aa = rcp_bb = rcp_ab = 1 and rcp_cc = 0.25, the point (1, 1, 2) gives
// 1 + 1 + 1 + 1 = 4.
double Q2_Of(const Engine& e, int h, int k, double l) {
  return h * h * e.rcp_aa + k * k * e.rcp_bb + h * k * e.rcp_ab + l * l * e.rcp_cc;
}

// First evaluates one scattering factor per atom type, then sums the phases of the atoms by type,
// so that each factor is multiplied in once per layer and not once per atom. ATOM_HK_PHASES must
// have run for the same h and k.
void LAYER_FORM_FACTORS(Engine& e, std::array<cd, MAX_LAYERS>& f, double Q2, double l) {
  const double s2 = 0.25 * Q2;
  std::array<double, MAX_TYPES> ft{};
  for (int t = 0; t < e.n_atom_types; ++t) {
    if (e.radiation_type == NEUTRON) {
      ft[t] = e.neutron_sf[t];
      continue;
    }
    const auto& c = e.xray_sf[t];
    double v = c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) +
               c[6] * std::exp(-c[7] * s2) + c[8];
    // Turns the x-ray factor v into the electron one from the atomic number. It divides by s2, so
    // Q2 must not be zero for electrons.
    if (e.radiation_type == ELECTRON) v = (e.type_Z[t] - v) * 0.023934 / s2;
    ft[t] = v;
  }
  std::array<cd, MAX_LAYERS> uf{};
  for (int u = 0; u < e.n_unique_layers; ++u) {
    const int m = e.l_atom_count[u];
    const bool ub = e.uniform_B[u];
    std::array<cd, MAX_TYPES> acc{};
    // In a centrosymmetric layer an atom and its inverse add up to 2 cos(phi). The list is
    // therefore summed with cosines and doubled at the end, and the factor is real.
    if (e.l_symm[u] == CENTRO) {
      for (int j = 0; j < m; ++j) {
        const auto& a = e.atoms[u][j];
        const double phi = e.atom_hk_phase[u][j] + l * a.pos[2];
        double w = a.occ * std::cos(phi);
        if (!ub) w *= std::exp(-a.Biso * s2);
        acc[a.type] += w;
      }
      double sum = 0.0;
      for (int t = 0; t < e.n_atom_types; ++t) sum += acc[t].real() * ft[t];
      // With a uniform B the first atom's value stands for the whole layer and the exponential is
      // applied once to the sum. The m > 0 test keeps an empty layer from reading atom 0.
      if (ub && m > 0) sum *= std::exp(-e.atoms[u][0].Biso * s2);
      uf[u] = 2.0 * sum;
    } else {
      for (int j = 0; j < m; ++j) {
        const auto& a = e.atoms[u][j];
        const double phi = e.atom_hk_phase[u][j] + l * a.pos[2];
        cd w = a.occ * cis(phi);
        if (!ub) w *= std::exp(-a.Biso * s2);
        acc[a.type] += w;
      }
      cd sum = 0.0;
      for (int t = 0; t < e.n_atom_types; ++t) sum += acc[t] * ft[t];
      if (ub && m > 0) sum *= std::exp(-e.atoms[u][0].Biso * s2);
      uf[u] = sum;
    }
  }
  // Layers that share a structure share its factor, so the sums above run over the unique layers
  // only.
  for (int i = 0; i < e.n_layers; ++i) f[i] = uf[e.l_unique[i]];
}

// Completes the stored h-k terms with the l part of phase and damping. Needs TRANSITION_HK_TERMS
// for the same h and k. Must be called anew before each solve, since GET_S alters the matrix.
void TRANSITION_MATRIX(Engine& e, int h, int k, double l) {
  const int n = e.n_layers;
  const double L = e.two_pi * l;
  double W = 1.0;
  if (e.fw_uniform && !e.fw_all_zero)
    W = e.fw_hk_uniform *
        std::exp(-l * (0.5 * (e.fw_avg_31 * e.rcp_sqrt_ca * h + e.fw_avg_23 * e.rcp_sqrt_bc * k) + 0.25 * e.fw_avg_33 * e.rcp_cc * l));
  // Transitions mostly share a few z shifts: each phase is computed once.
  double seen_z[8];
  cd seen_phase[8];
  int n_seen = 0;
  auto phase_of = [&](double z) {
    for (int q = 0; q < n_seen; ++q)
      if (seen_z[q] == z) return seen_phase[q];
    const cd p = cis(L * z);
    // Once eight shifts are stored, further ones are simply computed each time; the result is the
    // same, only slower. The exact comparison of doubles is harmless for the same reason.
    if (n_seen < 8) {
      seen_z[n_seen] = z;
      seen_phase[n_seen++] = p;
    }
    return p;
  };
  // Likewise the l part of the uncertainty factors.
  std::array<double, 3> seen_fw[8];
  double seen_damp[8];
  int n_fw = 0;
  auto damping_of = [&](double f33, double f23, double f31) {
    // h, k and l are fixed during the call, so the three factors alone identify a damping value.
    const std::array<double, 3> key = {f33, f23, f31};
    for (int q = 0; q < n_fw; ++q)
      if (seen_fw[q] == key) return seen_damp[q];
    const double d = std::exp(-l * (0.25 * f33 * e.rcp_cc * l + 0.5 * (f23 * e.rcp_sqrt_bc * k + f31 * e.rcp_sqrt_ca * h)));
    if (n_fw < 8) {
      seen_fw[n_fw] = key;
      seen_damp[n_fw++] = d;
    }
    return d;
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (!e.trans_exists[i][j]) {
        e.trans_matrix[i][j] = 0.0;
        continue;
      }
      cd t = e.trans_hk_term[i][j] * phase_of(e.R_ij[i][j][2]);
      if (e.fw_uniform) {
        if (!e.fw_all_zero) t *= W;
      } else if (!e.trans_no_fw[i][j]) {
        t *= damping_of(e.FW_33[i][j], e.FW_23[i][j], e.FW_31[i][j]);
      }
      e.trans_matrix[i][j] = t;
    }
}

// Solves (T - 1) x = s and returns x in s. With s = -f this is x = f + T x, the wave from a layer
// and all that follow it. The diagonal of trans_matrix is left reduced by 1.
bool GET_S(Engine& e, const std::array<cd, MAX_LAYERS>& f, std::array<cd, MAX_LAYERS>& s, int h, int k, double l) {
  const int n = e.n_layers;
  auto& T = e.trans_matrix;
  for (int i = 0; i < n; ++i) T[i][i] -= 1.0;
  bool ok = true;
  // Division through the reciprocal of |d|^2.
  auto inverse = [](cd d) { return std::conj(d) * (1.0 / std::norm(d)); };
  if (n == 1) {
    s[0] = s[0] * inverse(T[0][0]);
  } else if (n == 2) {
    const cd det = T[0][0] * T[1][1] - T[0][1] * T[1][0];
    if (det == cd(0.0, 0.0)) {
      ok = false;
    } else {
      const cd b0 = s[0], b1 = s[1], r = inverse(det);
      s[0] = (T[1][1] * b0 - T[0][1] * b1) * r;
      s[1] = (T[0][0] * b1 - T[1][0] * b0) * r;
    }
  } else {
    auto& a = e.lu_work;
    // The solver gets the matrix column by column: element (i, j) goes to i + j * MAX_LAYERS, with
    // MAX_LAYERS as the leading dimension even when n is smaller.
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) a[i + j * MAX_LAYERS] = T[i][j];
    std::array<int, MAX_LAYERS> ipvt{};
    int info = 0;
    TELK_Math_General::CMPLX_LU_FACTOR(a.data(), MAX_LAYERS, n, ipvt.data(), info);
    if (info != 0) ok = false;
    else TELK_Math_General::CMPLX_LU_SOLVE(a.data(), MAX_LAYERS, n, ipvt.data(), s.data(), 0);
  }
  if (!ok) {
    *e.out << " GET_S: Solving for sequence produces a singular matrix.\n";
    point_lines(e, f, h, k, l);
  }
  return ok;
}

// Replaces a by a * b. The finished row is held in re and im until its last column is done,
// because each column still needs the old row. b must be a different matrix from a.
void MATRIX_PRODUCT(CMat& a, const CMat& b, int n) {
  // Row i of the product needs row i of the old a only.
  for (int i = 0; i < n; ++i) {
    double re[MAX_LAYERS], im[MAX_LAYERS];
    for (int j = 0; j < n; ++j) {
      double sr = 0.0, si = 0.0;
      for (int q = 0; q < n; ++q) {
        const cd x = a[i][q], y = b[q][j];
        sr += x.real() * y.real() - x.imag() * y.imag();
        si += x.real() * y.imag() + x.imag() * y.real();
      }
      re[j] = sr;
      im[j] = si;
    }
    for (int j = 0; j < n; ++j) a[i][j] = cd(re[j], im[j]);
  }
}

// Sets a to b * b and writes straight into a, so a and b must not be the same matrix.
void MATRIX_SQUARE(CMat& a, const CMat& b, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double sr = 0.0, si = 0.0;
      for (int q = 0; q < n; ++q) {
        const cd x = b[i][q], y = b[q][j];
        sr += x.real() * y.real() - x.imag() * y.imag();
        si += x.real() * y.imag() + x.imag() * y.real();
      }
      a[i][j] = cd(sr, si);
    }
}

// Binary powering with the digits set by BINPOW: pow_table[p] holds T^(2^p), and the entries whose
// digit is 1 are multiplied into m. For exponent 5 the digits are 1, 0, 1 and m becomes T * T^4.
// With pow_top = 0 the result is the identity.
bool MATRIX_POWER(Engine& e, CMat& m) {
  const int n = e.n_layers;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      e.pow_table[0][i][j] = e.trans_matrix[i][j];
      m[i][j] = i == j ? 1.0 : 0.0;
    }
  for (int p = 1; p <= e.pow_top - 1; ++p) {
    if (e.pow_digits[p - 1] == 1) MATRIX_PRODUCT(m, e.pow_table[p - 1], n);
    MATRIX_SQUARE(e.pow_table[p], e.pow_table[p - 1], n);
  }
  if (e.pow_top >= 1 && e.pow_digits[e.pow_top - 1] == 1) MATRIX_PRODUCT(m, e.pow_table[e.pow_top - 1], n);
  return true;
}

// Average wave for a crystal of N layers, found with two solves of the same matrix. The first
// gives the sum of T^m f for m = 0 to N, the second averages the partial sums over the N possible
// starting layers.
bool GET_S2(Engine& e, const std::array<cd, MAX_LAYERS>& f, std::array<cd, MAX_LAYERS>& s, int h, int k, double l) {
  const int n = e.n_layers;
  const double N = static_cast<double>(N_Layers_Of(e));
  CMat& P = e.pow_product;
  MATRIX_POWER(e, P);  // T^(N+1)
  // GET_S subtracts 1 from the diagonal of trans_matrix, so the second solve needs this copy to
  // start again from T.
  CMat& copy = e.trans_matrix_copy;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) copy[i][j] = e.trans_matrix[i][j];
  for (int i = 0; i < n; ++i) {
    cd v = -f[i];
    for (int j = 0; j < n; ++j) v += P[i][j] * f[j];
    s[i] = v;
  }
  bool ok = GET_S(e, f, s, h, k, l);
  if (ok) {
    // For N = 1 the first solve gives s = f + T f, this line makes it (T - 1) f, and the second
    // solve returns f, the wave of a single layer.
    for (int i = 0; i < n; ++i) s[i] = (s[i] - (1.0 + N) * f[i]) / N;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) e.trans_matrix[i][j] = copy[i][j];
    ok = GET_S(e, f, s, h, k, l);
  }
  if (!ok) {
    *e.out << " GET_S2:Solving for sequence produces a singular matrix.\n";
    point_lines(e, f, h, k, l);
  }
  return ok;
}

// Adds the waves of an explicit layer sequence and returns the intensity per layer. The total wave
// stays in seq_wave, where POINT picks it up for printing. Sequence entries count layers from 1,
// hence the - 1 on each index.
double INTEN2(Engine& e, const std::array<cd, MAX_LAYERS>& f, int h, int k, double l, bool& ok) {
  ok = true;
  const int n = N_Layers_Of(e);
  const auto& seq = e.layer_sequence;
  cd psi;
  if (n == 1) {
    psi = f[seq[0] - 1];
  } else if (e.seq_one_type) {
    const int j = seq[0] - 1;
    const auto& R = e.R_ij[j][j];
    const double phi = e.two_pi * (h * R[0] + k * R[1] + l * R[2]);
    const double c = phi / e.two_pi;
    // For identical layers the sum is a geometric series. When the phase is a whole number of
    // turns, its numerator and denominator both vanish, so the limit n * f is used. A c of
    // 2.000003 is 3e-6 from 2 and takes this branch.
    if (std::fabs(c - static_cast<double>(nint_half_away(c))) <= 1e-5) psi = static_cast<double>(n) * f[j];
    else psi = f[j] * (1.0 - cis(n * phi)) / (1.0 - cis(phi));
  } else {
    // The phase of every consecutive pair comes from its stacking vector,
    // whether or not the transition is listed as existing.
    const int nl = e.n_layers;
    CMat ph;
    for (int i = 0; i < nl; ++i)
      for (int j = 0; j < nl; ++j) {
        const auto& R = e.R_ij[i][j];
        ph[i][j] = cis(e.two_pi * (h * R[0] + k * R[1] + l * R[2]));
      }
    // Works from the last layer back to the first, so each step costs one multiplication. The
    // sequence 1, 2, 1 gives f1 + ph12 * (f2 + ph21 * f1).
    psi = f[seq[n - 1] - 1];
    for (int m = n - 2; m >= 0; --m) psi = f[seq[m] - 1] + ph[seq[m] - 1][seq[m + 1] - 1] * psi;
  }
  e.seq_wave = psi;
  return std::norm(psi) / n;
}

// Expects the h-k terms and the factors f for this point to be ready. Returns 0 with ok false when
// the solve fails, so the caller has to look at ok before using the value.
double INTENS(Engine& e, const std::array<cd, MAX_LAYERS>& f, int h, int k, double l, bool& ok) {
  TRANSITION_MATRIX(e, h, k, l);
  auto& s = e.layer_wave;
  if (e.infinite_stacking) {
    for (int i = 0; i < e.n_layers; ++i) s[i] = -f[i];
    ok = GET_S(e, f, s, h, k, l);
  } else {
    ok = GET_S2(e, f, s, h, k, l);
  }
  if (!ok) return 0.0;
  double x = 0.0;
  // When all layers are centrosymmetric the factors are real, and the imaginary part of s cannot
  // contribute to the product.
  if (e.all_centro) {
    for (int i = 0; i < e.n_layers; ++i)
      x += e.l_exist_prob[i] * (2.0 * f[i].real() * s[i].real() - f[i].real() * f[i].real());
  } else {
    for (int i = 0; i < e.n_layers; ++i)
      x += e.l_exist_prob[i] * (2.0 * (std::conj(f[i]) * s[i]).real() - std::norm(f[i]));
  }
  return x;
}

// Intensity at a single point from scratch. It repeats the h-k preparation on each call; code that
// walks along l in one row can prepare once and call the later steps itself.
double PNTINT(Engine& e, int h, int k, double l, bool& ok) {
  Row_Preparation(e, h, k);
  const double Q2 = Q2_Of(e, h, k, l);
  LAYER_FORM_FACTORS(e, e.layer_ff, Q2, l);
  double x;
  if (e.recursive_stacking) {
    x = INTENS(e, e.layer_ff, h, k, l, ok);
    if (!ok) {
      *e.out << " ERROR returned from INTENS in subroutine PNTINT\n";
      *e.out << " h,k,l = " << write_I(h, 3) << "," << write_I(k, 3) << "," << write_G(l, 12, 5) << '\n';
      return 0.0;
    }
  } else {
    x = INTEN2(e, e.layer_ff, h, k, l, ok);
  }
  if (e.radiation_type == X_RAY) {
    const double theta = std::asin(std::min(1.0, 0.5 * e.lambda * std::sqrt(Q2)));
    const double c = std::cos(2.0 * theta);
    x *= 0.5 * (1.0 + c * c);
  }
  return x;
}

}  // namespace Strafex_Engine
