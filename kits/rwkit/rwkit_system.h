#pragma once
// Operating-system calls of the call-back kit: starting programs, files and
// folders, case conversion, the platform kind and help files.
//
// Programs are started from an argument vector, never through a shell.  A
// command-line text is split the kit's way (wkit::split_command_line):
// blanks separate words, double quotes group blanks into one word and are
// dropped, every other character (apostrophes, ';', '$', a leading '-')
// stands for itself.
#include <array>
#include <string>
#include <vector>

namespace rwkit {

// ---- Programs
// Starts the command line; with `wait` returns when the program ends and
// gives its exit status in `exit_status`.  0 when the program was started,
// nonzero when it could not be (an unclosed quote, no program, a program
// that cannot be run).
int spawn(const std::string& command_line, bool wait, int* exit_status = nullptr);
// A terminal (x-terminal-emulator) started in the folder, without waiting.
// 0 when started.
int open_terminal(const std::string& folder);

// ---- Files and folders
// Copies, replacing the target.  True on success.
bool copy_file(const std::string& from, const std::string& to);
// Deletes the file, or every regular file that a name with '*' or '?'
// matches in the one folder the name gives (wildcards in the folder part
// are refused).  The number of files deleted; -1 on a refused name.
int delete_file(const std::string& name);
// Names of the regular files matching the pattern ('*', '?'), with the
// pattern's folder part kept, in alphabetical order.
std::vector<std::string> list_files(const std::string& pattern);
std::string get_current_directory();
// The file's last write in local time as eight integers: year, month, day
// of the week (0 Sunday), day, hour, minute, second, millisecond.  False
// (all zero) when the file does not exist.
using FileTime = std::array<int, 8>;
bool get_file_time(const std::string& name, FileTime& time);
FileTime get_file_time(const std::string& name);

// ---- Texts (A-Z and a-z only, in place)
void lower_case(std::string& text);
void upper_case(std::string& text);

// ---- The platform: the kit reports Windows NT (the other kinds have no
// meaning here).
struct PlatformKind {
  bool win32s = false, windows_95 = false, windows_98 = false, windows_nt = true;
  bool nt_4_0 = false, nt_3_51 = false;
};
PlatformKind platform_kind();

// ---- Help: the .html (else the .pdf) of the help file's name shown in the
// browser (PDF viewer); when neither exists, a box naming the file.  True
// when a page was shown.
bool start_win_help(const std::string& help_file);

}  // namespace rwkit
