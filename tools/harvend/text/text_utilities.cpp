// harvend's text routines.
#include "tools/harvend/text/text_utilities.h"

#include <cmath>
#include <iostream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace Harvend {
namespace {

// Edits texts, mostly in place, converts between numbers and text, and cuts texts into words. The
// number readers share one double-precision read and differ in the range check and rounding they
// add; the writers share one formatting step. Parse_Words calls Split_First_Word until the text is
// used up and frees each word of its backslashes only after it has been split off, since the split
// needs them. Nothing is kept between calls: results, status codes and the remaining text come
// back through the reference arguments.
bool control(unsigned char c) { return c < 32 && c != '\t'; }

std::string rtrim(const std::string& s) { return text::rtrim(s, " "); }

// Leading blanks off, trailing blanks off.
void left_adjust(std::string& s) { s = rtrim(text::ltrim(s, " ")); }

bool in_set(char c, const std::string& set) { return set.find(c) != std::string::npos; }

std::string case_unquoted(const std::string& text, bool upper) {
  std::string out = rtrim(text);
  char quote = 0;
  for (char& c : out) {
    // Only the character that opened a quotation closes it, so the apostrophe in "it's" is plain
    // text. A quotation left open protects the rest of the text.
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (upper && c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (!upper && c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

// Steps 1-2 of the number readers: the status, and the number on 0.
int read_number(const std::string& text, double& x) {
  const std::string t = rtrim(text);
  // An exponent letter with no digit at the end, as in "1.5E" or "1.5e+", is refused before the
  // list read sees it.
  if ((t.find('e') != std::string::npos || t.find('E') != std::string::npos) &&
      (t.empty() || !Is_Decimal_Digit(t.back())))
    return 3;
  const auto r = fortran_io::read_list(t, {&x});
  if (r.status != 0) return r.status;
  // A read that reports no error but delivers no number becomes -1, so 0 means that x was really
  // set.
  return r.count == 1 ? 0 : -1;
}

std::string written(const fortran_io::Value& v, const std::string& format) {
  std::string t = fortran_io::format("(" + rtrim(format) + ")", {v});
  left_adjust(t);
  return t;
}

void named_line(std::ostream& unit, const std::string& name, std::string value, bool real) {
  if (value.size() > 32) value.resize(32);
  left_adjust(value);
  // Integers must not come here: Trim_Zeros does not ask for a decimal point and would turn 100
  // into 1.
  if (real) Trim_Zeros(value);
  unit << fortran_io::write_list({rtrim(name) + " = " + rtrim(value)}) << "\n";
}

}  // namespace

void Compact_Blanks(std::string& text) {
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ' || c == '\t') {
      // Looking at the output rather than the input joins blanks even across a dropped control
      // character. Such a character leaves no blank itself, so "a", newline, "b" becomes "ab".
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else if (!control(c)) {
      out += ch;
    }
  }
  left_adjust(out);
  text = out;
}

void Remove_Whitespace(std::string& text) {
  std::string out;
  for (char ch : text)
    if (static_cast<unsigned char>(ch) > 32) out += ch;
  text = out;
}

void Keep_Letters(std::string& text) {
  std::string out;
  for (char ch : text)
    if (Is_Letter(ch)) out += ch;
  text = out;
}

void Shift_Text(std::string& text, int n) {
  const long long L = static_cast<long long>(text.size());
  if (n == 0) return;
  // A shift by the whole length or more leaves only blanks; past this test the substr positions
  // below stay inside the text. With "abcde", 2 gives "  abc" and -2 gives "cde  ".
  if (std::llabs(n) >= L) {
    text.assign(text.size(), ' ');
  } else if (n > 0) {
    text = std::string(static_cast<std::size_t>(n), ' ') + text.substr(0, static_cast<std::size_t>(L - n));
  } else {
    text = text.substr(static_cast<std::size_t>(-n)) + std::string(static_cast<std::size_t>(-n), ' ');
  }
}

void Insert_Text(std::string& text, const std::string& sub, int pos) {
  const std::size_t L = text.size();
  // Positions below 1 count as 1. What is pushed past the old length is lost: "XY" at 3 in
  // "abcdef" gives "abXYcd".
  const std::size_t at = static_cast<std::size_t>(std::max(pos, 1) - 1);
  if (at >= L) return;
  text = (text.substr(0, at) + rtrim(sub) + text.substr(at)).substr(0, L);
}

void Delete_Substring(std::string& text, const std::string& sub) {
  // The substring as passed, trailing blanks included, may meet the text's
  // own trailing blanks.
  const std::string padded = text + std::string(sub.size(), ' ');
  const auto p = padded.find(sub);
  if (p == std::string::npos || p >= text.size()) return;
  // The match includes the trailing blanks of sub but they are not removed: deleting "ab " from
  // "ab cd" leaves " cd".
  text.erase(p, std::min(rtrim(sub).size(), text.size() - p));
}

void Delete_All_Substrings(std::string& text, const std::string& sub) {
  if (rtrim(sub).empty()) return;  // would be found for ever
  // Each pass searches from the start again, so a match formed by a deletion goes too: removing
  // "ab" from "aabb" leaves first "ab", then nothing.
  for (;;) {
    const std::string before = text;
    Delete_Substring(text, sub);
    if (text == before) return;
  }
}

std::string Upper_Case_Unquoted(const std::string& text) { return case_unquoted(text, true); }
std::string Lower_Case_Unquoted(const std::string& text) { return case_unquoted(text, false); }

bool Is_Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool Is_Decimal_Digit(char c) { return c >= '0' && c <= '9'; }

void Text_Value_dp(const std::string& text, double& value, int& status) {
  double x = 0.0;
  status = read_number(text, x);
  if (status == 0) value = x;
}

void Text_Value_sp(const std::string& text, float& value, int& status) {
  double x = 0.0;
  status = read_number(text, x);
  if (status != 0) return;
  // The range is tested on the double, before the narrowing, and value stays untouched when it
  // fails.
  if (std::fabs(x) > 3.4028234663852886e38) {
    status = 15;
    return;
  }
  value = static_cast<float>(x);
}

void Text_Value_i8(const std::string& text, std::int64_t& value, int& status) {
  double x = 0.0;
  status = read_number(text, x);
  if (status != 0) return;
  // 2^63 itself has no 64-bit integer either.
  if (x >= 9223372036854775808.0 || x < -9223372036854775808.0) {
    status = 15;
    return;
  }
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
  value = static_cast<std::int64_t>(std::round(x));
}

void Text_Value_i4(const std::string& text, std::int32_t& value, int& status) {
  double x = 0.0;
  status = read_number(text, x);
  if (status != 0) return;
  // The test comes before the rounding, so 2147483647.4 is refused although it would round to a
  // valid integer.
  if (std::fabs(x) > 2147483647.0) {
    status = 15;
    return;
  }
  value = static_cast<std::int32_t>(std::round(x));
}

void Write_Value_dp(double value, std::string& text, const std::string& format) { text = written(value, format); }
void Write_Value_sp(float value, std::string& text, const std::string& format) { text = written(value, format); }
void Write_Value_i8(std::int64_t value, std::string& text, const std::string& format) {
  text = written(static_cast<long long>(value), format);
}
void Write_Value_i4(std::int32_t value, std::string& text, const std::string& format) {
  text = written(static_cast<long long>(value), format);
}

void Write_Named_Value_dp(std::ostream& unit, const std::string& name, double value, const std::string& format) {
  named_line(unit, name, written(value, format), true);
}
void Write_Named_Value_sp(std::ostream& unit, const std::string& name, float value, const std::string& format) {
  named_line(unit, name, written(value, format), true);
}
void Write_Named_Value_i8(std::ostream& unit, const std::string& name, std::int64_t value, const std::string& format) {
  named_line(unit, name, written(static_cast<long long>(value), format), false);
}
void Write_Named_Value_i4(std::ostream& unit, const std::string& name, std::int32_t value, const std::string& format) {
  named_line(unit, name, written(static_cast<long long>(value), format), false);
}

void Trim_Zeros(std::string& number) {
  std::string exponent;
  // The exponent is set aside first, or the zero of E+10 would be stripped as well. "1.500E+10"
  // becomes "1.5E+10", and "2.000" becomes "2.0" because a digit must follow the point.
  const auto e = number.find_first_of("eE");
  if (e != std::string::npos) {
    exponent = number.substr(e, 10);
    number.erase(e);
  }
  const std::string t = rtrim(number);
  std::string u = t;
  while (!u.empty() && u.back() == '0') u.pop_back();
  if (u.empty()) {
    u = t;  // nothing but zeros: as it was
  } else if (u.back() == '.') {
    u += '0';
  }
  number = u + rtrim(exponent);
}

void Read_Data_Line(std::istream& unit, std::string& line, int& status) {
  for (;;) {
    if (!std::getline(unit, line)) {
      status = -1;
      return;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    left_adjust(line);
    if (!line.empty() && line[0] == '!') continue;
    // The first "!" cuts the line even inside quotes. A line left empty by the cut is skipped like
    // a blank one.
    if (const auto p = line.find('!'); p != std::string::npos) line.erase(p);
    line = rtrim(line);
    if (line.empty()) continue;
    status = 0;
    return;
  }
}

void Match_Delimiter(const std::string& text, int pos, int& partner, std::ostream& out) {
  // A position outside the text reads as a blank, which ends in the "not a valid delimiter"
  // message. On both failures partner keeps its old value.
  const char c = pos >= 1 && pos <= static_cast<int>(text.size()) ? text[static_cast<std::size_t>(pos - 1)] : ' ';
  static const std::string open = "([{<", close = ")]}>";
  char other = 0;
  int step = 0;
  if (const auto o = open.find(c); o != std::string::npos && c != 0) {
    other = close[o];
    step = 1;
  } else if (const auto k = close.find(c); k != std::string::npos && c != 0) {
    other = open[k];
    step = -1;
  } else {
    out << c << " is not a valid delimiter\n";
    return;
  }
  const int n = static_cast<int>(rtrim(text).size());
  int depth = 1;
  for (int i = pos + step; i >= 1 && i <= n; i += step) {
    const char x = text[static_cast<std::size_t>(i - 1)];
    // Only brackets of the same kind count; others are passed over. In "(a(b)c)" from position 1
    // the depth is 2 at 3, 1 at 5 and 0 at 7, so partner is 7.
    if (x == c) ++depth;
    else if (x == other) --depth;
    if (depth == 0) {
      partner = i;
      return;
    }
  }
  out << c << " has no matching delimiter\n";
}

void Match_Delimiter(const std::string& text, int pos, int& partner) { Match_Delimiter(text, pos, partner, std::cout); }

void Split_First_Word(std::string& text, const std::string& delimiters, std::string& before, char* separator) {
  if (separator) *separator = ' ';
  Compact_Blanks(text);
  if (text.empty()) return;
  before.clear();
  const std::size_t n = text.size();
  std::size_t i = 0;
  bool found = false;
  while (i < n) {
    const char c = text[i];
    // The backslash and the character after it are copied together, so an escaped delimiter does
    // not end the word. The backslash stays in the word for Remove_Backslashes to take out.
    if (c == '\\') {
      before += c;
      if (i + 1 < n) before += text[i + 1];
      i += 2;
      continue;
    }
    if (in_set(c, delimiters)) {
      found = true;
      break;
    }
    before += c;
    ++i;
  }
  if (!found) {
    text.clear();
    return;
  }
  char sep = text[i];
  std::size_t rest = i + 1;
  // When blank is a delimiter too, "a , b" would give an empty word between the blank and the
  // comma. The blank is therefore skipped and the comma reported as the separator.
  if (sep == ' ' && rest < n && in_set(text[rest], delimiters)) sep = text[rest++];
  if (separator) *separator = sep;
  text = text.substr(rest);
  left_adjust(text);
}

void Parse_Words(const std::string& text, const std::string& delimiters, std::vector<std::string>& words,
                 int& nwords, std::size_t capacity, std::size_t width) {
  std::string work = text;
  Compact_Blanks(work);
  for (auto& w : words) w.clear();
  nwords = 0;
  // Each pass removes at least a delimiter or empties the text, so the loop ends. ",a" gives an
  // empty word and "a", while "a," gives just "a".
  while (!work.empty()) {
    ++nwords;
    std::string w;
    Split_First_Word(work, delimiters, w);
    if (width > 0 && w.size() > width) w.resize(width);
    Remove_Backslashes(w);
    // Counting goes on past the capacity, so a caller sees nwords > capacity and knows that words
    // were left out.
    if (static_cast<std::size_t>(nwords) > capacity) continue;
    if (words.size() < static_cast<std::size_t>(nwords)) words.resize(static_cast<std::size_t>(nwords));
    words[static_cast<std::size_t>(nwords - 1)] = w;
  }
}

void Remove_Backslashes(std::string& text) {
  left_adjust(text);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // The character after a backslash is taken as it is, so a doubled backslash yields one; a
      // backslash at the very end is dropped.
      if (i + 1 < text.size()) out += text[++i];
      continue;
    }
    out += text[i];
  }
  text = out;
}

}  // namespace Harvend
