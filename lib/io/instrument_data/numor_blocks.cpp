// The numor block format: counting, locating and reading blocks of the lines
// of a numor file held in memory.
#include <algorithm>
#include <string_view>

#include "lib/io/instrument_data/instrument_data.h"
#include "lib/io/instrument_data/instrument_data_detail.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Instrument_Data {

std::array<int, 7> Block_Count{};
// Indexed by type - 1 in the order R, A, S, F, I, J, V, then by occurrence. Each pair holds the
// header line and the last line of a block, both counted from 1; {0, 0} marks an unused entry.
std::array<std::vector<std::array<int, 2>>, 7> Block_Pos;
std::vector<std::string> Block_Text;
int N_Text = 0;
std::vector<int> Block_IVal;
int N_IVal = 0;
std::vector<float> Block_RVal;
int N_RVal = 0;
bool Numor_Header_Only = false;

namespace detail {

// Line numbers count from 1, and a number outside the file gives an empty view, so callers may
// probe past the end. Longer lines are cut at kNumorLineLength.
std::string_view line_at(Numor_Lines lines, int i) {
  if (i < 1 || i > static_cast<int>(lines.size())) return {};
  std::string_view l = lines[static_cast<std::size_t>(i - 1)];
  return l.substr(0, std::min<std::size_t>(l.size(), kNumorLineLength));
}

// Returns 1 to 7 for a header and 0 for other lines. Only the first ten characters count:
// "AAAAAAAAAA  5" is type 2, nine letters A alone are type 0. The letter order must match kHeaders
// and kLetter, since the result indexes them as well as the block tables.
int header_type(std::string_view line) {
  static constexpr char kLetters[] = "RASFIJV";
  if (line.size() < 10) return 0;
  for (int t = 0; t < 7; ++t)
    if (line.substr(0, 10).find_first_not_of(kLetters[t]) == std::string_view::npos) return t + 1;
  return 0;
}

std::string_view field(std::string_view line, std::size_t start, std::size_t width) {
  if (start >= line.size()) return {};
  return line.substr(start, width);
}

// Columns a to b, counted from 1 and both included. The result has b - a + 1 characters whatever
// the length of the text; columns past its end stay blank.
std::string columns(std::string_view text, std::size_t a, std::size_t b) {
  std::string out(b - a + 1, ' ');
  for (std::size_t i = a; i <= b && i <= text.size(); ++i) out[i - a] = text[i - 1];
  return out;
}

}  // namespace detail

namespace {

using detail::line_at;
constexpr std::string_view kHeaders[7] = {"RRRRRRRRRR", "AAAAAAAAAA", "SSSSSSSSSS", "FFFFFFFFFF",
                                          "IIIIIIIIII", "JJJJJJJJJJ", "VVVVVVVVVV"};
constexpr char kLetter[7] = {'R', 'A', 'S', 'F', 'I', 'J', 'V'};

int line_count(Numor_Lines lines, int n) { return std::clamp(n, 0, static_cast<int>(lines.size())); }

// Integers of the count line, fields of 8 columns; false on a field that is
// not a number.
bool read_counts(std::string_view line, int nfields, std::array<int, 10>& out) {
  // Fields beyond nfields stay 0. The array holds ten counts, so nfields may not exceed 10.
  out.fill(0);
  for (int i = 0; i < nfields; ++i) {
    long long v = 0;
    if (!fortran_io::read_I(detail::field(line, static_cast<std::size_t>(8 * i), 8), v)) return false;
    out[static_cast<std::size_t>(i)] = static_cast<int>(v);
  }
  return true;
}

// The usual integer field: blanks, an optional sign, digits, blanks.  False
// for anything else (left to the full field reader).
bool fast_int(std::string_view f, int& v) {
  std::size_t i = 0;
  while (i < f.size() && f[i] == ' ') ++i;
  bool neg = false;
  if (i < f.size() && (f[i] == '-' || f[i] == '+')) neg = f[i++] == '-';
  long long x = 0;
  std::size_t digits = 0;
  // Stops after ten digits; an eleventh keeps i short of the end, and the field goes to the full
  // reader.
  while (i < f.size() && f[i] >= '0' && f[i] <= '9' && digits < 10) {
    x = x * 10 + (f[i++] - '0');
    ++digits;
  }
  while (i < f.size() && f[i] == ' ') ++i;
  // A blank field gives 0, while a lone minus is refused. v is written only on success.
  if (i != f.size() || (digits == 0 && neg)) return false;
  v = static_cast<int>(neg ? -x : x);
  return true;
}

std::string block_name(int t) { return std::string(1, kLetter[t - 1]) + "-Type"; }

// Steps 1-3 shared by every block: the header check and the count line.
bool open_block(Numor_Lines lines, int h, int type, int nfields, std::array<int, 10>& counts) {
  // The error state belongs to the block being read: what an earlier block reported is gone from
  // here on.
  Err_Instrument_Data = false;
  N_Text = 0;
  Block_Text.clear();
  if (line_at(lines, h).substr(0, std::min<std::size_t>(10, line_at(lines, h).size())) != kHeaders[type - 1]) {
    detail::set_error(" A bad Block " + block_name(type) + " has been found");
    return false;
  }
  // A V block passes 0 because it has no count line; its text starts right after the header.
  if (nfields == 0) return true;
  if (h + 1 > static_cast<int>(lines.size())) {
    detail::set_error(" The count line of a Block " + block_name(type) + " is missing: line " +
                      std::to_string(h + 1));
    return false;
  }
  if (!read_counts(line_at(lines, h + 1), nfields, counts)) {
    detail::set_error(" Unreadable count line of a Block " + block_name(type) + ": line " + std::to_string(h + 1));
    return false;
  }
  return true;
}

// Text lines h+1+j, j = 1..nt.  R, A and S keep them inside the block; all
// keep them inside the file.
bool copy_text(Numor_Lines lines, int first, int last, int nt, bool within_block, const std::string& failure) {
  if (nt <= 0) return true;
  const int limit = within_block ? std::min(last, static_cast<int>(lines.size())) : static_cast<int>(lines.size());
  // The count is checked against the lines there before anything is kept:
  // a garbled count line must not size the text.
  const int there = std::max(0, limit - first + 1);
  // What is there is kept even when the count asks for more. With first = 12, last = 14 and nt = 5
  // inside the block, three lines are stored and the error is set.
  N_Text = std::min(nt, there);
  Block_Text.assign(static_cast<std::size_t>(N_Text), std::string());
  for (int j = 1; j <= N_Text; ++j) Block_Text[static_cast<std::size_t>(j - 1)] = std::string(line_at(lines, first + j - 1));
  if (nt > there) {
    detail::set_error(failure);
    return false;
  }
  return true;
}

// Values of an F, I or J block: per_line values in fields of width columns
// from line h+nt+2 to last.
template <class T>
void read_values(Numor_Lines lines, int h, int last, int nt, int nv, int type, std::vector<T>& vals, int& nvals) {
  nvals = 0;
  vals.clear();
  if (nv <= 0) return;
  // Each layout fills 80 columns: 5 fields of 16 for F, 10 of 8 for I, 8 of 10 for J.
  const int per_line = type == 4 ? 5 : (type == 5 ? 10 : 8);
  const std::size_t width = type == 4 ? 16 : (type == 5 ? 8 : 10);
  // Values the block's lines do not give stay 0, but no more than a full
  // line for every line of the file: a garbled count must not size them.
  const long long most = static_cast<long long>(per_line) * (static_cast<long long>(lines.size()) + 1);
  if (nv > most) {
    detail::set_error(" The count line of a Block " + block_name(type) + " announces " + std::to_string(nv) +
                      " values, more than the file can hold: line " + std::to_string(h + 1));
    return;
  }
  // Set before any line is read, so after an error further down the count is still the announced
  // one and the values not reached are 0.
  nvals = nv;
  vals.assign(static_cast<std::size_t>(nv), T{});
  const int first = h + nt + 2;
  if (last < first) return;
  if (last > static_cast<int>(lines.size())) {
    detail::set_error(" The values of a Block " + block_name(type) + " run beyond the end of the file");
    return;
  }
  std::size_t k = 0;
  for (int i = first; i <= last; ++i) {
    int count = per_line;
    if (i == last && nv % per_line != 0) count = nv % per_line;
    // Tested before the line is parsed, since the loop below writes vals[k] without a check of its
    // own.
    if (k + static_cast<std::size_t>(count) > vals.size()) {
      detail::set_error(" More values than the " + std::to_string(nv) + " announced in a Block " +
                        block_name(type) + ": line " + std::to_string(i));
      return;
    }
    const std::string_view line = line_at(lines, i);
    for (int c = 0; c < count; ++c, ++k) {
      const std::string_view f = detail::field(line, static_cast<std::size_t>(c) * width, width);
      bool ok;
      if constexpr (std::is_same_v<T, float>) {
        ok = fortran_io::read_F(f, 8, vals[k]);
      } else {
        ok = fast_int(f, vals[k]);
        if (!ok) {
          long long v = 0;
          ok = fortran_io::read_I(f, v);
          vals[k] = static_cast<int>(v);
        }
      }
      if (!ok) {
        detail::set_error(" Unreadable value " + std::to_string(k + 1) + " of a Block " + block_name(type) +
                          ": line " + std::to_string(i));
        return;
      }
    }
  }
}

}  // namespace

void Count_Numor_Blocks(Numor_Lines lines, int n) {
  Block_Count.fill(0);
  const int m = line_count(lines, n);
  // Every line is tested, including those inside a block, so a text line that begins with ten
  // equal header letters counts as a header too.
  for (int i = 1; i <= m; ++i)
    if (const int t = detail::header_type(line_at(lines, i))) ++Block_Count[static_cast<std::size_t>(t - 1)];
}

void Locate_Numor_Blocks(Numor_Lines lines, int n) {
  for (auto& v : Block_Pos) v.clear();
  // All seven tables get the length of the most frequent type, so the entries of rarer types past
  // their own count stay {0, 0}.
  const int nmax = *std::max_element(Block_Count.begin(), Block_Count.end());
  if (nmax <= 0) return;
  for (auto& v : Block_Pos) v.assign(static_cast<std::size_t>(nmax), {0, 0});
  const int m = line_count(lines, n);
  // Classified once, because the loop below walks all the lines again for each type. Entry 0 is
  // unused, which keeps the index equal to the line number.
  std::vector<int> types(static_cast<std::size_t>(m) + 1, 0);
  for (int i = 1; i <= m; ++i) types[static_cast<std::size_t>(i)] = detail::header_type(line_at(lines, i));
  for (int t = 1; t <= 7; ++t) {
    const int count = Block_Count[static_cast<std::size_t>(t - 1)];
    if (count == 0) continue;
    auto& pos = Block_Pos[static_cast<std::size_t>(t - 1)];
    int k = 1;
    for (int i = 1; i <= m; ++i) {
      const int ti = types[static_cast<std::size_t>(i)];
      auto& b = pos[static_cast<std::size_t>(k - 1)];
      if (b[0] == 0) {
        if (ti == t) b[0] = i;
      } else if (ti != 0) {
        b[1] = i - 1;
        if (k == count) break;
        ++k;
        if (ti == t) pos[static_cast<std::size_t>(k - 1)][0] = i;
      }
    }
    // The last block of the file has no header after it to close it, so it ends at line m.
    for (int j = 0; j < count; ++j) {
      auto& b = pos[static_cast<std::size_t>(j)];
      if (b[0] != 0 && b[1] == 0) {
        b[1] = m;
        break;
      }
    }
  }
}

void Read_Block_R(Numor_Lines lines, int h, int last, int& numor, int& r3) {
  numor = 0;
  r3 = 0;
  std::array<int, 10> c{};
  if (!open_block(lines, h, 1, 3, c)) return;
  // The second count is the number of text lines. If copying them fails, numor and r3 keep their
  // values and the error flag is set.
  numor = c[0];
  r3 = c[2];
  copy_text(lines, h + 2, last, c[1], true, "  Impossible to read a line for this block!");
}

void Read_Block_A(Numor_Lines lines, int h, int last, int& n_c, std::string& text, int text_len) {
  n_c = 0;
  text.clear();
  std::array<int, 10> c{};
  if (!open_block(lines, h, 2, 2, c)) return;
  n_c = c[0];
  const int nt = c[1];
  copy_text(lines, h + 2, last, nt, true, " Impossible to read a line for this block!");
  if (n_c <= 0) return;
  // Rounded up to whole lines of 80 characters: 160 characters take 2 lines, 161 take 3.
  const int ndata = (n_c + 79) / 80;
  for (int i = 1; i <= ndata; ++i) {
    const int l = h + nt + 1 + i;
    if (l > static_cast<int>(lines.size())) {
      detail::set_error(" The characters of a Block A-Type run beyond the end of the file");
      break;
    }
    text = text::rtrim(text);
    // The full 80 columns are added even on the last line, so n_c decides how many lines are read,
    // not where the text is cut.
    text += detail::columns(line_at(lines, l), 1, 80);
    text += '\n';
    if (static_cast<int>(text.size()) >= text_len) break;
  }
  if (static_cast<int>(text.size()) > text_len) text.resize(static_cast<std::size_t>(text_len));
}

void Read_Block_S(Numor_Lines lines, int h, int last, int& s1, int& s2, int& s3, int& s4, int& s6) {
  s1 = s2 = s3 = s4 = s6 = 0;
  std::array<int, 10> c{};
  if (!open_block(lines, h, 3, 6, c)) return;
  s1 = c[0];
  s2 = c[1];
  s3 = c[2];
  s4 = c[3];
  // The fifth count is not handed out: it is the number of text lines, used below.
  s6 = c[5];
  copy_text(lines, h + 2, last, c[4], true, " Impossible to read a line for this block!");
}

void Read_Block_F(Numor_Lines lines, int h, int last) {
  N_RVal = 0;
  Block_RVal.clear();
  std::array<int, 10> c{};
  if (!open_block(lines, h, 4, 2, c)) return;
  if (!copy_text(lines, h + 2, last, c[1], false, " Impossible to read a line for this block!")) return;
  // A negative text count is treated as 0; otherwise the values would be looked for above their
  // first line.
  read_values(lines, h, last, std::max(c[1], 0), c[0], 4, Block_RVal, N_RVal);
}

namespace {
void read_int_block(Numor_Lines lines, int h, int last, int type) {
  N_IVal = 0;
  Block_IVal.clear();
  std::array<int, 10> c{};
  if (!open_block(lines, h, type, 2, c)) return;
  if (!copy_text(lines, h + 2, last, c[1], false, " Impossible to read a line for this block!")) return;
  read_values(lines, h, last, std::max(c[1], 0), c[0], type, Block_IVal, N_IVal);
}
}  // namespace

void Read_Block_I(Numor_Lines lines, int h, int last) { read_int_block(lines, h, last, 5); }
void Read_Block_J(Numor_Lines lines, int h, int last) { read_int_block(lines, h, last, 6); }

void Read_Block_V(Numor_Lines lines, int h, int last) {
  std::array<int, 10> c{};
  if (!open_block(lines, h, 7, 0, c)) return;
  copy_text(lines, h + 1, last, last - h, true, " Impossible to read a line for this block!");
}

}  // namespace TELK_Instrument_Data
