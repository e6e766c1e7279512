// Text blocks describing one numor record, for a user to read.
#include <algorithm>
#include <array>
#include <iostream>
#include <ostream>
#include <string>

#include "lib/io/instrument_data/instrument_data.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Instrument_Data {

namespace {

using fortran_io::nint;
using fortran_io::write_F;
using fortran_io::write_G_float;
using fortran_io::write_I;

// A leading blank plus 75 dashes gives a rule of 76 characters; head() writes it above and below
// the block title.
const std::string kDashes = " " + std::string(75, '-');

// Which of the four numor blocks is being written.
enum class Block { Header, Powder, Sxtal, Sxtal_Full };

// The fields the powder and single-crystal records share.
struct Common {
  int numor;
  // From here on the members are references, so a Common must not outlive the record it was made
  // from. common_of() fills it by position, and the four strings share one type, so a changed
  // member order would still compile and print values under the wrong labels.
  const std::string& header;
  const std::string& instrm;
  const std::string& title;
  const std::string& scan_type;
  const std::array<float, 5>& angles;
  const std::array<float, 3>& scans;
  const std::array<float, 5>& conditions;
};

std::string angle_units() { return text::fit(Current_Instrm.Angl_Units, 4); }

std::string scan_unit(const std::string& scan_type) {
  return text::rtrim(scan_type) == "phi" ? std::string(" r.l.u.") : " " + angle_units();
}

void line(std::ostream& o, const std::string& s) { o << s << '\n'; }

// Each component takes 8 places with 3 decimals, so the columns of the HKL lines stand under each
// other as long as the labels have the same length.
void three(std::ostream& o, const char* label, const Vec3& v) {
  std::string s = label;
  for (float x : v) s += write_F(x, 8, 3);
  line(o, s);
}

void head(std::ostream& o, Block b, const Common& c) {
  line(o, kDashes);
  line(o, std::string(b == Block::Header ? " ---  Header Information about the NUMOR: "
                                         : " ---  Information about the NUMOR: ") +
              write_I(c.numor, 6) + " of instrument " + text::rtrim(c.instrm));
  line(o, kDashes);
  line(o, " ");
  line(o, "         HEADER: " + text::rtrim(c.header));
  line(o, "          TITLE: " + text::rtrim(c.title));
  line(o, "      INTRUMENT: " + text::rtrim(c.instrm));
  line(o, "      SCAN_TYPE: " + text::rtrim(c.scan_type));
}

void angle_lines(std::ostream& o, const Common& c, bool with_units) {
  static const char* kLabels[5] = {"      ANGLE_PHI: ", "      ANGLE_CHI: ", "    ANGLE_OMEGA: ",
                                   "    ANGLE_GAMMA: ", "      ANGLE_PSI: "};
  // Labels and angles are paired by index, so kLabels must keep the order of Common::angles. The
  // powder block asks for no units; the full single-crystal block asks for them.
  for (std::size_t i = 0; i < 5; ++i)
    line(o, kLabels[i] + write_F(c.angles[i], 14, 3) + (with_units ? " " + angle_units() : std::string()));
}

// The unit stays an empty string for the powder blocks, so the same three lines serve both kinds
// of record without a trailing blank.
void scan_lines(std::ostream& o, Block b, const Common& c) {
  const bool sx = b == Block::Sxtal || b == Block::Sxtal_Full;
  const std::string unit = sx ? scan_unit(c.scan_type) : std::string();
  line(o, "     SCAN_START: " + write_F(c.scans[0], 14, 3) + unit);
  line(o, "     SCAN_STEP : " + write_F(c.scans[1], 14, 3) + unit);
  // The short header block leaves out the scan width.
  if (b != Block::Header) line(o, "     SCAN_WIDTH: " + write_F(c.scans[2], 14, 3) + unit);
}

void condition_lines(std::ostream& o, Block b, const Common& c) {
  line(o, "    Temp-SETPNT: " + write_F(c.conditions[0], 14, 3) + " Kelvin");
  line(o, "    Temp-REGUL.: " + write_F(c.conditions[1], 14, 3) + " Kelvin");
  line(o, "    Temp-SAMPLE: " + write_F(c.conditions[2], 14, 3) + " Kelvin");
  // conditions[3] is passed over in the short header block, while conditions[4] is written in
  // every block.
  if (b != Block::Header) line(o, "      VOLTMETER: " + write_F(c.conditions[3], 14, 3));
  line(o, " Magnetic Field: " + write_F(c.conditions[4], 14, 3));
  line(o, " ");
}

// One matrix row goes on each line: two blanks and three numbers of 12 places, 38 characters,
// which is the number of dashes in the rule above them.
void ub_lines(std::ostream& o, const Mat3& ub) {
  line(o, "       ORIENTATION MATRIX  UB");
  line(o, " " + std::string(38, '-'));
  line(o, " ");
  for (const auto& r : ub) {
    std::string s = "  ";
    for (float x : r) s += write_F(x, 12, 7);
    line(o, s);
  }
  line(o, " ");
}

// Works for both record types because they use the same names for these five fields. The numbers
// printed are the ones the record announces; the table that follows is cut to what the arrays hold
// and may be shorter.
template <class Numor>
void frame_counts(std::ostream& o, const Numor& n) {
  line(o, "  Calc. angl. type: " + write_I(n.Calc_Angle_Type, 6));
  line(o, "  Principal  angle: " + write_I(n.Principal_Angle, 6));
  line(o, "  Number of frames: " + write_I(n.Num_Frames, 6));
  line(o, "  Number of angles: " + write_I(n.Num_Angles, 6));
  line(o, "  Number of pixels: " + write_I(n.Num_Pixels, 6));
  line(o, " ");
  line(o, "  Profile with all counts in detector: ");
}

// Frames and pixels that the counts array really holds.
int frames_held(const Matrix<float>& a, int n) { return std::max(0, std::min(n, a.cols())); }
// Rows of the counts array are pixels and columns are frames. A negative n gives 0, and an array
// of 0 rows gives 0 even when the record announces 64 pixels, so the loops that use this never
// index outside the array.
int pixels_held(const Matrix<float>& a, int n) { return std::max(0, std::min(n, a.rows())); }

// The braces fill Common in its member order; the references point into n, which must stay alive
// while the result is used.
Common common_of(const Powder_Numor_Type& n) {
  return {n.Numor, n.Header, n.Instrm, n.Title, n.Scan_Type, n.Angles, n.Scans, n.Conditions};
}
Common common_of(const SXTAL_Numor_Type& n) {
  return {n.Numor, n.Header, n.Instrm, n.Title, n.Scan_Type, n.Angles, n.Scans, n.Conditions};
}

// Writes both powder reports. Block::Header stops after the conditions, while Block::Powder adds
// the angles, the scan width, the voltmeter, the frame counts and the table of counts.
void powder_block(const Powder_Numor_Type& n, std::ostream& o, Block b) {
  const Common c = common_of(n);
  head(o, b, c);
  if (b == Block::Powder) angle_lines(o, c, false);
  scan_lines(o, b, c);
  line(o, "      MONITOR: " + write_F(n.Monitor, 14, 3));
  line(o, std::string(b == Block::Header ? "    TIME(seg): " : "    TIME(min): ") + write_F(n.Time, 14, 3));
  condition_lines(o, b, c);
  if (b == Block::Header) return;
  frame_counts(o, n);
  const int np = pixels_held(n.Counts, n.Num_Pixels);
  for (int f = 0; f < frames_held(n.Counts, n.Num_Frames); ++f) {
    std::string s;
    for (int p = 0; p < np; ++p) {
      fortran_io::append_I(s, nint(n.Counts(p, f)), 8);
      // Ten counts of 8 places go on a line. The second test flushes a last short line: 64 pixels
      // give six lines of ten and one of four, and 60 pixels give six lines with no empty one
      // after them. Each frame starts on a new line.
      if ((p + 1) % 10 == 0 || p + 1 == np) {
        line(o, s);
        s.clear();
      }
    }
  }
}

// Writes both single-crystal reports. The short form ends after the orientation matrix; the full
// form also has the coupling factor, the hkl step, the angles, the preset and one summary line per
// frame.
void sxtal_block(const SXTAL_Numor_Type& n, std::ostream& o, Block b) {
  const Common c = common_of(n);
  const bool full = b == Block::Sxtal_Full;
  head(o, b, c);
  if (full) line(o, "  COUPLING_FACT: " + write_F(n.Coupling_Factor, 8, 3));
  three(o, "      HKL(Min.): ", n.Hmin);
  three(o, "      HKL(Max.): ", n.Hmax);
  if (full) {
    three(o, "      DELTA-hkl: ", n.Delta_Hkl);
    angle_lines(o, c, true);
  }
  scan_lines(o, b, c);
  if (full) line(o, "         PRESET: " + write_F(n.Preset, 14, 3));
  condition_lines(o, b, c);
  ub_lines(o, n.UB);
  if (!full) return;
  frame_counts(o, n);
  const auto& v = n.Per_Frame_Values;
  // Answers 0 for a row or frame outside the matrix, so a frame that has counts but no values
  // still gets its line.
  auto value = [&](int r, int f) { return r < v.rows() && f < v.cols() ? v(r, f) : 0.0f; };
  const int np = pixels_held(n.Counts, n.Num_Pixels);
  // The larger of the two column counts is the limit, so a frame held by just one array is still
  // listed. With 10 frames announced, 4 columns of values and 6 of counts, six lines are written,
  // and the last two show zeros beside their sums.
  const int nf = std::max(0, std::min(n.Num_Frames, std::max(v.cols(), n.Counts.cols())));
  for (int f = 0; f < nf; ++f) {
    // Summed in double because a float no longer holds every whole number above 16777216, a total
    // that many pixels can reach.
    double sum = 0.0;
    if (f < n.Counts.cols())
      for (int p = 0; p < np; ++p) sum += n.Counts(p, f);
    std::string s;
    // Row 2 is taken out of turn: it follows the four decimal columns as a whole number, just
    // before the sum of the counts. A line is 4 x 12 + 8 + 8 = 64 characters wide.
    for (int r : {0, 1, 3, 4}) s += write_F(value(r, f), 12, 2);
    s += write_I(nint(value(2, f)), 8);
    s += write_I(nint(sum), 8);
    line(o, s);
  }
}

template <class T>
std::string entry_name(const Numor_Group<T>& g, std::size_t i) {
  return i < g.Names.size() ? text::rtrim(g.Names[i]) : std::string();
}

// Entries up to the count that the values hold (a missing name is blank).
template <class T>
std::size_t entries(const Numor_Group<T>& g) {
  // A negative N is raised to 0 before the cast; cast directly it would become a huge unsigned
  // number and the whole of Values would be listed.
  return std::min(static_cast<std::size_t>(std::max(g.N, 0)), g.Values.size());
}

// fmt turns one value into text, which lets real and integer groups share this code. Entries with
// a blank or missing name are skipped, but the heading and the closing blank line are written even
// for an empty group.
template <class T, class Fmt>
void named_section(std::ostream& o, const char* heading, const Numor_Group<T>& g, Fmt fmt) {
  line(o, heading);
  for (std::size_t i = 0; i < entries(g); ++i) {
    const std::string name = entry_name(g, i);
    if (!text::strip(name).empty()) line(o, name + ": " + fmt(g.Values[i]));
  }
  line(o, " ");
}

}  // namespace

// A null unit sends the text to std::cout; the other three record writers and the generic one
// below do the same.
void Write_Numor_Header(const Powder_Numor_Type& Numor, std::ostream* unit) {
  powder_block(Numor, unit ? *unit : std::cout, Block::Header);
}

void Write_Powder_Numor_Info(const Powder_Numor_Type& Numor, std::ostream* unit) {
  powder_block(Numor, unit ? *unit : std::cout, Block::Powder);
}

void Write_SXTAL_Numor_Info(const SXTAL_Numor_Type& Numor, std::ostream* unit) {
  sxtal_block(Numor, unit ? *unit : std::cout, Block::Sxtal);
}

void Write_SXTAL_Numor_Full_Info(const SXTAL_Numor_Type& Numor, std::ostream* unit) {
  sxtal_block(Numor, unit ? *unit : std::cout, Block::Sxtal_Full);
}

// Writes the general and sample sections for any instrument. The parameter sections depend on the
// instrument name, and a name that matches neither branch ends the report after the sample
// section.
void Write_Generic_Numor_Info(const Tagged_Numor_Type& Numor, std::ostream* unit) {
  std::ostream& o = unit ? *unit : std::cout;
  const auto& n = Numor;
  line(o, "#### Numor Information ####");
  line(o, "Numor: " + write_I(n.Numor, 6, 6));
  line(o, text::fit("Instrument: " + text::rtrim(n.Instrm), 49) + "Date: " + text::rtrim(n.Header_2));
  line(o, "Experimental Name: " + text::rtrim(n.Header_1));
  line(o, " ");
  line(o, "#---- Sample Information ----#");
  // Unlike named_section(), this loop also writes entries whose name is blank.
  for (std::size_t i = 0; i < entries(n.Run_Texts); ++i)
    line(o, entry_name(n.Run_Texts, i) + ": " + text::rtrim(n.Run_Texts.Values[i]));
  line(o, " ");

  // The first four characters of the name, without trailing blanks, must equal the layout word
  // exactly; upper and lower case count as different here.
  const std::string instrm = text::rtrim(n.Instrm.substr(0, 4));
  auto g8 = [](float v) { return write_G_float(v, 15, 8); };
  auto g4 = [](float v) { return write_G_float(v, 15, 4); };
  const auto& counts = n.Cell_Counts;
  if (instrm == Instrm_Word("PL5")) {
    named_section(o, "#---- Diffractometer Optics and Reactor Parameters ----#", n.Par_1, g8);
    named_section(o, "#---- Monochromator Motor Parameters ----#", n.Par_2, g8);
    named_section(o, "#---- Diffractometer Motor Parameters ----#", n.Par_3, g8);
    named_section(o, "#---- Detector and DAS Parameters ----#", n.Par_4, g8);
    named_section(o, "#---- Data Acquisition Parameters ----#", n.Par_5, g8);
    named_section(o, "#---- Sample Status ----#", n.Par_6, g8);
    line(o, "#---- Counts Information ----#");
    // Here the number of entries N is printed under the first entry's name, not a value from the
    // group.
    line(o, entry_name(counts, 0) + ": " + write_I(counts.N, 8));
    line(o, " ");
  } else if (instrm == Instrm_Word("NRB")) {
    named_section(o, "#---- Data Acquisition Flags ----#", n.Group_6, [](int v) { return write_I(v, 6); });
    named_section(o, "#---- Data Acquisition Parameters ----#", n.Par_5, g4);
    line(o, "#---- Counts Information ----#");
    // Only the entries the section holds.
    const std::size_t held = std::min<std::size_t>(3, entries(counts));
    for (std::size_t i = 0; i < held; ++i) {
      const float v = static_cast<float>(counts.Values[i]);
      // The first entry is printed as it stands, the second divided by 60000 and the third
      // multiplied by 0.001: 120000 in second place prints as 2, and 5000 in third place as 5.
      line(o, entry_name(counts, i) + ": " + g4(i == 0 ? v : i == 1 ? v / 60000.0f : v * 0.001f));
    }
    line(o, " ");
  }
}

}  // namespace TELK_Instrument_Data
