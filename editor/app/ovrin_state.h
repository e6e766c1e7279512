// Ovrin: the control-file editor.  Its state beside the main program's own
// control-file model (read by main/reader, written by main/writer), the
// settings file, and the reading and writing of the current file.  The
// routines here do not touch the windowing kit; ovrin_window.h holds those
// that do.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "main/model/control_model.h"
#include "platform/os.h"

namespace Ovrin {

struct User_Tool_Record {
  int Tool_Id = 0;           // menu command number
  std::string Tool_Text;     // menu text, 20 characters at most
  std::string Tool_Command;  // command line
};

struct Editor_State {
  // The model and its file: <Pcr_Code>.pcr; blank when no file is loaded.
  Run_Model::Control_File_Model Model;
  std::string Pcr_Code;
  bool Have_Model = false;  // a model is held (loaded, new): the commands are enabled

  std::string Platform_Word = "UNIX", Path_Separator = "/";
  std::string Suite_Directory, Help_Directory;
  std::string Editor_Command, Browser_Command, Main_Program_Command, Last_Directory;
  bool Saved_Flag = false;     // written by Save since the last load
  bool New_File_Flag = false;  // created in this run
  bool Changed = false;        // the model differs from what its file holds
  platform::FileStamp File_Stamp;  // of <Pcr_Code>.pcr when last read or written; size -1 none
  int Tool_Count = 0;
  std::array<User_Tool_Record, 10> User_Tool;
  std::string Settings_File;
  std::string Panel_Picture;
  std::string Home_Directory;  // HOME, read with the settings
};

// ---- Command line and settings
// The code of a command-line argument: the folder dropped, cut at the first ".".
std::string Code_From_Argument(const std::string& argument);
void Read_Command_Line(Editor_State& E, const std::vector<std::string>& args);
// The code of a name chosen in a selector: up to its last "." (the whole name
// when its file name has none).
std::string Code_Of_Chosen_Name(const std::string& path);
// The settings file's name for the platform (WIND: the suite folder, else HOME/.qmx).
std::string Settings_File_Name(const Editor_State& E);
void Read_Settings(Editor_State& E);
// Writes the settings with Last_Directory = the current directory; false with why.
bool Write_Settings(Editor_State& E, std::string* why = nullptr);

// ---- The current file
std::string Control_File_Path(const Editor_State& E);  // <Pcr_Code>.pcr
// The name a control-file selector starts from: the last folder worked in
// and a separator (blank when there is none).
std::string Selector_Start(const Editor_State& E);
// Reads <Pcr_Code>.pcr into the model (defaults first).  False with the
// file, the line and the reason when the file is missing or unreadable; the
// editor's model and flags are then as they were.
bool Read_Current_File(Editor_State& E, std::string& message);
// The codes of a model just read as the editor shows and writes them:
// decoded and numbered again with Aut on, except where a profile-matching
// phase has no resolution file or the numbering refuses a code (then Aut
// and, for the refusal, the codes stay as read).
void Number_Codes_As_Loaded(Run_Model::Control_File_Model& m);
// Writes the model to <Pcr_Code>.pcr whole (temporary file, then rename),
// with Pcr = 1.  False with why; the old file is kept.
bool Write_Current_File(Editor_State& E, std::string& message);
// The model of a new control file: no pattern, no phase.
void New_Model(Editor_State& E);
// The model every import and the template start from: defaults, one phase
// contributing to one pattern without a data file, automatic numbering.
Run_Model::Control_File_Model One_Phase_Model(std::ostream* screen);
// The model dropped: defaults, no file.
void Drop_Model(Editor_State& E);
// True when the file's stamp is newer than the recorded one (or, at the
// same time, of another size); false when either is missing or empty.
bool Stamp_Changed(const platform::FileStamp& recorded, const platform::FileStamp& now);

}  // namespace Ovrin
