// The report of a space group (symbols, operators, lattice, reflection
// conditions) in a window: the group of the control file read last, or each
// group typed in a console window.
#include <sstream>

#include "kits/rwkit/rwkit.h"
#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "lib/symmetry/spacegroups/sg_settings.h"
#include "platform/os.h"
#include "plot-classic/cellcalc/cellcalc.h"
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/shell/file_commands.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace {

namespace CS = TELK_Crystallographic_Symmetry;

// Turns a space-group symbol into a text report, writes it to sg.out in the current directory and
// shows that file in a window. The group held from the control file and the typed ones both go
// through show_report, which gets its text from space_group_report. The window handles live in
// Cardomex, with 0 for no window; closing checks that the window still exists and resets the
// handle, so a second close does nothing.
void close_window(int& w) {
  if (w && rwkit::window_exists(w)) rwkit::destroy_window(w);
  w = 0;
}

// The report written to `file` and shown in the report window.
bool show_report(Cardomex& c, const std::string& symbol, const std::string& file, const std::string& title,
                 double top) {
  // The text is made and the file replaced before the old window is touched, so a wrong symbol or
  // a failed write leaves the earlier report on screen.
  std::string text, why;
  if (!space_group_report(symbol, text)) {
    box::say(c, "! " + trim(symbol) + " is not a space group the library knows !");
    return false;
  }
  if (!cardomex_files::replace_text_file(file, text, &why)) {
    box::say(c, "! " + file + " cannot be written: " + why + " !");
    return false;
  }
  close_window(c.sg_report_window);
  c.sg_report_window = rwkit::create_window(title, 0.15, top, 0.7, 0.6, file, rwkit::load_icon("cardomex_icon"),
                                            rwkit::select_font("courier", 9));
  if (c.sg_report_window) rwkit::capture_mouse_events(c.sg_report_window, drag_proc, rwkit::MouseTextDrag);
  return true;
}

void interactive(Cardomex& c) {
  close_window(c.sg_console_window);
  const int w = c.sg_console_window = rwkit::create_window("Space group infos (sg.out): ", 0.15, 0.01, 0.7, 0.24, {},
                                                           rwkit::load_icon("cardomex_icon"),
                                                           rwkit::select_font("courier", 9));
  for (const char* line : {"     -----------------------------------------------", "            Space group program",
                           "      symmetry from the Telkora crystallographic library",
                           "     -----------------------------------------------", ""})
    rwkit::write_scroll_line(w, line);
  // the scratch report of the typed groups, removed at the end
  const std::string scratch = platform::current_directory() + "/sg.out";
  bool abandoned = false;
  for (;;) {
    rwkit::write_scroll_line(w, "");
    rwkit::write_scroll_line(w, "   > Please enter space group (H-M, Hall, number): [exit=CR]");
    std::string line;
    // A failed read leaves both windows and their handles alone; the scratch file is removed on
    // either way out.
    if (rwkit::read_scroll_line(w, line) != 0) {
      abandoned = true;
      break;
    }
    if (trim(line).empty()) break;
    // The symbol is cut to 20 characters. The result is not needed: a refusal has shown its
    // message and the loop asks again. The top of 0.25 is the console's lower edge, 0.01 + 0.24.
    show_report(c, line.substr(0, 20), scratch, "Space group infos (sg.out): ", 0.25);
  }
  if (!abandoned) close_window(c.sg_console_window), close_window(c.sg_report_window);
  if (platform::file_exists(scratch)) platform::delete_file(scratch);
}

}  // namespace

bool space_group_report(const std::string& symbol, std::string& text) {
  // The library reports through a flag and not a return value, so its error state is set up before
  // the call whose outcome is read below.
  CS::Init_Err_Symm();
  CS::Space_Group_Type sg;
  CS::Set_SpaceGroup(trim(symbol), sg);
  // A type without operators or without a number also counts as unknown; text is then left as it
  // was.
  if (CS::Symm_Error_Flag || sg.Num_Ops < 1 || sg.Spg_Num < 1) return false;
  std::ostringstream out;
  CS::Write_SpaceGroup(sg, &out, true);
  TELK_Reflections_Utilities::Search_Extinctions_Iunit(sg, out);
  text = out.str();
  return true;
}

void get_spg_info(Cardomex& c, const std::string& mode) {
  if (mode == "PCR") {
    if (c.gen_spg_number == 0 || trim(c.gen_spg_symbol).empty()) return;
    show_report(c, c.gen_spg_symbol, platform::current_directory() + "/sg.out", "PCR space group infos: ", 0.05);
    return;
  }
  interactive(c);
}

}  // namespace cardomex
