// The sequential series: dialog, numbering of the data files, the main
// program's directory file, command line and script, the run, the copies of
// the control file around it and the list files of its per-file results.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/model/directory_file.h"
#include "main/model/series_names.h"
#include "platform/os.h"
#include "plot-classic/programs/programs.h"
#include "plot-classic/series/series.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace {

namespace fio = fortran_io;
const char* const Seq_Title = "Cardomex message: Sequential Zandrovi:";

void log_line(Cardomex& c, const std::string& text) {
  if (c.log_window_on) write_log_file(c, text);
}

std::string code_of(const std::string& pcr) { return platform::path_before_first_dot(pcr); }

// The main program's record of its last run, where it keeps it; "" while
// ZANDROVI is not set.
std::string zandrovi_dir_path() {
  if (trim(platform::get_env("ZANDROVI").value_or("")).empty()) return {};
  return Job_Directory_File::Directory_File_Path();
}

// The copy, checked: a failure is shown.
bool checked_copy(Cardomex& c, const std::string& from, const std::string& to) {
  std::string why;
  if (platform::copy_file(from, to, &why)) return true;
  message(c, "! " + from + " could not be copied to " + to + ": " + why, Seq_Title);
  return false;
}

// The data-file name of n by the numbering scheme (width 0: plain).
std::string data_name(const Series_State& s, int n, int width) {
  return Sequential_Runs::Numbered_Name(s.data_file_code, n, width) + s.data_file_extension;
}

// The data-file name of n without the series' extension, dots and all.
std::string base_name(const Series_State& s, int n, int width) {
  return Sequential_Runs::Numbered_Name(s.data_file_code, n, width);
}

// One list file per phase of a kind: the blocks of every per-file result.
// The first phase found has the kind's own list name (<code>_zdvrseq.hkl,
// <code>_seq.mic; distances <code>_<k>_seq.dis), a further phase its own
// list beside it rather than replacing it; `first_phase` is the number of
// the first phase found.
void write_lists(Cardomex& c, const Series_Answers& a, int width, const std::string& ext,
                 std::vector<std::string>& lists, std::string& first_phase) {
  Series_State& s = series_state();
  lists.clear();
  first_phase.clear();
  const int m = std::min(a.first, a.last), step = a.first > a.last ? -1 : 1;
  const char* head = ext == "hkl" ? "#  HKL file: " : ext == "dis" ? "#  DIS file: " : "#  MIC file: ";
  for (int k = 1; k <= 9; ++k) {
    const std::string suffix = "_" + std::to_string(k) + "." + ext;
    if (!platform::file_exists(base_name(s, m, width) + suffix)) continue;
    const bool own_name = ext == "dis" || !first_phase.empty();
    const std::string list = s.data_file_code + (own_name ? "_" + std::to_string(k) : "") +
                             (ext == "hkl" ? "_zdvrseq.hkl" : ext == "dis" ? "_seq.dis" : "_seq.mic");
    if (first_phase.empty()) first_phase = std::to_string(k);
    std::ostringstream o;
    o << "# Sequential Zandrovi: \n# Number of data files: " << fio::write_I(s.nb_data_files, 5) << '\n';
    for (int n = a.first;; n += step) {
      const std::string dat = data_name(s, n, width), result = base_name(s, n, width) + suffix;
      if (std::ifstream in{result}) {
        o << "#\n#  PCR file: " << trim(a.pcr_file) << "\n#  DAT file: " << dat << '\n' << head << result << '\n';
        // the temperature of the loaded pattern n, when it has one
        const std::vector<float>& t = s.temperatures;
        if (n >= 1 && n <= static_cast<int>(t.size()) && t[static_cast<std::size_t>(n - 1)] > 0.01f)
          o << "#  TEMPERATURE: " << fio::write_F(t[static_cast<std::size_t>(n - 1)], 7, 2) << '\n';
        for (std::string l; std::getline(in, l);) {
          // 256 characters of the code page the list is written in
          l = text::latin1_from_utf8(cardomex_files::file_text(l));
          if (l.size() > 256) l.resize(256);
          while (!l.empty() && (l.back() == ' ' || l.back() == '\r')) l.pop_back();
          o << cardomex_files::file_text(l) << '\n';
        }
      }
      if (n == a.last) break;
    }
    std::string why;
    if (!cardomex_files::replace_text_file(list, o.str(), &why)) {
      message(c, "! The list file " + list + " can not be written: " + why, Seq_Title);
      continue;
    }
    lists.push_back(list);
    // the kind's list file: the first phase's, the one plotted
    if (lists.size() == 1) (ext == "hkl" ? s.seq_hkl_list_file : ext == "dis" ? s.seq_dis_list_file : s.seq_mic_list_file) = list;
  }
}

}  // namespace

Series_State& series_state() {
  static Series_State s;
  return s;
}

void keep_run_record(Series_State& s, const Series_State& kept) {
  s.first_numor = kept.first_numor, s.last_numor = kept.last_numor, s.nb_data_files = kept.nb_data_files;
  s.data_file_code = kept.data_file_code, s.data_file_extension = kept.data_file_extension;
  s.pcr_file = kept.pcr_file, s.first_data_file = kept.first_data_file, s.last_data_file = kept.last_data_file;
}

void split_data_text(const std::string& text, std::string& code, std::string& extension) {
  const std::string t = trim(text);
  const auto dot = t.find('.');
  if (dot == std::string::npos) {
    code = t;
    extension = ".dat";
    return;
  }
  code = trim(t.substr(0, dot));
  extension = trim(t.substr(dot)).substr(0, 10);
}

std::string seq_command_text(const std::string& program, const std::string& code, const Series_Answers& a,
                             bool script) {
  const Series_State& s = series_state();
  const bool temp = !trim(a.temperatures_file).empty();
  std::string line = "\"" + trim(program) + "\"" + (script && !temp ? " seq " : " cyc ") + trim(code) + " " +
                     trim(s.data_file_code) + trim(s.data_file_extension) + " " + fio::write_I(a.first, 8) + " " +
                     fio::write_I(a.last, 8);
  for (bool b : {a.save_prf, a.save_hkl, a.save_mic, a.save_dis, a.gen_calc}) line += b ? " y" : " n";
  if (temp) line += " -temp " + ::text::rtrim(a.temperatures_file);
  return line;
}

std::vector<std::string> seq_arguments(const std::string& program, const std::string& code, const Series_Answers& a) {
  const Series_State& s = series_state();
  std::vector<std::string> v = {program, "cyc", code, trim(s.data_file_code) + trim(s.data_file_extension),
                                std::to_string(a.first), std::to_string(a.last)};
  for (bool b : {a.save_prf, a.save_hkl, a.save_mic, a.save_dis, a.gen_calc}) v.push_back(b ? "y" : "n");
  // The series runs unattended: no pause at its end.
  v.push_back("n");
  if (!trim(a.temperatures_file).empty()) v.insert(v.end(), {"-temp", trim(a.temperatures_file)});
  return v;
}

bool get_zdvrseq_arguments(Cardomex& c, Series_Answers& a) {
  Series_State& s = series_state();
  using namespace rwkit;
  DialogItems d(26);
  const auto text = [&](int i, int kind, const std::string& t, ItemOptions o = {}) {
    set_dialog_item(d[static_cast<std::size_t>(i - 1)], kind, t, KitSize, KitSize, KitSize, KitSize, std::move(o));
  };
  text(1, STATIC_TEXT, "Enter PCR file:");
  text(2, EDIT_TEXT, trim(a.pcr_file), {.length = 256});
  text(3, STATIC_TEXT, "Enter data file code [.extension]:");
  text(4, EDIT_TEXT, "", {.length = 256});
  text(5, STATIC_TEXT, "Enter first numor  :");
  text(6, EDIT_INTEGER, std::to_string(s.first_numor <= 0 ? 1 : s.first_numor),
       {.minimum = 1, .maximum = 9999, .step = 1});
  text(7, STATIC_TEXT, "Enter last numor   :");
  text(8, EDIT_INTEGER, std::to_string(s.last_numor <= 0 ? 2 : s.last_numor), {.minimum = 1, .maximum = 9999, .step = 1});
  const char* boxes[] = {"Save .PRF files", "Save .HKL files", "Save .MIC/SIZ/STR files", "Save .DIS files",
                         "Generate .CALC files"};
  for (int i = 0; i < 5; ++i) text(9 + i, CHECK_BOX, boxes[i]);
  const char* radios[] = {"Plot sequential Zandrovi results", "Plot interatomic distances", "Plot HKL features",
                          "Plot microstructural feastures"};
  for (int i = 0; i < 4; ++i) text(14 + i, RADIO_BUTTON, radios[i], {.state = i == 0});
  text(18, CHECK_BOX, "Run Zandrovi", {.state = 1});
  text(19, CHECK_BOX, "Create script .bat file for sequential mode (for wzdvk)");
  text(20, STATIC_TEXT, "Variable external parameter (Temperature. ...):");
  // the legend with its leading blanks: OK on the field as shown keeps it
  text(21, EDIT_TEXT, ::text::rtrim(c.x_legend), {.length = 256});
  text(22, STATIC_TEXT, "Temperatures file:");
  text(23, EDIT_TEXT, ::text::rtrim(s.temperatures_file), {.length = 256});
  // the dialog stays open whether a file was chosen or not
  text(24, CALLBACK_BUTTON, "Browse", {.callback = [](int dialog, DialogItems& items, int item) {
         select_file(dialog, items, item);
         return 1;
       }});
  text(25, OK_BUTTON, "OK");
  text(26, CANCEL_BUTTON, "Cancel");
  if (dialog_box(d, {"Sequential mode of Zandrovi:"}) != 1) return false;
  a.pcr_file = trim(d[1].text);
  if (a.pcr_file.empty()) {
    message(c, " ! Please fill the PCR input file !", "Cardomex message:");
    return false;
  }
  a.data_text = trim(d[3].text);
  split_data_text(a.data_text, s.data_file_code, s.data_file_extension);
  if (s.data_file_code.empty()) {
    message(c, " ! Please fill the data file code !", "Cardomex message:");
    return false;
  }
  int v = 0;
  if (read_int(trim(d[5].text), v)) s.first_numor = v;
  if (read_int(trim(d[7].text), v)) s.last_numor = v;
  a.first = s.first_numor;
  a.last = s.last_numor;
  bool* saves[] = {&a.save_prf, &a.save_hkl, &a.save_mic, &a.save_dis, &a.gen_calc};
  for (int i = 0; i < 5; ++i) *saves[i] = d[8 + i].options.state == 1;
  for (int i = 0; i < 4; ++i)
    if (d[13 + i].options.state == 1) a.plot = i;
  s.seq_run_on = d[17].options.state == 1;
  s.seq_script_on = d[18].options.state == 1;
  a.x_legend = ::text::rtrim(d[20].text);
  a.temperatures_file = s.temperatures_file = ::text::rtrim(d[22].text);  // leading blanks kept
  c.x_legend = a.x_legend;
  return true;
}

int select_file(int window, rwkit::DialogItems& items, int item_number) {
  static int chosen = 0;
  static std::string file, title;
  if (item_number == 24) file = trim(series_state().temperatures_file), title = "Select temperature file";
  if (!rwkit::get_open_file_name(file, {{"temperatures file", "*.*"}}, title)) return chosen;
  if (item_number >= 2 && item_number - 1 <= static_cast<int>(items.size())) {
    items[static_cast<std::size_t>(item_number - 2)].text = trim(platform::file_name_part(file));
    rwkit::update_dialog_item(window, items, item_number - 1);  // shown when the dialog is open
  }
  return chosen = 1;
}

void forma(int n, std::string& format, int& ndigits) {
  Sequential_Runs::Int_Format_Width(n, ndigits);
  format = "(a,i" + std::to_string(ndigits) + ",a)";
}

void run_zdvr_seq(Cardomex& c) {
  Series_State& s = series_state();
  log_line(c, "> Run Zandrovi (console version) in sequential mode");
  s.temperatures.clear();
  for (int k = 0; k < c.nb_patterns; ++k) s.temperatures.push_back(c.pat[static_cast<std::size_t>(k)].temperature);
  reinitialisation(c);
  if (s.first_numor == -1) s.first_numor = 1;
  if (s.last_numor == -1) s.last_numor = 2;
  const std::string dir_file = zandrovi_dir_path();
  if (dir_file.empty()) {
    message(c, "No ZANDROVI environment variable has been defined:", "Cardomex message:");
  } else if (platform::file_exists(dir_file)) {
    Job_Directory_File::Directory_Record r;
    // its first line, a blank one too
    if (Job_Directory_File::Read_Directory_File(dir_file, r)) c.working_directory = r.Working_Directory;
  }
  std::string chosen;
  if (!rwkit::get_open_file_name(chosen, {{"PCR files", "*.pcr;*.PCR"}}, "Select Zandrovi input file", c.working_directory))
    return;
  Series_Answers a;
  std::string name;
  get_name_directory(chosen, name, c.working_directory);
  a.pcr_file = l_case(name);
  if (a.pcr_file.size() < 3 || a.pcr_file.substr(a.pcr_file.size() - 3) != "pcr") {
    message(c, "Incorrect Zandrovi input file !", "Cardomex message:");
    return;
  }
  a.pcr_file = name;  // the file as it is named on disk
  // the series' control file becomes the current one, the dialog's name too
  const auto current_pcr = [&c](const std::string& f) {
    c.pcr_file = f.empty() || f.front() == '/' ? f : c.working_directory + f;
  };
  current_pcr(a.pcr_file);
  // Before the dialog the control file is kept as it stands, also for a
  // series then cancelled or only scripted; the old table of its job stays
  // until a run replaces it.
  platform::copy_file(c.pcr_file, code_of(c.pcr_file) + "_save.pcr");
  s.seq_file = a.pcr_file.substr(0, l_case(a.pcr_file).find(".pcr")) + ".SEQ";
  // OK gives the control file its field's name, also when a later value is refused
  const bool accepted = get_zdvrseq_arguments(c, a);
  current_pcr(a.pcr_file);
  if (!accepted) return;
  if (!c.working_directory.empty()) platform::change_directory(c.working_directory);
  // Numbering settled on the smallest number.
  Sequential_Runs::Series_Options o;
  o.Dat_Code = s.data_file_code;
  o.Dat_Ext = s.data_file_extension;
  o.First = a.first;
  o.Last = a.last;
  const int width = Sequential_Runs::Find_Number_Width(o);
  if (width < 0) {
    // what is left of the zero-padded trial name after the widths 8 .. d+1
    const int m = std::min(a.first, a.last);
    int d = 0;
    Sequential_Runs::Int_Format_Width(m, d);
    std::string stem = s.data_file_code + "00000000";
    const std::string digits = std::to_string(m);
    for (int round = 0; round < 8 - d; ++round) {
      stem.replace(stem.size() - digits.size(), digits.size(), digits);
      stem.pop_back();
    }
    message(c, "! Illegal format for names of data files! -> " + stem + s.data_file_extension, Seq_Title);
    message(c, " Initial Datafile -> " + data_name(s, m, 0), Seq_Title);
    return;
  }
  s.nb_data_files = 0;
  const int step = a.first > a.last ? -1 : 1;
  bool lacking = false;
  for (int n = a.first;; n += step) {
    if (platform::file_exists(data_name(s, n, width))) ++s.nb_data_files;
    else lacking = true;
    if (n == a.last) break;
  }
  if (lacking) message(c, "Some sequential data files are lacking ... continuing!", Seq_Title);
  s.pcr_file = a.pcr_file;
  s.first_data_file = data_name(s, a.first, width);
  s.last_data_file = data_name(s, a.last, width);
  const std::string code = code_of(a.pcr_file);
  if (!dir_file.empty() && platform::file_exists(dir_file)) {
    std::string why;
    // the job is the control file less its ".pcr"
    const std::string job = a.pcr_file.substr(0, a.pcr_file.size() - 4);
    if (!Job_Directory_File::Write_Directory_File(dir_file, {trim(c.working_directory), job}, &why)) {
      message(c, "! " + dir_file + " can not be written: " + why, "Cardomex message:");
      return;
    }
  }
  const std::string program = program_entry(c, 1, "wzdvk");
  s.seq_command_line = seq_command_text(program, code, a, false);
  if (s.seq_script_on) {
    const std::string script = "SEQ_" + code + ".bat";
    std::string why;
    if (!platform::replace_file(script, seq_command_text(program, code, a, true) + "\n", &why))
      message(c, "! " + script + " can not be written: " + why, Seq_Title);
    else
      message(c, script + " script file has been created.", Seq_Title);
  }
  if (!s.seq_run_on) return;
  // The control file run (the dialog may have named another) kept again
  // before the run, and the old results table removed.
  if (!checked_copy(c, a.pcr_file, code + "_save.pcr")) return;
  // the table of this job: the control file less its ".pcr"
  const std::string job = a.pcr_file.substr(0, l_case(a.pcr_file).find(".pcr"));
  for (const std::string& old : {job + ".SEQ", job + ".seq"})
    if (platform::file_exists(old)) platform::delete_file(old);
  const auto argv = seq_arguments(program, code, a);
  c.redo_command = s.seq_command_line.substr(0, 256);
  c.redo_argv = argv;
  c.redo_folder.clear();
  update_toolbar_redo(c, c.redo_command);
  const bool found = program.find('/') != std::string::npos ? platform::file_exists(program)
                                                             : platform::program_on_path(program);
  if (!found) {
    message(c, "! The program " + program + " is not installed (not found on the PATH) !", "Cardomex message: ");
  } else {
    const auto r = platform::run_program(argv);
    if (!r.ok) message(c, "! " + program + " could not be started: " + r.error, "Cardomex message: ");
  }
  // without its copy the run's control file is not overwritten; a failure
  // of either copy is shown, the lists are made all the same
  if (checked_copy(c, a.pcr_file, code + "_final.pcr")) checked_copy(c, code + "_save.pcr", a.pcr_file);
  std::string hkl_phase, dis_phase, mic_phase;
  if (a.save_hkl) write_lists(c, a, width, "hkl", s.hkl_lists, hkl_phase);
  if (a.save_dis) write_lists(c, a, width, "dis", s.dis_lists, dis_phase);
  if (a.save_mic) write_lists(c, a, width, "mic", s.mic_lists, mic_phase);
  const auto plot_list = [&](const std::vector<std::string>& lists, const char* kind) {
    const std::string& phase = kind[0] == 'h' ? hkl_phase : kind[0] == 'd' ? dis_phase : mic_phase;
    if (!lists.empty()) lecture_seq_list(c, kind, lists.front(), phase);
  };
  if (a.plot == 2 && a.save_hkl) plot_list(s.hkl_lists, "hkl");
  if (a.plot == 1 && a.save_dis) plot_list(s.dis_lists, "dis");
  if (a.plot == 3 && a.save_mic) plot_list(s.mic_lists, "mic");
  if (a.plot == 0) {
    for (const std::string& t : {code + ".SEQ", code + ".seq"})
      if (platform::file_exists(t)) {
        s.seq_file = t;
        // the fresh start keeps the control file and the series' x legend
        const std::string pcr = c.pcr_file, legend = c.x_legend;
        const Series_State run = s;
        reinitialisation(c);
        c.pcr_file = pcr, c.x_legend = legend;
        keep_run_record(s, run);
        lecture_seq_file(c);
        break;
      }
  }
}

}  // namespace cardomex
