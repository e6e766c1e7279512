// The data-format dialogs (pattern, raw and profile families), the kind of
// GSAS data, the INSTRM=11 normalisation, the sections and counters of
// multi-counter data.
#include <algorithm>

#include "lib/maths/strings/text_helpers.h"
#include "plot-classic/engine/guides.h"
#include "plot-classic/dialogs/box_tools.h"

namespace cardomex {

using namespace box;

// The tables are built at the first call and live until the program ends, so the returned
// reference can be kept. A family outside 0-2 is clamped to the nearest one: 5 gives the profile
// table. Row order is the button order in the dialog, while the number of a row (1-16, 51-58,
// 100-106) is what the run object stores.
const std::vector<std::pair<int, File_Filter>>& format_table(int family) {
  static const std::vector<std::pair<int, File_Filter>> tables[3] = {
      {{1, {" 1. X,Y data + INSTRM=10", "*.XY;*.DAT;*.BGR;*.EPF;*.XYN"}},
       {2, {" 2. INSTRM=0: Free F.(Ti,step,Tf)", "*.DAT;*.SUB;*.SIM;*.BAC"}},
       {3, {" 3. INSTRM=1: Old K2R ", "*.DAT"}},
       {4, {" 4. INSTRM=3: K2S (NVQ)", "*.DAT;*.K2S"}},
       {5, {" 5. INSTRM=4: Brookhaven(Synchr.)", "*.DAT"}},
       {6, {" 6. INSTRM=5: V8.3", "*.DAT"}},
       {7, {" 7. INSTRM=6: K5S/7M5/V8.5", "*.DAT"}},
       {8, {" 8. INSTRM=8: HRPT/DMC (PSI)", "*.DAT"}},
       {9, {" 9. INSTRM=9: RX (BAXS/Socabim)", "*.UXD;*.DQL"}},
       {10, {"10. INSTRM=11: Variable Time step", "*.DAT"}},
       {11, {"11. GSAS data", "*.DAT;*.GSS;*.GSA"}},
       {12, {"12. CPI (Xrays)", "*.CPI"}},
       {13, {"13. PANalytical / Philips formats", "*.UDF;*.XRDML;*.JCP;*.CSV"}},
       {14, {"14. INSTRM=14: ISIS norm. data", "*.DAT"}},
       {15, {"15. Rigaku RINT", "*.TXT"}},
       {16, {"16. NOLVEXA (.spc)", "*.SPC"}}},
      {{51, {"51. ESRF multi analysers", "*.DAT"}},
       {52, {"52. 7M5 multi counters (TSR)", "*.7M5"}},
       {53, {"53. SOLVIK V85(TSR)", "*.MPD"}},
       {54, {"54. V83/V96 (TSR)", "*.00"}},
       {55, {"55. 4X8 (TSR)", "*.*"}},
       {56, {"56. UXD multiscans (Socabim)", "*.UXD"}},
       {57, {"57. 8X6 single/multiple scans ", "*.*"}},
       {58, {"58. XRDML multiscans (Panalytical)", "*.XRDML"}}},
      {{100, {"100: Cardomex/MORDAX XRF file", "*.XRF"}},
       {101, {"101: Zandrovi PRF file", "*.PRF"}},
       {102, {"102: Jana2000/Jana2006 PRF file", "*.PRF"}},
       {103, {"103: Rietan2000 PAT file", "*.PAT"}},
       {104, {"104: Debvin GRA file", "*.GRA"}},
       {105, {"105: powder CIF file", "*.CIF"}},
       {106, {"106: XND profile file", "*.PLG"}}}};
  return tables[std::clamp(family, 0, 2)];
}

namespace {

// What differs between the three format dialogs. The preselected format is a pointer to member, so
// one routine reads and writes the right setting for each family; a null help_start means that no
// guide passage is opened.
struct Family {
  const char* title;
  const char* heading;
  int Cardomex::*preselected;  // kept in the settings file
  const char* help_start;
};

// Indexed by family, in the same order as the tables of format_table.
const Family families[3] = {
    {"      Format of the data file      ", "Format of data file:", &Cardomex::default_format_pattern,
     "the data files format:"},
    {"      Format of the raw data file      ", "Format of raw data file:", &Cardomex::default_format_raw,
     "the raw data files format:"},
    {"      Format of Rietveld data file      ", "Format of Rietveld/profile data file:",
     &Cardomex::default_format_rietveld, nullptr}};

// The label of a format: the pattern formats take the types of the
// settings file's "[DATA FILES EXTENSIONS]".
std::string label_of(const Cardomex& c, int family, int number, const File_Filter& entry) {
  // The range test comes before the lookup because the settings rows are reached by number - 1. In
  // a row, element 1 is the label and element 0 the extension filter; a blank label falls back to
  // the table's description.
  if (family != 0 || number < 1 || number > 16) return entry.description;
  const std::string& type = c.cardomex_data_file[static_cast<std::size_t>(number - 1)][1];
  return trim(type).empty() ? entry.description : type;
}

// One radio button per format of the family; items: heading, frame, the
// buttons, OK, Cancel.  Built at the first opening, kept afterwards.
int format_dialog(Cardomex& c, int family, File_Filter& filter) {
  // Returns the chosen number, or 0 when the dialog is not accepted or no button is on; in both
  // cases the filter and the preselected format stay as they were.
  const Family& f = families[family];
  const auto& table = format_table(family);
  // A reference into the run object, not a copy: the ticks left here are what the next opening
  // shows. Labels and preselection are worked out only while the array is empty.
  rwkit::DialogItems& d = c.dlg.format_items[family];
  if (f.help_start && c.help_windows_on) cardomex_ins_text(c, f.help_start, "1.2  open ", static_cast<int>(std::string(f.help_start).size()), 10);
  if (d.empty()) {
    Builder b(d);
    b.line(f.heading, true);
    b.group("");
    // A stored number that is not in the table leaves every button off.
    for (const auto& [n, e] : table) b.choice(rwkit::RADIO_BUTTON, ::text::rtrim(label_of(c, family, n, e)), n == c.*f.preselected);
    b.ok_cancel();
  }
  // Zeroed before the dialog is shown, so a caller that gets no return value can tell a refusal
  // (0) from an accepted format.
  c.dlg.numero_format = 0;
  const int shown = show(c, d, f.title);
  if (f.help_start) close_program_guide();  // the passage goes with its dialog
  if (shown != 1) return 0;
  // Heading and frame are items 1 and 2, so the buttons start at item 3; the 16 pattern formats
  // take items 3 to 18. The result counts buttons from 1: the third button of the raw family is
  // table row 2, format 53.
  const int k = radio_on(d, 3, 2 + static_cast<int>(table.size()));
  if (k == 0) return 0;
  const auto& [number, entry] = table[static_cast<std::size_t>(k - 1)];
  c.*f.preselected = number;
  c.dlg.numero_format = number;
  filter = entry;
  // The whole entry is copied first, then the settings may override its label and, for pattern
  // formats, its extensions.
  filter.description = label_of(c, family, number, entry);
  // the settings file may give the pattern formats other filters
  if (family == 0 && !trim(c.cardomex_data_file[static_cast<std::size_t>(number - 1)][0]).empty())
    filter.pattern = trim(c.cardomex_data_file[static_cast<std::size_t>(number - 1)][0]);
  return number;
}

}  // namespace

File_Filter pattern_format_filter(const Cardomex& c, int number) {
  const auto& table = format_table(0);
  const auto e = std::find_if(table.begin(), table.end(), [&](const auto& t) { return t.first == number; });
  // Leaving here for an unknown number also keeps the lookup below, by number - 1, within the
  // sixteen pattern formats.
  if (e == table.end()) return {"All files", "*"};
  File_Filter f = e->second;
  f.description = trim(f.description);
  if (!trim(c.cardomex_data_file[static_cast<std::size_t>(number - 1)][0]).empty())
    f.pattern = trim(c.cardomex_data_file[static_cast<std::size_t>(number - 1)][0]);
  return f;
}

// The returned number is dropped here; it remains readable in c.dlg.numero_format.
void dialog_box_format(Cardomex& c, File_Filter& filter) { format_dialog(c, 0, filter); }
void dialog_box_format_raw_data(Cardomex& c, File_Filter& filter) { format_dialog(c, 1, filter); }

void select_rietveld_format(Cardomex& c, File_Filter& filter) {
  c.dlg.dialog_accepted = false;
  const int n = format_dialog(c, 2, filter);
  // A refusal returns 0, so this test also protects the index below: formats 100 to 106 become
  // flags 0 to 6, for example 103 sets rietveld_kind[3].
  if (n < 100) return;
  c.dlg.dialog_accepted = true;
  c.dlg.rietveld_kind[n - 100] = 1;
}

void dialog_box_2theta_tof(Cardomex& c) {
  rwkit::DialogItems& d = c.dlg.gsas_items;
  if (d.empty()) {
    Builder b(d);
    b.choice(rwkit::RADIO_BUTTON, "Constant Wavelength data", true);
    b.choice(rwkit::RADIO_BUTTON, "Time of flight data", false);
    b.ok_cancel(false);
  }
  if (show(c, d, "      Type of GSAS data       ") != 1) return;
  const bool tof = ticked(d, 2);
  // With at most one pattern the answer sets the kind of x axis; with more, it has to agree with
  // the kind already in force.
  const bool first = c.nb_patterns <= 1;
  if (first || c.x_is_tof == tof) {
    c.x_is_tof = tof;
    // The two flags are set together as opposites.
    c.x_is_2theta = !tof;
    return;
  }
  const std::string text = tof ? "! Time of flight data cannot be mixed with constant wavelength data !"
                               : "! Constant wavelength data can not be midex with time of flight data !";
  // the log words the constant-wavelength refusal as the box does not
  message_logged_as(c, text, "Cardomex message: ",
                    tof ? " => ! Time of flight data cannot be mixed with constant wavelength data !"
                        : " => ! Constant wavelength data cannot be mixed with time of flight data !");
  // Reached only on a mismatch, such as time of flight chosen while several constant-wavelength
  // patterns are present. The axis flags are unchanged and the caller sees the read as refused.
  c.dlg.lecture_ok = false;
}

void instrm11_data_type(Cardomex& c, int& normalised) {
  // A local array, so each opening starts again with "normalised data" on.
  rwkit::DialogItems d;
  Builder b(d);
  b.choice(rwkit::RADIO_BUTTON, "normalised data", true);
  b.choice(rwkit::RADIO_BUTTON, "raw un-normalised data", false);
  b.ok_cancel();
  c.dlg.dialog_accepted = false;
  if (show(c, d, "INSTRM = 11 data file:") != 1) return;
  c.dlg.dialog_accepted = true;
  // Written only after OK: 1 for normalised, 0 for raw. Otherwise the caller's value stands.
  normalised = ticked(d, 1) ? 1 : 0;
}

void dialog_box_select_sections(Cardomex& c) {
  rwkit::DialogItems& d = c.dlg.sections_items;
  if (d.empty()) {
    Builder b(d);
    for (int i = 1; i <= 7; ++i)
      b.choice(rwkit::CHECK_BOX, "section " + fortran_io::write_I(i, 2), c.dlg.trace_section[i - 1] != 0);
    b.ok_cancel();
  }
  Dialog_State& s = c.dlg;
  if (show(c, d, "- Select sections to plot - ") == 1) {
    int count = 0;
    for (int i = 1; i <= 7; ++i) {
      const bool on = ticked(d, i);
      s.trace_section[i - 1] = on ? 1 : 0;
      count += on ? 1 : 0;
      // Each section owns ten consecutive patterns: section 3 covers 21 to 30, and with 25
      // patterns loaded the loop stops at 25.
      for (int p = (i - 1) * 10 + 1; p <= i * 10 && p <= static_cast<int>(c.pat.size()); ++p) c.pat[p - 1].trace_pattern = on;
    }
    // With nothing ticked the earlier count is kept, although the flags and the patterns are now
    // off.
    if (count) s.nb_sections = count;
  }
  // The title is rebuilt after Cancel too, from the state already stored.
  if (s.nb_sections == 1) {
    for (int i = 1; i <= 7; ++i)
      if (s.trace_section[i - 1]) {
        // Also tells dialog_box_select_detecteurs which ten counters to offer.
        s.section_number = i;
        break;
      }
    c.title = "Section no: " + fortran_io::write_I(s.section_number, 2);
    c.write_file_names = true;
  } else if (s.nb_sections == 7) {
    c.title.clear();
  } else {
    // no section flagged: the list built at an earlier opening
    std::string list;
    // Sections 1, 3 and 4 give "1,3,4".
    for (int i = 1; i <= 7; ++i)
      if (s.trace_section[i - 1]) list += (list.empty() ? "" : ",") + std::to_string(i);
    if (list.size() > 32) list.resize(32);
    if (!list.empty()) s.sections_list = list;
    c.title = "Sections no: " + s.sections_list;
  }
}

void dialog_box_select_detecteurs(Cardomex& c) {
  rwkit::DialogItems& d = c.dlg.detectors_items;
  // Offset of the section's first counter: section 3 gives 20, hence counters 21 to 30. A section
  // number still at 0 counts as section 1.
  const int base = (std::max(c.dlg.section_number, 1) - 1) * 10;
  if (d.empty()) {
    Builder b(d);
    for (int k = 1; k <= 10; ++k) {
      // The size test comes first, so a counter without a loaded pattern is simply shown unticked.
      const bool on = base + k <= static_cast<int>(c.pat.size()) && c.pat[base + k - 1].trace_pattern;
      b.choice(rwkit::CHECK_BOX, "counter " + fortran_io::write_I(base + k, 2), on);
    }
    b.ok_cancel();
  }
  // Reset before the dialog opens: Cancel leaves the count at 0 while the patterns keep their
  // trace flags.
  c.nb_selected_patterns = 0;
  if (show(c, d, "- Select detectors to plot - ") != 1) return;
  for (int k = 1; k <= 10; ++k) {
    if (base + k > static_cast<int>(c.pat.size())) break;
    const bool on = ticked(d, k);
    c.pat[base + k - 1].trace_pattern = on;
    c.nb_selected_patterns += on ? 1 : 0;
  }
}

}  // namespace cardomex
