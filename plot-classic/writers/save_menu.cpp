// The File menu's save items: the dialog of each export, then its writer.
#include "plot-classic/writers/save_menu.h"

#include <algorithm>
#include <fstream>
#include <limits>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/writers/exports.h"
#include "plot-classic/writers/plot_file.h"

namespace cardomex {

namespace {

// One-based number of the pattern on show; callers subtract 1 to index `c.pat`. With 3 patterns a
// selection of 0 gives 1 and 5 gives 3. The inner max keeps the upper bound at 1 or more, because
// std::clamp is undefined when the upper bound is below the lower. With no pattern the result is
// still 1, so `c.pat[0]` has to exist.
int shown(const Cardomex& c) { return std::clamp(c.selected_pattern, 1, std::max(1, c.nb_patterns)); }

// The folder of the shown pattern's data file becomes the working folder and
// the file's folder; a name without folder stays in the current one.
std::string data_folder(Cardomex& c) {
  const std::string folder = platform::folder_part(trim(c.pat[shown(c) - 1].file.file_name));
  if (!folder.empty()) c.working_directory = folder;
  return folder;
}

// The dialog works on int flags, so the error-column choice goes in as 0 or 1 and comes back as a
// bool. It is stored in `c` only after acceptance, so a cancelled dialog leaves the remembered
// choice as it was.
void save_xy(Cardomex& c) {
  int header = 1, esd = c.save_esd ? 1 : 0;
  dialog_box_2theta_limits_xy(c, header, esd);
  if (!c.dlg.dialog_accepted) return;
  c.save_esd = esd != 0;
  Xy_Export e;
  e.xmin = c.dlg.x_min_save, e.xmax = c.dlg.x_max_save;
  e.header = header != 0, e.save_esd = c.save_esd, e.cmd = false;
  e.folder = data_folder(c);
  save_as_xy_file(c, e);
}

void save_instrm0(Cardomex& c) {
  const Pattern& p = c.pat[shown(c) - 1];
  if (c.pat[std::max(1, c.nb_patterns) - 1].raw_sigma) {
    const int f = p.file.format_number;
    message(c, f == 3 || f == 7 ? " !! Data will be multiplied by the mean number of detector for each counting: "
                                  "sigmas will not be rigourously right !!"
                                : " !! Warning: Sigmas will not be rigourously right !!",
            "Cardomex message:", rwkit::MB_ICONEXCLAMATION);
  }
  int own_format = 1;
  dialog_box_2theta_limits(c, own_format);
  if (!c.dlg.dialog_accepted) return;
  Instrm0_Export e;
  e.xmin = c.dlg.x_min_save, e.xmax = c.dlg.x_max_save, e.step = c.dlg.x_step_save;
  // The flag is inverted: the dialog starts with `own_format` at 1, and only a 0 left there turns
  // `checkcell` on.
  e.checkcell = own_format == 0, e.cmd = false;
  e.folder = data_folder(c);
  save_as_instrm_0_file(c, e);
}

// The plot's X range, all of X before anything was drawn.
void plot_range(const Cardomex& c, Columns_Export& e) {
  // Equal limits, such as 0 and 0, count as nothing drawn and take the other branch.
  if (c.gx.axis_max > c.gx.axis_min) {
    e.xmin = c.gx.axis_min, e.xmax = c.gx.axis_max;
  } else {
    // The lower end is minus max(), since min() of a float type is its smallest positive normal
    // value and would cut off zero and negative X.
    e.xmin = -std::numeric_limits<float>::max(), e.xmax = std::numeric_limits<float>::max();
  }
}

// The save selector for a column file; false when cancelled.  The chosen
// folder becomes the working folder, the name without it the current one.
bool choose_columns_file(Cardomex& c, std::string& last, const char* lower_ext, const rwkit::FileFilter& filter,
                         std::string& path) {
  // A path from an earlier save is proposed again. Without one the name comes from the shown
  // pattern's data file, with only the part after the last dot replaced: "a.b.dat" gives
  // "a.b.xyy". `data_folder` is called here for its effect on the working folder, which the
  // selector below receives.
  path = last;
  if (trim(path).empty()) {
    const std::string data = trim(c.pat[shown(c) - 1].file.file_name);
    path = platform::file_name_part(data);
    const auto dot = path.rfind('.');
    path = (dot == std::string::npos ? path : path.substr(0, dot)) + lower_ext;
    data_folder(c);
  }
  if (!rwkit::get_save_file_name(path, {filter}, "Select a file name to save the data:", c.working_directory) ||
      trim(path).empty())
    return false;
  get_name_directory(path, c.selected_short_name, c.working_directory);
  // Reached only after a real choice, so cancelling keeps the former proposal.
  last = path;
  return true;
}

// Relies on `choose_columns_file` having set the short name, so it belongs after a successful
// choice and write.
void log_saved(Cardomex& c) {
  if (!c.log_window_on) return;
  write_log_file(c, "> Save data in " + ::text::rtrim(c.selected_short_name));
  write_log_file(c, std::string(10, ' ') + ::text::rtrim(c.calc.extra_curve_label));
}

// Any nonzero entry becomes true. An empty list stays empty, as the X list does for an XYY export.
std::vector<bool> switches(const std::vector<int>& v) {
  std::vector<bool> b(v.size());
  std::transform(v.begin(), v.end(), b.begin(), [](int k) { return k != 0; });
  return b;
}

void save_multicolumns(Cardomex& c, bool xyy) {
  std::vector<int> x, y;
  if (xyy) save_colonnes_yy_dialog_box(c, y);
  else save_colonnes_dialog_box(c, x, y);
  if (!c.dlg.dialog_accepted) return;
  Columns_Export e;
  // Each format remembers its own last file, so an XYN save does not change the name proposed for
  // XYY.
  const bool chosen = xyy ? choose_columns_file(c, c.last_xyy_file, ".xyy", {"XYY files", "*.XYY"}, e.path)
                          : choose_columns_file(c, c.last_xyn_file, ".xyn", {"Multicolumns files", "*.XYN"}, e.path);
  if (!chosen) return;
  e.x = switches(x), e.y = switches(y);
  plot_range(c, e);
  // The conditional picks the writer, and the log is written only when that writer returns true.
  if (xyy ? save_as_xyy_file(c, e) : save_as_multi_file(c, e)) log_saved(c);
}

void open_graphics_file(Cardomex& c) {
  if (c.log_window_on) write_log_file(c, "> Open a Cardomex graphic file:");
  std::string file = c.plot_file_name;
  if (!rwkit::get_open_file_name(file, {{"Cardomex graphic file", "*.pgf"}}, "Select a file:", c.working_directory))
    return;
  // The reset waits until a file is chosen, so cancelling the selector leaves the current plot
  // alone. The file names are stored after it, from the local `file`.
  reinitialisation(c);
  c.current_file = c.last_selected_file = c.plot_file_name = file;
  get_name_directory(file, c.selected_short_name, c.working_directory);
  c.current_format = -1;
  if (c.log_window_on) {
    write_log_file(c, " ");
    write_log_file(c, "          file name: " + trim(c.current_file));
  }
  // a file that cannot be opened is said here; the reader names a bad line itself
  if (!std::ifstream(trim(c.current_file))) {
    message(c, "! Error reading the " + trim(c.selected_short_name) + " file ! ", "Cardomex message: ");
    return;
  }
  // Box count before reading. If a failed read leaves it unchanged, the reader showed nothing and
  // the general message is given; a count gone from 4 to 5 means the user has already been told.
  const int boxes = c.boxes_shown;
  lecture_fichier_pgf(c);
  if (!c.data_read_ok) {
    // a reader that named no line leaves the box to the command
    if (c.boxes_shown == boxes) message(c, "! Error reading the " + trim(c.selected_short_name) + " file ! ", "Cardomex message: ");
    return;
  }
  main_window_brush(c);  // the file's screen colour
  dessin(c);
  modification_menus(c);
}

}  // namespace

// True means only that the id was recognised: a cancelled dialog or a failed write also returns
// true, so callers cannot take it as proof that a file was saved.
bool save_menu_command(Cardomex& c, int id) {
  switch (id) {
    case 119: save_multicolumns(c, false); return true;
    case 120: save_multicolumns(c, true); return true;
    case 121: save_xy(c); return true;
    case 122: save_instrm0(c); return true;
    case 112: open_graphics_file(c); return true;
    case 111: open_cdmx_file(c); return true;
    case 125:
      if (c.log_window_on) write_log_file(c, "> Save current plot as a Cardomex file: " + trim(c.cdmx_file_name));
      save_as_cdmx(c);
      return true;
    case 407:
    case 409: {
      const bool background = id == 407;
      if (c.log_window_on) write_log_file(c, background ? "> Save background points" : "> Save selected points");
      // With no points pending the command ends after the warning, without opening a selector or
      // redrawing.
      if ((background ? c.nb_background_points : c.nb_selected_points) == 0) {
        message(c, background ? "!No selected background points !" : "!No selected points !", "Cardomex message: ",
                rwkit::MB_ICONWARNING);
        return true;
      }
      if (background) save_background_points(c);
      else save_selected_points(c);
      // The savers return nothing, so the plot is redrawn whether the points were written or the
      // user cancelled.
      dessin(c);
      return true;
    }
    case 126:
      if (c.log_window_on) write_log_file(c, "> Save current plot as a Cardomex file: " + trim(c.plot_file_name));
      save_as_pgf(c, "save");
      return true;
    case 132:
    case 133:
      // the page as it stands, also without a pattern
      orientation_box(c);
      // The empty mode makes the PostScript writer ask for a name; "CMD" would derive it from the
      // current file.
      if (id == 132) create_postscript_file(c, "");
      else create_hpgl_file(c);
      return true;
    default: return false;
  }
}

}  // namespace cardomex
