// Fortran-style formatted text: edit descriptors, parsed formats, fixed-column
// and list-directed input, and the table of numbered units.  This is the one
// implementation of fixed-format text in the suite; everything else calls it.
#pragma once

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fortran_io {

// Nearest integer, halves away from zero (Fortran NINT), computed in 64 bits.
long long nint(double x);

// ---- Single edit descriptors (output). Right-aligned; '*' x w on overflow.
std::string write_I(long long v, int w, int m = -1);      // Iw, Iw.m
std::string write_F(double v, int w, int d);               // Fw.d
std::string write_E(double v, int w, int d, int e = -1);   // Ew.d, Ew.dEe
std::string write_ES(double v, int w, int d, int e = -1);  // ESw.d
std::string write_G(double v, int w, int d, int e = -1);   // Gw.d
// Gw.d of a single-precision value: the choice between the F and E forms
// depends on the kind, as in gfortran (F, E and ES do not).  Taken only by
// a float argument, so that write_G(5, ...) stays the double form.
std::string write_G_float(float v, int w, int d, int e = -1);
template <class T>
  requires std::same_as<T, float>
std::string write_G(T v, int w, int d, int e = -1) {
  return write_G_float(v, w, d, e);
}
std::string write_A(std::string_view s, int w = -1);       // A, Aw
std::string write_L(bool v, int w = 1);                    // Lw

// The same, appended to a buffer (no temporary strings; for long listings).
void append_I(std::string& out, long long v, int w, int m = -1);
void append_F(std::string& out, double v, int w, int d);
void append_E(std::string& out, double v, int w, int d, int e = -1);
void append_ES(std::string& out, double v, int w, int d, int e = -1);
void append_G(std::string& out, double v, int w, int d, int e = -1);
void append_G_float(std::string& out, float v, int w, int d, int e = -1);
template <class T>
  requires std::same_as<T, float>
void append_G(std::string& out, T v, int w, int d, int e = -1) {
  append_G_float(out, v, w, d, e);
}
void append_A(std::string& out, std::string_view s, int w = -1);

// ---- Single fields (input). Return false when the field is not a number.
bool read_I(std::string_view field, long long& v);         // blanks ignored, blank field = 0
bool read_F(std::string_view field, int d, double& v);     // Fw.d / Ew.d: implied decimals
bool read_F(std::string_view field, int d, float& v);      // single precision, rounded once

// ---- List-directed ("free-format") input.
// Targets are filled in order.  Returns 0 on success, -1 when the values run
// out before the targets (end of record), > 0 on a malformed value; the
// message says which value and why.
using Target = std::variant<int*, long long*, float*, double*, std::string*, bool*>;
struct ListReadResult {
  int status = 0;          // 0 ok, -1 values ran out, 1 bad value
  int count = 0;           // targets assigned (nulls and '/' leave targets unchanged)
  std::string message;
};
ListReadResult read_list(std::string_view line, const std::vector<Target>& targets);
// The same for real targets only, fast for the plain numbers of data lines
// (same values, count and status as read_list with float targets; no
// message when the values run out).
ListReadResult read_list_reals(std::string_view line, std::span<float> out);
// One plain decimal number (sign, digits, point, e/E exponent) at text[pos],
// ended by a blank, a slash or the end of the text: the value the list read
// gives it, pos moved past it.  False, pos unchanged, for any other word
// (which the list read then takes).  Inline for the data loops of the
// readers: a whole number of at most seven digits (exact in single
// precision) is taken here, other words by read_plain_decimal.
bool read_plain_decimal(std::string_view text, std::size_t& pos, float& v);
inline bool read_plain_real(std::string_view text, std::size_t& pos, float& v) {
  const char* const p = text.data() + pos;
  const char* const end = text.data() + text.size();
  const char* q = p;
  std::uint32_t m = 0;
  while (q < end && q - p < 8 && static_cast<unsigned char>(*q - '0') < 10)
    m = m * 10 + static_cast<std::uint32_t>(*q++ - '0');
  if (q > p && q - p < 8 && (q == end || *q == ' ' || *q == '\t' || *q == '\r' || *q == '\n' || *q == '/')) {
    v = static_cast<float>(m);
    pos = static_cast<std::size_t>(q - text.data());
    return true;
  }
  return read_plain_decimal(text, pos, v);
}

// ---- Parsed formats such as "(1x,a,t16,i3,4(tr6,f8.4))".
// Edit descriptors: Iw[.m], Fw.d, Ew.d[Ee], ESw.d[Ee], Dw.d, Gw.d[Ee], A[w],
// Lw, nX, Tn, TLn, TRn, '/', ':', '..' and ".." literals, repeat counts and
// nested groups; letters in either case, blanks ignored.  Output of a value
// whose type does not suit its descriptor (I of a double, A of a number) is
// a field of '*'.  Input: A without a width takes the rest of the record;
// records beyond those given read as blank.
// A float value keeps its kind (it matters to G); the other edit
// descriptors write it as the double it converts to exactly.
using Value = std::variant<long long, double, std::string, bool, float>;
class Format {
 public:
  Format() = default;
  static Format parse(std::string_view text);
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  // Output: one string per record ('/' and format reversion start new records).
  std::vector<std::string> write(const std::vector<Value>& values) const;
  // The same records appended to out, joined with '\n'; false (out as it
  // was) when the format is bad or the output too large.  Separated: for a
  // reader splitting at blanks, an F value that would fill its field right
  // after a non-blank is written with fewer decimals, any other number that
  // would touch a non-blank gets a blank before it, and a number too wide
  // for its field is written at the width it needs (F with its decimals
  // below 1e10, else an exponent form with every digit of the value)
  // instead of asterisks.  Digits n > 0 (for files read back into a
  // model): an F value that its decimals would write neither exactly (in the
  // value's precision) nor with n significant digits is written with more
  // decimals in the same width, else in an exponent form in the width, else
  // in one as wide as it needs.
  bool write_joined(std::string& out, const std::vector<Value>& values, bool separated = false,
                    int digits = 0) const;
  // Fixed-column input of one or more records into the targets.  Missing
  // trailing fields read as 0 or blank.  Returns 0, or > 0 with message.
  ListReadResult read(const std::vector<std::string>& records,
                      const std::vector<Target>& targets) const;

  struct Item;  // parsed descriptor (defined in the implementation)
  struct Impl;  // the parsed tree, shared by copies
 private:
  bool ok_ = false;
  std::string error_;
  std::shared_ptr<const Impl> impl_;
};
// Convenience: parse, write, and join the records with '\n'.
std::string format(std::string_view fmt, const std::vector<Value>& values);
// The same text appended to out.
void append_format(std::string& out, std::string_view fmt, const std::vector<Value>& values, bool separated = false,
                   int digits = 0);

// List-directed output of one record, as gfortran writes it: a leading
// blank, items separated by one blank (adjacent texts are not separated);
// integers in 11 columns (20 when beyond 32 bits), doubles as 1PG25.17E3,
// floats as 1PG16.9E2, logicals as T or F, texts as they are.
std::string write_list(const std::vector<Value>& values);

// ---- Unit table: integer units bound to open text files.  Units 5 and 6 are
// standard input and output.
// Replace writes to a temporary file beside path (platform::create_temp_file)
// that close_unit puts in its place through the platform's commit, so an
// interrupted run never leaves a half-written file; Write truncates path at
// once (logs).  While a result
// set of the platform layer is open, the complete temporary file goes into
// the set instead (renamed with the whole set), Append writes to a copy that
// goes there too, and Read reads what the set holds for path.
enum class UnitMode { Read, Write, Append, Replace };
bool unit_is_open(int unit);
// The unit on which the file path is open (0: none).
int unit_of_file(const std::string& path);
// Opens path on unit (closing what it held).  False with a message on failure.
bool open_unit(int unit, const std::string& path, UnitMode mode, std::string* message = nullptr);
void close_unit(int unit);
// The same, false with a message when the file could not be completed
// (a write error, or the rename of a Replace unit failed).
bool close_unit(int unit, std::string* message);
// Reads one whole line; a trailing CR is stripped.  0 ok, -1 end of file,
// > 0 read error (not open, not readable).
int read_line(int unit, std::string& line);
// Steps a unit opened for reading back over the last line read, so that the
// next read_line returns it again (repeatable, back to the first line), or
// back to its first line.  False when the unit is not open for reading or
// nothing has been read.
bool backspace_unit(int unit);
bool rewind_unit(int unit);
// Output stream of a unit opened for writing (6 is std::cout); nullptr otherwise.
std::ostream* unit_stream(int unit);

}  // namespace fortran_io
