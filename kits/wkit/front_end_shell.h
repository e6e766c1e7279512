// The window shell of the console programs' front ends (vesmaran, gkirenza):
// message boxes, file selectors that follow the document's folder, the
// result viewer with its own message loop, the console program started from
// an argument vector, help pages.  Each front end keeps its document apart
// from the kit; this is the part that talks to the kit.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"

namespace Front_End {

void Error_Message(const std::string& text);  // box titled "Error Message"
void Info_Message(const std::string& text);   // box titled "Information Message"
bool Yes_No(const std::string& text, const std::string& title);

// An open (or save) selector with the filter and title; the chosen path, or
// blank when cancelled.  The chosen file's folder becomes the current one.
std::string Select_File(const std::string& filter, const std::string& title, bool save);
std::string Select_Directory(const std::string& title);

// Shows a text file in a child window with an editor and waits in a message
// loop of its own until a close request (of it or of the main window); then
// the window is closed.  False when the file cannot be shown.
bool View_Text_File(const std::string& file, const std::string& window_title);
// The same after a look for the file: a missing one gets the box
// "The file <file> does not exist!".
void View_Existing_File(const std::string& file, const std::string& window_title);

// A name in the current directory, as a path.
std::string In_Current_Directory(const std::string& name);
// The current directory becomes the folder of a path given on the command
// line; the path of its file code (without extension) in it is returned.
std::string Enter_Folder_Of(const std::string& full_code);

// Runs program on the file code in the current directory and waits, with
// the busy cursor and, when notice_dialog is not 0, that dialog shown
// without blocking.  A program that cannot be started, or ends with a
// nonzero status, gets an error box naming it; true when it ended with 0.
bool Run_Console_Program(const std::string& program, const std::string& code, int notice_dialog);

// Starts an outside program without waiting; an error box when it cannot.
bool Start_Program(const std::vector<std::string>& argv);

// The help page <suite>/Html/<page> in the browser; a box naming the page
// when the suite directory is blank or the page cannot be shown.
void Show_Help(const std::string& suite_dir, const std::string& page);

// ---- The program: one window, one document, the shared commands
// 40005 New, 40006 Open, 40008 Save, 40009 Save as, 40002 Run, 40003 Help,
// 40004 and 40011 Exit; a program's results and commands of its own go
// through its document.
struct Texts {
  std::string extension;          // of the input file, ".tkr"
  std::string filter;             // "Tesvalor Input File|*.tkr|"
  std::string selector_title;
  std::string window_title;
  std::string editor_title;       // of the result viewer
  std::string program;            // the console program
  std::string result_extension;   // shown after a run, ".bvs"
  std::string help_page;          // under <suite>/Html/, for the dialog's help button
  std::string menu_help_page;     // for the Help command; help_page when empty
  std::string missing_file;       // the box when <full_code><extension> is missing
  int notice_dialog = 0;          // shown while the program runs (0: none)
  bool reload_after_run = false;  // the file just written becomes the document
  bool blank_directory_first = false;  // the Browse button blanks field 1022 first
  bool ask_before_replacing = false;   // Run asks before it rewrites a differing input file
  // A result file that is missing gets the box "The file ... does not
  // exist!"; without it the viewer opens empty on its name.
  bool missing_result_box = true;
  int width = 830;                // of the main window, pixels
  std::vector<int> status_parts;  // widths of a status bar (none when empty)
};

inline constexpr int Input_Dialog = 101;

// A front end's document and dialog 101.
class Document_View {
 public:
  virtual ~Document_View() = default;
  virtual std::string& Full_Code() = 0;  // path without extension
  virtual std::string& Name_Code() = 0;  // file name without extension
  virtual void Clear() = 0;              // the New values
  virtual void Read_File(const std::string& path) = 0;  // its messages shown
  // What keeps a text file from being an input file of this program (after
  // the file's name: "holds no ..."); blank when it is one.
  virtual std::string Format_Fault(const std::string& /*path*/) { return {}; }
  virtual void Fill_Dialog() = 0;
  virtual bool Read_Dialog() = 0;  // false after a check that failed (its box shown)
  virtual bool Write_File(const std::string& path, std::string& why) = 0;
  virtual void Field_Changed(int field) = 0;
  // The file a result command shows; blank for any other command.
  virtual std::string Result_File(int command) = 0;
  // Commands and push buttons of the program's own; false when not one.
  virtual bool Command(int id) { return id < 0; }
  virtual bool Push_Button(int id) { return id < 0; }
  virtual void Window_Opened() {}
};

// Loads <full_code><extension> and fills the dialog (nothing while the code
// is blank; the box of texts.missing_file when there is no such file).
void Load_Input_File(Document_View& doc, const Texts& texts);
// The window, the file of the first argument (its folder becomes the current
// one), the message loop until Exit.  Returns the exit status.
int Run_Program(Document_View& doc, const Texts& texts, const std::vector<std::string>& args);

// main() of a front end: the kit's script named by the environment variable
// (when set) stands in for the person; a failed script gives status 2.
int Main(int argc, char** argv, const std::string& script_variable, const std::string& name,
         const std::function<int(const std::vector<std::string>&)>& run);

// ---- Table helpers of the programs' dialogs and menus
wkit::DialogField Field(int id, wkit::FieldKind kind, const std::string& caption, int group, int width = 0,
                        bool same_row = false);
wkit::MenuItem Menu_Item(int id, const std::string& text, const std::string& prompt = {});

}  // namespace Front_End
