/*
 * Converts diffraction positions between 2theta in degrees, d, Q, s = 1/d, 1/(2d), time of flight
 * and energy. The functions at the top turn single values and return Out_Of_Range or 180 degrees
 * where the formula has no answer. Convert_Pattern_Xspace takes a whole pattern through one step:
 * it maps each x, drops the points without an image, restores the order if the step turns it
 * round, recomputes the limits and then carries the marks along. The last two functions choose the
 * formula by the name of the axis and pass through 1/(2d).
 */
#include "lib/io/pattern_files/x_space.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TELK_X_Space {

namespace {
constexpr double pi = 3.14159265358979323846;
constexpr double to_rad = pi / 180.0;
}  // namespace

// s is the sine of half the angle: 0.5 gives 60. A sine of size 1 or more, of either sign, gives
// 180 instead of the NaN asin would return.
float Bragg_Two_Theta(float s) {
  if (static_cast<double>(s) * s >= 1.0) return 180.0f;
  return static_cast<float>(2.0 * std::asin(static_cast<double>(s)) / to_rad);
}

// The sine test keeps the division away from zero, also near 360 degrees, and angles within 0.1 of
// zero are refused as well. With lambda 1.54, 60 degrees gives d = 1.54.
float Two_Theta_To_D(float two_theta, float lambda) {
  const double s = std::sin(static_cast<double>(two_theta) * to_rad / 2.0);
  if (std::fabs(s) < 1e-12) return Out_Of_Range;
  const float d = static_cast<float>(lambda / (2.0 * s));
  return std::fabs(two_theta) <= 0.1f ? Out_Of_Range : d;
}

float Two_Theta_To_Q(float two_theta, float lambda) {
  if (lambda < 1e-6f) return Out_Of_Range;
  return static_cast<float>(4.0 * pi * std::sin(static_cast<double>(two_theta) * to_rad / 2.0) / lambda);
}

float Q_To_Two_Theta(float q, float lambda) {
  return Bragg_Two_Theta(static_cast<float>(static_cast<double>(q) * lambda / (4.0 * pi)));
}

// A d near zero is answered before the division. A positive d below lambda / 2 also ends at 180,
// through the sine test of Bragg_Two_Theta.
float D_To_Two_Theta(float d, float lambda) {
  if (std::fabs(d) <= 1e-6f) return 180.0f;
  return Bragg_Two_Theta(static_cast<float>(lambda / (2.0 * d)));
}

// Its own inverse, so one function serves d to Q and Q to d; D_Stl works the same way, 2 giving
// 0.25 and 0.25 giving 2.
float D_Q(float x) {
  if (std::fabs(x) <= 1e-6f) return Out_Of_Range;
  return static_cast<float>(2.0 * pi / x);
}

float Q_To_Stl(float q) { return static_cast<float>(q / (4.0 * pi)); }
float Stl_To_Q(float s) { return static_cast<float>(4.0 * pi * s); }

float D_Stl(float x) {
  if (std::fabs(x) <= 1e-6f) return Out_Of_Range;
  return static_cast<float>(1.0 / (2.0 * x));
}

float Tof_To_D(float t, float p1) { return p1 < 1e-6f ? Out_Of_Range : t / p1; }
float D_To_Tof(float d, float p1) { return p1 * d; }
// Also its own inverse, with p1 the product of energy and d; the two functions below combine this
// with Q = 2 pi / d.
float Energy_D(float x, float p1) { return std::fabs(x) <= 1e-6f ? Out_Of_Range : p1 / x; }
float Energy_To_Q(float e, float p1) { return p1 < 1e-6f ? Out_Of_Range : static_cast<float>(2.0 * pi * e / p1); }
float Q_To_Energy(float q, float p1) { return static_cast<float>(q * p1 / (2.0 * pi)); }

// Solves t = z1 + x + a x^2 for x = z2 d, with a = z3 / z2^2; z2 must not be zero. A time below
// 0.1 sets both results to zero.
void calcul_tof(float t, float z1, float z2, float z3, float& x, float& d) {
  if (t < 0.1f) {
    x = d = 0.0f;
    return;
  }
  const float a = z3 / (z2 * z2), e = z1 - t;
  if (std::fabs(a) <= 1.0e-4f) {
    x = t - z1;
  } else {
    const float root = std::sqrt(1.0f - 4.0f * a * e);
    float r1 = (root - 1.0f) / (2.0f * a), r2 = (-1.0f - root) / (2.0f * a);
    // The root of larger size is kept and the other taken from the product of the roots, e / a,
    // which avoids the cancellation in root - 1. With z1 = 0, z2 = z3 = 1 and t = 6 the roots are
    // 2 and -3, and x is 2.
    if (std::fabs(r1) > std::fabs(r2)) r2 = (e / a) / r1;
    else r1 = (e / a) / r2;
    x = r1 > 0 ? r1 : r2;
  }
  d = x / z2;
}

}  // namespace TELK_X_Space

// ---- Whole patterns --------------------------------------------------------------
namespace TELK_X_Space {

namespace {

using TELK_Pattern_Files::Diffraction_Pattern;
constexpr double two_pi = 6.283185307179586;

float sind_deg(float a) { return static_cast<float>(std::sin(static_cast<double>(a) * pi / 180.0)); }

// The image of one value by the step; false when it has none.
bool image(Xspace_Step step, float x, float c1, float c2, float& out) {
  // Tests written as !(x > 0) refuse NaN along with zero and negative values. The steps without a
  // test are polynomials that take any x. out may be written even when the result is false, so
  // callers pass a scratch variable.
  switch (step) {
    case Xspace_Step::Two_Theta_To_D: {
      if (!(x > 0)) return false;
      const float s = sind_deg(x / 2.0f);
      // Above 360 degrees the sine of the half angle turns negative and would give a negative d.
      if (!(s > 0)) return false;
      out = c1 / (2.0f * s);
      return true;
    }
    case Xspace_Step::D_To_Two_Theta: {
      if (!(x > 0)) return false;
      float a = c1 / (2.0f * x);
      // A d too small for the wavelength is put at 180 degrees, not refused: c1 = 1.54 and d = 0.5
      // give 1.54, cut to 1.
      a = a > 1.0f ? 1.0f : a < -1.0f ? -1.0f : a;
      out = static_cast<float>(2.0 * static_cast<double>(std::asin(a)) * 180.0 / pi);
      return true;
    }
    case Xspace_Step::Tof_To_D:
      if (!(x > 0)) return false;
      out = Tof_To_D_Quadratic(x, c1, c2);
      // Turns the NaN of a quadratic without a real root into a refusal.
      return std::isfinite(out) && out > 0;
    case Xspace_Step::D_To_Tof: out = x * (c2 * x + c1); return true;
    case Xspace_Step::D_To_S:
    case Xspace_Step::S_To_D:
      if (!(x > 0)) return false;
      out = 1.0f / x;
      return true;
    case Xspace_Step::D_To_Q:
    case Xspace_Step::Q_To_D:
      if (!(x > 0)) return false;
      out = static_cast<float>(two_pi / x);
      return true;
    case Xspace_Step::S_To_Q: out = static_cast<float>(two_pi * x); return true;
    case Xspace_Step::Q_To_S: out = static_cast<float>(x / two_pi); return true;
  }
  return false;
}

// True for the steps where a larger x has a smaller image; the time-of-flight steps and s to Q or
// back keep the order.
bool reverses(Xspace_Step s) {
  return s == Xspace_Step::Two_Theta_To_D || s == Xspace_Step::D_To_Two_Theta || s == Xspace_Step::D_To_S ||
         s == Xspace_Step::S_To_D || s == Xspace_Step::D_To_Q || s == Xspace_Step::Q_To_D;
}

template <class T>
void keep(std::vector<T>& v, const std::vector<char>& ok, std::size_t n) {
  // An array shorter than the pattern is left alone. Otherwise the first n values close up in
  // order, since w never passes i: flags 1, 0, 1, 1 turn a, b, c, d into a, c, d.
  if (v.size() < n) return;
  std::size_t w = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (ok[i]) v[w++] = v[i];
  v.erase(v.begin() + static_cast<std::ptrdiff_t>(w), v.begin() + static_cast<std::ptrdiff_t>(n));
}

void limits(Diffraction_Pattern& p) {
  // With no points these starting values remain, so each minimum is then above its maximum.
  p.x_min = p.y_min = 3.4028235e38f;
  p.x_max = p.y_max = -3.4028235e38f;
  for (int i = 0; i < p.npts; ++i) {
    p.x_min = std::min(p.x_min, p.x[i]), p.x_max = std::max(p.x_max, p.x[i]);
    p.y_min = std::min(p.y_min, p.y[i]), p.y_max = std::max(p.y_max, p.y[i]);
  }
}

}  // namespace

// The root u = dtt1 d of R u^2 + u - T = 0, R = dtt2 / dtt1^2: the one near T
// (u1, written 2T / (1 + s) against cancellation), else the other.  In
// double precision, and the quadratic term kept whenever R T is not
// negligible: a test on R alone (1e-6) drops it for every real instrument,
// whose R is near 1e-7, and puts d off by parts per thousand.
float Tof_To_D_Quadratic(float t, float dtt1, float dtt2) {
  const double T = t, d1 = dtt1;
  const double r = static_cast<double>(dtt2) / d1 / d1;
  // Without a usable quadratic term u2 would divide by an r near zero, so the linear answer is
  // returned first. For dtt1 = 5000, dtt2 = 2.5 and t = 20000, r t is 0.002 and the full solution
  // gives 3.992, where the linear one gives 4.
  if (std::fabs(dtt2) <= 1.0e-6f || std::fabs(r * T) <= 1.0e-12) return static_cast<float>(T / d1);
  const double disc = 1.0 + 4.0 * r * T;
  if (disc < 0) return std::numeric_limits<float>::quiet_NaN();
  const double s = std::sqrt(disc);
  // 1 + s is at least 1, so u1 has the sign of t and u2 is taken only for a negative t.
  const double u1 = 2.0 * T / (1.0 + s), u2 = (-1.0 - s) / (2.0 * r);
  return static_cast<float>((u1 > 0 ? u1 : u2) / d1);
}

// Turns the first npts entries of the arrays together, so that each point keeps its own values; an
// array shorter than that is skipped.
void Reverse_Pattern_Points(Diffraction_Pattern& p) {
  const auto n = static_cast<std::ptrdiff_t>(p.npts);
  auto rev = [n](auto& v) {
    if (static_cast<std::ptrdiff_t>(v.size()) >= n) std::reverse(v.begin(), v.begin() + n);
  };
  rev(p.x), rev(p.y), rev(p.y_calc), rev(p.sigma), rev(p.background), rev(p.status);
}

void Convert_Pattern_Xspace(Diffraction_Pattern& p, Xspace_Step step, Xspace_Marks marks, Xspace_Report& report) {
  // The step's constants travel in the wavelengths: lambda for the 2theta steps, dtt1 and dtt2 for
  // the time-of-flight ones.
  const float c1 = p.wavelengths[0], c2 = p.wavelengths[1];
  const auto n = static_cast<std::size_t>(std::max(p.npts, 0));
  std::vector<char> ok(n, 1);
  // From the last point to the first: a 2theta of zero or below takes the d
  // just computed for the point after it.
  for (std::size_t i = std::min(n, p.x.size()); i-- > 0;) {
    float v = 0;
    if (image(step, p.x[i], c1, c2, v)) p.x[i] = v;
    else if (step == Xspace_Step::Two_Theta_To_D && i + 1 < n && ok[i + 1] && !(p.x[i] > 0)) p.x[i] = p.x[i + 1];
    else ok[i] = 0, ++report.left_out;
  }
  // The flags follow the original order, so dropping must come before reversing, and npts must be
  // updated before Reverse_Pattern_Points and limits use it.
  if (std::find(ok.begin(), ok.end(), 0) != ok.end()) {
    keep(p.x, ok, n), keep(p.y, ok, n), keep(p.y_calc, ok, n), keep(p.sigma, ok, n), keep(p.background, ok, n);
    keep(p.status, ok, n);
    p.npts = static_cast<int>(std::count(ok.begin(), ok.end(), 1));
  }
  if (reverses(step)) Reverse_Pattern_Points(p);
  limits(p);
  if (marks.positions)
    for (auto& r : *marks.positions) {
      float v = 0;
      if (image(step, r, c1, c2, v)) r = v;
    }
  if (marks.excluded_low && marks.excluded_high && marks.excluded_count) {
    auto& lo = *marks.excluded_low;
    auto& hi = *marks.excluded_high;
    int& count = *marks.excluded_count;
    // Going backwards, a deletion moves only regions already handled, and k + 1 is still the
    // region's original number. Inserting at the front lists them in ascending order: losing
    // regions 3 and 1 gives 1, 3.
    for (int k = count - 1; k >= 0; --k) {
      float a = 0, b = 0;
      if (!image(step, lo[k], c1, c2, a) || !image(step, hi[k], c1, c2, b)) {
        report.deleted_regions.insert(report.deleted_regions.begin(), k + 1);
        for (int j = k; j + 1 < count; ++j) lo[j] = lo[j + 1], hi[j] = hi[j + 1];
        --count;
        continue;
      }
      // A reversing step swaps the bounds: with lambda 1.54, 20 to 60 degrees becomes d from 4.43
      // to 1.54, stored as 1.54 to 4.43.
      lo[k] = std::min(a, b), hi[k] = std::max(a, b);
    }
  }
}

float Stl_To_Xspace(const std::string& xspace, float stl, float lambda, float dtt1, float dtt2) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  if (!(stl > 0)) return nan;
  const double d = 1.0 / (2.0 * stl);
  // lambda times stl is the sine of half the angle. Above 1 the answer is NaN, where
  // D_To_Two_Theta alone would give 180.
  if (xspace == "2theta") return static_cast<double>(lambda) * stl > 1.0 ? nan : D_To_Two_Theta(static_cast<float>(d), lambda);
  if (xspace == "TOF") return static_cast<float>(dtt1 * d + dtt2 * d * d);
  if (xspace == "d-space") return static_cast<float>(d);
  if (xspace == "q-space") return Stl_To_Q(stl);
  if (xspace == "s-space") return 2 * stl;
  return nan;
}

float Xspace_To_Stl(const std::string& xspace, float x, float lambda, float dtt1, float dtt2) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  if (xspace == "2theta") return static_cast<float>(std::sin(static_cast<double>(x) * to_rad / 2.0) / lambda);
  if (xspace == "TOF") {
    if (std::fabs(dtt2) <= 1e-20f) return static_cast<float>(dtt1 / (2.0 * x));
    const float d = Tof_To_D_Quadratic(x, dtt1, dtt2);
    // The comparison is also false for NaN, so a time without a real root gives NaN here too.
    return d > 0 ? static_cast<float>(1.0 / (2.0 * d)) : nan;
  }
  if (xspace == "d-space") return static_cast<float>(1.0 / (2.0 * x));
  if (xspace == "q-space") return Q_To_Stl(x);
  if (xspace == "s-space") return x / 2;
  return nan;
}

}  // namespace TELK_X_Space
