// Line counting and loading of text files, and keyword readers over line lists.
#include <algorithm>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/strings_detail.h"

namespace TELK_String_Utilities {

using namespace detail;

namespace {

// Opens the file for reading on a free unit; returns the unit, -1 when the
// file cannot be opened, -2 when no unit is free.
int open_for_reading(const std::string& filename) {
  int lun = -1;
  Get_LogUnit(lun);
  if (lun < 0) return -2;
  if (!fortran_io::open_unit(lun, filename, fortran_io::UnitMode::Read)) return -1;
  return lun;
}

// The count ends at the stop line, which is not itself counted, or at the end of the file. When
// the file cannot be opened n stays 0, and an exception during reading leaves n at the lines
// counted so far, so the caller gets no error from here.
void count_lines(const std::string& filename, int& n, const std::string* stop) {
  n = 0;
  try {
    const int lun = open_for_reading(text::rtrim(filename));
    if (lun < 0) return;
    std::string stop_u;
    std::size_t d = 0;
    if (stop) {
      // Trailing blanks of the stop text do not take part in the match. An all-blank stop text
      // gives d = 0, which matches the first line and leaves n at 0.
      d = len_trim(*stop);
      stop_u = upper(stop->substr(0, d));
    }
    std::string line;
    while (fortran_io::read_line(lun, line) == 0) {
      if (stop) {
        // The stop text has to match the start of the shifted line, in either case: "end" stops at
        // "  Ending". Padding to at least d characters makes a shorter line compare as if it ended
        // in blanks.
        const std::string head = upper(fit(adjustl(line), std::max(d, line.size())).substr(0, d));
        if (head == stop_u) break;
      }
      ++n;
    }
    fortran_io::close_unit(lun);
  } catch (const std::exception&) {
  }
}

// The first line of the range that holds the keyword, or 0.  `rest` gets the
// text after the keyword's word, shifted left and trimmed, in the line's own
// case or in lower case.
int find_key(std::span<const std::string> filevar, int nline_ini, int nline_end, const std::string& keyword,
             char comment, bool lower_rest, std::string& rest) {
  rest.clear();
  // Trailing blanks of the keyword stay part of the search text. "cell " therefore needs a blank
  // after the word, and the blanks added to each line below let it match a line that ends in
  // "CELL".
  const std::string key = lower(adjustl(keyword));
  // Line numbers count from 1 and both ends are clamped to the list, so a start of 0 or an end
  // past the last line is accepted.
  const long long last = std::min<long long>(nline_end, static_cast<long long>(filevar.size()));
  for (long long i = std::max(nline_ini, 1); i <= last; ++i) {
    const std::string& src = filevar[static_cast<std::size_t>(i - 1)];
    // A line as long as the keyword ends in blanks, as a padded line would.
    const std::string line = adjustl(src + std::string(key.size(), ' '));
    // The test runs on the shifted line, so indented comment lines are skipped too. '!' starts a
    // comment whatever character the caller passes.
    if (is_blank(line) || line[0] == '!' || line[0] == comment) continue;
    const std::string low = lower(line);
    // The keyword may stand anywhere in the line, even inside a longer word. Cutst then drops the
    // whole word from the match onwards: key "cell" in "CELL_A 5 6" leaves "5 6".
    const std::size_t p = low.find(key);
    if (p == std::string::npos) continue;
    std::string r = (lower_rest ? low : line).substr(p);
    Cutst(r);
    rest = text::rtrim(r);
    return static_cast<int>(i);
  }
  return 0;
}

}  // namespace

void Number_Lines(const std::string& filename, int& n) { count_lines(filename, n, nullptr); }

void Number_Lines(const std::string& filename, int& n, const std::string& input_string) {
  count_lines(filename, n, &input_string);
}

void Reading_Lines(const std::string& filename, int nlines, std::span<std::string> filevar) {
  Init_Err_String();
  try {
    const int lun = open_for_reading(text::rtrim(filename));
    if (lun == -2) {
      set_error("No free logical unit to read the file " + text::rtrim(filename));
      return;
    }
    if (lun < 0) {
      set_error("The file " + text::rtrim(filename) + " does not exist ");
      return;
    }
    // A zero or negative nlines reads nothing. Elements past the end of a shorter file keep what
    // they held before the call.
    const std::size_t want = std::min<std::size_t>(nlines > 0 ? static_cast<std::size_t>(nlines) : 0,
                                                   filevar.size());
    std::string line;
    for (std::size_t i = 0; i < want; ++i) {
      if (fortran_io::read_line(lun, line) != 0) break;  // the file is shorter
      filevar[i] = line;
    }
    fortran_io::close_unit(lun);
  } catch (const std::exception& ex) {
    set_error("Error reading the file " + text::rtrim(filename) + ": " + ex.what());
  }
}

void Read_Key_Str(std::span<const std::string> filevar, int& nline_ini, int nline_end, const std::string& keyword,
                  std::string& string, char comment) {
  string.clear();
  std::string rest;
  const int i = find_key(filevar, nline_ini, nline_end, keyword, comment, false, rest);
  // nline_ini stays put when nothing is found. On a match it becomes the matching line itself, so
  // a caller looking for the next occurrence must add 1 first.
  if (i == 0) return;
  string = rest;
  nline_ini = i;
}

void Read_Key_StrVal(std::span<const std::string> filevar, int& nline_ini, int nline_end,
                     const std::string& keyword, std::string& string, char comment) {
  Read_Key_Str(filevar, nline_ini, nline_end, keyword, string, comment);
}

void Read_Key_StrVal(std::span<const std::string> filevar, int& nline_ini, int nline_end,
                     const std::string& keyword, std::string& string, std::span<float> vet, std::span<int> ivet,
                     int& iv, char comment) {
  iv = 0;
  std::fill(vet.begin(), vet.end(), 0.0f);
  std::fill(ivet.begin(), ivet.end(), 0);
  Read_Key_Str(filevar, nline_ini, nline_end, keyword, string, comment);
  if (is_blank(string)) return;
  // By now nline_ini has moved to the matching line, and it stays there even if the text is not
  // numeric. For "12 abc" iv is 1, vet[0] is 12 and the module error is set.
  GETNUM(string, vet, ivet, iv);
  if (iv == 0) {
    std::fill(vet.begin(), vet.end(), 0.0f);
    std::fill(ivet.begin(), ivet.end(), 0);
  }
}

void Read_Key_Value(std::span<const std::string> filevar, int& nline_ini, int nline_end, const std::string& keyword,
                    std::span<float> vet, std::span<int> ivet, int& iv, char comment, std::string* line) {
  iv = 0;
  std::fill(vet.begin(), vet.end(), 0.0f);
  std::fill(ivet.begin(), ivet.end(), 0);
  if (line) line->clear();
  std::string rest;
  const int i = find_key(filevar, nline_ini, nline_end, keyword, comment, true, rest);
  if (i == 0) return;
  GETNUM(rest, vet, ivet, iv);
  if (line) *line = rest;
  // Unlike the readers built on Read_Key_Str, the start line moves only when the numbers converted
  // without error. The text handed back through `line` is in lower case.
  if (!Err_String) nline_ini = i;
}

void Read_Key_ValueSTD(std::span<const std::string> filevar, int& nline_ini, int nline_end,
                       const std::string& keyword, std::span<float> vet1, std::span<float> vet2, int& iv,
                       char comment) {
  iv = 0;
  std::fill(vet1.begin(), vet1.end(), 0.0f);
  std::fill(vet2.begin(), vet2.end(), 0.0f);
  std::string rest;
  const int i = find_key(filevar, nline_ini, nline_end, keyword, comment, true, rest);
  if (i == 0) return;
  // A keyword with nothing after it is an error here, because Getnum_Std rejects a blank line, and
  // nline_ini then stays unchanged.
  Getnum_Std(rest, vet1, vet2, iv);
  if (!Err_String) nline_ini = i;
}

}  // namespace TELK_String_Utilities
