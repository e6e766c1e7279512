/*
 * Selects the space groups compatible with a list of measured reflections and writes the result to
 * the screen and to a .spg file. Run_Group_Test drives it: the settings are checked, the powder or
 * single crystal list is read, Test_Space_Groups marks the usable reflections, walks the table
 * range of the chosen crystal system and drops each setting that forbids a strong reflection. The
 * survivors are ordered by merit (powder) or by number of absences (single crystal).
 * Read_Group_Test_Input fills the settings from a keyword file beforehand, and
 * Inspect_Reflection_File looks for cell, wavelength and system in a data file. The symmetry and
 * cell modules keep their error state globally, so it is reset before the checks that read it.
 */
#include "tools/sorvinel/sorvinel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/messages/messages.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "lib/symmetry/tables/symmetry_tables.h"
#include "platform/os.h"
#include "tools/sorvinel/sorvinel_steps.h"

namespace TELK_Sorvinel {

namespace {

namespace CM = TELK_Crystal_Metrics;
namespace CS = TELK_Crystallographic_Symmetry;
namespace RU = TELK_Reflections_Utilities;
namespace ST = TELK_Symmetry_Tables;
using fortran_io::write_F;
using fortran_io::write_I;

std::string pad(std::string_view s, std::size_t n) { return text::fit(s, n); }

// Blank- or comma-separated values read across lines.
class Token_Stream {
 public:
  // Only a reference is kept, so the stream must outlive this object. Lines are taken from it
  // whole: other code may read from the same stream before the first token is asked for, but not
  // in the middle of a line.
  explicit Token_Stream(std::istream& in) : in_(in) {}
  bool next(std::string& tok) {
    // A loop and not a single test, because a blank line gives no tokens and the next line must
    // then be tried. False means the end of the stream, not an empty line.
    while (pos_ >= toks_.size()) {
      std::string line;
      if (!std::getline(in_, line)) return false;
      toks_.clear();
      pos_ = 0;
      std::string cur;
      for (char c : line) {
        if (c == ' ' || c == ',' || c == '\t' || c == '\r') {
          // Runs of separators count as one, so "1,, 2" gives two tokens. An omitted value is not
          // held open as an empty one; the following values move up.
          if (!cur.empty()) toks_.push_back(cur);
          cur.clear();
        } else {
          cur += c;
        }
      }
      // The last token of a line has no separator after it, so it is stored here.
      if (!cur.empty()) toks_.push_back(cur);
    }
    tok = toks_[pos_++];
    return true;
  }
  // Reads one token as a decimal integer. A token that does not convert is still used up and v
  // keeps its old value, so callers cannot try the same token again as another type.
  bool next_int(int& v) {
    std::string t;
    if (!next(t)) return false;
    char* end = nullptr;
    long x = std::strtol(t.c_str(), &end, 10);
    // The whole token must be used: "12" passes, while "1.0" and "12a" are refused because
    // characters remain after the digits.
    if (end == t.c_str() || *end != '\0') return false;
    v = static_cast<int>(x);
    return true;
  }
  bool next_real(float& v) {
    std::string t;
    if (!next(t)) return false;
    return parse_real(t, v);
  }
  // Drops what is left of the current line.
  void end_line() { pos_ = toks_.size(); }
  // Static so that the CIF and wavelength readers can use the same rule without a stream. The
  // whole token must be a finite number: "0.71" passes, "0.71(2)", "?" and "nan" do not. On
  // failure v is left as it was, which callers use to keep a default.
  static bool parse_real(const std::string& t, float& v) {
    char* end = nullptr;
    float x = std::strtof(t.c_str(), &end);
    if (end == t.c_str() || *end != '\0' || !std::isfinite(x)) return false;
    v = x;
    return true;
  }

 private:
  std::istream& in_;
  std::vector<std::string> toks_;
  // Index of the next token in toks_. When it equals the size, the next request reads a new line;
  // end_line relies on this.
  std::size_t pos_ = 0;
};

// One crystal system with its range of positions in the symmetry table, both ends included. The
// positions are table entries, not space group numbers, since one number can have several
// settings.
struct System_Row {
  char letter;
  const char* name;
  int first, last;
};
// The ranges follow one another without gaps or overlap from 15 to 612, so they must be changed
// together if the table changes. Positions below 15 belong to no row and are not reached by the
// test.
constexpr System_Row kSystems[] = {{'M', "Monoclinic", 15, 162},  {'O', "Orthorhombic", 163, 409},
                                   {'T', "Tetragonal", 410, 494}, {'R', "Trigonal", 495, 526},
                                   {'H', "Hexagonal", 527, 553},  {'C', "Cubic", 554, 612}};

// False, with the symmetry module's message, for a symbol that builds no group.
bool build_group(const std::string& hall, CS::Space_Group_Type& sg, std::string* why = nullptr) {
  // The error flag is global to the symmetry module; it is reset first so that the test below sees
  // only this build. The multiplicity test also refuses a group that came back empty without
  // raising the flag.
  CS::Init_Err_Symm();
  CS::Set_SpaceGroup(hall, sg, nullptr, std::nullopt, std::nullopt, true);
  if (!CS::Symm_Error_Flag && sg.General_Multip > 0) return true;
  if (why) *why = text::rtrim(CS::Symm_Error_Text, " \r\t");
  return false;
}

// Both outputs, or one of them.
struct Report_Writer {
  // The report is held by reference and filled line by line, so it must outlive the writer. Screen
  // lines lose their trailing blanks, while file lines keep theirs as formatted.
  Group_Test_Report& r;
  void both(const std::string& line) {
    r.screen.push_back(text::rtrim(line, " \r\t"));
    r.file.push_back(line);
  }
  void screen(const std::string& line) { r.screen.push_back(text::rtrim(line, " \r\t")); }
  void file(const std::string& line) { r.file.push_back(line); }
};

}  // namespace

// Looks up a system by its upper-case letter. On success the name is fitted to 12 columns for the
// run heading; on failure the three outputs are not touched.
bool System_Range(char letter, std::string& name, int& first, int& last) {
  for (const System_Row& row : kSystems)
    if (row.letter == letter) {
      name = pad(row.name, 12);
      first = row.first;
      last = row.last;
      return true;
    }
  return false;
}

// Returns an empty string when the run may go ahead, otherwise the text to show. Wavelength and
// cell are examined for powder data only, because only the peak count in powder_order uses them.
std::string Check_Run_Settings(const Group_Test_Settings& s) {
  std::string name;
  int first = 0, last = 0;
  if (!System_Range(s.system_letter, name, first, last)) return "Crystallographic system was undefined!";
  if (s.powder) {
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // values. The wavelength is later a divisor.
    if (!(s.wavelength > 0.0f)) return "The wavelength must be positive for powder data";
    CM::Init_Err_Crys();
    CM::Cell_Type cell;
    CM::Set_Crystal_Cell({s.cell_lengths[0], s.cell_lengths[1], s.cell_lengths[2]},
                         {s.cell_angles[0], s.cell_angles[1], s.cell_angles[2]}, cell);
    bool bad = CM::Crys_Err_Flag || !(cell.Cell_Vol > 0.0f);
    // The lengths are tested one by one because the volume alone does not settle it: two negative
    // lengths can still multiply to a positive product.
    for (float v : s.cell_lengths) bad = bad || !(v > 0.0f);
    if (bad) return "The cell is not valid for powder data: " + text::rtrim(CM::Crys_Err_Text, " \r\t");
  }
  return {};
}

namespace {

// Writes the heading that repeats the run conditions. It must run before Test_Space_Groups
// rescales the threshold, because the value is printed here as a percentage.
void list_run_head(Report_Writer& w, const Group_Test_Settings& s, const std::string& sys_name) {
  const std::string rule = "   " + std::string(71, '-') + " ";
  w.screen("    ");
  w.both(rule);
  w.both(pad("     PROGRAM SORVINEL: attempt to select the possible space groups from", 75));
  w.both(pad("                          an experimental Powder Diffraction Pattern", 75));
  w.both(pad("                          or a single crystal list of structure factors", 75));
  w.both(rule);
  w.both(pad("                 Version 0.01, based on the Telkora crystallographic library", 75));
  w.both(rule);
  w.both("    ");
  w.both("   Conditions: ");
  w.both("                Input hkl-file      : " + text::rtrim(s.reflection_file, " \r\t"));
  w.both("                Crystal System      : " + sys_name);
  w.both(std::string("                Check centred cells?: ") + s.centred_answer);
  if (s.powder) {
    w.both("                Maximum angle       : " + write_F(s.maximum_angle, 8, 4));
    w.both("                Number of FWHMs     : " + write_F(s.width_factor, 8, 4));
  }
  w.both("                Threshold in %      : " + write_F(s.threshold, 8, 2));
  w.both("    ");
  w.both(" => Title of the hkl file: " + text::rtrim(s.title, " \r\t"));
  w.screen("    ");
  w.file("");
}

// Builds one row under the headings of list_reflections; the field widths and the heading texts
// must be changed together. Without the powder columns the row is 4 + 3*4 + 2*12 + 4 = 44
// characters wide, with them 68.
std::string reflection_row(const Test_Reflection& x, bool powder) {
  std::string t = "    " + write_I(x.hkl[0], 4) + write_I(x.hkl[1], 4) + write_I(x.hkl[2], 4) +
                  write_F(x.intensity, 12, 4) + write_F(x.sigma, 12, 4);
  if (powder) t += write_F(x.two_theta, 12, 4) + write_F(x.fwhm, 12, 4);
  return t + write_I(x.good, 4);
}

// The list of read reflections with their marks (powder: neither the last
// nor, alone, the first is listed).
void list_reflections(Report_Writer& w, const Group_Test_Settings& s, const std::vector<Test_Reflection>& ref) {
  const int nref = static_cast<int>(ref.size());
  w.file(" => List of read reflections:");
  w.file("");
  if (s.powder) {
    w.file("       h   k   l   Intensity       Sigma      2theta       FWHM  Good?");
    if (nref > 1) w.file(reflection_row(ref[0], true));
    for (int d = 1; d + 1 < nref; ++d) w.file(reflection_row(ref[d], true));
  } else {
    w.file("       h   k   l   Intensity       Sigma    Goodness(1: good) ");
    for (const auto& x : ref) w.file(reflection_row(x, false));
  }
}

// The settings of the table from first to last that no strong reflection
// forbids, one of each number; the absences counted for single crystals.
std::vector<Accepted_Setting> accepted_settings(Report_Writer& w, const Group_Test_Settings& s,
                                                const std::vector<Test_Reflection>& ref, int first, int last,
                                                float thr) {
  std::vector<Accepted_Setting> acc;
  CS::Space_Group_Type sg;
  // Only an accepted setting blocks the later ones of the same number. If the first setting of a
  // number is rejected, the next one is still tried, so a group can be found in a non-standard
  // setting.
  for (int p = first; p <= last; ++p) {
    const auto& e = ST::Spgr_Info(p);
    bool blocked = std::any_of(acc.begin(), acc.end(), [&](const Accepted_Setting& a) { return a.number == e.NumSpg; });
    if (blocked) continue;
    // Leading blanks are removed first because the first character is taken as the lattice letter
    // just below: P settings are tested in every run, the others only when centred cells were
    // asked for.
    std::string hm = pad(text::ltrim(std::string(e.HM), " \t"), 12);
    const std::string hall = text::rtrim(std::string(e.Hall), " \r\t");
    if (!(hm[0] == 'P' || s.test_centred)) continue;
    // A group that cannot be built rejects nothing: it is reported, never accepted.
    if (std::string why; !build_group(hall, sg, &why)) {
      w.both(" => Space group " + text::rtrim(hm, " \r\t") + " (Hall symbol " + hall + ") could not be built and is not tested: " + why);
      continue;
    }
    bool rejected = false;
    int count = 0;
    for (const auto& x : ref) {
      // In powder data a reflection that is not good overlaps a neighbour, so its intensity cannot
      // be given to one hkl and says nothing about an absence.
      if (s.powder && x.good == 0) continue;
      // Only reflections that this group forbids can speak against it; those it allows are passed
      // over, whatever their intensity.
      if (!RU::Hkl_AbsentI({x.hkl[0], x.hkl[1], x.hkl[2]}, sg)) continue;
      // One strong, good reflection at a forbidden place is enough to reject the setting, so the
      // rest of the list need not be read.
      if (x.intensity > thr && x.good == 1) {
        rejected = true;
        break;
      }
      // Counts the forbidden reflections that agree with the group. With a threshold of 5, a good
      // one of 7 rejects, a good one of 3 is counted, one of 7 that is not good is counted, and a
      // good one of exactly 5 does neither.
      if (!s.powder && (x.good == 0 || thr > x.intensity)) ++count;
    }
    if (rejected) continue;
    Accepted_Setting a;
    a.position = p;
    a.number = e.NumSpg;
    // The symbol is shown with its lattice letter as it stands and the rest in lower case, so "C M
    // C M" becomes "C m c m".
    std::string shown = hm;
    for (std::size_t i = 1; i < shown.size(); ++i)
      shown[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(shown[i])));
    a.hm = text::rtrim(shown, " \r\t");
    a.hall = text::rtrim(hall, " \r\t");
    a.absences = count;
    acc.push_back(a);
  }
  return acc;
}

void list_summary(Report_Writer& w, int n_good, float max_intensity, float thr, int first, int last, std::size_t na) {
  w.screen("   ");
  w.file("");
  w.both(" => Number of good reflections  : " + write_I(n_good, 5));
  w.both("    Maximum intensity           : " + write_F(max_intensity, 12, 4));
  w.both("    Minimum (for observed)      : " + write_F(thr, 12, 4));
  w.both("    Number of Space Group tested: " + write_I(last - first + 1, 3));
  w.screen("   ");
  w.file("");
  w.both(" => LIST OF POSSIBLE SPACE GROUPS, a total of " + write_I(static_cast<long long>(na), 3) +
         " groups are possible");
}

// Powder: the distinct allowed peak positions of each setting up to the
// maximum angle, the merit and the report order by increasing count.
std::vector<int> powder_order(const Group_Test_Settings& s, std::vector<Accepted_Setting>& acc) {
  // Fills n_peaks and merit in acc and returns 0-based indices into it; acc itself is not
  // reordered. The wavelength must be positive and the cell valid, which Check_Run_Settings makes
  // sure of in a normal run.
  const int na = static_cast<int>(acc.size());
  std::vector<int> order, indx;
  CS::Space_Group_Type sg;
  CM::Cell_Type cell;
  CM::Set_Crystal_Cell({s.cell_lengths[0], s.cell_lengths[1], s.cell_lengths[2]},
                       {s.cell_angles[0], s.cell_angles[1], s.cell_angles[2]}, cell);
  // The limit in sin(theta)/lambda; the maximum angle is a 2theta, hence the half. With 60 degrees
  // and a wavelength of 1.5 it is sin(30)/1.5 = 0.333.
  float smax = TELK_Math_General::Sind_sp(0.5f * s.maximum_angle) / s.wavelength;
  int n_max = 0;
  std::vector<int> ns;
  for (auto& a : acc) {
    // Builds the group again from its Hall symbol, since an accepted setting stores only the
    // symbols. The same symbol was already built once in accepted_settings.
    build_group(a.hall, sg);
    // The buffer size is estimated for a limit 0.1 above the one used for generation, which leaves
    // spare room. The size is kept at one or more so that the list is never empty.
    int cap = RU::Get_MaxNumRef(smax + 0.1f, cell.Cell_Vol, std::nullopt, sg.General_Multip);
    std::vector<RU::Reflect_Type> rl(static_cast<std::size_t>(std::max(cap, 1)));
    int num = 0;
    RU::Hkl_Uni_Reflect(cell, sg, true, 0.01f, smax, "s", num, rl);
    // Counts distinct positions as one plus the number of steps of at least 0.0001, which needs
    // the list ordered by S. Values 0.1000, 0.1000 and 0.1500 give 2. Starting from 1 also keeps
    // n_peaks above zero, so the merit below never divides by zero.
    int n = 1;
    for (int j = 0; j + 1 < num; ++j)
      if (rl[j + 1].S - rl[j].S >= 0.0001f) ++n;
    a.n_peaks = n;
    n_max = std::max(n_max, n);
    ns.push_back(n);
  }
  TELK_Math_General::Sort_I(ns, na, indx);
  // The sort returns 1-based positions, while acc is indexed from 0.
  for (int k = 0; k < na; ++k) order.push_back(indx[k] - 1);
  // Done in a second pass because the largest count is known only after all settings are
  // generated. The setting with the most peaks gets 1.00; one that allows half as many gets 2.00,
  // as it explains the pattern with fewer unobserved lines.
  for (auto& a : acc) a.merit = static_cast<float>(n_max) / static_cast<float>(a.n_peaks);
  return order;
}

void list_accepted_table(Report_Writer& w, const Group_Test_Settings& s, const std::vector<Accepted_Setting>& acc,
                         const std::vector<int>& order, Group_Test_Report& r) {
  const std::string trule = "     " + std::string(69, '-');
  w.both(trule);
  w.both(s.powder ? "     Number(IT)      Hermann-Mauguin Symbol     Hall Symbol         Merit "
                  : "     Number(IT)      Hermann-Mauguin Symbol     Hall Symbol       Absences");
  w.both(trule);
  for (int k : order) {
    const auto& a = acc[static_cast<std::size_t>(k)];
    // The fields add up to 10 + 19 + 12 + 10 + 15 + 8 = 74 columns, the length of the dashed rule.
    // A Hall symbol longer than 15 widens its row and is not cut.
    std::string t = write_I(a.number, 10) + std::string(19, ' ') + pad(a.hm, 12) + std::string(10, ' ') +
                    pad(a.hall, std::max<std::size_t>(15, a.hall.size())) + (s.powder ? write_F(a.merit, 8, 2) : write_I(a.absences, 8));
    w.both(t);
    r.accepted.push_back(a);
  }
}

}  // namespace

namespace detail {

// Sets the good mark of each reflection and returns the number that decides whether the run can go
// on. For single crystals that number can be one less than the marks set, because of the first
// reflection.
int Mark_Good_Reflections(const Group_Test_Settings& s, std::vector<Test_Reflection>& ref) {
  const int nref = static_cast<int>(ref.size());
  for (auto& x : ref) x.good = 0;
  int n_good = 0;
  if (s.powder) {
    ref[0].good = 1;
    n_good = 1;
    // The test needs a neighbour on both sides, so the last reflection is never marked good.
    for (int d = 1; d + 1 < nref; ++d) {
      // The required distance is the width factor times the mean FWHM of the peak and its two
      // neighbours. With a factor of 2 and widths of 0.1 it is 0.2: a peak at 20.3 between 20.0
      // and 20.4 fails, as the gap of 0.1 on the right is too small. Peaks must be in increasing
      // 2theta; a negative gap fails as well.
      float wd = s.width_factor * (ref[d - 1].fwhm + ref[d].fwhm + ref[d + 1].fwhm) / 3.0f;
      if (ref[d].two_theta - wd > ref[d - 1].two_theta && ref[d + 1].two_theta - wd > ref[d].two_theta) {
        ref[d].good = 1;
        ++n_good;
      }
    }
  } else {
    // The first reflection is taken as good in any case; it counts only when it passes.
    if (nref > 0) ref[0].good = 1;
    for (auto& x : ref)
      if (x.intensity > s.sigma_factor * x.sigma) {
        x.good = 1;
        ++n_good;
      }
  }
  return n_good;
}

// Report order for single crystals, the setting with the most confirmed absences first.
std::vector<int> Absences_Order(const std::vector<Accepted_Setting>& acc) {
  const int na = static_cast<int>(acc.size());
  std::vector<int> order, indx, cs;
  if (na == 0) return order;
  for (const auto& a : acc) cs.push_back(a.absences);
  TELK_Math_General::Sort_I(cs, na, indx);
  // The sorted index is read backwards for decreasing counts and shifted to start from 0. Counts
  // 3, 9, 5 sort as 1, 3, 2 and give the order 1, 2, 0.
  for (int k = na - 1; k >= 0; --k) order.push_back(indx[k] - 1);
  return order;
}

}  // namespace detail

// Runs the whole test on a list already read, without touching any file. The settings are not
// constant because the threshold is rescaled in them. When ended is set, stop_text holds the
// reason and the caller must show it; the lines gathered up to that point stay in the report.
Group_Test_Report Test_Space_Groups(Group_Test_Settings& s, Test_Reflection_List& list) {
  Group_Test_Report r;
  Report_Writer w{r};
  std::string sys_name;
  int first = 0, last = 0;
  if (!System_Range(s.system_letter, sys_name, first, last)) {
    r.ended = true;
    r.stop_text = "Crystallographic system was undefined!";
    return r;
  }
  // The table is shared by the whole program and is filled only when it is not there yet. It must
  // exist before accepted_settings reads from it.
  if (!ST::Spgr_Info.allocated()) ST::Set_Spgr_Info();
  auto& ref = list.ref;
  list_run_head(w, s, sys_name);
  const int n_good = detail::Mark_Good_Reflections(s, ref);
  list_reflections(w, s, ref);
  r.n_good = n_good;
  // Reached after the reflections are listed, so the file of a stopped run still shows which ones
  // were marked good.
  if (n_good < 5) {
    std::string note = s.powder ? "... diminish de value of DFW, now DFW= " + write_F(s.width_factor, 8, 4)
                                : std::string("Humm..., re-measure your crystal! ");
    r.ended = r.program_ends = true;
    r.stop_text = "Too few GOOD reflections! \r\n" + text::rtrim(note, " \r\t");
    return r;
  }
  // The threshold becomes absolute: a share of the strongest intensity.
  s.threshold = list.max_intensity * 0.01f * s.threshold;
  // From here on the threshold is an absolute intensity: 2 percent with a strongest reflection of
  // 2000 becomes 40. The settings of the caller now hold 40 too, so the percentage must be set
  // again before another run.
  const float thr = s.threshold;
  std::vector<Accepted_Setting> acc = accepted_settings(w, s, ref, first, last, thr);
  list_summary(w, n_good, list.max_intensity, thr, first, last, acc.size());
  std::vector<int> order;  // 0-based, report order
  if (s.powder && !acc.empty())
    order = powder_order(s, acc);
  else
    order = detail::Absences_Order(acc);
  list_accepted_table(w, s, acc, order, r);
  return r;
}

// Format 1 is free format, 2 is CIF, and any other value means fixed columns. Reading ends quietly
// at the first row that does not convert, and the rows before it are kept; too short a list is
// noticed later by the count of good reflections.
bool Read_Single_Crystal_List(std::istream& in, int list_format, Test_Reflection_List& list) {
  list.ref.clear();
  list.max_intensity = 0.0f;
  if (list_format == 2) return Read_CIF_Reflections(in, list);
  // The maximum starts from zero, so a list with only negative intensities leaves it at 0.
  auto keep = [&](const Test_Reflection& x) {
    list.ref.push_back(x);
    list.max_intensity = std::max(list.max_intensity, x.intensity);
  };
  if (list_format == 1) {
    Token_Stream ts(in);
    for (;;) {
      Test_Reflection x;
      // The five values are read as one chain, so a row cut off at the end of the file is dropped
      // whole.
      if (!ts.next_int(x.hkl[0]) || !ts.next_int(x.hkl[1]) || !ts.next_int(x.hkl[2]) || !ts.next_real(x.intensity) ||
          !ts.next_real(x.sigma))
        break;
      keep(x);
    }
    return true;
  }
  std::string line;
  while (std::getline(in, line)) {
    line = text::rtrim(line, " \r\t");
    // Short lines are filled up to the 28 columns of the layout, three fields of 4 and two of 8,
    // because substr throws when its start lies beyond the end. Longer lines keep their length and
    // the excess is ignored.
    line.resize(std::max<std::size_t>(line.size(), 28), ' ');
    Test_Reflection x;
    long long h = 0, k = 0, l = 0;
    double fi = 0, fs = 0;
    std::string_view v(line);
    if (!fortran_io::read_I(v.substr(0, 4), h) || !fortran_io::read_I(v.substr(4, 4), k) ||
        !fortran_io::read_I(v.substr(8, 4), l) || !fortran_io::read_F(v.substr(12, 8), 2, fi) ||
        !fortran_io::read_F(v.substr(20, 8), 2, fs))
      break;
    x.hkl = {static_cast<int>(h), static_cast<int>(k), static_cast<int>(l)};
    x.intensity = static_cast<float>(fi);
    x.sigma = static_cast<float>(fs);
    keep(x);
  }
  return true;
}

// The reflection loop read by its item names: the loop that names
// _refln_F_squared_sigma; values are tokens, so rows that span several lines
// read the same way.  A row h = k = l = 0 ends the list.
bool Read_CIF_Reflections(std::istream& in, Test_Reflection_List& list) {
  list.ref.clear();
  list.max_intensity = 0.0f;
  std::string line;
  std::vector<std::string> items;
  bool in_header = false;
  bool found = false;
  while (std::getline(in, line)) {
    std::string t = text::ltrim(text::rtrim(line, " \r\t"), " \t");
    // A new loop discards the names gathered so far, so items holds the columns of one loop only,
    // in file order. That order gives the position of each value in a row.
    if (t.rfind("loop_", 0) == 0) {
      items.clear();
      in_header = true;
      continue;
    }
    if (in_header && !t.empty() && t[0] == '_') {
      items.push_back(text::rtrim(t.substr(0, t.find_first_of(" \t")), " \r\t"));
      continue;
    }
    // The first line that is not an item name ends the header. When this is the wanted loop, line
    // already holds that first line, which is why the reading below starts with do and not with
    // another getline.
    if (in_header && !items.empty()) {
      in_header = false;
      if (std::find(items.begin(), items.end(), "_refln_F_squared_sigma") != items.end()) {
        found = true;
        break;
      }
    }
    in_header = false;
  }
  // A file without such a loop is not an error here; the list stays empty.
  if (!found) return true;
  auto col = [&](const char* name) {
    auto it = std::find(items.begin(), items.end(), name);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
  };
  const int ch = col("_refln_index_h"), ck = col("_refln_index_k"), cl = col("_refln_index_l");
  const int ci = col("_refln_F_squared_meas"), cs = col("_refln_F_squared_sigma");
  // The sigma column is not tested because the loop was chosen by it; a -1 in one of the others
  // would index outside the row.
  if (ch < 0 || ck < 0 || cl < 0 || ci < 0) return true;
  const std::size_t n_items = items.size();
  std::vector<std::string> vals;
  auto take_row = [&]() -> bool {  // false ends the list
    auto to_int = [](const std::string& t, int& v) {
      char* end = nullptr;
      long x = std::strtol(t.c_str(), &end, 10);
      if (end == t.c_str() || *end != '\0') return false;
      v = static_cast<int>(x);
      return true;
    };
    Test_Reflection x;
    // A value such as "?" or "12.3(4)" does not convert and ends the list at that row; the rows
    // before it stay.
    if (!to_int(vals[ch], x.hkl[0]) || !to_int(vals[ck], x.hkl[1]) || !to_int(vals[cl], x.hkl[2]) ||
        !Token_Stream::parse_real(vals[ci], x.intensity) || !Token_Stream::parse_real(vals[cs], x.sigma))
      return false;
    if (x.hkl[0] == 0 && x.hkl[1] == 0 && x.hkl[2] == 0) return false;
    list.ref.push_back(x);
    list.max_intensity = std::max(list.max_intensity, x.intensity);
    return true;
  };
  do {
    std::string t = text::ltrim(text::rtrim(line, " \r\t"), " \t");
    if (t.empty() || t[0] == '#') continue;
    // Another item name, loop or data block marks the end of this loop.
    if (t[0] == '_' || t.rfind("loop_", 0) == 0 || t.rfind("data_", 0) == 0) break;
    std::istringstream ss(t);
    std::string tok;
    while (ss >> tok) {
      vals.push_back(tok);
      // vals is carried over from line to line and emptied only when a row is complete, so with
      // five columns a row may be split as three values and two.
      if (vals.size() == n_items) {
        if (!take_row()) return true;
        vals.clear();
      }
    }
  } while (std::getline(in, line));
  return true;
}

// Reads a title line, a line with the number of reflections, then rows of eight values. Returns
// false with a message only when the count is unreadable or below five; a bad row merely ends the
// list.
bool Read_Powder_List(std::istream& in, const std::string& name, Group_Test_Settings& s, Test_Reflection_List& list,
                      std::string& message) {
  list.ref.clear();
  list.max_intensity = 0.0f;
  std::string line;
  if (std::getline(in, line)) s.title = text::rtrim(line, " \r\t").substr(0, std::min<std::size_t>(80, text::rtrim(line, " \r\t").size()));
  Token_Stream ts(in);
  int n = 0;
  if (!ts.next_int(n)) {
    message = "Error reading the number of reflections in file " + text::rtrim(name, " \r\t");
    return false;
  }
  // Whatever follows the count on its line is dropped, so that it is not taken for the first
  // index.
  ts.end_line();
  if (n < 5) {
    message = "The number of reflections read " + write_I(n, 2) + " is too low!";
    return false;
  }
  for (int i = 0; i < n; ++i) {
    Test_Reflection x;
    int unused = 0;
    if (!ts.next_int(x.hkl[0]) || !ts.next_int(x.hkl[1]) || !ts.next_int(x.hkl[2]) || !ts.next_int(unused) ||
        !ts.next_real(x.intensity) || !ts.next_real(x.sigma) || !ts.next_real(x.two_theta) || !ts.next_real(x.fwhm))
      break;
    list.max_intensity = std::max(list.max_intensity, x.intensity);
    // Stops at the first peak beyond the maximum angle plus its width margin, which relies on
    // increasing 2theta. With 60 degrees, a factor of 2 and a FWHM of 0.1, the limit is 60.2.
    // Peaks just past the maximum are kept, as they can overlap the last ones inside it.
    if (x.two_theta > s.maximum_angle + s.width_factor * x.fwhm) break;
    list.ref.push_back(x);
  }
  return true;
}

// Performs a complete run and returns true only when the test ended normally and the result file
// was written. Each failure is shown to the user before returning.
bool Run_Group_Test(Group_Test_Settings& s, Group_Test_Report* report) {
  using TELK_Messages::Error_Message;
  std::string refused = Check_Run_Settings(s);
  if (!refused.empty()) {
    Error_Message(refused);
    return false;
  }
  std::string name = text::rtrim(s.reflection_file, " \r\t");
  // A name without any dot gets the extension, so "data" becomes "data.hkl". It is stored back in
  // the settings because the run heading prints it from there.
  if (!s.cif_selected && name.find('.') == std::string::npos) {
    name += ".hkl";
    s.reflection_file = name;
  }
  if (!platform::file_exists(name)) {
    Error_Message("Sorry, not found the reflection file " + name);
    return false;
  }
  std::ifstream in(name);
  Test_Reflection_List list;
  if (s.powder) {
    std::string message;
    if (!Read_Powder_List(in, name, s, list, message)) {
      // The result file was created before the list was read: it stays empty.
      std::string err;
      platform::replace_file(text::rtrim(s.code, " \r\t") + ".spg", std::string(), &err);
      Error_Message(message);
      return false;
    }
  } else {
    Read_Single_Crystal_List(in, s.list_format, list);
  }
  in.close();
  // An empty list goes to the test, which stops for lack of good reflections.
  Group_Test_Report r = Test_Space_Groups(s, list);
  for (std::size_t i = 0; i < r.screen.size(); ++i)
    TELK_Messages::Write_Scroll_Text(r.screen[i], i == 0 ? std::optional<int>(1) : std::nullopt);
  std::string text;
  for (const auto& l : r.file) text += l + "\n";
  std::string err;
  const std::string spg = text::rtrim(s.code, " \r\t") + ".spg";
  // Written before the ended flag is looked at, so a run stopped for too few good reflections
  // still leaves its listing on disk. The report is handed over before the write error is handled,
  // so the caller has it in both cases.
  bool written = platform::replace_file(spg, text, &err);
  if (report) *report = r;
  if (!written) {
    Error_Message("Error writing the file " + spg + ": " + err);
    return false;
  }
  if (r.ended) {
    TELK_Messages::Stop_Message(r.stop_text);
    return false;
  }
  return true;
}

// Returns the value on the first line that starts with the item name, with enclosing quotes
// removed. Found is false for a missing value or one starting with "?", though the text is still
// returned, so callers must test the flag.
std::string Read_CIF_Item_Value(std::istream& in, const std::string& item, bool& found) {
  // The stream may have been read to its end by an earlier search; the failed state must be
  // cleared first, or seekg would do nothing.
  in.clear();
  in.seekg(0);
  found = false;
  const std::string name = text::rtrim(item, " \r\t");
  std::string line;
  while (std::getline(in, line)) {
    line = text::ltrim(text::rtrim(line, " \r\t"), " \t");
    if (line.rfind(name, 0) != 0) continue;
    std::size_t e = line.find_first_of(" \t");
    std::string v = e == std::string::npos ? std::string() : text::ltrim(line.substr(e), " \t");
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') v = v.substr(1, v.size() - 2);
    found = !v.empty() && v[0] != '?';
    return v;
  }
  return {};
}

// Knows two keys, "symmetry" and "wave" in either case; other keys give an empty string, as does a
// value that is not there. The text is returned unconverted.
std::string Get_CIF_Info_Value(std::istream& in, const std::string& key) {
  const std::string k = TELK_String_Utilities::L_Case(key);
  bool found = false;
  if (k == "symmetry") {
    std::string v = Read_CIF_Item_Value(in, "_symmetry_cell_setting", found);
    return found ? v : std::string();
  }
  if (k != "wave") return {};
  std::string v = Read_CIF_Item_Value(in, "_diffrn_radiation_wavelength", found);
  if (found) {
    // Only the first word is kept, so that text after the number does not spoil its conversion.
    std::size_t e = v.find_first_of(" \t");
    return e == std::string::npos ? v : v.substr(0, e);
  }
  // No value on the item line: it may head a loop with its identifier.
  in.clear();
  in.seekg(0);
  std::string line;
  while (std::getline(in, line))
    if (text::ltrim(line, " \t").rfind("_diffrn_radiation_wavelength", 0) == 0) break;
  // If the item was not met, the last read has failed and the stream tests false here.
  if (!in) return {};
  if (!std::getline(in, line)) return {};
  line = TELK_String_Utilities::L_Case(text::ltrim(text::rtrim(line, " \r\t"), " \t"));
  // Accepts only the loop form in which the identifier name follows directly on the wavelength
  // name. The next line is then the first data row, and its first word is the wavelength.
  if (line.rfind("_diffrn_radiation_wavelength_id", 0) != 0 || !std::getline(in, line)) return {};
  std::istringstream ss(line);
  std::string first;
  ss >> first;
  return first;
}

namespace {
// Gives the entry of a system, 1 to 6, in the same order as kSystems, from the start of its name;
// "Rho" stands in the trigonal place. Zero means no match, for example a triclinic group.
int system_entry_of(const std::string& crystal_sys) {
  static const char* names[] = {"Mon", "Ort", "Tet", "Rho", "Hex", "Cub"};
  for (int i = 0; i < 6; ++i)
    if (crystal_sys.rfind(names[i], 0) == 0) return i + 1;
  return 0;
}
}  // namespace

// Collects what a data file says about itself, to propose settings. Each has_ flag tells whether
// its field was filled, and system_entry 0 means unknown. The findings gathered so far are
// returned as soon as a line or mark is missing.
Reflection_File_Findings Inspect_Reflection_File(const std::string& name, bool cif, float current_wavelength) {
  Reflection_File_Findings f;
  std::ifstream in(name);
  if (!in) return f;
  if (!cif) {
    std::string line;
    if (!std::getline(in, line)) return f;
    f.kind = line.find("Pattern") != std::string::npos ? File_Kind::Powder : File_Kind::Single_Crystal;
    std::size_t p = line.find("Lambda:");
    if (p != std::string::npos) {
      // From here on line holds only what follows the wavelength mark, so a cell on this line is
      // found only when it comes after it.
      line = line.substr(p + 7);
      std::istringstream ss(line);
      std::string tok;
      float v = 0;
      if (ss >> tok && Token_Stream::parse_real(tok, v)) {
        f.has_wavelength = true;
        f.wavelength = v;
        f.wavelength_format = "(f12.4)";
      }
    }
    p = line.find("CELL:");
    if (p != std::string::npos) {
      f.has_cell = true;
      f.cell_text = text::ltrim(text::rtrim(line.substr(p + 5), " \r\t"), " \t");
    }
    if (!std::getline(in, line)) return f;
    p = line.find("SPGr:");
    if (p == std::string::npos) return f;
    std::string rest = text::ltrim(line.substr(p + 5), " \t");
    // The symbol stands between the two marks: "SPGr: P 21/c <-" gives "P 21/c". Without the arrow
    // its end is unknown and nothing is taken.
    std::size_t m = rest.find("<-");
    if (m == std::string::npos) return f;
    std::string symbol = text::rtrim(rest.substr(0, m), " \r\t").substr(0, 40);
    if (symbol.empty()) return f;
    ST::Set_Spgr_Info();
    CS::Space_Group_Type sg;
    CS::Set_SpaceGroup(symbol, sg);
    f.system_entry = system_entry_of(sg.Crystal_Sys);
    return f;
  }
  f.kind = File_Kind::CIF;
  in.close();
  CM::Cell_Type cell;
  CS::Space_Group_Type sg;
  TELK_Atoms::Atom_List_Type atoms;
  const std::string mode = "CIF";
  TELK_Structure_Files::Read_Xtal_Structure(name, cell, sg, atoms, &mode);
  f.has_cell = true;
  for (int i = 0; i < 3; ++i) f.cell_text += "  " + write_F(cell.Cell_Len[i], 15, 5);
  for (int i = 0; i < 3; ++i) f.cell_text += "  " + write_F(cell.Cell_Ang[i], 8, 4);
  std::ifstream cin(name);
  f.system_entry = system_entry_of(sg.Crystal_Sys);
  // The system of the group read from the structure comes first; the written cell setting is
  // consulted only when that gave none.
  if (f.system_entry == 0) {
    std::string v = Get_CIF_Info_Value(cin, "symmetry");
    static const std::pair<const char*, int> words[] = {
        {"monoclinic", 1}, {"orthorhombic", 2}, {"tetragonal", 3}, {"rhomboedric", 4}, {"trigonalh", 4},
        {"trigonal", 4},   {"rhombohedral", 4}, {"hexagonal", 5},  {"cubic", 6}};
    for (const auto& [w, e] : words)
      if (v == w) f.system_entry = e;
  }
  f.has_wavelength = true;
  // The current wavelength is the fallback: it is replaced only when the file holds a number that
  // converts, so has_wavelength is set for a CIF in either case.
  f.wavelength = current_wavelength;
  f.wavelength_format = "(f12.5)";
  std::string w = Get_CIF_Info_Value(cin, "wave");
  float v = 0;
  if (!w.empty() && Token_Stream::parse_real(w, v)) f.wavelength = v;
  return f;
}

// Reads the keyword file into the settings; a keyword that does not appear leaves its setting as
// the caller had it. An unreadable value is reported and reading goes on, while error_flag is set
// for a file that cannot be used or a missing or illegal crystal system.
void Read_Group_Test_Input(Group_Test_Settings& s) {
  using TELK_Messages::Error_Message;
  using TELK_Messages::Stop_Message;
  const std::string fname = text::rtrim(s.input_file, " \r\t");
  std::ifstream in(fname);
  if (!platform::file_exists(fname) || !in) {
    Error_Message("Error opening the file: " + fname);
    s.error_flag = 1;
    return;
  }
  if (const std::string fault = platform::text_file_fault(fname); !fault.empty()) {
    Error_Message("The file " + fname + " " + fault);
    s.error_flag = 1;
    return;
  }
  std::string line;
  int lineno = 0, keyword_lines = 0;
  auto reals = [&](const std::string& key, std::size_t from, float* out, int n) {
    std::string rest = line.size() > from ? line.substr(from) : std::string();
    std::istringstream ss(rest);
    Token_Stream ts(ss);
    // The values go to a temporary first and are copied only when all n were read, so a faulty
    // line changes nothing.
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      if (!ts.next_real(v[static_cast<std::size_t>(i)])) {
        Error_Message("Error reading the value of " + key + " in file " + fname + ", line " +
                      std::to_string(lineno) + ": " + text::rtrim(line, " \r\t"));
        return;
      }
    std::copy(v.begin(), v.end(), out);
  };
  auto text_from = [&](std::size_t from) {
    return line.size() > from ? text::ltrim(text::rtrim(line.substr(from), " \r\t"), " \t") : std::string();
  };
  while (std::getline(in, line)) {
    ++lineno;
    line = text::rtrim(line, " \r\t");
    if (line.size() > 132) line.resize(132);
    // Only the first four characters count, in either case, so "Title" and "TITL" are the same
    // keyword. The min covers lines shorter than four.
    std::string key = TELK_String_Utilities::U_Case(line.substr(0, std::min<std::size_t>(4, line.size())));
    static const char* const keys[] = {"TITL", "FILE", "SYST", "CENT", "THRE", "NSIG", "HKL_",
                                       "LAMB", "WAVE", "CELL", "POWD", "ANGM", "DFWH"};
    if (std::find(std::begin(keys), std::end(keys), key) != std::end(keys)) ++keyword_lines;
    if (key == "TITL") {
      s.title = text_from(5).substr(0, 80);
    } else if (key == "FILE") {
      s.reflection_file = text_from(5);
    } else if (key == "SYST") {
      std::string v = text_from(4);
      s.system_letter = v.empty() ? ' ' : v[0];
    } else if (key == "CENT") {
      std::string v = text_from(4);
      s.centred_answer = v.empty() ? ' ' : v[0];
    } else if (key == "THRE") {
      reals(key, 4, &s.threshold, 1);
    } else if (key == "NSIG") {
      reals(key, 4, &s.sigma_factor, 1);
    } else if (key == "HKL_") {
      std::istringstream ss(line.size() > 5 ? line.substr(5) : std::string());
      Token_Stream ts(ss);
      int v = 0;
      if (ts.next_int(v))
        s.list_format = v;
      else
        Error_Message("Error reading the value of HKL_ in file " + fname + ", line " + std::to_string(lineno) + ": " +
                      line);
    } else if (key == "LAMB" || key == "WAVE") {
      reals(key, 4, &s.wavelength, 1);
    } else if (key == "CELL") {
      // Starts from the present cell, because the six values are copied back even when the line
      // could not be read; the cell then stays as it was.
      float c[6] = {s.cell_lengths[0], s.cell_lengths[1], s.cell_lengths[2],
                    s.cell_angles[0],  s.cell_angles[1],  s.cell_angles[2]};
      reals(key, 4, c, 6);
      s.cell_lengths = {c[0], c[1], c[2]};
      s.cell_angles = {c[3], c[4], c[5]};
    } else if (key == "POWD") {
      s.powder = true;
    } else if (key == "ANGM") {
      reals(key, 4, &s.maximum_angle, 1);
    } else if (key == "DFWH") {
      reals(key, 4, &s.width_factor, 1);
    }
  }
  // A text of another kind would pass for an input with every default.
  if (keyword_lines == 0) {
    Error_Message("The file " + fname + " holds no line of a sorvinel input file (TITL, FILE, SYST, CENT, THRE, "
                  "NSIG, HKL_, LAMB, CELL, POWD, ANGM or DFWH)");
    s.error_flag = 1;
    return;
  }
  if (s.system_letter == ' ') {
    Stop_Message("Crystallographic system was undefined!");
    s.error_flag = 1;
    return;
  }
  // Converted before the check, since both the check and the table of systems know only upper-case
  // letters.
  s.system_letter = static_cast<char>(std::toupper(static_cast<unsigned char>(s.system_letter)));
  if (std::string("MOTRHC").find(s.system_letter) == std::string::npos) {
    Stop_Message(std::string("Illegal crystal system: ") + s.system_letter);
    s.error_flag = 1;
    return;
  }
  // A blank answer counts as yes, and so does anything else except N; the stored letter is
  // normalised because the run heading prints it.
  char c = s.centred_answer == ' ' ? 'Y' : static_cast<char>(std::toupper(static_cast<unsigned char>(s.centred_answer)));
  if (c == 'N') {
    s.test_centred = false;
  } else {
    c = 'Y';
  }
  s.centred_answer = c;
  // Only the file name is kept, so "data/run1.hkl" becomes "run1.hkl" and is later looked for in
  // the working directory. Both kinds of separator are recognised on every platform.
  std::size_t sep = s.reflection_file.find_last_of("/\\");
  if (sep != std::string::npos) s.reflection_file = s.reflection_file.substr(sep + 1);
}

}  // namespace TELK_Sorvinel
