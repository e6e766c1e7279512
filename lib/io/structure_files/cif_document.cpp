// CIF tokenizer: one pass over the lines into blocks, frames, items and loops.
#include "lib/io/structure_files/cif_document.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace TELK_Structure_Files::cif {

namespace {

constexpr std::array<bool, 256> kSpace = [] {
  std::array<bool, 256> t{};
  for (const unsigned char c : {' ', '\t', '\r', '\v', '\f'}) t[c] = true;
  return t;
}();
inline bool is_space(char c) { return kSpace[static_cast<unsigned char>(c)]; }
inline char lower_char(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
// First characters of tags and reserved words (data_, save_, loop_, global_, stop_).
inline bool may_be_reserved(char c) {
  switch (c) {
    case '_': case 'd': case 'D': case 's': case 'S': case 'l': case 'L': case 'g': case 'G': return true;
    default: return false;
  }
}

// Case-insensitive "does t begin with the lower-case word w".
bool starts_ci(std::string_view t, std::string_view w) {
  if (t.size() < w.size()) return false;
  for (std::size_t i = 0; i < w.size(); ++i)
    if (lower_char(t[i]) != w[i]) return false;
  return true;
}

std::string lowered(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = lower_char(c);
  return r;
}

std::string_view without_cr(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// Values reserved at most when a loop opens (a loop can hold more).
constexpr std::size_t kMaxReserve = std::size_t{1} << 22;

class Builder {
 public:
  Builder(Document& doc, int last) : doc_(doc), last_(last) {
    doc_.blocks.clear();
    doc_.text_fields.clear();
    doc_.ok = true;
    doc_.error.clear();
    doc_.error_line = 0;
    doc_.blocks.emplace_back();
  }

  bool failed() const { return !doc_.ok; }
  void at_line(int i) { line_ = i; }

  void token(std::string_view t, int line, bool quoted) {
    // only tags and the reserved words (data_, save_, loop_, global_, stop_) are not values
    if (!quoted && !t.empty() && may_be_reserved(t[0])) {
      if (t[0] == '_') return tag(t, line);
      if (starts_ci(t, "data_")) return data_block(t.substr(5), line);
      if (starts_ci(t, "save_")) return save_frame(t.substr(5), line);
      if (t.size() == 5 && starts_ci(t, "loop_")) return loop(line);
      if (starts_ci(t, "global_") || starts_ci(t, "stop_"))
        return fail(line, "the reserved word " + std::string(t) + " cannot stand here");
    }
    value(Value{t, line, quoted});
  }

  // The bulk of a file, kept short to inline: a bare value (not empty) in
  // the rows of an open loop; false when token() must look at it.
  bool row_value(std::string_view t, int line) {
    if (!rows_ || may_be_reserved(t[0])) return false;
    rows_->emplace_back(t, line, false);
    return true;
  }

  void finish(int line) {
    if (failed()) return;
    if (!pending_.empty()) return fail(pending_line_, "the item " + pending_ + " has no value");
    close_loop();
    if (in_frame_) {
      // an unclosed save frame ends with the file
      in_frame_ = false;
    }
    current().last_line = line;
  }

 private:
  Block& data() { return doc_.blocks.back(); }
  Block& current() { return in_frame_ ? data().frames.back() : data(); }

  void fail(int line, const std::string& what) {
    if (failed()) return;
    doc_.ok = false;
    doc_.error_line = line;
    doc_.error = "line " + std::to_string(line) + ": " + what;
  }

  // A loop ends at the next tag, loop_, block or frame.
  void close_loop() {
    if (!loop_) return;
    loop_ = false;
    rows_ = nullptr;
    Loop& l = current().loops.back();
    if (!l.values.empty()) l.last_line = l.values.back().line;
    if (l.values.capacity() > 4 * l.values.size() + 64) l.values.shrink_to_fit();
    if (l.tags.empty()) return fail(l.line, "loop_ without tags");
    if (l.values.size() % l.tags.size() != 0)
      fail(l.line, "the loop of " + l.tags.front() + " has " + std::to_string(l.values.size()) +
                       " values, not a whole number of rows of " + std::to_string(l.tags.size()));
  }

  bool open_item(int line) {
    if (!pending_.empty()) {
      fail(pending_line_, "the item " + pending_ + " has no value");
      return false;
    }
    if (loop_ && loop_values_) close_loop();
    (void)line;
    return !failed();
  }

  void tag(std::string_view t, int line) {
    if (loop_ && !loop_values_) {
      current().loops.back().tags.push_back(lowered(t));
      return;
    }
    if (!open_item(line)) return;
    pending_ = lowered(t);
    pending_line_ = line;
  }

  void value(const Value& v) {
    if (rows_) {  // the bulk of a file: rows of an open loop
      rows_->push_back(v);
      return;
    }
    if (!pending_.empty()) {
      current().pairs.push_back(Pair{std::move(pending_), v, pending_line_});
      pending_.clear();
      return;
    }
    if (loop_) {
      Loop& l = current().loops.back();
      if (l.tags.empty()) return fail(v.line, "loop_ without tags");
      // room for a row per line left (loops are usually the bulk of a file),
      // given back when the loop closes far short of it
      if (!loop_values_)
        l.values.reserve(std::min<std::size_t>(static_cast<std::size_t>(last_ - line_ + 1) * l.tags.size(), kMaxReserve));
      loop_values_ = true;
      rows_ = &l.values;
      l.values.push_back(v);
      return;
    }
    fail(v.line, "the value " + std::string(v.text().substr(0, 40)) + " belongs to no item");
  }

  void loop(int line) {
    if (!open_item(line)) return;
    close_loop();
    if (failed()) return;
    loop_ = true;
    loop_values_ = false;
    current().loops.emplace_back();
    current().loops.back().tags.reserve(8);
    current().loops.back().line = line;
    current().loops.back().last_line = line;
  }

  void end_block(int line) {
    if (!open_item(line)) return;
    close_loop();
    if (failed()) return;
    if (in_frame_) {
      data().frames.back().last_line = line - 1;
      in_frame_ = false;
    }
    data().last_line = line - 1;
  }

  void data_block(std::string_view name, int line) {
    end_block(line);
    if (failed()) return;
    doc_.blocks.emplace_back();
    data().pairs.reserve(32);
    data().loops.reserve(8);
    data().name = std::string(name);
    data().line = line;
  }

  void save_frame(std::string_view name, int line) {
    if (!open_item(line)) return;
    close_loop();
    if (failed()) return;
    if (name.empty()) {
      if (!in_frame_) return fail(line, "save_ closes no frame");
      data().frames.back().last_line = line;
      in_frame_ = false;
      return;
    }
    if (in_frame_) return fail(line, "save_" + std::string(name) + " opens a frame inside a frame");
    data().frames.emplace_back();
    data().frames.back().name = std::string(name);
    data().frames.back().line = line;
    in_frame_ = true;
  }

  Document& doc_;
  int last_ = 0;
  int line_ = 0;
  std::string pending_;
  int pending_line_ = 0;
  bool loop_ = false;
  bool loop_values_ = false;
  std::vector<Value>* rows_ = nullptr;  // values of the open loop once its tags are read
  bool in_frame_ = false;
};

// The lines of a caller's array.
class Array_Lines {
 public:
  explicit Array_Lines(std::span<const std::string> lines) : lines_(lines) {}
  std::string_view operator()(int i) const { return lines_[static_cast<std::size_t>(i - 1)]; }

 private:
  std::span<const std::string> lines_;
};

// The lines of one text, found as the parser moves on: the line asked for
// is never before the one asked last.
class Text_Lines {
 public:
  explicit Text_Lines(std::string_view text) : text_(text) {}
  // Lines of the text: a final line end starts no line.
  int count() const {
    if (text_.empty()) return 0;
    int ends = 0;
    const char* const end = text_.data() + text_.size();
    for (const char* p = text_.data(); const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
         p = static_cast<const char*>(nl) + 1)
      ++ends;
    return ends + (text_.back() == '\n' ? 0 : 1);
  }
  std::string_view operator()(int i) {
    while (current_ < i) next();
    return line_;
  }

 private:
  void next() {
    const std::size_t left = next_ < text_.size() ? text_.size() - next_ : 0;
    const char* const at = text_.data() + next_;
    const void* const end = left ? std::memchr(at, '\n', left) : nullptr;
    const std::size_t len = end ? static_cast<std::size_t>(static_cast<const char*>(end) - at) : left;
    line_ = std::string_view(at, len);
    next_ += len + 1;
    ++current_;
  }

  std::string_view text_;
  std::string_view line_;
  std::size_t next_ = 0;
  int current_ = 0;
};

// End of the bare token that starts at q: eight characters at a time while
// none of them is a blank or a control character, then one at a time from
// the first such byte.  In the test the lowest byte marked is the first
// byte below 0x21 (a borrow can mark a byte only above an earlier one).
std::size_t bare_end(std::string_view l, std::size_t q) {
  const std::size_t n = l.size();
  for (std::uint64_t w; q + 8 <= n; q += 8) {
    std::memcpy(&w, l.data() + q, 8);
    if (const std::uint64_t m = (w - 0x2121212121212121ull) & ~w & 0x8080808080808080ull; m != 0) {
      if constexpr (std::endian::native == std::endian::little) q += static_cast<std::size_t>(std::countr_zero(m)) / 8;
      break;
    }
  }
  while (q < n && !is_space(l[q])) ++q;
  return q;
}

// A text field from line i (which begins with ';'); i becomes the closing line.
// False when the field is not closed.
template <class LineAt>
bool text_field(LineAt& line_at, int& i, int last, std::string& out) {
  out.assign(without_cr(line_at(i)).substr(1));
  for (int k = i + 1; k <= last; ++k) {
    const std::string_view l = without_cr(line_at(k));
    if (!l.empty() && l[0] == ';') {
      i = k;
      return true;
    }
    out += '\n';
    out.append(l);
  }
  return false;
}

template <class LineAt>
void parse_lines(LineAt& line_at, int first, int last, Document& doc) {
  Builder b(doc, last);
  int i = first;
  for (; i <= last && !b.failed(); ++i) {
    b.at_line(i);
    std::string_view l = without_cr(line_at(i));
    std::size_t p = 0;
    if (!l.empty() && l[0] == ';') {
      const int open = i;
      std::string& t = doc.text_fields.emplace_back();
      if (!text_field(line_at, i, last, t)) {
        doc.ok = false;
        doc.error_line = open;
        doc.error = "line " + std::to_string(open) + ": the text field opened here is not closed";
        break;
      }
      b.token(t, open, true);
      l = without_cr(line_at(i));
      p = 1;  // the rest of the closing line holds further tokens
    }
    const std::size_t n = l.size();
    while (p < n && !b.failed()) {
      while (p < n && is_space(l[p])) ++p;
      if (p >= n || l[p] == '#') break;
      const char c = l[p];
      if (c == '\'' || c == '"') {
        // a quote closes only when a blank or the end of the line follows it
        std::size_t q = p + 1;
        while (q < n && !(l[q] == c && (q + 1 == n || is_space(l[q + 1])))) ++q;
        if (q >= n) {
          doc.ok = false;
          doc.error_line = i;
          doc.error = "line " + std::to_string(i) + ": the quoted text " + std::string(l.substr(p, 40)) +
                      " is not closed";
          break;
        }
        b.token(l.substr(p + 1, q - p - 1), i, true);
        p = q + 1;
      } else if (c == '[') {
        // a bracketed list of the newer dictionaries ("[0 0 1/2]") is one value
        std::size_t q = p;
        int depth = 0;
        for (; q < n; ++q) {
          if (l[q] == '[') ++depth;
          if (l[q] == ']' && --depth == 0) break;
        }
        if (q >= n) {
          doc.ok = false;
          doc.error_line = i;
          doc.error = "line " + std::to_string(i) + ": the list " + std::string(l.substr(p, 40)) + " is not closed";
          break;
        }
        b.token(l.substr(p, q + 1 - p), i, false);
        p = q + 1;
      } else {
        const std::size_t q = bare_end(l, p);
        const std::string_view t = l.substr(p, q - p);
        if (!b.row_value(t, i)) b.token(t, i, false);
        p = q;
      }
    }
  }
  b.finish(last);
}

}  // namespace

void Parse(std::span<const std::string> lines, int first, int last, Document& doc) {
  doc.source.clear();
  if (first < 1) first = 1;
  if (last > static_cast<int>(lines.size())) last = static_cast<int>(lines.size());
  Array_Lines line_at(lines);
  parse_lines(line_at, first, last, doc);
}

void Parse_Text(std::string text, Document& doc) {
  if (text.size() > UINT32_MAX) {  // a value keeps its length in 32 bits
    doc = Document{};
    doc.ok = false;
    doc.error = "line 1: the text is longer than 4 GB";
    doc.error_line = 1;
    return;
  }
  doc.source = std::move(text);
  Text_Lines line_at(doc.source);
  parse_lines(line_at, 1, line_at.count(), doc);
}

int Loop::column(std::string_view tag) const {
  for (std::size_t k = 0; k < tags.size(); ++k)
    if (tags[k] == tag) return static_cast<int>(k);
  return -1;
}

const Value* Block::find(std::string_view tag) const {
  for (const Pair& p : pairs)
    if (p.tag == tag) return &p.value;
  if (const Loop* l = find_loop(tag); l && l->rows() > 0) return &l->at(0, l->column(tag));
  return nullptr;
}

const Value* Block::find_any(std::initializer_list<std::string_view> tags) const {
  for (std::string_view t : tags)
    if (const Value* v = find(t)) return v;
  return nullptr;
}

const Loop* Block::find_loop(std::string_view tag) const {
  for (const Loop& l : loops)
    if (l.column(tag) >= 0) return &l;
  return nullptr;
}

std::vector<Value> Block::column(std::string_view tag) const {
  std::vector<Value> out;
  if (const Loop* l = find_loop(tag)) {
    const int c = l->column(tag);
    out.reserve(l->rows());
    for (std::size_t r = 0; r < l->rows(); ++r) out.push_back(l->at(r, c));
  } else {
    for (const Pair& p : pairs)
      if (p.tag == tag) {
        out.push_back(p.value);
        break;
      }
  }
  return out;
}

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The nearest doubles to the negative powers, which 1 / kPow10[k] also gives.
constexpr double kPow10Neg[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};

double pow10(int e) {
  if (e >= 0 && e <= 22) return kPow10[e];
  if (e < 0 && e >= -22) return kPow10Neg[-e];
  return std::pow(10.0, e);
}

}  // namespace

// One pass: [sign] digits [. digits] [e [sign] digits] [( digits )].  Decimal
// mantissas of up to 15 digits with small exponents take one correctly
// rounded operation; longer ones go through from_chars.
bool Number(std::string_view s, double& v, double& su) {
  v = 0.0;
  su = 0.0;
  const char* p = s.data();
  const char* const e = p + s.size();
  bool neg = false;
  if (p < e && (*p == '+' || *p == '-')) neg = *p++ == '-';
  const char* const digits_start = p;
  std::uint64_t m = 0;
  int nd = 0;
  int digits = 0;
  int decimals = 0;
  // leading zeros leave m at 0 and count as no significant digit
  for (; p < e && static_cast<unsigned>(*p - '0') < 10u; ++p, ++digits) {
    m = m * 10 + static_cast<unsigned>(*p - '0');
    nd += m != 0;
  }
  if (p < e && *p == '.')
    for (++p; p < e && static_cast<unsigned>(*p - '0') < 10u; ++p, ++digits, ++decimals) {
      m = m * 10 + static_cast<unsigned>(*p - '0');
      nd += m != 0;
    }
  if (digits == 0) return false;
  int exponent = 0;
  if (p < e && (*p == 'e' || *p == 'E')) {
    ++p;
    bool eneg = false;
    if (p < e && (*p == '+' || *p == '-')) eneg = *p++ == '-';
    if (p == e || static_cast<unsigned>(*p - '0') >= 10u) return false;
    int x = 0;
    for (; p < e && static_cast<unsigned>(*p - '0') < 10u; ++p)
      if (x < 100000) x = x * 10 + (*p - '0');
    exponent = eneg ? -x : x;
  }
  const char* const number_end = p;
  std::int64_t sd = -1;
  if (p < e && *p == '(') {
    sd = 0;
    int ns = 0;
    for (++p; p < e && static_cast<unsigned>(*p - '0') < 10u; ++p, ++ns)
      if (ns < 15) sd = sd * 10 + (*p - '0');
    if (ns == 0 || p + 1 != e || *p != ')') return false;
  } else if (p != e) {
    return false;
  }
  const int scale = exponent - decimals;
  if (nd <= 15 && scale >= -22 && scale <= 22) {
    const double d = static_cast<double>(m);
    v = scale < 0 ? d / kPow10[-scale] : d * kPow10[scale];
    if (neg) v = -v;
  } else {
    const auto r = std::from_chars(digits_start, number_end, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != number_end || !std::isfinite(v)) {
      v = 0.0;
      return false;
    }
    if (neg) v = -v;
  }
  if (sd >= 0) su = static_cast<double>(sd) * pow10(scale);
  return true;
}

}  // namespace TELK_Structure_Files::cif
