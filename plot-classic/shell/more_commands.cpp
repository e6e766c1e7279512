/*
 * Carries out a handful of menu commands chosen by identifier, most of them by writing an echo
 * line to the log and handing over to a launcher or writer elsewhere in the program. Only the
 * colour of the excluded regions is changed here directly, followed by a redraw. The return value
 * tells the caller whether the identifier was recognised, not whether the command succeeded.
 */
#include "plot-classic/shell/more_commands.h"

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/programs/launchers.h"
#include "plot-classic/programs/programs.h"
#include "plot-classic/writers/normalisation.h"

namespace cardomex {

namespace {

void log_line(Cardomex& c, const std::string& text) {
  if (c.log_window_on) write_log_file(c, text);
}

// The settings file of an indexing program, as found at start-up.
void edit_ini(Cardomex& c, const std::string& log, const std::string& path) {
  log_line(c, log);
  // a blank name: neither folder had it at start-up
  if (!trim(path).empty()) edition_fichier(c, trim(path));
}

void run_script(Cardomex& c) {
  log_line(c, "> Run a script (.bat) file");
  select_exe_file_to_run(c, Run_File_Kind::script);
}

}  // namespace

bool shell_command(Cardomex& c, int id) {
  switch (id) {
    case 217: {
      log_line(c, "> Select color for the excluded regions:");
      const long chosen = rwkit::choose_colour(c.excluded_regions_color, "Select color for excluded regions:");
      // A negative result leaves the colour as it was, yet returns true because the identifier was
      // still one of ours.
      if (chosen < 0) return true;
      c.excluded_regions_color = static_cast<int>(chosen);
      if (c.main_window) rwkit::update_window(c.main_window);  // with its current brush
      // The plot is redrawn only when a pattern is loaded.
      if (c.nb_patterns > 0) dessin(c);
      return true;
    }
    case 915: edit_ini(c, "> Edit the WMARBIX04.ini file", c.marbix_ini_file); return true;
    case 916: edit_ini(c, "> Edit the WTREOR90.ini file", c.treor_ini_file); return true;
    case 949:
      log_line(c, "> Run the Windows calculator.");
      start_suite_program(c, {"calc.exe"}, {}, false);  // the REDO button stays on the last program
      return true;
    case 609:
      log_line(c, "> Constant time normalization of data");
      constant_time_normalization(c, false);
      return true;
    case 1002: run_script(c); return true;
    case 1112:
      log_line(c, "> Edit Lumidor user's guide (Manual_Lumidor.pdf file)");
      run_pdf_reader(c, "Manual_Lumidor.pdf");
      return true;
    // False lets the caller try the identifier elsewhere.
    default: return false;
  }
}

}  // namespace cardomex
