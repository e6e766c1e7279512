// The plot graphics file: writer and reader.
#include "plot-classic/writers/plot_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/writers/plot_file_detail.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace {

using fortran_io::write_F;
using fortran_io::write_I;

bool text_pattern_written(const Cardomex& c);

// settings_lines writes a legend that begins with this text as the Greek-font form, and
// plot_keyword turns that form back into this text.
const char* const two_theta_legend = "2 Theta (deg.)";
const char* const two_theta_pgf = "2q (\xC2\xB0)";  // the Greek font's 2theta, as peers write it (0xB0 on disk)

// In the order of position_of. The reader looks for the words after the "#" and blanks, so a
// change of wording here needs the same change in plot_keyword.
const char* const position_labels[4] = {"#      X LEGEND POSITION AND ROTATION:     ",
                                        "#      Y LEGEND POSITION AND ROTATION:     ",
                                        "#   MAIN LEGEND POSITION AND ROTATION:     ",
                                        "#      FILENAME POSITION AND ROTATION:     "};
// In the order of colour_of, and with the same words as the keys in look_keyword.
const char* const colour_labels[9] = {"# MAIN TITLE COLOR       :  ", "# X LEGEND COLOR         :  ",
                                      "# Y LEGEND COLOR         :  ", "# X GRADUATIONS COLOR    :  ",
                                      "# Y GRADUATIONS COLOR    :  ", "# BACKGROUND SCREEN COLOR:  ",
                                      "# BACKGROUND TEXT COLOR  :  ", "# BACKGROUND PLOT COLOR  :  ",
                                      "# PLOT FRAME COLOR       :  "};
// Font lines: the text kinds of the plot, in the order of `fonts`.
const std::pair<const char*, int> font_labels[7] = {
    {"#    MAIN TITLE:  ", Font_Main_Title}, {"#      X LEGEND:  ", Font_X_Legend}, {"#      Y LEGEND:  ", Font_Y_Legend},
    {"# X GRADUATIONS:  ", Font_X_Grad},     {"# Y GRADUATIONS:  ", Font_Y_Grad},   {"#     FILE NAME:  ", Font_File_Name},
    {"#  DIALOG BOXES:  ", Font_Dialog}};

// Shared by writer and reader, so index k means the same text on both sides: x legend, y legend,
// title, file names.
std::array<float, 3>& position_of(Cardomex& c, int k) {
  return k == 0 ? c.x_legend_pos : k == 1 ? c.y_legend_pos : k == 2 ? c.title_pos : c.names_pos;
}

// The first five are the text colours; 5 to 8 are the screen, its text, the plot area and the
// frame.
int& colour_of(Cardomex& c, int k) {
  if (k < 5) return c.text_colors[static_cast<std::size_t>(k)];
  return k == 5 ? c.screen_color : k == 6 ? c.screen_text_color : k == 7 ? c.plot_area_color : c.frame_color;
}

// Builds the seven values that Pgf_Reader::range takes apart: two limits, the first and last
// graduations and three switches.
std::string range_line(const char* label, float lo, float hi, const Axis_Graduations& g) {
  std::string s = std::string(label) + std::string(11, ' ');
  for (float v : {lo, hi, g.start, g.end}) s += "  " + write_F(v, 15, 5);
  // The first two switches are written inverted: 1 says that the graduation was fixed by hand, 0
  // that it is automatic. The reader inverts them back.
  for (bool b : {!g.auto_first, !g.auto_last, g.extra_minor}) s += "  " + write_I(b ? 1 : 0, 2);
  return s;
}

std::string date_text() {
  const auto t = platform::local_date_time();
  char buf[40];
  std::snprintf(buf, sizeof buf, "# %02d-%02d-%04d  at %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                t.second);
  return buf;
}

// Writes all that comes before the patterns. It is not const in `c`: the x-space code, the x
// variable and the name of the y scale are brought up to date as they are written.
void settings_lines(Cardomex& c, std::vector<std::string>& L) {
  // A micro-structure plot: code 0 and its kind; else the x space with the
  // measured variable (the single-crystal plot types have codes 4, -1, -2).
  int second = 0;
  if (c.microstructure_plot) {
    c.x_space = 0;
    second = c.ass_plot ? -2 : -1;
  } else {
    // 0 is 2theta, 1 time of flight and 2 energy. When none of these flags is set, the code held
    // from an earlier file is written again.
    second = c.x_is_2theta ? 0 : c.x_is_tof ? 1 : c.x_is_energy ? 2 : c.pgf_x_variable;
    c.pgf_x_variable = second;
  }
  L.push_back("# X SPACE:" + std::string(9, ' ') + write_I(c.x_space, 3) + write_I(second, 3));
  // With none of the three scales set, the name held before stays and is written.
  if (c.y_scale_linear) c.pgf_y_scale = "LINEAR";
  else if (c.y_scale_log) c.pgf_y_scale = "LOG";
  else if (c.y_scale_sqrt) c.pgf_y_scale = "SQRT";
  L.push_back("# Y SCALE:" + std::string(9, ' ') + c.pgf_y_scale);
  L.push_back("# MAIN LEGEND TEXT: " + text::rtrim(c.title));
  // Only the beginning is compared, so a legend with more text after the standard one is also
  // written in the short form.
  const bool two_theta = c.x_legend.rfind(two_theta_legend, 0) == 0;
  L.push_back("# X LEGEND TEXT   : " + (two_theta ? std::string(two_theta_pgf) : text::rtrim(c.x_legend)));
  L.push_back("# Y LEGEND TEXT   : " + text::rtrim(c.y_legend));
  for (int k = 0; k < 4; ++k) {
    const auto& p = position_of(c, k);
    L.push_back(position_labels[k] + (" " + write_F(p[0], 6, 3)) + " " + write_F(p[1], 6, 3) + " " + write_F(p[2], 5, 1));
  }
  L.push_back(range_line("# XMIN XMAX:", c.zoom_xmin, c.zoom_xmax, c.gx));
  L.push_back(range_line("# YMIN YMAX:", c.zoom_ymin, c.zoom_ymax, c.gy));
  const Dialog_State& s = c.dlg;
  // The count is held to the limits stored, so the loop stays inside the list. With no region the
  // keyword is left out altogether.
  const int regions = std::min<int>(s.nb_excluded_regions, static_cast<int>(s.excluded_min.size()));
  if (regions > 0) {
    L.push_back("# NUMBER OF EXCLUDED REGIONS: " + write_I(regions, 3));
    for (int j = 0; j < regions; ++j)
      L.push_back("#        EXCLUDED REGION " + write_I(j + 1, 2) + ": " + write_F(s.excluded_min[j], 15, 5) +
                  write_F(s.excluded_max[j], 15, 5));
  }
  // An automatic axis is written as 0 intervals, which Pgf_Reader::graduations reads back as
  // automatic.
  L.push_back("# X AND Y GRADUATIONS: " + write_I(c.gx.automatic ? 0 : c.gx.intervals, 3) +
              write_I(c.gy.automatic ? 0 : c.gy.intervals, 3) + write_I(c.gx.minor_intervals, 3) +
              write_I(c.gy.minor_intervals, 3));
  L.push_back("# WRITE TEXT (X grad., Y grad. , Yneg. grad. , file_name): " + write_I(c.write_x_graduations, 3) +
              write_I(c.write_y_graduations, 3) + write_I(c.negative_graduations, 3) + write_I(c.write_file_names, 3));
  L.push_back("# GRID (X and Y):" + std::string(10, ' ') + write_I(c.gx.grid, 3) + write_I(c.gy.grid, 3));
  // The fraction and nine whole numbers make the ten values that Pgf_Reader::frame accepts, x
  // before y in each pair; its `k` array has the same order.
  std::string frame = "# FRAME FEATURES:" + std::string(10, ' ') + write_F(c.frame_fraction, 5, 2);
  for (int v : {c.frame_line_thickness, c.gx.major_thickness, c.gy.major_thickness, c.gx.minor_thickness,
                c.gy.minor_thickness, c.gx.major_length, c.gy.major_length, c.gx.minor_length, c.gy.minor_length})
    frame += "  " + write_I(v, 3);
  L.push_back(frame);
  // The spelling of this keyword is the one plot_keyword compares with, so the two go together.
  L.push_back(std::string("# DRAW ERROR BARRS       :  ") + (c.error_bars_on ? "Y" : "N"));
  for (int k = 0; k < 9; ++k) L.push_back(colour_labels[k] + get_rgb_color(colour_of(c, k)));
  write_text_fonts(c, "pgf", L);
}

// A profile plot of a refinement program's result file, whose pattern 4
// holds the reflections.
bool result_file_plot(const Cardomex& c) {
  const int f = c.nb_patterns >= 4 ? c.pat[0].file.format_number : 0;
  return c.rietveld_plot && !c.background_pattern4 && (f == 101 || f == 102 || f == 103 || f == 105) &&
         c.pat[3].trace_pattern;
}

// The reflection texts shown on a profile plot travel as one more pattern.
bool profile_texts(const Cardomex& c) { return result_file_plot(c) && (c.dlg.write_indices || c.dlg.write_positions); }

// The positions of a reflection file travel so while its comments are shown.
bool reflection_file_texts(const Cardomex& c) { return c.reflections_file_read && c.dlg.reflexion_comments; }

// True adds a pattern after those held. pgf_text uses it for the count and the loop,
// write_text_fonts for the (hkl) font line, so one test keeps them in step.
bool text_pattern_written(const Cardomex& c) { return profile_texts(c) || reflection_file_texts(c); }

// The label of reflection i (from 0) of pattern r: its text, its phase
// (I2), four blanks and its propagation vector (blank without one).
std::string reflection_label(const Cardomex& c, int r, int i) {
  // A reflection past the end of the labels gets an empty text but still its phase and vector.
  const std::string text = i < static_cast<int>(c.refl_labels.size()) ? text::rtrim(c.refl_labels[i]) : std::string();
  return text + " " + write_I(reflection_phase(c, r, i), 2) + "    " + text::rtrim(k_text(c, r, i));
}

// Phases count from 1; one outside the list reads as switched off.
int phase_flag(const std::vector<int>& v, int phase) {
  return phase >= 1 && phase <= static_cast<int>(v.size()) ? v[static_cast<std::size_t>(phase - 1)] : 0;
}

// The text of reflection i on the plot: its label for (hkl) texts, then its
// position and d-spacing as the phase's switches ask.
std::string composed_text(const Cardomex& c, int i, float wavelength) {
  const Dialog_State& s = c.dlg;
  std::string text = s.write_indices ? reflection_label(c, 4, i) : std::string();
  if (!s.write_positions) return text;
  const float x = c.pat[3].X[static_cast<std::size_t>(i)];
  std::string comment;
  // A d-spacing needs a wavelength and an x space of code 1; without either the position alone is
  // given, whatever the phase's switches say.
  if (wavelength < 1.0e-6f || c.x_space != 1) {
    comment = write_F(x, 12, 4);
  } else {
    // x is 2theta in degrees, so dividing by 360 gives theta in half turns: at x = 60 the sine is
    // 0.5, and a wavelength of 1.54 gives d = 1.54.
    const double d = wavelength / (2.0 * std::sin(3.14159265358979 * x / 360.0));
    // A reflection without a phase counts as phase 1.
    const int phase = i < static_cast<int>(c.pat[3].phase.size()) ? c.pat[3].phase[i] : 1;
    const bool pos = phase_flag(s.write_position_reflexion, phase), dsp = phase_flag(s.write_d_reflexion, phase);
    const std::string dtext = " [d = " + trim(write_F(static_cast<float>(d), 12, 4)) + " A]";
    comment = pos && dsp ? write_F(x, 12, 4) + dtext : pos ? write_F(x, 12, 4) : dsp ? dtext : std::string();
  }
  return text::rtrim(text) + "  " + text::rtrim(comment);
}

// The heading and point lines of pattern p: the first case that applies.
void data_lines(const Cardomex& c, int p, bool text_pattern, std::vector<std::string>& L) {
  // The order of the cases matters, as several can hold for one pattern. The heading chosen
  // decides how the reader takes the lines: COMMENT and TEXT go to text_points, SIGY and the plain
  // heading to points.
  const Pattern& q = c.pat[static_cast<std::size_t>(p - 1)];
  const auto xy = [](float x, float y) { return write_F(x, 15, 7) + write_F(y, 15, 7); };
  // Bounded by both lists as well as by the count, so no index runs past the shorter one.
  const int n = std::min({q.nombre_de_points, static_cast<int>(q.X.size()), static_cast<int>(q.Y.size())});
  if (text_pattern && !profile_texts(c)) {  // a reflection file's positions, at their labels' height
    L.push_back("#   DATA: X Y TEXT");
    // The text of each point is its own position.
    for (const float x : c.reflection_file_x) L.push_back(xy(x, label_height(c, x)) + write_F(x, 15, 7));
    return;
  }
  if (text_pattern) {
    const Pattern& r = c.pat[3];
    // The wavelength is that of the one selected pattern, or of the first one drawn, and of
    // pattern 1 at the least.
    const int first = c.nb_selected_patterns == 1 && c.selected_pattern >= 1 ? c.selected_pattern : std::max(1, first_traced(c));
    const float wave = c.pat[static_cast<std::size_t>(first - 1)].longueur_d_onde;
    L.push_back("#   DATA: X Y TEXT");
    for (int i = 0; i < r.nombre_de_points; ++i) L.push_back(xy(r.X[i], r.Y[i]) + "     " + composed_text(c, i, wave));
    return;
  }
  if (p >= 4 && result_file_plot(c)) {
    L.push_back("#   DATA: X Y COMMENT");
    for (int i = 0; i < n; ++i) L.push_back(xy(q.X[i], q.Y[i]) + "     " + reflection_label(c, p, i));
    return;
  }
  if (c.crystal_prf_plot && p == 1) {  // single-crystal intensities with their reflections
    L.push_back("#   DATA: X Y COMMENT");
    for (int i = 0; i < n; ++i) {
      std::string line = xy(q.X[i], q.Y[i]) + "     ";
      if (c.plot_F2_F2) {
        line += reflection_label(c, 1, i);
      } else {
        // Against sin(theta)/lambda or for other plots than F2 against F2, the calculated value
        // from pattern 2 goes before the label, 0 where that pattern has no such point.
        const float calc = c.nb_patterns >= 2 && i < c.pat[1].nombre_de_points ? c.pat[1].Y[i] : 0.0f;
        line += " " + write_F(calc, 12, 4) + "     " + reflection_label(c, 1, i);
      }
      L.push_back(line);
    }
    return;
  }
  if (p == 5 && c.pat[0].file.format_number == 100) {  // the peaks of a peak-fit result file
    L.push_back("#   DATA: X Y COMMENT");
    for (int i = 0; i < n; ++i) {
      // A peak without stored parameters gets zeros, which keeps the columns in place.
      const auto par = i < static_cast<int>(c.Profile_parameter.size()) ? c.Profile_parameter[i] : std::array<float, 3>{};
      L.push_back(xy(q.X[i], q.Y[i]) + "     " + " " + write_F(q.X[i], 10, 4) + "   " + write_F(par[0], 10, 2) +
                  write_F(par[1], 8, 4) + write_F(par[2], 8, 4));
    }
    return;
  }
  if (c.pgf_reflections && p == c.pgf_reflection_pattern) {  // texts a graphics file gave its points
    L.push_back("#   DATA: X Y COMMENT");
    for (int i = 0; i < n; ++i)
      L.push_back(xy(q.X[i], q.Y[i]) + "     " +
                  (i < static_cast<int>(c.pgf_reflection_texts.size()) ? text::rtrim(c.pgf_reflection_texts[i]) : std::string()));
    return;
  }
  // Sigmas are written when the pattern has them and they are in use, or when error bars are on
  // for a single pattern.
  const bool sigmas = (q.sigma && c.use_sigmas) || (c.nb_patterns == 1 && c.error_bars_on);
  L.push_back(sigmas ? "#   DATA: X Y SIGY" : "#   DATA: X Y ");
  for (int i = 0; i < n; ++i) {
    std::string line = xy(q.X[i], q.Y[i]);
    // A missing sigma is written as 0, because the reader refuses a line of a SIGY block with
    // fewer than three numbers.
    if (sigmas) line += write_F(i < static_cast<int>(q.sigY.size()) ? q.sigY[i] : 0.0f, 15, 7);
    L.push_back(line);
  }
}

// A template holds the style lines only: no file name, points or data.  The
// text pattern (one after the held ones) has a fixed style.
void pattern_lines(const Cardomex& c, int p, std::vector<std::string>& L, bool tpl) {
  // The text pattern has no entry of its own: it borrows the point count of pattern 4, or of the
  // reflection file's list, and a style of zeros.
  const bool text_pattern = p > c.nb_patterns;
  const Pattern& q = c.pat[static_cast<std::size_t>(text_pattern ? 3 : p - 1)];
  const Plot_Style st = text_pattern ? Plot_Style{0, 0, 0.0f, 0, 0} : get_plot_features(c, p).style;
  L.push_back("#" + std::string(128, '-'));
  L.push_back("# >>>>>>>> PATTERN #: " + write_I(p, 6));
  if (!tpl && !text_pattern && !trim(q.file.file_name).empty()) L.push_back("#        FILE_NAME  : " + text::rtrim(q.file.file_name));
  if (!text_pattern && !trim(q.file.short_name).empty()) L.push_back("#            TITLE  : " + text::rtrim(q.file.short_name));
  // Must equal the number of lines data_lines writes, since the reader takes just that many lines
  // after the heading.
  const int points = text_pattern && !profile_texts(c) ? static_cast<int>(c.reflection_file_x.size()) : q.nombre_de_points;
  if (!tpl) L.push_back("#  NUMBER OF POINTS : " + write_I(points, 10));
  L.push_back("#            MARKER : " + write_I(st.marker, 6));
  L.push_back("#              SIZE : " + write_F(st.size, 6, 1));
  L.push_back("#          RGBCOLOR : " + get_rgb_color(st.colour));
  L.push_back("#             STYLE : " + write_I(st.style, 6));
  L.push_back("#         PEN WIDTH : " + write_I(st.pen_width, 6));
  // The points come last in the block because the reader needs their number before it meets them.
  if (!tpl) data_lines(c, p, text_pattern, L);
}

}  // namespace

// Adds the font table in one of three layouts: "pgf" with keyword lines for the plot file, "set"
// with a blank line and a plain heading, and for other kinds a heading with a colon.
void write_text_fonts(const Cardomex& c, const std::string& kind, std::vector<std::string>& L) {
  if (kind == "pgf") {
    L.push_back("# TEXT FONTS:     Typeface               point     italic  underline  strikeout       bold");
    // the Greek font for a legend that is the standard 2theta one or a leading part of it
    const bool greek = standard_x_legend(c.x_legend) == 1;
    for (const auto& [label, k] : font_labels) {
      // A copy, so that writing the Greek face for the legend does not change the font the plot
      // uses.
      Font_Spec f = c.fonts[static_cast<std::size_t>(k)];
      if (k == Font_X_Legend && greek) f.face = "Symbol";
      // The (hkl) line goes in just before the dialog boxes, and only when a text pattern follows
      // in the file.
      if (k == Font_Dialog && text_pattern_written(c)) L.push_back(font_line("# (hkl) INDICES:  ", c.fonts[Font_Hkl]));
      L.push_back(font_line(label, f));
    }
    return;
  }
  if (kind == "set") L.push_back("");
  L.push_back(kind == "set" ? "[TEXT FONTS]    Typeface               point     italic  underline  strikeout       bold"
                            : "[TEXT FONTS]:    Typeface               point     italic  underline  strikeout       bold");
  const char* labels[8] = {" main title   :  ", " X legend     :  ", " Y legend     :  ", " X graduations:  ",
                           " Y graduations:  ", " file name    :  ", " (hkl) indices:  ", " dialog boxes :  "};
  // The labels stand in the order of `fonts`, the index serving both.
  for (int k = 0; k < 8; ++k) L.push_back(font_line(labels[k], c.fonts[static_cast<std::size_t>(k)]));
}

// Builds the whole file in memory: heading, settings, one block for each pattern, then the end
// line. The caller writes it only once it is complete.
std::string pgf_text(Cardomex& c, bool tpl) {
  std::vector<std::string> L = {tpl ? "# PRF template file created by Cardomex:" : "# .PGF (Cardomex Graphics file) created by Cardomex:",
                                date_text(), "#"};
  settings_lines(c, L);
  // The number of patterns is held to the entries there are, and the text pattern is counted on
  // top.
  const int held = std::min<int>(c.nb_patterns, static_cast<int>(c.pat.size()));
  const int n = held + (text_pattern_written(c) ? 1 : 0);
  // Patterns that are not drawn are counted here though a plot file leaves them out. The reader
  // counts the PATTERN lines itself and uses this number only for its limit and to select a single
  // pattern.
  L.push_back("# NUMBER OF PATTERNS:" + std::string(7, ' ') + write_I(n, 6));
  for (int k = 0; k < n; ++k) {
    // A negative plot order writes the blocks backwards: with three patterns 3, 2, 1. The reader
    // numbers them in the order met, not by the number written.
    const int p = c.plot_order_positive ? k + 1 : n - k;
    // The test on `held` comes before the look at the pattern because the text pattern has no
    // entry to look at. A template keeps the styles of hidden patterns too.
    if (!(tpl || p > held || c.pat[static_cast<std::size_t>(p - 1)].trace_pattern)) continue;
    if (p <= held) take_data_directory(c, p);
    pattern_lines(c, p, L, tpl);
  }
  // The reader takes a file without this line as a failure, so a file cut short is noticed.
  L.push_back("# END OF FILE");
  std::string text;
  for (const auto& l : L) text += l + "\n";
  return text;
}

// Three kinds by how `kind` begins: "last" writes last.pgf in the program directory without
// asking, "PRF_template" asks for a .TPL name, and others ask for a .PGF name. False means
// cancelled, no program directory or a failed write.
bool save_as_pgf(Cardomex& c, const std::string& kind) {
  std::string path;
  const bool last = kind.compare(0, 4, "last") == 0;
  const bool tpl = kind.compare(0, 12, "PRF_template") == 0;
  if (last) {
    // Returning here also means that path.back() below has a character to look at.
    if (trim(c.program_directory).empty()) return false;
    path = trim(c.program_directory);
    path += (path.back() == '/' ? "" : "/") + std::string("last.pgf");
  } else if (tpl) {
    path = c.prf_template_file;
    if (!rwkit::get_save_file_name(path, {{"PRF template file (*.TPL)", "*.TPL"}},
                                   "Select a file name to create a PRF template file:", c.working_directory) ||
        trim(path).empty())
      return false;
    // The extension is added only to a name without a dot; the folder is left out of the test, as
    // it may have dots of its own.
    if (platform::file_name_part(path).find('.') == std::string::npos) path += ".TPL";
    // the file chosen is the current file; the next save dialogs start on it
    c.prf_template_file = c.plot_file_name = c.current_file = path;
    get_name_directory(path, c.selected_short_name, c.working_directory);
  } else {
    path = c.plot_file_name;
    if (!rwkit::get_save_file_name(path, {{"Cardomex file (*.PGF)", "*.PGF"}},
                                   "Select a file name to save the plot as Cardomex graphic file:",
                                   c.working_directory) ||
        trim(path).empty())
      return false;
    if (platform::file_name_part(path).find('.') == std::string::npos) path += ".PGF";
    // Names and directory change only after the dialog is accepted, so a cancelled save leaves
    // them. They are kept even if the writing then fails.
    c.plot_file_name = c.current_file = path;
    get_name_directory(path, c.selected_short_name, c.working_directory);
  }
  std::string why;
  if (!cardomex_files::replace_text_file(path, pgf_text(c, tpl), &why)) {
    message(c, "! Problem ! " + path + ": " + why, "Cardomex message:" + platform::file_name_part(path));
    if (c.log_window_on) write_log_file(c, " => ERROR in file  : " + trim(path));
    return false;
  }
  // The "last" save reports its failures but not its success.
  if (!last) message(c, platform::file_name_part(path) + " file has been created", "Cardomex message:");
  return true;
}

// ---- Reading

namespace {

// Reads a plot file line by line: `at` moves through the lines, `counter` is the pattern being
// filled, and each keyword stores its value in `c` at once. lecture_fichier_pgf fills the members
// by position, so their order here must match its list.
struct Pgf_Reader {
  Cardomex& c;
  std::string file;
  std::vector<std::string> lines;
  std::size_t at = 0;  // the next line
  int counter = 0;     // patterns met
  bool ok = true;      // the success flag; a later point block sets it again
  // A minimum above its maximum means that the file gave no range; finish tests for it.
  float xmin = 1, xmax = 0, ymin = 1, ymax = 0;
  bool tpl = false;   // a PRF template onto the plot held
  Plot_Style spare;   // the styles of a template beyond the four profile curves

  // Stops the reading with the file, the line and what was wrong.
  bool stop(const std::string& what) {
    // `at` has already moved past the line being read, so it is that line's number counted from 1.
    message(c, "! Error reading the " + platform::file_name_part(file) + " file, line " + std::to_string(at) + ": " +
                   what + " !",
            "Cardomex message: ");
    c.data_read_ok = false;
    return false;
  }
  // A box of its own text, titled with the data file: the reading stops.
  bool stop_said(const std::string& text, const std::string& title) {
    message(c, text, title);
    c.data_read_ok = false;
    return false;
  }
  static std::string cleaned(std::string s) {
    // The cut applies to keyword lines and excluded regions; the point blocks read their lines
    // whole.
    if (s.size() > 132) s.resize(132);
    // Takes off the leading "#" marks, then the ">" marks, with the blanks between: "# >>>>>>>>
    // PATTERN #: 2" becomes "PATTERN #: 2". The second "#" stays because it no longer leads.
    for (char mark : {'#', '>'}) {
      for (;;) {
        const auto k = s.find_first_not_of(' ');
        if (k == std::string::npos || s[k] != mark) break;
        s.erase(0, k + 1);
      }
    }
    const auto k = s.find_first_not_of(' ');
    return k == std::string::npos ? std::string() : s.substr(k);
  }
  static std::string value_of(const std::string& line) {
    // The first colon ends the key, so a value may contain colons. A line without one is its own
    // value.
    const auto colon = line.find(':');
    return trim(colon == std::string::npos ? line : line.substr(colon + 1));
  }
  std::vector<float> reals(const std::string& v, bool& good) { return free_reals(v, good); }
  // Only the first item counts; whatever follows it is ignored.
  bool one_int(const std::string& v, int& n) {
    const auto items = free_items(v);
    return !items.empty() && read_int(items[0], n);
  }
  // A per-pattern keyword needs a pattern: false, the reading stopped, before any.
  bool check_pat_number(int n) {
    // stop_said gives false, so the message appears only when the number is 0.
    return n != 0 || stop_said("PATTERN NUMBER NOT DEFINED !", "Cardomex message: " + trim(c.current_file));
  }
  bool no_point_count() {
    return stop_said("NUMBER OF POINTS NOT DEFINED !", "Cardomex message: " + trim(c.current_file));
  }
  // The counter starts at 1 with the first PATTERN line, hence the index one lower. A null pointer
  // means that the reading has been stopped with a message.
  Pattern* current() {
    if (!check_pat_number(counter)) return nullptr;
    return &c.pat[static_cast<std::size_t>(counter - 1)];
  }
  Plot_Style& style() {
    // The first four styles of a template go to the profile curves; later ones land in `spare`,
    // which nothing else uses, so their lines are read without effect.
    if (tpl) return counter <= 4 ? c.PRF_pattern[static_cast<std::size_t>(counter - 1)] : spare;
    // Patterns beyond the number of styles start again from the first one.
    return c.style[static_cast<std::size_t>(counter - 1) % c.style.size()];
  }

  bool x_space(const std::string& v);
  bool range(const std::string& v, bool x);
  bool excluded(const std::string& v);
  bool frame(const std::string& v);
  bool points(const std::string& v, int columns);
  bool text_points(bool labels);
  bool graduations(const std::string& v);
  bool write_text(const std::string& v);
  bool grid(const std::string& v);
  // Each group: true when the line is its own, `go` false when the reading stops.
  bool plot_keyword(const std::string& line, const std::string& v, bool& go);
  bool look_keyword(const std::string& line, const std::string& v, bool& go);
  bool list_keyword(const std::string& line, const std::string& v, bool& go);
  bool pattern_keyword(const std::string& line, const std::string& v);
  bool keyword(const std::string& line);
  void finish();
  void finish_template();
};

bool Pgf_Reader::x_space(const std::string& v) {
  // The second code may be missing and then counts as 0; one that is there must be a whole number.
  const auto items = free_items(v);
  int code = 0, second = 0;
  if (items.empty() || !read_int(items[0], code) || (items.size() > 1 && !read_int(items[1], second)))
    return stop("the x-space code is not a number");
  c.x_space = code;
  if (code == 0) {  // a micro-structure plot: Williamson-Hall (-1) or average size-strain (-2)
    c.microstructure_plot = true;
    if (second == -1 || second == -2) {
      c.dlg.whp_plot = second == -1;
      c.ass_plot = c.dlg.ass_plot = second == -2;
    } else {
      ok = false;  // the reading goes on
    }
  } else if (code == 1) {
    // the measured variable: 2theta, time of flight or energy
    c.x_is_tof = second != 0 && second != 2;
    // Codes 0 and 2 have flags of their own and every other value leaves x_is_tof set, so exactly
    // one of the three is on.
    c.x_is_energy = second == 2;
    c.x_is_2theta = second == 0;
    c.pgf_x_variable = second;
  } else if (code == 4 || code == -1 || code == -2) {  // the single-crystal plot types
    c.plot_I_stl = code == 4;
    c.plot_F2_F2 = code == -1;
    c.plot_flipping_ratio = code == -2;
  }
  return true;
}

// Takes 2 values (the limits), 6 (with the first and last graduations and their switches) or 7
// (with the extra minor tics). A blank value stops the reading, another count only clears `ok`.
bool Pgf_Reader::range(const std::string& v, bool x) {
  if (v.empty()) return stop("the plot range is blank");
  bool good = false;
  const auto r = reals(v, good);
  Axis_Graduations& g = x ? c.gx : c.gy;
  if (!good || (r.size() != 2 && r.size() != 6 && r.size() != 7)) {
    ok = false;  // the reading goes on
    return true;
  }
  (x ? xmin : ymin) = r[0];
  (x ? xmax : ymax) = r[1];
  if (r.size() >= 6) {
    g.first = r[2], g.last = r[3];
    // 1 in the file means fixed by hand, so the automatic flag is its opposite.
    g.auto_first = r[4] != 1.0f, g.auto_last = r[5] != 1.0f;
    g.extra_minor = r.size() == 7 && r[6] == 1.0f;
  }
  return true;
}

// The regions stand on the lines after the count, and this loop moves `at` past them so that the
// main loop does not see them.
bool Pgf_Reader::excluded(const std::string& v) {
  Dialog_State& s = c.dlg;
  int n = 0;
  if (!one_int(v, n) || n < 0) return stop("the number of excluded regions is not a count");
  // The lists of limits are not enlarged here, so their size is the most the file may ask for.
  if (n > static_cast<int>(s.excluded_min.size())) return stop("too many excluded regions");
  for (int j = 0; j < n; ++j) {
    if (at >= lines.size()) return stop("the file ends inside the excluded regions");
    bool good = false;
    // The label holds the region's number before its colon; value_of drops it, or it would be read
    // as the first limit.
    const auto r = reals(value_of(cleaned(lines[at++])), good);
    if (!good || r.size() < 2) return stop("two limits of an excluded region expected");
    s.excluded_min[j] = r[0], s.excluded_max[j] = r[1];
  }
  // Set only once all limits are read, so a file that stops halfway does not change the number of
  // regions in use.
  s.nb_excluded_regions = n;
  return true;
}

bool Pgf_Reader::frame(const std::string& v) {
  bool good = false;
  const auto r = reals(v, good);
  if (!good || (r.size() != 1 && r.size() != 6 && r.size() != 10)) return stop("1, 6 or 10 frame values expected");
  float width = r[0];
  c.frame_fraction = width;
  // Starts from the values in use, so a line with the fraction alone leaves the thicknesses and
  // lengths as they are.
  std::array<int, 9> k{c.frame_line_thickness, c.gx.major_thickness, c.gy.major_thickness, c.gx.minor_thickness,
                       c.gy.minor_thickness, c.gx.major_length, c.gy.major_length, c.gx.minor_length,
                       c.gy.minor_length};
  if (r.size() == 6) {
    const int v6[5] = {whole_number(r[1]), whole_number(r[2]), whole_number(r[3]), whole_number(r[4]), whole_number(r[5])};
    // The six-value form has one number for both axes: after the fraction, 3 3 1 4 3 becomes 3, 3
    // 3, 1 1, 4 4, 3 3.
    k = {v6[0], v6[1], v6[1], v6[2], v6[2], v6[3], v6[3], v6[4], v6[4]};
  } else if (r.size() == 10) {
    for (int j = 0; j < 9; ++j) k[j] = whole_number(r[j + 1]);
  }
  // Each value outside 0 to 9 falls back to its own default; the others are kept. The fraction is
  // treated alike: outside 0.2 to 0.8 it becomes 0.7.
  const int defaults[9] = {3, 3, 3, 1, 1, 4, 4, 3, 3};
  for (int j = 0; j < 9; ++j)
    if (k[j] < 0 || k[j] > 9) k[j] = defaults[j];
  if (width > 0.8f || width < 0.2f) width = 0.7f;
  c.frame_fraction = c.frame_width = width;
  // The frame is centred: 0.7 runs from 0.15 to 0.85 in both directions.
  c.frame_left = c.frame_top = 0.5f - 0.5f * width;
  c.frame_right = c.frame_bottom = 0.5f + 0.5f * width;
  c.frame_line_thickness = k[0];
  c.gx.major_thickness = k[1], c.gy.major_thickness = k[2], c.gx.minor_thickness = k[3], c.gy.minor_thickness = k[4];
  c.gx.major_length = k[5], c.gy.major_length = k[6], c.gx.minor_length = k[7], c.gy.minor_length = k[8];
  return true;
}

// Reads as many lines as NUMBER OF POINTS announced, so that line must come first in the block.
// Blank lines are not passed over: one inside the block stops the reading, and so does the end of
// the file.
bool Pgf_Reader::points(const std::string&, int columns) {
  Pattern* p = current();
  if (!p) return false;
  if (p->nombre_de_points == 0) return no_point_count();
  const int n = p->nombre_de_points;
  // All three lists get the full length, so a block without sigmas leaves zeros in sigY.
  p->X.assign(n, 0.0f), p->Y.assign(n, 0.0f), p->sigY.assign(n, 0.0f);
  for (int i = 0; i < n; ++i) {
    if (at >= lines.size()) return stop("the file ends after " + std::to_string(i) + " of " + std::to_string(n) + " points");
    const auto items = free_items(lines[at++]);
    // Further columns on a line are ignored.
    const std::size_t want = columns == 3 ? 3 : 2;
    if (items.size() < want || !read_real(items[0], p->X[i]) || !read_real(items[1], p->Y[i]) ||
        (want == 3 && !read_real(items[2], p->sigY[i])))
      return stop(std::string(want == 3 ? "x, y and sigma" : "x and y") + " expected");
  }
  p->sigma = columns == 3;
  // Clears a failure that an earlier setting left in `ok`; one met after the last point block
  // still counts in finish.
  ok = true;
  return true;
}

// Points with a text each: x, y and the text after them; the texts of a
// "TEXT" block are drawn as labels.
bool Pgf_Reader::text_points(bool labels) {
  Pattern* p = current();
  if (!p) return false;
  if (p->nombre_de_points == 0) return no_point_count();
  // The count is cut to the limit. The lines beyond it return to the main loop, where a line that
  // begins with a number matches no keyword and is passed over.
  if (p->nombre_de_points > c.max_refl) {
    message(c, "! Increase MaxRefl and MaxPoints in \"Cardomex.set\" to plot all data points !", "Cardomex message: ");
    p->nombre_de_points = c.max_refl;
  }
  const int n = p->nombre_de_points;
  p->X.assign(n, 0.0f), p->Y.assign(n, 0.0f), p->sigY.assign(n, 0.0f);
  std::vector<std::string> texts(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    if (at >= lines.size()) return stop("the file ends after " + std::to_string(i) + " of " + std::to_string(n) + " points");
    const std::string l = trim(lines[at++]);
    const auto items = free_items(l);
    if (items.size() < 2 || !read_real(items[0], p->X[i]) || !read_real(items[1], p->Y[i]))
      return stop("x, y and a comment expected");
    // the comment: what follows the second blank-separated field
    std::size_t k = l.find_first_of(" \t");
    // Steps over the blanks after x, then over y: "10.5 200  1 0 1" gives "1 0 1". With nothing
    // after y the text is empty.
    if (k != std::string::npos) k = l.find_first_not_of(" \t", k);
    if (k != std::string::npos) k = l.find_first_of(" \t", k);
    texts[static_cast<std::size_t>(i)] = k == std::string::npos ? std::string() : trim(l.substr(k));
  }
  p->sigma = false;
  ok = true;
  // One set of texts is held for the whole plot, so a later block of this kind replaces the one
  // before it.
  c.pgf_reflections = true;
  c.pgf_reflection_pattern = counter;
  c.pgf_reflection_texts = std::move(texts);
  c.dlg.write_indices = labels;  // texts were the labels of the plot, comments are shown on a click
  return true;
}

bool starts(const std::string& s, const char* key) { return s.rfind(key, 0) == 0; }

// The comments of a plot file's points, dropped with a plot file that failed.
void forget_point_texts(Cardomex& c) {
  c.pgf_reflections = false, c.pgf_reflection_pattern = 0;
  c.pgf_reflection_texts.clear();
}

}  // namespace

namespace pgf_detail {

// Compares the beginning only, in any case of letters. Setting one scale clears the other two; an
// unknown word leaves the scale as it was.
void read_y_scale(Cardomex& c, const std::string& v) {
  const std::string w = l_case(v);
  if (w.rfind("linear", 0) == 0) c.y_scale_linear = true, c.y_scale_log = c.y_scale_sqrt = false;
  else if (w.rfind("log", 0) == 0) c.y_scale_log = true, c.y_scale_linear = c.y_scale_sqrt = false;
  else if (w.rfind("sqrt", 0) == 0) c.y_scale_sqrt = true, c.y_scale_linear = c.y_scale_log = false;
}

}  // namespace pgf_detail

namespace {

// Two values give the major intervals and set the minor ones to 0, four give both. Another number
// of values keeps the intervals in use.
bool Pgf_Reader::graduations(const std::string& v) {
  const auto items = free_items(v);
  int g[4] = {0, 0, 0, 0};
  for (std::size_t k = 0; k < items.size() && k < 4; ++k)
    if (!read_int(items[k], g[k])) return stop("whole numbers of intervals expected");
  if (items.size() == 2 || items.size() == 4) {
    c.gx.intervals = g[0], c.gy.intervals = g[1];
    c.gx.minor_intervals = items.size() == 4 ? g[2] : 0, c.gy.minor_intervals = items.size() == 4 ? g[3] : 0;
  }
  // Set after the intervals in each case, since 0 intervals is how the file says automatic.
  c.gx.automatic = c.gx.intervals == 0, c.gy.automatic = c.gy.intervals == 0;
  return true;
}

bool Pgf_Reader::write_text(const std::string& v) {
  const auto items = free_items(v);
  int f[4] = {0, 0, 0, 0};
  if (items.size() < 4) return stop("four switches expected");
  for (int k = 0; k < 4; ++k)
    if (!read_int(items[k], f[k])) return stop("four switches expected");
  // Only 1 switches on; other whole numbers count as off.
  c.write_x_graduations = f[0] == 1, c.write_y_graduations = f[1] == 1, c.negative_graduations = f[2] == 1;
  // both file-name switches cleared, then the template's or the plot's set
  c.write_prf_filename = c.write_file_names = false;
  (tpl ? c.write_prf_filename : c.write_file_names) = f[3] == 1;
  return true;
}

bool Pgf_Reader::grid(const std::string& v) {
  const auto items = free_items(v);
  int a = 0, b = 0;
  if (items.size() < 2 || !read_int(items[0], a) || !read_int(items[1], b)) return stop("two grid switches expected");
  c.gx.grid = a == 1, c.gy.grid = b == 1;
  return true;
}

// The scales, legends, positions, ranges, excluded regions, graduations,
// texts, grid, frame and error bars.
bool Pgf_Reader::plot_keyword(const std::string& line, const std::string& v, bool& go) {
  // The returns use the comma operator: `go` takes the outcome of the helper and the function then
  // answers true, meaning that the line was its own even when the reading must stop.
  go = true;
  if (starts(line, "X SPACE")) return go = tpl || x_space(v), true;  // the data keep their own x variable
  // The scale of a template is kept as text and not applied here; the reader empties it at its
  // start.
  if (tpl && starts(line, "Y SCALE")) return c.template_y_scale = v, true;
  if (starts(line, "Y SCALE")) return pgf_detail::read_y_scale(c, v), true;
  // the texts of a template's legends name the data of its own plot
  if (tpl && (starts(line, "MAIN LEGEND TEXT") || starts(line, "X LEGEND TEXT") || starts(line, "Y LEGEND TEXT")))
    return true;
  if (starts(line, "MAIN LEGEND TEXT")) return c.title = v, true;
  if (starts(line, "X LEGEND TEXT")) return c.x_legend = v == two_theta_pgf ? two_theta_legend : v, true;
  if (starts(line, "Y LEGEND TEXT")) return c.y_legend = v, true;
  const char* positions[4] = {"X LEGEND POSITION", "Y LEGEND POSITION", "MAIN LEGEND POSITION", "FILENAME POSITION"};
  for (int k = 0; k < 4; ++k)
    if (starts(line, positions[k])) {
      bool good = false;
      const auto r = reals(v, good);
      if (!good || r.size() < 3) return go = stop("a position and a rotation expected"), true;
      // Values after the third are ignored.
      position_of(c, k) = {r[0], r[1], r[2]};
      return true;
    }
  // Must stand before the two range lines below, which would otherwise take the template's range
  // for the plot.
  if (tpl && (starts(line, "XMIN XMAX") || starts(line, "YMIN YMAX"))) return true;  // the range of another plot
  if (starts(line, "XMIN XMAX")) return go = range(v, true), true;
  if (starts(line, "YMIN YMAX")) return go = range(v, false), true;
  if (starts(line, "NUMBER OF EXCLUDED REGIONS")) return go = excluded(v), true;
  if (starts(line, "X AND Y GRADUATIONS")) return go = graduations(v), true;
  if (starts(line, "WRITE TEXT")) return go = write_text(v), true;
  if (starts(line, "GRID")) return go = grid(v), true;
  if (starts(line, "FRAME FEATURES")) return go = frame(v), true;
  if (starts(line, "DRAW ERROR BARRS")) return c.error_bars_on = !v.empty() && (v[0] == 'Y' || v[0] == 'y'), true;
  return false;
}

// The colours and fonts of the plot's texts and frame.
bool Pgf_Reader::look_keyword(const std::string& line, const std::string& v, bool& go) {
  // The colours are tried before the fonts because "X LEGEND COLOR" also begins with the font key
  // "X LEGEND".
  go = true;
  const char* colours[9] = {"MAIN TITLE COLOR",        "X LEGEND COLOR",        "Y LEGEND COLOR",
                            "X GRADUATIONS COLOR",     "Y GRADUATIONS COLOR",   "BACKGROUND SCREEN COLOR",
                            "BACKGROUND TEXT COLOR",   "BACKGROUND PLOT COLOR", "PLOT FRAME COLOR"};
  for (int k = 0; k < 9; ++k) {
    if (!starts(line, colours[k])) continue;
    int colour = 0;
    // A colour is either RGB(r,g,b) or a plain whole number.
    if (u_case(v).rfind("RGB(", 0) == 0 ? !decode_rgb_color(v, colour) : !read_int(v, colour))
      return go = stop("a colour RGB(r,g,b) expected"), true;
    colour_of(c, k) = colour;
    return true;
  }
  const std::pair<const char*, int> fonts[7] = {{"MAIN TITLE", Font_Main_Title}, {"X LEGEND", Font_X_Legend},
                                                {"Y LEGEND", Font_Y_Legend},     {"X GRADUATIONS", Font_X_Grad},
                                                {"Y GRADUATIONS", Font_Y_Grad},  {"(hkl) INDICES", Font_Hkl},
                                                {"DIALOG BOXES", Font_Dialog}};
  for (const auto& [key, k] : fonts)
    if (starts(line, key)) {
      // Read into a copy, so a line that gives nothing usable leaves the font in use unchanged.
      Font_Spec f = c.fonts[static_cast<std::size_t>(k)];
      // the Greek font stood for the 2theta legend, which is written in full here
      if (read_font_params(line, f) > 0 && !(k == Font_X_Legend && f.face == "Symbol"))
        c.fonts[static_cast<std::size_t>(k)] = f;
      // Called after the new font is stored, as the dialog font is passed on through `c`.
      if (k == Font_Dialog) font_for_dialog_box(c);
      return true;
    }
  return false;
}

// The file names, the count of patterns and the start of each pattern.
bool Pgf_Reader::list_keyword(const std::string& line, const std::string& v, bool& go) {
  go = true;
  int n = 0;
  if (starts(line, "FILE NAME")) {
    // The same key has two meanings: before the first pattern it is the font of the file names,
    // inside a pattern the name of the data file.
    if (counter == 0) {
      read_font_params(line, c.fonts[Font_File_Name]);
      return true;
    }
    if (tpl) return true;
    const auto items = free_items(v);
    c.pat[static_cast<std::size_t>(counter - 1)].file.file_name = trim(c.working_directory) + (items.empty() ? "" : items[0]);
    return true;
  }
  if (starts(line, "NUMBER OF PATTERNS")) {
    if (!one_int(v, n) || n < 0) return go = stop("a number of patterns expected"), true;
    // Checked before any pattern is touched, and ended with a message that names the setting
    // instead of the line.
    if (n > c.max_patterns) {
      message(c, " !! Increase MaxPoints in " + trim(c.settings_file_name) + " to plot all the data files !!",
              "Cardomex message: Read PGF file:");
      c.data_read_ok = false;
      return go = false, true;
    }
    if (n == 1 && !tpl) c.selected_pattern = 1;
    return true;
  }
  if (starts(line, "PATTERN")) {
    // The count announced may be missing or too low, so each new pattern is checked against the
    // limit as well.
    if (counter >= std::min<int>(c.max_patterns, static_cast<int>(c.pat.size())))
      return go = stop("more patterns than Max_Patterns"), true;
    // The old pattern is emptied, so finish can tell from the size of X whether this file brought
    // its points. A template leaves the data held in place.
    if (!tpl) c.pat[static_cast<std::size_t>(counter)] = Pattern{};
    ++counter;
    return true;
  }
  if (tpl && starts(line, "FILE_NAME")) return true;
  if (starts(line, "FILE_NAME")) {
    const auto items = free_items(v);
    // Sets the current name and directory; the directory is also the one a later "FILE NAME" line
    // puts before its name.
    if (!items.empty()) get_name_directory(items[0], c.selected_short_name, c.working_directory);
    return true;
  }
  return false;
}

// A line of the current pattern: its title, points and style.
bool Pgf_Reader::pattern_keyword(const std::string& line, const std::string& v) {
  int n = 0;
  Pattern* p = nullptr;
  const char* per_pattern[] = {"TITLE", "NUMBER OF POINTS", "FORMAT", "MARKER", "SIZE", "RGBCOLOR", "STYLE", "PEN WIDTH",
                               "DATA: X Y"};
  // Lines of dashes, notes and unknown keys end here and are passed over.
  if (std::none_of(std::begin(per_pattern), std::end(per_pattern), [&](const char* k) { return starts(line, k); }))
    return true;  // a line that matches no keyword
  // A known key before the first PATTERN line stops the reading.
  if (!(p = current())) return false;
  // a template's patterns lend their styles, never their data or names
  if (tpl && (starts(line, "TITLE") || starts(line, "NUMBER OF POINTS") || starts(line, "FORMAT") || starts(line, "DATA: X Y")))
    return true;
  if (starts(line, "TITLE")) {
    // the title as written: its own leading blanks stay, the one after the colon goes
    const auto colon = line.find(':');
    // Taken from the line rather than from `v`, which has lost its leading blanks.
    std::string t = colon == std::string::npos ? std::string() : text::rtrim(line.substr(colon + 1));
    if (!t.empty() && t[0] == ' ') t.erase(0, 1);
    return p->file.short_name = t, true;
  }
  // The longer keys are tested first, because "DATA: X Y" is the beginning of each of them.
  if (starts(line, "DATA: X Y SIGY")) return points(v, 3);
  if (starts(line, "DATA: X Y COMM") || starts(line, "DATA: X Y TEXT")) return text_points(starts(line, "DATA: X Y TEXT"));
  if (starts(line, "DATA: X Y")) return points(v, 2);
  if (starts(line, "RGBCOLOR")) {
    if (!decode_rgb_color(v, style().colour)) return stop("a colour RGB(r,g,b) expected");
    // The change flags tell of styles brought by a plot file; a template writes to its own styles
    // and leaves the flags alone.
    if (!tpl) c.own_styles = c.colors_changed = true;
    return true;
  }
  if (starts(line, "SIZE")) {
    float s = 0;
    const auto items = free_items(v);
    if (items.empty() || !read_real(items[0], s)) return stop("a marker size expected");
    style().size = s;
    if (!tpl) c.markers_changed = true;
    return true;
  }
  // All keys left from here on carry a whole number, so it is read once for them.
  if (!one_int(v, n)) return stop("a whole number expected");
  if (starts(line, "NUMBER OF POINTS")) {
    if (n == 0) return stop_said("! NUMBER OF POINTS = 0 !", "Cardomex message: ");
    if (n < 0) return stop("a number of points expected");
    // The count is taken from max_points after the call, so it follows whatever limit the call
    // leaves.
    if (n > c.max_points) increase_maxpoints(c, n), n = c.max_points;
    p->nombre_de_points = n;
  } else if (starts(line, "FORMAT")) {
    p->file.format_number = n;
  } else if (starts(line, "MARKER")) {
    style().marker = n;
    if (!tpl) c.markers_changed = true;
  } else if (starts(line, "STYLE")) {
    style().style = n;
    if (!tpl) c.styles_changed = true;
  } else {
    // The pen width is the only key left for this branch; a new key added to the list above needs
    // a branch before it.
    style().pen_width = n;
    if (!tpl) c.pen_widths_changed = true;
  }
  return true;
}

// One cleaned line; false when the reading stops.
bool Pgf_Reader::keyword(const std::string& line) {
  const std::string v = value_of(line);
  bool go = true;
  // The order of the groups matters: "X LEGEND TEXT" and "X LEGEND POSITION" must be met by
  // plot_keyword before look_keyword, whose font key "X LEGEND" would take them.
  if (plot_keyword(line, v, go) || look_keyword(line, v, go) || list_keyword(line, v, go)) return go;
  return pattern_keyword(line, v);
}

void Pgf_Reader::finish() {
  if (tpl) return finish_template();
  // Every pattern met must have points, and X must have the length announced. One that falls short
  // drops the whole plot, because the later steps index X by the count.
  for (int k = 0; k < counter; ++k) {
    const Pattern& p = c.pat[static_cast<std::size_t>(k)];
    if (p.nombre_de_points == 0 || static_cast<int>(p.X.size()) != p.nombre_de_points) {
      stop("pattern " + std::to_string(k + 1) + " has no point block of its NUMBER OF POINTS");
      c.nb_patterns = 0;
      forget_point_texts(c);
      return;
    }
  }
  c.nb_patterns = c.nb_selected_patterns = counter;
  c.room_for_results = counter != c.max_patterns;
  // `ok` is false here when a setting after the last point block could not be read, for instance a
  // range with three values.
  c.data_read_ok = ok && counter > 0;
  if (!c.data_read_ok) return forget_point_texts(c);
  // The starting values 1 and 0 fail this test, so a range the file never gave counts as missing.
  const bool x_given = xmin <= xmax, y_given = ymin <= ymax;
  // The ranges the file gives are the plot's full range; a range it leaves
  // out (its minimum above its maximum) comes from the points.
  calcul_extrema(c);
  // Placed after calcul_extrema, which would otherwise overwrite the file's limits with those of
  // the points.
  if (x_given) c.data_x_min = c.zoom_xmin = xmin, c.data_x_max = c.zoom_xmax = xmax;
  if (y_given) c.data_y_min = c.zoom_ymin = ymin, c.data_y_max = c.zoom_ymax = ymax;
  if (x_given) {
    // Both ranges given make a zoom. With x alone the y limits are worked out from the points
    // inside that range, so this call comes after the x limits are set.
    c.zoom_on = y_given;
    c.focus_active = !y_given;
    if (!y_given) calcul_yextrema_range(c);
  }
}

// A template leaves the plot its own range: the limits follow the data held.
void Pgf_Reader::finish_template() {
  // A template needs one PATTERN line at the least. With none the success flag ends as false and a
  // message is shown.
  c.data_read_ok = ok && counter > 0;
  if (counter == 0) stop("no PATTERN in the template");
}

}  // namespace

// Loads the file whole, then hands each cleaned line to `keyword` until the end line is met.
// `kind` beginning with "TPL" reads a template onto the plot held; otherwise the patterns are
// replaced.
void lecture_fichier_pgf(Cardomex& c, const std::string& kind) {
  const bool tpl = kind.compare(0, 3, "TPL") == 0;
  Pgf_Reader r{c, trim(tpl ? c.prf_template_file : c.current_file), {}, 0, 0, true, 1, 0, 1, 0, tpl, {}};
  if (tpl) c.template_y_scale.clear();
  std::ifstream in(r.file, std::ios::binary);
  // Cleared first, so that every early return counts as a failure; finish sets it again.
  c.data_read_ok = false;
  if (!tpl) c.plot_F2_F2 = false;
  if (r.file.empty() || !in) return;  // the reading fails, unsaid
  // A carriage return at the end of a line is dropped, and each line passes through file_text
  // before it is stored.
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    r.lines.push_back(cardomex_files::file_text(l));
  }
  // a plot file that fails leaves no pattern and no texts of its points
  const auto failed = [&c, tpl]() {
    if (tpl) return;
    c.nb_patterns = 0;
    forget_point_texts(c);
  };
  // `at` moves on before the line is handled, so a keyword with a block after it starts reading at
  // the block's first line.
  while (r.at < r.lines.size()) {
    const std::string line = Pgf_Reader::cleaned(r.lines[r.at++]);
    // What follows the end line is not read.
    if (starts(line, "END OF FILE")) return r.finish();
    if (!r.keyword(line)) return failed();
  }
  // Reached only when the lines run out before the end line, as in a file cut short.
  r.stop("no \"END OF FILE\" line");
  failed();
}

}  // namespace cardomex
