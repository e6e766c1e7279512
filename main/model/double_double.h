// Double_Double: a real carried as the unevaluated sum of two doubles
// (about 106 bits), for the control-file layer's wide sums where the
// compiler offers no quadruple type.  Only what those sums need: the four
// operations, comparisons, and conversions from and to the built-in types.
// The error-free sums and products are the standard ones (two-sum, and the
// product by fused multiply-add), so results do not depend on contraction.
#pragma once

#include <cmath>

namespace Run_Model {

struct Double_Double {
  double hi = 0.0, lo = 0.0;

  constexpr Double_Double() = default;
  constexpr Double_Double(double v) : hi(v) {}  // NOLINT: converts as the built-in reals do
  constexpr Double_Double(float v) : hi(v) {}   // NOLINT
  constexpr Double_Double(int v) : hi(v) {}     // NOLINT
  constexpr Double_Double(double h, double l) : hi(h), lo(l) {}

  explicit operator double() const { return hi + lo; }
  // Rounded once from the double nearest to the sum.
  explicit operator float() const { return static_cast<float>(hi + lo); }
};

namespace detail {

inline Double_Double quick_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

inline Double_Double two_sum(double a, double b) {
  const double s = a + b, bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

inline Double_Double two_prod(double a, double b) {
  const double p = a * b;
  return {p, std::fma(a, b, -p)};
}

}  // namespace detail

inline Double_Double operator+(const Double_Double& x, const Double_Double& y) {
  Double_Double s = detail::two_sum(x.hi, y.hi);
  const Double_Double t = detail::two_sum(x.lo, y.lo);
  s.lo += t.hi;
  s = detail::quick_two_sum(s.hi, s.lo);
  s.lo += t.lo;
  return detail::quick_two_sum(s.hi, s.lo);
}

inline Double_Double operator-(const Double_Double& x) { return {-x.hi, -x.lo}; }
inline Double_Double operator-(const Double_Double& x, const Double_Double& y) { return x + (-y); }

inline Double_Double operator*(const Double_Double& x, const Double_Double& y) {
  Double_Double p = detail::two_prod(x.hi, y.hi);
  p.lo += x.hi * y.lo + x.lo * y.hi;
  return detail::quick_two_sum(p.hi, p.lo);
}

inline Double_Double operator/(const Double_Double& x, const Double_Double& y) {
  const double q1 = x.hi / y.hi;
  Double_Double r = x - Double_Double(q1) * y;
  const double q2 = r.hi / y.hi;
  r = r - Double_Double(q2) * y;
  const double q3 = r.hi / y.hi;
  return detail::quick_two_sum(q1, q2) + Double_Double(q3);
}

inline Double_Double& operator+=(Double_Double& x, const Double_Double& y) { return x = x + y; }
inline Double_Double& operator-=(Double_Double& x, const Double_Double& y) { return x = x - y; }
inline Double_Double& operator*=(Double_Double& x, const Double_Double& y) { return x = x * y; }

inline bool operator==(const Double_Double& x, const Double_Double& y) { return x.hi == y.hi && x.lo == y.lo; }
inline bool operator<(const Double_Double& x, const Double_Double& y) {
  return x.hi < y.hi || (x.hi == y.hi && x.lo < y.lo);
}

// The largest integer not above x.
inline Double_Double floor(const Double_Double& x) {
  const double h = std::floor(x.hi);
  if (h != x.hi) return {h, 0.0};
  return detail::quick_two_sum(h, std::floor(x.lo));
}

}  // namespace Run_Model
