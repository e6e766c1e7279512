#include "plot-classic/programs/programs.h"

#include "kits/rwkit/rwkit.h"
#include "main/job/job_start.h"
#include "platform/os.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/series/series.h"

namespace cardomex {

namespace {

void log_line(Cardomex& c, const std::string& text) {
  if (c.log_window_on) write_log_file(c, text);
}

}  // namespace

void run_zandrovi(Cardomex& c) {
  log_line(c, "> Run Zandrovi");
  std::string chosen;
  if (!rwkit::get_open_file_name(chosen, {{"PCR files", "*.pcr"}}, "Select Zandrovi input file", c.working_directory))
    return;
  std::string name;
  get_name_directory(chosen, name, c.working_directory);
  const std::string code = platform::path_before_first_dot(name);
  std::string data;
  const auto head = Refinement_Job::Scan_Control_File_Head(chosen);
  if (!c.working_directory.empty()) platform::change_directory(c.working_directory);
  if (Refinement_Job::Needs_Data_File(!head.Multi_Pattern, head.Job, code)) {
    std::string dat;
    if (rwkit::get_open_file_name(dat, {{"Data files", "*.dat;*.int;*.csv;*.xy"}}, "Select the data file",
                                  c.working_directory))
      data = platform::file_stem(platform::file_name_part(dat));
  }
  const std::string program =
      !c.program_directory.empty() && platform::file_exists(c.program_directory + "zdvk") ? c.program_directory + "zdvk"
                                                                                           : "zdvk";
  const auto argv = Refinement_Job::Main_Program_Arguments(program, code, data);
  const bool found = program.find('/') != std::string::npos ? platform::file_exists(program)
                                                             : platform::program_on_path(program);
  if (!found) {
    message(c, "! The program " + program + " is not installed (not found on the PATH) !", "Cardomex message: ");
    return;
  }
  std::string line;
  for (const auto& a : argv) line += (line.empty() ? "" : " ") + a;
  c.redo_argv = argv;
  update_toolbar_redo(c, line);
  const auto r = platform::run_program(argv);
  if (!r.ok) {
    message(c, "! " + program + " could not be started: " + r.error, "Cardomex message: ");
    return;
  }
  if (!platform::file_exists(code + ".prf")) {
    message(c, "! Zandrovi has written no profile file " + code + ".prf !", "Cardomex message: ");
    return;
  }
  reinitialisation(c);
  c.current_file = c.working_directory + code + ".prf";
  c.current_format = 101;
  lecture_rietveld_file(c);
  if (!c.data_read_ok) return;
  c.zoom_active = c.range_from_command = false;
  dessin(c);
  modification_menus(c);
}

bool program_command(Cardomex& c, int id) {
  switch (id) {
    case 917: run_zandrovi(c); return true;
    case 918: run_zdvr_seq(c); return true;
    case 919: select_zdvrseq_file(c, "seq"); return true;
    case 920: select_zdvrseq_file(c, "hkl"); return true;
    case 2013: plot_next_item(c, -1); return true;
    case 2014: plot_next_item(c, 1); return true;
    default: return false;
  }
}

}  // namespace cardomex
