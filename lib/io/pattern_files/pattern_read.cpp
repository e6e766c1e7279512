// Read_Pattern and its dispatch by format word; the free-format and XYSigma readers.
#include <algorithm>
#include <cmath>

#include "lib/io/pattern_files/pattern_detail.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace TELK_Pattern_Files {

using detail::contains;
using detail::fail;
using detail::starts_with;

namespace {

// The key must be in the line, so callers test contains first. skip passes over the characters
// between key and value: with skip 1, "Legend_X: 2theta" gives "2theta". A key at the very end
// gives an empty string, as the start is clamped to the line's length.
std::string after_key(std::string_view line, std::string_view key, std::size_t skip, std::size_t width) {
  const std::size_t p = line.find(key);
  const std::size_t b = std::min(line.size(), p + key.size() + skip);
  return text::strip(line.substr(b), " \t").substr(0, width);
}
// As written from the second character after the key: only trailing blanks go.
std::string value_of(std::string_view line, std::string_view key, std::size_t skip, std::size_t width) {
  const std::size_t p = line.find(key);
  const std::size_t b = std::min(line.size(), p + key.size() + skip);
  // The width is cut before the trim here, so leading blanks count towards it and stay in the
  // result; after_key strips first and cuts afterwards.
  return text::rtrim(line.substr(b, width), " \t");
}

struct Texts {
  const char* kind;
  const char* scat;
  const char* legend;
  const char* number;
};
// number stays null because each branch hands its own format number to cw_texts; only the other
// three texts are taken from here.
const Texts cw_neutrons{"neutrons_cw", "2theta", "2theta(degrees)", nullptr};

// Overwrites whatever the reader put in these fields, so the order of this call and the reader
// decides whose labels stay. The instrument text is cut to 20 characters: a prefix such as "  3  -
// " takes seven and leaves thirteen for the format word.
void put_texts(Diffraction_Pattern& pat, const char* kind, const char* scat, const char* legend,
               const std::string& number, const std::string& word) {
  pat.diffraction_kind = kind;
  pat.scat_var = scat;
  pat.legend_x = legend;
  pat.legend_y = "Intensity (arb. units)";
  pat.instrument = (number + word).substr(0, 20);
}

// The path keeps its closing separator, so file_path followed by file_name gives a usable name
// again: "data/run.dat" becomes "data/" and "run.dat". A bare name gets "./" for the same reason.
void split_name(const std::string& filename, Diffraction_Pattern& pat) {
  const std::string name = text::rtrim(filename);
  const std::size_t p = name.find_last_of("/\\");
  if (p == std::string::npos) {
    pat.file_name = name;
    pat.file_path = "./";
  } else {
    pat.file_name = name.substr(p + 1);
    pat.file_path = name.substr(0, p + 1);
  }
}

// Compares the three characters from the last dot, in lower case only: "a.gr" passes and "a.GR"
// does not.
bool is_gr_name(const std::string& name) {
  const std::size_t p = name.rfind('.');
  return p != std::string::npos && name.compare(p, 3, ".gr") == 0;
}

bool one_of(const std::string& w, std::initializer_list<const char*> labels) {
  for (const char* l : labels)
    if (w == Layout_Word(l)) return true;
  return false;
}

}  // namespace

// Opens the file, lets the reader chosen by the format word fill pat, then adds labels, refuses
// non-finite values and converts sigma if asked. A missing or unknown word leads to the
// free-format reader. Failures are reported through ERR_Patt and ERR_Patt_Line, which the caller
// must test. The file unit is shared between calls, so two calls must not overlap.
void Read_Pattern(const std::string& filename, Diffraction_Pattern& pat, const std::optional<std::string>& mode,
                  std::string* header, bool want_sigma, double udf_round) {
  detail::clear_error();
  // The two module settings serve one call only. They are copied and reset before the first
  // possible return, so a missing file cannot leave them in force for the next pattern.
  const int head_lines = Read_Pattern_Head_Lines;
  Read_Pattern_Head_Lines = 0;
  const bool raw_counts = Time_Variable_Raw_Counts;
  Time_Variable_Raw_Counts = false;
  const std::string name = text::rtrim(filename);
  if (!platform::file_exists(name)) {
    fail(" The file " + name + " doesn't exist");
    return;
  }
  // The file text is module state: its buffer serves the next call again.
  static Pattern_Unit unit;
  if (!unit.open(name)) {
    fail(" Error opening the file: " + name);
    return;
  }
  split_name(name, pat);
  // Passes over the leading lines the caller asked to skip. lines_read counts them, so line
  // numbers in later messages still refer to the whole file; a file shorter than that simply ends
  // the loop.
  for (std::string_view skipped; static_cast<int>(unit.lines_read()) < head_lines && unit.read_view(skipped);) {
  }

  // The word is kept twice: as the caller wrote it, for the instrument text, and in upper case cut
  // to 12 characters, for the comparisons. TIMEVARIABLE has exactly 12 letters, so a longer format
  // word could not be matched without raising the cut.
  const std::string caller_word = mode.value_or("");
  std::string word = mode ? text::rtrim(text::upper(mode->substr(0, 12))) : std::string("DEFAULT");
  std::string bank;
  // What follows GSASTOF selects the bank: "GSASTOF3" gives bank "TOF3" and the word "GSASTOF".
  // The suffix has to come off before the dispatch, which compares whole words.
  if (starts_with(word, "GSASTOF")) {
    bank = word.size() > 7 ? "TOF" + word.substr(7) : std::string("TOF ");
    word = "GSASTOF";
  }
  const std::string cw = caller_word;
  // Unlike xray_texts, this also marks the step as constant, so the X-ray branches that need the
  // flag set it themselves.
  auto cw_texts = [&](const char* number) {
    put_texts(pat, cw_neutrons.kind, cw_neutrons.scat, cw_neutrons.legend, number, cw);
    pat.constant_step = true;
  };
  auto xray_texts = [&](const char* number) { put_texts(pat, "xrays_cw", "2theta", "2theta(degrees)", number, cw); };

  try {
    if (one_of(word, {"PL2", "PL5"})) {
      Read_Pattern_PL2(unit, pat);
      cw_texts("  3  - ");
    } else if (word == "NLS") {
      Read_Pattern_NLS(unit, pat);
      xray_texts("  4  - ");
      pat.constant_step = true;
    } else if (one_of(word, {"FL2"})) {
      Read_Pattern_FL2(unit, pat);
      cw_texts("  5  - ");
    } else if (one_of(word, {"PL1", "PL3", "FL1", "FL3"})) {
      Read_Pattern_PL1(unit, pat);
      cw_texts("  6  - ");
    } else if (one_of(word, {"PL1OLD", "OLDPL1", "PL3OLD", "OLDPL3"})) {
      Read_Pattern_PL1_Old(unit, pat);
      cw_texts("  1  - ");
    } else if (word == "DMC" || word == "HRPT") {
      Read_Pattern_HRPT(unit, pat);
      cw_texts("  8  - ");
    } else if (word == "SOCABIM") {
      Read_Pattern_Socabim(unit, pat);
      xray_texts("  9  - ");
      pat.constant_step = true;
    } else if (word == "XYSIGMA") {
      // The file's extension, not the format word, selects the G(r) variant, which keeps the
      // diffraction kind and instrument text that pat already has.
      if (is_gr_name(pat.file_name)) {
        Read_Pattern_XYSigma(unit, pat, true, header);
      } else {
        Read_Pattern_XYSigma(unit, pat, false, header);
        pat.diffraction_kind = "unknown";
        pat.instrument = (" 10  - " + cw).substr(0, 20);
      }
      // The reader leaves scat_var empty when the file names no variable. An angle 2theta cannot
      // exceed 180 degrees, so a last x of 8000 is taken as time of flight and one of 120 as
      // 2theta. A G(r) header has already set "Distance" and is left alone.
      if (text::rtrim(pat.scat_var).empty())
        pat.scat_var = (pat.npts > 0 && !pat.x.empty() && pat.x[pat.npts - 1] > 180.0f) ? "TOF" : "2theta";
    } else if (word == "GSAS") {
      Read_Pattern_GSAS(unit, pat);
      put_texts(pat, "constant_wavelength", "2theta", "2theta(degrees)", " 12  - ", cw);
    } else if (word == "GSASTOF") {
      // The bank argument is what separates this call from the constant-wavelength GSAS branch;
      // both use the same reader.
      Read_Pattern_GSAS(unit, pat, bank);
      put_texts(pat, "neutrons_tof", "TOF", "TOF(micro-seconds)", " 12  - ", cw);
    } else if (word == "PANALYTICAL") {
      // The labels go in before the reader here, so a reader that finds better ones in the file
      // can replace them.
      xray_texts(" 13  - ");
      const std::size_t p = name.rfind('.');
      // One format word covers four layouts, so the extension picks the reader. Six characters are
      // kept, just enough for ".XRDML"; a name without a dot gives an empty extension and ends in
      // the error below.
      const std::string ext = p == std::string::npos ? "" : text::upper(name.substr(p)).substr(0, 6);
      if (ext == ".CSV")
        Read_Pattern_CSV(unit, pat);
      else if (ext == ".UDF")
        Read_Pattern_UDF(unit, pat, udf_round);
      else if (ext == ".JCP")
        Read_Pattern_JCP(unit, pat);
      else if (ext == ".XRDML")
        Read_Pattern_XRDML(unit, pat);
      else
        fail(" Unknown PANalytical file extension (.csv, .udf, .jcp or .xrdml expected): " + name);
    } else if (word == "CPI") {
      Read_Pattern_CPI(unit, pat);
      xray_texts(" 12  - ");
    } else if (word == "RIGAKU") {
      xray_texts(" 15  - ");
      const std::string ext = text::upper(platform::file_extension(name));
      if (ext == ".TXT")
        Read_Pattern_Rigaku_Txt(unit, pat);
      else if (ext == ".ASC")
        Read_Pattern_Rigaku_Asc(unit, pat);
      else
        fail(" Unknown Rigaku file extension (.txt or .asc expected): " + name);
    } else if (word == "TIMEVARIABLE") {
      // The setting was already reset at the start of the call, so the reader is given the saved
      // copy.
      Read_Pattern_Time_Variable(unit, pat, raw_counts);
      xray_texts(" 11  - ");
    } else {
      Read_Pattern_Free(unit, pat);
      // A failed free read leaves at once, before the labels are filled in and sigma is converted,
      // so it has to record the line itself.
      if (ERR_Patt) {
        ERR_Patt_Line = unit.lines_read();
        return;
      }
      pat.diffraction_kind = "unknown";
      pat.instrument = "  0  - Free format";
      pat.constant_step = true;
      // Only empty legends are filled, so a Legend_X or Legend_Y from the file's comment lines
      // survives. When Legend_X is missing, the last x decides between the angle and the
      // time-of-flight label with the same limit of 180.
      if (text::rtrim(pat.legend_y).empty()) pat.legend_y = "Intensity (arb. units)";
      if (text::rtrim(pat.legend_x).empty()) {
        if (pat.npts > 0 && pat.x[pat.npts - 1] > 180.0f) {
          pat.legend_x = "TOF(micro-seconds)";
          pat.scat_var = "TOF";
        } else {
          pat.legend_x = "2theta(degrees)";
          pat.scat_var = "2theta";
        }
      } else if (text::rtrim(pat.scat_var).empty()) {
        pat.scat_var = "2theta";
      }
    }
  } catch (const std::exception& e) {
    // Exceptions from any reader end here and become an ordinary error, so callers need to test
    // ERR_Patt only.
    fail(std::string(" Error reading the file: ") + name + ": " + e.what());
  }
  ERR_Patt_Line = ERR_Patt ? unit.lines_read() : 0;
  if (!ERR_Patt) {
    // Infinity or NaN is no measured value: the file is refused where it holds one.
    if (const int i = scan::non_finite_point(pat); i >= 0) {
      // The check above finds a point index, but a user needs a line, so the text is searched
      // again. When that search gives no line, the message names the point instead, counted from
      // 1.
      const int line = scan::non_finite_line(unit.text());
      fail(" A value is infinite or not a number (NaN)" +
           (line > 0 ? " (line " + std::to_string(line) + ")" : " (point " + std::to_string(i + 1) + ")"));
      ERR_Patt_Line = line;
      return;
    }
  }
  // The free and XYSigma readers leave variances in sigma: a count of 400 has variance 400 and
  // becomes 20 here. The flag must change together with the values, or later code would take the
  // root twice or not at all.
  if (want_sigma) {
    for (float& s : pat.sigma) s = std::sqrt(s);
    pat.sigma_is_variance = false;
  }
}

// ---- Free format

void Read_Pattern_Free(Pattern_Unit& unit, Diffraction_Pattern& pat) {
  // Header lines are read until a BANK line or a line starting with three numbers gives the range;
  // the intensities follow it. Such files hold no x values, only start, step and end.
  detail::clear_error();
  // A default set before the header is read, so that a "Scattering variable:" line can replace it.
  pat.scat_var = "2theta";
  detail::zero_conditions(pat);
  pat.x_min = pat.x_max = pat.step = 0.0f;
  // Set once a title is known. TITLE and "Title:" comment lines overwrite an earlier title, while
  // a plain line or the text after the range supplies one only if none is set.
  bool title_set = false;
  int plain = 0;
  std::string raw;
  while (true) {
    if (!unit.read(raw, 180)) {
      fail(" End of file *.dat");
      return;
    }
    const std::string line = text::ltrim(raw, " \t");
    // Comment lines are searched for keywords and then left by continue, so they never count
    // towards the limit of seven plain lines and cannot be taken as the range line.
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) {
      if (contains(line, "Legend_X")) pat.legend_x = after_key(line, "Legend_X", 1, 40);
      if (contains(line, "Legend_Y")) pat.legend_y = after_key(line, "Legend_Y", 1, 40);
      if (contains(line, "Scattering variable:")) pat.scat_var = after_key(line, "Scattering variable:", 0, 20);
      // The 5 is the length of "TSAMP". A temperature that cannot be read becomes 0 and does not
      // stop the file.
      if (contains(line, "TSAMP") && !detail::free_real(line.substr(line.find("TSAMP") + 5), pat.t_sample))
        pat.t_sample = 0.0f;
      if (contains(line, "TITLE")) {
        pat.title = value_of(line, "TITLE", 1, 180);
        title_set = true;
      }
      if (contains(line, "Title:")) {
        pat.title = value_of(line, "Title:", 1, 180);
        title_set = true;
      }
      continue;
    }
    if (starts_with(line, "BANK")) {
      // BANK lines are read by column, counted from the first non-blank character: the bank and
      // point numbers lie in columns 5 to 41, start and step from column 47. The end is then
      // derived: 101 points from 10 by 0.05 end at 15.
      const std::string a = line.size() > 4 ? line.substr(4, 37) : "";
      const std::string b = line.size() > 46 ? line.substr(46, 44) : "";
      int nb = 0, np = 0;
      float x0 = 0.0f, st = 0.0f;
      if (fortran_io::read_list(a, {&nb, &np}).status != 0 || fortran_io::read_list(b, {&x0, &st}).status != 0) {
        fail(" Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !");
        return;
      }
      pat.npts = np;
      pat.x_min = x0;
      pat.step = st;
      pat.x_max = x0 + static_cast<float>(np - 1) * st;
      break;
    }
    const auto w = text::words_of(line);
    if (w.size() > 2) {
      // Only the first three words are joined for the test, so text after the range does not spoil
      // it. A title such as "Sample at 300" fails because its words are not numbers, and the line
      // is handled as plain text further down.
      const std::string three = w[0] + " " + w[1] + " " + w[2];
      float v[3];
      bool bad = false;
      const int got = scan::read_reals(three, v, &bad);
      if (got == 3 && !bad) {
        pat.x_min = v[0];
        pat.step = v[1];
        pat.x_max = v[2];
        // Tested before the division below; it also refuses negative steps.
        if (pat.step <= 1.0e-6f) {
          fail(" Error in Intensity file, Step value was zero!");
          return;
        }
        // Both ends count, hence the added 1: from 10 to 20 by 0.05 gives 201 points. Rounding to
        // the nearest integer absorbs a quotient such as 199.9999.
        pat.npts = static_cast<int>(fortran_io::nint((pat.x_max - pat.x_min) / pat.step + 1.0f));
        // The title after the third word, from the end of its first occurrence.
        std::size_t p = 0;
        // Each search starts where the previous word ended, so repeated words stay apart: in "5 1
        // 5 Quartz" the third word is found after the 1 and the rest is "Quartz".
        for (int k = 0; k < 3; ++k) p = line.find(w[k], p) + w[k].size();
        const std::string rest = text::strip(line.substr(std::min(p, line.size())), " \t");
        if (!rest.empty() && !title_set) {
          pat.title = rest.substr(0, 180);
          title_set = true;
        }
        break;
      }
      if (contains(line, "TSAMP") && !detail::free_real(line.substr(line.find("TSAMP") + 5), pat.t_sample))
        pat.t_sample = 0.0f;
    }
    // The first plain line becomes the title, and it counts as one of the seven allowed as well.
    if (!title_set) {
      pat.title = text::rtrim(line);
      title_set = true;
    }
    if (++plain > 7) {
      fail(" Error on Intensity file, Number of Comment lines was exceeded ( > 7) !");
      return;
    }
  }
  // Holds for both kinds of range line. It also stops a zero or negative count from a BANK line
  // before anything is allocated. At least 11 points are required.
  if (pat.npts <= 10 || pat.x_min > pat.x_max || pat.step > pat.x_max) {
    fail(" Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !");
    return;
  }
  // Read in place, the arrays grown to the range's count as lines come (a
  // repeat count such as 1801*0 gives many values from a short line).
  const int n = pat.npts;
  // Kept apart from ERR_Patt so that the lambda can simply return and the shortfall is reported
  // after it, once npts has been brought into line with the arrays.
  bool short_file = false;
  detail::guarded("Read_Pattern_Free", [&] {
    Allocate_Diffraction_Pattern(pat, detail::points_the_file_can_hold(unit, n));
    if (ERR_Patt) return;
    std::size_t k = 0;
    const auto want = static_cast<std::size_t>(n);
    std::string_view line;
    while (k < want) {
      if (!unit.read_view(line, 180)) {
        short_file = true;
        return;
      }
      // Numbers need a separator between them, so a line of L characters holds at most L/2 + 1 of
      // them: "1 2 3" has 5 characters and 3 values. A repeat count breaks that bound, so a line
      // with '*' asks for the full range at once.
      const std::size_t room = line.find('*') != std::string_view::npos ? want : k + line.size() / 2 + 1;
      // Growing to at least twice the present size keeps the number of reallocations small; the
      // range's count is the ceiling.
      if (room > pat.y.size()) detail::grow(pat, static_cast<int>(std::min(want, std::max(room, 2 * pat.y.size()))));
      bool bad = false;
      // The span ends at the wanted count or at the end of the array, whichever comes first, so
      // surplus values on the last line are not stored.
      k += static_cast<std::size_t>(
          scan::read_reals(line, std::span<float>(pat.y.data() + k, std::min(want, pat.y.size()) - k), &bad));
      if (bad) {
        short_file = true;
        return;
      }
    }
    detail::fit_points(pat, n);
  });
  if (ERR_Patt) return;
  if (short_file) {
    // The range's count, as far as the arrays reach.
    pat.npts = std::min(n, static_cast<int>(pat.y.size()));
    fail(" Error in Intensity file, Number of intensities values is wrong!!");
    return;
  }
  // Counts: the variance is the intensity, taken positive.
  for (int i = 0; i < pat.npts; ++i) pat.sigma[i] = std::fabs(pat.y[i]);
  // The loop above has stored intensities only; x_min, step and npts must be final by now, since
  // the grid follows from them.
  detail::finish_on_grid(pat);
  // Corrects the default for a range beyond 180, which no angle can reach; any other variable
  // named in the file is kept.
  if (text::rtrim(pat.scat_var) == "2theta" && pat.x_max > 180.0f) pat.scat_var = "TOF";
}

// ---- XYSigma and G(r)

namespace {

void append_header(std::string* header, std::string_view line) {
  // A null header means the caller does not want the lines. Otherwise each line is stored with a
  // NUL character behind it, so the string must be split by its length: read as a C string it
  // would end after the first line.
  if (!header) return;
  *header = text::rtrim(*header) + text::rtrim(line) + '\0';
}

bool skip_data_line(std::string_view line) {
  for (const char c : line) {
    if (c == ' ' || c == '\t' || c == '\r') continue;
    return c == '!' || c == '#';
  }
  // Nothing but blanks was found, so an empty line is skipped like a comment.
  return true;
}

// The XYDATA header: the five counted lines after line 1.
bool read_xydata_header(Pattern_Unit& unit, Diffraction_Pattern& pat, float& xmul, float& ymul, int& code,
                        float& rstep, std::string* header) {
  int counted = 0;
  std::string line;
  while (counted < 5) {
    if (!unit.read(line, 180)) {
      fail(" Error reading a profile DATA file of XYSigma format");
      return false;
    }
    append_header(header, line);
    // Only lines without '#' in the first column use up one of the five, and blank lines do count.
    // Keywords are looked for in all of them, comment lines included.
    if (line.empty() || line[0] != '#') ++counted;
    if (contains(line, "TITLE")) {
      pat.title = after_key(line, "TITLE", 0, 180);
      // Accepts the keyword with or without a colon: "TITLE: Quartz" and "TITLE Quartz" both give
      // "Quartz".
      if (!pat.title.empty() && pat.title[0] == ':') pat.title = text::strip(pat.title.substr(1), " \t");
    }
    if (contains(line, "Scattering variable:")) pat.scat_var = after_key(line, "Scattering variable:", 0, 20);
    if (contains(line, "Legend_X")) pat.legend_x = after_key(line, "Legend_X", 1, 40);
    if (contains(line, "Legend_Y")) pat.legend_y = after_key(line, "Legend_Y", 1, 40);
    // INTER carries the x factor, the y factor, the step code and the step, in that order. "INTER
    // 0 1000 2 0" gives factors 1 and 1000 with code 2: a factor that is zero or negative is
    // replaced by 1, so the data are not wiped out or mirrored.
    if (starts_with(line, "INTER")) {
      const std::string rest = line.substr(5);
      float a = 0, b = 0, s = 0;
      int c = 0;
      const auto r = fortran_io::read_list(rest, {&a, &b, &c, &s});
      if (r.status > 0) {
        fail(" Error reading");
        return false;
      }
      xmul = a > 0.0f ? a : 1.0f;
      ymul = b > 0.0f ? b : 1.0f;
      code = c;
      rstep = s;
    }
    if (starts_with(line, "TEMP")) {
      float t = 0.0f;
      if (!detail::free_real(line.substr(4, 76), t)) t = 0.0f;
      pat.t_sample = pat.t_setting = t;
    }
  }
  return true;
}

// Tells a data line from text: both leading words must be numbers, so "10.0 250" passes while "300
// K run" does not. Further columns are not looked at.
bool two_numbers_first(std::string_view line) {
  float v[2];
  bool bad = false;
  return scan::read_reals(line, v, &bad) == 2 && !bad;
}

// What the header of an XYSigma file says about its columns.
struct Xy_Columns {
  // The factors are applied as points are read, ymul to the intensity, its deviation and the
  // calculated value alike. rstep is the step to resample on; zero or less means none was given.
  float xmul = 1.0f, ymul = 1.0f, rstep = 0.0f;
  int code = 0;  // INTER's step code: 0 and 2 keep the points as read
};

// The count pass: every line of the file, or for G(r) those after the last
// "#L r(A)" line (header_len: the lines up to it).
int count_points(Pattern_Unit& unit, bool gr, int& header_len) {
  int count = 0;
  header_len = 0;
  if (!gr) {
    // Header and comment lines are included, so this is an upper bound used to size the arrays,
    // not the number of points. Every path leaves the unit rewound for the header reader.
    count = unit.line_count();
    unit.rewind();
    return count;
  }
  std::string_view l;
  unit.rewind();
  while (unit.read_view(l, 180)) {
    ++count;
    if (contains(l, "#L r(A)")) {
      header_len += count;
      count = 0;
    }
  }
  unit.rewind();
  return count;
}

void read_gr_header(Pattern_Unit& unit, Diffraction_Pattern& pat, int header_len, std::string* header) {
  std::string line;
  // Without a label line, one line is still taken as the header.
  const int hl = header_len > 0 ? header_len : 1;
  for (int k = 0; k < hl && unit.read(line, 180); ++k) {
    append_header(header, line);
    if (contains(line, "title=")) pat.title = after_key(line, "title=", 0, 180);
  }
  pat.legend_x = "Distance R(Angstroms)";
  pat.legend_y = "G(R)x1000";
  pat.scat_var = "Distance";
}

// A title line, then keyword and comment lines up to the first point.
bool read_titled_header(Pattern_Unit& unit, Diffraction_Pattern& pat, const std::string& first, std::string* header) {
  // The first line is only a provisional title; a later TITLE line replaces it.
  pat.title = text::rtrim(first);
  std::string line;
  while (true) {
    if (!unit.read(line, 180)) {
      fail(" Error reading a profile DATA file of XYSigma format");
      return false;
    }
    const std::string t = text::ltrim(line, " \t");
    // Tested before the line can pass as a point, so the user is told about the commas and the
    // line they are on.
    if (scan::decimal_commas(t)) {
      fail(" The numbers are written with decimal commas (line " + std::to_string(unit.lines_read()) +
           "): a point is needed");
      return false;
    }
    if (contains(t, "TITLE")) {
      pat.title = after_key(t, "TITLE", 0, 180);
    } else if (contains(t, "Scattering variable:")) {
      pat.scat_var = after_key(t, "Scattering variable:", 0, 20);
    } else if (contains(t, "Legend_X")) {
      pat.legend_x = after_key(t, "Legend_X", 1, 40);
    } else if (contains(t, "Legend_Y")) {
      pat.legend_y = after_key(t, "Legend_Y", 1, 40);
    } else if (!t.empty() && (t[0] == '!' || t[0] == '#')) {
    } else if (two_numbers_first(t)) {
      // The line is already the first point, so it is handed back for read_points and stays out of
      // the collected header.
      unit.backspace();
      return true;
    }
    append_header(header, t);
  }
}

// The header of an XYSigma file: XYDATA's, a titled one, or none.
bool read_xysigma_header(Pattern_Unit& unit, Diffraction_Pattern& pat, Xy_Columns& cols, std::string* header) {
  std::string line;
  // The result needs no test: the caller has already refused a file in which no line was counted.
  unit.read(line, 180);
  if (starts_with(line, "XYDATA")) {
    pat.title = text::rtrim(line);
    if (!read_xydata_header(unit, pat, cols.xmul, cols.ymul, cols.code, cols.rstep, header)) return false;
  } else if (!skip_data_line(line) && two_numbers_first(line)) {
    // A bare x y file: the first line is already a point, there is no title.
    pat.title.clear();
    // Without this step back the first point would be lost.
    unit.backspace();
  } else if (scan::decimal_commas(line)) {
    fail(" The numbers are written with decimal commas (line 1): a point is needed");
    return false;
  } else if (!read_titled_header(unit, pat, line, header)) {
    return false;
  }
  // Titled and bare files keep the default code 0 and are marked as having a variable step. A code
  // other than 0, 1 or 2 leaves the flag as it was.
  if (cols.code == 0) pat.constant_step = false;
  else if (cols.code == 1 || cols.code == 2) pat.constant_step = true;
  return true;
}

// The points, at most cap, up to a line of zeros after the tenth: their
// number (-1 on an error), the sum of the variances and of the steps.
int read_points(Pattern_Unit& unit, Diffraction_Pattern& pat, bool gr, const Xy_Columns& cols, int cap, double& vsum,
                double& dsum) {
  int n = 0;
  vsum = dsum = 0.0;
  std::string_view l;
  float v[4];
  int first_line = 0, first_count = 0;  // the first point's line and the numbers on it
  // cap is also the size of the arrays, so this limit is what keeps the writes below within them.
  while (n < cap && unit.read_view(l, 180)) {
    if (skip_data_line(l)) continue;
    v[0] = v[1] = v[2] = v[3] = 0.0f;
    bool bad = false;
    scan::read_reals(l, v, &bad);  // numbers missing at the end of the line stay 0
    const auto at = [&] { return " (line " + std::to_string(unit.lines_read()) + ")"; };
    if (scan::decimal_commas(l)) {
      fail(" The numbers are written with decimal commas" + at() + ": a point is needed");
      return -1;
    }
    if (bad) {
      fail(" Error reading X,Y, Sigma Ycalc in profile DATA file");
      return -1;
    }
    // G(r) files hold the deviation in the fourth column; in the others it is the third and the
    // fourth is the calculated value.
    const float sd = gr ? v[3] : v[2];
    // A line of zeros marks the end only once ten points are stored; before that it may be a real
    // point at the origin.
    if (n >= 10 && std::fabs(v[0]) < 1.0e-6f && v[1] < 1.0e-6f && sd < 1.0e-6f) break;
    // The first data line is read again with room for 16 numbers, only to learn how many it holds.
    // That count is needed after the loop to recognise a file with all its values on one line.
    if (n == 0) {
      float all[16];
      first_line = unit.lines_read();
      first_count = scan::read_reals(l, all);
    }
    pat.x[n] = v[0] * cols.xmul;
    pat.y[n] = v[1] * cols.ymul;
    if (!gr) pat.y_calc[n] = v[3] * cols.ymul;
    // The deviation is scaled like the intensity and then squared: a deviation of 2 with a factor
    // of 10 gives a variance of 400.
    const float var = (sd * cols.ymul) * (sd * cols.ymul);
    // The sum takes the variance before it is replaced by 1, so a total near zero tells the caller
    // that the file gives no deviations at all.
    vsum += var;
    pat.sigma[n] = var < 1.0e-6f ? 1.0f : var;
    if (n > 0) dsum += pat.x[n] - pat.x[n - 1];
    ++n;
  }
  // Four numbers, x, y, sigma and the calculated value, are the most a point can use, so a single
  // point with more is refused.
  if (n == 1 && first_count > 4) {
    fail(" Line " + std::to_string(first_line) + " holds " + std::to_string(first_count) +
         (first_count == 16 ? " or more" : "") + " numbers but is the only point: one point (x y [sigma]) a line");
    return -1;
  }
  return n;
}

// The n points read put on the step rstep by splines of the intensities
// and the variances (the read step when that would need more than cap).
void resample_on_step(Diffraction_Pattern& pat, int n, int cap, float rstep) {
  // The extra 0.05 keeps the cast from losing a point to rounding: from 10 to 20 by 0.1 gives
  // 101.05 and so 101, even if the quotient comes out as 99.98.
  const int m = static_cast<int>((pat.x_max - pat.x_min) / rstep + 1.05f);
  int np = m;
  // The arrays have room for cap points. A finer step would overrun them, so the n points are then
  // spread evenly at their mean spacing.
  if (m > cap) {
    pat.step = (pat.x_max - pat.x_min) / static_cast<float>(n - 1);
    np = n;
  } else {
    pat.step = rstep;
  }
  // Copies are needed because the loop below overwrites the record while the splines are still
  // evaluated from the points as read.
  std::vector<float> xs(pat.x.begin(), pat.x.begin() + n), ys(pat.y.begin(), pat.y.begin() + n),
      ss(pat.sigma.begin(), pat.sigma.begin() + n), d2;
  TELK_Math_General::Spline(xs, ys, n, 9.9e32f, 9.9e32f, d2);
  std::vector<float> d2s;
  TELK_Math_General::Spline(xs, ss, n, 9.9e32f, 9.9e32f, d2s);
  for (int i = 0; i < np; ++i) {
    // Computed from the index rather than by adding the step each time, so rounding errors do not
    // build up along the grid.
    const float xi = pat.x_min + static_cast<float>(i) * pat.step;
    float yv = 0.0f, sv = 0.0f;
    TELK_Math_General::Splint(xs, ys, d2, n, xi, yv);
    TELK_Math_General::Splint(xs, ss, d2s, n, xi, sv);
    pat.x[i] = xi;
    pat.y[i] = yv;
    // A spline can swing below zero between points, while a variance must not be negative, since
    // its root may be taken later.
    pat.sigma[i] = std::fabs(sv);
  }
  pat.npts = np;
  // The end moves to the last grid point, which need not be the last x read.
  pat.x_max = pat.x_min + static_cast<float>(np - 1) * pat.step;
}

}  // namespace

// Works in two passes: the first counts lines to size the arrays, the second reads the header and
// then the points. gr selects the G(r) header and columns. After a successful read, sigma holds
// variances and the step is the one read or the one asked for by INTER.
void Read_Pattern_XYSigma(Pattern_Unit& unit, Diffraction_Pattern& pat, bool gr, std::string* header) {
  detail::clear_error();
  detail::zero_conditions(pat);
  // Emptied so that Read_Pattern can tell whether the file itself named a variable.
  pat.scat_var.clear();
  if (header) header->clear();
  int header_len = 0;
  const int count = count_points(unit, gr, header_len);
  if (count == 0) {
    fail(" Error in Intensity/Profile file, Number of points negative or zero!");
    return;
  }
  Xy_Columns cols;
  if (gr) read_gr_header(unit, pat, header_len, header);
  else if (!read_xysigma_header(unit, pat, cols, header)) return;

  Allocate_Diffraction_Pattern(pat, count);
  if (ERR_Patt) return;
  double vsum = 0.0, dsum = 0.0;
  const int n = read_points(unit, pat, gr, cols, count, vsum, dsum);
  // A negative number means read_points has already reported the error.
  if (n < 0) return;
  if (n == 0) {
    fail(" Error in Intensity/Profile file, Number of points negative or zero!");
    return;
  }
  pat.x_min = pat.x[0];
  pat.x_max = pat.x[n - 1];
  // No deviations in the file: the values of 1 stored so far are replaced by the intensity itself,
  // as for counts.
  if (vsum < 1.0e-6) {
    for (int i = 0; i < n; ++i) pat.sigma[i] = std::fabs(pat.y[i]);
  }
  const bool resample = !(cols.code == 0 || cols.code == 2);
  if (!resample || n < 2 || cols.rstep <= 0.0f) {
    // n points have n - 1 intervals, so this is the mean step; a single point gets step 0 and
    // avoids the division.
    pat.step = n > 1 ? static_cast<float>(dsum / (n - 1)) : 0.0f;
    pat.npts = n;
  } else {
    resample_on_step(pat, n, count, cols.rstep);
  }
  detail::set_y_limits(pat);
}

}  // namespace TELK_Pattern_Files
