// Text and number utilities of the shell.
#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <istream>
#include <thread>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/shell/cardomex.h"

namespace cardomex {

std::string trim(const std::string& s) { return text::strip(s, " \t\r\n"); }

std::string u_case(std::string s) {
  // Only the ASCII letters are changed, whatever the locale; digits, signs and accented bytes pass
  // through as they are.
  for (char& ch : s)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return s;
}

std::string l_case(std::string s) {
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return s;
}

void upper_case(std::string& s) { s = u_case(std::move(s)); }

void lower_case(std::string& s) { s = l_case(std::move(s)); }

// Red sits in the low byte, then green, then blue, the order get_rgb_color takes apart: rgb(255,
// 128, 0) is 255 + 32768 = 33023. Nothing is clamped here, so each component must already lie in 0
// to 255.
int rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// Words are separated by blanks only; everything up to the last double
// quote counts as one column. A "-NaN" item among the first columns, read
// back with commas taken as part of a word and apostrophes as blanks, gives
// minus its number.
int nombre_de_colonnes(const std::string& line) {
  const auto blank = [](char ch) { return ch == ' ' || ch == '\t'; };
  const auto first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return 0;
  const auto quote = line.rfind('"');
  int n = 1;
  // A column starts where a non-blank follows a blank. After a quote the scan begins just behind
  // it, so text glued to the quote starts no new column: "a b" 1 2, with its quotes, gives 1 + 2 =
  // 3.
  for (std::size_t i = quote == std::string::npos ? first + 1 : quote + 1; i < line.size(); ++i)
    if (!blank(line[i]) && blank(line[i - 1])) ++n;
  std::string copy = line;
  for (char& ch : copy) {
    if (ch == ',') ch = '_';
    if (ch == '\'') ch = ' ';
  }
  const std::vector<std::string> items = free_items(copy);
  for (int k = 0; k < n && k < static_cast<int>(items.size()); ++k)
    if (trim(items[static_cast<std::size_t>(k)]) == "-NaN") return -(k + 1);
  return n;
}

std::vector<std::string> free_items(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  const auto sep = [](char ch) { return ch == ' ' || ch == '\t' || ch == ','; };
  while (i < line.size()) {
    while (i < line.size() && sep(line[i])) ++i;
    if (i >= line.size()) break;
    // A quote opens a quoted item only at the start of an item; inside a word it is an ordinary
    // character. The quoted text may hold blanks and commas, and an empty pair gives an empty
    // item.
    if (line[i] == '"' || line[i] == '\'') {
      const char q = line[i];
      const auto e = line.find(q, i + 1);
      // Without a closing quote the rest of the line becomes the last item.
      if (e == std::string::npos) {
        out.push_back(line.substr(i + 1));
        break;
      }
      out.push_back(line.substr(i + 1, e - i - 1));
      i = e + 1;
      continue;
    }
    const std::size_t a = i;
    while (i < line.size() && !sep(line[i])) ++i;
    out.push_back(line.substr(a, i - a));
  }
  return out;
}

std::vector<float> free_reals(const std::string& text, bool& good) {
  std::vector<float> out;
  good = true;
  for (const auto& item : free_items(text)) {
    float x = 0;
    // The first item that is not a number ends the reading, and the values before it are still
    // returned. A blank text gives an empty list with good left true.
    if (!read_real(item, x)) return good = false, out;
    out.push_back(x);
  }
  return out;
}

bool read_real(const std::string& item, float& v) {
  float t = 0;
  const auto r = fortran_io::read_list(item, {&t});
  if (r.status != 0 || r.count != 1) return false;
  // Infinities and NaN are refused. v is assigned only after every test, so on failure the caller
  // keeps its earlier value.
  if (!std::isfinite(t)) return false;
  v = t;
  return true;
}

bool read_int(const std::string& item, int& v) {
  long long t = 0;
  const std::string s = trim(item);
  // Only signs and digits go further, so 1.5 and 1e3 fail here instead of being cut to an integer.
  if (s.empty() || s.find_first_not_of("+-0123456789") != std::string::npos) return false;
  // The range is tested in 64 bits before the narrowing. It is symmetric: -2147483648 is refused.
  if (!fortran_io::read_I(s, t) || t < -2147483647LL || t > 2147483647LL) return false;
  v = static_cast<int>(t);
  return true;
}

void get_name_directory(const std::string& path, std::string& name, std::string& directory) {
  const auto s = platform::split_path(trim(path));
  name = s.name;
  directory = s.folder;
}

int graduation_decimals(double v) {
  char buf[64];
  // Four decimals are written, then the trailing zeros dropped: 0.25 gives 0.2500, then 0.25, so
  // 2; 5 gives 5.0000, then "5.", so 0.
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string t = buf;
  while (!t.empty() && t.back() == '0') t.pop_back();
  const auto dot = t.find('.');
  return dot == std::string::npos ? 0 : static_cast<int>(t.size() - dot - 1);
}

int determ_format(double v, int most) {
  // Worked in single precision, so a value it cannot hold exactly usually
  // takes all `most` decimals.
  const int m = std::clamp(most, 0, 8);
  const float a = std::fabs(static_cast<float>(v));
  const float f = a - std::trunc(a);
  const float scaled = f * static_cast<float>(std::pow(10.0, m));
  const long long k = std::llround(scaled);
  if (k == 0) return 0;
  // a fraction that rounds up to a whole unit does not fit the m digits
  if (k >= static_cast<long long>(std::llround(std::pow(10.0, m)))) return m;
  // The trailing zeros of the scaled fraction are decimals that need not be shown. For 2.5 with
  // most = 4, k is 5000, three zeros go, and 4 - 3 = 1 decimal is left.
  long long z = k;
  int zeros = 0;
  while (z % 10 == 0 && zeros < m) z /= 10, ++zeros;
  return m - zeros;
}

void without_car(std::string& text, char ch) { std::erase(text, ch); }

// An occurrence starting after the last non-blank is left, so a blank
// substring removes the embedded blanks only.
std::string remove_car(const std::string& text, const std::string& sub) {
  const std::string t = ::text::rtrim(sub);
  // The search uses the substring with its trailing blanks, but only its trimmed length is erased:
  // "ab " taken out of "xab cd" leaves "x cd". The minimum of 1 lets a blank substring erase
  // something, without which the loop would not end.
  const std::size_t n = std::max<std::size_t>(1, t.size());
  const std::string key = sub.empty() ? std::string(" ") : sub;
  std::string out = text;
  for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at)) {
    const std::size_t last = out.find_last_not_of(' ');
    if (last == std::string::npos || at > last) break;
    out.erase(at, n);
  }
  return out;
}

void replace_car(std::string& text, const std::string& old, const std::string& neu) {
  if (old.empty()) return;
  const std::size_t length = text.size(), kept = std::max<std::size_t>(1, ::text::rtrim(old).size());
  // The search resumes behind the inserted text, so a replacement that contains the old text is
  // not replaced again.
  for (std::size_t at = text.find(old); at != std::string::npos; at = text.find(old, at + neu.size())) {
    const std::size_t last = text.find_last_not_of(' ');
    if (last == std::string::npos || at > last) break;
    text = text.substr(0, at) + neu + text.substr(std::min(text.size(), at + kept));
    // The text never grows past its starting length; what overflows is cut at the right. Replacing
    // - by ++ in a-b gives a++b, cut to a++.
    if (text.size() > length) text.resize(length);
  }
}

void remove_character_left(char ch, std::string& text) {
  if (ch == ' ') return;
  const std::size_t n = text.find_first_not_of(ch);
  text.erase(0, n == std::string::npos ? text.size() : n);
}

void test_alpha_character(const std::string& text, int& flag) {
  flag = !text.empty() && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) ? 1 : 0;
}

void verif_logical_item(int flag, char& letter) { letter = flag != 0 ? 'T' : 'F'; }

void chaine_caractere(float value, std::string& text) {
  text = trim(fortran_io::write_list({value}));
  if (text.size() > 16) text.resize(16);
}

bool get_texte(std::istream& unit, std::string& line) {
  std::string l;
  while (std::getline(unit, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    l = ::text::ltrim(l);
    // Only lines starting with ! are skipped; a blank line is returned as an empty one. At the end
    // of the stream the caller's line is unchanged.
    if (l.empty() || l[0] != '!') return line = l, true;
  }
  return false;
}

void recherche(std::istream& unit, std::string& keyword, int& found, std::string& line) {
  keyword = l_case(keyword);
  found = 0;
  const std::string key = ::text::rtrim(keyword);
  std::string l;
  while (std::getline(unit, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    l = l_case(::text::ltrim(l));
    if (l.find(key) == std::string::npos) continue;
    line = l;
    // The first line holding the keyword ends the search even when it is a comment: line is then
    // set, in lower case, while found stays 0. Another call goes on from the line after it.
    if (l[0] != '!' && l[0] != '#') found = 1;
    return;
  }
}

void test_extension(std::string& name, const std::string& extension) {
  if (name.substr(0, 256).find('.') == std::string::npos) name = ::text::rtrim(name) + ::text::rtrim(extension);
}

void format_ecriture(float x, int decimals, std::string& format) {
  if (decimals <= 0) {
    const std::string t = trim(fortran_io::write_I(static_cast<long long>(std::trunc(x)), 16));
    format = "(I" + std::to_string(t.size()) + ")";
    return;
  }
  // The value is written in a wide field and its trimmed length becomes the width: 12.5 with 2
  // decimals is 12.50, hence (F5.2).
  const std::string t = trim(fortran_io::write_F(x, 16, decimals));
  format = "(F" + std::to_string(t.size()) + "." + std::to_string(decimals) + ")";
}

bool get_value_esd(const std::string& field, float& value, float& esd) {
  const std::string t = ::text::ltrim(field);
  esd = 0;
  const auto open = t.find('(');
  const std::vector<std::string> items = free_items(open == std::string::npos ? t : t.substr(0, open));
  if (items.empty() || !read_real(items[0], value)) return false;
  if (open == std::string::npos) return true;
  // the digits up to ")" or the end, scaled by the decimals of the value
  const auto close = t.find(')', open);
  const std::vector<std::string> digits =
      free_items(t.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
  const auto dot = items[0].find('.');
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(items[0].size() - dot - 1);
  float d = 0;
  // The digits count in units of the value's last decimal: 1.234(5) has 3 decimals, so 5E-3 gives
  // 0.005. Unreadable digits leave esd at 0 and the value still counts as read.
  if (!digits.empty() && read_real(digits[0] + "E-" + std::to_string(decimals), d)) esd = d;
  return true;
}

std::string get_rgb_color(int colour) {
  const int r = colour & 255, g = (colour >> 8) & 255, b = (colour >> 16) & 255;
  char buf[32];
  std::snprintf(buf, sizeof buf, "RGB(%3d,%3d,%3d)", r, g, b);
  return buf;
}

// The three components between "(", the first comma, the last comma and
// ")"; the word before "(" is not looked at.
bool decode_rgb_color(const std::string& text, int& colour) {
  const auto a = text.find('(');
  if (a == std::string::npos) return false;
  const auto e = text.find(')', a);
  const auto c1 = text.find(',', a);
  const auto c2 = text.rfind(',', e);
  // Equal positions mean a single comma, hence too few components. A fourth component ends up in
  // the middle piece, where read_int refuses the comma.
  if (e == std::string::npos || c1 == std::string::npos || c2 == c1 || c2 > e) return false;
  int r = 0, g = 0, b = 0;
  if (!read_int(text.substr(a + 1, c1 - a - 1), r) || !read_int(text.substr(c1 + 1, c2 - c1 - 1), g) ||
      !read_int(text.substr(c2 + 1, e - c2 - 1), b))
    return false;
  if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
  colour = rgb(r, g, b);
  return true;
}

void determine_indice(const Cardomex& c, float x, int& index) {
  if (c.selected_pattern < 1 || c.selected_pattern > static_cast<int>(c.pat.size())) return;
  const Pattern& p = c.pat[static_cast<std::size_t>(c.selected_pattern - 1)];
  // The smaller of the two counts keeps the loop inside X.
  const int n = std::min(p.nombre_de_points, static_cast<int>(p.X.size()));
  for (int i = 0; i < n; ++i)
    if (p.X[static_cast<std::size_t>(i)] > x) {
      // The index counts from 1 and belongs to the first point strictly beyond x: for 10, 20, 30
      // and x = 20 it is 3. With no such point, or no valid selected pattern, index keeps its
      // value.
      index = i + 1;
      return;
    }
}

float detail::seconds_of_day(int hours, int minutes, int seconds, int milliseconds) {
  // The count restarts at local midnight. From 65536 s (18:12:16) on, neighbouring floats are
  // 1/128 s apart, so single milliseconds are no longer told apart.
  return static_cast<float>(3600 * hours + 60 * minutes + seconds) + 0.001f * static_cast<float>(milliseconds);
}

void get_time(float& seconds) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // Taken from the same instant as the seconds, so the two parts cannot straddle a change of
  // second.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  seconds = detail::seconds_of_day(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
}

// Not a busy loop: the windows answer meanwhile (a stop button among them).
void wait(float seconds) {
  using clock = std::chrono::steady_clock;
  // A negative time counts as zero, and the loop body still runs once, so pending events are
  // handled even then. The steady clock keeps the wait independent of changes to the system time.
  const auto end = clock::now() + std::chrono::duration<double>(std::max(0.0f, seconds));
  do {
    rwkit::process_events();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (clock::now() < end);
}

}  // namespace cardomex
