// The time-of-flight fit: its control file read block by block, one
// least-squares fit by the library's engine, the listing and the progress
// window; the menu commands of the fit and the resolution.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/tof_fit.h"
#include "plot-classic/shell/file_commands.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace PF = TELK_Peak_Fitting;
namespace fio = fortran_io;

namespace {

const char* const box_title = "Cardomex message:";
// the room of the fit's parameter vector
constexpr int Tof_Max_Parameters = 3000;

// The lines of a control file with their numbers, "!" lines left out.
struct Pik_Lines {
  std::vector<std::pair<int, std::string>> rows;
  std::size_t next = 0;
  bool take(std::string& line, int& number) {
    if (next >= rows.size()) return false;
    number = rows[next].first, line = rows[next].second;
    ++next;
    return true;
  }
};

bool reals(const std::string& line, std::span<float> out) {
  return fio::read_list_reals(line, out).count == static_cast<int>(out.size());
}

}  // namespace

bool tof_pik_head(const std::string& path, int& inst, int& jobt, std::string& why) {
  std::ifstream in(path);
  if (!in) {
    why = "! Error opening the " + path + " file !";
    return false;
  }
  int n = 0, got = 0;
  for (std::string line; got < 2 && std::getline(in, line);) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(' ');
    if (first != std::string::npos && line[first] == '!') continue;
    if (++got == 1) continue;  // the title
    float h[12];
    if (!reals(line, h)) break;
    inst = static_cast<int>(h[5]), jobt = static_cast<int>(h[6]);
    return true;
  }
  why = path + ", line " + std::to_string(n) + ": ! Unknown format ! (" +
        (got < 2 ? "no header line" : "12 values expected: TOF_init TOF_fin Nbac Npeak Ncyc Inst Jobt Cont Weight Corr Constr Percent") + ")";
  return false;
}

bool read_tof_pik(const std::string& path, std::vector<Tof_Pik_Block>& blocks, std::string& why) {
  std::ifstream in(path);
  if (!in) {
    why = "! Error opening the " + path + " file !";
    return false;
  }
  Pik_Lines L;
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(' ');
    if (first != std::string::npos && line[first] == '!') continue;
    L.rows.emplace_back(n, cardomex_files::file_text(line));
  }
  blocks.clear();
  auto bad = [&](int line, const std::string& what) {
    why = path + ", line " + std::to_string(line) + ": " + what;
    return false;
  };
  bool box = false;  // a block's nonzero Constr holds for the blocks after it
  for (;;) {
    Tof_Pik_Block b;
    std::string line;
    int at = 0;
    if (!L.take(line, at)) return blocks.empty() ? bad(n, "! Unknown format ! (no title line)") : true;
    b.title = trim(line).substr(0, 132);
    if (!L.take(line, at)) return bad(n, "! Unknown format ! (no header line)");
    float h[12];
    if (!reals(line, h)) return bad(at, "! Unknown format ! (12 values expected: TOF_init TOF_fin Nbac Npeak Ncyc Inst Jobt Cont Weight Corr Constr Percent)");
    b.tof_init = h[0], b.tof_fin = h[1];
    int* ints[9] = {&b.nbac, &b.npeak, &b.ncyc, &b.inst, &b.jobt, &b.cont, &b.weight, &b.corr, &b.constr};
    for (int k = 0; k < 9; ++k) *ints[k] = static_cast<int>(h[2 + k]);
    b.percent = h[11];
    if (b.nbac > 60) return bad(at, " ! WARNING: too many background parameters !");
    if (b.nbac < 2 || b.npeak < 0)
      return bad(at, " ! Wrong PIK file format ! (at least 2 background points, no negative peak count)");
    if (6LL + b.nbac + 6LL * b.npeak > Tof_Max_Parameters)
      return bad(at, " ! Wrong PIK file format ! (more than " + std::to_string(Tof_Max_Parameters) +
                         " parameters: 6 + Nbac + 6 Npeak)");
    if (!L.take(line, at) || !reals(line, std::span<float>(&b.dtt1, 1))) return bad(at, " ! Wrong PIK file format ! (d to TOF coefficient)");
    auto& s = b.setup;
    for (int g = 0; g < 6; ++g) {
      float v[2];
      if (!L.take(line, at) || !reals(line, v)) return bad(at, " ! Wrong PIK file format ! (global parameter, flag)");
      s.Glb_Par[static_cast<std::size_t>(g)] = v[0], s.Glb_Flags[static_cast<std::size_t>(g)] = v[1] != 0 ? 1 : 0;
    }
    for (int j = 0; j < b.nbac; ++j) {
      float v[3];
      if (!L.take(line, at) || !reals(line, v)) return bad(at, " ! Wrong PIK file format ! (background: TOF, height, flag)");
      s.Bac_Points.push_back({v[0], v[1]});
      s.Bac_Flags.push_back(v[2] != 0 ? 1 : 0);
    }
    for (int k = 0; k < b.npeak; ++k) {
      float v[12];
      if (!L.take(line, at) || !reals(line, v)) return bad(at, " ! Wrong PIK file format ! (peak: six values, six flags)");
      PF::TOF_Peak p{v[0], v[1], v[2], v[3], v[4], v[5], 1, {}};
      for (int f = 0; f < 6; ++f) p.Flags[static_cast<std::size_t>(f)] = v[6 + f] != 0 ? 1 : 0;
      s.Peaks.push_back(p);
    }
    // The range reaches the first and last background positions.
    b.tof_init = std::min(b.tof_init, s.Bac_Points.front()[0]);
    b.tof_fin = std::max(b.tof_fin, s.Bac_Points.back()[0]);
    s.Tof_init = b.tof_init, s.Tof_fin = b.tof_fin, s.d2tof = b.dtt1, s.Ncyc = b.ncyc;
    s.Corr = b.corr;
    box = box || b.constr != 0;
    s.Constr = box, s.Percent = b.percent, s.Weight = b.weight;
    blocks.push_back(std::move(b));
    if (blocks.back().cont == 0) return true;
  }
}

void tof_profile_fitting_start(Cardomex& c, int& failed) {
  Tof_Fit_State& T = c.tof;
  c.dlg.dialog_accepted = false;
  std::string file = T.fit_input_file;
  if (!rwkit::get_open_file_name(file, {{"Profile fitting input files", "*.PIK;*.NEW;*.pik;*.new"}},
                                 "Select Profile fitting input file to edit", c.working_directory))
    return;
  const platform::PathSplit where = platform::split_path(file);
  // the control file's folder is the program's data folder from now on
  T.data_directory = c.working_directory = where.folder;
  T.fit_input_file = l_case(where.name);
  // First look: the title and header say the data format and whether the
  // data file is asked for, before the blocks are read.
  std::string why;
  int inst = 0, jobt = 0;
  if (!tof_pik_head(file, inst, jobt, why)) {
    message(c, why, box_title);
    return;
  }
  // the formats a time-of-flight control file names: those up to Inst 11
  const int format = inst >= 0 && inst <= 11 ? instrument_format(inst) : -999;
  if (format == -999) {
    message(c, "!  Format non compatible with Cardomex !", box_title);
    message(c, file, box_title);
    return;
  }
  // A ".new" control file of an earlier fit is copied to its ".pik", which
  // is read from now on.
  if (const auto dot = T.fit_input_file.find('.');
      dot != std::string::npos && T.fit_input_file.compare(dot, 4, ".new") == 0) {
    const std::string pik = where.folder + where.name.substr(0, dot + 1) + "pik";
    std::string err;
    if (!copy_new_control_file(file, pik, err)) {
      message(c, "! " + err, box_title);
      return;
    }
    file = pik;
  }
  c.dlg.dialog_accepted = true;
  // the fit's titles: the data file asked for, else the control file
  T.short_file_name = where.name;
  if (jobt == 1 || jobt == 2) {
    std::string data;
    const File_Filter ff = pattern_format_filter(c, format);
    if (!rwkit::get_open_file_name(data, {{ff.description, ff.pattern}, {"All files", "*"}}, "Select a data file:",
                                   T.data_directory)) {
      c.dlg.dialog_accepted = false;
      return;
    }
    reinitialisation(c);
    c.current_file = c.last_selected_file = data;
    c.current_format = format;
    get_name_directory(data, c.selected_short_name, c.working_directory);
    lecture_fichier(c);
    if (!c.data_read_ok) {
      c.dlg.dialog_accepted = false;
      return;
    }
    T.fit_data_file = trim(data);
    T.fit_data_format = format;
    T.short_file_name = platform::split_path(data).name;
  } else if (c.nb_patterns == 0) {
    // No data in hand: the data file of the previous fit is read again.
    if (T.fit_data_file.empty()) {
      message(c, "! No pattern in hand: load the data file first (or give Jobt = 1 in the control file) !", box_title);
      c.dlg.dialog_accepted = false;
      return;
    }
    c.current_file = T.fit_data_file;
    c.current_format = format;
    get_name_directory(T.fit_data_file, c.selected_short_name, c.working_directory);
    lecture_fichier(c);
    if (!c.data_read_ok) {
      c.dlg.dialog_accepted = false;
      return;
    }
  }
  // Blocks read before a bad one are fitted; the bad one is then named.
  std::vector<Tof_Pik_Block> blocks;
  const bool whole = read_tof_pik(file, blocks, why);
  if (blocks.empty()) {
    message(c, why, box_title);
    c.dlg.dialog_accepted = false;
    return;
  }
  const bool mode = T.control_file_mode;
  T.control_file_mode = true;
  for (const Tof_Pik_Block& b : blocks) {
    T.setup = b.setup;
    T.title = b.title, T.inst = b.inst, T.jobt = b.jobt, T.cont = b.cont, T.weight = b.weight;
    T.corr = b.corr, T.constr = b.constr, T.percent = b.percent;
    T.n_fit_peaks = b.npeak;
    // a block that fails does not stop the next ones; the failure is told
    int one = 0;
    tof_profile_fitting(c, one);
    failed = failed || one;
  }
  T.control_file_mode = mode;
  if (!whole) {
    message(c, why, box_title);
    // too many background points end the reading: the blocks fitted before
    // are shown; any other bad line ends the command without them
    if (why.find("too many background parameters") == std::string::npos) c.dlg.dialog_accepted = false;
  }
}

namespace {

// The log: the listing's head as it stands, then the starting values in the
// log's own, shorter fields.
void tof_log_starting_values(Cardomex& c, const PF::TOF_Fit& f, const PF::TOF_Fit_Setup& given,
                             const std::string& listing_head) {
  std::istringstream head(listing_head);
  for (std::string l; std::getline(head, l);) {
    write_log_file(c, l);
    if (l.rfind(" => Number of cycles:", 0) == 0) break;
  }
  const auto& v = f.Fit_Vector;
  write_log_file(c, " ");
  write_log_file(c, " => Global parameters        Flag");
  static const char* const g[] = {" => Global-Alpha", " => Global-Beta ", " => Sig-2       ",
                                  " => Sig-1       ", " => Sig-0       ", " => Global-Eta  "};
  for (std::size_t n = 0; n < 6; ++n) write_log_file(c, g[n] + fio::write_F(v.Values[n], 12, 4) + fio::write_I(v.Codes[n], 3));
  write_log_file(c, " ");
  write_log_file(c, " => Background parameters");
  write_log_file(c, "      Scatt. Variable     Background  Flag");
  for (int j = 0; j < f.Nbac; ++j) {
    const auto i = static_cast<std::size_t>(6 + j);
    const float at = static_cast<std::size_t>(j) < given.Bac_Points.size() ? given.Bac_Points[static_cast<std::size_t>(j)][0]
                                                                            : f.Bac_Pos[static_cast<std::size_t>(j)];
    write_log_file(c, fio::write_F(at, 12, 4) + fio::write_F(v.Values[i], 12, 4) +
                          fio::write_I(v.Codes[i], 4));
  }
  write_log_file(c, " ");
  write_log_file(c, "    Position       Intensity    Shift-Sigma   Shift-alpha    Shift-beta    Shift-Eta       Flags");
  write_log_file(c, " ");
  for (int k = 0; k < f.Nact; ++k) {
    const auto i = static_cast<std::size_t>(6 + f.Nbac + 6 * k);
    std::string l = fio::write_F(v.Values[i], 14, 4) + fio::write_F(v.Values[i + 1], 14, 2);
    for (std::size_t q = 2; q < 6; ++q) l += fio::write_F(v.Values[i + q], 14, 5);
    l += "     ";
    for (std::size_t q = 0; q < 6; ++q) l += fio::write_I(v.Codes[i + q], 2);
    write_log_file(c, l);
  }
  write_log_file(c, " ");
  write_log_file(c, " => Total number of refined parameters: " + fio::write_I(f.Fit_Cond.Free_Count, 4));
  write_log_file(c, " ");
}

}  // namespace

void tof_profile_fitting(Cardomex& c, int& failed) {
  Tof_Fit_State& T = c.tof;
  failed = 0;
  if (c.nb_patterns == 0) {
    message(c, "! No pattern in hand to fit !", box_title);
    failed = 1;
    return;
  }
  // The pattern in hand: the one selected, or the first (the observed curve
  // of the fit shown, whose data file keeps naming the fit's files).
  const int k = c.selected_pattern >= 1 && c.selected_pattern <= c.nb_patterns ? c.selected_pattern : 1;
  const Pattern& p = c.pat[static_cast<std::size_t>(k - 1)];
  if (T.fit_data_file.empty() || (!T.control_file_mode && !T.fit_shown)) {
    T.fit_data_file = trim(p.file.file_name.empty() ? c.current_file : p.file.file_name);
    T.fit_data_format = p.file.format_number;
    T.inst = p.ZDVR_format;
  }
  // the data-file name up to its last dot: nothing when the name has none
  const bool dotted = platform::split_path(T.fit_data_file).name.find('.') != std::string::npos;
  T.file_code = dotted ? PF::Output_Base(T.fit_data_file) : std::string();
  if (!T.control_file_mode) T.short_file_name = platform::split_path(T.fit_data_file).name;
  // the listing's title: the control file's name, or the fitted pattern's title
  const std::string title =
      T.control_file_mode || trim(p.file.short_name).empty() ? text::rtrim(T.short_file_name, " \t\r\n")
                                                             : text::rtrim(p.file.short_name, " \t\r\n");  // leading blanks kept
  // The range ends on the first and last points inside it.
  auto& s = T.setup;
  const float lo = std::min(s.Tof_init, s.Tof_fin), hi = std::max(s.Tof_init, s.Tof_fin);
  float first = 0, last = 0;
  bool any = false;
  std::vector<float> var(static_cast<std::size_t>(p.nombre_de_points));
  // a free-format (format 1) pattern is weighted by its counts, sqrt(y)
  const bool counts = p.file.format_number == 1;
  for (int i = 0; i < p.nombre_de_points; ++i) {
    const float x = p.X[static_cast<std::size_t>(i)];
    float sg = i < static_cast<int>(p.sigY.size()) ? p.sigY[static_cast<std::size_t>(i)] : 0.0f;
    if (counts) {
      sg = std::sqrt(p.Y[static_cast<std::size_t>(i)]);
      if (!(sg > 1.0e-5f)) sg = 1.0f;
    }
    var[static_cast<std::size_t>(i)] = sg * sg;
    if (x < lo || x > hi) continue;
    first = any ? std::min(first, x) : x, last = any ? std::max(last, x) : x, any = true;
  }
  if (!any) {
    message(c, "! No data point in the fitted range " + fio::write_F(lo, 12, 3) + " - " + fio::write_F(hi, 12, 3) + " !",
            box_title);
    failed = 1;
    return;
  }
  // the listing and the log show the starting range and positions
  const PF::TOF_Fit_Setup given = s;
  s.Tof_init = first, s.Tof_fin = last;
  if (!s.Bac_Points.empty()) s.Bac_Points.front()[0] = first, s.Bac_Points.back()[0] = last;
  s.Position_Name = "Bragg_Pos_";
  s.Include_Ends = true;
  s.Sig_Floor_Derivatives = true;
  s.Two_Digit_Names = true;
  s.Window_Ln4 = 1.3862944f;
  s.Ask_Every_Run = true;
  s.Max_Peaks = (Tof_Max_Parameters - 6 - static_cast<int>(s.Bac_Points.size())) / 6;
  // a control file without peaks fits its background alone
  s.Background_Only = s.Peaks.empty();
  s.Corr = T.corr;
  s.Ncyc = std::max(s.Ncyc, 1);
  std::ostringstream out;
  // The fit's progress window collects the cycle lines of every fit.
  if (!T.fit_window || !rwkit::window_exists(T.fit_window)) {
    T.fit_window = rwkit::create_window("L.S. refinement of T.O.F. data:", 0.05, 0.05, 0.45, 0.35, {},
                                        rwkit::load_icon("cardomex_icon"),
                                        rwkit::select_font("courier", 9));
    if (T.fit_window) rwkit::capture_mouse_events(T.fit_window, drag_proc, rwkit::MouseTextDrag);
  }
  rwkit::write_scroll_line(T.fit_window, " TITLE: " + title);
  auto progress = [&](const std::string& l) { rwkit::write_scroll_line(T.fit_window, text::rtrim(l, " \r\n")); };
  bool declined = false;  // the user answered No to "Continue ?"
  auto more = [&](const PF::TOF_Fit& f) {
    rwkit::write_scroll_line(T.fit_window, text::rtrim(f.Message, " \r\n"));
    declined = message(c, "Continue ?", "Profile fitting", rwkit::add_bit_2(rwkit::MB_YESNO, rwkit::MB_ICONQUESTION)) !=
               rwkit::IDYES;
    return !declined;
  };
  PF::TOF_Fit& f = T.fit;
  std::string why;
  if (!PF::TOF_Layout(s, f, why)) {
    message(c, "! " + why + " !", box_title);
    failed = 1;
    return;
  }
  std::ostringstream listing_head;
  PF::TOF_Report_Header(f, s, title, listing_head, false, &given);
  out << listing_head.str();
  if (c.log_window_on) tof_log_starting_values(c, f, given, listing_head.str());
  const std::size_t n = static_cast<std::size_t>(p.nombre_de_points);
  if (!PF::TOF_Peak_Fit(s, std::span(p.X).first(n), std::span(p.Y).first(n), var, f, why,
                        std::function<bool(const PF::TOF_Fit&)>(more), progress)) {
    message(c, "! " + why + " !", box_title);
    failed = 1;
    return;
  }
  // the closing line of a run that did not converge came before its question
  if (f.Fit_Cond.Reached) rwkit::write_scroll_line(T.fit_window, " => " + trim(f.Message));
  PF::TOF_Report_Final(f, out, true);
  T.npeak = T.n_fit_peaks = f.Nact;
  T.x = f.Data.X, T.yobs = f.Data.Y_Obs, T.ycalc = f.Data.Y_Calc;
  T.peak_profiles.clear();
  if (f.Nact <= 15)
    PF::tof_sub_profile_jorgensen_vondreele(f, static_cast<int>(T.x.size()), T.x, f.Nact, T.peak_profiles);
  // the data's own deviations of the fitted points (a weighting by the
  // calculated values leaves them out of the fit's record)
  T.sig.clear();
  for (std::size_t i = 0; i < n && !f.Bac_Pos.empty(); ++i)
    if (p.X[i] >= f.Bac_Pos.front() && p.X[i] <= f.Bac_Pos.back())
      T.sig.push_back(std::sqrt(var[i] > 0 ? var[i] : std::max(std::fabs(p.Y[i]), 1.0f)));
  if (T.sig.size() != T.x.size()) T.sig = f.Data.Sigma;
  if (f.Fit_Cond.Reached) {
    // the box, and the log in its own words below
    if (!T.command_line_mode) message_unlogged(c, " Convergence Reached!", "Cardomex message: Profile fitting");
    if (c.log_window_on) write_log_file(c, " => Profile fitting:  Convergence Reached !"), write_log_file(c, " ");
    // The range of a first fit (after a selection or from a control file)
    // is kept among the excluded regions, shown in their colour; the fit's
    // own curves, which span just that range, keep their pens.
    if (!T.fit_shown) {
      Dialog_State& d = c.dlg;
      if (d.nb_excluded_regions < static_cast<int>(d.excluded_min.size())) {
        d.excluded_min[static_cast<std::size_t>(d.nb_excluded_regions)] = s.Tof_init;
        d.excluded_max[static_cast<std::size_t>(d.nb_excluded_regions)] = s.Tof_fin;
        ++d.nb_excluded_regions;
      }
    }
    c.dlg.excluded_regions_on = true;
  }
  // A run that ended unconverged without a No, whose matrix was singular
  // or whose end found a width not positive, says why and names the
  // parameter; after a plain No the window shows why.
  if ((!f.Fit_Cond.Reached && !declined) || f.Message.find("Singular") != std::string::npos || f.End_Unusable)
    message(c, trim(f.Message), "Cardomex message: Profile fitting");
  std::string werr;
  if (!cardomex_files::replace_text_file(T.file_code + "_PF.OUT", out.str(), &werr))
    message(c, "! " + T.file_code + "_PF.OUT can not be written: " + werr, box_title);
  // the values reached are those of the next fit, also after a failed one
  PF::TOF_Store_Back(f, s);
  if (f.Fit_Chi2 < 1.0e-5f) {
    failed = 1;
    return;
  }
  tof_output_files(c);
  tof_xrf_output_window(c);
  if (T.cont != 1 && !T.control_file_mode && !T.search_peaks_on) tof_fit_final_plot(c, 0);
}

void tof_show_profile_file(Cardomex& c) {
  // The fit's profile becomes the plot in place of the patterns; the program
  // is not started over (the resolution, the fit's windows stay).
  c.nb_patterns = c.nb_selected_patterns = 0;
  c.current_file = c.tof.file_code + "_TOF.prf";
  c.current_format = 101;
  lecture_rietveld_file(c);
  c.room_for_results = c.nb_patterns + 1 != c.max_patterns;
  if (c.data_read_ok) {
    c.zoom_on = c.focus_active = false;
    dessin(c);
    modification_menus(c);
    update_fit_menu_item(0);
  }
}

bool tof_command(Cardomex& c, int id) {
  switch (id) {
    case 612:  // the profile-fitting command, on time-of-flight data
      if (!c.x_is_tof || c.nb_patterns == 0) return false;
      if (c.log_window_on) write_log_file(c, "> Fit calculation");
      if (c.x_space != 1) {
        message_unlogged(c, "=> Plot in 2Theta space !", "Cardomex message: MORDAX not available");
        if (c.log_window_on) write_log_file(c, " => MORDAX not available: Plot in 2Theta space !");
        return true;
      }
      start_tof_selection(c);
      return true;
    case 615: {
      if (c.log_window_on) write_log_file(c, "> Profile fitting from a PIK file:");
      int failed = 0;
      tof_profile_fitting_start(c, failed);
      if (!c.dlg.dialog_accepted) c.calc.search_peaks_on = false;
      if (failed) close_reading_data_box(c);
      if (!c.dlg.dialog_accepted || failed) {
        if (c.nb_patterns > 0) modification_menus(c);  // a data file read, shown or not
        return true;
      }
      tof_show_profile_file(c);
      return true;
    }
    case 623: fwhm_calculation(c); return true;
    case 624:
      if (c.log_window_on) write_log_file(c, "> IRF calculation");
      c.irf.IRESO = 1;
      irf_calculation(c);
      return true;
    case 625:
      if (c.log_window_on) write_log_file(c, "> Select and read IRF file");
      select_irf_file(c, "calc");
      return true;
    case 626: linear_fit(c); return true;
    default: return false;
  }
}

}  // namespace cardomex
