// The user's programs of the settings file, the system applications and
// their dialog, the viewers and the browser.
#include "plot-classic/programs/launchers.h"

#include <algorithm>
#include <fstream>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/model/directory_file.h"
#include "platform/os.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/programs/programs.h"
#include "plot-classic/readers/readers.h"

namespace cardomex {

namespace {

using namespace rwkit;

const char* const Msg = "Cardomex message:";

void log_line(Cardomex& c, const std::string& text) {
  if (c.log_window_on) write_log_file(c, text);
}

bool starts(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }

// A program named with a folder exists there; one without is on PATH.
bool installed(const std::string& program) {
  return program.find('/') != std::string::npos ? platform::file_exists(program) : platform::program_on_path(program);
}

std::string folder_end(const std::string& d) { return d.empty() || d.back() == '/' ? d : d + "/"; }

// Started and waited for; false with a box when it cannot be.
bool run_and_wait(Cardomex& c, const std::vector<std::string>& argv) {
  if (!installed(argv.front())) {
    message(c, "! The program " + argv.front() + " is not installed (not found on the PATH) !", "Cardomex message: ");
    return false;
  }
  const auto r = platform::run_program(argv);
  if (!r.ok) message(c, "! " + argv.front() + " could not be started: " + r.error, "Cardomex message: ");
  return r.ok;
}

// A data file loaded in a format and drawn; the peak program's result
// leaves the menus as they were.
void load_file(Cardomex& c, const std::string& name, int format, bool menus = true) {
  reinitialisation(c);
  c.current_format = format;
  c.current_file = name;
  lecture_fichier(c);
  if (menus) modification_menus(c);
  if (!c.data_read_ok) return;
  c.zoom_on = c.focus_active = c.range_from_command = false;
  dessin(c);
}

// The profile file of the last run of the main program (zandrovi.dir);
// without a record of the run nothing is plotted, a missing profile only
// greys "Reload Rietveld file", both without a word.
void plot_last_profile(Cardomex& c) {
  const std::string dir = suite_folder();
  Job_Directory_File::Directory_Record r;
  if (dir.empty() || !Job_Directory_File::Read_Directory_File(Job_Directory_File::Directory_File_Path(), r) ||
      trim(r.Last_Job).empty())
    return;
  const std::string code = folder_end(trim(r.Working_Directory)) + trim(r.Last_Job);
  c.pcr_file = code + ".pcr";  // the control file of the run, for the editors and the redo
  for (const char* e : {".prf", ".PRF", "_1.prf", "_1.PRF"})
    if (platform::file_exists(code + e)) return trace_dernier_fichier_prf(c, code + e);
  trace_dernier_fichier_prf(c, "");
}

const char* const lattice_files[] = {"cub.hkl", "hex.hkl", "mon.hkl", "ort.hkl", "rho.hkl", "tet.hkl", "tri.hkl"};

}  // namespace

std::string cardomex_folder() {
  const auto v = platform::get_env("CARDOMEX");
  return v && !trim(*v).empty() ? folder_end(trim(*v)) : std::string();
}

std::string suite_folder() {
  const auto v = platform::get_env("ZANDROVI");
  return v && !trim(*v).empty() ? folder_end(trim(*v)) : std::string();
}


// ---- User and console programs

bool get_dos_arguments(Cardomex& c, int position, std::vector<std::string>& arguments, const std::string& command) {
  arguments.clear();
  const int n = position >= 1 && position <= 20 ? c.programs.nb_dos_arg[static_cast<std::size_t>(position - 1)] : 0;
  std::string label;
  if (position >= 9 && position - 8 <= static_cast<int>(c.programs.user.size()))
    label = trim(c.programs.user[static_cast<std::size_t>(position - 9)].name);  // as written
  // the title names the entry's program, built-in rows as the user's
  std::string program;
  if (position >= 1 && position <= 8) program = c.programs.path[static_cast<std::size_t>(position - 1)];
  else if (position >= 9 && position - 8 <= static_cast<int>(c.programs.user.size()))
    program = c.programs.user[static_cast<std::size_t>(position - 9)].path;
  const std::string line = trim(command).empty() ? "\"" + trim(program) + "\"" : trim(command);
  for (int k = 1; k <= std::min(n, 3); ++k) {
    std::string file;
    if (!get_open_file_name(file, {{"All files", "*"}}, "Select argument " + std::to_string(k) + " for " + line + ": ",
                            c.working_directory))
      return false;
    std::string name;
    get_name_directory(file, name, c.working_directory);
    if (starts(label, "INEL") || starts(label, "MCMAILLE")) name = name.substr(0, name.find('.'));
    arguments.push_back(name);
  }
  return true;
}

bool mcmaille_hkl_exist(Cardomex& c, const std::string& name, bool exists) {
  const auto slash = name.rfind('/');
  if (slash == std::string::npos) return false;  // no folder: refused without a word
  if (exists) return true;
  message(c, "! " + name.substr(slash + 1) + " file is missing in the current directory!",
          "Cardomex message: launching McMaille");
  return false;
}

bool test_mcmaille_files(Cardomex& c) {
  const std::string dir = trim(c.working_directory);
  // the first missing file ends the test
  for (const char* f : lattice_files) {
    const std::string name = (dir.empty() ? dir : folder_end(dir)) + f;
    if (!mcmaille_hkl_exist(c, name, platform::file_exists(name))) return false;
  }
  return true;
}

std::vector<std::string> expo_configuration(const std::vector<std::string>& lines, bool expo2004,
                                            const std::string& working_directory) {
  std::vector<std::string> o;
  const auto line = [&](std::size_t k) { return k < lines.size() ? text::rtrim(lines[k]) : std::string(); };
  if (expo2004) {
    for (std::size_t k = 0; k < 3; ++k) o.push_back(line(k));
    o.push_back(trim(working_directory));
  } else {
    o = {line(0), trim(working_directory), "expo.in", "expo.out"};
  }
  for (std::size_t k = 4; k < lines.size(); ++k) o.push_back(line(k));
  return o;
}

void run_progr(Cardomex& c, int i) {
  if (i < 1 || i > static_cast<int>(c.programs.user.size())) return;
  const User_Program& u = c.programs.user[static_cast<std::size_t>(i - 1)];
  const std::string p = trim(u.path);
  const std::string name = platform::file_name_part(p);  // as written
  const std::string cardomex_dir = cardomex_folder();
  if (starts(name, "mpdsumw") && !cardomex_dir.empty()) {
    // the file loaded last was read in the MPD format (53), whatever its name
    const bool is_mpd = c.data_read_ok && c.current_format == 53 && !trim(c.current_file).empty();
    std::string why;
    if (!platform::replace_file(cardomex_dir + "qd5_mpd.tmp", is_mpd ? c.current_file + "\n" : "", &why)) {
      message(c, "! " + cardomex_dir + "qd5_mpd.tmp can not be written: " + why, Msg);
      return;
    }
  }
  if (starts(name, "expo") && !starts(name, "expo2009")) {
    const std::string folder = platform::split_path(p).folder;
    const bool expo2004 = starts(name, "expo2004");
    const std::string cfg = folder_end(folder) + (expo2004 ? "expo2004.cfg" : "sirware.cfg");
    // a program named without its folder: the configuration file of the current folder
    if (platform::file_exists(cfg)) {
      std::vector<std::string> lines;
      std::ifstream in(cfg);
      for (std::string l; std::getline(in, l);) lines.push_back(l);
      std::string text, why;
      for (const auto& l : expo_configuration(lines, expo2004, c.working_directory)) text += l + "\n";
      if (!platform::replace_file(cfg, text, &why)) {
        message(c, "! " + cfg + " can not be written: " + why, Msg);
        return;
      }
    }
    if (folder.empty()) return;  // a program without its folder is not started
    // the program's folder runs "expo2004" or "expo", whatever the entry's file name
    const std::string command = expo2004 ? "expo2004" : "expo";
    const std::string here = folder_end(folder) + command;
    const std::string program = platform::file_exists(here) ? here : command;
    c.redo_argv = {program};
    c.redo_folder = folder;
    update_toolbar_redo(c, program);
    const auto r = installed(program) ? platform::start_program({program}, folder) : platform::RunResult{};
    if (!r.ok) message(c, "! The program " + program + " is not installed !", "Cardomex message: ");
    return;
  }
  // The redo button takes the program first, without its arguments: so it
  // stays when the arguments are not given and for the programs waited for
  // below; the others put their whole command on it.
  c.redo_argv = {p};
  c.redo_folder.clear();
  update_toolbar_redo(c, "\"" + p + "\"");
  std::vector<std::string> arguments;
  // the kind word's first letter and the label as written
  const std::string kind = trim(c.programs.version[static_cast<std::size_t>(i + 7)]);
  const bool windows = !kind.empty() && kind[0] == 'W', console = !kind.empty() && kind[0] == 'D';
  if (windows || console) {
    if (!get_dos_arguments(c, i + 8, arguments)) return;
    if (console && starts(trim(u.name), "MCMAILLE") && !test_mcmaille_files(c)) return;
  }
  std::vector<std::string> argv{p};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const std::string first = arguments.empty() ? std::string() : trim(arguments.front());
  if (u.zandrovi) {  // plotted after the run
    // the redo button runs the program again, waits and plots as after a run
    c.zandrovi_run.argv = c.redo_argv;
    c.zandrovi_run.redo_after_run = true;
    run_and_wait(c, argv);  // a failed start still plots what the files hold
    if (windows) return plot_last_profile(c);
    if (first.empty()) return;
    const std::string prf = first.substr(0, first.find('.')) + ".PRF";
    for (const std::string& f : {prf, first.substr(0, first.find('.')) + ".prf"})
      if (platform::file_exists(f)) return trace_dernier_fichier_prf(c, f);
    trace_dernier_fichier_prf(c, "");
    return;
  }
  if (starts(name, "mpdsumw") || starts(name, "w_addet")) {
    if (!run_and_wait(c, argv) || cardomex_dir.empty()) return;
    std::ifstream in(cardomex_dir + "sum_dat.tmp");
    std::string file, format_line;
    if (!in || !std::getline(in, file) || trim(file).empty()) {
      message(c, "! " + cardomex_dir + "sum_dat.tmp can not be read !", Msg);
      return;
    }
    int format = 7;
    if (starts(name, "mpdsumw") && (!std::getline(in, format_line) || free_items(format_line).empty() ||
                                       !read_int(free_items(format_line)[0], format))) {
      message(c, "! " + cardomex_dir + "sum_dat.tmp, line 2: no data format number !", Msg);
      return;
    }
    return load_file(c, trim(file), format);
  }
  if (starts(name, "inel")) {
    if (run_and_wait(c, argv) && !first.empty()) load_file(c, first + ".uxd", 9);
    return;
  }
  if (starts(name, "peakoc")) {
    if (run_and_wait(c, argv) && !first.empty()) load_file(c, first.substr(0, first.find('.') + 1) + "txt", 2, false);
    return;
  }
  // A console program gets its window; those waited for above run attached,
  // as a terminal emulator may return before its program ends.
  if (console) argv.insert(argv.begin(), {"x-terminal-emulator", "-e"});
  // the redo button names the quoted program and, after two blanks, its arguments
  std::string hint = "\"" + p + "\"";
  if (!arguments.empty()) {
    std::string text;
    for (const auto& a : arguments) text += " " + trim(a);
    hint += " " + text;
  }
  // the redo button takes the command whether or not it starts
  c.redo_argv = argv;
  c.redo_folder.clear();
  update_toolbar_redo(c, hint);
  start_suite_program(c, argv, {}, false);
}

// ---- System applications

std::string& system_application(Cardomex& c, int row) {
  if (row <= 1) return c.programs.path[2];
  return c.programs.system[static_cast<std::size_t>(std::min(row, 7) - 2)];
}

namespace {

const char* const application_labels[7] = {"Editor:", "Browser:", "PostScript viewer:", "PDF reader:", "BMP viewer:",
                                           "HGL reader:", "CIF reader:"};
const char* const browse_titles[7] = {"Select editor", "Select Internet browse", "Select PostScript viewer",
                                      "Select PDF reader", "Select BMP viewer", "Select HGL viewer",
                                      "Select CIF viewer"};

}  // namespace

// The Browse button of row item / 3: starts from the stored path, not from
// what was typed. 1 when a file was chosen, 0 when the selector was
// cancelled.
int browse_exe(Cardomex& c, int dialog, DialogItems& items, int item) {
  const int r = item / 3;
  std::string file = system_application(c, r);
  if (file.size() >= 2 && file.front() == '"' && file.back() == '"') file = file.substr(1, file.size() - 2);
  if (!get_open_file_name(file, {{"executable file", "*"}}, browse_titles[r - 1])) return 0;
  update_dialog_item_s(dialog, items, 3 * r - 1, text::rtrim(file));
  return 1;
}

bool define_system_applications(Cardomex& c) {
  c.dlg.dialog_accepted = false;
  DialogItems d(23);
  for (int r = 1; r <= 7; ++r) {
    const int y = 10 + 20 * (r - 1);
    const auto at = [&](int i) -> DialogItem& { return d[static_cast<std::size_t>(i - 1)]; };
    set_dialog_item(at(3 * r - 2), STATIC_TEXT, application_labels[r - 1], 10, y);
    set_dialog_item(at(3 * r - 1), EDIT_TEXT, text::rtrim(system_application(c, r)), 75, y, 200, KitSize, {.length = 256});
    set_dialog_item(at(3 * r), CALLBACK_BUTTON, "Browse", 290, y, KitSize, KitSize,
                    {.callback = [&c](int dialog, DialogItems& items, int item) {
                       browse_exe(c, dialog, items, item);
                       return 1;  // the dialog stays open either way
                     }});
  }
  set_dialog_item(d[21], OK_BUTTON, "OK", 60, 170);
  set_dialog_item(d[22], CANCEL_BUTTON, "Cancel", 160, 170);
  if (dialog_box(d, {"Define system applications:", std::nullopt, 350}) != 1) return false;
  for (int r = 1; r <= 7; ++r) system_application(c, r) = text::rtrim(d[static_cast<std::size_t>(3 * r - 2)].text);
  c.dlg.dialog_accepted = true;
  return true;
}

std::string unquoted(const std::string& path) {
  const std::string a = text::rtrim(path);
  const auto quote = [](char ch) { return ch == '"' || ch == '\''; };
  if (a.size() >= 2 && quote(a.front()) && quote(a.back())) return a.substr(1, a.size() - 2);
  return a;
}

bool start_viewer(Cardomex& c, const std::string& application, const std::string& not_defined,
                  const std::string& file) {
  if (trim(application).empty()) {
    message(c, not_defined, Msg);
    return false;
  }
  const std::string program = unquoted(application);
  if (!installed(program)) {
    message(c, text::rtrim(application) + " doesn't exist !", Msg);
    return false;
  }
  // started in the program's current folder, where relative names were
  // tested; a viewer leaves the REDO button as it was
  std::vector<std::string> argv{program};
  if (!text::rtrim(file).empty()) argv.push_back(text::rtrim(file));
  start_suite_program(c, argv, platform::current_directory(), false);
  return true;
}

namespace {

// A file of a kind asked for while its name is blank; false when cancelled.
// The viewers start on that name: the file just written, or the one chosen.
bool asked(Cardomex& c, std::string& name, const FileFilter& filter, const std::string& title) {
  if (!trim(name).empty()) return true;
  if (!get_open_file_name(name, {filter}, title, c.working_directory)) return false;
  c.current_file = name;
  return true;
}

}  // namespace

void run_ps_viewer(Cardomex& c) {
  const std::string& viewer = c.programs.postscript_viewer();
  const std::string none = " No PostScript viewer defined in the Cardomex.Set file!";
  if (trim(viewer).empty()) return static_cast<void>(message(c, none, Msg));
  if (!installed(unquoted(viewer))) return static_cast<void>(message(c, text::rtrim(viewer) + " doesn't exist !", Msg));
  if (!asked(c, c.postscript_file, {"PostScript file", "*.PS;*.EPS"}, "Select a PostScript file:")) return;
  start_viewer(c, viewer, none, c.postscript_file);
}

void run_bmp_viewer(Cardomex& c) {
  if (!asked(c, c.bitmap_file, {"Bitmap file", "*.BMP"}, "Select a Bitmap file:")) return;
  start_viewer(c, c.programs.bmp_viewer(), " No BMP viewer defined in the Cardomex.Set file!", c.bitmap_file);
}

void run_hgl_viewer(Cardomex& c) {
  if (!asked(c, c.hgl_file, {"HGL file", "*.HGL"}, "Select a HGL file:")) return;
  start_viewer(c, c.programs.hgl_viewer(), " No HGL viewer defined in the Cardomex.Set file!", c.hgl_file);
}

void launch_appli(Cardomex& c, const std::string& kind) {
  const std::string k = text::rtrim(kind);
  const std::string what = k == "BMP" ? "BMP" : k == "PS" ? "PostScript" : "HGL";
  DialogItems d(4);
  set_dialog_item(d[0], STATIC_TEXT, "Launch the " + what + " viewer ?", KitSize, KitSize, 110);
  set_dialog_item(d[1], STATIC_TEXT, "", KitSize, KitSize, 110);
  set_dialog_item(d[2], OK_BUTTON, "OK");
  set_dialog_item(d[3], PUSH_BUTTON, "NO", KitSize, KitSize, KitSize, KitSize, {.number = 2});
  // the question's own owner: a small window without caption, gone after it
  const int owner = create_window("", 0.45, 0.45, 0.05, 0.05, {}, 0, 0, WindowNoCaption);
  const int answer = dialog_box(d, {"Cardomex", std::nullopt, 110, KitSize, owner});
  if (owner) destroy_window(owner);
  if (answer != 1) return;
  if (k == "BMP") run_bmp_viewer(c);
  else if (k == "PS") run_ps_viewer(c);
  else if (k == "HGL") run_hgl_viewer(c);
}

void run_pdf_reader(Cardomex& c, const std::string& document) {
  const std::string doc = text::rtrim(document), suite = suite_folder();
  c.current_file = suite.empty() ? doc : (suite + "Docs/" + doc).substr(0, 256);
  if (!platform::file_exists(c.current_file) && !suite.empty()) c.current_file = suite + "tutorials/" + doc;
  if (!platform::file_exists(c.current_file)) {
    message(c, c.current_file + " doesn't exist !", Msg);
    return;
  }
  start_viewer(c, c.programs.pdf_reader(), " No PDF reader defined in the Cardomex.Set file!", c.current_file);
}

void run_viewer(Cardomex& c, const std::string& kind) {
  struct Kind {
    const char *name, *filter, *pattern;
    int row;
  };
  const Kind kinds[] = {{"PDF", "PDF file", "*.pdf", 2},          {"POSTSCRIPT", "PostScript file", "*.PS;*.EPS", 1},
                        {"BITMAP", "Bitmap file", "*.BMP", 3},    {"HGL", "HGL file", "*.HGL", 4},
                        {"CIF", "CIF file", "*.CIF", 5}};
  const std::string k = text::rtrim(kind);
  const auto it = std::find_if(std::begin(kinds), std::end(kinds), [&](const Kind& x) { return k == x.name; });
  if (it == std::end(kinds)) return;
  if (k == "CIF" && c.pcr_file.find('.') != std::string::npos)
    c.current_file = c.chosen_file = c.pcr_file.substr(0, c.pcr_file.find('.') + 1) + "CIF";
  const std::string& viewer = c.programs.system[static_cast<std::size_t>(it->row)];
  const std::string none = " Please define a " + k + " viewer in the Cardomex.set file!";
  if (trim(viewer).empty()) return static_cast<void>(message(c, none, Msg));
  if (!installed(unquoted(viewer))) return static_cast<void>(message(c, text::rtrim(viewer) + " doesn't exist !", Msg));
  if (trim(c.chosen_file).empty()) {
    if (!get_open_file_name(c.chosen_file, {{it->filter, it->pattern}}, "Select a " + k + " file:", c.working_directory))
      return;
    c.current_file = c.chosen_file;
  }
  start_viewer(c, viewer, none, c.current_file);
}

std::string browser_target(const std::string& key, const std::string& suite_directory) {
  // The program's and the suite's own sites are settings of this build.
  const std::string program_site = "cardomex.example.org", suite_site = "zandrovi.example.org",
                    ccp14_site = "ccp14.example.org", iucr_site = "iucr.example.org";
  const std::pair<const char*, std::string> links[] = {
      {"cardomex.htm", "https://" + program_site + "/cardomex"},
      {"cardomex_news_web", program_site + "/cardomex/cardomex_news.htm"},
      {"qmx", "https://" + suite_site + "/sites/zandrovi"},
      {"download_cardomex", program_site + "/cardomex/download/cardomex.exe"},
      {"download_qmx", "https://" + suite_site + "/sites/zandrovi/php/downloads.html"},
      {"ccp14", "https://" + ccp14_site},
      {"iucr_powder", "https://" + iucr_site + "/iucr-top/comm/cpd"},
      {"Zandrovi_news.htm", "Docs/Zandrovi_news.htm"},
      {"qmx_news_web", "https://" + suite_site + "/sites/zandrovi/php/Zandrovi_News.htm"},
      {"cardomex_news.htm", "Docs/cardomex_news.htm"},
      {"zdvr_frame.htm", "Docs/zdvr_frame.htm"},
      {"kirenza.htm", "Docs/kirenza.htm"},
      {"sulvenor.htm", "Docs/sulvenor.htm"}};
  const std::size_t a = key.find_first_not_of(' ');
  const std::string k = a == std::string::npos ? std::string() : text::rtrim(key.substr(a));
  for (const auto& [name, target] : links)
    if (k == name) return starts(target, "Docs/") ? (suite_directory + target).substr(0, 256) : target;
  return k;
}

void launch_browser(Cardomex& c, const std::string& key) {
  const std::string& browser = c.programs.browser();
  if (!trim(browser).empty() && !installed(unquoted(browser))) {
    message(c, text::rtrim(browser) + " doesn't exist !", Msg);
    return;
  }
  const std::string target = browser_target(key, suite_folder());
  start_viewer(c, browser, " No browser defined in the Cardomex.Set file!", target);
}

// A file of the user's kind j (1 to 4) in the editor; a kind without a
// pattern is not offered.
void edit_user_file(Cardomex& c, int j) {
  if (j < 1 || j > static_cast<int>(c.programs.user_files.size())) return;
  const auto& [pattern, type] = c.programs.user_files[static_cast<std::size_t>(j - 1)];
  if (trim(pattern).empty()) return;
  std::string file;
  if (!get_open_file_name(file, {{trim(type), trim(pattern)}}, "Select a file to edit", c.working_directory, false))
    return;
  keep_file_chosen_for_editor(c, file);
  edition_fichier(c, trim(file));
}

// The help file in the kit's help viewer, on its contents page.
void cardomex_hlp(Cardomex&) {
  const std::string help = cardomex_folder() + "cardomex.hlp";
  if (platform::file_exists(help)) start_win_help(help);
}

bool launcher_command(Cardomex& c, int id) {
  if (id >= 930 && id <= 941) {
    const int i = id - 929;
    static const char* const nth[] = {"1st", "2nd", "3rd"};
    const std::string rank = i <= 3 ? nth[i - 1] : std::to_string(i) + "th";
    const bool defined = i <= static_cast<int>(c.programs.user.size());
    log_line(c, "> Run " + rank + " program defined by the user: " +
                    (defined ? c.programs.user[static_cast<std::size_t>(i - 1)].name : std::string()));
    run_progr(c, i);
    return true;
  }
  if (id >= 910 && id <= 913) {  // the user's own file kinds
    const auto& [pattern, type] = c.programs.user_files[static_cast<std::size_t>(id - 910)];
    log_line(c, "> Select and edit a " + trim(pattern) + " " + trim(type));
    edit_user_file(c, id - 909);
    return true;
  }
  if (id == 1126) {  // the help file, in the help viewer
    log_line(c, "> Load the Cardomex.HLP file");
    cardomex_hlp(c);
    return true;
  }
  if (id >= 1134 && id <= 1138) {
    const std::size_t w = static_cast<std::size_t>(id - 1134);
    if (w < c.programs.web.size()) launch_browser(c, c.programs.web[w].address);
    return true;
  }
  struct Link {
    int id;
    const char* key;
  };
  static const Link pdf[] = {{1102, "cardomex.pdf"}, {1104, "zandrovi_manual.pdf"}, {1106, "TOF_zandrovi.pdf"},
                             {1107, "microstructural_effects.pdf"}, {1112, "Manual_Lumidor.pdf"}};
  static const Link web[] = {{1105, "zdvr_frame.htm"},    {1114, "kirenza.htm"},       {1116, "sulvenor.htm"},
                             {1118, "cardomex_news.htm"}, {1119, "cardomex_news_web"}, {1121, "Zandrovi_news.htm"},
                             {1122, "qmx_news_web"},      {1127, "cardomex.htm"},      {1128, "download_cardomex"},
                             {1129, "qmx"},               {1130, "download_qmx"},      {1132, "ccp14"},
                             {1133, "iucr_powder"}};
  struct Logged {
    int id;
    const char* log;
  };
  static const Logged logs[] = {{1102, "> Display the Cardomex.PDF user's guide"},
                                {1104, "> Display ZANDROVI_manual.PDF file"},
                                {1105, "> Display ZDVR_frame.HTML"},
                                {1106, "> Display TOF_zandrovi.pdf file"},
                                {1107, "> Display microstructural_effects.pdf file"},
                                {1112, "> Edit Lumidor user's guide (Manual_Lumidor.pdf file)"},
                                {1114, "> Display Kirenza.HTML"},
                                {1116, "> Display Sulvenor.HTML"},
                                {1118, "> Display Cardomex news (HTML documents)"},
                                {1119, "> Display Cardomex news (Cardomex web site)"},
                                {1121, "> Display Zandrovi news (HTML documents)"},
                                {1122, "> Display Zandrovi news (QMX web site)"},
                                {944, "> Run PDF viewer."},
                                {945, "> Run PostScript viewer."},
                                {946, "> Run Bitmap viewer."},
                                {947, "> Run HGL viewer."},
                                {948, "> Run CIF viewer."}};
  for (const Logged& l : logs)
    if (l.id == id) log_line(c, l.log);
  for (const Link& l : pdf)
    if (l.id == id) return run_pdf_reader(c, l.key), true;
  for (const Link& l : web)
    if (l.id == id) return launch_browser(c, l.key), true;
  switch (id) {
    case 943: {
      log_line(c, "> Define applications for Cardomex.");
      if (define_system_applications(c)) save_cardomex_setup(c);
      return true;
    }
    // each viewer asks its file again, whatever an earlier one was shown or
    // written: the kind's last file is forgotten too
    case 944: c.chosen_file.clear(); run_viewer(c, "PDF"); return true;
    case 945: c.chosen_file.clear(), c.postscript_file.clear(); run_viewer(c, "POSTSCRIPT"); return true;
    case 946: c.chosen_file.clear(), c.bitmap_file.clear(); run_viewer(c, "BITMAP"); return true;
    case 947: c.chosen_file.clear(), c.hgl_file.clear(); run_viewer(c, "HGL"); return true;
    case 948: c.chosen_file.clear(); run_viewer(c, "CIF"); return true;
    default: return false;
  }
}

}  // namespace cardomex
