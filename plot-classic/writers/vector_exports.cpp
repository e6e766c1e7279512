// The plot as a PostScript or HP-GL file: the commands around the writers.
#include "kits/rwkit/rwkit.h"
#include "platform/os.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/programs/launchers.h"
#include "plot-classic/writers/postscript.h"
#include "plot-classic/writers/save_menu.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace {

// The save selector; the chosen path with `ext` added when it holds no dot
// at all (a dot in its folder's name counts), or empty when cancelled.  The
// folder becomes the working folder.
std::string choose_plot_file(Cardomex& c, const std::string& last, const rwkit::FileFilter& filter,
                             const std::string& title, const char* ext, std::string* chosen_name = nullptr,
                             std::string* chosen_path = nullptr) {
  std::string file = last;
  if (!rwkit::get_save_file_name(file, {filter}, title, c.working_directory) || trim(file).empty()) return {};
  if (chosen_name) *chosen_name = trim(platform::file_name_part(file));  // as chosen, before the extension
  if (chosen_path) *chosen_path = file;
  test_extension(file, ext);
  std::string name;
  get_name_directory(file, name, c.working_directory);
  return file;
}

// The file replaced whole, an earlier one kept when it cannot be written.
// The message names the file as it was opened: its bare name after the
// selector, the whole path in a command file.
bool write_plot_file(Cardomex& c, const std::string& path, const std::string& text, const char* title,
                     bool whole_path = false) {
  if (cardomex_files::replace_text_file(path, text)) return true;
  message(c, "! Error opening the " + trim(whole_path ? path : platform::file_name_part(path)) + " file !", title);
  return false;
}

}  // namespace

bool create_postscript_file(Cardomex& c, const std::string& mode) {
  const bool cmd = mode.rfind("CMD", 0) == 0;
  std::string path;
  if (cmd) {
    // the extension is the file name's: a dot in a folder name is not one
    // (the file then takes ".EPS" beside it, as the bitmap takes ".BMP")
    const std::string file = trim(c.current_file);
    const auto split = platform::split_path(file);
    const auto dot = split.name.rfind('.');
    if (file.find('.') == std::string::npos)
      path = "cardomex_eps.EPS";
    else
      path = split.folder + (dot == std::string::npos ? split.name : split.name.substr(0, dot)) + ".EPS";
  } else {
    std::string chosen;
    path = choose_plot_file(c, c.postscript_file, {"PostScript file", "*.PS;*.EPS"},
                            "Select a file name to save as PostScript file: ", ".EPS", nullptr, &chosen);
    if (path.empty()) return false;
    // the current file name as chosen, the viewer's on the file written
    c.plot_file_name = chosen;
    c.postscript_file = path;
  }
  if (!write_plot_file(c, path, postscript_text(c, c.dlg.landscape), "Cardomex message:", cmd)) return false;
  if (cmd) return true;
  const std::string name = platform::file_name_part(path);
  // the log gets the export's own lines, not the box
  message_unlogged(c, "PostScript " + name + " file has been created", "Cardomex message:");
  if (c.log_window_on) {
    write_log_file(c, " ");
    write_log_file(c, " > Save current plot as a PostScript file: " + name);
  }
  launch_appli(c, "PS");
  return true;
}

bool create_hpgl_file(Cardomex& c) {
  std::string chosen;
  const std::string path = choose_plot_file(c, c.hgl_file, {"HPGL file", "*.HGL;*.HPGL"},
                                            "Select a file name to save as .HGL file:", ".HGL", &chosen);
  if (path.empty()) return false;
  c.plot_file_name = c.hgl_file = path;
  c.selected_short_name = chosen;  // the file last chosen in a dialog
  if (!write_plot_file(c, path, hpgl_text(c), "Cardomex message: ")) return false;
  const std::string name = platform::file_name_part(path);
  message(c, "HPGL " + name + " file has been created", "Cardomex message:");
  if (c.log_window_on) write_log_file(c, " > Save current plot as a HPGL file: " + name);
  launch_appli(c, "HGL");
  return true;
}

bool postscript_keyword(Cardomex& c) {
  if (trim(c.current_file).empty()) return true;
  if (!c.main_window) {
    c.command_line_plot = true;
    rw_main(c, false);
  }
  dessin(c);
  c.dlg.landscape = true;
  return create_postscript_file(c, "CMD");
}

}  // namespace cardomex
