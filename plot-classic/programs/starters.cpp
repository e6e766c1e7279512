// The indexing programs and the cell search started on their input files,
// files opened in the text editor, and the ITO input file of the peaks.
#include <fstream>
#include <sstream>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/engine/guides.h"
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/dialogs/dialog_state.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/programs/indexing_sources.h"
#include "plot-classic/programs/programs.h"
#include "plot-classic/readers/control_file.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace {

namespace fio = fortran_io;

void log_line(Cardomex& c, const std::string& text) {
  if (c.log_window_on) write_log_file(c, text);
}

Input_Files& inputs() { return input_files(); }

bool choose(Cardomex& c, std::string& proposed, const rwkit::FileFilter& filter, const std::string& title,
            std::string& chosen) {
  chosen = proposed;
  if (!rwkit::get_open_file_name(chosen, {filter}, title, c.working_directory)) return false;
  proposed = chosen;
  std::string name;
  get_name_directory(chosen, name, c.working_directory);
  return true;
}

}  // namespace

// A run-program entry started on its file, if any: a console entry first
// asks for the files it declares, appended after it, and runs in a terminal.
void execute(Cardomex& c, int row, const std::string& fallback, const std::string& file) {
  const std::string program = program_entry(c, row, fallback);
  std::vector<std::string> argv{program};
  if (!file.empty()) argv.push_back(file);
  // the REDO button shows the program and its file each in double quotes; it
  // takes them before the start, also when the program cannot start
  c.redo_argv = argv;
  c.redo_folder = folder_of_file_argument(file);
  update_toolbar_redo(c, "\"" + trim(program) + "\"" + (file.empty() ? "" : " \"" + trim(file) + "\""));
  if (!command_by_kind(c, row, argv)) return;
  c.redo_argv = argv;
  start_suite_program(c, argv, c.redo_folder, false);
}

Input_Files& input_files() {
  static Input_Files f;
  return f;
}

// The text written whole (in Latin-1) and read back the same.
bool write_checked(Cardomex& c, const std::string& path, const std::string& text) {
  std::string why;
  if (!cardomex_files::replace_text_file(path, text, &why)) {
    message(c, "! " + path + " can not be written: " + why, "Cardomex message:");
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream back;
  back << in.rdbuf();
  if (back.str() != text::latin1_from_utf8(text)) {  // the file is in Latin-1
    message(c, "! " + path + " does not read back as it was written !", "Cardomex message:");
    return false;
  }
  return true;
}

void calcul_marbix(Cardomex& c) {
  std::string file;
  if (choose(c, inputs().marbix_file, {"MARBIX input files", "*.DIC;*.DIC04;*.in"}, "Select MARBIX input file:",
             file))
    execute(c, 4, "Wmarbix06", file);
}

void calcul_treor(Cardomex& c) {
  std::string file;
  if (choose(c, inputs().treor_file, {"TREOR input files", "*.INP"}, "Select TREOR input file:", file))
    execute(c, 6, "wtreor90", file);
}

void calcul_ito(Cardomex& c) {
  std::string file;
  if (!choose(c, inputs().ito_file, {"ITO input files", "*.ITO"}, "Select ITO input file:", file)) return;
  // ITO reads its input as ito_inp.dat in its folder; it is not started on
  // an older copy when this one fails.
  const std::string copy = c.working_directory + "ito_inp.dat";
  std::string why;
  if (!platform::copy_file(file, copy, &why)) {
    message(c, "! " + file + " could not be copied to " + copy + ": " + why, "Cardomex message:");
    return;
  }
  execute(c, 7, "wito15", "");
}

void calcul_habrinel(Cardomex& c) { execute(c, 5, "habrinel", ""); }

void calcul_indexing(Cardomex& c, int id) {
  switch (id) {
    case 923: log_line(c, "> Run MARBIX program"), calcul_marbix(c); break;
    case 924: log_line(c, "> Run TREOR program"), calcul_treor(c); break;
    case 925: log_line(c, "> Run ITO program"), calcul_ito(c); break;
    case 926: log_line(c, "> Run Habrinel program"), calcul_habrinel(c); break;
    default: return;
  }
  // REDO repeats the start, waiting for it, without the main program's
  // after-run steps (also when nothing was started)
  c.zandrovi_run.redo_after_run = false;
  c.zandrovi_run.redo_no_wait = false;
}

void select_exe_file_to_run(Cardomex& c, Run_File_Kind kind) {
  // every kind is started from its argument vector: a program or a script
  // by its own path, a keyword command file as {cardomex, file}
  const bool command_file = kind == Run_File_Kind::command_file, script = kind == Run_File_Kind::script;
  const rwkit::FileFilter filter = command_file ? rwkit::FileFilter{"Cardomex command file", "*.cmd"}
                                   : script ? rwkit::FileFilter{"script file", "*.sh;*.bat"}
                                         : rwkit::FileFilter{"executable file", "*"};
  const std::string title = command_file ? "Select a Cardomex .CMD command file to run"
                            : script ? "Select a script .bat file to run"
                                  : "Select an .EXE file to run";
  std::string file;
  if (!rwkit::get_open_file_name(file, {filter}, title, c.working_directory)) return;
  std::string name;
  get_name_directory(file, name, c.working_directory);
  // a plain start: the REDO button stays on the last program
  if (command_file) start_suite_program(c, {c.self_path, file}, {}, false);
  else start_suite_program(c, {file}, {}, false);
  log_line(c, command_file ? "> Selected and run Cardomex command file .CMD:  "
              : script ? "> Selected and launch .bat file:"
                    : "> Selected and launch .EXE file:");
  log_line(c, file);
}

void edit_cardomex_set(Cardomex& c) {
  log_line(c, "> Edit the Cardomex.set file");
  if (!platform::file_exists(c.settings_file_name)) return;
  edition_fichier(c, c.settings_file_name);
  // The settings are read at start-up only.
  message(c, " Restart Cardomex to take into account changes in the " + trim(c.settings_file_name) + " file",
          "Cardomex message:");
  shutdown_check(c, c.main_window);
}

void keep_file_chosen_for_editor(Cardomex& c, const std::string& file) {
  if (program_entry(c, 3, "notepad").find(".lnk") != std::string::npos) return;
  get_name_directory(file, c.selected_short_name, c.working_directory);
}

void edit_file(Cardomex& c, int id) {
  Input_Files& f = inputs();
  struct Kind {
    int id;
    const char *log, *name, *pattern, *title;
    std::string* proposed;
  };
  std::string any = c.current_file, pcr = c.pcr_file;
  // the kit's filters show names in any case; "All files" is every name
  const Kind kinds[] = {
      {903, " Select and edit a file", "All files", "*", "Select a file to edit", &any},
      {904, "> Select and edit a PCR file", "PCR files", "*.PCR;*.new", "Select Zandrovi input file to edit", &pcr},
      {906, "> Select and edit a DIC file", "MARBIX input files", "*.DIC;*.DIC04;*.in",
       "Select MARBIX input file to edit", &f.marbix_file},
      {907, "> Select and edit a TREOR file", "TREOR input files", "*.INP", "Select TREOR input file to edit",
       &f.treor_file},
      {908, "> Select and edit a ITO file", "ITO input files", "*.ito", "Select ITO input file to edit", &f.ito_file},
      {905, "> Select and edit a PIK file", "Profile fitting input files", "*.PIK; *NEW",
       "Select Profile Fitting input file to edit", &f.pik_file},
      {909, "> Select and edit a SAT file", "HabrINEL input files", "*.SAT; *.PIC",
       "Select Habrinel input file to edit", &f.sat_file},
  };
  if (id == 914) {
    edit_cardomex_set(c);
    return;
  }
  for (const Kind& k : kinds) {
    if (k.id != id) continue;
    log_line(c, k.log);
    std::string file = *k.proposed;
    if (!rwkit::get_open_file_name(file, {{k.name, k.pattern}}, k.title, c.working_directory, id != 903)) return;
    keep_file_chosen_for_editor(c, file);
    // the chosen file's own name, also where a shortcut editor keeps the last one
    std::string name, folder;
    get_name_directory(file, name, folder);
    // the file's extension, not the kind asked, says which input it is next proposed as
    const std::string ext = platform::file_extension(l_case(name));
    const std::pair<const char*, std::string*> remembered[] = {
        {".dic", &f.marbix_file}, {".inp", &f.treor_file}, {".ito", &f.ito_file}, {".pik", &f.pik_file}, {".sat", &f.sat_file}};
    for (const auto& [e, v] : remembered)
      if (ext == e) *v = trim(file);
    if (c.help_windows_on) {  // the guide of the kind asked
      if (id == 904) zandrovi_ins_affichage(c);
      if (id == 906) wmarbix_ins_affichage(c);
      if (id == 907) treor_ins_affichage(c);
      if (id == 905) cardomex_ins_text(c, "2. From a .PIK file", "3. Handling mode", 19, 16);
      if (id == 909) habrinel_ins_affichage(c);
    }
    // A control file gives the reflection generation its cell, wavelength and group.
    if (platform::file_extension(l_case(name)) == ".pcr") {
      c.pcr_file = trim(file);
      for (const char* key : {"CELL", "WAVE", "SPACE_GROUP"}) read_pcr_file(c, c.pcr_file, key);
    }
    edition_fichier(c, trim(file));
    return;
  }
}

std::string ito_text(const std::string& title, float wave, float zero, const std::vector<float>& peaks) {
  // leading blanks of the title are kept
  // cut to 64 characters, then without trailing blanks
  std::string t = text::rtrim(text::rtrim(title).substr(0, std::min<std::size_t>(64, text::rtrim(title).size())));
  if (trim(t).empty()) t = " ITO input parameters:";
  std::string o = "NAME= " + t + "\n";
  if (wave < 0.001f) {
    o += "9\n";
  } else {
    o += "00 4" + fio::write_I(0, 2) + fio::write_I(0, 2) + fio::write_I(0, 2) + fio::write_F(3.0, 5, 2) +
         fio::write_F(4.5, 5, 2) + fio::write_F(wave, 10, 5) + fio::write_I(0, 2) + "00";
    for (int v : {3, 6, 6, 6, 0}) o += fio::write_I(v, 2);
    o += "\n";
  }
  for (float v : {zero, 4.0f, 14.0f, 0.0f}) o += fio::write_F(v, 10, 5);
  o += "\n";
  for (float p : peaks) o += fio::write_F(p, 15, 5) + "\n";
  return o + "0.0 \nEND\n";
}

bool dialog_box_ito(Cardomex& c, const std::vector<float>& peaks) {
  Input_Files& f = inputs();
  const int k = std::max(1, c.selected_pattern) - 1;
  Pattern& p = c.pat[static_cast<std::size_t>(k)];
  using namespace rwkit;
  const DialogFont heading = box::bold_font();
  DialogItems d(9);
  set_dialog_item(d[0], STATIC_TEXT, "* TITLE:", 10, 10, KitSize, KitSize, {.font = heading});
  set_dialog_item(d[1], EDIT_TEXT, c.title.substr(0, std::min<std::size_t>(64, c.title.size())), 50, 10, 150, 10,
                  {.length = 64});
  set_dialog_item(d[2], STATIC_TEXT, "* EXPERIMENTAL PARAMETERS:", 10, 25, 200, KitSize, {.font = heading});
  set_dialog_item(d[3], STATIC_TEXT, "Wavelength (\xc3\x85):", 20, 35);
  set_dialog_item(d[4], EDIT_TEXT, transf_variable_text_formate(p.longueur_d_onde), 75, 35, 40, 10);
  set_dialog_item(d[5], STATIC_TEXT, "zero_shift:", 120, 35);
  set_dialog_item(d[6], EDIT_TEXT, transf_variable_text_formate(f.zero_shift), 160, 35, 40, 10);
  set_dialog_item(d[7], OK_BUTTON, "OK", 50, 60);
  set_dialog_item(d[8], CANCEL_BUTTON, "Cancel", 150, 60);
  if (dialog_box(d, {"Input parameters for ITO", std::nullopt, 250, 80}) != 1) return false;
  // A box that is no number ends the dialog without a file and without a
  // word; the wavelength read before a bad zero shift stays.
  float wave = 0, zero = 0;
  if (!read_real(trim(d[4].text), wave)) return false;
  p.longueur_d_onde = wave;
  if (!read_real(trim(d[6].text), zero)) return false;
  f.zero_shift = zero;
  const std::string name = data_file_name(p);
  f.ito_file = platform::path_before_first_dot(trim(name)) + ".ito";
  if (!write_checked(c, f.ito_file, ito_text(d[1].text, wave, zero, peaks))) return false;
  message(c, f.ito_file + " file has been created", "Cardomex message:");
  return true;
}

std::string treor_text(const Treor_Values& v, const Peak_List& peaks) {
  std::string o = "! DATA FILE: " + trim(v.data_file) + "\n! INSTRM:" + fio::write_I(v.instrument, 3) + "\n";
  struct Doublet {
    float a1, a2;
    const char* ratio;
  };
  const Doublet d[] = {{v.wave, v.wave, "  1.0"},          {1.54060f, 1.54439f, "   0.5"}, {0.70926f, 0.71354f, "   0.5"},
                       {1.78892f, 1.79285f, "   0.5"}, {1.93608f, 1.94002f, "   0.5"}};
  if (v.doublet >= 1 && v.doublet <= 5) {
    const Doublet& w = d[v.doublet - 1];
    o += "! WAVE:  " + fio::write_F(w.a1, 8, 5) + " " + fio::write_F(w.a2, 8, 5) + w.ratio + "\n";
  }
  const std::string title = trim(v.title).empty() ? " TREOR input parameters:" : text::rtrim(v.title);
  o += " " + title + "\n";
  o += peak_lines(peaks);
  o += " \n  CHOICE=" + fio::write_I(v.choice, 1) + ",\n  WAVE=" + fio::write_F(v.wave, 8, 5) + ",\n";
  if (v.mono > 0) o += "  MONO=" + fio::write_F(v.mono, 6, 2) + ",\n";
  o += "  VOL=" + fio::write_F(v.vol, 7, 0) + ",\n  CEM=" + fio::write_F(v.cem > 0 ? v.cem : 20.0f, 5, 0) + ",\n";
  if (v.merit > 0) o += "  MERIT=" + fio::write_F(v.merit, 5, 0) + ",\n";
  return o + "  END*\n";
}

bool dialog_box_treor(Cardomex& c, const Peak_List& peaks) {
  Input_Files& f = inputs();
  static int choice = 0;  // kept from one file to the next
  const int k = std::max(1, c.selected_pattern) - 1;
  Pattern& p = c.pat[static_cast<std::size_t>(k)];
  if (c.help_windows_on) treor_ins_affichage(c);
  if (p.longueur_d_onde < 0.01f) p.longueur_d_onde = 1.540598f;
  using namespace rwkit;
  const DialogFont heading = box::bold_font();
  DialogItems d(23);
  const auto item = [&](int i, int kind, const std::string& t, int x, int y, int w = KitSize, ItemOptions o = {}) {
    set_dialog_item(d[static_cast<std::size_t>(i - 1)], kind, t, x, y, w, kind == EDIT_TEXT ? 10 : KitSize, std::move(o));
  };
  item(1, STATIC_TEXT, "* Title:", 10, 10, KitSize, {.font = heading});
  item(2, EDIT_TEXT, c.title.substr(0, std::min<std::size_t>(64, c.title.size())), 50, 10, 200, {.length = 64});
  item(3, STATIC_TEXT, "* Spacing data type:", 10, 20, KitSize, {.font = heading});
  item(4, RADIO_BUTTON, "1:  Theta bragg in degrees", 20, 30, 200);
  item(5, RADIO_BUTTON, "2:  2-theta angle in degrees", 20, 40, 200, {.state = c.x_space == 1});
  item(6, RADIO_BUTTON, "3:  d-spacing in angstroms", 20, 50, 200, {.state = c.x_space == 3});
  item(7, STATIC_TEXT, "* Unit cell limits:", 10, 65, 100, {.font = heading});
  item(8, STATIC_TEXT, "VOLmax (\xc3\x85" "3)      :", 20, 80);
  item(9, EDIT_TEXT, "1500", 80, 80, 40);
  item(10, STATIC_TEXT, "BETAmax (\xc2\xb0)      :", 130, 80);
  item(11, EDIT_TEXT, "125", 190, 80, 40);
  item(12, STATIC_TEXT, "Cell edge max (A):", 20, 90);
  item(13, EDIT_TEXT, "20", 80, 90, 40);
  item(14, STATIC_TEXT, "* Experimental parameters:", 10, 105, 200, {.font = heading});
  item(15, STATIC_TEXT, "Wavelength (\xc3\x85):", 20, 115);
  item(16, EDIT_TEXT, transf_variable_text_formate(p.longueur_d_onde), 80, 115, 40);
  item(17, STATIC_TEXT, "zero_shift:", 130, 115);
  item(18, EDIT_TEXT, "0", 190, 115, 40);
  item(19, STATIC_TEXT, "* Figure of merit as stop limit:", 10, 130, 200, {.font = heading});
  item(20, STATIC_TEXT, "MERIT:", 20, 140);
  item(21, EDIT_TEXT, "10", 75, 140, 40);
  item(22, OK_BUTTON, "OK", 50, 165);
  item(23, CANCEL_BUTTON, "Cancel", 150, 165);
  c.dlg.dialog_accepted = false;
  if (dialog_box(d, {"Input parameters for TREOR", std::nullopt, 300, 185}) != 1) {
    close_treor_guide();
    return false;
  }
  Treor_Values v;
  v.title = text::rtrim(d[1].text).substr(0, 64);
  if (d[3].options.state) choice = 2;
  else if (d[4].options.state) choice = 3;
  else if (d[5].options.state) choice = 4;
  v.choice = choice;
  float zero = 0;
  float* targets[] = {&v.vol, &v.mono, &v.cem, &p.longueur_d_onde, &zero, &v.merit};
  const int boxes[] = {9, 11, 13, 16, 18, 21};
  // The first box that is no number ends the dialog silently, the guide
  // left open; a wavelength read before it stays the pattern's.
  for (int i = 0; i < 6; ++i)
    if (!read_real(trim(d[static_cast<std::size_t>(boxes[i] - 1)].text), *targets[i])) return false;
  if (p.longueur_d_onde < 0.000001f) p.longueur_d_onde = 1.5406f;
  v.wave = p.longueur_d_onde;
  v.data_file = data_file_name(p);
  v.instrument = p.ZDVR_format;
  v.doublet = c.dlg.peak_detection_mode;
  f.treor_file = platform::path_before_first_dot(trim(v.data_file)) + ".inp";
  if (!write_checked(c, f.treor_file, treor_text(v, peaks))) return false;
  // The guide stays beside the message that names the file.
  message(c, (f.treor_file + " file has been created").substr(0, 128), "Cardomex message:");  // the box's text of 128
  c.dlg.dialog_accepted = true;
  close_treor_guide();
  const int yes_no = rwkit::add_bit_2(rwkit::MB_YESNO, rwkit::MB_ICONQUESTION);
  if (message(c, "Edit WTREOR90 input file ?", "", yes_no) == rwkit::IDYES)
    edition_fichier(c, f.treor_file);
  if (message(c, "Run WTREOR90 ?", "", yes_no) != rwkit::IDNO)
    execute(c, 6, "wtreor90", f.treor_file);
  return true;
}

void save_points_for_treor(Cardomex& c) {
  log_line(c, "> Save selected points for TREOR");
  if (!peaks_for_indexing(c, Indexing_File::treor)) return;
  keep_search_background(c);
  dialog_box_treor(c, current_peak_list(c));
}

void save_points_for_ito(Cardomex& c) {
  log_line(c, "> Save selected points for ITO");
  if (peaks_for_indexing(c, Indexing_File::ito)) dialog_box_ito(c, current_peak_list(c).position);
}

}  // namespace cardomex
