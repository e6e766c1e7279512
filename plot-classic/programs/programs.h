// cardomex's programs started from its menus: the main program on a control
// file with its result plotted, and the sequential series and its results.
#pragma once

#include <string>
#include <vector>

#include "plot-classic/programs/indexing_sources.h"
#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// The menu commands of the programs and of the sequential results; false
// for an identifier that is not one of them.
bool program_command(Cardomex& c, int id);
// The main program on a control file chosen in a selector, waited for; its
// profile file CODE.prf then read and plotted.
void run_zandrovi(Cardomex& c);
// A profile file of the main program read and drawn.
void trace_dernier_fichier_prf(Cardomex& c, const std::string& prf);
// The path of a fixed entry of the settings' programs (1 wzdvk, 2 zdvk,
// 3 editor, 4 marbix, 5 habrinel, 6 treor, 7 ito, 8 ovrin), else the default.
std::string program_entry(const Cardomex& c, int row, const std::string& fallback);
// An entry of the kind "DOS version (n)" (first letter "D"): its n argument
// files asked in selectors and appended to argv; false when one is cancelled.
bool console_arguments(Cardomex& c, int row, std::vector<std::string>& argv);
// An entry of the settings' programs started by its kind: a console one ("D")
// gets its argument files and runs in a terminal window, any other as it is.
// command_by_kind makes the argument vector; false when a selector is cancelled.
// execute_dos_progr gives the console program's argument vector wrapped to
// run in a terminal window, still an argument vector: no command interpreter.
void execute_dos_progr(const std::vector<std::string>& command, std::vector<std::string>& wrapped);
bool command_by_kind(Cardomex& c, int row, std::vector<std::string>& argv);
void start_by_kind(Cardomex& c, int row, std::vector<std::string> argv);
// Entry `row` started on `file` (none when empty) by its kind; the REDO
// button shows the program and the file each in double quotes.
void execute(Cardomex& c, int row, const std::string& fallback, const std::string& file);
// A file opened in the settings' text editor (entry 3), by the editor's kind.
void edition_fichier(Cardomex& c, const std::string& file);
// A file chosen for the editor: its folder becomes the working directory and
// its bare name the one last chosen, except with a shortcut editor (a path
// holding ".lnk"), which leaves both as they were.
void keep_file_chosen_for_editor(Cardomex& c, const std::string& file);
// The folder a program started on this file argument runs in: the current
// folder for a name without folder, else none (the working folder).
std::string folder_of_file_argument(const std::string& file);
// A program started from its argument vector without waiting (or, with
// `wait`, run until it ends); one not found is named in a box
// (shell/dispatch.cpp).  It becomes the REDO command unless `redo` is false.
bool start_suite_program(Cardomex& c, const std::vector<std::string>& argv, const std::string& folder = {},
                         bool redo = true, bool wait = false);
// The last input file of each kind, written or chosen, proposed by the next
// selector of that kind; the zero shift of the last ITO file.
struct Input_Files {
  std::string marbix_file, treor_file, ito_file, sat_file, pik_file;
  float zero_shift = 0.0f;  // of the last ITO file
  std::string mcmaille_file;  // the last McMaille file written
};
Input_Files& input_files();
// The input files of the indexing programs: chosen and handed to the program
// (ITO reads its input as ito_inp.dat).
void calcul_indexing(Cardomex& c, int id);
// The indexing programs started on an input file chosen in a selector (ITO
// on its copy ito_inp.dat); the super-cell program started alone.
void calcul_marbix(Cardomex& c);
void calcul_treor(Cardomex& c);
void calcul_ito(Cardomex& c);
void calcul_habrinel(Cardomex& c);
// The text written whole and read back the same; false with a box.
bool write_checked(Cardomex& c, const std::string& path, const std::string& text);
// What the selector of select_exe_file_to_run offers: any program, a script,
// or a Cardomex keyword command file, which a new run of cardomex reads.
enum class Run_File_Kind { program, script, command_file };
// A file of that kind chosen and started from its argument vector.
void select_exe_file_to_run(Cardomex& c, Run_File_Kind kind);
// The settings file in the text editor, then the offer to quit.
void edit_cardomex_set(Cardomex& c);
// A file of a kind chosen and opened in the text editor.
void edit_file(Cardomex& c, int id);
// The ITO input file of the peak positions: the dialog, then CODE.ito
// written whole and read back; false when cancelled or refused.
std::string ito_text(const std::string& title, float wave, float zero, const std::vector<float>& peaks);
bool dialog_box_ito(Cardomex& c, const std::vector<float>& peaks);
// The TREOR input file of a peak list; the dialog, then CODE.inp written
// whole and read back, the offers to edit and run it.
struct Treor_Values {
  std::string data_file, title;
  int instrument = 0, choice = 0, doublet = 1;
  float wave = 1.5406f, mono = 125, vol = 1500, cem = 20, merit = 10;
};
std::string treor_text(const Treor_Values& v, const Peak_List& peaks);
bool dialog_box_treor(Cardomex& c, const Peak_List& peaks);
// "Save points for TREOR": the current peak list.
void save_points_for_treor(Cardomex& c);
// "Save points for ITO": the current peak list, at least 20 peaks.
void save_points_for_ito(Cardomex& c);

}  // namespace cardomex
