#include "lib/maths/profiles/powderprofiles_finger.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "lib/maths/profiles/gauss_legendre_tables.h"

namespace TELK_PowderProfiles_Finger {

bool Prof_Val_Initialised = false;

namespace {

constexpr float c_gauss_norm = 0.93943727f;   // 2 sqrt(ln2/pi)
constexpr float c_gauss_arg = 1.6651093f;     // 2 sqrt(ln2)
constexpr float c_gauss_der = 5.545178f;      // 8 ln2
constexpr float c_two_over_pi = 0.63661975f;  // 2/pi
constexpr float c_sixteen_pi = 5.092958f;     // 16/pi
constexpr float c_to_deg = 57.29578f;
constexpr float c_to_rad = 0.017453292f;
constexpr float c_half_pi = 1.5707964f;
constexpr float c_pi = 3.1415927f;
constexpr double d_to_rad = 0.017453292519943295;
constexpr double d_pi = 3.141592653589793;

constexpr int n_orders = 14;
constexpr int orders[n_orders] = {6, 10, 20, 40, 60, 80, 100, 150, 200, 300, 400, 600, 800, 1000};
constexpr int offsets[n_orders] = {0, 3, 8, 18, 38, 68, 108, 158, 233, 333, 483, 683, 983, 1383};
constexpr int max_angles = 1000;

// Geometry of the last (2theta0, A1, A2) key, with the per-angle quantities
// that do not depend on the point: the angle, the quadrature weight times the
// axial-divergence weight, and the factors of the two asymmetry sums (the
// angle's share goes to both sums, or twice to the smaller half-height's).
struct Geometry {
  bool valid = false;
  float key_tth0 = 0.0f, key_a1 = 0.0f, key_a2 = 0.0f;
  bool key_sum_diff = false;
  float S = 0.0f, D = 0.0f, apb = 0.0f;
  float cos0 = 0.0f;
  float psi_min = 0.0f, psi_infl = 0.0f;  // degrees
  float cos_e = 0.0f;
  float N = 0.0f, NS = 0.0f, ND = 0.0f;
  int n = 0, n_half = 0, offset = 0;
  float csum = 1.0f;  // sum of the weights (1 when negligible)
  float delta[max_angles];
  float ofs[max_angles];  // tth0 - delta, formed in double
  float wt[max_angles];
  float qs[max_angles];
  float qd[max_angles];
};

// One per thread, so that profile passes may run on several threads.
thread_local Geometry geo;

inline double ext_log(double psi) {
  // E(psi) = ln|1 + sin psi| - ln|sin psi - 1|
  const double s = std::sin(psi);
  return std::log(std::abs(1.0 + s)) - std::log(std::abs(s - 1.0));
}

// The order grows with the length of the range, on either side of 2theta0
// (above 90 degrees the minimum angle lies above the peak).
void set_order(Geometry& g) {
  const int K = static_cast<int>(std::abs(g.key_tth0 - g.psi_min) * 1000.0f);
  int i = 0;
  while (K > orders[i] && i < n_orders - 1) ++i;
  g.n = orders[i];
  g.n_half = g.n / 2;
  g.offset = offsets[i];
}

// Fills the cache for the key; sum_diff selects the S + D, D - S reading.
void fill_geometry(float tth0, float a1, float a2, bool sum_diff) {
  Geometry& g = geo;
  g.valid = true;
  g.key_tth0 = tth0;
  g.key_a1 = a1;
  g.key_a2 = a2;
  g.key_sum_diff = sum_diff;

  const float t0 = static_cast<float>(static_cast<double>(tth0) * d_to_rad);
  const float c = std::cos(t0);
  g.cos0 = c;
  if (sum_diff) {
    g.S = (a1 - a2) / 2.0f;
    g.D = (a1 + a2) / 2.0f;
  } else {
    g.S = a1;
    g.D = a2;
  }
  const float S = g.S, D = g.D;
  g.apb = S + D;
  const float amb = S - D;
  const bool equal = std::abs(amb) < 1.0e-5f;

  // Inflection and minimum angles in double precision: the weights near the
  // minimum angle divide by sqrt(cos^2 delta - cos^2 2theta0), which single
  // precision would leave at the mercy of the last bits of 2theta0.
  const double cd0 = std::cos(static_cast<double>(tth0) * d_to_rad);
  const double Sd = S, Dd = D, apbd = Sd + Dd, ambd = Sd - Dd;
  double psi_i_rad, psi_i_deg;
  const double tau = std::sqrt(1.0 + ambd * ambd) * cd0;
  if (std::abs(tau) > 1.0 || std::abs(tau) <= std::abs(cd0)) {
    psi_i_deg = tth0;
    psi_i_rad = static_cast<double>(tth0) * d_to_rad;
  } else {
    psi_i_rad = std::acos(tau);
    psi_i_deg = psi_i_rad / d_to_rad;
  }
  g.cos_e = static_cast<float>(std::cos(psi_i_rad));
  if (std::abs(S) <= 1.0e-6f || std::abs(D) <= 1.0e-6f || equal) {
    psi_i_deg = tth0;
    psi_i_rad = static_cast<double>(tth0) * d_to_rad;
  }
  g.psi_infl = static_cast<float>(psi_i_deg);

  double psi_m_rad, psi_m_deg;
  const double tau2 = std::sqrt(1.0 + apbd * apbd) * cd0;
  if (std::abs(tau2) <= 1.0) {
    psi_m_rad = std::acos(tau2);
    psi_m_deg = psi_m_rad / d_to_rad;
  } else if (tau2 > 0.0) {
    psi_m_rad = 0.0;
    psi_m_deg = 0.0;
  } else {
    psi_m_rad = d_pi;
    psi_m_deg = 180.0;
  }
  g.psi_min = static_cast<float>(psi_m_deg);

  // Normalisation and its derivative terms.
  const float Dm = Dfunc_Int(static_cast<float>(psi_m_rad), t0);
  const float k = 0.5f / D;
  const float e_diff = static_cast<float>(ext_log(psi_i_rad) - ext_log(psi_m_rad));
  if (equal) {
    // The limit of the general case: 0.25/D times the logarithmic difference.
    g.N = (c_half_pi - Dm) - (0.25f / D) * e_diff;
    g.NS = k * (c_half_pi - Dm);
    g.ND = g.NS - g.N / D;
  } else {
    const float Di = Dfunc_Int(static_cast<float>(psi_i_rad), t0);
    g.N = g.apb * k * (Di - Dm) - (0.25f / D) * e_diff + (std::min(S, D) / D) * (c_half_pi - Di);
    const float a = k * (Di - Dm);
    const float b = static_cast<float>(static_cast<double>(k) *
                                       (d_pi - static_cast<double>(Dm) - static_cast<double>(Di)));
    if (S > D) {
      g.NS = a;
      g.ND = b - g.N / D;
    } else {
      g.NS = b;
      g.ND = a - g.N / D;
    }
  }
  if (!(g.N > 1.0e-6f)) g.N = 1.0f;
  // With a zero half-height the derivative terms are 0/0 or infinite: drop them.
  if (!std::isfinite(g.NS)) g.NS = 0.0f;
  if (!std::isfinite(g.ND)) g.ND = 0.0f;

  set_order(g);

  // The angles of the quadrature and their weights.
  const double mid = (static_cast<double>(tth0) + psi_m_deg) / 2.0;
  const double half = (static_cast<double>(tth0) - psi_m_deg) / 2.0;
  // The split of the asymmetry sums follows the inflection angle that the
  // weights use (after the fall-back to 2theta0).
  const double abs_c = std::abs(cd0), c2 = cd0 * cd0, cos_e = std::cos(psi_i_rad);
  const double two_min = 2.0 * std::min(Sd, Dd);
  const double infl_dist = std::abs(psi_i_deg - psi_m_deg);
  double csum = 0.0;
  int m = 0;
  for (int j = 0; j < g.n_half; ++j) {
    const double xj = detail::gl_nodes[g.offset + j];
    const double wj = detail::gl_weights[g.offset + j];
    for (int sgn = 0; sgn < 2; ++sgn) {
      const double delta = sgn == 0 ? mid + half * xj : mid - half * xj;
      double cd = std::cos(delta * d_to_rad);
      if (std::abs(cd) < 1.0e-15) cd = 1.0e-15;
      const double M = std::abs(1.0 / cd);
      const double tmp = cd * cd - c2;
      const double f = tmp > 0.0 ? abs_c / std::sqrt(tmp) : 0.0;
      const double W = std::abs(delta - psi_m_deg) > infl_dist ? two_min * f * M : (apbd * f - 1.0) * M;
      g.delta[m] = static_cast<float>(delta);
      g.ofs[m] = static_cast<float>(static_cast<double>(tth0) - delta);
      g.wt[m] = static_cast<float>(W * wj);
      const float q = static_cast<float>(wj * f * M);
      if (std::abs(cos_e) < std::abs(cd)) {
        g.qs[m] = q;
        g.qd[m] = q;
      } else {
        g.qs[m] = D > S ? 2.0f * q : 0.0f;
        g.qd[m] = D > S ? 0.0f : 2.0f * q;
      }
      csum += W * wj;
      ++m;
    }
  }
  g.csum = std::abs(csum) <= 1.0e-6 ? 1.0f : static_cast<float>(csum);
}

void ensure_geometry(float tth0, float a1, float a2, bool sum_diff) {
  // Key values within 1e-6 of the cached ones reuse the geometry; S and D
  // read the other way (sums and differences) are another geometry.
  if (geo.valid && !(std::abs(tth0 - geo.key_tth0) > 1.0e-6f) && !(std::abs(a1 - geo.key_a1) > 1.0e-6f) &&
      !(std::abs(a2 - geo.key_a2) > 1.0e-6f) && sum_diff == geo.key_sum_diff)
    return;
  fill_geometry(tth0, a1, a2, sum_diff);
}

// The symmetric pseudo-Voigt at offset x, value only.
inline float psv_value(float x, float eta, float gamma) {
  const float q = gamma * gamma + 4.0f * x * x;
  const float L = c_two_over_pi * gamma / q;
  float G = 0.0f;
  if (!(std::abs(x) / gamma > 6.0f)) {
    const float t = c_gauss_arg * x / gamma;
    G = (c_gauss_norm / gamma) * std::exp(-(t * t));
  }
  return eta * L + (1.0f - eta) * G;
}

// The symmetric pseudo-Voigt at offset x with its derivatives; same
// operations as PsVoigtian.
inline void psv_full(float x, float eta, float gamma, float& dt, float& dg, float& de, float& p) {
  const float x2 = 4.0f * x * x;
  const float q = gamma * gamma + x2;
  const float q2 = q * q;
  const float L = c_two_over_pi * gamma / q;
  const float dLt = c_sixteen_pi * gamma * x / q2;
  const float dLg = c_two_over_pi * (x2 - gamma * gamma) / q2;
  float G = 0.0f, dGt = 0.0f, dGg = 0.0f;
  if (!(std::abs(x) / gamma > 6.0f)) {
    const float t = c_gauss_arg * x / gamma;
    const float u = t * t;
    G = (c_gauss_norm / gamma) * std::exp(-u);
    dGt = c_gauss_der * x * G / (gamma * gamma);
    dGg = (2.0f * u - 1.0f) * G / gamma;
  }
  const float ome = 1.0f - eta;
  p = eta * L + ome * G;
  dt = eta * dLt + ome * dGt;
  dg = eta * dLg + ome * dGg;
  de = L - G;
}

// The symmetric pseudo-Voigt at the offsets of all quadrature angles, with
// the per-call constants out of the loop and one division per angle.  The
// exponentials are taken in a loop of their own so that the calls do not
// spill the running sums.
struct Shape {
  float eta, ome, gamma, g2, inv_g, inv_g2, gnorm, lnorm, lder;
  Shape(float e, float g)
      : eta(e), ome(1.0f - e), gamma(g), g2(g * g), inv_g(1.0f / g), inv_g2(inv_g * inv_g),
        gnorm(c_gauss_norm * inv_g), lnorm(c_two_over_pi * g), lder(c_sixteen_pi * g) {}

  // x[i] = offsets; u[i] = Gaussian exponent; gexp[i] = normalised Gaussian
  // (0 beyond six widths).
  void gaussians(int n, const float* x, float* u, float* gexp) const {
    for (int i = 0; i < n; ++i) {
      const float ta = c_gauss_arg * (x[i] * inv_g);
      u[i] = ta * ta;
    }
    for (int i = 0; i < n; ++i)
      gexp[i] = std::abs(x[i] * inv_g) <= 6.0f ? gnorm * std::exp(-u[i]) : 0.0f;
  }
};

}  // namespace

namespace detail {
int quadrature_order(int K) {
  int i = 0;
  while (K > orders[i] && i < n_orders - 1) ++i;
  return orders[i];
}
int cached_order() { return geo.n; }
float cached_psi_min() { return geo.psi_min; }
float cached_psi_infl() { return geo.psi_infl; }
float cached_norm() { return geo.N; }
}  // namespace detail

void Gaussian(float pos, float pos0, float gamma, float& dgdt, float& dgdg, float& gauss) {
  const float x = pos - pos0;
  if (std::abs(x) / gamma > 6.0f) {
    dgdt = dgdg = gauss = 0.0f;
    return;
  }
  const float t = c_gauss_arg * x / gamma;
  const float u = t * t;
  gauss = (c_gauss_norm / gamma) * std::exp(-u);
  dgdt = c_gauss_der * x * gauss / (gamma * gamma);
  dgdg = (2.0f * u - 1.0f) * gauss / gamma;
}

void Lorentzian(float pos, float pos0, float gamma, float& dldt, float& dldg, float& lorentz) {
  const float x = pos - pos0;
  const float x2 = 4.0f * x * x;
  const float q = gamma * gamma + x2;
  const float q2 = q * q;
  lorentz = c_two_over_pi * gamma / q;
  dldt = c_sixteen_pi * gamma * x / q2;
  dldg = c_two_over_pi * (x2 - gamma * gamma) / q2;
}

void PsVoigtian(float pos, float pos0, float eta, float gamma, float& dprdt, float& dprdg,
                float& dprde, float& psvoigt) {
  psv_full(pos - pos0, eta, gamma, dprdt, dprdg, dprde, psvoigt);
}

float Dfunc_Int(float twopsi, float twoth0) {
  if (std::abs(twopsi - twoth0) < 1.0e-5f) return c_half_pi;
  const float s = std::sin(twoth0);
  const float sg = std::sin(twopsi);
  // Both arguments are kept in [-1, 1] so that rounding never gives a NaN.
  const float r1 = std::clamp((sg - s * s) / std::abs(s * (sg - 1.0f)), -1.0f, 1.0f);
  const float r2 = std::clamp(-(s * s + sg) / std::abs(s * (sg + 1.0f)), -1.0f, 1.0f);
  return 0.5f * (std::asin(r1) - std::asin(r2));
}

float Extra_Int(float psi) {
  const float s = std::sin(psi);
  return 0.25f * (std::log(std::abs(1.0f + s)) - std::log(std::abs(s - 1.0f)));
}

void Init_Prof_Val() {
  // The nodes and weights are constant data: they count from now on.
  Prof_Val_Initialised = true;
}

void Prof_Val(float eta, float gamma, float asym1, float asym2, float twoth, float twoth0,
              float& dprdt, float& dprdg, float& dprde, float& dprds, float& dprdd,
              float& profval, bool use_asym, bool use_hps) {
  if (!use_asym) {
    PsVoigtian(twoth, twoth0, eta, gamma, dprdt, dprdg, dprde, profval);
    dprds = 0.0f;
    dprdd = 0.0f;
    return;
  }
  const bool sum_diff = use_hps || asym2 < 1.0e-6f;
  ensure_geometry(twoth0, asym1, asym2, sum_diff);
  if (!Prof_Val_Initialised) {
    // Empty quadrature tables: every weight is 0.
    profval = dprdt = dprdg = dprde = dprds = dprdd = 0.0f;
    return;
  }
  const Geometry& g = geo;

  const Shape shape(eta, gamma);
  const int n = g.n;
  float x[max_angles], u[max_angles], gv[max_angles];
  const float d0 = twoth - twoth0;
  for (int i = 0; i < n; ++i) x[i] = d0 + g.ofs[i];
  shape.gaussians(n, x, u, gv);
  const float ome = shape.ome;
  float sp = 0.0f, st = 0.0f, sg = 0.0f, se = 0.0f, ss = 0.0f, sd = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float xi = x[i];
    const float x2 = 4.0f * xi * xi;
    const float iq = 1.0f / (shape.g2 + x2);
    const float iq2 = iq * iq;
    const float L = shape.lnorm * iq;
    const float dLt = shape.lder * xi * iq2;
    const float dLg = c_two_over_pi * (x2 - shape.g2) * iq2;
    const float G = gv[i];
    const float dGt = c_gauss_der * xi * G * shape.inv_g2;
    const float dGg = (2.0f * u[i] - 1.0f) * G * shape.inv_g;
    const float p = eta * L + ome * G;
    const float w = g.wt[i];
    sp += w * p;
    st += w * (eta * dLt + ome * dGt);
    sg += w * (eta * dLg + ome * dGg);
    se += w * (L - G);
    ss += g.qs[i] * p;
    sd += g.qd[i] * p;
  }
  const float C = g.csum;
  profval = sp / C;
  dprdt = st / C;
  dprdg = sg / C;
  dprde = se / C;
  const float dS = ss / C - profval * g.NS / g.N;
  float dD = sd / C;
  // A zero detector half-height leaves no finite P/D term.
  if (g.D != 0.0f) dD -= profval / g.D;
  dD -= profval * g.ND / g.N;
  if (sum_diff) {
    dprds = (dS + dD) / 2.0f;
    dprdd = (dD - dS) / 2.0f;
  } else {
    dprds = dS;
    dprdd = dD;
  }
}

void Calc_Pseudo_Voigt(std::span<const float> x, std::span<float> y, float twoth0, float eta,
                       float fwhm, float asym1, float asym2) {
  const std::size_t npts = std::min(x.size(), y.size());
  if (std::abs(asym1) + std::abs(asym2) < 1.0e-5f) {
    for (std::size_t i = 0; i < npts; ++i) y[i] = psv_value(x[i] - twoth0, eta, fwhm);
    return;
  }
  const bool sum_diff = std::abs(asym2) < 1.0e-5f || asym2 < 1.0e-6f;
  ensure_geometry(twoth0, asym1, asym2, sum_diff);
  if (!Prof_Val_Initialised) {
    for (std::size_t i = 0; i < npts; ++i) y[i] = 0.0f;
    return;
  }
  const Geometry& g = geo;
  const Shape shape(eta, fwhm);
  const int n = g.n;
  float xo[max_angles], u[max_angles], gv[max_angles];
  for (std::size_t ip = 0; ip < npts; ++ip) {
    const float d0 = x[ip] - twoth0;
    for (int i = 0; i < n; ++i) xo[i] = d0 + g.ofs[i];
    shape.gaussians(n, xo, u, gv);
    float sp = 0.0f;
    for (int i = 0; i < n; ++i) {
      const float L = shape.lnorm * (1.0f / (shape.g2 + 4.0f * xo[i] * xo[i]));
      sp += g.wt[i] * (eta * L + shape.ome * gv[i]);
    }
    y[ip] = sp / g.csum;
  }
}

}  // namespace TELK_PowderProfiles_Finger
