// Edit descriptors for output, single input fields, and list-directed input.
// Decimal digits come from std::to_chars, which rounds the exact binary value
// to nearest (ties to even), as gfortran does through the C library.
#include "lib/maths/strings/fortran_io.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

#include "lib/maths/strings/fortran_io_detail.h"

namespace fortran_io {

long long nint(double x) {
  if (std::isnan(x)) return 0;
  const double r = std::round(x);  // halves away from zero, exact
  if (r >= 9.2233720368547758e18) return LLONG_MAX;
  if (r <= -9.2233720368547758e18) return LLONG_MIN;
  return static_cast<long long>(r);
}

namespace detail {

void put_stars(std::string& out, int w) {
  if (w > 0) out.append(static_cast<std::size_t>(w), '*');
}

// Right-justifies text[0..n) in a field of w (w <= 0: as is).
static void put_right(std::string& out, const char* text, int n, int w) {
  if (w > 0) {
    if (n > w) {
      put_stars(out, w);
      return;
    }
    out.append(static_cast<std::size_t>(w - n), ' ');
  }
  out.append(text, static_cast<std::size_t>(n));
}

// NaN and Infinity as gfortran writes them.
static void put_infnan(std::string& out, double v, int w) {
  const bool nan = std::isnan(v);
  const bool neg = std::signbit(v);
  int nb = w;
  if (nb <= 0) nb = nan ? 3 : (neg ? 4 : 3);
  if (nb < 3 || (!nan && neg && nb == 3)) {
    put_stars(out, nb);
    return;
  }
  const std::size_t start = out.size();
  out.append(static_cast<std::size_t>(nb), ' ');
  char* p = out.data() + start;
  if (nan) {
    std::memcpy(p + nb - 3, "NaN", 3);
    return;
  }
  const int mark = neg ? 8 : 7;
  if (nb > mark) {
    std::memcpy(p + nb - 8, "Infinity", 8);
    if (neg) p[nb - 9] = '-';
  } else {
    std::memcpy(p + nb - 3, "Inf", 3);
    if (neg) p[nb - 4] = '-';
  }
}

// Digits of |v| rounded to d decimals, as "III.FFF" or "III" (d == 0).
// Returns the length written into buf (buf must hold fixed_capacity(d)).
static int fixed_digits(double a, int d, char* buf, int cap) {
  // Common fields (|v| x 10^d below 1e12) from one rounded integer, unless
  // the product lies near a half, where the exact decimal expansion decides.
  static constexpr double p10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11};
  if (d >= 0 && d <= 11 && cap >= 32 && a < 1e12 / p10[d]) {
    const double q = a * p10[d];
    const double fl = std::floor(q);
    const double f = q - fl;
    if (std::fabs(f - 0.5) > 1e-3) {
      auto u = static_cast<unsigned long long>(fl) + (f > 0.5 ? 1ULL : 0ULL);
      const auto scale = static_cast<unsigned long long>(p10[d]);
      char* p = std::to_chars(buf, buf + cap, u / scale).ptr;
      if (d > 0) {
        *p++ = '.';
        unsigned long long frac = u % scale;
        for (int i = d - 1; i >= 0; --i) p[i] = static_cast<char>('0' + frac % 10), frac /= 10;
        p += d;
      }
      return static_cast<int>(p - buf);
    }
  }
  auto r = std::to_chars(buf, buf + cap, a, std::chars_format::fixed, d);
  if (r.ec != std::errc()) return -1;
  return static_cast<int>(r.ptr - buf);
}

// Digits of |v| rounded to n significant digits; returns the decimal
// exponent e of d.ddd x 10^e, writes the n digits into dig.
static int sci_digits(double a, int n, char* dig) {
  if (n < 1) n = 1;
  char small[72];
  std::string big;
  char* buf = small;
  std::size_t cap = sizeof small;
  if (n + 16 > static_cast<int>(sizeof small)) {
    big.resize(static_cast<std::size_t>(n) + 16);
    buf = big.data();
    cap = big.size();
  }
  auto r = std::to_chars(buf, buf + cap, a, std::chars_format::scientific, n - 1);
  // buf: D[.DDD]e[+-]XX
  const char* p = buf;
  int k = 0;
  dig[k++] = *p++;
  if (*p == '.') ++p;
  while (p < r.ptr && *p != 'e') dig[k++] = *p++;
  ++p;  // 'e'
  int e = 0;
  std::from_chars(*p == '+' ? p + 1 : p, r.ptr, e);
  return e;
}

void put_F(std::string& out, double v, int w, int d) {
  if (w > 0 && d >= w) {  // the decimals alone do not fit the field
    put_stars(out, w);
    return;
  }
  if (d < 0) d = 0;
  if (!std::isfinite(v)) {
    put_infnan(out, v, w);
    return;
  }
  const bool neg = std::signbit(v);
  const double a = std::fabs(v);
  char small[420];
  std::string big;
  char* buf = small;
  int cap = static_cast<int>(sizeof small);
  if (d > 80) {
    big.resize(static_cast<std::size_t>(d) + 340);
    buf = big.data();
    cap = static_cast<int>(big.size());
  }
  int n = fixed_digits(a, d, buf + 1, cap - 2);
  if (n < 0) {
    put_stars(out, w);
    return;
  }
  char* s = buf + 1;
  if (d > 0 && n >= 2 && s[0] == '0' && s[1] == '.') {
    // Leading zero is optional: kept only when it fits (F0.d drops it).
    const int need = n + (neg ? 1 : 0);
    if (w <= 0 || need > w) {
      ++s;
      --n;
    }
  } else if (d == 0) {
    s[n++] = '.';  // "III."
  }
  if (neg) {
    *--s = '-';
    ++n;
  }
  put_right(out, s, n, w);
}

// Appends the exponent part for E/ES/G: returns false when it does not fit.
// Its length follows the field's exponent width, so any width is safe.
static bool exponent_text(int x, int e, std::string& out) {
  const int ax = x < 0 ? -x : x;
  char dig[12];
  auto r = std::to_chars(dig, dig + sizeof dig, ax);
  const int nd = static_cast<int>(r.ptr - dig);
  if (e <= 0) {
    if (ax <= 99) {
      out += 'E';
      out += x < 0 ? '-' : '+';
      if (nd < 2) out += '0';
    } else if (ax <= 999) {
      out += x < 0 ? '-' : '+';
    } else {
      return false;
    }
  } else {
    if (nd > e) return false;
    out += 'E';
    out += x < 0 ? '-' : '+';
    out.append(static_cast<std::size_t>(e - nd), '0');
  }
  out.append(dig, static_cast<std::size_t>(nd));
  return true;
}

void put_E(std::string& out, double v, int w, int d, int e) {
  if (w > 0 && d >= w) {  // the decimals alone do not fit the field
    put_stars(out, w);
    return;
  }
  if (!std::isfinite(v)) {
    put_infnan(out, v, w);
    return;
  }
  if (d < 1) d = 1;
  const bool neg = std::signbit(v);
  const double a = std::fabs(v);
  std::string big;
  char small[128];
  char* buf = small;
  if (d + 32 > static_cast<int>(sizeof small)) {
    big.resize(static_cast<std::size_t>(d) + 32);
    buf = big.data();
  }
  // sign, optional 0, '.', d digits, exponent
  int n = 0;
  buf[n++] = '-';
  buf[n++] = '0';
  buf[n++] = '.';
  int x = 0;
  if (a == 0) {
    std::memset(buf + n, '0', static_cast<std::size_t>(d));
  } else {
    x = sci_digits(a, d, buf + n) + 1;
  }
  n += d;
  std::string ex;
  if (!exponent_text(x, e, ex)) {
    put_stars(out, w);
    return;
  }
  std::string text(buf + 1, static_cast<std::size_t>(n - 1));  // "0.ddd..."
  text += ex;
  if (w > 0 && static_cast<int>(text.size()) + (neg ? 1 : 0) > w) text.erase(0, 1);  // the optional leading zero
  if (neg) text.insert(0, 1, '-');
  put_right(out, text.data(), static_cast<int>(text.size()), w);
}

void put_ES(std::string& out, double v, int w, int d, int e) {
  if (w > 0 && d >= w) {  // the decimals alone do not fit the field
    put_stars(out, w);
    return;
  }
  if (!std::isfinite(v)) {
    put_infnan(out, v, w);
    return;
  }
  if (d < 0) d = 0;
  const bool neg = std::signbit(v);
  const double a = std::fabs(v);
  std::string big;
  char small[128];
  char* buf = small;
  if (d + 32 > static_cast<int>(sizeof small)) {
    big.resize(static_cast<std::size_t>(d) + 32);
    buf = big.data();
  }
  char dig[48];
  std::string bigdig;
  char* dp = dig;
  if (d + 1 > static_cast<int>(sizeof dig)) {
    bigdig.resize(static_cast<std::size_t>(d) + 1);
    dp = bigdig.data();
  }
  int x = 0;
  if (a == 0) {
    std::memset(dp, '0', static_cast<std::size_t>(d + 1));
  } else {
    x = sci_digits(a, d + 1, dp);
  }
  int n = 0;
  if (neg) buf[n++] = '-';
  buf[n++] = dp[0];
  buf[n++] = '.';
  std::memcpy(buf + n, dp + 1, static_cast<std::size_t>(d));
  n += d;
  std::string ex;
  if (!exponent_text(x, e, ex)) {
    put_stars(out, w);
    return;
  }
  std::string text(buf, static_cast<std::size_t>(n));
  text += ex;
  put_right(out, text.data(), static_cast<int>(text.size()), w);
}

// 10^d by repeated products in the kind's precision, as gfortran does.
template <class T>
static T exp10_kind(int d) {
  T r = 1;
  for (int i = 0; i < (d >= 0 ? d : -d); ++i) r *= 10;
  return d >= 0 ? r : T(1) / r;
}

// Gw.d chooses between E and F by thresholds computed in the precision of
// the value's kind (gfortran's rule; this is why 9.9995 gives 10.00 under
// G12.4 although F-rounding to four digits would give 9.999).
// list: the list-directed form, whose E form is 1PEw.(d-1) (= ESw.(d-1)).
template <class T>
static void put_G_kind(std::string& out, T v, int w, int d, int e, bool list = false) {
  if (w > 0 && d >= w) {  // the decimals alone do not fit the field
    put_stars(out, w);
    return;
  }
  if (!std::isfinite(v)) {
    put_infnan(out, static_cast<double>(v), w);
    return;
  }
  const T m = std::fabs(v);
  if (d <= 0) {
    put_E(out, static_cast<double>(v), w, d, e);
    return;
  }
  const T r = static_cast<T>(0.5);
  const T exp_d = exp10_kind<T>(d);
  const T r_sc = 1 - r / exp_d;
  T temp = static_cast<T>(0.1 * static_cast<double>(r_sc));
  if (m > 0 && (m < temp || r >= exp_d - m)) {
    if (list)
      put_ES(out, static_cast<double>(v), w, d - 1, e);
    else
      put_E(out, static_cast<double>(v), w, d, e);
    return;
  }
  int mid = 0, low = 0, high = d + 1, lbound = 0, ubound = d + 1;
  while (low <= high) {
    mid = (low + high) / 2;
    temp = exp10_kind<T>(mid - 1) * r_sc;
    if (m < temp) {
      ubound = mid;
      if (ubound == lbound + 1) break;
      high = mid - 1;
    } else if (m > temp) {
      lbound = mid;
      if (ubound == lbound + 1) {
        ++mid;
        break;
      }
      low = mid + 1;
    } else {
      ++mid;
      break;
    }
  }
  int npad = e <= 0 ? 4 : e + 2;
  if (w > 0 && npad >= w) npad = w - 1;
  const int dec = m == 0 ? d - 1 : d + 1 - mid;
  const std::size_t start = out.size();
  put_F(out, static_cast<double>(v), w > 0 ? w - npad : 0, dec);
  if (w > 0 && out.size() > start && out[start] == '*') {
    out.resize(start);
    put_stars(out, w);
    return;
  }
  out.append(static_cast<std::size_t>(npad), ' ');
}

void put_G(std::string& out, double v, int w, int d, int e) { put_G_kind<double>(out, v, w, d, e); }
void put_G(std::string& out, float v, int w, int d, int e) { put_G_kind<float>(out, v, w, d, e); }

// List-directed forms of gfortran: 1PG25.17E3 for double, 1PG16.9E2 for float.
void put_list_real(std::string& out, double v) { put_G_kind<double>(out, v, 25, 17, 3, true); }
void put_list_real(std::string& out, float v) { put_G_kind<float>(out, v, 16, 9, 2, true); }

void put_I(std::string& out, long long v, int w, int m) {
  char buf[48];
  int n = 0;
  const bool neg = v < 0;
  unsigned long long u = neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  char dig[24];
  auto r = std::to_chars(dig, dig + sizeof dig, u);
  int nd = static_cast<int>(r.ptr - dig);
  if (m == 0 && u == 0) {
    if (w > 0) out.append(static_cast<std::size_t>(w), ' ');
    return;
  }
  if (m > 0 && m > w && w > 0) {
    put_stars(out, w);
    return;
  }
  if (neg) buf[n++] = '-';
  const int zeros = (m > nd) ? m - nd : 0;
  if (zeros + nd + n > static_cast<int>(sizeof buf)) {
    std::string t(neg ? "-" : "");
    t.append(static_cast<std::size_t>(zeros), '0');
    t.append(dig, static_cast<std::size_t>(nd));
    put_right(out, t.data(), static_cast<int>(t.size()), w);
    return;
  }
  for (int i = 0; i < zeros; ++i) buf[n++] = '0';
  std::memcpy(buf + n, dig, static_cast<std::size_t>(nd));
  n += nd;
  put_right(out, buf, n, w);
}

void put_A(std::string& out, std::string_view s, int w) {
  if (w < 0) {
    out.append(s);
  } else if (static_cast<int>(s.size()) >= w) {
    out.append(s.substr(0, static_cast<std::size_t>(w)));
  } else {
    out.append(static_cast<std::size_t>(w) - s.size(), ' ');
    out.append(s);
  }
}

void put_L(std::string& out, bool v, int w) {
  if (w < 1) w = 1;
  out.append(static_cast<std::size_t>(w - 1), ' ');
  out.push_back(v ? 'T' : 'F');
}

// ---- Input fields -------------------------------------------------------

bool parse_int(std::string_view f, long long& v) {
  bool neg = false, any = false, sign = false;
  unsigned long long u = 0;
  for (char c : f) {
    if (c == ' ' || c == '\t') continue;
    if ((c == '+' || c == '-') && !any && !sign) {
      sign = true;
      neg = c == '-';
      continue;
    }
    if (c < '0' || c > '9') return false;
    any = true;
    const unsigned dgt = static_cast<unsigned>(c - '0');
    if (u > (static_cast<unsigned long long>(LLONG_MAX) + 1ULL - dgt) / 10ULL) return false;
    u = u * 10ULL + dgt;
  }
  if (sign && !any) return false;
  if (!neg && u > static_cast<unsigned long long>(LLONG_MAX)) return false;
  v = neg ? static_cast<long long>(0ULL - u) : static_cast<long long>(u);
  return true;
}

// Normalises a Fortran real field into "[-]digits[.digits][e[-]digits]" for
// from_chars.  d >= 0: a field without a point takes its last d digits as
// the fraction.  blanks_ignored: fixed fields (blanks count as nothing).
// Returns 0 ok, 1 malformed; special: 2 = Inf, 3 = NaN (sign in neg).
static int normalise_real(std::string_view f, int d, bool blanks_ignored, std::string& norm, bool& neg) {
  norm.clear();
  neg = false;
  std::size_t i = 0;
  const std::size_t n = f.size();
  auto skip = [&]() {
    if (blanks_ignored)
      while (i < n && (f[i] == ' ' || f[i] == '\t')) ++i;
  };
  skip();
  if (i < n && (f[i] == '+' || f[i] == '-')) {
    neg = f[i] == '-';
    ++i;
  }
  skip();
  // Inf / NaN
  if (i < n && (f[i] == 'i' || f[i] == 'I' || f[i] == 'n' || f[i] == 'N')) {
    std::string w;
    for (; i < n; ++i) {
      if (f[i] == ' ' || f[i] == '\t') {
        if (blanks_ignored) continue;
        break;
      }
      w.push_back(static_cast<char>(f[i] >= 'a' && f[i] <= 'z' ? f[i] - 32 : f[i]));
    }
    if (w == "INF" || w == "INFINITY") return 2;
    if (w == "NAN" || (w.size() > 5 && w.compare(0, 4, "NAN(") == 0 && w.back() == ')')) return 3;
    return 1;
  }
  std::string mant;
  int point = -1;  // digits before the point
  int ndig = 0;
  for (; i < n; ++i) {
    const char c = f[i];
    if (c == ' ' || c == '\t') {
      if (blanks_ignored) continue;
      break;
    }
    if (c >= '0' && c <= '9') {
      mant.push_back(c);
      ++ndig;
    } else if (c == '.' && point < 0) {
      point = ndig;
    } else {
      break;
    }
  }
  if (ndig == 0) {
    // An empty field, a lone sign or a lone point read as zero (as gfortran
    // does); anything more without a digit ("e5", "--1") is malformed.
    if (i < n || !blanks_ignored) return 1;  // list-directed: a digit is needed
    if (point < 0) neg = false;
    norm = "0";
    return 0;
  }
  long long ex = 0;
  if (i < n) {
    char c = f[i];
    bool have_exp = false;
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q') {
      ++i;
      skip();
      have_exp = true;
    } else if (c == '+' || c == '-') {
      have_exp = true;  // "1.5-3"
    } else {
      return 1;
    }
    if (have_exp) {
      bool eneg = false, edig = false;
      if (i < n && (f[i] == '+' || f[i] == '-')) {
        eneg = f[i] == '-';
        ++i;
      }
      for (; i < n; ++i) {
        const char ch = f[i];
        if (ch == ' ' || ch == '\t') {
          if (blanks_ignored) continue;
          break;
        }
        if (ch < '0' || ch > '9') return 1;
        edig = true;
        if (ex < 100000) ex = ex * 10 + (ch - '0');
      }
      if (!edig) return 1;
      if (eneg) ex = -ex;
    }
  }
  if (!blanks_ignored) {
    if (i < n) return 1;
  } else {
    for (; i < n; ++i)
      if (f[i] != ' ' && f[i] != '\t') return 1;
  }
  if (point < 0) {
    if (d > 0) ex -= d;
    point = ndig;
  }
  norm = mant.substr(0, static_cast<std::size_t>(point));
  if (norm.empty()) norm = "0";
  if (point < ndig) {
    norm.push_back('.');
    norm.append(mant, static_cast<std::size_t>(point), std::string::npos);
  }
  if (ex != 0) {
    norm.push_back('e');
    norm.append(std::to_string(ex));
  }
  return 0;
}

template <class T>
static bool convert_real(int rc, bool neg, const std::string& norm, T& v) {
  if (rc == 1) return false;
  if (rc == 2) {
    v = neg ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    return true;
  }
  if (rc == 3) {
    v = std::numeric_limits<T>::quiet_NaN();
    return true;
  }
  T t{};
  auto r = std::from_chars(norm.data(), norm.data() + norm.size(), t);
  if (r.ec == std::errc::result_out_of_range) {
    // overflow to infinity, underflow to zero, as the C library does
    double big = std::strtod(norm.c_str(), nullptr);
    t = static_cast<T>(big);
  } else if (r.ec != std::errc() || r.ptr != norm.data() + norm.size()) {
    return false;
  }
  v = neg ? -t : t;
  return true;
}

bool parse_real(std::string_view f, int d, bool fixed, double& v) {
  std::string norm;
  bool neg = false;
  const int rc = normalise_real(f, d, fixed, norm, neg);
  return convert_real(rc, neg, norm, v);
}

bool parse_real(std::string_view f, int d, bool fixed, float& v) {
  std::string norm;
  bool neg = false;
  const int rc = normalise_real(f, d, fixed, norm, neg);
  return convert_real(rc, neg, norm, v);
}

bool parse_logical(std::string_view f, bool& v) {
  std::size_t i = 0;
  while (i < f.size() && (f[i] == ' ' || f[i] == '\t')) ++i;
  if (i < f.size() && f[i] == '.') ++i;
  if (i >= f.size()) return false;
  const char c = f[i];
  if (c == 'T' || c == 't') {
    v = true;
    return true;
  }
  if (c == 'F' || c == 'f') {
    v = false;
    return true;
  }
  return false;
}

std::string cut_message(std::string m) {
  if (m.size() > 150) m.resize(150);
  return m;
}

}  // namespace detail

// ---- Public single descriptors ------------------------------------------

void append_I(std::string& out, long long v, int w, int m) { detail::put_I(out, v, w, m); }
void append_F(std::string& out, double v, int w, int d) { detail::put_F(out, v, w, d); }
void append_E(std::string& out, double v, int w, int d, int e) { detail::put_E(out, v, w, d, e); }
void append_ES(std::string& out, double v, int w, int d, int e) { detail::put_ES(out, v, w, d, e); }
void append_G(std::string& out, double v, int w, int d, int e) { detail::put_G(out, v, w, d, e); }
void append_G_float(std::string& out, float v, int w, int d, int e) { detail::put_G(out, v, w, d, e); }
void append_A(std::string& out, std::string_view s, int w) { detail::put_A(out, s, w); }

std::string write_I(long long v, int w, int m) {
  std::string s;
  detail::put_I(s, v, w, m);
  return s;
}
std::string write_F(double v, int w, int d) {
  std::string s;
  detail::put_F(s, v, w, d);
  return s;
}
std::string write_E(double v, int w, int d, int e) {
  std::string s;
  detail::put_E(s, v, w, d, e);
  return s;
}
std::string write_ES(double v, int w, int d, int e) {
  std::string s;
  detail::put_ES(s, v, w, d, e);
  return s;
}
std::string write_G(double v, int w, int d, int e) {
  std::string s;
  detail::put_G(s, v, w, d, e);
  return s;
}
std::string write_G_float(float v, int w, int d, int e) {
  std::string s;
  detail::put_G(s, v, w, d, e);
  return s;
}
std::string write_A(std::string_view s, int w) {
  std::string o;
  detail::put_A(o, s, w);
  return o;
}
std::string write_L(bool v, int w) {
  std::string o;
  detail::put_L(o, v, w);
  return o;
}

bool read_I(std::string_view field, long long& v) { return detail::parse_int(field, v); }
bool read_F(std::string_view field, int d, double& v) {
  try {
    return detail::parse_real(field, d, true, v);
  } catch (const std::exception&) {
    return false;
  }
}
bool read_F(std::string_view field, int d, float& v) {
  try {
    return detail::parse_real(field, d, true, v);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace fortran_io
