// The after-run steps of the main program and the redo of its run.
#include "plot-classic/programs/after_run.h"

#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "main/model/directory_file.h"
#include "platform/os.h"
#include "plot-classic/programs/programs.h"
#include "plot-classic/shell/file_commands.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace {

// The last run as the main program recorded it (it may have run another
// control file than the one it was given): the control file rebuilt from
// the record's folder and code, its profile file CODE.prf, or CODE_1.prf
// when the control file said NPATT above 1.  False without a record.
bool get_dernier_fichier_pcr(Cardomex& c, std::string& prf) {
  const std::string path = Job_Directory_File::Directory_File_Path();
  Job_Directory_File::Directory_Record r;
  if (path.empty() || !platform::file_exists(path) || !Job_Directory_File::Read_Directory_File(path, r) ||
      r.Last_Job.empty())
    return false;
  std::string folder = r.Working_Directory;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  c.pcr_file = r.Last_Job.front() == '/' ? r.Last_Job : folder + r.Last_Job + ".pcr";
  const std::string ext = platform::file_extension(c.pcr_file);
  const std::string stem = c.pcr_file.substr(0, c.pcr_file.size() - ext.size());
  const bool numbered = c.zandrovi_run.multi_pattern_pcr && c.zandrovi_run.npatt > 1;
  prf = stem + (numbered ? "_1.PRF" : ".PRF");
  const std::string lower = stem + (numbered ? "_1.prf" : ".prf");
  if (!platform::file_exists(prf) && platform::file_exists(lower)) prf = lower;
  c.current_file = prf;  // also when the run left none
  return true;
}

// The file to open after the run, "" when it is missing (after the box).
std::string existing(Cardomex& c, const std::string& file) {
  if (platform::file_exists(file)) return file;
  message(c, "! " + file + "doesn't exist !", "Cardomex_message");
  return "";
}

// An editor of the after-run steps, started without taking the redo button
// from the run; one that is not there is named (the text editor by its
// command line, the control-file editor by its path) and false returned.
bool start_editor(Cardomex& c, const std::vector<std::string>& argv, bool by_path) {
  const std::string& prog = argv.front();
  if (!(prog.find('/') != std::string::npos ? platform::file_exists(prog) : platform::program_on_path(prog))) {
    std::string line = "\"" + prog + "\"";
    for (std::size_t i = 1; i < argv.size(); ++i) line += " " + argv[i];
    message(c, by_path ? "Program can not be launched : Is " + prog + " really exists?"
                       : "Program can not be launched : Is " + line + " command correct ?",
            "Cardomex warning :");
    return false;
  }
  const std::vector<std::string> redo = c.redo_argv;
  const std::string folder = c.redo_folder;
  start_suite_program(c, argv);
  c.redo_argv = redo;
  c.redo_folder = folder;
  update_toolbar_redo(c, c.redo_command);
  return true;
}

}  // namespace

bool copy_new_over_pcr(Cardomex& c, const std::string& source, const std::string& pcr) {
  std::string why;
  if (platform::file_exists(pcr) && !platform::copy_file(pcr, pcr + ".bak", &why)) {
    message(c, "! " + pcr + " could not be kept as " + pcr + ".bak: " + why + "\nZandrovi is not launched.",
            "Cardomex message:");
    return false;
  }
  if (!platform::copy_file(source, pcr, &why)) {
    message(c, "! " + source + " could not be copied to " + pcr + ": " + why + "\nZandrovi is not launched.",
            "Cardomex message:");
    return false;
  }
  if (c.copy_new_to_pcr_box)
    message(c, "Zandrovi input file .NEW is copied to .PCR file before launching Zandrovi", "Cardomex message:");
  return true;
}

bool append_pcr_history(Cardomex& c, const std::string& pcr, const std::string& code) {
  const std::string rule = "!" + std::string(80, '#') + "\n", history = code + "_pcr_history.lst";
  std::ostringstream o;
  if (std::ifstream old{history, std::ios::binary}) o << old.rdbuf();
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char date[64];
  std::snprintf(date, sizeof date, "! Date: %02d/%02d/%04d     Time: %02d:%02d:%02d\n", t.tm_mday, t.tm_mon + 1,
                t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  o << rule << date << rule;
  std::ifstream in(pcr);
  if (!in) message(c, "\"OPEN PCR file\" error", "Cardomex message: ERROR in file " + pcr);
  for (std::string l; std::getline(in, l);) {
    while (!l.empty() && (l.back() == ' ' || l.back() == '\r')) l.pop_back();
    o << l << "\n";
  }
  o << rule;
  std::string why;
  if (cardomex_files::replace_text_file(history, o.str(), &why)) return true;
  message(c, "! " + history + " can not be written: " + why, "Cardomex message:");
  return false;
}

void after_zandrovi(Cardomex& c) {
  const Outside_Programs& p = c.programs;
  bool read_ok = true;
  if (p.plot_prf_after_run) {
    std::string prf;
    if (trim(platform::get_env("ZANDROVI").value_or("")).empty()) {
      message(c, "No ZANDROVI environment variable defined : PRF file cannot be displayed ! !", "Cardomex message:");
    } else if (!get_dernier_fichier_pcr(c, prf)) {
      read_ok = false;  // no record of the run: nothing plotted, no editor
    } else {
      const bool exists = platform::file_exists(prf);
      trace_dernier_fichier_prf(c, prf);
      if (exists) {
        read_ok = c.data_read_ok;  // the reader has said why
        if (read_ok && c.zandrovi_run.multi_pattern_pcr && c.zandrovi_run.npatt > 1) numbered_prf_series(c);
      }
    }
  }
  const std::string pcr = trim(c.pcr_file);
  if (!read_ok) {
    // no editor after a profile that did not read; the structure viewer all the same
  } else if (p.edit_pcr_after_run || p.edit_new_after_run) {
    if (pcr.empty()) return;  // no control file to open: the steps end
    std::string file;
    if (p.edit_pcr_after_run && (file = existing(c, pcr)).empty()) return;
    if (p.edit_new_after_run) {
      const std::string dot = platform::file_extension(pcr);
      if ((file = existing(c, pcr.substr(0, pcr.size() - dot.size()) + ".new")).empty()) return;
    }
    std::vector<std::string> argv{program_entry(c, 3, "xdg-open"), file};
    if (!command_by_kind(c, 3, argv) || !start_editor(c, argv, false)) return;
  } else if (p.ovrin_after_run) {
    // no control file in hand: the editor on none
    std::vector<std::string> argv{program_entry(c, 8, "ovrin")};
    if (!pcr.empty()) argv.push_back(pcr);
    if (!start_editor(c, argv, true)) return;
  }
  if (p.draw_ykvx_after_run) launch_lumidor(c, "auto");
}

bool redo_zandrovi(Cardomex& c) {
  Cardomex::Zandrovi_Run& r = c.zandrovi_run;
  if (r.argv.empty() || c.redo_argv != r.argv) return false;
  if (!r.copy_source.empty() && !copy_new_over_pcr(c, r.copy_source, r.copy_target)) return true;
  const auto run = platform::run_program(r.argv);
  if (!run.ok) {
    message(c, "Zandrovi can not be launched : Is " + r.argv.front() + " really exists?", "Cardomex warning :");
    return true;
  }
  if (r.redo_after_run) after_zandrovi(c);
  return true;
}

int lecture_zandrovi_tmp() {
  const std::string z = trim(platform::get_env("ZANDROVI").value_or(""));
  const std::string file = z.empty() ? "zandrovi.tmp" : (z.back() == '/' ? z : z + "/") + "zandrovi.tmp";
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return 0;
  line = trim(line);
  if (line == "WAITING COMMAND") return 0;
  return line == "NORMAL END OF ZANDROVI" ? 1 : -1;
}

}  // namespace cardomex
