// Parsed formats: "(1x,a,t16,i3,4(tr6,f8.4))" parsed once, then applied to
// values (output records) or to records (fixed-column input).
#include <cctype>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/fortran_io_detail.h"

namespace fortran_io {

// One struct serves every kind of item, so w changes meaning with kind: the field width for Data,
// the number of columns for Skip and TabLeft, the 1-based column for Tab. The value -1 in w, d or
// e means that the format did not give that number.
struct Format::Item {
  enum Kind { Data, Skip, Tab, TabLeft, Text, Slash, Colon, Group };
  Kind kind = Data;
  char code = 0;  // Data: 'I','F','E','S'(ES),'D','G','A','L'
  // Applies to Data, Text, Slash and Group. For X the count goes into w instead, so 3X is one Skip
  // with w 3 and repeat 1.
  int repeat = 1;
  int w = -1, d = -1, e = -1;  // Iw.m keeps m in d
  std::string text;            // literal string
  std::vector<Item> items;     // group contents
};

struct Format::Impl {
  std::vector<Item> items;
  // Index of the last group at the top level, or 0 without one. In (1x,a,t16,i3,4(tr6,f8.4)) the
  // items are 0 to 4 and revert is 4: once the first record has taken its text, its integer and
  // four reals, later records hold reals alone.
  std::size_t revert = 0;  // where format reversion starts
  // Guards the loops in write, write_joined and read. Repeating a part without a data item would
  // use up no value, and those loops would not end.
  bool has_data = false;   // in the part that reversion repeats
};

namespace {

using Item = Format::Item;

class Parser {
 public:
  explicit Parser(std::string_view t) : s_(t) {}

  // The outer parentheses are optional. With them, list() stops at the matching ')' without
  // consuming it and run() steps over it; without them, list() goes to the end of the text and a
  // stray ')' is an error.
  bool run(std::vector<Item>& out, std::size_t& revert, std::string& error) {
    skip();
    bool paren = false;
    if (i_ < s_.size() && s_[i_] == '(') {
      paren = true;
      ++i_;
    }
    if (!list(out, paren ? ')' : '\0')) {
      error = err_;
      return false;
    }
    if (paren) {
      if (i_ >= s_.size() || s_[i_] != ')') {
        error = "missing ')' at the end of the format";
        return false;
      }
      ++i_;
    }
    skip();
    if (i_ < s_.size()) {
      error = "unexpected text after the format: " + std::string(s_.substr(i_));
      return false;
    }
    revert = 0;
    // Looks at top-level items alone, and a later group replaces an earlier one. The repeat count
    // of that group applies again on each reversion, because the index points at the whole Group
    // item.
    for (std::size_t k = 0; k < out.size(); ++k)
      if (out[k].kind == Item::Group) revert = k;
    return true;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
  int depth_ = 0;
  std::string err_;

  void skip() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  // Moves i_ past blanks, so afterwards s_[i_] is the character returned, in its original case.
  // The upper-casing lets formats be written in either case, and '\0' stands for the end of the
  // text.
  char peek() {
    skip();
    return i_ < s_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(s_[i_]))) : '\0';
  }
  bool fail(const std::string& m) {
    err_ = m + " at column " + std::to_string(i_ + 1) + " of \"" + std::string(s_) + "\"";
    return false;
  }
  // Unsigned number (blanks inside are ignored, as Fortran does); -1 if none.
  int number() {
    skip();
    long long v = -1;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c >= '0' && c <= '9') {
        v = (v < 0 ? 0 : v) * 10 + (c - '0');
        // Saturating at each digit keeps the next v * 10 + 9 within long long and the final cast
        // within int, however many digits the format holds.
        if (v > 100000000) v = 100000000;
        ++i_;
      } else if (c == ' ' && v >= 0) {
        // Since a blank does not end a number, "I3 4X" is read as width 34 followed by a plain X.
        // A comma is what separates a width from the count of the next item.
        ++i_;
      } else {
        break;
      }
    }
    return static_cast<int>(v);
  }

  // Commas are skipped wherever they stand between items, so they are optional and repeated ones
  // are harmless. On success the closing parenthesis is still unread: both callers, run() and
  // item(), step over it themselves.
  bool list(std::vector<Item>& out, char close) {
    for (;;) {
      char c = peek();
      if (c == '\0') return close == '\0' ? true : fail("missing ')'");
      if (c == ')') return close == ')' ? true : fail("unbalanced ')'");
      if (c == ',') {
        ++i_;
        continue;
      }
      if (!item(out)) return false;
    }
  }

  bool item(std::vector<Item>& out) {
    Item it;
    // The count is read before the kind of item is known. It is -1 when absent, which leaves
    // repeat at 1; an explicit 0 is accepted or refused by the branches below.
    const int r = number();
    char c = peek();
    if (c == '\'' || c == '"') {
      const char q = s_[i_++];
      bool closed = false;
      while (i_ < s_.size()) {
        if (s_[i_] == q) {
          // A doubled quote stands for one quote character: 'it''s' gives it's. The loop reads s_
          // directly rather than through peek(), so blanks and letter case in the literal are
          // kept.
          if (i_ + 1 < s_.size() && s_[i_ + 1] == q) {
            it.text.push_back(q);
            i_ += 2;
            continue;
          }
          ++i_;
          closed = true;
          break;
        }
        it.text.push_back(s_[i_++]);
      }
      if (!closed) return fail("unterminated string");
      it.kind = Item::Text;
      if (r > 0) it.repeat = r;
      out.push_back(std::move(it));
      return true;
    }
    if (c == '(') {
      ++i_;
      // The limit bounds the recursion here and also in any_data, pass_chars and both run()
      // methods, which descend one call per group level. The outer parentheses of the format are
      // not counted.
      if (++depth_ > 50) return fail("groups nested too deeply");
      it.kind = Item::Group;
      if (r == 0) return fail("repeat count of 0");
      if (r > 0) it.repeat = r;
      if (!list(it.items, ')')) return false;
      ++i_;  // ')'
      --depth_;
      out.push_back(std::move(it));
      return true;
    }
    if (c == '/') {
      ++i_;
      it.kind = Item::Slash;
      if (r > 0) it.repeat = r;
      out.push_back(std::move(it));
      return true;
    }
    if (c == ':') {
      ++i_;
      it.kind = Item::Colon;
      out.push_back(std::move(it));
      return true;
    }
    // X stands before the check for a zero count because 0X is accepted and moves by nothing.
    if (c == 'X') {
      ++i_;
      it.kind = Item::Skip;
      it.w = r < 0 ? 1 : r;
      out.push_back(std::move(it));
      return true;
    }
    if (r == 0) return fail("repeat count of 0");
    if (r > 0) it.repeat = r;
    if (c == 'T') {
      ++i_;
      const char n = peek();
      if (n == 'L' || n == 'R') {
        ++i_;
        // TR becomes the same Skip item as X, so the writer and the reader need no case of their
        // own for it.
        it.kind = n == 'L' ? Item::TabLeft : Item::Skip;
      } else {
        it.kind = Item::Tab;
      }
      it.w = number();
      // TL0 and TR0 pass, but T needs at least 1: the run() methods turn the column into a 0-based
      // position with w - 1, which must not go below zero.
      if (it.w < 0 || (it.kind == Item::Tab && it.w < 1)) return fail("T, TL or TR needs a column count");
      it.repeat = 1;
      out.push_back(std::move(it));
      return true;
    }
    it.kind = Item::Data;
    switch (c) {
      case 'I':
      case 'F':
      case 'D':
      case 'G':
      case 'A':
      case 'L':
        it.code = c;
        ++i_;
        break;
      case 'E':
        ++i_;
        // The second letter decides between E and ES. ES is stored as the single code 'S', which
        // Reader::descriptor turns back into ES for messages.
        if (peek() == 'S') {
          ++i_;
          it.code = 'S';
        } else {
          it.code = 'E';
        }
        break;
      case '\0':
        return fail("missing edit descriptor");
      default:
        return fail(std::string("unsupported edit descriptor '") + s_[i_] + "'");
    }
    it.w = number();
    if (peek() == '.') {
      ++i_;
      it.d = number();
      if (it.d < 0) return fail("missing digits after '.'");
    }
    if ((it.code == 'E' || it.code == 'S' || it.code == 'G') && peek() == 'E') {
      ++i_;
      it.e = number();
      if (it.e < 1) return fail("missing exponent width");
    }
    // The checks here are what the later code relies on: L has a positive width, E, ES and D have
    // a positive width and decimals, while I0, F0.d and a bare G0 are allowed. A may leave out the
    // width, and w then stays -1.
    switch (it.code) {
      case 'I':
        if (it.w < 0) return fail("I needs a width");
        break;
      case 'F':
      case 'E':
      case 'S':
      case 'D':
        if (it.w < 0 || it.d < 0) return fail("F, E, ES and D need w.d");
        if (it.w == 0 && it.code != 'F') return fail("zero width");
        break;
      case 'G':
        if (it.w < 0) return fail("G needs a width");
        if (it.w > 0 && it.d < 0) return fail("G needs w.d");
        break;
      case 'L':
        if (it.w < 1) return fail("L needs a width");
        break;
      default:
        break;
    }
    out.push_back(std::move(it));
    return true;
  }
};

bool any_data(const std::vector<Item>& v) {
  for (const auto& it : v)
    if (it.kind == Item::Data || (it.kind == Item::Group && any_data(it.items))) return true;
  return false;
}

// ---- Output --------------------------------------------------------------

struct Writer {
  // Output beyond this (characters, 32 per record) is refused: the write
  // gives no records rather than hundreds of megabytes.
  static constexpr std::size_t kMaxWrite = std::size_t{1} << 26;
  // Held by reference, so the vector passed in must outlive the Writer.
  const std::vector<Value>& values;
  std::size_t next = 0;
  std::size_t written = 0;
  std::vector<std::string> records;
  // The current record is the tail of *buf from base: the records of a
  // joined write are built in place in the caller's text.
  std::string own;
  // By default this points into the object itself, so a copied Writer would still write into the
  // text of the one it was copied from. Build a Writer in place and do not copy it.
  std::string* buf = &own;
  std::size_t base = 0;
  // May lie beyond the end of the record. Skips and tabs move it without writing; the gap is
  // filled with blanks by the next commit(), so a skip at the end of a record leaves no trailing
  // blanks.
  std::size_t pos = 0;  // current column (0-based)
  std::string tmp;
  bool joined = false;  // the records go to *buf, '\n' after each but the last
  bool separated = false;  // numbers never run into the field before them, nor overflow
  int digits = 0;          // F values keep this many significant digits (or all of theirs)

  explicit Writer(const std::vector<Value>& v) : values(v) {}
  Writer(const std::vector<Value>& v, std::string& out) : values(v), buf(&out), base(out.size()), joined(true) {}

  std::size_t rec_size() const { return buf->size() - base; }
  // At the end of the record the caller appends straight to *buf; elsewhere the text is built in
  // tmp and commit() puts it in place. *buf may already hold earlier text, so a caller that wants
  // to look at its own part has to note out.size() first.
  std::string& target() {
    if (pos == rec_size()) return *buf;
    tmp.clear();
    return tmp;
  }
  void commit(std::string& t) {
    if (&t == buf) {
      pos = rec_size();
      return;
    }
    if (rec_size() < pos) buf->resize(base + pos, ' ');
    // Overwrites the columns that exist and lets the rest extend the record. With "abcdef", pos 4
    // and the text "XYZ", two characters are replaced by three, giving "abcdXYZ" and pos 7.
    buf->replace(base + pos, std::min(t.size(), rec_size() - pos), t);
    pos += t.size();
  }

  // A number too wide for its field, in separated output: written at the
  // width it needs instead of asterisks (F keeps its decimals up to ten
  // integer digits, then an exponent form that keeps every digit of the
  // value), with a blank before it when it follows a non-blank.
  void widen(std::string& out, std::size_t start, const Value& v, const Item& it) {
    if (out.size() == start) return;
    // pos still marks the start of this field, because commit() has not run. This is therefore the
    // character before the field, even when the field was appended directly to *buf.
    const bool after_text = pos > 0 && pos <= rec_size() && (*buf)[base + pos - 1] != ' ';
    // Anything but asterisks means that the number fitted, so it gets at most a blank in front.
    // That blank makes the field one column wider and moves later items unless a tab sets their
    // column.
    if (out.find_first_not_of('*', start) != std::string::npos) {
      if (after_text && out[start] != ' ') out.insert(start, 1, ' ');
      return;
    }
    double x;
    if (v.index() == 0)
      x = static_cast<double>(std::get<0>(v));
    else if (v.index() == 1)
      x = std::get<1>(v);
    else if (v.index() == 4)
      x = static_cast<double>(std::get<4>(v));
    else
      return;
    if (!std::isfinite(x) || (it.code == 'I' && v.index() != 0)) return;
    out.resize(start);
    if (it.code == 'I' && v.index() == 0) {
      detail::put_I(out, std::get<0>(v), 0, -1);
    } else if (it.code == 'F' && std::fabs(x) < 1e10) {
      detail::put_F(out, x, 0, std::max(it.d, 0));
    } else {
      // Nine significant digits are enough to read any float back unchanged, and 17 do the same
      // for any double.
      const int digits = v.index() == 4 ? 9 : 17;
      detail::put_E(out, x, 0, std::max(digits, it.d), -1);
    }
    if (after_text) out.insert(start, 1, ' ');
  }

  // An F text that carries the value: it reads back as the value (in the
  // value's precision) or shows `digits` significant digits of it.
  bool carries(const std::string& out, std::size_t start, double x, bool single) const {
    const std::string t = out.substr(start);
    if (t.find('*') != std::string::npos) return false;
    char* end = nullptr;
    const double y = std::strtod(t.c_str(), &end);
    if (end == t.c_str()) return false;
    // A float is compared after rounding to float. The text 0.1 carries the float 0.1, although
    // that float widened to double is about 0.10000000149 and differs from the double 0.1.
    if (single ? static_cast<float>(y) == static_cast<float>(x) : y == x) return true;
    int sig = 0;
    bool lead = true;
    for (char ch : t) {
      if (ch == 'E' || ch == 'e') break;
      if (ch < '0' || ch > '9') continue;
      // Zeros before the first other digit are not significant: 0.00123 counts three. Later zeros
      // do count, and the loop stops at the exponent so that its digits are left out.
      if (lead && ch == '0') continue;
      lead = false;
      ++sig;
    }
    return sig >= digits;
  }

  // Digits output of Fw.d: the decimals of the format, or more in the same
  // width where those would not carry the value, or an exponent form in the
  // width, or one of the width it needs; returns the decimals of an F text
  // (-1 for an exponent form).
  int carried_F(std::string& out, std::size_t start, double x, bool single, int w, int d) {
    // (A value too wide for its field is widened as it is.)
    if (out.find('*', start) != std::string::npos || carries(out, start, x, single)) return d;
    const std::string given = out.substr(start);
    // Adds one decimal at a time until the text carries the value or overflows. With 0.001234
    // under F8.2 and three digits wanted, 0.00, 0.001 and 0.0012 fall short, and 0.00123 still
    // fits, so 5 is returned. For width 0 nothing can overflow, hence the separate stop past 40.
    for (int dd = d + 1; w <= 0 || dd < w; ++dd) {
      out.resize(start);
      detail::put_F(out, x, w, dd);
      if (out.find('*', start) != std::string::npos) break;
      if (carries(out, start, x, single)) {
        // Trailing zeros beyond the format's decimals add nothing: the same
        // number as the shorter text, which a second write keeps.
        while (dd > d && out.back() == '0') {
          // With 1.0004 under F8.0 and three digits wanted, 1.00 is the first text that has them.
          // Both zeros go again and the result is the 1. of the original format.
          out.resize(start);
          detail::put_F(out, x, w, --dd);
        }
        return dd;
      }
      if (w <= 0 && dd > 40) break;
    }
    // Tries the exponent form in the given width first, then in a free width. k grows from 1, so
    // the shortest form that carries the value wins; once a width overflows, more digits cannot
    // fit either.
    for (int width : {w, 0}) {
      if (width > 0 && width < 7) continue;
      for (int k = 1; k <= (single ? 9 : 17); ++k) {
        out.resize(start);
        detail::put_E(out, x, width, k, -1);
        if (out.find('*', start) != std::string::npos) break;
        if (carries(out, start, x, single)) return -1;
      }
    }
    // No form carried the value, so the text that the caller wrote goes back unchanged.
    out.resize(start);
    out += given;
    return d;
  }

  // The caller has to make sure that next is below values.size(). A value whose type does not suit
  // the descriptor gives asterisks instead of an error, while an integer under F, E, ES or D is
  // converted to double.
  void data(const Item& it) {
    const Value& v = values[next++];
    std::string& out = target();
    const std::size_t first = out.size();
    const int w = it.w;
    switch (it.code) {
      case 'I':
        if (v.index() == 0)
          detail::put_I(out, std::get<0>(v), w, it.d);
        else
          detail::put_stars(out, w > 0 ? w : 1);
        break;
      case 'F':
      case 'E':
      case 'S':
      case 'D':
      case 'G': {
        // G follows the type of the value: integers, texts and logicals are written here as I, A
        // and L would write them, and reals go on to put_G below.
        if (it.code == 'G' && v.index() != 1 && v.index() != 4) {
          if (v.index() == 0)
            detail::put_I(out, std::get<0>(v), w, -1);
          else if (v.index() == 2)
            detail::put_A(out, std::get<2>(v), w > 0 ? w : -1);
          else
            detail::put_L(out, std::get<3>(v), w > 0 ? w : 1);
          break;
        }
        double x;
        if (v.index() == 1)
          x = std::get<1>(v);
        else if (v.index() == 4)
          x = static_cast<double>(std::get<4>(v));
        else if (v.index() == 0)
          x = static_cast<double>(std::get<0>(v));
        else {
          detail::put_stars(out, w > 0 ? w : 1);
          break;
        }
        if (it.code == 'G' && v.index() == 4) {
          detail::put_G(out, std::get<4>(v), w, it.d, it.e);
          break;
        }
        if (it.code == 'F') {
          const std::size_t start = out.size();
          detail::put_F(out, x, w, it.d);
          const bool single = v.index() == 4;
          // Extra digits are sought for finite, nonzero reals alone. Integers printed through F
          // keep the decimals of the format.
          const bool kept = digits > 0 && (v.index() == 1 || single) && std::isfinite(x) && x != 0.0;
          const int dec = kept ? carried_F(out, start, x, single, w, it.d) : it.d;
          // For readers that split a line at blanks: a value that fills
          // its field after a non-blank gives up decimals for a blank
          // (in digits output, only those it does not need).
          if (separated && w > 1 && dec >= 0 && pos > 0 && pos <= rec_size() && (*buf)[base + pos - 1] != ' ' &&
              out[start] != ' ') {
            const std::string full = out.substr(start);
            // After a non-blank, 123.4567 under F8.4 fills all 8 columns; with three decimals it
            // is " 123.457" and the blank separates it. If no shorter text begins with a blank, or
            // the next one would lose needed digits, the full text is restored and widen() inserts
            // a blank instead.
            for (int d = dec - 1; d >= 0 && out[start] != ' '; --d) {
              out.resize(start);
              detail::put_F(out, x, w, d);
              if (kept && !carries(out, start, x, single)) {
                out.resize(start);
                out += full;
                break;
              }
            }
            if (out[start] != ' ') out.replace(start, std::string::npos, full);
          }
        } else if (it.code == 'S') {
          detail::put_ES(out, x, w, it.d, it.e);
        } else if (it.code == 'G') {
          detail::put_G(out, x, w, it.d, it.e);
        } else {
          const std::size_t start = out.size();
          detail::put_E(out, x, w, it.d, it.e);
          // Starts at the field's own first character, because out may be the caller's whole text
          // and an E in earlier output must stay as it is.
          if (it.code == 'D')
            for (std::size_t k = start; k < out.size(); ++k)
              if (out[k] == 'E') out[k] = 'D';
        }
        break;
      }
      case 'A':
        if (v.index() == 2)
          detail::put_A(out, std::get<2>(v), w);
        else
          detail::put_stars(out, w > 0 ? w : 1);
        break;
      case 'L':
        if (v.index() == 3)
          detail::put_L(out, std::get<3>(v), w);
        else
          detail::put_stars(out, w);
        break;
      default:
        break;
    }
    // Has to come before commit(), which moves pos past the field that widen() measures from.
    if (separated && it.code != 'A' && it.code != 'L') widen(out, first, v, it);
    commit(out);
  }

  void new_record() {
    // The extra 32 per record makes empty records count too, so a long run of slashes also reaches
    // the limit. The exception ends in write() or write_joined(), which drop the whole output.
    written += rec_size() + 32;
    if (written > kMaxWrite) throw std::length_error("formatted output too large");
    if (joined) {
      buf->push_back('\n');
      base = buf->size();
    } else {
      records.push_back(std::move(own));
      own.clear();
    }
    pos = 0;
  }

  // False when the values ran out at a data descriptor or a colon.
  bool run(const std::vector<Item>& items, std::size_t from) {
    for (std::size_t k = from; k < items.size(); ++k) {
      const Item& it = items[k];
      switch (it.kind) {
        case Item::Data:
          for (int r = 0; r < it.repeat; ++r) {
            // Items before the unmet descriptor have already been written, so a label in front of
            // a missing value still appears.
            if (next >= values.size()) return false;
            data(it);
          }
          break;
        case Item::Group:
          for (int r = 0; r < it.repeat; ++r)
            if (!run(it.items, 0)) return false;
          break;
        case Item::Text:
          for (int r = 0; r < it.repeat; ++r) {
            std::string& out = target();
            out.append(it.text);
            commit(out);
          }
          break;
        case Item::Skip:
          pos += static_cast<std::size_t>(it.w);
          break;
        case Item::TabLeft:
          // pos is unsigned, so moving left stops at the first column instead of wrapping around.
          pos = pos > static_cast<std::size_t>(it.w) ? pos - static_cast<std::size_t>(it.w) : 0;
          break;
        case Item::Tab:
          pos = static_cast<std::size_t>(it.w - 1);
          break;
        case Item::Slash:
          for (int r = 0; r < it.repeat; ++r) new_record();
          break;
        case Item::Colon:
          // Ends the output before separators that would follow the last value: (3(i2,:,',')) with
          // 1 and 2 gives " 1, 2" without a comma at the end.
          if (next >= values.size()) return false;
          break;
      }
    }
    return true;
  }
};

// ---- Input ---------------------------------------------------------------

struct Reader {
  const std::vector<std::string>& records;
  const std::vector<Target>& targets;
  std::size_t next = 0;
  // May run past the last record, through slashes or reversion. record() is then empty and
  // fixed-width fields come out as blanks, so a shortage of records is not an error in itself.
  std::size_t ri = 0;   // record index
  std::size_t pos = 0;  // column in the record
  int field_no = 0;
  ListReadResult res;
  std::string field;

  Reader(const std::vector<std::string>& r, const std::vector<Target>& t) : records(r), targets(t) {}

  std::string_view record() const {
    return ri < records.size() ? std::string_view(records[ri]) : std::string_view();
  }

  // The next w columns, padded with blanks past the end of the record.
  void take(int w) {
    const std::string_view r = record();
    field.assign(static_cast<std::size_t>(w), ' ');
    for (int k = 0; k < w; ++k) {
      const std::size_t c = pos + static_cast<std::size_t>(k);
      if (c < r.size()) field[static_cast<std::size_t>(k)] = r[c];
    }
  }

  static std::string descriptor(const Item& it) {
    std::string s(1, it.code == 'S' ? 'E' : it.code);
    if (it.code == 'S') s += 'S';
    if (it.w >= 0) s += std::to_string(it.w);
    if (it.d >= 0 && it.code != 'I') s += "." + std::to_string(it.d);
    return s;
  }

  // Returns false so that data() can report and leave in one statement. Columns are shown 1-based
  // and inclusive: start 5 with a 3-character field reads as columns 6-8.
  bool bad(const Item& it, std::size_t start, const char* what) {
    res.status = 1;
    res.message = detail::cut_message("formatted read: field " + std::to_string(field_no) + " (" + descriptor(it) +
                                      ", columns " + std::to_string(start + 1) + "-" +
                                      std::to_string(start + field.size()) + " of record " + std::to_string(ri + 1) +
                                      ") " + what + ": '" + field + "'");
    return false;
  }

  bool data(const Item& it) {
    const Target& t = targets[next++];
    ++field_no;
    const std::size_t start = pos;
    // A without a width takes the rest of the record, or an empty text when pos is already past
    // its end.
    if (it.code == 'A' && it.w < 0) {
      const std::string_view r = record();
      field.assign(pos < r.size() ? r.substr(pos) : std::string_view());
    } else {
      take(it.w > 0 ? it.w : 0);
    }
    pos += field.size();
    const int d = it.d < 0 ? 0 : it.d;
    switch (it.code) {
      case 'A':
        // The indices of Target differ from those of Value: 4 is a text here but a float in
        // Writer.
        if (t.index() != 4) return bad(it, start, "is a text for a numeric target");
        *std::get<4>(t) = field;
        break;
      case 'L': {
        bool v = false;
        if (t.index() != 5) return bad(it, start, "is a logical for a non-logical target");
        // A blank logical field is accepted and stores false.
        bool blank = field.find_first_not_of(" \t") == std::string::npos;
        if (!blank && !detail::parse_logical(field, v)) return bad(it, start, "is not a logical");
        *std::get<5>(t) = v;
        break;
      }
      default: {
        const bool int_field = it.code == 'I';
        switch (t.index()) {
          case 0:
          case 1: {
            long long v = 0;
            if (!int_field && it.code != 'G') return bad(it, start, "is a real field for an integer target");
            if (!detail::parse_int(field, v)) return bad(it, start, "is not an integer");
            if (t.index() == 0) {
              if (v < INT_MIN || v > INT_MAX) return bad(it, start, "is out of the integer range");
              *std::get<0>(t) = static_cast<int>(v);
            } else {
              *std::get<1>(t) = v;
            }
            break;
          }
          case 2: {
            float v = 0;
            bool ok;
            if (int_field) {
              long long iv = 0;
              ok = detail::parse_int(field, iv);
              v = static_cast<float>(iv);
            } else {
              ok = detail::parse_real(field, d, true, v);
            }
            if (!ok) return bad(it, start, "is not a number");
            *std::get<2>(t) = v;
            break;
          }
          case 3: {
            double v = 0;
            bool ok;
            if (int_field) {
              long long iv = 0;
              ok = detail::parse_int(field, iv);
              v = static_cast<double>(iv);
            } else {
              ok = detail::parse_real(field, d, true, v);
            }
            if (!ok) return bad(it, start, "is not a number");
            *std::get<3>(t) = v;
            break;
          }
          default:
            return bad(it, start, "is a numeric field for a text or logical target");
        }
      }
    }
    // Counted after the value is stored, so on an error count is the number of targets already
    // filled; those keep their new values.
    ++res.count;
    return true;
  }

  // 0: go on, 1: targets exhausted, 2: error
  int run(const std::vector<Item>& items, std::size_t from) {
    for (std::size_t k = from; k < items.size(); ++k) {
      const Item& it = items[k];
      switch (it.kind) {
        case Item::Data:
          for (int r = 0; r < it.repeat; ++r) {
            if (next >= targets.size()) return 1;
            if (!data(it)) return 2;
          }
          break;
        case Item::Group:
          for (int r = 0; r < it.repeat; ++r) {
            const int s = run(it.items, 0);
            if (s) return s;
          }
          break;
        case Item::Text:
          // Literal text in the format just steps over as many columns. What the record holds
          // there is not compared with it.
          pos += it.text.size() * static_cast<std::size_t>(it.repeat);
          break;
        case Item::Skip:
          pos += static_cast<std::size_t>(it.w);
          break;
        case Item::TabLeft:
          pos = pos > static_cast<std::size_t>(it.w) ? pos - static_cast<std::size_t>(it.w) : 0;
          break;
        case Item::Tab:
          pos = static_cast<std::size_t>(it.w - 1);
          break;
        case Item::Slash:
          ri += static_cast<std::size_t>(it.repeat);
          pos = 0;
          break;
        case Item::Colon:
          if (next >= targets.size()) return 1;
          break;
      }
    }
    return 0;
  }
};

}  // namespace

namespace {

// Characters one pass through the items can write or step over (saturated);
// tab positions count as their column, a data field as its width and digits.
constexpr long long kMaxPassChars = 1LL << 24;

// Works out the cost without running the format. In 4(tr6,f8.4) the tab costs 8 and the field 8 +
// 4 + 8 = 20, so the group costs 28 times 4, or 112.
long long pass_chars(const std::vector<Item>& items) {
  long long total = 0;
  for (const Item& it : items) {
    // every item costs at least a few characters' worth, so that empty texts
    // and groups repeated millions of times count too
    constexpr long long kStep = 8;
    long long one = kStep;
    switch (it.kind) {
      case Item::Group: one = std::max(kStep, pass_chars(it.items)); break;
      case Item::Text: one = std::max<long long>(kStep, static_cast<long long>(it.text.size())); break;
      case Item::Slash: one = 32; break;  // a record costs its own storage
      case Item::Data:
        one = std::max(it.w, 0) + std::max(it.d, 0) + std::max(it.e, 0) + 8LL;
        break;
      case Item::Skip:
      case Item::Tab:
      case Item::TabLeft: one = std::max<long long>(kStep, it.w); break;
      default: break;
    }
    const long long rep = it.repeat > 0 ? it.repeat : 1;
    // Dividing the limit by the count avoids a product that could overflow. The result, limit plus
    // one, is enough to make each enclosing level go over the limit as well.
    one = one > kMaxPassChars / rep ? kMaxPassChars + 1 : one * rep;
    total += one;
    if (total > kMaxPassChars) return kMaxPassChars + 1;
  }
  return total;
}

}  // namespace

// Errors are not thrown but kept in error_ with ok_ left false; write, write_joined and read check
// this before they use impl_.
Format Format::parse(std::string_view text) {
  Format f;
  try {
    auto impl = std::make_shared<Impl>();
    Parser p(text);
    std::string err;
    if (!p.run(impl->items, impl->revert, err)) {
      f.error_ = detail::cut_message("format error: " + err);
      return f;
    }
    if (pass_chars(impl->items) > kMaxPassChars) {
      f.error_ = detail::cut_message("format error: its records would exceed " + std::to_string(kMaxPassChars) +
                                     " characters: " + std::string(text.substr(0, 60)));
      return f;
    }
    // Only the part from revert on matters. In (i3,2(1x)) that part is the group without data, so
    // a second value is not written and the output stays at one record.
    impl->has_data = any_data(std::vector<Item>(impl->items.begin() + static_cast<std::ptrdiff_t>(impl->revert),
                                                impl->items.end()));
    f.impl_ = std::move(impl);
    f.ok_ = true;
  } catch (const std::exception& ex) {
    f.error_ = detail::cut_message(std::string("format error: ") + ex.what());
  }
  return f;
}

// A format that parsed gives at least one record, even with no values; an empty vector therefore
// means failure.
std::vector<std::string> Format::write(const std::vector<Value>& values) const {
  if (!ok_ || !impl_) return {};
  try {
    Writer wr(values);
    bool more = wr.run(impl_->items, 0);
    // Each further round starts a new record and resumes at revert. It ends when a run stops for
    // lack of values or all of them are used.
    while (more && wr.next < values.size() && impl_->has_data) {
      wr.new_record();
      more = wr.run(impl_->items, impl_->revert);
    }
    wr.records.push_back(std::move(wr.own));
    // records is a member of wr and not a local variable itself, so without std::move it would be
    // copied.
    return std::move(wr.records);
  } catch (const std::exception&) {
    return {};
  }
}

// Appends to out, with line breaks between records but none after the last. On an exception out is
// cut back to its former length, so the caller does not see half a write.
bool Format::write_joined(std::string& out, const std::vector<Value>& values, bool separated, int digits) const {
  if (!ok_ || !impl_) return false;
  const std::size_t start = out.size();
  try {
    Writer wr(values, out);
    wr.separated = separated;
    wr.digits = digits;
    bool more = wr.run(impl_->items, 0);
    while (more && wr.next < values.size() && impl_->has_data) {
      wr.new_record();
      more = wr.run(impl_->items, impl_->revert);
    }
    return true;
  } catch (const std::exception&) {
    out.resize(start);
    return false;
  }
}

ListReadResult Format::read(const std::vector<std::string>& records, const std::vector<Target>& targets) const {
  ListReadResult res;
  if (!ok_ || !impl_) {
    res.status = 1;
    res.message = error_.empty() ? "formatted read: no format" : error_;
    return res;
  }
  try {
    Reader rd(records, targets);
    int s = rd.run(impl_->items, 0);
    while (s == 0 && rd.next < targets.size() && impl_->has_data) {
      // Reversion begins a new record, as it does in the output. Fields left unread in the current
      // one are passed over.
      ++rd.ri;
      rd.pos = 0;
      s = rd.run(impl_->items, impl_->revert);
    }
    return rd.res;
  } catch (const std::exception& ex) {
    res.status = 1;
    res.message = detail::cut_message(std::string("formatted read: ") + ex.what());
    return res;
  }
}

std::string write_list(const std::vector<Value>& values) {
  std::string out;
  try {
    bool after_text = false;
    for (std::size_t k = 0; k < values.size(); ++k) {
      const Value& v = values[k];
      const bool text = v.index() == 2;
      // Each value gets a blank in front, except a text that directly follows another text: "a"
      // and "b" give " ab".
      if (k == 0 || !text || !after_text) out.push_back(' ');
      switch (v.index()) {
        case 0: {
          const long long i = std::get<0>(v);
          // Eleven columns hold the longest int, -2147483648, and 20 hold the longest 64-bit
          // value, a sign and 19 digits.
          detail::put_I(out, i, (i >= INT_MIN && i <= INT_MAX) ? 11 : 20, -1);
          break;
        }
        case 1: detail::put_list_real(out, std::get<1>(v)); break;
        case 2: out.append(std::get<2>(v)); break;
        case 3: out.push_back(std::get<3>(v) ? 'T' : 'F'); break;
        default: detail::put_list_real(out, std::get<4>(v)); break;
      }
      after_text = text;
    }
  } catch (const std::exception&) {
  }
  return out;
}

void append_format(std::string& out, std::string_view fmt, const std::vector<Value>& values, bool separated,
                   int digits) {
  try {
    // A program writes its lines with a few formats over and over: each is
    // parsed once (a parsed format is never changed).
    struct Hash {
      using is_transparent = void;
      std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // One table per thread, so it needs no lock. Formats that failed to parse are stored too and
    // append nothing when used again.
    thread_local std::unordered_map<std::string, Format, Hash, std::equal_to<>> parsed;
    // The transparent hash and comparison let the lookup use the string_view directly; a
    // std::string is built just when a new format is stored.
    auto it = parsed.find(fmt);
    if (it == parsed.end()) {
      // Bounds the memory when a program builds its formats on the fly. Clearing before the
      // insertion keeps the iterator assigned next valid.
      if (parsed.size() > 1024) parsed.clear();
      it = parsed.emplace(std::string(fmt), Format::parse(fmt)).first;
    }
    it->second.write_joined(out, values, separated, digits);
  } catch (const std::exception&) {
  }
}

// A bad format or a failed write gives an empty string, with no error reported; Format::parse is
// the way to get the message.
std::string format(std::string_view fmt, const std::vector<Value>& values) {
  std::string out;
  append_format(out, fmt, values);
  return out;
}

}  // namespace fortran_io
