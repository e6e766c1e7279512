// Main_Window: the windowed front end `wzdvk [CODE[.pcr] [DATA]] | [seq ...]`.
// Opens the main window (menu, text pane, plot pane), starts a job from the
// command line or the menu, and serves the menu and the plot pane's mouse
// (rubber-band zoom, reset) until the user leaves.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/job/sequential_runs.h"
#include "main/model/control_model.h"
#include "main/wzdvk/wzdvk_tables.h"
#include "kits/wkit/wkit.h"

namespace Main_Window {

using Wzdvk_Tables::Item_Edit;
using Wzdvk_Tables::Item_Exit;
using Wzdvk_Tables::Item_Load;
using Wzdvk_Tables::Item_Normal;
using Wzdvk_Tables::Item_Run;
using Wzdvk_Tables::Item_Sequential;
using Wzdvk_Tables::Menu_Main;

struct Front_End {
  std::string Platform_Tag = "UNIX", System_Word = "LIN";
  char Separator = '/';
  std::string Suite_Directory, Settings_Path, Dimensions_Path;
  float Shorten_Factor = 0.7f;
  std::string Working_Directory;  // ends with the separator when not blank
  bool Settings_Open = false;     // the settings file is used (read at start, written at Run and at exit)
  std::string Sequential_Line;
  int Last_Job = 0;
  bool Control_File_Loaded = false;
  int Sequential_Mode = 0;
  bool Multi_Pattern_Flag = false;
  std::string Job_Code, Data_Code, Data_Ext;  // Data_Codes(1), Data_Extensions(1)
  bool Drag = false;
  float Start_X = 0, Start_Y = 0, Current_X = 0, Current_Y = 0;
  wkit::Panes Panes;
  std::unique_ptr<Run_Model::Control_File_Model> Model;  // of the last run
  Sequential_Runs::Job_Runner Series_Runner;  // one run of a series (empty: the refinement job)
  std::optional<Sequential_Runs::Series_Options> Chosen_Series;  // by "Load" in sequential mode
  // While a job runs: its window is served between cycles and lines; the
  // close box (or Exit) ends the cycles after the current one, and the
  // program leaves when the run is over.
  bool Running = false;
  bool Close_After_Run = false;
  bool Status_Shown = false;  // the status line of a remembered job
};
Front_End& State();

// The text after the last separator (trailing blanks removed) and the text
// up to and including it (blank without a separator).
void Split_Path(const std::string& path, std::string& file, std::string& directory);
// "shorten = x" of the dimensions file; 0.7 when absent or unreadable.
float Read_Shorten_Factor(const std::string& path);
// The text between the first and the last double quote, when it has any.
std::string Strip_Quotes(const std::string& arg);
// The settings file's two lines; false when it cannot be written.
bool Write_Settings(Front_End& fe);

// Platform, suite directory, settings, shorten factor (no window).
void Start_Up(Front_End& fe, bool with_arguments);
// The command line (arguments present): sequential start or one job.
// False when nothing was started (the control file cannot be opened).
bool Handle_Command_Line(Front_End& fe, const std::vector<std::string>& args);
void Run_Job_With_Banner(Front_End& fe);
// The job's code and folder in the window title, and for a remembered job
// (from the settings file) in a status line too, so that it is seen before
// Run runs it.
void Show_Job(Front_End& fe, bool remembered);
void Choose_Job_Files(Front_End& fe, bool& cancelled);
// Menu state from the front end: check marks of the mode, Run and Edit PCR
// enabled once a control file is known (Run also in sequential mode, where
// it asks for the series when none is chosen).  While a job runs only Exit
// is enabled: it acts as the close box.
void Show_Menu_State(const Front_End& fe);
// What came in while a job computes: repaints, the close box (and Exit),
// which ends the cycles after the current one; pointer messages are dropped
// (the plot is drawn anew every cycle), the rest waits for the end of the run.
void Serve_During_Run(Front_End& fe);
// One message of the loop; false when the loop ends.
bool Handle_Message(Front_End& fe, const wkit::Message& message);

// The whole program; returns the exit status.
int Main_Window_Program(const std::vector<std::string>& args);

}  // namespace Main_Window
