// The window shell of the console programs' front ends (vesmaran, gkirenza):
// message boxes, file selectors that follow the document's folder, the
// result viewer with its own message loop, the console program started from
// an argument vector, help pages.  Each front end keeps its document apart
// from the kit; this is the part that talks to the kit.
#pragma once

#include <string>
#include <vector>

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

// The help page <suite>/Html/<page> in the browser; nothing when the suite
// directory is blank.
void Show_Help(const std::string& suite_dir, const std::string& page);

}  // namespace Front_End
