// String basics and file-name parts of TELK_String_Utilities.
#include "lib/maths/strings/string_utilities.h"

#include "lib/maths/general/math_general.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/strings_detail.h"

namespace TELK_String_Utilities {

bool Err_String = false;
std::string Err_String_Message;

namespace detail {

// A later error overwrites an earlier one, and the flag stays set until Init_Err_String clears it.
// The message is cut to the 150 characters the header promises.
void set_error(const std::string& message) {
  Err_String = true;
  Err_String_Message = message.substr(0, 150);
}

// The bits of n select which squares of ten are multiplied in: for n = 5 (binary 101) r takes 10,
// skips 100, then takes 10^4, giving 10^5. Negating in unsigned arithmetic keeps even the smallest
// int from overflowing.
float powi10(int n) {
  // Binary powering in single precision, the reciprocal for a negative power.
  unsigned m = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
  float base = 10.0f;
  float r = 1.0f;
  while (m) {
    if (m & 1u) r *= base;
    m >>= 1;
    if (m) base *= base;
  }
  return n < 0 ? 1.0f / r : r;
}

// Fraction detection follows the general-maths tolerance (Set_Epsg).
bool zbelong(float x) { return TELK_Math_General::ZbelongN(x); }

bool negligible(float x) { return TELK_Math_General::NegligibleR(x); }

}  // namespace detail

using namespace detail;

void Init_Err_String() {
  Err_String = false;
  Err_String_Message.clear();
}

// ---- Case conversion

std::string L_Case(const std::string& text) { return lower(text); }
std::string U_Case(const std::string& text) { return upper(text); }
void Lcase(std::string& text) { text = lower(text); }
void Ucase(std::string& text) { text = upper(text); }

// Squeezes the blanks out but pads back to the trimmed length, so "a b c" becomes "abc" and two
// blanks.
std::string Pack_String(const std::string& text) {
  const std::size_t n = len_trim(text);
  return fit(remove_blanks(text.substr(0, n)), n);
}

// Cuts at the last occurrence of the marker, not the first, and pads back to the trimmed length:
// "run.cfl" with ".cfl" gives "run" and four blanks. A blank marker only trims the text.
std::string Strip_String(const std::string& text, const std::string& marker) {
  const std::size_t n = len_trim(text);
  const std::string p = text::rtrim(marker);
  if (p.empty()) return text.substr(0, n);
  const std::size_t at = text.rfind(p);
  if (at == std::string::npos) return fit(text, n);
  return fit(text.substr(0, at), n);
}

int String_Count(const std::string& text, const std::string& pattern) {
  const std::string t = text::rtrim(text);
  const std::string p = text::rtrim(pattern);
  if (p.empty()) return 0;
  int count = 0;
  // A single character needs its own loop: below, the search would resume on the match itself and
  // never advance.
  if (p.size() == 1) {
    for (char c : t)
      if (c == p[0]) ++count;
    return count;
  }
  // The search resumes on the last character of each occurrence.
  std::size_t from = 0;
  for (;;) {
    const std::size_t k = t.find(p, from);
    if (k == std::string::npos) return count;
    ++count;
    // Occurrences may share one character: "aa" is counted twice in "aaa", at 0 and at 1.
    from = k + p.size() - 1;
  }
}

void SString_Replace(std::string& text, const std::string& pattern, const std::string& replacement,
                     std::string& warning) {
  warning.clear();
  const std::size_t len = text.size();
  if (pattern.empty()) return;  // an empty pattern changes nothing

  // This test chooses the method. Searching again from the start would find the pattern inside
  // each replacement, so such a replacement takes the single pass further down.
  if (replacement.find(pattern) == std::string::npos) {
    // Replace the first occurrence and search again from the start, until
    // none is left.  A step that leaves the text as it was ends the work.
    const std::size_t guard = (len + 1) * (len + 1) + 16;
    // A replacement may form a new occurrence with its neighbours: "ab" to "b" turns "aab" into
    // "ab " and then "b  ". The guard bounds rewrites that would otherwise cycle.
    for (std::size_t iter = 0; iter < guard; ++iter) {
      const std::size_t p = text.find(pattern);
      if (p == std::string::npos) return;
      std::string next = text.substr(0, p) + replacement + text.substr(p + pattern.size());
      next = fit(next, len);
      // Padding can restore what was removed: deleting " " from "ab " gives "ab " again, which
      // would repeat until the guard ran out.
      if (next == text) return;
      text = std::move(next);
    }
    return;
  }

  // The replacement holds the pattern: cut the text at the occurrences
  // (taken left to right without overlap) and rebuild it.
  const std::string p = text::rtrim(pattern);
  if (p.empty()) return;  // blanks in blanks: nothing to cut at
  const std::size_t m = p.size();
  const std::size_t L = len_trim(text);
  std::vector<std::size_t> pos;  // 0-based starts
  for (std::size_t k = 0; k + m <= L;) {
    if (text.compare(k, m, p) == 0) {
      pos.push_back(k);
      k += m;
    } else {
      ++k;
    }
  }
  if (pos.empty()) return;
  // Matching uses the trimmed pattern, but each cut skips its full length, trailing blanks
  // included. A skip may therefore pass the start of the next occurrence, for which piece returns
  // an empty string.
  const std::size_t full = pattern.size();
  auto piece = [&](std::size_t from, std::size_t to) {  // [from, to), kept whole
    if (from >= to || from >= text.size()) return std::string();
    return text.substr(from, to - from);
  };
  std::vector<std::string> pieces;
  pieces.push_back(piece(0, pos[0]));
  for (std::size_t j = 1; j < pos.size(); ++j) pieces.push_back(piece(pos[j - 1] + full, pos[j]));
  pieces.push_back(piece(pos.back() + full, text.size()));

  std::string out;
  for (std::size_t j = 0; j < pos.size(); ++j) {
    // fit pads out to len on each pass, so it must be trimmed before more is appended, or the new
    // text would fall beyond the cut. With "+" to "++", "a + b" goes through "a++" to "a++ b"; the
    // blank before the plus is lost.
    out = fit(text::rtrim(out) + text::rtrim(pieces[j]) + replacement, len);
  }
  out = fit(text::rtrim(out) + text::rtrim(pieces.back()), len);
  text = std::move(out);
}

bool Equal_Sets_Text(const std::vector<std::string>& text1, int n1, const std::vector<std::string>& text2,
                     int n2) {
  // Two lists are the same set when every text of each is found in the other;
  // texts compare without their trailing blanks.
  if (n1 != n2) return false;
  if (n1 <= 0) return true;
  if (text1.size() < static_cast<std::size_t>(n1) || text2.size() < static_cast<std::size_t>(n2)) return false;
  auto contained = [](const std::vector<std::string>& x, const std::vector<std::string>& y, int n) {
    for (int i = 0; i < n; ++i) {
      const std::string a = text::rtrim(x[static_cast<std::size_t>(i)]);
      bool found = false;
      for (int j = 0; j < n && !found; ++j) found = (a == text::rtrim(y[static_cast<std::size_t>(j)]));
      if (!found) return false;
    }
    return true;
  };
  // Both directions are needed: {a, a} lies within {a, b}, but not the reverse. Repeats carry no
  // weight, so {a, a, b} equals {a, b, b}.
  return contained(text1, text2, n1) && contained(text2, text1, n2);
}

// The number is right-aligned in the first w columns and the rest of the 40 stays blank. A width
// below 1 gives only blanks, and one above 40 is taken as 40.
std::string Real_To_String(float value, int w) {
  std::string out(40, ' ');
  if (w < 1) return out;
  if (w > 40) w = 40;
  auto put_right = [&](const std::string& s) {
    const std::size_t n = std::min<std::size_t>(s.size(), static_cast<std::size_t>(w));
    // When s is longer than w, its last w characters are kept.
    out.replace(static_cast<std::size_t>(w) - n, n, s.substr(s.size() - n));
  };
  if (std::isnan(value)) {
    put_right("NaN");
    return out;
  }
  if (std::isinf(value)) {
    put_right("INF");
    return out;
  }
  // The small offset puts zero and tiny negative values on the positive side, where no column is
  // set aside for a sign (f = 0).
  const float t = value + 0.001f;
  float a;
  int f;
  long long limit;
  if (t > 0.0f) {
    a = t;
    f = 0;
    limit = static_cast<long long>(std::pow(10.0, w - 1)) - 1;
  } else {
    a = std::fabs(t);
    f = 1;
    limit = static_cast<long long>(std::pow(10.0, w - 2)) - 1;
  }
  std::string s;
  if (static_cast<double>(a) > static_cast<double>(limit)) {
    const int e = w - f - 6 >= 0 ? w - f - 6 : 1;
    s = fortran_io::write_E(value, w, e);
  } else {
    // m counts the integer digits plus two columns. For 12.5 and w = 8 two divisions give m = 4,
    // hence 4 decimals: "12.5000". The do-while counts one digit even for values below 1.
    int m = 2;
    do {
      a /= 10.0f;
      ++m;
    } while (a > 1.0f);
    const int d = std::max(0, w - f - m);
    s = fortran_io::write_F(value, w, d);
  }
  put_right(s);
  return out;
}

// ---- File-name parts and free unit numbers

void Get_Basename(const std::string& filename, const std::string& dirsep, std::string& basename) {
  const std::string sep = text::rtrim(dirsep);
  if (sep.empty()) {
    basename.clear();
    return;
  }
  const std::size_t i = filename.rfind(sep);
  basename = i == std::string::npos ? filename : filename.substr(i + 1);
}

// Both slash styles are accepted. A name without either is returned whole, not as an empty
// directory.
void Get_Dirname(const std::string& filename, std::string& directory) {
  const std::size_t i = filename.find_last_of("/\\");
  directory = i == std::string::npos ? filename : filename.substr(0, i);
}

void Get_Extension(const std::string& filename, std::string& extension, bool dotinc) {
  const std::size_t i = filename.rfind('.');
  if (i == std::string::npos) {
    extension.clear();
    return;
  }
  extension = filename.substr(dotinc ? i : i + 1);
}

// Units 5 and 6 are never offered, as unit_is_open reports them open. The number is not reserved:
// a second call before the unit is opened returns the same one. With no free unit up to 499, lun
// is -1.
void Get_LogUnit(int& lun) {
  for (int u = 1; u <= 499; ++u) {
    if (!fortran_io::unit_is_open(u)) {
      lun = u;
      return;
    }
  }
  lun = -1;
}

}  // namespace TELK_String_Utilities
