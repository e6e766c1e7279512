// Numbers and words in text: Cutst, Getword, GETNUM, Getnum_Std, SetNum_Std.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/strings_detail.h"

namespace TELK_String_Utilities {

using namespace detail;

// Splits the first blank-delimited word off line1, which keeps its size: "12 abc" gives the word
// "12" and leaves "abc" followed by three blanks, with nlong1 = 3 and nlong2 = 2. line2 must not
// be the same string as line1, since it is cleared before line1 is read.
void Cutst(std::string& line1, int* nlong1, std::string* line2, int* nlong2) {
  if (nlong1) *nlong1 = 0;
  if (line2) line2->clear();
  if (nlong2) *nlong2 = 0;
  line1 = adjustl(line1);
  // For a blank line the outputs keep the zero lengths and empty word set above. Getword relies on
  // that empty word to end its loop.
  if (is_blank(line1)) return;
  const std::size_t len = line1.size();
  std::string word;
  if (len == 1) {
    word = line1;
    line1 = " ";
  } else {
    const std::size_t b = line1.find(' ');
    if (b == std::string::npos) {
      word = line1;
      line1.assign(len, ' ');
    } else {
      word = line1.substr(0, b);
      line1 = fit(line1.substr(b), len);
    }
  }
  line1 = adjustl(line1);
  if (nlong1) *nlong1 = static_cast<int>(len_trim(line1));
  if (nlong2) *nlong2 = static_cast<int>(word.size());
  if (line2) *line2 = std::move(word);
}

void Getword(const std::string& line, std::span<std::string> dire, int& ic) {
  Init_Err_String();
  ic = 0;
  std::string copy = line;
  for (;;) {
    copy = adjustl(copy);
    std::string word;
    // A quote opens a quoted word only at the start of a word. In ab"c d" the quote is ordinary
    // text and Cutst cuts at the blank.
    if (!copy.empty() && copy[0] == '"') {
      const std::size_t q = copy.find('"', 1);
      if (q == std::string::npos) {
        set_error("Non balanced quotes!");
        return;
      }
      word = text::rtrim(copy.substr(1, q - 1));
      copy = fit(copy.substr(q + 1), copy.size());
    } else {
      Cutst(copy, nullptr, &word, nullptr);
    }
    // An empty word marks the end of the line. A pair of quotes with nothing but blanks between
    // them gives an empty word as well, so the scan also ends there.
    if (word.empty()) return;
    // On overflow dire is full, ic equals its size and the words stored so far stay valid.
    if (static_cast<std::size_t>(ic) >= dire.size()) {
      set_error("Dimension of DIRE exceeded");
      return;
    }
    dire[static_cast<std::size_t>(ic)] = std::move(word);
    ++ic;
  }
}

namespace {

// One word as GETNUM reads it.  Returns "" on success, else the message.
const char* read_number_word(const std::string& w, float& value, int& ivalue) {
  const std::size_t n = w.size();
  for (std::size_t k = 0; k < n; ++k) {
    const char c = w[k];
    // '+' passes only right after the exponent letter, so "-5" is a number and "+5" is not. A
    // misplaced '-' passes here but is turned down by the digit loops below.
    const bool ok = c == 'E' || (c >= '0' && c <= '9') || c == '.' || c == '-' || (c == '+' && k > 0 && w[k - 1] == 'E');
    if (!ok) return "The variable cannot be computed as a number in GETNUM ";
  }
  const bool neg = n > 0 && w[0] == '-';
  const std::size_t s = neg ? 1 : 0;                  // first digit (0-based)
  const std::size_t q = w.find('.');                  // first point
  const std::size_t x = w.find('E');                  // first exponent letter
  const std::size_t e = x != std::string::npos ? x : n;  // end of the mantissa (exclusive)
  // p is the power of ten of the first digit and drops by one per digit. For "-12.5" s = 1 and q =
  // 3, so p = 1 and the sum is 1*10 + 2*1 + 5*0.1.
  long long p = q != std::string::npos ? static_cast<long long>(q) - static_cast<long long>(s) - 1
                                       : static_cast<long long>(e) - static_cast<long long>(s) - 1;
  float sum = 0.0f;
  std::uint32_t ipart = 0;  // 32-bit integer part, wrapping as the hardware does
  for (std::size_t k = s; k < e; ++k) {
    const char c = w[k];
    if (c == '.') continue;
    if (c < '0' || c > '9') return "Limits of digit variable exceeded in GETNUM";
    const int d = c - '0';
    const int pc = static_cast<int>(std::clamp<long long>(p, -100, 100));
    sum = sum + static_cast<float>(d) * powi10(pc);
    // Digits before the point alone build the integer, and the exponent never touches it: "1.5E2"
    // gives the value 150 and the integer 1.
    if (p >= 0) ipart = ipart * 10u + static_cast<std::uint32_t>(d);
    --p;
  }
  int expo = 0;
  if (x != std::string::npos) {
    bool eneg = false;
    std::size_t k = x + 1;
    if (k < n && w[k] == '-') {
      eneg = true;
      ++k;
    } else if (k < n && w[k] == '+') {
      ++k;
    }
    for (; k < n; ++k) {
      if (w[k] < '0' || w[k] > '9') return "Limits of digit variable exceeded in GETNUM";
      // The cap keeps expo from overflowing on a long run of digits. It is clamped to 100 in size
      // later, which is already beyond the single-precision range.
      if (expo < 100000) expo = expo * 10 + (w[k] - '0');
    }
    if (eneg) expo = -expo;
  }
  const std::int32_t iv = static_cast<std::int32_t>(ipart);
  // Negating in unsigned arithmetic avoids signed overflow for the lowest 32-bit integer.
  ivalue = neg ? static_cast<int>(0u - static_cast<std::uint32_t>(iv)) : iv;
  float r = neg ? -sum : sum;
  const int pe = std::clamp(expo, -100, 100);
  // Negative exponents divide by a positive power. 1000 is exact in single precision while 0.001
  // is not, so multiplying by the inverse could change the last bit.
  if (pe >= 0)
    r = r * powi10(pe);
  else
    r = r / powi10(-pe);
  value = r;
  return "";
}

// Exponent of a number text such as 1.2E-3 (0 when it has none).
int exponent_of(const std::string& t) {
  const std::size_t x = t.find_first_of("eE");
  if (x == std::string::npos) return 0;
  std::size_t k = x + 1;
  bool neg = false;
  if (k < t.size() && (t[k] == '-' || t[k] == '+')) neg = t[k++] == '-';
  int e = 0;
  // The digit run is expected to reach the end of the text, since Getnum_Std calls this after
  // GETNUM has accepted the same text.
  for (; k < t.size() && t[k] >= '0' && t[k] <= '9'; ++k)
    if (e < 100000) e = e * 10 + (t[k] - '0');
  return std::clamp(neg ? -e : e, -100, 100);
}

}  // namespace

void GETNUM(const std::string& line, std::span<float> vet, std::span<int> ivet, int& iv) {
  Init_Err_String();
  iv = 0;
  std::fill(vet.begin(), vet.end(), 0.0f);
  std::fill(ivet.begin(), ivet.end(), 0);
  // vet and ivet are filled in step, so the shorter one sets the limit. After an error iv still
  // counts the numbers stored before it.
  const std::size_t cap = std::min(vet.size(), ivet.size());
  // Upper case turns an exponent 'e' into the 'E' that read_number_word expects.
  std::string copy = upper(line);
  while (!is_blank(copy)) {
    std::string w;
    Cutst(copy, nullptr, &w, nullptr);
    float r = 0.0f;
    int i = 0;
    const char* msg = read_number_word(w, r, i);
    if (*msg) {
      set_error(msg);
      return;
    }
    if (static_cast<std::size_t>(iv) >= cap) {
      set_error("More numbers than array elements in GETNUM (" + std::to_string(cap) + ")");
      return;
    }
    vet[static_cast<std::size_t>(iv)] = r;
    ivet[static_cast<std::size_t>(iv)] = i;
    ++iv;
  }
}

void Getnum_Std(const std::string& line, std::span<float> value, std::span<float> std, int& ic) {
  Init_Err_String();
  ic = 0;
  std::fill(value.begin(), value.end(), 0.0f);
  std::fill(std.begin(), std.end(), 0.0f);
  if (is_blank(line)) {
    set_error("Blank line");
    return;
  }
  std::string t = line;
  // A line that holds just a comment ends up blank here and returns ic = 0 without error, while a
  // line that was blank from the start is an error.
  std::size_t c = t.find('!');
  if (c == std::string::npos) c = t.find('#');
  if (c != std::string::npos) t = t.substr(0, c);
  t = adjustl(t);
  const std::size_t cap = std::min(value.size(), std.size());

  float v1[1];
  int i1[1];
  int n1 = 0;
  // One-element arrays make GETNUM report an error when the text holds two numbers, and n1 = 0
  // catches empty text. "12()" is therefore a bad format, though its value 12 is already stored
  // and counted by then.
  auto one_number = [&](const std::string& text, float& out) {
    GETNUM(text, v1, i1, n1);
    if (Err_String || n1 != 1) return false;
    out = v1[0];
    return true;
  };
  auto room = [&]() {
    if (static_cast<std::size_t>(ic) < cap) return true;
    set_error("More numbers than array elements in Getnum_Std (" + std::to_string(cap) + ")");
    return false;
  };

  while (!is_blank(t)) {
    std::string w;
    Cutst(t, nullptr, &w, nullptr);
    const std::size_t a = w.find('(');
    const std::size_t b = w.find(')');
    const bool has_a = a != std::string::npos;
    const bool has_b = b != std::string::npos;
    // Brackets must come as a pair in the right order within one word. A blank before the bracket,
    // as in "1.23 (4)", splits the word and leaves "(4)" without a value, which is a bad format.
    if ((has_a && (!has_b || b < a)) || (!has_a && has_b)) {
      set_error("Wrong format using Standard values");
      return;
    }
    float v = 0.0f;
    if (!has_a) {
      if (!one_number(w, v)) {
        set_error("Bad format");
        return;
      }
      if (!room()) return;
      value[static_cast<std::size_t>(ic)] = v;
      ++ic;
      continue;
    }
    const std::string vt = w.substr(0, a);
    const std::string dt = w.substr(a + 1, b - a - 1);
    if (!one_number(vt, v)) {
      set_error("Bad format");
      return;
    }
    if (!room()) return;
    const std::size_t k = static_cast<std::size_t>(ic);
    value[k] = v;
    ++ic;
    float s = 0.0f;
    if (!one_number(dt, s)) {
      set_error("Bad format");
      return;
    }
    // The deviation counts in units of the last decimal of the mantissa and
    // takes the value's exponent: 1.2E2(5) is 120 with 50.
    const std::size_t x = vt.find_first_of("eE");
    const std::size_t mend = x == std::string::npos ? vt.size() : x;
    const std::size_t d = vt.find('.');
    // 1.234(5) has three decimals, so the deviation is 5 / 1000 = 0.005. Without a point the
    // deviation stays in whole units.
    if (d != std::string::npos && d < mend) s = s / powi10(static_cast<int>(mend - d - 1));
    if (x != std::string::npos) {
      const int ex = exponent_of(vt);
      s = ex >= 0 ? s * powi10(ex) : s / powi10(-ex);
    }
    std[k] = s;
  }
}

namespace {

// Length of the default free-format text of a single-precision value.
std::size_t free_format_length(float v) {
  const float a = std::fabs(v);
  std::size_t n;
  if (a == 0.0f)
    n = 10;
  else if (a >= 0.1f && a < 1.0e9f)
    n = a < 1.0f ? 11 : 10;
  else
    n = 14;
  return n + (std::signbit(v) ? 1 : 0);
}

}  // namespace

void SetNum_Std(float value, float std, std::string& line, int line_len) {
  const std::size_t L = line_len > 0 ? static_cast<std::size_t>(line_len) : 0;
  const float sig = std::fabs(std);
  std::string out;
  // The negated comparison also catches NaN. With a deviation that is tiny, NaN or infinite, the
  // value is written alone.
  if (!(sig >= 0.0000001f) || std::isinf(sig)) {
    out = text::rtrim(adjustl(Real_To_String(value, 8)));
    if (out.empty() || out[0] != '-') out = " " + out;
    line = out.substr(0, L);
    return;
  }
  int i = 0;
  float s = sig;
  // Scales the deviation to at least 2, and i counts the decimals this takes. 0.012 goes through
  // 0.12 and 1.2 to 12, so i = 3 and 1.234 is written as " 1.234(12)". A deviation of 2 or more
  // keeps i = 0. The lower limit tested above bounds the loop.
  while (s < 2.0f) {
    s = s * 10.0f;
    ++i;
  }
  // The cap keeps the rounded value within the range of long long.
  const long long digits = s < 1.0e18f ? fortran_io::nint(s) : 1000000000000000000LL;
  const std::string dig = std::to_string(digits);
  const int w = std::max(static_cast<int>(free_format_length(value)), i + 6);
  out = text::rtrim(adjustl(fortran_io::write_F(value, w, i)));
  // With no decimals the number text may end in a point, which is dropped so that it reads 123(5)
  // and not 123.(5).
  if (!out.empty() && out.back() == '.') out.pop_back();
  out += "(";
  const std::size_t M = out.size();
  // The first test must come first: L and M are unsigned, and L - M - 1 would wrap round for a
  // short line.
  if (L >= M + 1 && L - M - 1 >= dig.size())
    out += dig + ")";
  else
    out.pop_back();  // no room for the digits: the value alone
  out = remove_blanks(out);
  if (out.empty() || out[0] != '-') out = " " + out;
  line = out.substr(0, L);
}

}  // namespace TELK_String_Utilities
