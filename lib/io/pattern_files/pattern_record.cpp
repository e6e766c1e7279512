// The pattern record, its error state, the file text and the shared scanning.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "lib/io/pattern_files/pattern_detail.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace TELK_Pattern_Files {

// Backs the pattern readers with a shared error state, a record of parallel per-point arrays, an
// in-memory text that is read line by line, and the scanners that turn lines into numbers.
// Pattern_Unit::open loads a whole file and unifies its line ends; readers then go forward with
// read and back with backspace, and pass each line to the functions in scan. Allocation failures
// go through detail::fail into the global flag and message, while opening and scanning report by
// return value and leave it to the caller to raise the error. A raised flag stays up until
// Init_Err_Patt or clear_error lowers it.
bool ERR_Patt = false;
std::size_t Uxd_Line_Width = 132;
bool Uxd_Scans_Keep_Grid = false;
int Read_Pattern_Head_Lines = 0;
bool Time_Variable_Raw_Counts = false;
bool Xrdml_Wavelength_Optional = false;
bool Xrdml_Marked_Lines = false;
std::string ERR_Patt_Mess;
int ERR_Patt_Line = 0;

// Test ERR_Patt, not the message, for an error: the message is reset to one blank and so is not
// empty.
void Init_Err_Patt() {
  ERR_Patt = false;
  ERR_Patt_Mess = " ";
}

namespace detail {

// A second failure replaces the message of the first. Text beyond 150 characters is dropped.
void fail(const std::string& message) {
  ERR_Patt = true;
  ERR_Patt_Mess = message.substr(0, 150);
}
void clear_error() { Init_Err_Patt(); }

// Starts from inverted limits so that the first point replaces both. With no points y_min stays
// above y_max. A NaN compares false and therefore leaves the limits as they are, which depends on
// the running limit being the first argument of min and max.
void set_y_limits(Diffraction_Pattern& pat) {
  pat.y_min = big_real;
  pat.y_max = -big_real;
  const int n = std::min<int>(pat.npts, static_cast<int>(pat.y.size()));
  for (int i = 0; i < n; ++i) {
    pat.y_min = std::min(pat.y_min, pat.y[i]);
    pat.y_max = std::max(pat.y_max, pat.y[i]);
  }
}

void zero_conditions(Diffraction_Pattern& pat) {
  pat.t_sample = 0.0f;
  pat.t_setting = 0.0f;
  pat.spare_value = 0.0f;
  pat.monitor = 0.0f;
}

// Needs x_min and step set beforehand. Each x is computed from its index instead of by adding step
// repeatedly, so rounding does not build up: x_min 10 and step 0.5 give 11.5 at i = 3.
void fill_x_grid(Diffraction_Pattern& pat) {
  const int n = std::min<int>(pat.npts, static_cast<int>(pat.x.size()));
  for (int i = 0; i < n; ++i) pat.x[i] = pat.x_min + static_cast<float>(i) * pat.step;
}

// Lengthens the arrays and keeps the values already there; npts is left to the caller. Only the
// length of y is tested, so the arrays have to be kept at one common length. New points start with
// status 1. A negative n would become a huge size in the cast.
void grow(Diffraction_Pattern& pat, int n) {
  const auto m = static_cast<std::size_t>(n);
  if (pat.y.size() >= m) return;
  pat.x.resize(m, 0.0f);
  pat.y.resize(m, 0.0f);
  pat.sigma.resize(m, 0.0f);
  pat.y_calc.resize(m, 0.0f);
  pat.background.resize(m, 0.0f);
  pat.status.resize(m, 1);
  pat.contributions.resize(m, 0);
}

// Shortens arrays but never lengthens them, so npts may end up larger than the arrays. This is why
// set_y_limits and fill_x_grid loop to the smaller of the two.
void fit_points(Diffraction_Pattern& pat, int n) {
  pat.npts = n;
  const auto m = static_cast<std::size_t>(std::max(n, 0));
  auto cut = [m](auto& a) {
    if (a.size() > m) a.resize(m);
  };
  cut(pat.x), cut(pat.y), cut(pat.sigma), cut(pat.y_calc), cut(pat.background), cut(pat.status);
  cut(pat.contributions);
}

bool contains(std::string_view s, std::string_view key) { return s.find(key) != std::string_view::npos; }
bool starts_with(std::string_view s, std::string_view key) { return s.substr(0, key.size()) == key; }

// Writes v only on success, so a caller can preset a default and ignore the result. Any non-zero
// status, not just a positive one, counts as failure here.
bool free_real(std::string_view text, float& v) {
  float t = 0.0f;
  if (fortran_io::read_list_reals(text, std::span<float>(&t, 1)).status != 0) return false;
  v = t;
  return true;
}
bool free_int(std::string_view text, int& v) {
  int t = 0;
  if (fortran_io::read_list(text, {&t}).status != 0) return false;
  v = t;
  return true;
}

}  // namespace detail

// ---- Record arrays

void Allocate_Diffraction_Pattern(Diffraction_Pattern& pat, std::optional<int> n) {
  // Without n the count already in the record is used. A refused count still remains in npts.
  if (n) pat.npts = *n;
  const int m = pat.npts;
  if (m < 1) {
    detail::fail(" Attempt to allocate Diffraction_Pattern with 0-dimension ");
    return;
  }
  // Unlike grow, assign overwrites every old value. Each flag is raised only after its own array
  // has been obtained, so a failure part way leaves the earlier arrays in place and usable.
  try {
    const auto s = static_cast<std::size_t>(m);
    pat.y.assign(s, 0.0f);
    pat.use_y = pat.y_allocated = true;
    pat.y_calc.assign(s, 0.0f);
    pat.use_y_calc = pat.y_calc_allocated = true;
    pat.background.assign(s, 0.0f);
    pat.use_background = pat.background_allocated = true;
    pat.x.assign(s, 0.0f);
    pat.x_allocated = true;
    pat.sigma.assign(s, 0.0f);
    pat.use_sigma = pat.sigma_allocated = true;
    pat.status.assign(s, 1);
    pat.status_allocated = true;
    pat.contributions.assign(s, 0);
  } catch (const std::exception&) {
    detail::fail(" Not enough memory to allocate Diffraction_Pattern ");
  }
}

// Mode is matched without regard to case or trailing blanks, and an unknown mode frees nothing.
// DATA and DATAS differ in sigma, which DATAS keeps. The x, y and contributions arrays and npts
// are untouched in every mode.
void Deallocate_Diffraction_Pattern(Diffraction_Pattern& pat, const std::string& mode) {
  const std::string m = text::rtrim(text::upper(mode));
  auto drop_calc = [&] {
    pat.y_calc.clear();
    // clear alone keeps the capacity; the shrink asks for the memory back.
    pat.y_calc.shrink_to_fit();
    pat.use_y_calc = pat.y_calc_allocated = false;
  };
  auto drop_bg = [&] {
    pat.background.clear();
    pat.background.shrink_to_fit();
    pat.use_background = pat.background_allocated = false;
  };
  auto drop_sigma = [&] {
    pat.sigma.clear();
    pat.sigma.shrink_to_fit();
    pat.use_sigma = pat.sigma_allocated = false;
  };
  auto drop_status = [&] {
    pat.status.clear();
    pat.status.shrink_to_fit();
    pat.status_allocated = false;
  };
  if (m == "DATA") {
    drop_calc(), drop_bg(), drop_sigma(), drop_status();
  } else if (m == "DATAS") {
    drop_calc(), drop_bg(), drop_status();
  } else if (m == "RIETV") {
    drop_status();
  } else if (m == "GRAPH") {
    drop_calc(), drop_bg();
  }
}

// ---- File text

namespace {

// A text without an LF whose lines end with a CR (files of older Macintosh
// programs): the CRs become LFs, so that every reader sees the lines.
void lone_cr_to_lf(std::string& t) {
  // A single LF anywhere marks the text as LF or CR-LF, and its CRs then stay in the lines for the
  // scanners to deal with.
  if (t.find('\n') != std::string::npos) return;
  std::replace(t.begin(), t.end(), '\r', '\n');
}

}  // namespace

Pattern_Unit::Pattern_Unit(std::string text) : text_(std::move(text)) { lone_cr_to_lf(text_); }

bool Pattern_Unit::open(const std::string& path, std::string* message) {
  // Binary mode keeps the size found below equal to the bytes read, and lets the CRs through to
  // lone_cr_to_lf.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (message) *message = "cannot open " + path;
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  text_.assign(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) in.read(text_.data(), size);
  // Also catches a failed seek or size query, where size is -1 and nothing was read. An empty file
  // passes and gives an empty text.
  if (!in) {
    if (message) *message = "cannot read " + path;
    return false;
  }
  // A UTF-8 byte-order mark is no part of the first line.
  if (text_.rfind("\xEF\xBB\xBF", 0) == 0) text_.erase(0, 3);
  lone_cr_to_lf(text_);
  // A unit can be opened again, and a position in the former text means nothing in the new one.
  rewind();
  return true;
}

int Pattern_Unit::line_count() const {
  if (text_.empty()) return 0;
  // Eight bytes at a time: the bytes equal to a newline are the zero bytes
  // of the word exclusive-or a word of newlines.
  constexpr std::uint64_t ones7 = 0x7F7F7F7F7F7F7F7FULL, newlines = 0x0A0A0A0A0A0A0A0AULL;
  // memcpy loads the word at any alignment. The last bytes, fewer than eight, are counted singly
  // after the loop.
  std::size_t nl = 0, i = 0;
  for (; i + 8 <= text_.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text_.data() + i, 8);
    const std::uint64_t x = w ^ newlines;
    // In each byte, adding 7F to the low seven bits sets the top bit unless they are zero, and the
    // sum is at most FE, so nothing carries into the next byte. Or-ing x brings in the byte's own
    // top bit. After the complement only a zero byte keeps 80, which the shift turns into 1.
    const std::uint64_t zero_bytes = ~(((x & ones7) + ones7) | x | ones7) >> 7;  // 1 in each such byte
    // The product sums the eight 0 or 1 bytes into the top byte; the sum is at most 8 and cannot
    // overflow it.
    nl += static_cast<std::size_t>((zero_bytes * 0x0101010101010101ULL) >> 56);
  }
  for (; i < text_.size(); ++i) nl += text_[i] == '\n';
  // A last line without a newline still counts: "a\nb" and "a\nb\n" both give 2.
  return static_cast<int>(nl) + (text_.back() == '\n' ? 0 : 1);
}

// Undoes one line read by moving the line counter and the position together; at the start of the
// text it does nothing.
void Pattern_Unit::backspace() {
  if (next_ == 0) return;
  --next_;
  // The start of the line before pos_: after the newline that precedes its own.
  std::size_t p = pos_;
  // Without this step the search below would stop at once on the newline just passed. In "a\nb\n"
  // with the position at 2, p becomes 1 and the search then runs back to 0.
  if (p > 0 && (p >= text_.size() || text_[p - 1] == '\n')) --p;  // the newline ending that line
  while (p > 0 && text_[p - 1] != '\n') --p;
  pos_ = p;
}

// Gives the index of the next newline at or after from, or the text size when the last line has
// none. from must not exceed the text size, as the difference is unsigned.
std::size_t Pattern_Unit::far_line_end(std::size_t from) const {
  const void* nl = std::memchr(text_.data() + from, '\n', text_.size() - from);
  return nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text_.data()) : text_.size();
}

// Gives the caller its own copy of the line, and leaves line unchanged when nothing could be read.
bool Pattern_Unit::read(std::string& line, std::size_t width) {
  std::string_view v;
  if (!read_view(v, width)) return false;
  line.assign(v);
  return true;
}

// ---- Layout words

std::string Layout_Word(const std::string& label) {
  static std::vector<std::pair<std::string, std::string>> table;
  static bool loaded = false;
  if (!loaded) {
    // Set before the file is tried, so a missing variable or file is not looked for on every call.
    // Later changes to either are not seen.
    loaded = true;
    const std::string dir = platform::get_env("ZANDROVI").value_or("");
    if (!dir.empty()) {
      std::string path = dir;
      if (path.back() != '/' && path.back() != '\\') path += '/';
      std::ifstream in(path + "Docs/layout_words.txt");
      for (std::string l; std::getline(in, l);) {
        const auto w = text::words_of(text::strip(l, " \t\r"));
        if (w.size() >= 2 && w[0][0] != '!' && w[0][0] != '#') table.emplace_back(text::upper(w[0]), text::upper(w[1]));
      }
    }
  }
  const std::string key = text::upper(label);
  // The first entry wins when a label occurs twice. A label without an entry comes back in upper
  // case.
  for (const auto& [l, w] : table)
    if (l == key) return w;
  return key;
}

// ---- Scanning shared with the main program

namespace scan {

// Returns how many values were read. Only a positive status sets bad; a text that ends early just
// gives a smaller count, which lets read_reals_lines carry on with the next line.
int read_reals(std::string_view text, std::span<float> out, bool* bad) {
  if (bad) *bad = false;
  if (out.empty()) return 0;
  const auto r = fortran_io::read_list_reals(text, out);
  if (r.status > 0 && bad) *bad = true;
  return r.status == 0 ? static_cast<int>(out.size()) : r.count;
}

// Tells commas used as decimal points from commas between values. "10,5 200,3" is true; "10,200"
// is false because a lone word may be two numbers, and "10, 200" because no digit follows the
// comma. Any point in the line rules decimal commas out.
bool decimal_commas(std::string_view line) {
  if (line.find('.') != std::string_view::npos) return false;
  int words = 0;
  bool inner = false, in_word = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == ';') {
      in_word = false;
      continue;
    }
    if (!in_word) ++words, in_word = true;
    const auto digit = [&](std::size_t k) { return k < line.size() && line[k] >= '0' && line[k] <= '9'; };
    if (c == ',' && i > 0 && digit(i - 1) && digit(i + 1)) inner = true;
  }
  return inner && words >= 2;
}

// Fills out across as many lines as it takes; with 8 values a line, 10 values use two lines.
// Values left over on the last line are skipped, as the next read starts on a new line. On failure
// out keeps what was read so far.
bool read_reals_lines(Pattern_Unit& unit, std::span<float> out, std::size_t width) {
  std::size_t k = 0;
  std::string_view line;
  while (k < out.size()) {
    if (!unit.read_view(line, width)) return false;
    bool bad = false;
    k += static_cast<std::size_t>(read_reals(line, out.subspan(k), &bad));
    if (bad) return false;
  }
  return true;
}

// Returns the line number, counted from 1, of the first number that is not finite, or 0 if there
// is none.
int non_finite_line(std::string_view text) {
  const auto separator = [](char c) {
    return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '<' || c == '>' || c == '\r' || c == '\n';
  };
  int line = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\n') ++line;
    if (separator(text[i])) {
      ++i;
      continue;
    }
    const std::size_t b = i;
    while (i < text.size() && !separator(text[i])) ++i;
    const std::string_view w = text.substr(b, i - b);
    // only a word that may read as a number: a digit, or the letters of Inf or NaN
    if (w.size() > 40 || w.find_first_of("0123456789iInN") == std::string_view::npos) continue;
    // strtod needs a terminated string, which a view does not give.
    const std::string word(w);
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    // The whole word must be a number, so "info" is passed over although it begins with "inf". The
    // cast to float matters: 1e39 is finite as a double but infinite in the record's arrays.
    if (end == word.c_str() + word.size() && !std::isfinite(static_cast<float>(v))) return line;
  }
  return 0;
}

// Returns an index counted from 0, hence -1 for none, unlike non_finite_line. An array shorter
// than npts is not tested past its end.
int non_finite_point(const Diffraction_Pattern& pat) {
  const auto bad = [](const std::vector<float>& a, std::size_t i) { return i < a.size() && !std::isfinite(a[i]); };
  for (int i = 0; i < pat.npts; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (bad(pat.x, k) || bad(pat.y, k) || bad(pat.sigma, k)) return i;
  }
  return -1;
}

// The order decides mixed lines: in "1,5;2,5" the semicolon separates and the commas stay inside
// the values. Zero stands for blank-separated words.
char uxd_separator(std::string_view line) {
  if (line.find('\t') != std::string_view::npos) return '\t';
  if (line.find(';') != std::string_view::npos) return ';';
  if (line.find(',') != std::string_view::npos) return ',';
  return 0;
}

// Counts fields, not readable numbers: "1;2;" gives 3 because of the empty field at the end.
int uxd_value_count(std::string_view line, char sep) {
  if (sep) return static_cast<int>(std::count(line.begin(), line.end(), sep)) + 1;
  return static_cast<int>(text::words_of(std::string(line)).size());
}

// Tries the plain number form first and the list reader on the same field after that. Reading
// stops at the first field both refuse; the values before it stay in out and are counted, so bad
// has to be checked as well.
int uxd_values(std::string_view line, char sep, std::vector<float>& out, bool* bad) {
  out.clear();
  if (bad) *bad = false;
  auto one = [&](std::string_view f) {
    float v = 0.0f;
    std::size_t pos = 0;
    if (!fortran_io::read_plain_real(f, pos, v) && !detail::free_real(f, v)) {
      if (bad) *bad = true;
      return false;
    }
    out.push_back(v);
    return true;
  };
  if (sep) {
    std::size_t b = 0;
    while (true) {
      const std::size_t e = line.find(sep, b);
      if (!one(line.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b))) break;
      if (e == std::string_view::npos) break;
      b = e + 1;
    }
  } else if (line.find('"') != std::string_view::npos) {
    for (const auto& w : text::words_of(std::string(line)))
      if (!one(w)) break;
  } else {
    // Blank-separated words, as Getword splits a line without quotes.
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && line[i] == ' ') ++i;
      if (i >= line.size()) break;
      const std::size_t b = i;
      while (i < line.size() && line[i] != ' ') ++i;
      if (!one(line.substr(b, i - b))) break;
    }
  }
  return static_cast<int>(out.size());
}

bool gsas_is_bank(std::string_view line) { return line.substr(0, 4) == "BANK"; }

// Splits columns 5 to 80, so "BANK1 2000" and "BANK 1 2000" both give "1" and "2000". The fields
// are views into line and last only as long as its text.
std::vector<std::string_view> gsas_bank_fields(std::string_view line) {
  std::vector<std::string_view> f;
  const std::string_view s = line.size() > 4 ? line.substr(4, 76) : std::string_view{};
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) break;
    const std::size_t b = i;
    while (i < s.size() && s[i] != ' ') ++i;
    f.push_back(s.substr(b, i - b));
  }
  return f;
}

// col counts from 1, and cut is the number of characters dropped at the end, such as a closing
// quote. For "_A='xyz'" with key "_A", col 5 and cut 1, b is 4, end is 8 and the value is "xyz".
// value is left alone when the key does not match.
bool header_value(std::string_view line, std::string_view key, std::size_t col, std::string_view& value,
                  std::size_t cut) {
  if (!detail::starts_with(line, key)) return false;
  const std::size_t end = text::len_trim(line, " \t");
  const std::size_t b = std::min(col - 1, end);
  // Compared before subtracting because the sizes are unsigned. A line too short for the cut
  // yields an empty value and still returns true.
  const std::size_t e = end >= b + cut ? end - cut : b;
  value = line.substr(b, e - b);
  return true;
}

}  // namespace scan

}  // namespace TELK_Pattern_Files
