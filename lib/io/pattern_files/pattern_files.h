// TELK_Pattern_Files: the Diffraction_Pattern record, readers of observed
// patterns in every supported format, the three pattern writers and the
// pattern operations (peak width, averaging, background, noisy points).
//
// Conventions of this interface:
// - Arrays of the record are std::vector indexed from 0: point i of the file
//   (counted from 1) is element i-1.  Routines walk `npts` points, never the
//   vector size.  `sigma` holds variances while `sigma_is_variance` is true.
// - A reader takes the Pattern_Unit on which the file is open (its whole text,
//   read line by line with the stepping back the formats need) and the record.
//   Read_Pattern opens the file, chooses the reader by the format word and
//   completes the texts of the record.
// - Routines clear ERR_Patt / ERR_Patt_Mess on entry (the allocation routines
//   do not) and set them on failure; the caller tests ERR_Patt.
// - Reals are single precision; x is in the unit that `scat_var` names.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/maths/strings/fortran_io.h"

namespace TELK_Pattern_Files {

struct Diffraction_Pattern {
  std::string title;             // 180
  std::string diffraction_kind;  // 20
  std::string scat_var;          // 20
  std::string legend_x;          // 40
  std::string legend_y;          // 40
  std::string instrument;        // 20
  std::string diffractometer;    // 64: the instrument the file names (UDF, XRDML)
  std::string file_name;         // 512
  std::string file_path;         // 512
  float x_min = 0.0f;
  float x_max = 0.0f;
  float y_min = 0.0f;
  float y_max = 0.0f;
  float spare_value = 0.0f;
  float monitor = 0.0f;
  float norm_monitor = 0.0f;
  float counting_time = 0.0f;
  float step = 0.0f;
  float t_sample = 0.0f;
  float t_setting = 0.0f;
  int npts = 0;
  bool constant_step = false;
  bool use_y = false;
  bool use_y_calc = false;
  bool use_background = false;
  bool use_sigma = false;
  bool sigma_is_variance = true;
  bool x_allocated = false;
  bool y_allocated = false;
  bool y_calc_allocated = false;
  bool background_allocated = false;
  bool sigma_allocated = false;
  bool status_allocated = false;
  std::array<float, 5> wavelengths{};  // lambda1, lambda2, ratio 2/1, K-beta, unused
  std::vector<float> x;
  std::vector<float> y;
  std::vector<float> sigma;
  std::vector<int> status;
  std::vector<float> y_calc;
  std::vector<float> background;
  std::vector<int> contributions;
};

// ---- Module error state
extern bool ERR_Patt;
extern std::string ERR_Patt_Mess;  // at most 150 characters
// After a failed Read_Pattern: the number of lines read when it failed.
extern int ERR_Patt_Line;
void Init_Err_Patt();
// The characters of a Socabim UXD line that are read (132; a program whose
// files hold longer lines sets more).
extern std::size_t Uxd_Line_Width;
// Read_Pattern_Socabim_Scans: a scan whose header gives no _START or
// _STEPSIZE takes those of the scan before it (a program that keeps them
// from scan to scan sets it; off by default).
extern bool Uxd_Scans_Keep_Grid;
// Lines at the top of the file that the next Read_Pattern passes before its
// reader starts (a program that has read a comment head itself sets them);
// Read_Pattern sets it back to 0.
extern int Read_Pattern_Head_Lines;
// The next time-variable read keeps the counts as written, its counting
// times unchecked (a zero time among them is read too); Read_Pattern sets
// it back to false.
extern bool Time_Variable_Raw_Counts;
// XRDML reads take a file without <usedWavelength> or <kAlpha1>, its
// wavelengths 0 (a program that plots such files sets it; off by default).
extern bool Xrdml_Wavelength_Optional;
// XRDML reads take an intensity block over several lines whose lines but the
// last end in "!": each line's values stop at its "!" (off by default).
extern bool Xrdml_Marked_Lines;

// ---- Record arrays
void Allocate_Diffraction_Pattern(Diffraction_Pattern& pat, std::optional<int> n = std::nullopt);
// Mode words "DATA", "DATAS", "RIETV", "GRAPH" (any case); others change nothing.
void Deallocate_Diffraction_Pattern(Diffraction_Pattern& pat, const std::string& mode);

// ---- The text of an open pattern file
class Pattern_Unit {
 public:
  Pattern_Unit() = default;
  explicit Pattern_Unit(std::string text);
  // The whole file; false with a message when it cannot be read.
  bool open(const std::string& path, std::string* message = nullptr);
  // Next line (a trailing CR removed), cut to width characters; false at the end.
  bool read(std::string& line, std::size_t width = std::string::npos);
  // Inline: the data loops of the readers call it for every line.
  bool read_view(std::string_view& line, std::size_t width = std::string::npos) {
    if (pos_ >= text_.size()) return false;
    const std::size_t b = pos_;
    const std::size_t e = line_end(b);
    pos_ = e < text_.size() ? e + 1 : e;
    ++next_;
    const std::size_t len = e > b && text_[e - 1] == '\r' ? e - 1 - b : e - b;
    line = std::string_view(text_.data() + b, len < width ? len : width);
    return true;
  }
  void backspace();
  void rewind() {
    pos_ = 0;
    next_ = 0;
  }
  bool at_end() const { return pos_ >= text_.size(); }
  int lines_read() const { return next_; }
  int line_count() const;
  std::string_view text() const { return text_; }

 private:
  // The newline ending the line that starts at b (the text size without one):
  // the first 64 bytes eight at a time (a newline byte is a zero byte of the
  // word exclusive-or newlines), longer lines by memchr.
  std::size_t line_end(std::size_t b) const {
    constexpr std::uint64_t ones7 = 0x7F7F7F7F7F7F7F7FULL, newlines = 0x0A0A0A0A0A0A0A0AULL;
    const std::size_t n = text_.size();
    std::size_t i = b;
    if constexpr (std::endian::native == std::endian::little) {
      for (; i + 8 <= n && i < b + 64; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text_.data() + i, 8);
        const std::uint64_t x = w ^ newlines;
        const std::uint64_t zero_bytes = ~(((x & ones7) + ones7) | x | ones7);  // 0x80 in each newline byte
        if (zero_bytes) return i + static_cast<std::size_t>(std::countr_zero(zero_bytes) >> 3);
      }
    }
    return far_line_end(i);
  }
  std::size_t far_line_end(std::size_t from) const;
  std::string text_;
  std::size_t pos_ = 0;  // start of the next line
  int next_ = 0;         // lines read
};

// ---- Site words of the layout labels PL1-PL5, FL1-FL3 and the old formats
// ("PL1OLD", "OLDPL1", "PL3OLD", "OLDPL3"): read from Docs/layout_words.txt
// of the suite directory, each label standing for itself when not listed.
std::string Layout_Word(const std::string& label);

// ---- Reading a pattern
// header: the header lines of XYSigma and G(r) files.  want_sigma: sigma ends
// as standard deviations (sigma_is_variance false).
void Read_Pattern(const std::string& filename, Diffraction_Pattern& pat,
                  const std::optional<std::string>& mode = std::nullopt, std::string* header = nullptr,
                  bool want_sigma = false, double udf_round = 1.2);
// ISIS multi-bank files (mode "ISIS"); npat: on entry the most accepted, on
// return the banks read.  "XYSIGMA" and "GSAS" read nothing.
void Read_Multiple_Patterns(const std::string& filename, std::span<Diffraction_Pattern> pats, int& npat,
                            const std::optional<std::string>& mode = std::nullopt);
void Read_ISIS_Banks(Pattern_Unit& unit, std::span<Diffraction_Pattern> pats, int& npat);

void Read_Pattern_Free(Pattern_Unit& unit, Diffraction_Pattern& pat);
void Read_Pattern_XYSigma(Pattern_Unit& unit, Diffraction_Pattern& pat, bool gr = false,
                          std::string* header = nullptr);
void Read_Pattern_Socabim(Pattern_Unit& unit, Diffraction_Pattern& pat);
// Every scan of a UXD file, one record each (the step time in counting_time).
void Read_Pattern_Socabim_Scans(Pattern_Unit& unit, std::vector<Diffraction_Pattern>& scans);
void Read_Pattern_CSV(Pattern_Unit& unit, Diffraction_Pattern& pat);
// udf_round: added to range/step before the point count is cut to an integer.
void Read_Pattern_UDF(Pattern_Unit& unit, Diffraction_Pattern& pat, double udf_round = 1.2);
void Read_Pattern_JCP(Pattern_Unit& unit, Diffraction_Pattern& pat);
void Read_Pattern_XRDML(Pattern_Unit& unit, Diffraction_Pattern& pat);
// Every scan of an XRDML file, one record each (sigma as variances, the
// counting time in `monitor`).
void Read_Pattern_XRDML_Scans(Pattern_Unit& unit, std::vector<Diffraction_Pattern>& scans);
// bank: "TOF" followed by the bank number; absent for centidegree data.
void Read_Pattern_GSAS(Pattern_Unit& unit, Diffraction_Pattern& pat,
                       const std::optional<std::string>& bank = std::nullopt);
// One bank of a GSAS file, searched from the unit's position: `bank` (from
// 1), the x of constant binning divided by `divisor` (100 for centidegrees,
// 1 for time of flight), STD records read as (counter number, count) pairs
// when `std_pairs` (else ten counts a record); with `xy_records`, besides
// STD, ESD and ALT, the FXYE and FXY records (x, y[, sigma] in free format,
// x as read).
void Read_Pattern_GSAS_Bank(Pattern_Unit& unit, Diffraction_Pattern& pat, int bank, float divisor, bool std_pairs,
                            bool xy_records);
void Read_Pattern_PL1_Old(Pattern_Unit& unit, Diffraction_Pattern& pat);
void Read_Pattern_HRPT(Pattern_Unit& unit, Diffraction_Pattern& pat);
void Read_Pattern_NLS(Pattern_Unit& unit, Diffraction_Pattern& pat);
void Read_Pattern_PL2(Pattern_Unit& unit, Diffraction_Pattern& pat);
void Read_Pattern_FL2(Pattern_Unit& unit, Diffraction_Pattern& pat);
void Read_Pattern_PL1(Pattern_Unit& unit, Diffraction_Pattern& pat);
// raw_counts: the counts as written, variance |count|, the times unchecked.
void Read_Pattern_Time_Variable(Pattern_Unit& unit, Diffraction_Pattern& pat, bool raw_counts = false);
// Sietronics CPI (mode "CPI"); Rigaku text and ASC exports (mode "RIGAKU",
// chosen by the extension ".txt" or ".asc").
void Read_Pattern_CPI(Pattern_Unit& unit, Diffraction_Pattern& pat);
void Read_Pattern_Rigaku_Txt(Pattern_Unit& unit, Diffraction_Pattern& pat);
void Read_Pattern_Rigaku_Asc(Pattern_Unit& unit, Diffraction_Pattern& pat);
// Normalised time-of-flight banks: a title line, then "BANK" lines each
// opening a bank of (x, y, sigma) lines; y and sigma are scaled by 1000 and,
// when a BANK line names "RALF", divided by the channel width (the last point
// of each bank then dropped).  Sigma ends as standard deviations.
void Read_Normalised_Banks(Pattern_Unit& unit, std::vector<Diffraction_Pattern>& banks);

// ---- Background
void Read_Background_File(const std::string& filename, const std::string& mode, Diffraction_Pattern& pat);
void Set_Background_Inter(Diffraction_Pattern& pat, std::span<const float> by, std::span<const float> bx, int n);
void Set_Background_Poly(Diffraction_Pattern& pat, float x0, std::span<const float> b, int n);

// ---- Pattern operations
float Calculate_Peak_FWHM(const Diffraction_Pattern& pat, float x0, float h, float b,
                          std::optional<float> r = std::nullopt);
void Add_Diffraction_Patterns(std::span<const Diffraction_Pattern> pats, int n, std::span<const bool> active,
                              Diffraction_Pattern& newpat, std::optional<float> m = std::nullopt);
void Calc_Background_Points(Diffraction_Pattern& pat, int p, int w, std::optional<float> x1 = std::nullopt,
                            std::optional<float> x2 = std::nullopt);
// report: writes "NoisyPoints.inf" in the current directory.
void Purge_Noisy_Points(Diffraction_Pattern& pat, int& noisy, bool report = false);

// ---- Arithmetic of patterns on one common grid of points
// Two patterns share a grid when they have the same number of points at
// exactly the same x values (single precision, no tolerance).
enum class Grid_Match { Same = 0, Count_Differs = 1, Positions_Differ = 2 };
Grid_Match Compare_Pattern_Grids(const Diffraction_Pattern& a, const Diffraction_Pattern& b);
// The sum (or mean) of the patterns, point by point in single precision in
// the order given: `out` is a copy of the first with the summed y and its
// ymin, ymax; every other field (x, sigma ...) stays the first's.  Refused
// (ERR_Patt set, `out` untouched) for fewer than two patterns or patterns
// not on the first one's grid.
void Sum_Patterns_On_Grid(std::span<const Diffraction_Pattern* const> pats, bool average, Diffraction_Pattern& out);
// x + shift, y * m, variances * m^2 (or sigma * |m| when they are not
// variances), ymin and ymax * m (swapped when m < 0).
void Multiply_Shift_Pattern(Diffraction_Pattern& pat, float shift, float multiplier);
// Point i (from 1) of the pattern: x + shift(i), y / factor(i), for the
// points the tables hold; variances, ymin and ymax unchanged.
void Apply_Point_Efficiency(Diffraction_Pattern& pat, std::span<const float> shifts, std::span<const float> factors);
// Efficiency-file lines "index shift factor", read in free format (a read
// continues onto the next line, values past the third are skipped) into
// tables of n entries (factors 1, shifts 0 where nothing is read); reading
// stops at the first value that is not a number or at the end of the file.
// Indices outside 1..n are skipped and counted.  Factors below 1e-4 become
// 1.  False (ERR_Patt) when the file cannot be opened.
bool Read_Efficiency_File(const std::string& filename, int n, std::vector<float>& shifts, std::vector<float>& factors,
                          int& entries, int& out_of_range);

// ---- Writers (the file is replaced whole)
// The intensities as integers (I8), or with `decimals` decimals (F8.d).
void Write_Pattern_Free(const std::string& filename, Diffraction_Pattern& pat,
                        const std::vector<bool>* excluded = nullptr, std::optional<float> xlow = std::nullopt,
                        std::optional<float> xhigh = std::nullopt, std::optional<int> decimals = std::nullopt);
void Write_Pattern_FL2(const std::string& filename, Diffraction_Pattern& pat,
                       const std::vector<bool>* excluded = nullptr, std::optional<float> xlow = std::nullopt,
                       std::optional<float> xhigh = std::nullopt, bool with_sigma = false);
void Write_Pattern_XYSigma(const std::string& filename, Diffraction_Pattern& pat,
                           const std::vector<bool>* excluded = nullptr, std::optional<float> xlow = std::nullopt,
                           std::optional<float> xhigh = std::nullopt);

// A column file: the header lines as given, then each row written with the
// Fortran format (one record a row, "(1X,F10.4,F15.5)"), a value that would
// run into the one before it or overflow its field written wider after a
// blank, as the XY writer does, so that every value reads back.  False, with
// ERR_Patt set and the file left as it was, when it cannot be written.
bool Write_Pattern_Columns(const std::string& filename, const std::vector<std::string>& header,
                           std::string_view row_format,
                           const std::vector<std::vector<fortran_io::Value>>& rows);
// The same with a format for each row (row_formats[i] writes rows[i]), for
// files whose rows hold different columns.
bool Write_Pattern_Columns(const std::string& filename, const std::vector<std::string>& header,
                           const std::vector<std::string>& row_formats,
                           const std::vector<std::vector<fortran_io::Value>>& rows);

// Decimals of written abscissae: 4, or more, up to 8, until each x of
// [lo, hi] written lies within a tenth of the finest step between successive
// points of its true value, so that points of a fine step in a small space
// stay apart.
int X_Decimals(std::span<const float> x, float lo = -3.4028235e38f, float hi = 3.4028235e38f);

// ---- Pattern scanning shared with the main program's data readers
namespace scan {

// Free-form reals of one text into out (blanks, tabs or commas between
// values; a slash ends the list).  Returns the values read; *bad set when a
// word is not a number (reading stops there).
int read_reals(std::string_view text, std::span<float> out, bool* bad = nullptr);
// True when a line writes its numbers with decimal commas ("10,0250 147,0",
// "10,0250;147,0"): no point in it, words apart by blanks, tabs or
// semicolons, and a comma between two digits inside one of them.  A
// comma-separated line ("10.02,147") is not.
bool decimal_commas(std::string_view line);
// n reals in free form from the following lines of the unit; false when
// the file ends first or a value is not a number.
bool read_reals_lines(Pattern_Unit& unit, std::span<float> out, std::size_t width = 180);

// The first line (from 1) of a text holding a word that reads whole as an
// infinite or undefined number ("Inf", "-Infinity", "NaN", "1e999"); words
// are split at blanks, tabs, commas, semicolons and the brackets of XML.
// 0 when there is none.
int non_finite_line(std::string_view text);
// The first point (from 0) among the npts of a pattern whose x, y or sigma
// is not finite; -1 when every one is.
int non_finite_point(const Diffraction_Pattern& pat);

// XRDML: one measurement, any element order or namespace version.
struct Xrdml_Scan {
  double start = 0.0, end = 0.0;   // 2Theta start and end positions
  std::vector<double> positions;   // listPositions, when given
  std::vector<double> counts;      // counts (counts x attenuation), or intensities
  std::vector<double> variances;   // from the counts: counts x attenuation^2
  double counting_time = 0.0;      // commonCountingTime, 0 when absent
  int measurement = 0;             // the xrdMeasurement that holds the scan, from 0
};
struct Xrdml_Data {
  std::array<float, 4> wavelengths{};  // kAlpha1, kAlpha2, ratio, kBeta
  bool have_wavelengths = false;
  std::string diffractometer;  // the first word of "Diffractometer system=", when given
  std::vector<Xrdml_Scan> scans;
  std::string error;  // empty on success
};
Xrdml_Data scan_xrdml(std::string_view xml);

// UXD data line: the separator (TAB, ';' or ',' in that precedence; 0 for
// blank-separated words) and the number of values on the line.
char uxd_separator(std::string_view line);
int uxd_value_count(std::string_view line, char sep);
// The values of one UXD data line: the separated fields (or blank-separated
// words) read in free form; reading stops at the first unreadable field.
// Returns the values read; *bad set on an unreadable field.
int uxd_values(std::string_view line, char sep, std::vector<float>& out, bool* bad = nullptr);

// GSAS bank header: the blank-separated fields of columns 5 to 80.
std::vector<std::string_view> gsas_bank_fields(std::string_view line);
bool gsas_is_bank(std::string_view line);

// CSV / UDF / JCP header line: true when the line begins with key; value is
// the text from column col (counted from 1) to the last non-blank, less
// cut trailing characters.
bool header_value(std::string_view line, std::string_view key, std::size_t col, std::string_view& value,
                  std::size_t cut = 0);

}  // namespace scan

}  // namespace TELK_Pattern_Files
