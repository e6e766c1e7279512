#include "plot-classic/programs/programs.h"

#include <algorithm>

#include "plot-classic/programs/after_run.h"
#include "plot-classic/programs/indexing.h"
#include "plot-classic/programs/launchers.h"

#include "kits/rwkit/rwkit.h"
#include "main/model/directory_file.h"
#include "main/model/job_start.h"
#include "platform/os.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/series/series.h"
#include "plot-classic/shell/file_commands.h"

namespace cardomex {

namespace {

void log_line(Cardomex& c, const std::string& text) {
  if (c.log_window_on) write_log_file(c, text);
}

}  // namespace

bool console_arguments(Cardomex& c, int row, std::vector<std::string>& argv) {
  // the kind word's first letter, as written: "D" a console program
  const std::string kind = trim(c.programs.version[static_cast<std::size_t>(row - 1)]);
  if (kind.empty() || kind[0] != 'D') return true;
  // the command line as it stands: the main program's code and data file
  // bare, the file of any other entry in double quotes
  std::string line = "\"" + trim(argv.front()) + "\"";
  for (std::size_t i = 1; i < argv.size(); ++i) line += row == 1 ? " " + argv[i] : " \"" + argv[i] + "\"";
  std::vector<std::string> more;
  if (!get_dos_arguments(c, row, more, line)) return false;
  argv.insert(argv.end(), more.begin(), more.end());
  return true;
}

void execute_dos_progr(const std::vector<std::string>& command, std::vector<std::string>& wrapped) {
  wrapped = {"x-terminal-emulator", "-e"};
  wrapped.insert(wrapped.end(), command.begin(), command.end());
}

bool command_by_kind(Cardomex& c, int row, std::vector<std::string>& argv) {
  const std::string kind = trim(c.programs.version[static_cast<std::size_t>(row - 1)]);
  if (kind.empty() || kind[0] != 'D') return true;
  if (!console_arguments(c, row, argv)) return false;
  std::vector<std::string> wrapped;
  execute_dos_progr(argv, wrapped);
  argv = wrapped;
  return true;
}

void start_by_kind(Cardomex& c, int row, std::vector<std::string> argv) {
  if (command_by_kind(c, row, argv)) start_suite_program(c, argv);
}

// The REDO button shows the editor and the file each in double quotes; it
// takes them before the start, also when the editor cannot start.
void edition_fichier(Cardomex& c, const std::string& file) {
  const std::string editor = program_entry(c, 3, "xdg-open");
  std::vector<std::string> argv = {editor, file};
  c.redo_argv = argv;
  c.redo_folder = folder_of_file_argument(file);
  update_toolbar_redo(c, "\"" + trim(editor) + "\" \"" + trim(file) + "\"");
  if (!command_by_kind(c, 3, argv)) return;
  c.redo_argv = argv;
  start_suite_program(c, argv, c.redo_folder, false);
}

// A file named without its folder is one of the program's current folder
// (the input files of the indexing programs are written so): the program
// started on it runs there; else in the working folder.
std::string folder_of_file_argument(const std::string& file) {
  const std::string f = trim(file);
  return f.empty() || f.front() == '/' ? std::string() : platform::current_directory();
}

std::string program_entry(const Cardomex& c, int row, const std::string& fallback) {
  const std::string p = trim(c.programs.path[static_cast<std::size_t>(row - 1)]);
  return p.empty() ? fallback : p;
}

void run_zandrovi(Cardomex& c) {
  log_line(c, "> Run Rietveld Zandrovi program");
  {
    // the program starts over; the control file, the folder and the history switch stay
    const std::string pcr = c.pcr_file, folder = c.working_directory;
    const bool history = c.pcr_history;
    reinitialisation(c);
    c.pcr_file = pcr, c.working_directory = folder, c.pcr_history = history;
  }
  const bool defined = !trim(platform::get_env("ZANDROVI").value_or("")).empty();
  const std::string dir_file = defined ? Job_Directory_File::Directory_File_Path() : "";
  if (!defined) {
    message(c, "No ZANDROVI environment variable has been defined:", "Cardomex message:");
  } else if (platform::file_exists(dir_file)) {
    Job_Directory_File::Directory_Record r;
    // its first line, a blank one too
    if (Job_Directory_File::Read_Directory_File(dir_file, r)) c.working_directory = r.Working_Directory;
  }
  if (c.follow_kvzq_folder) get_kvzq_working_directory(c);
  std::string chosen;
  if (!rwkit::get_open_file_name(chosen, {{"PCR files", "*.pcr;*.new;*.PCR;*.NEW"}}, "Select Zandrovi input file",
                                 c.working_directory))
    return;
  std::string name;
  get_name_directory(chosen, name, c.working_directory);
  if (!c.working_directory.empty()) platform::change_directory(c.working_directory);
  const std::string lower = l_case(name);
  const std::string tail = lower.size() >= 3 ? lower.substr(lower.size() - 3) : lower;
  const std::string stem = name.substr(0, name.size() - std::min<std::size_t>(3, name.size()));
  std::string pcr = name;
  Cardomex::Zandrovi_Run run;
  if (tail == "new") {
    // The chosen .new becomes the control file named up to its first "."
    // (a.b.new gives a.pcr); the old one is kept as .pcr.bak.
    const auto dot = name.find('.');
    pcr = (dot == std::string::npos ? std::string() : name.substr(0, dot + 1)) + "pcr";
    if (!copy_new_over_pcr(c, name, pcr)) return;
    run.copy_source = name, run.copy_target = pcr;
    run.copy_command = "copy " + name + " " + pcr;
  } else if (tail != "pcr") {
    message(c, "Incorrect Zandrovi input file: the corresponding " + trim(stem) + "PCR file will be used",
            "Cardomex message:");
    pcr = stem + "pcr";
  }
  const std::string code = platform::path_before_first_dot(pcr);
  c.pcr_file = c.working_directory + pcr;
  // The title, then "!", "W_PAT" and "NPATT" lines; the job is the first
  // integer of the first other line.
  const auto scan = Refinement_Job::Scan_Control_File_Head(pcr, Refinement_Job::Head_After_Title{.After_Title = true});
  const auto& head = scan.Head;
  if (!head.Read) {
    input_error(c, pcr, "\"OPEN file\" error");
    return;
  }
  if (scan.Job_Error) {
    message(c, "! " + pcr + ": the job number cannot be read", "Cardomex message: ERROR in file " + pcr);
    return;
  }
  if (!scan.Job_Found) return;  // the file ends before its job line
  std::string data;
  if (head.Job != 2 && head.Job != 3 && head.Job != -3 && !head.Multi_Pattern) {
    bool numbered = false;
    // each name tried becomes the current file: the one found, else the last
    for (const char* e : {".dat", ".uxd", ".int", "1.int", ".acq", ".udf", ".csv", ".xrdml"}) {
      c.current_file = code + e;
      if (!platform::file_exists(code + e)) continue;
      numbered = std::string(e) == "1.int";
      if (!numbered) data = code + e;
      break;
    }
    if (data.empty() && !numbered) {
      std::string dat;
      if (!rwkit::get_open_file_name(dat, {{"data files", "*.dat;*.uxd;*.int;*.acq;*.udf;*.csv;*.xrdml"}},
                                     "Select Zandrovi data file", c.working_directory))
        return;
      // The main program runs beside its control file: a data file of
      // another folder is handed over with its path.
      if (!c.working_directory.empty()) platform::change_directory(c.working_directory);
      std::string here = c.working_directory.empty() ? platform::current_directory() : c.working_directory;
      if (!here.empty() && here.back() != '/') here += '/';
      const std::string folder = platform::split_path(dat).folder;
      data = folder.empty() || folder == here ? platform::file_name_part(dat) : dat;
      c.current_file = data;
    }
  }
  if (!dir_file.empty() && platform::file_exists(dir_file)) {
    std::string why;
    if (!Job_Directory_File::Write_Directory_File(dir_file, {trim(c.working_directory), code}, &why)) {
      message(c, "! " + dir_file + " can not be written: " + why, "Cardomex message:");
      return;
    }
  }
  if (c.pcr_history) append_pcr_history(c, pcr, code);  // a history that fails is named, the run goes on
  const std::string program = program_entry(c, 1, "wzdvk");
  auto argv = Refinement_Job::Main_Program_Arguments(program, code, data);
  if (argv.size() >= 3 && data != platform::file_name_part(data)) argv[2] = data;  // with its folder
  // A console entry ("DOS version (n)") asks for its n argument files.
  if (!console_arguments(c, 1, argv)) return;
  std::string line = "\"" + program + "\"";
  for (std::size_t i = 1; i < argv.size(); ++i) line += " " + argv[i];
  c.redo_command = line;
  c.redo_argv = argv;
  c.redo_folder.clear();
  update_toolbar_redo(c, line);
  const bool found = program.find('/') != std::string::npos ? platform::file_exists(program)
                                                             : platform::program_on_path(program);
  const auto r = found ? platform::run_program(argv) : platform::RunResult{};
  if (!r.ok) {
    message(c, "Zandrovi can not be launched : Is " + program + " really exists?", "Cardomex warning :");
    return;
  }
  run.argv = argv;
  run.multi_pattern_pcr = head.Multi_Pattern;
  run.npatt = scan.Npatt;
  c.zandrovi_run = run;
  after_zandrovi(c);
}

void trace_dernier_fichier_prf(Cardomex& c, const std::string& prf) {
  if (!prf.empty() && platform::file_exists(prf)) {
    // the after-run editors open the control file; the redo button's .new
    // copy keeps the notice switch in use
    const std::string pcr = c.pcr_file;
    const bool copy_notice = c.copy_new_to_pcr_box;
    const Cardomex::Zandrovi_Run run = c.zandrovi_run;
    reinitialisation(c);
    c.pcr_file = pcr, c.copy_new_to_pcr_box = copy_notice, c.zandrovi_run = run;
    c.current_file = prf;
    c.current_format = 101;
    lecture_rietveld_file(c);
    if (c.data_read_ok) {
      c.zoom_on = c.focus_active = c.range_from_command = false;
      dessin(c);
    }
    modification_menus(c);
  } else {
    c.data_read_ok = false;
  }
  rwkit::change_menu_item_enable(703, false);  // "&Reload Rietveld file"
}

bool program_command(Cardomex& c, int id) {
  switch (id) {
    case 917: run_zandrovi(c); return true;
    case 918: run_zdvr_seq(c); return true;
    case 919:
      log_line(c, "> Display refined parameters after Zandrovi sequential mode");
      if (!seq_table_shown(c)) reinitialisation(c);  // a first table starts over, also when cancelled
      select_zdvrseq_file(c, "seq");
      return true;
    case 920:
      log_line(c, "> Display hkl features from sequential refinement with Zandrovi");
      select_zdvrseq_file(c, "hkl");
      return true;
    case 921:
      log_line(c, "> Display interatomic distances from sequential refinement with Zandrovi");
      select_zdvrseq_file(c, "dis");
      return true;
    case 922:
      log_line(c, "> Display microstructural parameters from sequential refinement with Zandrovi");
      select_zdvrseq_file(c, "mic");
      return true;
    case 923: case 924: case 925: case 926: calcul_indexing(c, id); return true;
    case 903: case 904: case 905: case 906: case 907: case 908: case 909: case 914: edit_file(c, id); return true;
    case 942: log_line(c, "> Run selected EXE program."); select_exe_file_to_run(c, Run_File_Kind::program); return true;
    case 412: save_points_for_treor(c); return true;
    case 413: save_points_for_ito(c); return true;
    case 2013:
    case 2014: {
      const int step = id == 2013 ? -1 : 1;
      int finished = 0;
      // a list of a series on screen (its curve among the patterns held,
      // also behind patterns of data files) steps through the list; a list
      // plotted before the plot shown does not
      const Series_State& s = series_state();
      const bool list_shown = !s.list_kind.empty() && c.nb_patterns > 0 &&
                              std::any_of(c.pat.begin(), c.pat.begin() + c.nb_patterns,
                                          [](const Pattern& p) { return p.file.format_number == -10; });
      if (c.nb_patterns > 0 && c.pat[0].file.format_number == 57) plot_another_hkl(c, step, finished);  // scans
      else if (list_shown) plot_following_hkl(c, step);
      else if (reflection_stepping(c))
        step > 0 ? affichage_reflexion_suivante(c) : affichage_reflexion_precedente(c);
      else if (s.list_kind.empty()) plot_following_hkl(c, step);  // nothing to step: it says so
      return true;
    }
    case 2018:
      log_line(c, "> Display evolution of previous interatomic distance coming    from sequential Zandrovi refinements");
      plot_next_dist(c, -1);
      return true;
    case 2019:
      log_line(c, "> Display evolution of next interatomic distance coming     from sequential Zandrovi refinements");
      plot_next_dist(c, 1);
      return true;
    default: return indexing_command(c, id) || launcher_command(c, id);
  }
}

}  // namespace cardomex
