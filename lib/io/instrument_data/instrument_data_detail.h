// Helpers shared by the sources of TELK_Instrument_Data.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/io/instrument_data/instrument_data.h"
#include "lib/maths/strings/fortran_io.h"

namespace TELK_Instrument_Data::detail {

inline constexpr std::size_t kNumorLineLength = 80;

// Sets the module error with the message cut to 150 characters.
void set_error(const std::string& m);

// Line i (1-based) cut to 80 characters; empty outside the array.
std::string_view line_at(Numor_Lines lines, int i);
// Block type index 1..7 of a header line, 0 for any other line.
int header_type(std::string_view line);
// Columns start+1 .. start+width of a line (shorter near its end).
std::string_view field(std::string_view line, std::size_t start, std::size_t width);
// Characters a..b (1-based) of a text, blank-padded.
std::string columns(std::string_view text, std::size_t a, std::size_t b);

// The lines of a file (Number_Lines, Reading_Lines), each cut to 80
// characters; false when the file has none.
bool read_numor_lines(const std::string& filename, std::vector<std::string>& lines);

// Header and last line of block k (1-based) of type t, {0, 0} when absent.
std::array<int, 2> block(int t, int k);
// Block k of type t exists in the file last located.
bool has_block(int t, int k);

// Numor number as six digits with leading zeros ("******" beyond six).
std::string numor6(int numor);

}  // namespace TELK_Instrument_Data::detail

namespace TELK_Instrument_Data::detail {

bool read_block(Numor_Lines lines, int t, int k);
// False, with the error set, when header sizes of rows x cols values exceed
// what a numor of that many lines can hold (ten values a line): a garbled
// header must not size the arrays.
bool sizes_the_file_holds(long long lines, int rows, int cols);
bool read_R(Numor_Lines lines, int& numor);
bool read_A(Numor_Lines lines, int k, int& n_c, std::string& text, int text_len);
// Characters 1-4 and 5-14 + 3 blanks + 15-32 of an A text.
void instrm_and_header(const std::string& text, std::string& instrm, std::string& header);
// Value i (1-based) of the integer or real block last read, 0 beyond it.
float ival(int i);
int ivali(int i);
float rval(int i);
// True when characters 1-4 of the text of A #1 hold the word (upper-cased
// first when upper is set).
bool a1_names(Numor_Lines lines, const std::string& word, bool upper);
// The control integers of I #1 shared by the multi-frame layouts.
template <class Num>
void fill_i1(Num& num) {
  num.Principal_Angle = ivali(4);
  num.Num_Angles = ivali(5);
  num.Num_Frames = ivali(7);
  num.Calc_Angle_Type = ivali(9);
  num.Num_Pixels = ivali(24);
  for (int i = 0; i < 7; ++i) num.Int_Values[static_cast<std::size_t>(i)] = ivali(25 + i);
}
// Free-format reals over as many lines as next() gives; false on a bad
// value or when the lines run out.
template <class Next>
bool reals_over_lines(Next&& next, std::span<float> out) {
  std::size_t k = 0;
  std::string line;
  while (k < out.size()) {
    if (!next(line)) return false;
    const auto r = fortran_io::read_list_reals(line, out.subspan(k));
    if (r.status > 0) return false;
    k += r.status == 0 ? out.size() - k : static_cast<std::size_t>(r.count);
  }
  return true;
}
// Entry-point checks of both numor readers; false when the call ends there.
bool numor_entry(const std::string& filename, const std::string& instrm, std::string& word, std::string& path);

}  // namespace TELK_Instrument_Data::detail
