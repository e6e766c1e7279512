// cardomex's user programs and the system applications: the up to twelve
// programs of the settings file (the "Run user's programs" menu), their file
// arguments picked in selectors and what some of them leave to load; the
// seven system applications (editor, browser, PostScript, PDF, bitmap,
// HP-GL and CIF viewers) set in a dialog, and the viewers and the browser
// started on a file, a manual of the suite or a web page.
//
// Every start is an argument vector: a path in quotes in the settings has
// its quotes removed, a program without a folder is looked up on PATH.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "kits/rwkit/rwkit_dialogs.h"
#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// ---- User and console programs
// The file arguments of the table entry (from 1) picked one by one;
// false when one selector was cancelled.  The picked files' bare names,
// cut before their first "." for the INEL and MCMAILLE user programs.
// $CARDOMEX and $ZANDROVI as folders ending in '/', blank when unset.
std::string cardomex_folder();
std::string suite_folder();

// The selectors' titles name `command`, the command line the files are
// asked for (the entry's program in double quotes when it is blank).
bool get_dos_arguments(Cardomex& c, int position, std::vector<std::string>& arguments,
                       const std::string& command = {});
// True when the seven McMaille lattice files lie in the working directory;
// else the first missing one is named in a box (none when the directory is blank).
bool test_mcmaille_files(Cardomex& c);
// One lattice file, its existence tested by the caller: true when it exists;
// a name without a folder is refused silently, a missing file named in a box.
bool mcmaille_hkl_exist(Cardomex& c, const std::string& name, bool exists);
// The EXPO configuration lines rewritten for the working directory.
std::vector<std::string> expo_configuration(const std::vector<std::string>& lines, bool expo2004,
                                            const std::string& working_directory);
// User program i (from 1).
void run_progr(Cardomex& c, int i);

// ---- System applications
// Row r (1..7) of the dialog: editor, browser, PostScript, PDF, BMP, HGL, CIF.
std::string& system_application(Cardomex& c, int row);
// The Browse button of the dialog's item 3r: the chosen file in row r's box;
// 1 when a file was chosen, 0 when the selector was cancelled.
int browse_exe(Cardomex& c, int dialog, rwkit::DialogItems& items, int item);
// The dialog; true when accepted (the paths then replaced).
bool define_system_applications(Cardomex& c);
// The path without its quotes, when its first and last characters are quotes.
std::string unquoted(const std::string& path);
// A viewer on a file: false with the not-defined or "doesn't exist" box.
bool start_viewer(Cardomex& c, const std::string& application, const std::string& not_defined,
                  const std::string& file);
void run_ps_viewer(Cardomex& c);
void run_bmp_viewer(Cardomex& c);
void run_hgl_viewer(Cardomex& c);
// "BMP", "PS" or "HGL": asks, then the viewer on the file just written.
void launch_appli(Cardomex& c, const std::string& kind);
void run_pdf_reader(Cardomex& c, const std::string& document);
// "PDF", "POSTSCRIPT", "BITMAP", "HGL" or "CIF".
void run_viewer(Cardomex& c, const std::string& kind);
// The address or docs page of a link key; any other key unchanged.
std::string browser_target(const std::string& key, const std::string& suite_directory);
void launch_browser(Cardomex& c, const std::string& key);

// A file of the user's kind j (1 to 4 of the settings) in the editor.
void edit_user_file(Cardomex& c, int j);
// The program's help file (cardomex.hlp of its folder) in the help viewer.
void cardomex_hlp(Cardomex& c);

// The menu commands of these (930-941, 943-948, the Help menu's manuals and
// links), the user's file kinds (910-913) and the help file (1126); false
// for any other identifier.
bool launcher_command(Cardomex& c, int id);

}  // namespace cardomex
