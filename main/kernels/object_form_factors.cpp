/*
 * Turns a parameter table and a scattering vector into a factor u + i w with analytic derivatives.
 * Types that depend only on the length of q, or not on q at all, are finished directly in
 * Object_Form_Factor. For the rest it rotates q into the object frame and hands the polar angles
 * to shape, which returns u, the derivatives for the shape parameters and the slopes in the two
 * angles; the caller chains those slopes through the rotation to reach p26 to p28.
 * Sash_Form_Factor is a separate path that sums harmonics times Bessel functions. Parameter p_j is
 * stored at index j - 1 throughout, so dU[18] belongs to p19.
 */
#include "main/kernels/object_form_factors.h"

#include <cmath>

#include <complex>
#include <vector>

#include "lib/maths/harmonics/spherical_harmonics.h"
#include "lib/maths/strings/text_helpers.h"

namespace Structure_Kernels {

namespace {

using D3 = std::array<double, 3>;
using M3 = std::array<D3, 3>;

constexpr double pi = 3.141592653589793;

// sin t / t and its derivative.
double sinc(double t) { return std::fabs(t) < 1e-4 ? 1.0 - t * t / 6.0 : std::sin(t) / t; }
// Below the threshold the first series term replaces a quotient that would be 0 / 0 at t = 0. The
// function and its derivative switch at the same t, so they stay consistent.
double dsinc(double t) { return std::fabs(t) < 1e-4 ? -t / 3.0 : (t * std::cos(t) - std::sin(t)) / (t * t); }
// 2 J1(x) / x and its derivative.
double bes(double x) { return std::fabs(x) < 1e-4 ? 1.0 - x * x / 8.0 : 2.0 * std::cyl_bessel_j(1.0, std::fabs(x)) / std::fabs(x); }
double dbes(double x) {
  if (std::fabs(x) < 1e-4) return -x / 4.0;
  return 2.0 * (x * std::cyl_bessel_j(0.0, std::fabs(x)) - 2.0 * std::copysign(std::cyl_bessel_j(1.0, std::fabs(x)), x)) / (x * x);
}
// Uniform sphere 3 (sin x - x cos x) / x^3 and its derivative.
double sph(double x) { return std::fabs(x) < 1e-3 ? 1.0 - x * x / 10.0 : 3.0 * (std::sin(x) - x * std::cos(x)) / (x * x * x); }
double dsph(double x) {
  if (std::fabs(x) < 1e-3) return -x / 5.0;
  return 3.0 * (x * x * std::sin(x) - 3.0 * (std::sin(x) - x * std::cos(x))) / (x * x * x * x);
}
// Second sphere profile 60 (2x + x cos x - 3 sin x) / x^5 and its derivative.
double sph2(double x) {
  // The switch comes earlier than for sph because the bracket cancels through fourth order: at x =
  // 0.02 only about x^5 / 60 = 5e-11 is left of terms near 0.06, and rounding would soon dominate
  // the quotient.
  if (std::fabs(x) < 0.02) return 1.0 - x * x / 21.0;
  const double n = 60.0 * (2.0 * x + x * std::cos(x) - 3.0 * std::sin(x));
  return n / std::pow(x, 5);
}
double dsph2(double x) {
  if (std::fabs(x) < 0.02) return -2.0 * x / 21.0;
  const double n = 60.0 * (2.0 * x + x * std::cos(x) - 3.0 * std::sin(x));
  const double dn = 60.0 * (2.0 - 2.0 * std::cos(x) - x * std::sin(x));
  // Quotient rule with one power of x cancelled: (n / x^5)' = (n' - 5 n / x) / x^5.
  return (dn - 5.0 * n / x) / std::pow(x, 5);
}

M3 rz(double a, bool d) {
  const double c = std::cos(a), s = std::sin(a);
  // With d set, this is the elementwise derivative by the angle, so the constant 1 of the rotation
  // axis becomes 0.
  return d ? M3{{{-s, -c, 0}, {c, -s, 0}, {0, 0, 0}}} : M3{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}
M3 ry(double a, bool d) {
  const double c = std::cos(a), s = std::sin(a);
  return d ? M3{{{-s, 0, c}, {0, 0, 0}, {-c, 0, -s}}} : M3{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}
M3 mul(const M3& a, const M3& b) {
  M3 r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      for (std::size_t k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}
// R^T v
D3 tmul(const M3& R, const D3& v) {
  // The transpose is taken by swapping the indices of R, which undoes the rotation without
  // building an inverse.
  D3 r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t k = 0; k < 3; ++k) r[i] += R[k][i] * v[k];
  return r;
}

bool multipolar(const std::string& t) {
  return t == "MPOL" || t == "DIPO" || t == "QUAD" || t == "HXAP" || t == "OCTU" || t == "DISP" || t == "MULT";
}

// Shape factor of an oriented object in its own frame: u and its
// derivatives with respect to the shape parameters (into f.dU) and to the
// polar angles of q (dth, dph).
void shape(const std::string& t, const Run_Model::Slot_Table& sl, double Q, double th, double ph, bool want,
           Object_Factor& f, double& dth, double& dph) {
  const double st = std::sin(th), ct = std::cos(th), sp = std::sin(ph), cp = std::cos(ph);
  auto P = [&](int k) { return static_cast<double>(sl.Par(k)); };
  // Here k is the parameter number, not the array index; nothing is written when derivatives are
  // not wanted.
  auto set = [&](int k, double v) {
    if (want) f.dU[static_cast<std::size_t>(k - 1)] = v;
  };
  // Both slopes must start at zero: the cylinder and the spheroid are symmetric about z and leave
  // dph alone, and the boxes and spheroids add to dth.
  dth = dph = 0.0;
  if (t == "CYLI") {
    const double H = P(21), qz = Q * ct, qr = Q * st, tt = H * qz, A = sinc(tt), dA = dsinc(tt);
    const double R[2] = {P(19), P(20)}, Dn[2] = {P(29), P(30)};
    double S = 0.0, dS_th = 0.0;
    for (int k = 0; k < 2; ++k) {
      const double x = R[k] * qr, B = bes(x), dB = dbes(x);
      // Each density fills its whole cylinder, so the densities add up inside the inner one. At q
      // = 0 with radii 1 and 2 and densities 3 and 1, S = 3 * 1 + 1 * 4 = 7.
      S += Dn[k] * R[k] * R[k] * B;
      dS_th += Dn[k] * R[k] * R[k] * dB * R[k] * Q * ct;
      set(19 + k, pi * H * A * Dn[k] * (2.0 * R[k] * B + R[k] * R[k] * dB * qr));
      set(29 + k, pi * H * A * R[k] * R[k] * B);
    }
    f.u = pi * H * A * S;
    set(21, pi * (A + H * dA * qz) * S);
    dth = pi * H * (dA * H * (-Q * st) * S + A * dS_th);
  } else if (t == "PARA") {
    f.u = 0.0;
    for (int b = 0; b < 2; ++b) {
      // The second box reads its half-edges three slots further on, but its density only one: b =
      // 1 takes p22 to p24 and p30.
      const double a = P(19 + 3 * b), bb = P(20 + 3 * b), c = P(21 + 3 * b), Dn = P(29 + b);
      const double X = Q * a * st * cp, Y = Q * bb * st * sp, Z = Q * c * ct;
      const double sX = sinc(X), sY = sinc(Y), sZ = sinc(Z);
      const double F = 8.0 * a * bb * c * sX * sY * sZ;
      // Since a * sinc(k a) = sin(k a) / k, the derivative by a half-edge simply swaps its sinc
      // for a cosine. It needs no division by the edge and holds for an edge of zero.
      f.u += Dn * F;
      set(19 + 3 * b, Dn * 8.0 * bb * c * sY * sZ * std::cos(X));
      set(20 + 3 * b, Dn * 8.0 * a * c * sX * sZ * std::cos(Y));
      set(21 + 3 * b, Dn * 8.0 * a * bb * sX * sY * std::cos(Z));
      set(29 + b, F);
      const double v = 8.0 * a * bb * c;
      dth += Dn * v * (dsinc(X) * Q * a * ct * cp * sY * sZ + sX * dsinc(Y) * Q * bb * ct * sp * sZ + sX * sY * dsinc(Z) * (-Q * c * st));
      dph += Dn * v * (dsinc(X) * (-Q * a * st * sp) * sY * sZ + sX * dsinc(Y) * Q * bb * st * cp * sZ);
    }
  } else if (t == "ELLI") {
    // The spheroid is treated as a sphere with stretched argument R Q g. With e = 2, q along z
    // gives g = 2 and q across z gives g = 1, so the semi-axis along z is e R.
    const double e = P(22), g = std::sqrt(st * st + e * e * ct * ct), k3 = 4.0 * pi / 3.0;
    f.u = 0.0;
    double de = 0.0;
    for (int k = 0; k < 3; ++k) {
      const double R = P(19 + k), Dn = P(29 + k), x = R * Q * g, F = sph(x), dF = dsph(x);
      f.u += k3 * e * Dn * R * R * R * F;
      set(19 + k, k3 * e * Dn * (3.0 * R * R * F + R * R * R * dF * Q * g));
      set(29 + k, k3 * e * R * R * R * F);
      // g vanishes only when e = 0 and q lies along z; the slopes are then set to 0 instead of
      // dividing by zero.
      const double dx_de = g > 0.0 ? R * Q * e * ct * ct / g : 0.0;
      const double dx_dth = g > 0.0 ? R * Q * (1.0 - e * e) * st * ct / g : 0.0;
      de += k3 * Dn * R * R * R * (F + e * dF * dx_de);
      dth += k3 * e * Dn * R * R * R * dF * dx_dth;
    }
    set(22, de);
  } else {
    // Types without a branch above count as unit scatterers, with all their derivatives left at
    // zero.
    f.u = 1.0;
  }
}

}  // namespace

bool Is_Computed_Object(const std::string& typ) {
  const std::string t = text::strip(typ);
  // SASH is accepted here but needs Sash_Form_Factor, since it depends on a record that
  // Object_Form_Factor does not receive.
  return t == "SPHE" || t == "CYLI" || t == "PARA" || t == "ELLI" || t == "TORE" || t == "SASH" || t == "SPHS" ||
         t == "ANOM" || multipolar(t);
}

bool Object_Takes_Species(const std::string& typ) {
  const std::string t = text::strip(typ);
  return t == "SASH" || t == "SPHS" || t == "ANOM";
}

Object_Factor Object_Form_Factor(const std::string& typ, const Run_Model::Slot_Table& sl, const std::array<double, 3>& q,
                                 bool want, double fs, double fpp, double f0) {
  Object_Factor f;
  const std::string t = text::strip(typ);
  const double qn = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
  const double Q = 2.0 * pi * qn;  // 4 pi sin(theta) / lambda
  if (multipolar(t)) {
    // The density's nuclear part: the species the label names, when it has one.
    f.u = fs, f.w = fpp;
    return f;
  }
  if (t == "SPHS") {
    const double R = sl.Par(19), a = sl.Par(20), x = Q * R;
    f.u = fs * a * sinc(x), f.w = fpp;
    if (want) f.dU[18] = fs * a * Q * dsinc(x), f.dU[19] = fs * sinc(x);
    return f;
  }
  if (t == "ANOM") {
    f.u = sl.Par(19) + f0, f.w = sl.Par(20);
    if (want) f.dU[18] = 1.0, f.dW[19] = 1.0;
    return f;
  }
  if (t == "SPHE") {
    const double R = sl.Par(19), a = sl.Par(20), x = Q * R;
    // p21 selects the profile and is cut toward zero, so 1.9 means profile 1. It gets no
    // derivative, and a value other than 1 or 2 returns the default factor u = 1, w = 0.
    const int n = static_cast<int>(sl.Par(21));
    if (n != 1 && n != 2) return f;
    const double F = n == 1 ? sph(x) : sph2(x), dF = n == 1 ? dsph(x) : dsph2(x);
    f.u = a * F;
    if (want) f.dU[19] = F, f.dU[18] = a * Q * dF;
    return f;
  }
  // Oriented objects: q in the object frame, its polar angles.
  const double Phi = sl.Par(26), Th = sl.Par(27), Chi = sl.Par(28);
  const M3 R = mul(mul(rz(Phi, false), ry(Th, false)), rz(Chi, false));
  const D3 c{q[0], q[1], q[2]};
  const D3 o = tmul(R, c);
  double th = 0.0, ph = 0.0;
  // Rounding can push the ratio just past 1, where acos would give NaN.
  if (qn > 1e-12) th = std::acos(std::clamp(o[2] / qn, -1.0, 1.0));
  const double rho2 = o[0] * o[0] + o[1] * o[1];
  // On the polar axis the azimuth is undefined and stays 0; the test is relative to qn, so it does
  // not depend on the scale of q.
  if (rho2 > 1e-24 * qn * qn) ph = std::atan2(o[1], o[0]);
  double dth = 0.0, dph = 0.0;
  shape(t, sl, Q, th, ph, want, f, dth, dph);
  // At q = 0 the factor does not depend on the orientation, and the divisions by qn below would
  // fail.
  if (!want || qn <= 1e-12) return f;
  // Orientation: q' = R^T c, with R = Rz(Phi) Ry(Th) Rz(Chi).
  const M3 dR[3] = {mul(mul(rz(Phi, true), ry(Th, false)), rz(Chi, false)),
                    mul(mul(rz(Phi, false), ry(Th, true)), rz(Chi, false)),
                    mul(mul(rz(Phi, false), ry(Th, false)), rz(Chi, true))};
  const double sth = std::sin(th);
  for (int k = 0; k < 3; ++k) {
    const D3 d = tmul(dR[k], c);
    // Rotation keeps the length of q, so o_z = qn cos(th) gives dth = -d_z / (qn sin(th)). Both
    // angle slopes are cut at the same distance from the axis, rho = 1e-6 qn. The shapes are
    // stationary in th there, so dropping the term loses next to nothing.
    const double dthk = sth > 1e-6 ? -d[2] / (qn * sth) : 0.0;
    const double dphk = rho2 > 1e-12 * qn * qn ? (o[0] * d[1] - o[1] * d[0]) / rho2 : 0.0;
    f.dU[static_cast<std::size_t>(25 + k)] = dth * dthk + dph * dphk;
  }
  return f;
}

Object_Factor Sash_Form_Factor(const Run_Model::Sash_Record& rec, const Run_Model::Slot_Table& sl,
                               const std::array<double, 3>& q, double f, double fpp, bool want) {
  Object_Factor o;
  const double qn = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
  const double Q = 2.0 * pi * qn, r = sl.Par(19), a = sl.Par(20), x = Q * r;
  // At q = 0 there is no direction, so z stands in to keep the harmonics defined.
  D3 e{0.0, 0.0, 1.0};
  if (qn > 1e-12) e = {q[0] / qn, q[1] / qn, q[2] / qn};
  std::array<float, 3> v{};
  for (std::size_t i = 0; i < 3; ++i)
    v[i] = static_cast<float>(rec.Mat[i][0] * e[0] + rec.Mat[i][1] * e[1] + rec.Mat[i][2] * e[2]);
  // The term count is capped because the array t below has exactly this many places.
  const int n = std::min(rec.N, Run_Model::N_SASH_TERMS);
  int L = 0;
  for (int j = 0; j < n; ++j) L = std::max(L, rec.Terms[static_cast<std::size_t>(j)][0]);
  // The work vectors are kept per thread, so repeated calls can reuse their storage.
  thread_local std::vector<double> sj, dj;
  int nm = 0;
  TELK_Spherical_Harmonics::Spherical_Bessel_Jn(std::max(L, 1), x, nm, sj, dj);
  const std::complex<double> I(0.0, 1.0);
  std::complex<double> S = 0.0, dS = 0.0;
  std::array<std::complex<double>, Run_Model::N_SASH_TERMS> t{};
  for (int j = 0; j < n; ++j) {
    const auto& term = rec.Terms[static_cast<std::size_t>(j)];
    const int l = term[0];
    const double y = rec.Type == "ylmp" ? TELK_Spherical_Harmonics::Real_Spherical_Harmonic(l, term[1], term[2], v)
                                        : TELK_Spherical_Harmonics::Cubic_Harmonic(l, term[1], v);
    std::complex<double> il = 1.0;
    // Powers of i repeat every four: l = 6 multiplies twice and gives -1.
    for (int k = 0; k < l % 4; ++k) il *= I;
    // Orders above nm count as zero and are never read from the vectors.
    const double jl = l <= nm ? sj[static_cast<std::size_t>(l)] : 0.0, djl = l <= nm ? dj[static_cast<std::size_t>(l)] : 0.0;
    // Stored without its coefficient c, so that F * t is directly the derivative by c, even where
    // c is zero.
    t[static_cast<std::size_t>(j)] = il * y * jl;
    const double c = sl.Par(21 + j);
    S += c * t[static_cast<std::size_t>(j)];
    dS += c * il * y * djl;
  }
  const double s4 = 3.544907701811032;
  // F1 leaves out the scale a, which gives the derivative by a without dividing by it.
  const std::complex<double> F(s4 * a * f, s4 * a * fpp), F1(s4 * f, s4 * fpp);
  const std::complex<double> uw = F * S;
  o.u = uw.real(), o.w = uw.imag();
  if (!want) return o;
  // The Bessel argument is x = Q r, hence the extra factor Q in the derivative by the radius.
  const std::complex<double> dr = Q * F * dS, da = F1 * S;
  o.dU[18] = dr.real(), o.dW[18] = dr.imag();
  o.dU[19] = da.real(), o.dW[19] = da.imag();
  for (int j = 0; j < n; ++j) {
    const std::complex<double> dc = F * t[static_cast<std::size_t>(j)];
    o.dU[static_cast<std::size_t>(20 + j)] = dc.real(), o.dW[static_cast<std::size_t>(20 + j)] = dc.imag();
  }
  return o;
}

}  // namespace Structure_Kernels
