// Real spherical harmonics, cubic harmonics, spherical Bessel functions and
// the radial integrals of Slater-type functions.
//
// y(l, m, p)(theta, phi) = N(l, m) P(l, m, cos theta) c, c = cos(m phi) for
// p = +1 and sin(m phi) for p = -1 (any parity <= 0 acts as -1), with
// P carrying the factor (-1)^m and N making the set orthonormal on the unit
// sphere.  Angles are in degrees.  Arguments outside a function's domain give
// the result 0; only pikout_lj_cubic sets the error state.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace TELK_Spherical_Harmonics {

extern bool Err_Spher;
extern std::string Err_Spher_Mess;  // at most 150 characters; empty when clear

void Init_Err_Spher();

// Associated Legendre function P(l, m, x) with the factor (-1)^m.
float Associated_Legendre(int l, int m, float x);
// y(l, m, parity) of the polar angle theta (from +z) and the azimuth phi.
float Real_Spherical_Harmonic_Ang(int l, int m, int parity, float theta, float phi);
// y(l, m, parity) in the direction of v (any non-zero length).
float Real_Spherical_Harmonic(int l, int m, int parity, const std::array<float, 3>& v);
// Every y(l, m, parity) with l <= lmax (at most 10) in the direction of v, in
// double precision: out[l*l + l + m] is y(l, m, +) for m >= 0 and y(l, -m, -)
// for m < 0 (out needs (lmax + 1)^2 entries).  A zero vector gives 0 for
// l > 0.
void Real_Spherical_Harmonics_All(int lmax, const std::array<double, 3>& v, double* out);
// y(l, m, parity) times the density factor of Density_Norm_Table, l <= 10.
float Real_Spherical_Harmonic_Tab(int l, int m, int parity, const std::array<float, 3>& v);
// Estimate of -log10 |J_n(x)| for large n.
double Bessel_Envelope(int n, double x);

// Density factors: [l][m][0] cosine type, [l][m][1] sine type.
extern const double Density_Norm_Table[11][11][2];

// Cubic harmonic K(l, j) in the direction v, l = 0, 3, 4, 6..10, 12, 14, .., 20.
float Cubic_Harmonic(int l, int j, const std::array<float, 3>& v);
// The same from two angles in degrees, l = 0, 3, 4, 6..10.
float Cubic_Harmonic_Ang(int l, int j, float theta, float phi);
// Allowed pairs (l, j) up to l = 10 of a cubic point group ("23", "m3",
// "432", "-43m", "m3m"): pairs[i] = {l, j}, i < count (pairs is enlarged when
// shorter).  The list is written to out when given.  An unknown symbol sets
// Err_Spher and leaves pairs and count untouched.
void pikout_lj_cubic(std::string_view group, std::vector<std::array<int, 2>>& pairs, int& count,
                     std::ostream* out = nullptr);

// Spherical Bessel functions j_0(x)..j_n(x) and their derivatives; nm
// receives the highest order computed.  sj and dj are enlarged to hold at
// least the indices 0..max(n, 1); entries above nm are left as they were.
// nm is -1 (nothing computed) when the arrays cannot be enlarged.
void Spherical_Bessel_Jn(int n, double x, int& nm, std::vector<double>& sj, std::vector<double>& dj);
// Order at which the envelope of J_k(x) falls to about 10^(-mp).
int Start_Order_Magnitude(double x, int mp);
// Start order of the backward recurrence for orders 0..n with mp digits.
int Start_Order_Digits(double x, int n, int mp);
// Integral over r from 0 to infinity of r^(n+2) exp(-z r) j_l(s r).
float Slater_Bessel_Integral(int n, int l, float z, float s);
// The same in double precision throughout.
double Slater_Bessel_Integral_dp(int n, int l, double z, double s);
// Orders n and n + 1 from one recurrence (each as the function above gives it).
void Slater_Bessel_Integral_Pair_dp(int n, int l, double z, double s, double& i_n, double& i_n1);
// Orders l - 1 .. nmax from one recurrence: out[n - l + 1] (nmax - l + 2
// values, each as Slater_Bessel_Integral_dp gives it); nothing when l < 0 or nmax < l - 1.
void Slater_Bessel_Integral_Run_dp(int nmax, int l, double z, double s, double* out);

}  // namespace TELK_Spherical_Harmonics
