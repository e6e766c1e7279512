// The reflection commands of the Text menu.
#include "plot-classic/shell/reflection_commands.h"

#include <algorithm>
#include <cmath>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/readers/reflection_files.h"
#include "plot-classic/shell/file_commands.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace {

using fortran_io::write_F;
using fortran_io::write_I;

// The name is joined straight onto working_directory, so the directory must end with a slash. The
// closing message of display_liste_reflexions spells the same name out as text, so a change here
// needs the same change there.
const char* const list_file = "reflections_positions.lst";

void log_line(Cardomex& c, const std::string& text) {
  if (c.log_window_on) write_log_file(c, text);
}

// The format of the profile file shown, 0 for other plots.
int profile_format(const Cardomex& c) { return c.rietveld_plot && c.nb_patterns >= 1 ? c.pat[0].file.format_number : 0; }

}  // namespace

void open_reflections_file(Cardomex& c) {
  std::string file;
  // A cancelled selector or a blank name ends the command here, before the lines below set the
  // current file and the directory.
  if (!rwkit::get_open_file_name(file, {{"Reflection file", "*.txt"}}, "Select a data file:", c.working_directory) ||
      trim(file).empty())
    return;
  get_name_directory(file, c.selected_short_name, c.working_directory);
  c.current_file = file;
  read_reflections_file(c);
  if (!c.data_read_ok) return;
  dessin(c);
  modification_menus(c);
}

// The text is built in a fixed order: the header for the axis shown, the refusal test, the choice
// of the arrays that hold the reflections, then one line a reflection. The header is complete
// before the refusal test, so a refused plot still gives the caller something to write.
std::string reflections_positions_text(const Cardomex& c, std::string& refusal) {
  refusal.clear();
  const int format = profile_format(c);
  // The floor of 1 keeps k - 1 from going negative below. A k beyond the patterns held gives a
  // wavelength of 0, which turns the angle columns off.
  const int p0 = std::max(1, first_traced(c));
  const int k = c.nb_selected_patterns == 1 && c.selected_pattern >= 1 ? c.selected_pattern : p0;
  const float lambda0 = k <= static_cast<int>(c.pat.size()) ? c.pat[k - 1].longueur_d_onde : 0.0f;
  // the angle formulas hold for a 2theta axis only: on other axes the
  // positions are listed as they are
  const bool angles = lambda0 >= 1e-6f && c.x_space == 1 && c.x_is_2theta;
  std::string text;
  if (angles)
    text = std::string(" number  2Theta(deg.)             d(\u00c5)           Q(\u00c5-1)   sin_Th/l (A-1)        ") +
           (format == 101 ? "1/d (A-1)        wave" : "i/d (A-1)        intensity");
  else
    text = " number  2Theta(deg.)        intensity";
  text += "\n" + std::string(110, '-') + "\n";
  if (c.crystal_prf_plot) refusal = "! Option not available with single crystal data !";
  else if (format == 103) refusal = "! Option not available with Rietan2000 data !";
  else if (format == 102) refusal = "! Option not available with Jana2000/Jana2006 data !";
  if (!refusal.empty()) return text;

  // the reflections: the profile file's, a peak-fit file's, the peak list
  // (the peaks found, else the points selected with the mouse), else those
  // of a reflection file
  const std::vector<float>* x = nullptr;
  const std::vector<float>* y = nullptr;
  int n = 0, r = 0;
  // r is the pattern, counted from 1, whose points are the reflections. It stays 0 when no rule
  // applies, and the arrays of a reflection file are then tried.
  if (format == 101 || ((format == 105 || format == 106) && !c.background_pattern4)) r = 4;
  else if (format == 100) r = 5;
  else if (c.calc.search_peaks_on && c.calc.search_pattern >= 1) r = c.calc.search_pattern;
  else if (c.peak_list_on && c.dlg.series_pattern >= 1 && c.dlg.series_pattern <= c.nb_patterns) r = c.dlg.series_pattern;
  if (r >= 1 && r <= static_cast<int>(c.pat.size())) {
    x = &c.pat[r - 1].X, y = &c.pat[r - 1].Y;
    // The stored point count can differ from the array sizes; the smallest of the three keeps both
    // arrays from being read past their end.
    n = std::min({c.pat[r - 1].nombre_de_points, static_cast<int>(x->size()), static_cast<int>(y->size())});
  } else if (c.reflections_file_read) {
    // y stays null for a reflection file, so its intensities start from 0.
    x = &c.reflection_file_x;
    n = static_cast<int>(x->size());
  }
  // An axis may run from high to low, so its two ends are put in order before positions are
  // compared with them.
  const float lo = std::min(c.gx.axis_min, c.gx.axis_max), hi = std::max(c.gx.axis_min, c.gx.axis_max);
  for (int i = 0; i < n; ++i) {
    const float xi = (*x)[i];
    // Skipped reflections still use up their number: with the second one outside the axis, the
    // list goes 1, 3, 4.
    if (test_zone_exclue(c, xi) || xi < lo || xi > hi) continue;  // the region drawn or not
    float intensity = y && i < static_cast<int>(y->size()) ? (*y)[i] : 0.0f;
    // For format 100 the first profile parameter of the reflection takes the place of the y value.
    if (format == 100 && i < static_cast<int>(c.Profile_parameter.size())) intensity = c.Profile_parameter[i][0];
    std::string line = " " + write_I(i + 1, 3);
    if (angles) {
      // Each reflection starts from the pattern's wavelength. One marked as belonging to wave 2 in
      // a format 101 file uses the second wavelength, provided that is not practically zero.
      double lambda = lambda0;
      if (format == 101 && r == 4 && reflection_wave(c, i) == 2 && c.prf_wavelength2 > 1e-6f)
        lambda = c.prf_wavelength2;
      // xi is 2theta in degrees, so xi * pi / 360 is theta in radians. With xi = 60 and lambda =
      // 1.5406, s is 0.5, d is 1.5406, Q is 4.07840, s / lambda is 0.32455 and 1 / d is 0.64910.
      const double s = std::sin(xi * M_PI / 360.0);
      const double d = lambda / (2 * s);
      for (double v : {double(xi), d, 4 * M_PI * s / lambda, s / lambda, 1 / d, format == 101 ? lambda : double(intensity)})
        line += " " + write_F(v, 16, 5);
    } else {
      line += " " + write_F(xi, 16, 5) + " " + write_F(intensity, 16, 5);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}

// The file is written before the refusal is looked at, so refused data still replace an older list
// with the bare header. The window and the log are reached after both tests have passed.
void display_liste_reflexions(Cardomex& c) {
  log_line(c, "> Display the reflexions list");
  if (c.nb_patterns == 0) return warning_no_file(c);
  std::string refusal;
  const std::string text = reflections_positions_text(c, refusal);
  const std::string path = c.working_directory + list_file;
  std::string why;
  if (!cardomex_files::replace_text_file(path, text, &why)) {
    message(c, "! The " + path + " file can not be written: " + why + " !", "Cardomex message: ");
    return;
  }
  if (!refusal.empty()) {
    message(c, refusal, "Cardomex message: ");
    return;
  }
  // the list shown before gives way to this one; a refusal leaves it
  int& w = c.reflections_list_window;
  // The user may have closed the window already, so it is checked before being destroyed. w refers
  // to the field in c, and clearing it leaves no old handle behind.
  if (w && rwkit::window_exists(w)) rwkit::destroy_window(w);
  w = 0;
  if (c.log_window_on) {  // the reflection lines, after the header and its rule
    std::size_t a = 0;
    // Each pass moves a to just after the next line end, so after two passes it stands on the
    // first reflection line.
    for (int k = 0; k < 2 && a != std::string::npos; ++k) a = text.find('\n', a), a = a == std::string::npos ? a : a + 1;
    for (std::size_t e; a != std::string::npos && (e = text.find('\n', a)) != std::string::npos; a = e + 1)
      write_log_file(c, text.substr(a, e - a));
  }
  // the window shows the list as written (its lines in the screen's characters)
  w = rwkit::create_window("Reflections positions list:", 0.30, 0.05, 0.65, 0.45, {}, rwkit::load_icon("cardomex_icon"),
                           rwkit::select_font("courier", 8));
  if (w) {
    rwkit::capture_mouse_events(w, drag_proc, rwkit::MouseTextDrag);
    for (std::size_t a = 0, e; (e = text.find('\n', a)) != std::string::npos; a = e + 1)
      rwkit::write_scroll_line(w, text.substr(a, e - a));
  }
  message(c, "! Position list is stored in the \"reflections_positions.lst\" file", "Cardomex message: ");
}

bool reflection_command(Cardomex& c, int id) {
  switch (id) {
    // The result tells that the id was handled, not that a file was opened: a cancelled selector
    // gives true as well.
    case 800: open_reflections_file(c); return true;
    case 802: {
      // the list shown before goes first, whatever the new list gives
      int& w = c.reflections_list_window;
      if (w && rwkit::window_exists(w)) rwkit::destroy_window(w);
      w = 0;
      display_liste_reflexions(c);
      return true;
    }
    default: return false;
  }
}

}  // namespace cardomex
