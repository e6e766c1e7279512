// cardomex's sequential series: the main program run over a numbered series
// of data files, the list files gathered from its per-file results, and the
// readers that plot its result table (CODE.seq) and the lists.
#pragma once

#include <string>
#include <vector>

#include "kits/rwkit/rwkit_dialogs.h"
#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// What the series dialog gives.
struct Series_Answers {
  std::string pcr_file, data_text;  // control file, data-file code [.extension]
  int first = 1, last = 2;
  bool save_prf = false, save_hkl = false, save_mic = false, save_dis = false, gen_calc = false;
  int plot = 0;  // 0 results table, 1 distances, 2 reflections, 3 microstructure
  std::string x_legend, temperatures_file;
};

// Values kept from one series to the next.
struct Series_State {
  int first_numor = -1, last_numor = -1, nb_data_files = 0;
  std::string data_file_code, data_file_extension, temperatures_file;
  std::string pcr_file, first_data_file, last_data_file;  // of the last series run
  std::string seq_command_line, seq_file;
  // "Run Zandrovi" and the script box as last answered
  bool seq_run_on = true, seq_script_on = true;
  std::vector<std::string> hkl_lists, dis_lists, mic_lists;  // list files of the last series, one per phase
  // The list file of each kind last chosen or written (full path when chosen).
  std::string seq_hkl_list_file, seq_dis_list_file, seq_mic_list_file;
  bool use_file_order = false, skip_background = true;
  bool seq_refused = false;  // the last table chosen was refused: the next one starts over
  bool table_read = false;   // a table read since the last reset: a further one joins the plot
  std::string hkl_quantity = "intensity";
  // The reflection (of the reflection and microstructure lists) and the
  // distance last chosen (1-based, 0: none yet); each list opens on its own.
  int selected_reflection = 0, selected_distance = 0;
  int& selected_item() { return list_kind == "dis" ? selected_distance : selected_reflection; }
  std::string list_kind, list_file;  // the list shown: "hkl", "dis", "mic"
  // The temperatures of the patterns held when the series was asked for:
  // the reset before the run empties the patterns, the lists still carry them.
  std::vector<float> temperatures;
};
Series_State& series_state();
// The record of the last run (its numbers, data files and control file),
// which a reset clears, given back from a copy after a fresh start of the
// run's own results.
void keep_run_record(Series_State& s, const Series_State& kept);

// The series dialog; false when cancelled or refused (with its message).
bool get_zdvrseq_arguments(Cardomex& c, Series_Answers& a);
// The "Browse" button of that dialog: the temperatures file chosen into the
// field before the button; 1 once a file has been chosen in the run.
int select_file(int window, rwkit::DialogItems& items, int item_number);
// The digits of n (1 to 8, 9 outside 1..99999999) and the layout that
// writes a text, n in that many columns and a text.
void forma(int n, std::string& format, int& ndigits);
// Data-file text "x.xy" into code and extension (".dat" when none).
void split_data_text(const std::string& text, std::string& code, std::string& extension);
// The series' command line as shown and written to SEQ_<code>.bat
// (" seq " there when no temperatures file), and the argument vector started.
std::string seq_command_text(const std::string& program, const std::string& code, const Series_Answers& a,
                             bool script);
std::vector<std::string> seq_arguments(const std::string& program, const std::string& code, const Series_Answers& a);
// The whole series (menu command 918): the program reset first, the
// patterns' temperatures kept for the lists.
void run_zdvr_seq(Cardomex& c);
// The result table named by seq_file, its curves chosen in a dialog.
void lecture_seq_file(Cardomex& c);
// The dialog of the n curves just read as patterns b+1..b+n: the ticked
// ones shown, x from file order or the external parameter, the x legend.
// False when cancelled.
bool dialog_box_select_files_seq(Cardomex& c, int b, int n, const std::string& short_name);
// A reflection, distance or microstructure list of a series, one item
// chosen in a dialog and plotted; step moves to the previous/next item
// (distances: the distance buttons), stopping at the first and the last.
// False when nothing was plotted (a bad file, Cancel).  The dialog names
// `phase`, the phase of a series' list (a chosen file's phase is not known).
bool lecture_seq_list(Cardomex& c, const std::string& kind, const std::string& file, const std::string& phase = "");
// A sequential micro-structure list: its reflections, then the choice of
// one and of its size or strain (false when cancelled or no curve is made).
bool lecture_seq_mic(Cardomex& c, const std::string& file, const std::string& phase = "");
bool mic_hkl_list_dialog_box(Cardomex& c, const std::string& file, const std::string& phase = "");
void plot_next_item(Cardomex& c, int step, bool distances = false);
// The reflection list of `file`, its dialog (phase in the title) and the
// chosen curve; the curve of the chosen reflection and quantity from the
// list in hand (again: after the curves in memory).
bool lecture_zdvrseq_hkl_list(Cardomex& c, const std::string& file, const std::string& phase = "");
bool hkl_list_dialog_box(Cardomex& c, const std::string& file, const std::string& phase, int data_files);
void read_zdvrseq_hkl_file(Cardomex& c, bool again);
// The same for a distance list.
bool lecture_seq_dist(Cardomex& c, const std::string& file, const std::string& phase = "");
bool seq_dist_list_dialog_box(Cardomex& c, const std::string& file, const std::string& phase);
void read_seq_dis_file(Cardomex& c, bool again);
// The previous (-1) or next (1) reflection, or distance, of the list in hand.
void plot_following_hkl(Cardomex& c, int step);
void plot_next_dist(Cardomex& c, int step);
// A results table is the plot and the last one chosen was read: a further
// table is added to it.
bool seq_table_shown(const Cardomex& c);
// The file of one kind ("seq", "hkl", "dis", "mic") chosen and read.
void select_zdvrseq_file(Cardomex& c, const std::string& kind);

}  // namespace cardomex
