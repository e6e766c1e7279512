// The input files of marbix06, McMaille, habrinel and qorvex from the
// current peak list, their dialogs and the menu commands that save them.
#include "plot-classic/engine/guides.h"
#include "plot-classic/programs/indexing.h"
#include "plot-classic/programs/indexing_sources.h"

#include <algorithm>
#include <ctime>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/programs/programs.h"
#include "plot-classic/writers/plot_shared.h"

namespace cardomex {

namespace {

namespace fio = fortran_io;
using namespace rwkit;

const char* const Msg = "Cardomex message:";

// Adds the line to the log file while the log window is on; otherwise the text is dropped.
void log_line(Cardomex& c, const std::string& text) {
  if (c.log_window_on) write_log_file(c, text);
}

// The length counts bytes, not characters: an Å typed in UTF-8 uses two of them. A text shorter
// than the limit comes back whole.
std::string cut(const std::string& s, std::size_t n) { return s.substr(0, std::min(n, s.size())); }

std::string number(double v) { return transf_variable_text_formate(v); }

// The first free-format item of a box: a blank or a comma ends it.
std::string first_item(const std::string& text) {
  // A box holding nothing gives an empty list, so the size is tested before the first item is
  // taken. By this rule "90,5" gives "90".
  const auto f = free_items(text);
  return f.empty() ? std::string() : f[0];
}
// Box numbers start from 1, as the dialogs number their items, hence the i - 1 here and in the
// next two helpers. False means the first item could not be read as a number, and the caller
// decides whether to stop or to put a default.
bool box_real(const DialogItems& d, int i, float& v) {
  return read_real(first_item(d[static_cast<std::size_t>(i - 1)].text), v);
}
bool box_int(const DialogItems& d, int i, int& v) {
  return read_int(first_item(d[static_cast<std::size_t>(i - 1)].text), v);
}
// True for a ticked check box or a chosen radio button, both of which hold state 1.
bool on(const DialogItems& d, int i) { return d[static_cast<std::size_t>(i - 1)].options.state == 1; }

// "dd-mm-yyyy  at hh:mm:ss" of the local clock.
std::string clock_text() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char b[40];
  std::snprintf(b, sizeof b, "%02d-%02d-%04d  at %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return b;
}

// The current pattern (from 1): the one selected, else the first.
Pattern& current(Cardomex& c) {
  // An empty pattern is created when there is none, so the reference returned has something to
  // refer to. It points into c.pat and is lost if that vector is resized while a caller still
  // holds it.
  if (c.pat.empty()) c.pat.resize(1);
  // Brings an out-of-range selection back into the list: with three patterns, 0 gives the first
  // and 7 the third.
  const int k = std::clamp(c.selected_pattern, 1, static_cast<int>(c.pat.size()));
  return c.pat[static_cast<std::size_t>(k - 1)];
}

std::string short_name_of(const Pattern& p) { return data_file_name(p); }

// The data file's name up to its first dot, then the ending.
std::string named_after(const Pattern& p, const std::string& ending) {
  // With the ending ".dic", a name such as "scan.a.dat" gives "scan.dic": what stands between the
  // first dot and the end is lost, so "scan.a.dat" and "scan.b.dat" share one output file.
  return platform::path_before_first_dot(short_name_of(p)) + ending;
}

// The wavelength of the displayed data: the pattern plotted alone, else the
// first plotted in the drawing order; kept when none; 1 when unknown.
float displayed_wavelength(const Cardomex& c, float kept) {
  const int n = static_cast<int>(c.pat.size());
  // Zero stands for no pattern found. It fails the range test below, and the caller's kept value
  // is then used.
  int k = 0;
  if (c.nb_selected_patterns == 1) {
    k = c.selected_pattern;
  } else {
    for (int p : drawing_order(c))
      if (c.pat[static_cast<std::size_t>(p - 1)].trace_pattern) {
        k = p;
        break;
      }
  }
  // The range test also covers a selected number that no longer fits the list. The lower limit
  // applies to the kept value too, so a stored 0 comes back as 1.
  const float w = k >= 1 && k <= n ? c.pat[static_cast<std::size_t>(k - 1)].longueur_d_onde : kept;
  return w < 0.001f ? 1.0f : w;
}

// Asks two separate questions once an input file exists: refusing to edit still leads to the
// question about running. In run, the first entry is the program and the second, when there is
// one, the file it is given.
void offer_edit_and_run(Cardomex& c, const std::string& file, const std::string& edit_question,
                        const std::string& run_question, int row, const std::vector<std::string>& run) {
  const int yes_no = add_bit_2(MB_YESNO, MB_ICONQUESTION);
  if (message(c, edit_question, "", yes_no) == IDYES) edition_fichier(c, file);
  if (message(c, run_question, "", yes_no) != IDYES) return;
  // A fixed entry of the settings' programs starts by its kind; a program
  // of no entry is started alone and the REDO button stays as it is.
  if (row > 0)
    execute(c, row, run[0], run.size() > 1 ? run[1] : std::string());
  else
    start_suite_program(c, run, {}, false);
}

}  // namespace

// ---- marbix06

Marbix_Parameters& marbix_parameters() {
  // One set of parameters for the whole session, made at the first call. The dialog writes into it
  // and write_marbix_file reads from it, so values typed once are offered again at the next
  // opening.
  static Marbix_Parameters m;
  return m;
}

// Builds the whole input file as text from its arguments alone, without touching the disk or the
// shared state. The number lines carry their names after a "!" at the end of the line; the order
// of the values must stay that of the names.
std::string marbix_text(const Marbix_Parameters& m, const std::string& short_name, int instrument, int doublet,
                        float wave, const std::string& date, const Peak_List& peaks) {
  std::string o = "# Input file for WMARBIX06 (created by Cardomex)\n# created by Cardomex: " + date + "\n";
  o += "! DATA FILE: " + text::rtrim(short_name) + "\n! INSTRM:" + fio::write_I(instrument, 3) + "\n";
  struct Pair {
    float a1, a2;
    const char* ratio;
  };
  // The first pair repeats the given wavelength, for a single line; the other four are fixed
  // doublets that ignore it. The position in the table is the doublet number less one, so
  // reordering the rows changes what a number selects.
  const Pair pairs[] = {{wave, wave, "  1.0"},
                        {1.540598f, 1.544390f, "   0.5"},
                        {0.709260f, 0.713540f, "   0.5"},
                        {1.788920f, 1.792850f, "   0.5"},
                        {1.936080f, 1.940020f, "   0.5"}};
  // A doublet number outside 1 to 5 leaves the WAVE comment line out and keeps the index inside
  // the table.
  if (doublet >= 1 && doublet <= 5) {
    const Pair& w = pairs[doublet - 1];
    o += "! WAVE:  " + fio::write_F(w.a1, 8, 5) + " " + fio::write_F(w.a2, 8, 5) + w.ratio + "\n";
  }
  // A blank title is replaced by a fixed text, so the title line still has words on it.
  const std::string title = text::rtrim(m.title).empty() ? " MARBIX input parameters:" : text::rtrim(m.title);
  o += " " + title + "\n";
  // Each value takes a blank and three columns: N = 20 is written as two blanks and "20". The
  // blank keeps neighbours apart even when a value fills its three columns.
  for (int v : {m.N, m.ITYPE, m.JC, m.JT, m.JH, m.JO, m.JM, m.JTR})
    o += " " + fio::write_I(v, 3);
  o += std::string(22, ' ') + "! N,ITYPE,JC,JT,JH,JO,JM,JTR \n";
  // Five columns with one decimal hold up to 999.9, and the volumes' eight columns up to 999999.9.
  // A wider range needs a wider format here.
  for (float v : {m.AMAX, m.BMAX, m.CMAX}) o += " " + fio::write_F(v, 5, 1);
  for (float v : {m.VOLMIN, m.VOLMAX}) o += " " + fio::write_F(v, 8, 1);
  for (float v : {m.BEMIN, m.BEMAX}) o += " " + fio::write_F(v, 5, 1);
  o += std::string(6, ' ') + "! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX\n";
  o += " " + fio::write_F(m.WAVE, 8, 5);
  for (float v : {m.POIMOL, m.DENS, m.DELDEN}) o += " " + fio::write_F(v, 8, 3);
  o += std::string(18, ' ') + "! WAVE,POIMOL,DENS,DELDEN\n";
  // The last value of this line is the number of columns in the peak list less the position
  // itself: 0 for positions alone, 1 with intensities, 2 when backgrounds are there as well. It
  // has to agree with what peak_lines writes below.
  for (float v : {m.EPS, m.FOM}) o += " " + fio::write_F(v, 8, 3);
  // ISUP: the values that follow each position.
  for (int v : {m.N_IMP, m.ZERO_search, m.ZERO_refinement, m.MX06_option, peaks.columns() - 1})
    o += " " + fio::write_I(v, 3);
  o += std::string(16, ' ') + "! EPS, FOM, N_IMP, ZERO_search, ZERO_refinement, MX06_option, ISUP\n";
  // the file is in the Latin-1 code page
  return text::latin1_from_utf8(o + peak_lines(peaks));
}

// Writes the file from the stored parameters and the peak list as it is now, not from a list
// handed over by the dialog. The dialog must therefore have stored all its values before calling.
bool write_marbix_file(Cardomex& c) {
  const Marbix_Parameters& m = marbix_parameters();
  const Pattern& p = current(c);
  const std::string file = named_after(p, ".dic");
  if (!write_checked(c, file, marbix_text(m, short_name_of(p), p.ZDVR_format, c.dlg.peak_detection_mode, m.WAVE, clock_text(),
                                        current_peak_list(c))))
    return false;
  // The name is remembered only after a successful write, so a failure leaves the earlier one in
  // place. The dialog takes it from here for its edit and run questions.
  input_files().marbix_file = file;
  message(c, file + " file has been created", Msg);
  return true;
}

void dialog_box_marbix06(Cardomex& c) {
  static bool first = true;
  Marbix_Parameters& m = marbix_parameters();
  // The first opening starts from the defaults, with an absolute error of 0.03 when the axis is in
  // 2theta and 0 otherwise. Later openings keep what was typed, even if the axis has changed
  // since.
  if (first) {
    m = Marbix_Parameters{};
    m.EPS = c.x_is_2theta ? 0.03f : 0.0f;
    first = false;
  }
  if (c.help_windows_on) wmarbix_ins_affichage(c);
  Pattern& p = current(c);
  // A missing wavelength is filled in on the pattern itself, before the box opens, so the value
  // stays there even when the dialog is cancelled.
  if (p.longueur_d_onde < 0.01f) p.longueur_d_onde = 1.540598f;
  const Peak_List peaks = current_peak_list(c);
  const int peaks_count = static_cast<int>(peaks.size());
  const DialogFont heading = box::bold_font();
  // The items are numbered from 1 to 52, and the reading code below finds each box by that number.
  // An item added in the middle shifts the ones after it, and both halves of the function must
  // then follow.
  DialogItems d(52);
  const auto item = [&](int i, int kind, const std::string& t, int x, int y, int w = KitSize, ItemOptions o = {}) {
    set_dialog_item(d[static_cast<std::size_t>(i - 1)], kind, t, x, y, w, kind == EDIT_TEXT ? 10 : KitSize,
                    std::move(o));
  };
  item(1, STATIC_TEXT, "* TITLE:", 10, 10, KitSize, {.font = heading});
  item(2, EDIT_TEXT, cut(c.title, 64), 50, 10, 200, {.length = 64});
  item(3, STATIC_TEXT, "* NUMBER OF LINES USED:", 10, 25, 100, {.font = heading});
  // Proposes at most 20 lines: 35 peaks give 20, 12 peaks give 12. The user may type more, and the
  // answer is limited to the number of peaks after the box closes.
  item(4, EDIT_TEXT, std::to_string(std::min(peaks_count, 20)), 120, 25, 25);
  item(5, STATIC_TEXT, "* SPACING DATA TYPE:", 10, 35, KitSize, {.font = heading});
  const char* spacings[] = {"1:  Theta bragg in degrees", "2:  2-theta angle in degrees", "3:  d-spacing in angstroms",
                            "4:  Q specified in Q-units as E+04/d**2"};
  // Only the 2theta and d-spacing buttons can come up chosen, from the current axis. On another
  // axis none is, and unless the user picks one, ITYPE keeps its earlier value.
  for (int r = 0; r < 4; ++r)
    item(6 + r, RADIO_BUTTON, spacings[r], 20, 45 + 10 * r, 200,
         {.state = (r == 1 && c.x_space == 1) || (r == 2 && c.x_space == 3)});
  item(10, STATIC_TEXT, "* TESTED CRYSTAL SYMMETRY:", 10, 90, 200, {.font = heading});
  const char* systems[] = {"cubic", "tetragonal", "hexagonal", "orthorhombic", "monoclinic", "triclinic"};
  for (int s = 0; s < 6; ++s) item(11 + s, CHECK_BOX, systems[s], 20 + 60 * s, 100, 55);
  item(17, STATIC_TEXT, "* UNIT CELL LIMITS:", 10, 115, 100, {.font = heading});
  const char* limits[] = {"Amax (\xc3\x85):", "Bmax (\xc3\x85):", "Cmax (\xc3\x85):", "BEmin (\xc2\xb0):",
                          "BEmax (\xc2\xb0):"};
  const float limit_values[] = {m.AMAX, m.BMAX, m.CMAX, m.BEMIN, m.BEMAX};
  const int label_x[] = {20, 100, 180, 260, 340}, box_x[] = {55, 135, 215, 295, 380};
  // Labels take the even numbers from 18 and boxes the odd ones from 19, so BEmin is in box 25 and
  // BEmax in box 27. The table of reals further down relies on this.
  for (int k = 0; k < 5; ++k) {
    item(18 + 2 * k, STATIC_TEXT, limits[k], label_x[k], 125);
    item(19 + 2 * k, EDIT_TEXT, number(limit_values[k]), box_x[k], 125, 40);
  }
  // The literal is split before the 3 because a hexadecimal escape takes in every hex digit that
  // follows: joined, \x85 and 3 would be read as one escape.
  item(28, STATIC_TEXT, "VOLmin (\xc3\x85" "3):", 20, 140);
  item(29, EDIT_TEXT, number(m.VOLMIN), 65, 140, 40);
  item(30, STATIC_TEXT, "VOLmax (\xc3\x85" "3):", 120, 140);
  item(31, EDIT_TEXT, number(m.VOLMAX), 170, 140, 40);
  item(32, STATIC_TEXT, "* EXPERIMENTAL PARAMETERS:", 10, 155, 200, {.font = heading});
  const char* experiment[] = {"Wavelength (\xc3\x85):", "Mol. weight (g):", "Density (g/cm3):", "Density error:"};
  // The wavelength offered is the pattern's, not the one stored from the last run of this dialog;
  // the other three come from the stored parameters.
  const float experiment_values[] = {p.longueur_d_onde, m.POIMOL, m.DENS, m.DELDEN};
  const int experiment_x[] = {75, 175, 275, 370};
  for (int k = 0; k < 4; ++k) {
    item(33 + 2 * k, STATIC_TEXT, experiment[k], 20 + 100 * k, 165);
    item(34 + 2 * k, EDIT_TEXT, number(experiment_values[k]), experiment_x[k], 165, 40);
  }
  item(41, STATIC_TEXT, "* MARBIX PARAMETERS:", 10, 180, 200, {.font = heading});
  item(42, STATIC_TEXT, "Data absolute error (EPS):", 20, 190, 150);
  item(43, EDIT_TEXT, number(m.EPS), 125, 190, 40);
  item(44, STATIC_TEXT, "Lower figure of merit (FOM):", 220, 190, 150);
  item(45, EDIT_TEXT, number(m.FOM), 315, 190, 40);
  item(46, STATIC_TEXT, "Max. number of impurity lines (eg 3 or -3):", 20, 205, 150);
  item(47, EDIT_TEXT, std::to_string(m.N_IMP), 160, 205, 40);
  item(48, CHECK_BOX, "A priori search of zero_shift", 20, 220, 100);
  item(49, CHECK_BOX, "Zero shift refinement", 20, 230, 100, {.state = 1});
  item(50, CHECK_BOX, "MARBIX06 option", 20, 240, 100);
  item(51, OK_BUTTON, "OK", 150, 265);
  item(52, CANCEL_BUTTON, "Cancel", 250, 265);
  // Cleared before the box opens and set again only once the file is written, so a cancel, an
  // unreadable box or a failed write all leave it false.
  c.dlg.dialog_accepted = false;
  if (dialog_box(d, {"Input parameters for MARBIX", std::nullopt, 450, 285}) != 1) {
    close_marbix_guide();
    return;
  }
  m.title = cut(text::rtrim(d[1].text), 64);
  // An unreadable number ends the command without a file. The values stored before that point,
  // here the title, stay for the next opening.
  if (!box_int(d, 4, m.N)) return;
  // No more lines can be used than there are peaks: 30 typed with 12 peaks becomes 12.
  m.N = std::min(m.N, peaks_count);
  for (int r = 0; r < 4; ++r)
    if (on(d, 6 + r)) {
      m.ITYPE = r + 1;
      break;
    }
  // The list holds pointers to the six symmetry flags, in the order of the check boxes, so writing
  // through it changes the parameters themselves.
  const auto tested = m.systems();
  for (int s = 0; s < 6; ++s) *tested[static_cast<std::size_t>(s)] = on(d, 11 + s) ? 1 : 0;
  // At least one symmetry has to be tested; with no box ticked, JC is switched on.
  if (std::all_of(tested.begin(), tested.end(), [](const int* v) { return *v == 0; })) m.JC = 1;
  // Pairs each box number with the field it fills. The order counts: the wavelength must come
  // before DELDEN, which is the signal to copy it to the pattern.
  const std::pair<int, float*> reals[] = {{19, &m.AMAX}, {21, &m.BMAX},   {23, &m.CMAX},   {29, &m.VOLMIN},
                                          {31, &m.VOLMAX}, {25, &m.BEMIN}, {27, &m.BEMAX}, {34, &m.WAVE},
                                          {36, &m.POIMOL}, {38, &m.DENS},  {40, &m.DELDEN}, {43, &m.EPS},
                                          {45, &m.FOM}};
  for (const auto& [box, target] : reals) {
    // The fields are filled one by one, so those ahead of an unreadable box keep their new values.
    // If the failure is in EPS or FOM, the pattern has already received its wavelength.
    if (!box_real(d, box, *target)) return;
    if (target == &m.DELDEN) p.longueur_d_onde = m.WAVE;  // the pattern's once the experiment line is read
  }
  if (!box_int(d, 47, m.N_IMP)) return;
  // Lines must remain once the impurities are set aside, whatever the sign: with 20 lines, 19 or
  // -19 passes and 20 or -20 is refused. An empty peak list stops here too, since N is then at
  // most 0.
  if (std::abs(m.N_IMP) >= m.N) {
    message(c, "! Number of impurity lines = Number of peaks !", "Cardomex message: MARBIX input file");
    return;
  }
  m.ZERO_search = on(d, 48), m.ZERO_refinement = on(d, 49), m.MX06_option = on(d, 50);
  if (!write_marbix_file(c)) return;
  const std::string file = input_files().marbix_file;
  c.dlg.dialog_accepted = true;
  close_marbix_guide();
  // Row 4 is the program's entry in the settings, used both to find its name and to start it.
  offer_edit_and_run(c, file, "Edit MARBIX06 input file ?", "Run MARBIX06 ?", 4, {program_entry(c, 4, "Wmarbix06"), file});
}

// ---- McMaille

std::string mcmaille_text(const std::string& title, float wave, float zero, const Peak_List& peaks) {
  // Builds the file in black box mode: the 3 closing the second line of numbers is the NGRID named
  // in the comment above it. A wavelength of 1.540598 and no zero shift give "  1.540598   0.000
  // 3".
  std::string o = (text::rtrim(title).empty() ? " McMaille input parameters:" : text::rtrim(title)) + "\n";
  o += "! Wavelength, zeropoint and NGRID (NGRID=3: black box mode)\n";
  o += fio::write_F(wave, 10, 6) + "  " + fio::write_F(zero, 6, 3) + "  3\n";
  o += "! List of 2theta positions, intensity (min.=20)\n";
  // The fit's peaks carry no intensity: a fixed one is written.
  for (std::size_t i = 0; i < peaks.size(); ++i)
    o += peaks.source == Peak_Source::fit
             ? fio::write_F(peaks.position[i], 15, 5) + "   100.0\n"
             : "  " + fio::write_F(peaks.position[i], 12, 5) + "  " + fio::write_F(peaks.intensity[i], 12, 5) + "\n";
  return o;
}

void dialog_box_mcmaille(Cardomex& c) {
  // The zero shift belongs to no pattern; it is kept here from one opening to the next and starts
  // at 0.
  static float zero = 0.0f;
  Pattern& p = current(c);
  const DialogFont heading = box::bold_font();
  // The items are filled by index from 0, while box_real counts from 1: d[4], the wavelength, is
  // read as box 5 and d[6], the zero shift, as box 7.
  DialogItems d(9);
  set_dialog_item(d[0], STATIC_TEXT, "* TITLE:", 10, 10, KitSize, KitSize, {.font = heading});
  set_dialog_item(d[1], EDIT_TEXT, cut(c.title, 64), 50, 10, 150, 10, {.length = 64});
  set_dialog_item(d[2], STATIC_TEXT, "* EXPERIMENTAL PARAMETERS:", 10, 25, 200, KitSize, {.font = heading});
  set_dialog_item(d[3], STATIC_TEXT, "Wavelength (\xc3\x85):", 20, 35);
  set_dialog_item(d[4], EDIT_TEXT, number(p.longueur_d_onde), 75, 35, 40, 10);
  set_dialog_item(d[5], STATIC_TEXT, "zero_shift:", 120, 35);
  set_dialog_item(d[6], EDIT_TEXT, number(zero), 160, 35, 40, 10);
  set_dialog_item(d[7], OK_BUTTON, "OK", 50, 60);
  set_dialog_item(d[8], CANCEL_BUTTON, "Cancel", 150, 60);
  if (dialog_box(d, {"Input parameters for McMaille", std::nullopt, 250, 80}) != 1) return;
  const std::string title = cut(text::rtrim(d[1].text), 64);
  // The wavelength goes straight into the pattern and is read first, so it is already changed when
  // the zero shift turns out to be unreadable and the command ends.
  if (!box_real(d, 5, p.longueur_d_onde) || !box_real(d, 7, zero)) return;
  // Tested after the reading, so that a typed 0 or a negative value is also replaced before it
  // reaches the file.
  if (p.longueur_d_onde < 0.001f) p.longueur_d_onde = 1.540598f;
  const std::string file = named_after(p, "_mcmy.dat");
  if (!write_checked(c, file, mcmaille_text(title, p.longueur_d_onde, zero, current_peak_list(c)))) return;
  input_files().mcmaille_file = file;
  message(c, cut(file + " file has been created", 128), Msg);  // the box's text of 128
}

// ---- habrinel

Habrinel_Module& habrinel_module() {
  // Shared by the three dialogs and the file writer: each dialog fills its part, and
  // create_sat_file writes the whole.
  static Habrinel_Module h;
  return h;
}

// Returns 1 for a bad box and 0 for a good one. Blank, unreadable, zero and negative texts are all
// bad, as the smallest value let through is 0.0001.
int verif_edit_box(const std::string& text) {
  float v = 0;
  if (trim(text).empty() || !read_real(first_item(text), v) || v < 0.0001f) return 1;
  return 0;
}

// Writes the title, the control line, the cell and the positions, then a tail chosen by K_VT: 0
// for the commensurate search, 1 for the incommensurate one. With another value the text ends
// after the positions.
std::string habrinel_text(const Habrinel_Module& h, const std::vector<float>& positions) {
  const auto I = [](long long v, int w) { return fio::write_I(v, w); };
  const auto F = [](double v, int w, int d) { return fio::write_F(v, w, d); };
  // The positions written; a larger count than the points selected is
  // written as the number of lines that follow.
  const int n = std::clamp(h.Nobser, 0, static_cast<int>(positions.size()));
  // With 12 positions, a count of 30 is written as 12 and a count of 8 stays 8, followed by the
  // first eight. The two numbers differ only for a negative count, written as it stands with no
  // position after it.
  const int nobser = h.Nobser > n ? n : h.Nobser;
  std::string o = text::rtrim(h.title) + "\n";
  o += "! Nobser  TOL  Nsol  Idat(=1 2th,=2 1/d)  Ind(1=tri,2=mon,3=orth)   K_VT\n";
  o += " " + I(nobser, 4) + " " + F(h.TOL, 7, 3) + " " + I(h.Nsol, 3) + std::string(7, ' ') + I(h.Idat, 1) +
       std::string(22, ' ') + I(h.Ind, 1) + std::string(21, ' ') + I(h.K_VT, 1) + "\n";
  o += "!    a          b         c         alpha       beta      gamma   Wavelength\n";
  o += " " + F(h.a, 9, 5);
  for (float v : {h.b, h.c, h.alpha, h.beta, h.gamma}) o += "  " + F(v, 9, 5);
  o += "  " + F(h.Wavelength, 8, 5) + "\n";
  // Idat changes the heading only: the positions are written as they are in the list, with no
  // conversion between 2theta and 1/d.
  o += h.Idat == 1 ? "! 2*theta (deg.)\n" : "! 1/d (A-1)\n";
  for (int i = 0; i < n; ++i) o += F(positions[static_cast<std::size_t>(i)], 9, 5) + "\n";
  if (h.K_VT == 0) {
    o += "!     IAmax   IBmax   ICmax\n";
    for (int v : {h.IAmax, h.IBmax, h.ICmax}) o += "     " + I(v, 3);
    o += "\n!     NTRIALS  CSYSTEM\n";
    for (int v : {h.NTRIALS, h.CSYSTEM}) o += "     " + I(v, 4);
    o += "\n! delta_A  delta_B  delta_C  delta_ALFA  delta_BETA  delta_GAMMA\n";
    // On this const object deltas() gives the values themselves; the dialog gets pointers from it
    // and writes through them. The three lengths come first, then the three angles.
    for (int k = 0; k < 6; ++k) o += (k < 3 ? "  " : "     ") + F(h.deltas()[static_cast<std::size_t>(k)], 7, 4);
    o += "\n";
  } else if (h.K_VT == 1) {
    o += "!     Lattice_Type   Harmonics\n" + std::string(10, ' ') + I(h.Lattice_Type, 2) + std::string(10, ' ') +
         I(h.Harmonics, 2) + "\n";
    o += "!  axe,x=y,z=0,y=z,x=0,x=z,y=0, Conditions\n  ";
    // Entry 0 is the axis, 1 to 6 are the conditions in the order of the heading above, and 7 is
    // the ICOND flag that decides whether the ranges and divisions follow.
    for (int v : h.Conditions) o += I(v, 2);
    o += "\n";
    if (h.Conditions[7] != 0) {
      o += "! Kx_min  Kx_max      Ky_min  Ky_max      Kz_min  Kz_max\n" + F(h.Kx_min, 8, 2) + F(h.Kx_max, 8, 2) +
           "    " + F(h.Ky_min, 8, 2) + F(h.Ky_max, 8, 2) + "    " + F(h.Kz_min, 8, 2) + F(h.Kz_max, 8, 2) + "\n";
      o += "!    ndiv_a  ndiv_b  ndiv_c\n";
      for (int v : {h.ndiv_a, h.ndiv_b, h.ndiv_c}) o += "    " + I(v, 4);
      o += "\n";
    }
    o += "! R_admis (max. value)\n  " + F(h.R_admis, 6, 3) + "\n";
  }
  return o;
}

void dialog_box_habrinel(Cardomex& c) {
  Habrinel_Module& h = habrinel_module();
  // Puts usable values in an unset cell, 5 for lengths and 90 for angles, because a box left at
  // zero would be refused after OK.
  for (float* v : {&h.a, &h.b, &h.c})
    if (*v < 0.001f) *v = 5.0f;
  for (float* v : {&h.alpha, &h.beta, &h.gamma})
    if (*v < 0.001f) *v = 90.0f;
  // Taken anew from the displayed data at each opening; the stored value serves only when no
  // pattern is plotted. What the user types is stored in the module and not in the pattern.
  h.Wavelength = displayed_wavelength(c, h.Wavelength);
  const DialogFont heading = box::bold_font();
  DialogItems d(36);
  const auto item = [&](int i, int kind, const std::string& t, int x, int y, int w = KitSize, ItemOptions o = {}) {
    set_dialog_item(d[static_cast<std::size_t>(i - 1)], kind, t, x, y, w, kind == EDIT_TEXT ? 10 : KitSize,
                    std::move(o));
  };
  item(1, STATIC_TEXT, "* line_1: TITLE", 10, 10, KitSize, {.font = heading});
  item(2, EDIT_TEXT, text::rtrim(cut(c.title, 64)), 70, 10, 200);
  item(3, STATIC_TEXT, "* line_2:", 10, 32, KitSize, {.font = heading});
  item(4, STATIC_TEXT, "NOBS:", 20, 43);
  item(5, EDIT_TEXT, std::to_string(current_peak_list(c).size()), 50, 43, 40);
  item(6, STATIC_TEXT, "TOL:", 100, 43);
  item(7, EDIT_TEXT, number(h.TOL), 130, 43, 40);
  item(8, STATIC_TEXT, "NSOL:", 180, 43);
  item(9, EDIT_TEXT, std::to_string(h.Nsol), 210, 43, 40);
  item(10, GROUP_BOX, "IDAT:", 20, 54);
  // If the axis is neither 2theta nor 1/d, no button comes up chosen, and Idat keeps its earlier
  // value unless the user picks one.
  item(11, RADIO_BUTTON, "1: 2Theta (deg)", 50, 65, 80, {.state = c.x_space == 1 && c.x_is_2theta});
  item(12, RADIO_BUTTON, "2: 1/d (A-1)", 50, 75, 80, {.state = c.x_space == 5});
  item(13, GROUP_BOX, "IND:", 150, 54);
  item(14, RADIO_BUTTON, "triclinic", 180, 65, 80, {.state = 1});
  item(15, RADIO_BUTTON, "monoclinic", 180, 75, 80);
  item(16, RADIO_BUTTON, "orthorhombic", 180, 85, 80);
  item(17, GROUP_BOX, "KVT:", 280, 54);
  item(18, RADIO_BUTTON, "0: commensurate", 310, 65, 80, {.state = 1});
  item(19, RADIO_BUTTON, "1: incommensurate", 310, 75, 80);
  item(20, STATIC_TEXT, "* line_3: Cell parameters and wavelength:", 10, 107, 250, {.font = heading});
  const char* labels[] = {"a (A):", "b (A):", "c (A):", "Alfa (\xc2\xb0):", "Beta (\xc2\xb0):", "Gamma (\xc2\xb0):"};
  const float cell[] = {h.a, h.b, h.c, h.alpha, h.beta, h.gamma};
  // Two rows of three: the remainder gives the column and k < 3 the row. The boxes are items 22,
  // 24 and so on to 32, and the wavelength's 34 continues the series, which lets one loop check
  // all seven.
  for (int k = 0; k < 6; ++k) {
    item(21 + 2 * k, STATIC_TEXT, labels[k], 20 + 100 * (k % 3), k < 3 ? 118 : 129);
    item(22 + 2 * k, EDIT_TEXT, number(cell[k]), 70 + 100 * (k % 3), k < 3 ? 118 : 129, 40);
  }
  item(33, STATIC_TEXT, "wavelength (A):", 20, 140);
  item(34, EDIT_TEXT, number(h.Wavelength), 70, 140, 40);
  item(35, OK_BUTTON, "OK", 150, 165);
  item(36, CANCEL_BUTTON, "Cancel", 250, 165);
  const int r = dialog_box(d, {"Input parameters for Habrinel", std::nullopt, 400, 185});
  c.dlg.dialog_accepted = false;
  if (r != 1) return;
  h.title = cut(text::rtrim(d[1].text), 80);
  // An unreadable or zero count becomes 1. A count above the number of peaks is let through here
  // and reduced when the text is built.
  if (!box_int(d, 5, h.Nobser) || h.Nobser == 0) h.Nobser = 1;
  // A blank box is read as 0, which is below the smallest tolerance accepted and so ends as 0.03,
  // like an unreadable one.
  const std::string tol = trim(d[6].text).empty() ? "0" : d[6].text;
  if (!read_real(first_item(tol), h.TOL) || h.TOL < 0.00001f) h.TOL = 0.03f;
  const std::string nsol = trim(d[8].text).empty() ? "5" : d[8].text;
  if (!read_int(first_item(nsol), h.Nsol) || h.Nsol <= 0) h.Nsol = 5;
  if (on(d, 11)) h.Idat = 1;
  else if (on(d, 12)) h.Idat = 2;
  h.Ind = on(d, 16) ? 3 : on(d, 15) ? 2 : 1;
  h.K_VT = on(d, 19) ? 1 : 0;
  const char* names[] = {"A parameter", "B parameter", "C parameter", "Alfa parameter", "Beta parameter",
                         "Gamma parameter", "Wavelength"};
  // The seven numbers are collected here first and copied to the module once all have passed, so
  // an error in gamma does not leave a half-changed cell. The title, counts and choices above are
  // already stored by then.
  std::array<float, 7> scratch{};
  for (int k = 0; k < 7; ++k) {
    // This index counts from 0, so 21 + 2k is item 22 + 2k: k = 0 reads a, and k = 6 the
    // wavelength.
    const std::string& t = d[static_cast<std::size_t>(21 + 2 * k)].text;
    if (verif_edit_box(t) != 0) {
      message(c, std::string("! Erroneous ") + names[k] + " value !", Msg, MB_ICONEXCLAMATION);
      return;
    }
    read_real(first_item(t), scratch[static_cast<std::size_t>(k)]);
  }
  h.a = scratch[0], h.b = scratch[1], h.c = scratch[2], h.alpha = scratch[3], h.beta = scratch[4];
  h.gamma = scratch[5], h.Wavelength = scratch[6];
  c.dlg.dialog_accepted = true;
}

void dialog_box_kvt_0(Cardomex& c) {
  Habrinel_Module& h = habrinel_module();
  h.heading = "=> Input parameter for a commensurate Habrinel search:";
  // A count of zero is offered as 5, whereas a zero typed in the box is stored as 1 below.
  for (int* v : {&h.IAmax, &h.IBmax, &h.ICmax})
    if (*v == 0) *v = 5;
  const DialogFont heading = box::bold_font();
  DialogItems d;
  // Appends an item and returns its number from 1. The callers keep the numbers they need for
  // reading, so items can be added without renumbering. An edit box is given a fixed size,
  // whatever width is passed.
  const auto add = [&](int kind, const std::string& t, int x, int y, int w = KitSize, ItemOptions o = {}) {
    d.emplace_back();
    set_dialog_item(d.back(), kind, t, x, y, kind == EDIT_TEXT ? 40 : w, kind == EDIT_TEXT ? 10 : KitSize, std::move(o));
    return static_cast<int>(d.size());
  };
  add(STATIC_TEXT, h.heading, 10, 10, 300);
  add(STATIC_TEXT, "* line_5:", 10, 32, KitSize, {.font = heading});
  std::array<int, 4> counts{};
  const char* count_labels[] = {"i_Amax:", "i_Bmax:", "i_Cmax:"};
  const int count_values[] = {h.IAmax, h.IBmax, h.ICmax};
  for (int k = 0; k < 3; ++k) {
    add(STATIC_TEXT, count_labels[k], 20 + 80 * k, 43);
    counts[static_cast<std::size_t>(k)] = add(EDIT_TEXT, std::to_string(count_values[k]), 50 + 80 * k, 43);
  }
  add(STATIC_TEXT, "* line_6:", 10, 65, KitSize, {.font = heading});
  add(STATIC_TEXT, "NTRIALS:", 20, 76);
  counts[3] = add(EDIT_TEXT, std::to_string(h.NTRIALS), 55, 76);
  add(GROUP_BOX, "CSYSTEM:", 105, 76);
  const char* systems[] = {"1: triclinic",  "2: monoclinic", "3: orthorhombic", "4: tetragonal",
                           "5: rhomboedric", "6: hexagonal",  "7: cubic"};
  int first_system = 0;
  for (int k = 0; k < 7; ++k) {
    const int i = add(RADIO_BUTTON, systems[k], 145, 87 + 10 * k, 100, {.state = k == 0});
    // The seven buttons follow one another, so the number of the first is enough to find the
    // others.
    if (k == 0) first_system = i;
  }
  add(STATIC_TEXT, "* line_7:", 10, 179, KitSize, {.font = heading});
  const char* deltas[] = {"delta_A:", "delta_B:", "delta_C:", "delta_Alfa:", "delta_Beta:", "delta_Gamma:"};
  std::array<int, 6> delta_boxes{};
  for (int k = 0; k < 6; ++k) {
    add(STATIC_TEXT, deltas[k], 20 + 100 * (k % 3), k < 3 ? 190 : 201);
    delta_boxes[static_cast<std::size_t>(k)] =
        add(EDIT_TEXT, number(*h.deltas()[static_cast<std::size_t>(k)]), 70 + 100 * (k % 3), k < 3 ? 190 : 201);
  }
  add(OK_BUTTON, "OK", 100, 226);
  add(CANCEL_BUTTON, "Cancel", 200, 226);
  c.dlg.dialog_accepted = false;
  if (dialog_box(d, {"Input parameters for Habrinel", std::nullopt, 350, 246}) != 1) return;
  int* count_fields[] = {&h.IAmax, &h.IBmax, &h.ICmax, &h.NTRIALS};
  for (int k = 0; k < 4; ++k) {
    std::string t = d[static_cast<std::size_t>(counts[static_cast<std::size_t>(k)] - 1)].text;
    if (trim(t).empty()) t = "1";
    // Blank, unreadable and zero counts all become 1, NTRIALS included, so none of these errors
    // stops the dialog.
    if (!read_int(first_item(t), *count_fields[k]) || *count_fields[k] == 0) *count_fields[k] = 1;
  }
  h.CSYSTEM = 1;
  for (int k = 0; k < 7; ++k)
    if (on(d, first_system + k)) h.CSYSTEM = k + 1;
  for (int k = 0; k < 6; ++k) {
    std::string t = d[static_cast<std::size_t>(delta_boxes[static_cast<std::size_t>(k)] - 1)].text;
    if (trim(t).empty()) t = "0.0";
    float& v = *h.deltas()[static_cast<std::size_t>(k)];
    if (!read_real(first_item(t), v)) v = 0.0f;
  }
  c.dlg.dialog_accepted = true;
}

void dialog_box_kvt_1(Cardomex& c) {
  Habrinel_Module& h = habrinel_module();
  h.heading = "=> Input parameters for a incommensurate habrinel search:";
  const DialogFont heading = box::bold_font();
  DialogItems d;
  const auto add = [&](int kind, const std::string& t, int x, int y, int w = KitSize, ItemOptions o = {}) {
    d.emplace_back();
    set_dialog_item(d.back(), kind, t, x, y, kind == EDIT_TEXT ? 40 : w, kind == EDIT_TEXT ? 10 : KitSize, std::move(o));
    return static_cast<int>(d.size());
  };
  add(STATIC_TEXT, h.heading, 10, 10, 300);
  add(STATIC_TEXT, "* line_5:", 10, 32, KitSize, {.font = heading});
  add(GROUP_BOX, "ILAT:", 20, 43);
  const char* lattices[] = {"1. primitive lattice", "2. rhomboedral lattice on hexagonal indices",
                            "3. F-centered lattice", "4. I-centered lattice", "5. C-centered lattice"};
  // Taken before the buttons are added: the next item's number is the present size plus one. The
  // axis buttons further down use the same rule.
  const int first_lattice = static_cast<int>(d.size()) + 1;
  for (int k = 0; k < 5; ++k) add(RADIO_BUTTON, lattices[k], 50, 54 + 10 * k, 160, {.state = k == 0});
  add(STATIC_TEXT, "N_harmonic:", 225, 43);
  const int harmonics = add(EDIT_TEXT, number(h.Harmonics), 275, 43);
  add(STATIC_TEXT, "* line_6:", 10, 115, KitSize, {.font = heading});
  add(GROUP_BOX, "IAXE:", 20, 126);
  const int first_axis = static_cast<int>(d.size()) + 1;
  // The sums are integers and are turned back to characters before they are appended: k = 1 gives
  // "2. K // b*".
  for (int k = 0; k < 3; ++k)
    add(RADIO_BUTTON, std::string("") + char('1' + k) + ". K // " + char('a' + k) + "*", 50, 137 + 10 * k, 150,
        {.state = k == 0});
  // Each box and the condition it sets.
  const std::pair<const char*, int> boxes[] = {{"Kx = Ky", 1}, {"Ky = Kz", 3}, {"Kx = Kz", 5},
                                               {"Kx = 0.", 4}, {"Ky = 0.", 6}, {"Kz = 0.", 2}};
  std::array<int, 6> box_items{};
  for (int k = 0; k < 6; ++k) box_items[static_cast<std::size_t>(k)] = add(CHECK_BOX, boxes[k].first, k < 3 ? 100 : 150, 136 + 10 * (k % 3));
  const int icond = add(CHECK_BOX, "ICOND", 225, 125);
  add(STATIC_TEXT, "* line_7:", 10, 177, KitSize, {.font = heading});
  const char* range_labels[] = {"Kx_min:", "Ky_min:", "Kz_min:", "Kx_max:", "Ky_max:", "Kz_max:"};
  // The three minima come first and then the three maxima, to match the two rows of labels; the
  // file writes them as a minimum and maximum for each axis.
  float* ranges[] = {&h.Kx_min, &h.Ky_min, &h.Kz_min, &h.Kx_max, &h.Ky_max, &h.Kz_max};
  std::array<int, 6> range_boxes{};
  for (int k = 0; k < 6; ++k) {
    add(STATIC_TEXT, range_labels[k], 20 + 80 * (k % 3), k < 3 ? 188 : 199);
    range_boxes[static_cast<std::size_t>(k)] = add(EDIT_TEXT, number(*ranges[k]), 50 + 80 * (k % 3), k < 3 ? 188 : 199);
  }
  add(STATIC_TEXT, "* line_8:", 10, 221, KitSize, {.font = heading});
  const char* division_labels[] = {"N_div_a:", "N_div_b:", "N_div_c:"};
  int* divisions[] = {&h.ndiv_a, &h.ndiv_b, &h.ndiv_c};
  std::array<int, 3> division_boxes{};
  for (int k = 0; k < 3; ++k) {
    add(STATIC_TEXT, division_labels[k], 20 + 80 * k, 232);
    division_boxes[static_cast<std::size_t>(k)] = add(EDIT_TEXT, number(*divisions[k]), 50 + 80 * k, 232);
  }
  add(STATIC_TEXT, "* line_9:", 10, 254, KitSize, {.font = heading});
  add(STATIC_TEXT, "R_admis:", 20, 265);
  const int r_admis = add(EDIT_TEXT, number(h.R_admis), 50, 265);
  add(OK_BUTTON, "OK", 100, 290);
  add(CANCEL_BUTTON, "Cancel", 200, 290);
  c.dlg.dialog_accepted = false;
  if (dialog_box(d, {"Input parameters for Habrinel", std::nullopt, 350, 310}) != 1) return;
  // Every blank edit box counts as 1, the ranges included. The defaults further down are therefore
  // for texts that are not blank but cannot be read.
  for (auto& i : d)
    if (i.kind == EDIT_TEXT && trim(i.text).empty()) i.text = "1";
  const auto text = [&](int i) { return first_item(d[static_cast<std::size_t>(i - 1)].text); };
  h.Lattice_Type = 1;
  for (int k = 0; k < 5; ++k)
    if (on(d, first_lattice + k)) h.Lattice_Type = k + 1;
  if (!read_int(text(harmonics), h.Harmonics)) h.Harmonics = 0;
  // The flags are rebuilt from nothing at each OK, so a condition ticked in an earlier search does
  // not linger. The axis falls back to the first one.
  h.Conditions.fill(0);
  h.Conditions[0] = 1;
  for (int k = 0; k < 3; ++k)
    if (on(d, first_axis + k)) h.Conditions[0] = k + 1;
  for (int k = 0; k < 6; ++k) h.Conditions[static_cast<std::size_t>(boxes[k].second)] = on(d, box_items[static_cast<std::size_t>(k)]);
  h.Conditions[7] = on(d, icond);
  // The ranges and divisions are read only when ICOND is ticked. Without it, whatever was typed in
  // them is dropped, the earlier values stay, and habrinel_text leaves these lines out.
  if (h.Conditions[7]) {
    for (int k = 0; k < 6; ++k)
      if (!read_real(text(range_boxes[static_cast<std::size_t>(k)]), *ranges[k])) *ranges[k] = 0.0f;
    for (int k = 0; k < 3; ++k)
      if (!read_int(text(division_boxes[static_cast<std::size_t>(k)]), *divisions[k])) *divisions[k] = 1;
  }
  if (!read_real(text(r_admis), h.R_admis)) h.R_admis = 1.0f;
  c.dlg.dialog_accepted = true;
}

// Expects the module to have been filled by the dialogs. A cancelled selector or a failed write
// leaves the remembered file name as it was.
void create_sat_file(Cardomex& c) {
  std::string file;
  if (!get_save_file_name(file, {{"Save as Habrinel input file", "*.sat"}}, "Save as Habrinel input file",
                          c.working_directory))
    return;
  get_name_directory(file, c.selected_short_name, c.working_directory);
  if (!write_checked(c, trim(file), habrinel_text(habrinel_module(), current_peak_list(c).position))) return;
  input_files().sat_file = trim(file);
  message(c, trim(c.selected_short_name) + " has been created", "Cardomex message: ");
}

// Runs the two dialogs in turn, the first one's K_VT choosing the second. Each resets
// dialog_accepted, so the last test concerns the second box: cancelling there writes no file but
// keeps what the first box stored.
void save_as_habrinel_file(Cardomex& c) {
  dialog_box_habrinel(c);
  if (!c.dlg.dialog_accepted) return;
  if (habrinel_module().K_VT == 0) dialog_box_kvt_0(c);
  else dialog_box_kvt_1(c);
  if (c.dlg.dialog_accepted) create_sat_file(c);
}

// ---- qorvex

Qorvex_Module& qorvex_module() {
  static Qorvex_Module q;
  return q;
}

// Builds a file of keyword lines. The space group, cell, tolerance, range and division texts go in
// as typed, apart from trailing blanks; nothing here checks that they are numbers.
std::string qorvex_text(const Qorvex_Module& q, const std::string& prf_file, const std::string& space_group,
                        const std::string& cell, const std::string& date, const Peak_List& peaks) {
  std::string o = "! Input file for Qorvex (cardomex)\n! created by Cardomex: " + date + "\n";
  o += "! PRF data file : " + text::rtrim(prf_file) + "\nTITLE " + text::rtrim(q.qorvex_title) + "\nSPGR  " + text::rtrim(space_group) +
       "\nCELL  " + text::rtrim(cell) + "\n";
  if (q.short_output) o += "SHORT-OUTPUT\n";
  if (q.long_output) o += "LONG-OUTPUT\n";
  if (q.no_output) o += "NO-OUTPUT\n";
  if (q.special_k) o += "K_COMMENSURATE\n";
  o += "CWTOL " + text::rtrim(q.wavelength_text) + "    " + text::rtrim(q.tolerance_text) + "\nK_RANGE " + text::rtrim(q.k_range_text) +
       "\nK_DIV   " + text::rtrim(q.k_div_text) + "\n";
  o += "! peak_position  peak_intensity  peak_background\n2THETA_LIST  " +
       fio::write_I(static_cast<long long>(peaks.size()), 4) + "\n";
  // Only the search's peaks carry a background; a fit's carry no intensity either.
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    const float y = peaks.columns() >= 2 ? peaks.intensity[i] : 0.0f, b = peaks.columns() >= 3 ? peaks.background[i] : 0.0f;
    // The same offset is added to the intensity and the background, so their difference is
    // unchanged: with an offset of 100, 250 over 40 becomes 350 over 140. For a fit's peaks both
    // columns hold the offset alone.
    o += fio::write_F(peaks.position[i], 15, 5) + fio::write_F(q.intensity_offset + y, 15, 5) +
         fio::write_F(q.intensity_offset + b, 15, 5) + "\n";
  }
  return o;
}

void dialog_box_qorvex(Cardomex& c) {
  Qorvex_Module& q = qorvex_module();
  // The profile's title is only a first proposal: once a title has been stored, it is kept and
  // offered again.
  if (trim(q.qorvex_title).empty()) q.qorvex_title = cut(c.prf_title, 128);
  q.wavelength_value = displayed_wavelength(c, q.wavelength_value);
  // The text is rebuilt from the displayed data at each opening, so a wavelength typed earlier
  // does not come back.
  q.wavelength_text = number(q.wavelength_value);
  const DialogFont heading = box::bold_font();
  DialogItems d(20);
  const char* captions[] = {"Title", "Lattice type", "Cell parameters", "Tolerance (TOF/2theta)",
                            "K range (kx_min, kx_max, ky_min ...)", "Number of points (Na*Nb*Nc)",
                            "Wavelength (CW) / dtt1 (TOF)"};
  // The boxes and the fields they fill, in the order of the captions. The space group and the cell
  // belong to the shared program state, so editing them here changes them for its other users too.
  std::string* fields[] = {&q.qorvex_title, &c.prf_space_group, &c.prf_cell, &q.tolerance_text, &q.k_range_text, &q.k_div_text, &q.wavelength_text};
  for (int k = 0; k < 7; ++k) {
    set_dialog_item(d[static_cast<std::size_t>(2 * k)], STATIC_TEXT, captions[k], 10, 10 + 16 * k, KitSize, KitSize,
                    {.font = heading});
    set_dialog_item(d[static_cast<std::size_t>(2 * k + 1)], EDIT_TEXT, text::rtrim(*fields[k]), 100, 10 + 16 * k,
                    k == 6 ? 40 : 200, 10);
  }
  const char* outputs[] = {"Short output", "Long output", "No ouput of intermediate calculations"};
  for (int k = 0; k < 3; ++k)
    set_dialog_item(d[static_cast<std::size_t>(14 + k)], RADIO_BUTTON, outputs[k], 10 + 100 * k, 122, 130, KitSize,
                    {.state = k == 0});
  set_dialog_item(d[17], CHECK_BOX, "Search of special k-vectors", 10, 138, 100, KitSize, {.state = 1});
  set_dialog_item(d[18], OK_BUTTON, "OK", 150, 163);
  set_dialog_item(d[19], CANCEL_BUTTON, "Cancel", 250, 163);
  c.dlg.dialog_accepted = false;
  if (dialog_box(d, {"Input parameters for Qorvex", std::nullopt, 400, 183}) != 1) return;
  // The captions sit at even indexes and the boxes at odd ones, so the pointers used to fill the
  // boxes also take the answers back. Nothing is stored before OK.
  for (int k = 0; k < 7; ++k) *fields[k] = text::rtrim(d[static_cast<std::size_t>(2 * k + 1)].text);
  q.short_output = on(d, 15), q.long_output = on(d, 16), q.no_output = on(d, 17);
  q.special_k = on(d, 18);
  c.dlg.dialog_accepted = true;
}

void create_qorvex_file(Cardomex& c) {
  Qorvex_Module& q = qorvex_module();
  std::string file;
  if (get_save_file_name(file, {{"Save as Qorvex input file", "*.sat"}}, "Save as Qorvex input file",
                         c.working_directory)) {
    get_name_directory(file, c.selected_short_name, c.working_directory);
    // Must be set before the text is built, since qorvex_text adds it to each intensity and
    // background.
    q.intensity_offset = c.calc.difference_shift;  // the lift of the last search's curve
    if (write_checked(c, trim(file), qorvex_text(q, c.prf_file_name, c.prf_space_group, c.prf_cell, clock_text(), current_peak_list(c)))) {
      // Set only after a successful write; a failure keeps the previous name, and the questions
      // below are then about that file.
      q.file = trim(file);
      message(c, trim(c.selected_short_name) + " has been created", "Cardomex message: ");
    }
  }
  // Asked also after a cancelled selector, on the last file written.
  offer_edit_and_run(c, q.file, "Edit Qorvex input file ?", "Run Qorvex ?", 0, {"qorvex", q.file});
}

void save_as_qorvex_file(Cardomex& c) {
  dialog_box_qorvex(c);
  if (!c.dlg.dialog_accepted) return;
  create_qorvex_file(c);
  // The selected points are given up once the file step is over, even if its selector was
  // cancelled. Cancelling the parameter box returns earlier and keeps them.
  c.nb_selected_points = 0;
}

// True means that the command number belongs to this group, not that a file was written: a missing
// peak list or a cancelled dialog also returns true. False leaves the number to the caller.
bool indexing_command(Cardomex& c, int id) {
  switch (id) {
    case 411:
      log_line(c, "> Save selected points for MARBIX06");
      if (!peaks_for_indexing(c, Indexing_File::marbix)) return true;
      // Done before the dialog opens, because the file is written from inside it.
      keep_search_background(c);
      dialog_box_marbix06(c);
      return true;
    case 414:
      log_line(c, "> Save selected points for McMaille (black box mode");
      if (peaks_for_indexing(c, Indexing_File::mcmaille)) dialog_box_mcmaille(c);
      return true;
    case 415:
    case 416:
      log_line(c, id == 415 ? "> Save selected points as Habrinel points" : "> Save selected points as Qorvex points");
      if (!peaks_for_indexing(c, id == 415 ? Indexing_File::habrinel : Indexing_File::qorvex)) return true;
      if (id == 415) save_as_habrinel_file(c);
      else save_as_qorvex_file(c);
      return true;
    default: return false;
  }
}

}  // namespace cardomex
