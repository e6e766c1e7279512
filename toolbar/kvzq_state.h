// kvzq, the toolbar that starts the programs of the suite: its state (the
// program-level data that every step reads and changes) and its steps.
//
// Texts are kept trimmed (no blank padding).  Every program is started from
// an argument vector: the file names built here are single arguments, never
// parts of a command text, so blanks and quotes in names need no quoting.
// A program that cannot be found is named in a box and nothing is started.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace Kvzq {

struct External_Program {
  std::string Label;  // menu text, 20 characters at most
  std::string Path;   // the program (a text holding a double quote is a command with its words)
};

struct Toolbar_State {
  std::string Platform = "LINU";  // "WIND", "LINU" or "MACO"
  char Separator = '/';
  std::string Suite_Directory;    // ZANDROVI with its separator; blank when unset
  std::string Dimensions_File;
  std::string Settings_File;
  std::string Help_Directory;
  std::string Docs_Directory;
  std::string Editor_Program;
  std::string Browser_Program;
  std::string Pdf_Viewer;
  std::string Ps_Viewer;
  std::string Vesta_Path;
  std::string Console_Prefix;
  std::string Toolbar_Behaviour = "Expose";
  std::string Main_Program = "wzdvk";
  std::string Terminal_Program;
  std::string File_Manager;
  bool Run_After_Quendal = false, Run_After_Cardomex_2006 = false, Run_After_Cardomex = false,
       Run_After_Lumidor = false, Run_After_Vesta = false;
  bool Use_Console_Main_Program = false;
  std::array<External_Program, 3> External_Programs{};
  int External_Program_Count = 0;
  std::string Last_Directory;
  std::string Start_Directory;  // the current folder when the toolbar started
  std::string Working_Directory;
  std::string Current_File;
  std::string Current_Code;
  std::string Current_Type;
  std::string Data_File;
  int Kit_Editor_Handle = -1;
  int Exit_Requested = 0;
  // Every argument vector started, in order (what a run did, for its caller).
  std::vector<std::vector<std::string>> Started;
};

// Flags of Run_Program: 1 hidden (no meaning here), 2 wait for the end.
inline constexpr int Hidden = 1, Wait = 2;

// ---- Start-up, main window and loop
int Toolbar_Main(Toolbar_State& T, const std::vector<std::string>& args);
void Read_Settings(Toolbar_State& T);
void Read_Command_Line(Toolbar_State& T, const std::vector<std::string>& args);
bool Open_Main_Window(Toolbar_State& T);
void Event_Loop(Toolbar_State& T);
void Update_External_Program_Menu(const Toolbar_State& T);
void About_Box();
void Show_Working_Directory(const Toolbar_State& T);
void Show_Current_File(const Toolbar_State& T);
// The directory display rule: whole up to 75 characters, else the first 5,
// "..." and the last 67.
std::string Directory_Display(const std::string& dir);
// Registers the toolbar's menu, button bar and dialogs with the kit.
bool Register_Tables(const std::string& image_folder, std::string& why);

// ---- Settings file and dialog
void Read_Settings_File(Toolbar_State& T);
// Writes kvzq.set whole; an origin beginning "dialog_box" reports the save.
// A file that cannot be written is named in a box; false then.
bool Write_Settings(Toolbar_State& T, const std::string& origin);
void Settings_Dialog(Toolbar_State& T);

// ---- Dimensions file
void Dimensions_Dialog(Toolbar_State& T);

// ---- Current file and file-type menu
void Update_File_Type_Menu();
void Search_Suite_Files(Toolbar_State& T);
void Select_Current_File(Toolbar_State& T, const std::string& filter);
void Clear_Current_File(Toolbar_State& T);

// ---- Program starts
// The program is found as given when it holds a separator, else in the
// suite directory (console programs first there) or on the PATH; the console
// form puts the words of Console_Prefix in front.  False, after a box naming
// the program, when it is not installed or cannot be started.
bool Run_Program(Toolbar_State& T, const std::string& name, int flags = 0,
                 const std::vector<std::string>& arguments = {}, bool console = false);
void Edit_File(Toolbar_State& T, const std::string& path);
void Open_Browser(Toolbar_State& T, const std::string& address);
void Run_Script_Dialog(Toolbar_State& T);
bool Open_Document(Toolbar_State& T, const std::string& path);
// The argument vector of a program setting: a path (blanks and all), its
// options after " -", or the words of a text that holds quotes.
std::vector<std::string> Program_Words(const std::string& setting);

// ---- Starters on the current code
void Run_Vesta(Toolbar_State& T, bool from_menu);
void Run_Cardomex(Toolbar_State& T, bool from_menu);
void Run_Cardomex_After_Run(Toolbar_State& T);
void Run_Cardomex_2006(Toolbar_State& T, bool from_menu);
void Run_Lumidor(Toolbar_State& T, bool from_menu);
void Run_Lumidor_After_Run(Toolbar_State& T);
void Run_Tandimor(Toolbar_State& T, bool from_menu);
void Run_Quendal_After_Run(Toolbar_State& T);

// ---- Commands
void Process_Command(Toolbar_State& T, int command);
void Run_Main_Program(Toolbar_State& T);
// True when <code>.pcr shows that the run needs no data file.
bool Needs_Data_File(const std::string& code);
void Run_After_Main_Program(Toolbar_State& T);
void Help_Command(Toolbar_State& T, int command);
bool Is_Help_Command(int command);
bool Is_File_Type_Command(int command);
void File_Type_Command(Toolbar_State& T, int command);
void Select_Working_Directory(Toolbar_State& T);
void Edit_Results(Toolbar_State& T);
void Open_Terminal(Toolbar_State& T);
void Open_File_Manager(Toolbar_State& T);
void Run_External_Program(Toolbar_State& T, int entry);

// ---- Message boxes of the toolbar
void Info_Message(const std::string& text);
void Error_Message(const std::string& text);

// Menu items of the three external programs, and their submenu.
inline constexpr std::array<int, 3> External_Program_Items{40117, 40112, 40114};
inline constexpr int External_Program_Submenu = 40044;
inline constexpr int Dimensions_Dialog_Id = 101, About_Dialog_Id = 102, Script_Dialog_Id = 103,
                     Settings_Dialog_Id = 108;

}  // namespace Kvzq
