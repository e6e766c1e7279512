// The main program's directory file (zandrovi.dir): line 1 its working
// directory, line 2 the code or path of its last control file.  Written by
// the windowed main program, read by the plotting programs and the toolbar.
#pragma once

#include <string>

namespace Job_Directory_File {

struct Directory_Record {
  std::string Working_Directory;  // as written, leading and trailing blanks removed
  std::string Last_Job;           // blank when the file has one line
};

// False (the record blank) when the file cannot be read or has no line.
bool Read_Directory_File(const std::string& path, Directory_Record& rec);
// Replaces the file whole (a temporary file, then a rename).
bool Write_Directory_File(const std::string& path, const Directory_Record& rec, std::string* error = nullptr);
// Where the main program keeps the file: $ZANDROVI\zandrovi.dir on Windows,
// ~/.zandrovi_dir elsewhere ("" when the variable is not set); without the
// flag, for the platform built for.
std::string Directory_File_Path(bool windows);
std::string Directory_File_Path();

}  // namespace Job_Directory_File
