/*
 * Runs the front end: it opens the main window with a text and a plot pane, picks a job or series
 * from the command line, the remembered settings or the menu, and runs it while the window stays
 * responsive. Main_Window_Program calls Start_Up, builds the window and then passes each message
 * to Handle_Message until that returns false. Jobs go through Run_Job_With_Banner and Run_Served,
 * which let Serve_During_Run handle messages in the middle of a calculation. The Front_End record
 * of State() carries the job, its model, the panes and the drag between all of these, and
 * Live_Plot::State() carries the plot limits.
 */
#include "main/wzdvk/main_window.h"
#include "main/model/directory_file.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include <unistd.h>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/job/cycle_driver.h"
#include "main/job/job.h"
#include "main/job/sequential_runs.h"
#include "main/model/run_arrays.h"
#include "main/wzdvk/live_plot.h"
#include "main/wzdvk/pane_output.h"
#include "main/wzdvk/sequential_windowed.h"
#include "kits/wkit/windowed_messages.h"
#include "platform/os.h"

namespace Main_Window {

namespace {

using Pane_Output::Error_Message_Box;
using Pane_Output::Write_Screen_Line;

const char* const kDataFilter =
    "Data files|*.dat; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|";

bool exists(const std::string& f) { return platform::file_exists(f); }

// An empty name stays empty: with a separator added it would name the root directory. "/data"
// becomes "/data/", and "/data/" is returned unchanged.
std::string with_separator(const std::string& d, char sep) {
  const std::string t = text::strip(d);
  return t.empty() || t.back() == sep ? t : t + sep;
}

// A free-format integer at the head of a line.
bool read_integer(const std::string& line, int& v) {
  // On failure v keeps its old value, so Last_Job still holds the number read before. From "2 7 1"
  // the result is 2.
  std::istringstream in(line);
  long long x = 0;
  if (!(in >> x)) return false;
  v = static_cast<int>(x);
  return true;
}

// Data file named by the control-file code: the first existing of the
// standard extensions.
bool Search_Data_File(Front_End& fe) {
  // Each pair is the ending to look for and the extension to store. They differ for "1.int":
  // finding abc1.int stores code abc with extension .int. The order decides when several files
  // exist.
  static const std::pair<const char*, const char*> tried[] = {
      {".dat", ".dat"}, {".uxd", ".uxd"},   {".int", ".int"},     {"1.int", ".int"},
      {".udf", ".udf"}, {".csv", ".csv"}, {".xrdml", ".xrdml"}, {".xys", ".xys"}};
  const std::string code = text::rtrim(fe.Job_Code);
  for (const auto& [suffix, ext] : tried)
    if (exists(code + suffix)) {
      fe.Data_Code = code;
      fe.Data_Ext = ext;
      return true;
    }
  return false;
}

// The data-file selector; false when cancelled.
bool Select_Data_File(Front_End& fe) {
  std::string path = fe.Data_Code;
  if (!wkit::WSelectFile(kDataFilter, wkit::SelectOption::MustExist, path, "Select data file")) return false;
  std::string file, dir;
  Split_Path(path, file, dir);
  fe.Working_Directory = dir;
  if (const auto d = file.find_last_of('.'); d != std::string::npos) {
    // The extension keeps its dot and at most six characters, just enough for ".xrdml".
    fe.Data_Ext = file.substr(d, 6);
    fe.Data_Code = file.substr(0, d);
  } else {
    fe.Data_Code = file;
  }
  return true;
}

// The two menu items work as a pair in which exactly one is checked.
void Check_Mode(int sequential) {
  wkit::WMenuSetState(Item_Sequential, wkit::MenuState::Checked, sequential ? 1 : 0);
  wkit::WMenuSetState(Item_Normal, wkit::MenuState::Checked, sequential ? 0 : 1);
}

std::vector<std::string> Banner(const Front_End& fe) {
  std::string platform_line = "              (Multi_Pattern:  MAC OS-version)";
  if (fe.Platform_Tag == "WIND") platform_line = "              (Multi_Pattern: Windows-version)";
  else if (fe.System_Word == "LIN") platform_line = "              (Multi_Pattern:  Linux-version)";
  return {" ",
          "  **********************************************************",
          "  ** PROGRAM Zandrovi.2k (Version 6.00 - Mar2017-JQX QVZ) **",
          "  **********************************************************",
          "                  M U L T I -- P A T T E R N                ",
          "       Rietveld, Profile Matching & Integrated Intensity",
          "           Refinement of X-ray and/or Neutron Data",
          platform_line,
          " "};
}

// Between a cycle's solution and its report: the window is served; a close
// request, or a finish request of the stop file (Ls2 = -4), makes this cycle
// the last; a stop request ends the run.
bool Between_Cycles(Run_Model::Control_File_Model& m, Refinement_Job::Job& job, Cycle_Driver::Cycle_Run& run,
                    int& current_cycle) {
  Front_End& fe = State();
  Serve_During_Run(fe);
  // Moves the counter past the last cycle: with NCY 10 it becomes 11.
  if (fe.Close_After_Run) current_cycle = m.NCY + 1;
  if (m.Pattern_Count() < 1 || m.Pattern(1).Ls2 != -4) return true;
  if (Refinement_Job::Check_Stop_File(job, m, current_cycle) == 2) {
    run.Stop_Text = "ZANDROVI INTERRUPTED";
    return false;
  }
  return true;
}

// The job's steps: the cycles with the live plot after each cycle's report,
// then the final results.
void Wire_Job(Refinement_Job::Job& job, Cycle_Driver::Cycle_Run& cycles) {
  auto report = [](Run_Model::Control_File_Model& mm, Cycle_Driver::Cycle_Run& run, int cycle, int status,
                   float chi2) {
    // The report comes before the plot, so the title gets the Chi2 of the cycle just finished. Its
    // result is returned unchanged; the plot has no say in whether the run goes on.
    const bool ok = Cycle_Driver::Report_Cycle(mm, run, cycle, status, chi2);
    // An Ls2 of 4 or -4 on the first pattern turns the live plot on, whichever pattern is plotted.
    if (std::abs(mm.Pattern(1).Ls2) == 4) {
      Live_Plot::Plot_State& ps = Live_Plot::State();
      ps.Cycle_Counter = cycle;
      if (ps.Pattern >= 1 && ps.Pattern <= mm.Pattern_Count()) ps.Chi2 = mm.Pattern(ps.Pattern).Chi2;
      Live_Plot::Live_Plot_Update(mm, cycle);
    }
    return ok;
  };
  Cycle_Driver::Wire_Job_Steps(job, cycles, report, Between_Cycles);
  // This step passes its temperature number as the cycle, and Title_Line shows it as the count of
  // function evaluations when Cry is 3.
  job.Search_Plot = [](Run_Model::Control_File_Model& mm, int temperature) {
    Live_Plot::Plot_State& ps = Live_Plot::State();
    ps.Cycle_Counter = temperature;
    Live_Plot::Live_Plot_Update(mm, temperature);
  };
}

// Uses the limits as they stand, so a resize keeps the zoom. There is no model before the first
// job, and then nothing is drawn.
void Redraw_Plot(Front_End& fe) {
  if (!fe.Model) return;
  wkit::overlay_drawing(false);  // a band being dragged stays over the new picture
  Live_Plot::Live_Plot_Frame();
  Live_Plot::Live_Plot_Draw(*fe.Model, true);
}

// The rubber band over the plot: an overlay rectangle from the start corner,
// removed by drawing it again, so the plot itself is never redrawn for it.
void Draw_Band(const Front_End& fe, float x, float y) {
  wkit::WindowSelect(fe.Panes.plot);
  wkit::overlay_drawing(true);
  wkit::IGrColour("Red");
  wkit::IGrLineType(wkit::LineType::DotDash);
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  wkit::IGrRectangle(fe.Start_X, fe.Start_Y, x, y);
}

// Current_X and Current_Y must be the corner of the last band drawn, since only the same rectangle
// drawn again removes it. Afterwards drawing is back to normal mode and solid lines.
void End_Band(const Front_End& fe) {
  Draw_Band(fe, fe.Current_X, fe.Current_Y);
  wkit::overlay_drawing(false);
  wkit::IGrLineType(wkit::LineType::Solid);
}

// The one message service of the program: registered at the start, and asked by both message
// handlers whether a close request belongs to it.
Windowed_Messages::Kit_Messages& Messages() {
  static Windowed_Messages::Kit_Messages m;
  return m;
}

// Window names of a script ("text", "plot", "root") become handles.
std::string Script_Handles(const std::string& text, const Front_End& fe) {
  // Only the second word of a line is replaced, so "text" elsewhere stays as written. With plot
  // pane 3, the line "x plot 5" becomes "x 3 5". Runs of blanks shrink to one.
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string word, joined;
    int n = 0;
    while (w >> word) {
      if (n == 1 && word == "text") word = std::to_string(fe.Panes.text);
      else if (n == 1 && word == "plot") word = std::to_string(fe.Panes.plot);
      else if (n == 1 && word == "root") word = "0";
      joined += (n++ ? " " : "") + word;
    }
    out += joined + "\n";
  }
  return out;
}

// One run of a series: the job wired as a single run is.  The model of the
// last run stays for the plot's zoom and redraw after the series.
Refinement_Job::Job_End Series_Job(Refinement_Job::Job& job, Run_Model::Control_File_Model& m) {
  Cycle_Driver::Cycle_Run cycles;
  Wire_Job(job, cycles);
  const Refinement_Job::Job_End end = Refinement_Job::Run_Refinement_Job(job, m, 0);
  // A copy is kept because the model belongs to the caller. Each run replaces the copy of the run
  // before.
  State().Model = std::make_unique<Run_Model::Control_File_Model>(m);
  return end;
}

// Served while the job writes its lines, at most every 30 ms.
void Serve_While_Writing() {
  using Clock = std::chrono::steady_clock;
  // Kept between calls to space out the serving: of lines written at 0, 10 and 35 ms, the first
  // and third serve the window and the second returns at once.
  static Clock::time_point last{};
  const Clock::time_point now = Clock::now();
  if (now - last < std::chrono::milliseconds(30)) return;
  last = now;
  Serve_During_Run(State());
}

// A directory of PATH that holds an executable of that name.
const char* const Editor_Program = "ovrin";

void Edit_Control_File(const Front_End& fe) {
  const std::string pcr = text::rtrim(fe.Job_Code) + ".pcr";
  // Looked up first, so that a missing editor gets a message of its own instead of a general start
  // error.
  if (!platform::program_on_path(Editor_Program)) {
    Error_Message_Box(std::string("! Edit PCR needs the control-file editor ") + Editor_Program +
                      ", which is not installed (no program " + Editor_Program + " on the PATH) !");
    return;
  }
  const std::vector<std::string> argv = {Editor_Program, pcr};
  if (!wkit::IOsCommand(argv, wkit::CommandOption::None))
    Error_Message_Box(std::string("! The control-file editor ") + Editor_Program + " cannot be started for " + pcr +
                      ": " + wkit::error_text() + " !");
  // Cleared after the box has used the text, so that a later message does not show this error.
  wkit::clear_error();
}

// The menu while a job runs: Exit (as the close box) only.
void Menu_During_Run() {
  for (int item : {Item_Load, Item_Edit, Item_Sequential, Item_Normal, Item_Run})
    wkit::WMenuSetState(item, wkit::MenuState::Enabled, 0);
}

// A job or a series with the window served while it runs; a close asked
// for during the run is carried out after it.
void Run_Served(Front_End& fe, const std::function<void()>& body) {
  // Running has to be set before the hooks are installed, because Serve_During_Run returns at once
  // without it. A close wish left from an earlier run is dropped here, or it would end the new run
  // early.
  fe.Running = true;
  fe.Close_After_Run = false;
  Menu_During_Run();
  Pane_Output::After_Line() = Serve_While_Writing;
  // the long loops of the cycle serve the window too
  platform::set_busy_hook([&fe] { Serve_During_Run(fe); });
  body();
  // Both hooks come off before Running is cleared, so neither outlives the run it was set for.
  platform::clear_busy_hook();
  Pane_Output::After_Line() = nullptr;
  fe.Running = false;
  // Must follow the clearing of Running; with it still set, Show_Menu_State would only disable the
  // items again.
  Show_Menu_State(fe);
  // The close is posted as a message for the main window rather than done here, so the program
  // ends through Handle_Message and the settings are still written.
  if (fe.Close_After_Run) {
    wkit::Message close;
    close.kind = wkit::MessageKind::CloseRequest;
    close.window = 0;
    wkit::post_message(close);
  }
}

}  // namespace

// One record for the whole program. Callbacks that get no Front_End, such as Between_Cycles and
// Serve_While_Writing, reach it here.
Front_End& State() {
  static Front_End fe;
  return fe;
}

// The directory keeps its separator, so directory + file gives the path again: "/data/run/a.pcr"
// splits into "/data/run/" and "a.pcr". A bare name leaves the directory empty. Both kinds of
// slash count on every platform.
void Split_Path(const std::string& path, std::string& file, std::string& directory) {
  const std::string p = text::rtrim(path);
  const auto s = p.find_last_of("/\\");
  if (s == std::string::npos) {
    file = p;
    directory.clear();
    return;
  }
  file = p.substr(s + 1);
  directory = p.substr(0, s + 1);
}

// A file that cannot be opened is passed on as an empty list of lines.
float Read_Shorten_Factor(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; in && std::getline(in, line);) lines.push_back(line);
  return Run_Model::Shorten_Factor(lines);
}

// Returns what lies between the first and the last quote, and an argument without quotes as it is.
// A lone quote or an empty pair gives an empty string; the test also keeps the length b - a - 1
// from wrapping round when both finds hit the same quote.
std::string Strip_Quotes(const std::string& arg) {
  const auto a = arg.find('"');
  if (a == std::string::npos) return arg;
  const auto b = arg.find_last_of('"');
  return b > a + 1 ? arg.substr(a + 1, b - a - 1) : std::string();
}

// After one failed write Settings_Open is off, so later calls return false without trying again.
bool Write_Settings(Front_End& fe) {
  if (!fe.Settings_Open) return false;
  if (!Job_Directory_File::Write_Directory_File(fe.Settings_Path, {fe.Working_Directory, fe.Job_Code})) {
    fe.Settings_Open = false;
    return false;
  }
  return true;
}

// Fills the paths, the window scale and the remembered job. It runs before the window is opened,
// which takes its size from Shorten_Factor, and it may change the current directory.
void Start_Up(Front_End& fe, bool with_arguments) {
  Pane_Output::Output_Channel() = Pane_Output::Screen_Channel;
  fe.Sequential_Line.clear();
  fe.Shorten_Factor = 0.7f;
#ifdef _WIN32
  fe.Platform_Tag = "WIND", fe.System_Word = "WIN", fe.Separator = '\\';
#elif defined(__APPLE__)
  fe.Platform_Tag = "UNIX", fe.System_Word = "MAC", fe.Separator = '/';
#else
  fe.Platform_Tag = "UNIX", fe.System_Word = "LIN", fe.Separator = '/';
#endif
  std::string suite;
  // The settings and dimensions files live in the directory named by this variable. If it is
  // empty, Suite_Directory is empty too and settings are not written.
  wkit::IOsVariable(fe.Platform_Tag == "WIND" ? "ZANDROVI" : "HOME", suite);
  fe.Suite_Directory = with_separator(suite, fe.Separator);
  fe.Settings_Path = fe.Suite_Directory + (fe.Platform_Tag == "WIND" ? "zandrovi.dir" : ".zandrovi_dir");
  fe.Dimensions_Path = fe.Suite_Directory + "zandrovi.dim";
  if (exists(fe.Dimensions_Path)) fe.Shorten_Factor = Read_Shorten_Factor(fe.Dimensions_Path);
  // The settings file is read here and written whole at "Run" and at the
  // end; a start with arguments leaves it as it is until then.
  fe.Settings_Open = !fe.Suite_Directory.empty();
  if (with_arguments) {
    fe.Working_Directory = with_separator(wkit::IOsDirName(), fe.Separator);
  } else {
    fe.Working_Directory.clear();
    Job_Directory_File::Directory_Record rec;
    if (Job_Directory_File::Read_Directory_File(fe.Settings_Path, rec)) {
      fe.Working_Directory = with_separator(rec.Working_Directory, fe.Separator);
      fe.Job_Code = rec.Last_Job;
    }
  }
  // File names built from the job code carry no directory, so the process has to stand in the
  // job's folder for them to be found.
  if (!text::strip(fe.Working_Directory).empty()) wkit::IOsDirChange(fe.Working_Directory);
  fe.Data_Code.clear();
  fe.Data_Ext.clear();
}

// Brings the menu in line with the record: Run needs a job code or the sequential mode, Edit a job
// that has been loaded. A remembered job can thus be run at once, but edited only after it was
// started.
void Show_Menu_State(const Front_End& fe) {
  Check_Mode(fe.Sequential_Mode);
  if (fe.Running) {
    Menu_During_Run();
    return;
  }
  for (int item : {Item_Load, Item_Sequential, Item_Normal, Item_Exit})
    wkit::WMenuSetState(item, wkit::MenuState::Enabled, 1);
  const bool runnable = !text::strip(fe.Job_Code).empty() || fe.Sequential_Mode == 1;
  wkit::WMenuSetState(Item_Run, wkit::MenuState::Enabled, runnable ? 1 : 0);
  wkit::WMenuSetState(Item_Edit, wkit::MenuState::Enabled, fe.Control_File_Loaded ? 1 : 0);
}

// Empties the message queue in the middle of a job without starting anything new. It does nothing
// outside a run.
void Serve_During_Run(Front_End& fe) {
  using K = wkit::MessageKind;
  static bool serving = false;  // a line written while serving is not served again
  if (!fe.Running || serving) return;
  serving = true;
  wkit::process_events();
  // Messages for after the run are collected and posted again once the queue is empty. Posted
  // inside the loop, they would be taken out again by the next peek and the loop would not end.
  std::vector<wkit::Message> later;
  for (wkit::Message m = wkit::peek_message(); m.kind != K::None; m = wkit::peek_message()) {
    switch (m.kind) {
      case K::CloseRequest:
        // A close request that the message service takes for itself does not end the run.
        if (!Messages().Take_Close_Request(m)) fe.Close_After_Run = true;
        break;
      case K::Command:
        if (m.value1 == Item_Exit) {
          fe.Close_After_Run = true;
        } else if (m.value1 == Item_Load || m.value1 == Item_Run || m.value1 == Item_Sequential ||
                   m.value1 == Item_Normal || m.value1 == Item_Edit) {
          // one job at a time: a choice that would start or change one waits for none
          wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1,
                            "A refinement is running: wait until it ends (or stop it with the stop file).",
                            "Job running");
        } else {
          later.push_back(m);
        }
        break;
      case K::ButtonDown:
      case K::ButtonUp:
      case K::MouseMove:
      case K::Expose:  // the kit has repainted the window from its picture
        break;
      case K::Resize:  // drawn once after the run; each cycle draws at the pane's size
        // One resize is enough however many arrive, as the redraw reads the pane's size at that
        // time.
        if (std::none_of(later.begin(), later.end(), [](const wkit::Message& l) { return l.kind == K::Resize; }))
          later.push_back(m);
        break;
      default:
        later.push_back(m);
        break;
    }
  }
  for (const wkit::Message& m : later) wkit::post_message(m);
  serving = false;
}

namespace {

// The control file of the code (multi-pattern or not) and its data file,
// searched by the code or chosen in the selector.  A control file that
// cannot be opened is said in a box and the job still starts (it stops with
// its own message); a remembered job (data_required) is not started then,
// nor when no data file is chosen.
bool Prepare_Single_Job(Front_End& fe, const std::string& data_arg, bool data_required) {
  // Decides from the head of the control file whether the job names its own data, and finds the
  // data file if it does not. File names are relative, so the caller has to be in the job's folder
  // already.
  fe.Multi_Pattern_Flag = false;
  const std::string code = text::rtrim(fe.Job_Code);
  std::ifstream in(code + ".pcr");
  if (!in) {
    Error_Message_Box("! Error opening the " + code + ".pcr" + " file ! (in " + text::rtrim(fe.Working_Directory) +
                      ")");
    if (data_required) return false;
  }
  std::string line;
  // Looks through the first ten lines at most. NPATT marks a multi-pattern file; a line with
  // "!Job" is a heading, and the line after it starts with the job number.
  for (int k = 0; k < 10 && in; ++k) {
    if (!std::getline(in, line)) break;
    if (line.find("NPATT") != std::string::npos) {
      fe.Multi_Pattern_Flag = true;
      break;
    }
    if (line.find("!Job") != std::string::npos) {
      std::string next;
      if (std::getline(in, next)) read_integer(next, fe.Last_Job);
      // The line of values was read as well, so it counts towards the ten.
      ++k;
      // Jobs 2, -2, 3 and -3 take the control file's code as data name. Setting the flag skips the
      // data-file search below.
      if (std::abs(fe.Last_Job) == 2 || std::abs(fe.Last_Job) == 3) {
        fe.Data_Code = fe.Job_Code;
        fe.Multi_Pattern_Flag = true;
        break;
      }
    }
  }
  in.close();
  if (!fe.Multi_Pattern_Flag) {
    if (!data_arg.empty()) {
      const std::string data = text::ltrim(Strip_Quotes(data_arg));
      // A dot starts an extension only if no separator follows it. In "../run/abc" the last dot
      // belongs to the directory part, so the whole name is kept and ".dat" is added.
      if (const auto d = data.find_last_of('.'); d != std::string::npos && data.find_first_of("/\\", d) == std::string::npos) {
        fe.Data_Code = data.substr(0, d);
        fe.Data_Ext = data.substr(d, 6);
      } else {
        fe.Data_Code = data;
        fe.Data_Ext = ".dat";
      }
    }
    const bool present = !text::strip(fe.Data_Code).empty() &&
                         (exists(text::rtrim(fe.Data_Code) + text::rtrim(fe.Data_Ext)) ||
                          exists(text::rtrim(fe.Data_Code) + ".int"));
    // Tried in this order: the name already set, the standard extensions, and last the selector,
    // which opens only when both others fail.
    if (!present && !Search_Data_File(fe) && !Select_Data_File(fe)) {
      fe.Data_Code.clear();
      fe.Data_Ext.clear();
      if (data_required) {
        Error_Message_Box("! No data file for " + code + ".pcr (in " + text::rtrim(fe.Working_Directory) +
                          "): the job is not run !");
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// Puts job and folder in the window title. The status bar is made for a remembered job only; a job
// loaded later updates it if it is there.
void Show_Job(Front_End& fe, bool remembered) {
  const std::string code = text::strip(fe.Job_Code);
  if (code.empty()) return;
  const std::string folder = text::rtrim(fe.Working_Directory).empty() ? with_separator(wkit::IOsDirName(), fe.Separator)
                                                                       : text::rtrim(fe.Working_Directory);
  wkit::window_title(0, "Zandrovi Program - " + code + " (" + folder + ")");
  if (remembered && !fe.Status_Shown) fe.Status_Shown = wkit::status_bar_parts(0, {-1});
  if (fe.Status_Shown)
    wkit::status_bar_text(0, 1, std::string(remembered ? "Remembered job: " : "Job: ") + code + " in " + folder);
}

bool Handle_Command_Line(Front_End& fe, const std::vector<std::string>& args) {
  const std::string first = args.empty() ? std::string() : args[0];
  // Three letters decide, in any case, so "seq" and "Sequential" both start a series. The
  // remaining arguments are joined with blanks into its options line.
  const std::string head = text::lower(first.substr(0, 3));
  if (head == "cyc" || head == "seq") {
    std::string line;
    for (std::size_t i = 1; i < args.size(); ++i) line += (i > 1 ? " " : "") + args[i];
    fe.Sequential_Line = text::ltrim(line);
    fe.Sequential_Mode = 1;
    Check_Mode(1);
    if (fe.Sequential_Line.find("multi_pattern") != std::string::npos) fe.Multi_Pattern_Flag = true;
    Run_Job_With_Banner(fe);
    return true;
  }
  // One job: the code relative to the current directory.
  std::string arg = Strip_Quotes(first);
  const std::string cwd = with_separator(wkit::IOsDirName(), fe.Separator);
  const bool absolute = !arg.empty() && (arg[0] == '/' || arg[0] == '\\');
  std::string file, dir;
  // A relative argument gets the current directory in front before the split, so the working
  // directory is set in full: "sub/a.pcr" started in /data gives /data/sub/ and a.pcr.
  Split_Path(absolute ? arg : cwd + arg, file, dir);
  fe.Job_Code = file;
  fe.Working_Directory = dir;
  if (!dir.empty()) wkit::IOsDirChange(dir);
  // Only a pcr ending is removed; any other dot is taken as part of the code, so "run.2" stays
  // whole.
  if (const auto d = fe.Job_Code.find_last_of('.'); d != std::string::npos) {
    const std::string ext = fe.Job_Code.substr(d + 1, 3);
    if (ext == "pcr" || ext == "PCR" || ext == "Pcr" || ext == "PCr") fe.Job_Code.erase(d);
  }
  if (!Prepare_Single_Job(fe, args.size() >= 2 ? args[1] : std::string(), false)) return false;
  fe.Sequential_Mode = 0;
  Check_Mode(0);
  Run_Job_With_Banner(fe);
  return true;
}

// Runs the job or series described by the record, whichever way it was chosen, and returns when it
// has ended.
void Run_Job_With_Banner(Front_End& fe) {
  if (fe.Panes.plot >= 0) {
    wkit::WindowSelect(fe.Panes.plot);
    wkit::IGrAreaClear();
  }
  if (fe.Sequential_Mode == 1) {
    if (fe.Sequential_Line.find("multi_pattern") != std::string::npos) fe.Multi_Pattern_Flag = true;
    // The old model is dropped, so that the plot cannot show an earlier job if the series makes no
    // run. Series_Job stores a new one after each run.
    fe.Model.reset();
    const Sequential_Runs::Job_Runner run = fe.Series_Runner ? fe.Series_Runner : Series_Job;
    // Asked by the series whether to go on, so that a close wish stops the whole series and not
    // just the current run.
    auto go_on = [&fe] { return !fe.Close_After_Run; };
    Run_Served(fe, [&] {
      // Options chosen in the dialog are used as they are; otherwise the series is set up from the
      // text line.
      if (fe.Chosen_Series) Sequential_Windowed::Run_Series(fe.Sequential_Line, *fe.Chosen_Series, run, go_on);
      else Sequential_Windowed::Sequential_Runs(fe.Sequential_Line, fe.Multi_Pattern_Flag, run, go_on);
    });
  } else {
    for (const std::string& l : Banner(fe)) Write_Screen_Line(l);
    Refinement_Job::Job job;
    job.Screen = &Pane_Output::Pane_Stream();
    job.Pane_Form = Pane_Output::Output_Channel() == Pane_Output::Screen_Channel;
    job.Value_Form = Refinement_Job::Message_Form::Windowed;
    job.Read_User_Line = [] { return Pane_Output::Read_User_Line(); };
    // The job's steps work on this record, so it has to live until the run has returned.
    Cycle_Driver::Cycle_Run cycles;
    Wire_Job(job, cycles);
    // Owned by the front end and not by this function, because zoom, reset and resize draw from it
    // after the job.
    fe.Model = std::make_unique<Run_Model::Control_File_Model>();
    Run_Model::Control_File_Model& m = *fe.Model;
    m.Job_Code = fe.Job_Code;
    m.Multi_Pattern_Seq = fe.Multi_Pattern_Flag;
    m.Pattern(1).Dat_Name = fe.Data_Code;
    m.Pattern(1).Dat_Ext = fe.Data_Ext;
    Refinement_Job::Job_End end;
    Run_Served(fe, [&] { end = Refinement_Job::Run_Refinement_Job(job, m, 0); });
    // A job that ended by a stop says so twice, in the text pane and in a box.
    if (end.Stopped) {
      Write_Screen_Line(end.Text);
      Pane_Output::Stop_Warning_Box(end.Text, 1);
    }
  }
  // Makes the next run compute its own limits instead of keeping the zoom or range of this one.
  Live_Plot::State().Plot_Reset_Pending = true;
}

// Asks for the control file, reads from it what kind of job it is, and asks for a data file where
// one is needed. The caller starts nothing when cancelled comes back true.
void Choose_Job_Files(Front_End& fe, bool& cancelled) {
  cancelled = false;
  fe.Data_Code.clear();
  fe.Sequential_Mode = 0;
  std::string path = fe.Working_Directory;
  if (!wkit::WSelectFile("PCR files|*.pcr;*.new|", wkit::SelectOption::MustExist, path, "Select input PCR file")) {
    cancelled = true;
    return;
  }
  std::string file, dir;
  Split_Path(path, file, dir);
  fe.Job_Code = file;
  fe.Working_Directory = dir;
  if (const auto d = fe.Job_Code.find_last_of('.'); d != std::string::npos) {
    const std::string tail = fe.Job_Code.substr(d);
    // A .new file is copied to the .pcr of the same code, and the job then uses the copy: abc.new
    // becomes abc.pcr.
    if (tail.find("new") != std::string::npos || tail.find("NEW") != std::string::npos) {
      const std::string pcr = fe.Job_Code.substr(0, d + 1) + "pcr";
      if (wkit::IOsCopyFile(fe.Job_Code, pcr)) fe.Job_Code = pcr;
      else Error_Message_Box("! Error copying " + fe.Job_Code + " to " + pcr + ": " + wkit::error_text() + " !");
    }
  }
  fe.Multi_Pattern_Flag = false;
  const std::string name = text::rtrim(fe.Job_Code);
  std::ifstream in(name);
  // A file that cannot be opened is said once; the job starts and stops
  // with its own message.
  if (!in) Error_Message_Box("! error opening the " + name + " file !");
  std::string line;
  // The first line is read and passed over. After it, comments, NPATT and W_PAT lines are skipped,
  // and the first other line has to begin with the job number.
  if (in && !std::getline(in, line)) Error_Message_Box("! Error reading the " + name + " file !");
  bool found = false;
  while (in && std::getline(in, line)) {
    if (!line.empty() && line[0] == '!') continue;
    if (line.rfind("NPATT", 0) == 0) {
      fe.Multi_Pattern_Flag = true;
      continue;
    }
    if (line.rfind("W_PAT", 0) == 0) continue;
    found = true;
    if (!read_integer(line, fe.Last_Job)) Error_Message_Box("! Error reading the " + name + " file !");
    break;
  }
  // A file that never opened was reported above; is_open keeps it from being reported a second
  // time.
  if (in.is_open() && !found) Error_Message_Box("! Error reading the " + name + " file !");
  if (const auto d = fe.Job_Code.find_last_of('.'); d != std::string::npos) fe.Job_Code.erase(d);
  if (fe.Last_Job == 2 || std::abs(fe.Last_Job) == 3 || fe.Multi_Pattern_Flag || fe.Sequential_Mode == 1) {
    fe.Data_Code = fe.Job_Code;
    fe.Data_Ext.clear();
    return;
  }
  // From here on the job needs a data file: the standard extensions are tried first, and
  // cancelling the selector cancels the whole choice.
  if (Search_Data_File(fe)) return;
  if (!Select_Data_File(fe)) {
    fe.Data_Code.clear();
    fe.Data_Ext.clear();
    cancelled = true;
  }
}

// Carries out one message outside a run. False ends the main loop: that is Exit, or a close
// request that the message service does not take.
bool Handle_Message(Front_End& fe, const wkit::Message& msg) {
  using K = wkit::MessageKind;
  // Presses, releases and resizes do nothing to the plot until a job has been loaded.
  const bool plot = fe.Panes.plot >= 0 && fe.Control_File_Loaded;
  Live_Plot::Plot_Limits_Type& lim = Live_Plot::State().Plot_Limits;
  switch (msg.kind) {
    case K::Command:
      switch (msg.value1) {
        // Load chooses the files (or the series) and runs them; Run runs them again.
        case Item_Load:
          if (fe.Sequential_Mode == 1) {
            fe.Sequential_Line.clear();
            Sequential_Runs::Series_Options o;
            if (Sequential_Windowed::Choose_Series("", fe.Multi_Pattern_Flag, o)) {
              fe.Chosen_Series = o;
              fe.Job_Code = o.Code;
              fe.Control_File_Loaded = true;
              Run_Job_With_Banner(fe);
            }
          } else {
            bool cancelled = false;
            Choose_Job_Files(fe, cancelled);
            if (!cancelled) {
              // Forgets the series from the dialog, so a later sequential run does not repeat it
              // by mistake.
              fe.Chosen_Series.reset();
              fe.Control_File_Loaded = true;
              Show_Job(fe, false);
              Run_Job_With_Banner(fe);
            }
          }
          break;
        case Item_Run:
          if (text::strip(fe.Job_Code).empty() && fe.Sequential_Mode != 1) break;
          // A remembered job is checked as a command-line job is; one that
          // cannot start leaves its folder as it was.
          if (!fe.Control_File_Loaded && fe.Sequential_Mode != 1) {
            const std::string folder = text::rtrim(fe.Working_Directory);
            // Has to come before Prepare_Single_Job, which opens the control file by its bare
            // name.
            if (!folder.empty() && !wkit::IOsDirChange(folder)) {
              Error_Message_Box("! The folder " + folder + " of the job " + text::strip(fe.Job_Code) +
                                " cannot be entered: the job is not run !");
              break;
            }
            if (!Prepare_Single_Job(fe, std::string(), true)) break;
            fe.Control_File_Loaded = true;
          }
          Write_Settings(fe);
          Run_Job_With_Banner(fe);
          break;
        case Item_Exit:
          return false;
        case Item_Sequential:
        case Item_Normal:
          fe.Sequential_Mode = msg.value1 == Item_Sequential ? 1 : 0;
          Check_Mode(fe.Sequential_Mode);
          break;
        case Item_Edit:
          if (fe.Control_File_Loaded) Edit_Control_File(fe);
          break;
        default:
          break;
      }
      // The command may have changed the mode, the job code or the loaded flag, and Run and Edit
      // depend on them.
      Show_Menu_State(fe);
      return true;
    case K::ButtonDown:
      if (!plot || msg.window != fe.Panes.plot) return true;
      wkit::WindowSelect(fe.Panes.plot);
      if (msg.value1 == 1) {
        if (fe.Drag) End_Band(fe);  // a press without the release of the last drag
        // Both corners start at the press and a band of no size is drawn, so that the first mouse
        // move has a band to remove.
        fe.Start_X = fe.Current_X = msg.x;
        fe.Start_Y = fe.Current_Y = msg.y;
        fe.Drag = true;
        Draw_Band(fe, fe.Current_X, fe.Current_Y);
      } else if (msg.value1 == 3 && fe.Model) {
        // Button 3 goes back to the full range computed from the data.
        Live_Plot::Live_Plot_Limits(*fe.Model);
        Redraw_Plot(fe);
      }
      return true;
    case K::ButtonUp:
      if (!plot || msg.value1 != 1 || !fe.Drag) return true;
      fe.Drag = false;
      End_Band(fe);
      // A click without a real drag, at most 0.001 in both directions, leaves the plot as it is.
      if (std::abs(msg.x - fe.Start_X) > 0.001f || std::abs(msg.y - fe.Start_Y) > 0.001f) {
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // Both corners are converted while the units of the shown picture still hold; Redraw_Plot
        // then replaces these units with the new limits.
        wkit::IPgUnitsFromGrUnits(fe.Start_X, fe.Start_Y, x1, y1);
        wkit::IPgUnitsFromGrUnits(msg.x, msg.y, x2, y2);
        // The drag may go in any direction. From (30, 100) to (20, 500) it gives x from 20 to 30,
        // y from 100 to 500 and Ystep 32.
        lim.Xmin = std::min(x1, x2);
        lim.Xmax = std::max(x1, x2);
        lim.Ymin = std::min(y1, y2);
        lim.Ymax = std::max(y1, y2);
        lim.Ystep = 0.08f * (lim.Ymax - lim.Ymin);
        Redraw_Plot(fe);
      }
      return true;
    case K::MouseMove:
      if (fe.Drag && fe.Control_File_Loaded) {
        // First removes the band at the old corner, then draws it at the new one. The corner is
        // stored last, because the removal needs the old value.
        Draw_Band(fe, fe.Current_X, fe.Current_Y);
        Draw_Band(fe, msg.x, msg.y);
        fe.Current_X = msg.x;
        fe.Current_Y = msg.y;
      }
      return true;
    case K::Resize:  // of the main window or of its plot pane
      if (plot && (msg.window == 0 || msg.window == fe.Panes.plot)) Redraw_Plot(fe);
      return true;
    case K::CloseRequest:
      return Messages().Take_Close_Request(msg);
    default:
      return true;
  }
}

// Returns 0 after a normal end, 1 when no display opens, and 2 when a script cannot be read or
// fails.
int Main_Window_Program(const std::vector<std::string>& args) {
  Front_End& fe = State();
  Start_Up(fe, !args.empty());
  if (!wkit::WInitialise()) {
    std::cerr << "wzdvk: no display can be opened\n";
    return 1;
  }
  platform::set_message_service(&Messages());
  wkit::register_menus(Wzdvk_Tables::Menu_Tables());
  wkit::register_dialogs(Wzdvk_Tables::Dialog_Tables());
  // The window takes the same share of width and height: a factor of 0.7 on a 1920 by 1080 screen
  // gives 1344 by 756.
  const int w = static_cast<int>(std::lround(wkit::screen_width() * fe.Shorten_Factor));
  const int h = static_cast<int>(std::lround(wkit::screen_height() * fe.Shorten_Factor));
  wkit::WindowOpen(wkit::WindowOption::SystemMenu | wkit::WindowOption::MinButton | wkit::WindowOption::MaxButton |
                       wkit::WindowOption::Resizable,
                   wkit::DefaultPosition, wkit::DefaultPosition, w, h, Menu_Main, "Zandrovi Program");
  fe.Panes = wkit::WindowSplit(wkit::SplitStyle::SideBySide, 1024, 1024);
  Pane_Output::Open_Text_Pane(fe.Panes.text);
  Live_Plot::State().Pane = fe.Panes.plot;
  for (auto k : {wkit::MessageKind::ButtonDown, wkit::MessageKind::ButtonUp, wkit::MessageKind::MouseMove})
    wkit::WMessageEnable(k, true);
  Show_Menu_State(fe);
  if (args.empty()) Show_Job(fe, true);
  // Read after the split, because the window names in the script are replaced by the handles of
  // the panes.
  if (const auto script = platform::get_env("WZDVK_SCRIPT")) {
    std::ifstream in(*script);
    std::stringstream body;
    body << in.rdbuf();
    wkit::Script steps;
    std::string why;
    if (!in || !wkit::parse_script(Script_Handles(body.str(), fe), steps, why)) {
      std::cerr << "wzdvk: " << (in ? why : "cannot read the script " + *script) << "\n";
      return 2;
    }
    wkit::set_script(steps);
  }
  // For an end of the program from within the output code. It is set before the command-line job,
  // which may already use it, and a failed script overrides the status given.
  Pane_Output::Program_End() = [](int status) {
    if (wkit::script_failed()) std::cerr << "wzdvk: " << wkit::script_failure() << "\n";
    std::exit(wkit::script_failed() ? 2 : status);
  };
  if (!args.empty()) {
    if (Handle_Command_Line(fe, args)) fe.Control_File_Loaded = true;
    Show_Menu_State(fe);
  }
  // Each turn waits for one message; a job started by it runs to its end inside Handle_Message.
  while (Handle_Message(fe, wkit::wait_message())) {
  }
  Write_Settings(fe);
  wkit::WindowClose();
  if (wkit::script_failed()) {
    std::cerr << "wzdvk: " << wkit::script_failure() << "\n";
    return 2;
  }
  return 0;
}

}  // namespace Main_Window
