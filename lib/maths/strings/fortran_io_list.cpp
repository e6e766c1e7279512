// List-directed ("free-format") input of one record.
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <exception>
#include <string>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/fortran_io_detail.h"

namespace fortran_io {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* kind_name(const Target& t) {
  switch (t.index()) {
    case 0:
    case 1: return "an integer";
    case 2:
    case 3: return "a real number";
    case 4: return "a text";
    default: return "a logical";
  }
}

// Stores text into the target; false when it is not a value of its kind.
bool assign(const Target& t, std::string_view text, bool quoted) {
  if (quoted && t.index() != 4) return false;
  switch (t.index()) {
    case 0: {
      long long v = 0;
      if (text.empty() || !detail::parse_int(text, v) || v < INT_MIN || v > INT_MAX) return false;
      *std::get<0>(t) = static_cast<int>(v);
      return true;
    }
    case 1: {
      long long v = 0;
      if (text.empty() || !detail::parse_int(text, v)) return false;
      *std::get<1>(t) = v;
      return true;
    }
    case 2: {
      float v = 0;
      if (text.empty() || !detail::parse_real(text, 0, false, v)) return false;
      *std::get<2>(t) = v;
      return true;
    }
    case 3: {
      double v = 0;
      if (text.empty() || !detail::parse_real(text, 0, false, v)) return false;
      *std::get<3>(t) = v;
      return true;
    }
    case 4:
      std::get<4>(t)->assign(text);
      return true;
    default: {
      bool v = false;
      if (!detail::parse_logical(text, v)) return false;
      *std::get<5>(t) = v;
      return true;
    }
  }
}

}  // namespace

ListReadResult read_list(std::string_view line, const std::vector<Target>& targets) {
  ListReadResult res;
  try {
    const std::size_t n = line.size();
    const std::size_t nt = targets.size();
    std::size_t i = 0;
    std::size_t next = 0;  // next target
    int value_no = 0;      // values seen (for messages)
    std::string word;
    while (next < nt) {
      while (i < n && is_blank(line[i])) ++i;
      if (i >= n) {
        res.status = -1;
        res.message = detail::cut_message("list-directed read: " + std::to_string(next) + " value(s) found, " +
                                          std::to_string(nt) + " expected");
        return res;
      }
      if (line[i] == '/') return res;  // ends the read, the rest unchanged
      if (line[i] == ',') {            // null value
        ++i;
        ++value_no;
        ++next;
        continue;
      }
      // Repeat count r*
      long long repeat = 1;
      bool had_repeat = false;
      std::size_t j = i;
      while (j < n && line[j] >= '0' && line[j] <= '9') ++j;
      if (j > i && j < n && line[j] == '*') {
        long long r = 0;
        if (!detail::parse_int(line.substr(i, j - i), r) || r < 1) {
          res.status = 1;
          res.message = detail::cut_message("list-directed read: bad repeat count '" +
                                            std::string(line.substr(i, j - i + 1)) + "'");
          return res;
        }
        repeat = r;
        had_repeat = true;
        i = j + 1;
      }
      bool null_value = false;
      bool quoted = false;
      const std::size_t vstart = i;
      word.clear();
      if (had_repeat) {
        if (i >= n || is_blank(line[i]) || line[i] == ',' || line[i] == '/') null_value = true;
      }
      if (!null_value) {
        if (line[i] == '\'' || line[i] == '"') {
          const char q = line[i++];
          bool closed = false;
          while (i < n) {
            if (line[i] == q) {
              if (i + 1 < n && line[i + 1] == q) {
                word.push_back(q);
                i += 2;
                continue;
              }
              ++i;
              closed = true;
              break;
            }
            word.push_back(line[i++]);
          }
          if (!closed) {
            res.status = 1;
            res.message = detail::cut_message("list-directed read: value " + std::to_string(value_no + 1) +
                                              " has no closing quote: " + std::string(line.substr(vstart)));
            return res;
          }
          quoted = true;
          if (i < n && !is_blank(line[i]) && line[i] != ',' && line[i] != '/') {
            res.status = 1;
            res.message = detail::cut_message("list-directed read: no separator after value " +
                                              std::to_string(value_no + 1) + " (" +
                                              std::string(line.substr(vstart, i - vstart + 1)) + ")");
            return res;
          }
        } else {
          while (i < n && !is_blank(line[i]) && line[i] != ',' && line[i] != '/') word.push_back(line[i++]);
        }
      }
      for (long long r = 0; r < repeat && next < nt; ++r) {
        ++value_no;
        if (!null_value) {
          if (!assign(targets[next], word, quoted)) {
            res.status = 1;
            res.message = detail::cut_message("list-directed read: value " + std::to_string(value_no) + " '" +
                                              std::string(line.substr(vstart, i - vstart)) + "' is not " +
                                              kind_name(targets[next]));
            return res;
          }
          ++res.count;
        }
        ++next;
      }
      // separator: blanks, then at most one comma
      while (i < n && is_blank(line[i])) ++i;
      if (i < n && line[i] == ',') ++i;
    }
  } catch (const std::exception& ex) {
    res.status = 1;
    res.message = detail::cut_message(std::string("list-directed read: ") + ex.what());
  }
  return res;
}

namespace {

// m x 10^e10 as a float through double: exact operands give a correctly
// rounded double, and rounding that to float gives the float nearest the
// decimal unless the double lies exactly on a midpoint between two floats
// (then false, and the caller reads the text itself).
bool through_double(std::uint64_t m, int e10, float& r) {
  static constexpr double pow10d[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (m >= (std::uint64_t{1} << 53) || e10 < -22 || e10 > 22) return false;
  const double d = e10 >= 0 ? static_cast<double>(m) * pow10d[e10] : static_cast<double>(m) / pow10d[-e10];
  if (d >= 3.0e38 || (d != 0 && d < 1.0e-37)) return false;  // beyond the normal floats
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  if ((bits & ((std::uint64_t{1} << 29) - 1)) == (std::uint64_t{1} << 28)) return false;
  r = static_cast<float>(d);
  return true;
}

// A plain decimal number (sign, digits, point, e/E exponent) read exactly as
// the general path reads it: a mantissa and power of ten that are exact in
// single precision give one correctly rounded operation, most others go
// through double, the rest through from_chars.  False for anything else
// (d exponents, "1.5-3", Inf, ...).
bool fast_real(const char* p, const char* end, const char*& stop, float& v) {
  static constexpr float pow10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  const char* const start = p;
  bool neg = false;
  if (p < end && (*p == '+' || *p == '-')) neg = *p++ == '-';
  const char* const digits0 = p;
  std::uint64_t m = 0;
  while (p < end && static_cast<unsigned char>(*p - '0') < 10) m = m * 10 + static_cast<unsigned>(*p++ - '0');
  int ndig = static_cast<int>(p - digits0), frac = 0;
  if (p < end && *p == '.') {
    const char* f0 = ++p;
    while (p < end && static_cast<unsigned char>(*p - '0') < 10) m = m * 10 + static_cast<unsigned>(*p++ - '0');
    frac = static_cast<int>(p - f0);
    ndig += frac;
  }
  if (ndig == 0 || ndig > 18) return false;  // long mantissas: the general path
  int e10 = -frac;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool eneg = false;
    if (p < end && (*p == '+' || *p == '-')) eneg = *p++ == '-';
    const char* e0 = p;
    int e = 0;
    while (p < end && static_cast<unsigned char>(*p - '0') < 10 && e < 10000) e = e * 10 + (*p++ - '0');
    if (p == e0) return false;
    e10 += eneg ? -e : e;
  }
  if (p < end && !is_blank(*p) && *p != '/') return false;  // not the end of a plain number
  float r;
  if (m <= (1u << 24) && e10 >= -10 && e10 <= 10) {
    r = e10 >= 0 ? static_cast<float>(m) * pow10[e10] : static_cast<float>(m) / pow10[-e10];
  } else if (!through_double(m, e10, r)) {
    const char* b = start + (start[0] == '+' || start[0] == '-' ? 1 : 0);
    const auto res = std::from_chars(b, p, r);
    if (res.ec != std::errc() || res.ptr != p) return false;
  }
  v = neg ? -r : r;
  stop = p;
  return true;
}

}  // namespace

bool read_plain_decimal(std::string_view text, std::size_t& pos, float& v) {
  if (pos >= text.size()) return false;
  const char* stop = nullptr;
  if (!fast_real(text.data() + pos, text.data() + text.size(), stop, v)) return false;
  pos = static_cast<std::size_t>(stop - text.data());
  return true;
}

ListReadResult read_list_reals(std::string_view line, std::span<float> out) {
  // A word that is not a plain number (commas, repeat counts, quotes, other
  // exponent forms) sends the whole line through the general path.
  ListReadResult res;
  const std::size_t n = line.size();
  std::size_t i = 0;
  for (std::size_t k = 0; k < out.size(); ++k) {
    while (i < n && is_blank(line[i])) ++i;
    if (i >= n) {
      res.status = -1;  // no message: running out is the common case here
      return res;
    }
    if (line[i] == '/') return res;
    float v;
    const char* stop = nullptr;
    if (!fast_real(line.data() + i, line.data() + n, stop, v)) {
      // As many targets as the line can hold values (words, commas and
      // repeat counts bound them), so that a long output costs nothing.
      std::size_t bound = 0;
      for (std::size_t a = 0; a < n;) {
        if (line[a] == ',') {
          ++bound, ++a;
          continue;
        }
        if (is_blank(line[a])) {
          ++a;
          continue;
        }
        std::size_t b = a;
        long long r = 0;
        while (b < n && line[b] >= '0' && line[b] <= '9' && r < (1LL << 40)) r = r * 10 + (line[b++] - '0');
        bound += (b < n && line[b] == '*' && r > 0) ? static_cast<std::size_t>(r) : 1;
        while (a < n && !is_blank(line[a]) && line[a] != ',') ++a;
      }
      const std::size_t m = std::min(out.size(), bound + 1);
      std::vector<Target> t(m);
      for (std::size_t q = 0; q < m; ++q) t[q] = &out[q];
      return read_list(line, t);
    }
    out[k] = v;
    ++res.count;
    i = static_cast<std::size_t>(stop - line.data());
  }
  return res;
}

}  // namespace fortran_io
