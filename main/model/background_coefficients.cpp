#include "main/model/background_coefficients.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/model/double_double.h"

namespace Background_Model {

std::vector<char> Excluded_Points(const Run_Model::Pattern_Record& p) {
  const int n = std::min<int>(p.NPTS, static_cast<int>(p.TXV.size()));
  std::vector<char> ex(static_cast<std::size_t>(std::max(n, 0)), 0);
  const auto x = p.TXV.begin();
  auto index = [&](float v, bool low) {
    if (p.Const_Step) return static_cast<int>((v - p.Thmin) / p.Step + 1.5f);
    if (low) return static_cast<int>(std::lower_bound(x, x + n, v) - x) + 1;
    return static_cast<int>(std::upper_bound(x, x + n, v) - x);
  };
  const std::size_t regions = std::min(p.Excl_Low.size(), p.Excl_High.size());
  for (std::size_t r = 0; r < regions; ++r) {
    if (p.Excl_High[r] <= p.Thmin) continue;
    const int a = std::max(1, index(p.Excl_Low[r], true)), b = std::min(n, index(p.Excl_High[r], false));
    for (int i = a; i <= b; ++i) ex[static_cast<std::size_t>(i - 1)] = 1;
    if (b == n) break;
  }
  return ex;
}

namespace {

// A series carried from a narrow range to a wide one grows like T_23 of the
// ratio of the ranges and sums back by cancellation: it is carried in
// quadruple precision where the compiler has it, else in double-double.
using Run_Model::Double_Double;
#if defined(__SIZEOF_FLOAT128__) && defined(__SIZEOF_INT128__)
using Native_Wide = __float128;
#else
using Native_Wide = Double_Double;
#endif

template <class T>
void rebase(std::vector<T>& c, T from_lo, T from_hi, T to_lo, T to_hi) {
  const std::size_t n = c.size();
  if (n == 0) return;
  // s = a w + b: the old argument s in terms of the new one w.
  const T a = (to_hi - to_lo) / (from_hi - from_lo);
  const T b = ((to_hi + to_lo) - (from_hi + from_lo)) / (from_hi - from_lo);
  // T_j(s) as a series in T_k(w), by T_(j+1) = 2 s T_j - T_(j-1).
  std::vector<T> prev(n, T(0)), cur(n, T(0)), next(n), out(n, T(0));
  prev[0] = T(1);
  if (n > 1) cur[0] = b, cur[1] = a;
  for (std::size_t k = 0; k < n; ++k) out[k] += c[0] * prev[k] + (n > 1 ? c[1] * cur[k] : T(0));
  for (std::size_t j = 2; j < n; ++j) {
    std::fill(next.begin(), next.end(), T(0));
    for (std::size_t k = 0; k < n; ++k) {
      if (cur[k] == T(0)) continue;
      const T v = T(2) * cur[k];
      next[k] += b * v;
      // w T_0 = T_1, w T_k = (T_(k+1) + T_(k-1)) / 2
      if (k == 0) {
        if (n > 1) next[1] += a * v;
      } else {
        if (k + 1 < n) next[k + 1] += T(0.5) * a * v;
        next[k - 1] += T(0.5) * a * v;
      }
    }
    for (std::size_t k = 0; k < n; ++k) next[k] -= prev[k];
    for (std::size_t k = 0; k < n; ++k) out[k] += c[j] * next[k];
    std::swap(prev, cur);
    std::swap(cur, next);
  }
  c = std::move(out);
}

template <class W>
W ten_power(int e) {
  W r = 1, t = 10;
  for (unsigned u = static_cast<unsigned>(std::abs(e)); u; u >>= 1, t *= t)
    if (u & 1u) r *= t;
  return e < 0 ? W(1) / r : r;
}

// The integer of the decimal digits (at most 36) as a wide real, and the
// digits of a wide real that holds an integer below 1e37.
#if defined(__SIZEOF_FLOAT128__) && defined(__SIZEOF_INT128__)
__float128 digits_value(const std::string& digits, __float128) {
  unsigned __int128 mant = 0;
  for (char ch : digits) mant = mant * 10 + static_cast<unsigned>(ch - '0');
  return static_cast<__float128>(mant);
}

std::string integer_digits(__float128 x) {
  auto n = static_cast<unsigned __int128>(x);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
    n /= 10;
  } while (n != 0);
  return digits;
}
#endif

// In two parts of at most 18 digits each, exact in 64-bit integers.
Double_Double digits_value(const std::string& digits, Double_Double) {
  const std::size_t split = digits.size() > 18 ? digits.size() - 18 : 0;
  const auto part = [](const std::string& d) {
    std::uint64_t v = 0;
    for (char ch : d) v = v * 10 + static_cast<unsigned>(ch - '0');
    return v;
  };
  // A 64-bit integer is exact as the sum of its high and low 32 bits.
  const auto wide = [](std::uint64_t v) {
    return Double_Double(static_cast<double>(v >> 32)) * Double_Double(4294967296.0) +
           Double_Double(static_cast<double>(v & 0xffffffffu));
  };
  const Double_Double low = wide(part(digits.substr(split)));
  if (split == 0) return low;
  return wide(part(digits.substr(0, split))) * ten_power<Double_Double>(18) + low;
}

std::string integer_digits(Double_Double x) {
  // x = high 1e18 + low, each part below 2^64, taken to integers exactly.
  const Double_Double e18 = ten_power<Double_Double>(18);
  Double_Double high = floor(x / e18);
  Double_Double low = x - high * e18;
  if (low < Double_Double(0)) high = high - Double_Double(1), low = low + e18;
  if (!(low < e18)) high = high + Double_Double(1), low = low - e18;
  const auto whole = [](const Double_Double& v) {
    const double h = std::floor(v.hi);
    const std::uint64_t u = static_cast<std::uint64_t>(h);
    const double l = std::floor(v.lo + (v.hi - h));
    return l < 0 ? u - static_cast<std::uint64_t>(-l) : u + static_cast<std::uint64_t>(l);
  };
  const std::uint64_t h = high < Double_Double(1) ? 0 : whole(high), l = whole(low);
  if (h == 0) return std::to_string(l);
  std::string tail = std::to_string(l);
  return std::to_string(h) + std::string(18 - std::min<std::size_t>(18, tail.size()), '0') + tail;
}

// A decimal word (sign, digits, point, exponent with E or D) in the wide
// precision; false for any other word.
template <class W>
bool parse_word(const std::string& w, W& v) {
  std::size_t i = 0;
  bool neg = false;
  if (i < w.size() && (w[i] == '+' || w[i] == '-')) neg = w[i++] == '-';
  std::string mant;
  int exp10 = 0, digits = 0, kept = 0;
  bool point = false;
  for (; i < w.size(); ++i) {
    const char ch = w[i];
    if (ch == '.' && !point) {
      point = true;
    } else if (ch >= '0' && ch <= '9') {
      ++digits;
      if (kept < 36) {
        if (!mant.empty() || ch != '0') ++kept;
        if (!mant.empty() || ch != '0') mant += ch;
        if (point) --exp10;
      } else if (!point) {
        ++exp10;
      }
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < w.size()) {
    if (!(w[i] == 'e' || w[i] == 'E' || w[i] == 'd' || w[i] == 'D')) return false;
    char* end = nullptr;
    const std::string tail = w.substr(i + 1);
    const long e = std::strtol(tail.c_str(), &end, 10);
    if (tail.empty() || *end != '\0' || e > 4000 || e < -4000) return false;
    exp10 += static_cast<int>(e);
  }
  v = digits_value(mant, W{}) * ten_power<W>(exp10);
  if (neg) v = -v;
  return true;
}

// x with d decimals ("-12.500"); empty when the digits do not fit 38.
template <class W>
std::string decimal_word(W x, int d) {
  const bool neg = x < W(0);
  const W scaled = (neg ? -x : x) * ten_power<W>(d) + W(0.5);
  if (!(scaled < W(1e37))) return {};
  std::string digits = integer_digits(scaled);
  if (static_cast<int>(digits.size()) <= d) digits.insert(0, static_cast<std::size_t>(d + 1) - digits.size(), '0');
  if (d > 0) digits.insert(digits.size() - static_cast<std::size_t>(d), 1, '.');
  const bool zero = digits.find_first_not_of("0.") == std::string::npos;
  return (neg && !zero ? "-" : "") + digits;
}

// The value of coefficient k that the model holds, with the digits of the
// file's word while that word still gives it.
template <class W>
W read_value(const Run_Model::Pattern_Record& p, int k) {
  const float g = p.Glb[static_cast<std::size_t>(13 + k)];
  const std::string& w = p.Cheb_Text[static_cast<std::size_t>(k)];
  W v = 0;
  if (!w.empty() && parse_word(w, v) && static_cast<float>(v) == g) return v;
  return g;
}

template <class W>
std::vector<W> model_series(const Run_Model::Pattern_Record& p, bool as_read) {
  std::vector<W> c(24);
  for (int k = 0; k < 24; ++k) c[static_cast<std::size_t>(k)] = as_read ? read_value<W>(p, k) : W(p.Glb[static_cast<std::size_t>(13 + k)]);
  return c;
}

// Inside its range a series sums without cancellation: extended precision.
long double series_at(const std::vector<long double>& c, long double u) {
  long double t0 = 1, t1 = u, v = c[0] + c[1] * u;
  for (std::size_t k = 2; k < c.size(); ++k) {
    const long double t2 = 2 * u * t1 - t0;
    t0 = t1, t1 = t2;
    v += c[k] * t2;
  }
  return v;
}

// The words, read back and carried to the fitted range as a run takes them
// (single precision), give the refined background at every fitted point to
// 1/10000 of its sigma.
template <class W>
bool gives_back(const Run_Model::Pattern_Record& p, const std::vector<std::string>& words) {
  std::vector<W> r(24);
  for (std::size_t k = 0; k < 24; ++k)
    if (!parse_word(words[k], r[k])) return false;
  rebase<W>(r, p.Thmin, p.Thmax, p.Cheb_Low, p.Cheb_High);
  std::vector<long double> back(24), c(24);
  for (std::size_t k = 0; k < 24; ++k) {
    back[k] = static_cast<float>(r[k]);
    c[k] = p.Glb[13 + k];
  }
  const auto ex = Excluded_Points(p);
  const long double mid = (static_cast<long double>(p.Cheb_Low) + p.Cheb_High) / 2,
                    half = (static_cast<long double>(p.Cheb_High) - p.Cheb_Low) / 2;
  for (std::size_t i = 0; i < ex.size(); ++i) {
    if (ex[i]) continue;
    const long double u = (p.TXV[i] - mid) / half;
    const double var = i < p.VAR.size() && p.VAR[i] > 0.0f ? p.VAR[i] : 1.0;
    const double diff = static_cast<double>(series_at(back, u) - series_at(c, u));
    if (!(std::fabs(diff) <= 1e-4 * std::sqrt(var))) return false;
  }
  return true;
}

template <class W>
std::vector<float> carried(const Run_Model::Pattern_Record& p, float lo, float hi) {
  const bool own = Own_Chebyshev_Range(p);
  std::vector<W> c = model_series<W>(p, !own);
  rebase<W>(c, own ? p.Cheb_Low : p.Thmin, own ? p.Cheb_High : p.Thmax, lo, hi);
  std::vector<float> out(24);
  for (std::size_t k = 0; k < 24; ++k) out[k] = static_cast<float>(c[k]);
  return out;
}

template <class W>
std::vector<std::string> file_words(const Run_Model::Pattern_Record& p, bool* faithful) {
  if (faithful) *faithful = true;
  std::vector<std::string> words(24);
  if (!Own_Chebyshev_Range(p)) {
    for (int k = 0; k < 24; ++k) {
      const std::string& w = p.Cheb_Text[static_cast<std::size_t>(k)];
      const float g = p.Glb[static_cast<std::size_t>(13 + k)];
      W v = 0, f = 0;
      if (w.empty() || !parse_word(w, v) || static_cast<float>(v) != g) continue;
      // The word where it holds more than the value's own text does.
      std::string t;
      fortran_io::append_format(t, "(F12.3)", {g}, true, 5);
      if (!parse_word(text::strip(t), f) || !(f == v)) words[static_cast<std::size_t>(k)] = w;
    }
    return words;
  }
  std::vector<W> b = model_series<W>(p, false);
  rebase<W>(b, p.Cheb_Low, p.Cheb_High, p.Thmin, p.Thmax);
  for (int d = 3; d <= 30; ++d) {
    for (std::size_t k = 0; k < 24; ++k) words[k] = decimal_word(b[k], d);
    if (std::any_of(words.begin(), words.end(), [](const std::string& w) { return w.empty(); })) break;
    if (gives_back<W>(p, words)) return words;
  }
  if (faithful) *faithful = false;
  for (std::size_t k = 0; k < 24; ++k) {
    const float g = p.Cheb_Read[k];
    const std::string& w = p.Cheb_Text[k];
    W v = 0;
    if (!w.empty() && parse_word(w, v) && static_cast<float>(v) == g) {
      words[k] = w;
      continue;
    }
    // The value read, with the decimals that give it back.
    for (int d = 3; d <= 30; ++d) {
      words[k] = decimal_word(W(g), d);
      if (words[k].empty() || (parse_word(words[k], v) && static_cast<float>(v) == g)) break;
    }
    if (words[k].empty()) {
      char e[32];
      std::snprintf(e, sizeof e, "%.8E", static_cast<double>(g));
      words[k] = e;
    }
  }
  return words;
}

}  // namespace

void Rebase_Chebyshev(std::vector<double>& c, double from_lo, double from_hi, double to_lo, double to_hi) {
  rebase<double>(c, from_lo, from_hi, to_lo, to_hi);
}

std::vector<float> Chebyshev_Carried(const Run_Model::Pattern_Record& p, float lo, float hi) {
  return carried<Native_Wide>(p, lo, hi);
}

std::vector<std::string> Chebyshev_File_Words(const Run_Model::Pattern_Record& p, bool* faithful) {
  return file_words<Native_Wide>(p, faithful);
}

namespace detail {

std::vector<float> Chebyshev_Carried_Double_Double(const Run_Model::Pattern_Record& p, float lo, float hi) {
  return carried<Double_Double>(p, lo, hi);
}

std::vector<std::string> Chebyshev_File_Words_Double_Double(const Run_Model::Pattern_Record& p, bool* faithful) {
  return file_words<Double_Double>(p, faithful);
}

}  // namespace detail

}  // namespace Background_Model
