// The Rietveld plot options and the micro-structure plot commands.
#include "plot-classic/shell/rietveld_options.h"

#include <cmath>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/further_formats.h"
#include "plot-classic/writers/plot_file.h"

namespace cardomex {

namespace {

using fortran_io::write_F;
using fortran_io::write_I;

void log_line(Cardomex& c, const std::string& text) {
  if (c.log_window_on) write_log_file(c, text);
}

// With no pattern loaded there is nothing to draw, but the switch changed by the caller keeps its
// new value for the next plot.
void redraw(Cardomex& c) {
  if (c.nb_patterns > 0) dessin(c);
}

// Of these four formats, 202 and 203 fix the form of the plot in micro_structure_kind; 201 and 204
// do not.
bool micro_structure_format(int f) { return f >= 201 && f <= 204; }

// One pattern of a micro-structure format is enough, even when the plot flag itself is not set.
bool micro_structure_held(const Cardomex& c) {
  if (c.nb_patterns <= 0) return false;
  if (c.microstructure_plot) return true;
  for (int k = 1; k <= c.nb_patterns; ++k)
    if (micro_structure_format(c.pat[static_cast<std::size_t>(k - 1)].file.format_number)) return true;
  return false;
}

// The Williamson-Hall flag and both size-strain flags are set as opposites, because
// micro_structure_kind tests them one after the other and must not find two forms at once. The
// calculated patterns are dropped from the count, since convert_patterns goes over the loaded ones
// only and the others would still hold the old form.
void set_micro_structure_kind(Cardomex& c, bool whp) {
  c.microstructure_plot = true;
  c.dlg.whp_plot = whp;
  c.ass_plot = c.dlg.ass_plot = !whp;
  c.nb_calculated_patterns = 0;
}

// Every point of the loaded patterns through `convert`, once `has_image`
// has accepted all of them.
template <class Test, class Convert>
bool convert_patterns(Cardomex& c, std::string& why, Test has_image, Convert convert) {
  // The first pass only tests. A bad point in the last pattern is thus found before any point of
  // the first has been changed, and a refusal leaves the plot whole.
  for (int k = 1; k <= c.nb_patterns; ++k) {
    const Pattern& p = c.pat[static_cast<std::size_t>(k - 1)];
    for (int i = 0; i < p.nombre_de_points; ++i)
      if (!has_image(p.X[i], p.Y[i])) {
        why = "! Point " + std::to_string(i + 1) + " of pattern " + std::to_string(k) + " (x = " +
              trim(write_F(p.X[i], 12, 5)) + ", y = " + trim(write_F(p.Y[i], 12, 5)) +
              ") can not be converted: the plot is left as it was !";
        return false;
      }
  }
  // The values are overwritten in place with no copy kept, so this pass must not start until every
  // point has been accepted.
  for (int k = 1; k <= c.nb_patterns; ++k) {
    Pattern& p = c.pat[static_cast<std::size_t>(k - 1)];
    for (int i = 0; i < p.nombre_de_points; ++i) convert(p.X[i], p.Y[i]);
  }
  return true;
}

// Conversion menu items: 508 to the Williamson-Hall form, 510 to the average
// size-strain form.
void change_plot(Cardomex& c, bool to_ass) {
  if (c.nb_patterns == 0) return warning_no_file(c);
  const int kind = micro_structure_kind(c);
  if (kind == 0) {
    message(c, "! The plot is not a micro-structure plot !", "Cardomex message: ");
    return;
  }
  // The kind numbers are 2 for size-strain and 1 for Williamson-Hall. A plot already in the wanted
  // form is refused, as a second conversion would transform converted values again.
  if (kind == (to_ass ? 2 : 1)) {
    message(c, to_ass ? "! The plot is already an average size-strain plot !" : "! The plot is already a Williamson-Hall plot !",
            "Cardomex message: ");
    return;
  }
  std::string why;
  if (!(to_ass ? change_from_whp_to_ass(c, why) : change_from_ass_to_whp(c, why))) {
    message(c, why, "Cardomex message: ");
    return;
  }
  // The flags change only after the conversion has succeeded; set earlier, they would name the
  // wrong form after a refusal.
  set_micro_structure_kind(c, !to_ass);
  c.zoom_on = c.focus_active = c.range_from_command = false;  // the old limits belong to the other form
  dessin(c);
  modification_menus(c);
  log_line(c, to_ass ? " > Change from a WHP to a ASS plot" : " > Change from a ASS to a WHP plot");
}

// The pattern the single-pattern commands act on.
int shown_pattern(const Cardomex& c) {
  // A selection outside the loaded patterns falls back on the last one: with three patterns and a
  // selection of 0, pattern 3 is used.
  const int s = c.selected_pattern;
  return s >= 1 && s <= c.nb_patterns ? s : c.nb_patterns;
}

// The flag reads the other way round from its name: true leaves the excluded regions out of the
// plot, as the log line says.
void toggle_excluded_regions(Cardomex& c) {
  bool& skip = c.dlg.excluded_regions_on;
  skip = !skip;
  log_line(c, skip ? "> Don't plot in excluded regions" : "> Plot in excluded regions");
  redraw(c);
}

void toggle_equi_f2_line(Cardomex& c) {
  c.no_equi_f2_line = !c.no_equi_f2_line;
  log_line(c, c.no_equi_f2_line ? "> Don't plot the y = x line" : "> Plot the y = x line");
  redraw(c);
}

void save_template(Cardomex& c) {
  log_line(c, "> Save as PRF template");
  save_as_pgf(c, "PRF_template");
}

// The template's intensity scale brought onto the plot's data.
void apply_template_scale(Cardomex& c) {
  // Only the start of the word counts, in any case. The linear conversion is skipped when the
  // scale is linear already, and a word of another kind leaves the scale alone.
  const std::string w = l_case(trim(c.template_y_scale));
  if (w.rfind("sqrt", 0) == 0) sqrt_y_scale(c, "plot");
  else if (w.rfind("log", 0) == 0) log_y_scale(c, "plot");
  else if (w.rfind("linear", 0) == 0 && !c.y_scale_linear) linear_y_scale(c, "plot");
}

void apply_template(Cardomex& c) {
  log_line(c, "> Open and apply PRF template");
  std::string file = c.prf_template_file;
  if (!rwkit::get_open_file_name(file, {{"PRF template", "*.TPL"}}, "Select a PRF template file (.TPL)",
                                 c.working_directory))
    return;
  // the chosen folder becomes the working folder, as for every file chosen
  get_name_directory(file, c.selected_short_name, c.working_directory);
  c.prf_template_file = c.last_selected_file = file;
  log_line(c, "");
  log_line(c, std::string(10, ' ') + " PRF template file: " + trim(file));
  // lecture_fichier_pgf reports its result through data_read_ok, which also tells whether the
  // plot's data were read. The old value is kept so that a template that fails does not mark
  // loaded data as unread: true before and false after gives true again, and the function ends
  // without a redraw.
  const bool read_before = c.data_read_ok;
  lecture_fichier_pgf(c, "TPL");
  const bool applied = c.data_read_ok;
  c.data_read_ok = read_before || applied;  // the data themselves are untouched
  if (!applied) return;
  apply_template_scale(c);
  dessin(c);
}

}  // namespace

// The flags of the plot in use come before the file formats, because a conversion changes the
// flags through set_micro_structure_kind and leaves the format numbers alone. A file read as 202
// and then converted must answer 2, not 1.
int micro_structure_kind(const Cardomex& c) {
  if (!micro_structure_held(c)) return 0;
  if (c.dlg.whp_plot) return 1;
  if (c.ass_plot || c.dlg.ass_plot) return 2;
  for (int k = 1; k <= c.nb_patterns; ++k) {
    const int f = c.pat[static_cast<std::size_t>(k - 1)].file.format_number;
    if (f == 202) return 1;
    if (f == 203) return 2;
  }
  return c.dlg.ass_plot ? 2 : 1;  // a .MIC or .IPC file, read as the plot-kind box chose
}

// A point needs a non-zero x and a quotient y / x² that a float can hold; a NaN in either
// coordinate fails the same test. The legends are changed after the points, so a refusal leaves
// them as they were.
bool change_from_whp_to_ass(Cardomex& c, std::string& why) {
  const auto finite = [](float x, float y) { return x != 0.0f && std::isfinite(y / (x * x)); };
  if (!convert_patterns(c, why, finite, whp_to_ass_point)) return false;
  micro_structure_legends(c, true);
  return true;
}

bool change_from_ass_to_whp(Cardomex& c, std::string& why) {
  // The way back takes a square root, so y must not be negative. A y of 4 with an x of 2 passes,
  // as sqrt(4) / 2 is 1.
  const auto finite = [](float x, float y) { return x != 0.0f && y >= 0.0f && std::isfinite(std::sqrt(y) / x); };
  if (!convert_patterns(c, why, finite, ass_to_whp_point)) return false;
  micro_structure_legends(c, false);
  return true;
}

// k must lie between 1 and the number of patterns, since it is used as an index without a test;
// save_as_mic_file gets it from shown_pattern.
std::string mic_file_text(const Cardomex& c, int k, bool whp) {
  const Pattern& p = c.pat[static_cast<std::size_t>(k - 1)];
  // the name without its trailing blanks, its leading ones kept
  std::string name = text::rtrim(p.file.short_name, " \t\r\n");
  if (trim(name).empty()) name = platform::file_name_part(trim(p.file.file_name));
  std::string text = "! data file: " + name + "\n";
  text += whp ? "! beta_star (A-1) = f[d_star(A-1)]\n" : "! (beta_star / d_star)**2) = f[beta_star / (d_star**2)]\n";
  text += "!" + std::string(64, '-') + "\n";
  // The labels form one list for the whole plot, not one for each pattern. They are written only
  // when their count equals the points of this pattern, so that each h, k, l has a point to belong
  // to.
  const bool labels = static_cast<int>(c.mic_hkl.size()) == p.nombre_de_points;
  // The index is signed so that the loop can end below 0. A pattern without points gives the three
  // comment lines alone.
  for (int i = p.nombre_de_points - 1; i >= 0; --i) {
    text += "  " + write_F(p.X[i], 12, 5) + "  " + write_F(p.Y[i], 12, 5);
    if (labels) {
      const auto& h = c.mic_hkl[static_cast<std::size_t>(i)];
      text += "     " + write_I(h[0], 3) + write_I(h[1], 3) + write_I(h[2], 3);
    }
    text += "\n";
  }
  return text;
}

void save_as_mic_file(Cardomex& c) {
  if (c.nb_patterns == 0) return warning_no_file(c);
  // The kind of the plot, not the menu id, decides the form: it sets the file filter, the
  // extension added and the heading inside the file.
  const int kind = micro_structure_kind(c);
  if (kind == 0) {
    message(c, "! The plot is not a micro-structure plot !", "Cardomex message: ");
    return;
  }
  const bool whp = kind == 1;
  const char* pattern = whp ? "*.WHP" : "*.ASS";
  std::string file;
  if (!rwkit::get_save_file_name(file, {{pattern, pattern}},
                                 whp ? "Save data as a file for a Williamson Hall plot"
                                     : "Save data as a file for a Average Size-Strain plot",
                                 c.working_directory) ||
      trim(file).empty())
    return;
  // a name without extension takes the filter's (a folder's dot is none)
  if (platform::file_name_part(file).find('.') == std::string::npos) file += whp ? ".WHP" : ".ASS";
  // The short name goes into a local that is not used again; the call is made for the working
  // directory, and the name of the file selected stays as it was.
  std::string name;
  get_name_directory(file, name, c.working_directory);
  std::string why;
  if (!platform::replace_file(file, mic_file_text(c, shown_pattern(c), whp), &why))
    message(c, "! The " + file + " file can not be written: " + why + " !", "Cardomex message: ");
}

void rietveld_options_menus(Cardomex& c) {
  const bool data = c.nb_patterns > 0;
  // Without data the kind is 0, which greys all four micro-structure items in the lines below.
  const int kind = data ? micro_structure_kind(c) : 0;
  const bool one = c.nb_selected_patterns == 1;
  // A conversion is offered from the opposite form, a save from the form shown. Saving also needs
  // exactly one selected pattern, because a file holds a single pattern.
  rwkit::change_menu_item_enable(508, kind == 2);
  rwkit::change_menu_item_enable(509, kind == 1 && one);
  rwkit::change_menu_item_enable(510, kind == 1);
  rwkit::change_menu_item_enable(511, kind == 2 && one);
  rwkit::change_menu_item_enable(707, data && c.crystal_prf_plot);
  for (int id : {708, 709}) rwkit::change_menu_item_enable(id, data && (c.rietveld_plot || c.crystal_prf_plot));
}

bool rietveld_options_command(Cardomex& c, int id) {
  switch (id) {
    case 508: change_plot(c, false); return true;
    case 510: change_plot(c, true); return true;
    case 509:
    case 511:
      // Both ids run the same function, which works out the form by itself; the id only picks the
      // log text.
      save_as_mic_file(c);
      log_line(c, id == 509 ? " > Save data as a WHP file" : " > Save data as a ASS file");
      return true;
    case 704: toggle_excluded_regions(c); return true;
    case 706:
      c.colored_tics = !c.colored_tics;
      redraw(c);
      return true;
    case 707: toggle_equi_f2_line(c); return true;
    case 708: save_template(c); return true;
    case 709: apply_template(c); return true;
    default: return false;
  }
}

}  // namespace cardomex
