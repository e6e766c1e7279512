// Numor files in the raw-data tree, scratch copies of compressed numors and
// the instrument directories.
#include <fstream>
#include <sstream>

#include "lib/io/instrument_data/instrument_data.h"
#include "lib/io/instrument_data/instrument_data_detail.h"
#include "lib/maths/messages/directory_date.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace TELK_Instrument_Data {

// Finds the file of a numor by probing a folder tree in a fixed order, and keeps the directories,
// their existence flags and the search position as shared state. Get_Numor_File takes a plain file
// where it stands, or unpacks a ".Z" file into the scratch directory and returns that copy. The
// setters bring names to one form with as_directory before testing them. Search_Year and
// Search_Cycle also serve Next_Cycle_Folder, so a file search that reaches the cycle folders moves
// the position of that walk.
std::string Data_Root_Dir;
bool Data_Root_Exists = false;
std::string Scratch_Dir;
bool Scratch_Dir_Exists = false;
std::string Uncompress_Command;
int Search_Year = 0;
int Search_Cycle = 0;
std::string Instrm_Dir;
bool Instrm_Dir_Exists = false;
std::string Geometry_Dir;
bool Geometry_Dir_Exists = false;

namespace {

using detail::set_error;

int clock_year() { return platform::local_date_time().year; }
// Replaceable through Set_Calendar_Year_Source, so that the start of the search need not depend on
// the clock.
int (*year_source)() = clock_year;

// Key-value settings of Docs/raw_data_site.txt in the suite directory.
std::string site_setting(const std::string& key, const std::string& fallback) {
  const std::string dir = platform::get_env("ZANDROVI").value_or("");
  if (dir.empty()) return fallback;
  std::ifstream in(dir + (dir.back() == '/' ? "" : "/") + "Docs/raw_data_site.txt");
  for (std::string l; std::getline(in, l);) {
    const auto w = text::words_of(text::strip(l, " \t\r"));
    // The first line with the key wins, and only its second word is returned, so a value cannot
    // contain blanks.
    if (w.size() >= 2 && w[0] == key) return w[1];
  }
  return fallback;
}

// The directory with "/" for every separator and one at its end.
std::string as_directory(const std::string& d) {
  std::string s = text::strip(d);
  for (auto& c : s)
    if (c == '\\') c = '/';
  // An empty name stays empty; a slash added to it would turn it into the root of the file system.
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

std::string cycle_folder(int year, int cycle) {
  // Two digits of the year, then one of the cycle: 2004 and cycle 3 give "043". Adding 100 before
  // the second remainder keeps a negative year in 0 to 99.
  const std::string y = std::to_string(((year % 100) + 100) % 100);
  return (y.size() < 2 ? "0" + y : y) + std::to_string(cycle % 10);
}

void step_back() {
  // Cycles run from 7 down to 1, then on to cycle 7 of the year before: "031" is followed by
  // "027". Year 0 wraps to 99, so "001" is followed by "997".
  if (Search_Cycle <= 1) {
    Search_Cycle = 7;
    Search_Year = Search_Year == 0 ? 99 : Search_Year - 1;
  } else {
    --Search_Cycle;
  }
}

bool uses_group_folder(const std::string& word) {
  for (const char* label : {"PL2", "PL5", "SL1", "SL3", "SL4", "SL5"})
    if (text::upper(word) == Instrm_Word(label)) return true;
  return false;
}

// Unpacks the ".Z" file into the scratch copy, whole or not at all: the
// archiver's words with the file as last argument, its output the copy.
bool unpack(const std::string& packed, const std::string& scratch) {
  std::vector<std::string> argv = text::words_of(Uncompress_Command);
  argv.push_back(packed);
  // The output goes to a temporary name and is renamed only after the command has succeeded, so an
  // interrupted run leaves no partial file under the scratch name.
  const std::string temp = scratch + ".part";
  const auto r = platform::run_program(argv, temp);
  if (!r.ok || r.exit_status != 0) {
    platform::delete_file(temp);
    set_error("The uncompress command failed on " + packed +
              (r.error.empty() ? " (exit status " + std::to_string(r.exit_status) + ")" : ": " + r.error));
    return false;
  }
  if (std::rename(temp.c_str(), scratch.c_str()) != 0) {
    platform::delete_file(temp);
    set_error("Cannot write the scratch copy " + scratch);
    return false;
  }
  return true;
}

}  // namespace

void Set_Calendar_Year_Source(int (*source)()) { year_source = source ? source : clock_year; }

void Set_Raw_Data_Directory() {
  // The environment comes first; the site file is read only when the variable is missing or blank.
  std::string root = platform::get_env("JQXDATA").value_or("");
  if (text::strip(root).empty()) root = site_setting("DATA_SHARE", "");
  Data_Root_Dir = as_directory(root);
  Data_Root_Exists = TELK_Directory_Date::Directory_Exists(Data_Root_Dir);
}

void Set_Scratch_Directory() {
  std::string scratch;
  // The first variable that is not blank wins, even if its directory does not exist; only the flag
  // below tells.
  for (const char* v : {"TEMP", "TMP", "TMPDIR", "USERPROFILE"}) {
    scratch = platform::get_env(v).value_or("");
    if (!text::strip(scratch).empty()) break;
  }
  if (text::strip(scratch).empty()) scratch = "/tmp";
  Scratch_Dir = as_directory(scratch);
  Scratch_Dir_Exists = TELK_Directory_Date::Directory_Exists(Scratch_Dir);
}

bool Initialize_Data_Directory() {
  Set_Raw_Data_Directory();
  Set_Scratch_Directory();
  // Reports the scratch directory alone; whether the data root was found has to be read from
  // Data_Root_Exists.
  return Scratch_Dir_Exists;
}

void Set_Uncompress_Command(const std::string& Command) { Uncompress_Command = text::strip(Command); }

void Next_Cycle_Folder(std::string& Folder, const bool* Reset) {
  // Three cases: no Reset steps back one cycle, true restarts at cycle 7 of the current year, and
  // false returns the present folder again without moving.
  if (Reset) {
    if (*Reset) {
      Search_Year = year_source() % 100;
      Search_Cycle = 7;
    }
  } else {
    step_back();
  }
  // Year 72 ends the walk, as in Get_Numor_File, and is reported as an empty folder name.
  Folder = Search_Year == 72 ? std::string() : cycle_folder(Search_Year, Search_Cycle);
}

void Get_Numor_File(int Numor, const std::string& Instrm, std::string& Path, const int* Year, const int* Cycle,
                    std::string* Actual_Path) {
  Path.clear();
  if (Actual_Path) Actual_Path->clear();
  // Runs only while no root is known, and takes the root from the environment or the site file. A
  // root already set by Set_Data_Root_Directory skips this step, so Set_Scratch_Directory must
  // have been called by then. If either directory is still missing, the return below leaves Path
  // blank and sets no error.
  if (!Data_Root_Exists) Initialize_Data_Directory();
  if (!Data_Root_Exists || !Scratch_Dir_Exists) return;
  if (text::strip(Uncompress_Command).empty()) Uncompress_Command = "7z e -y -so";
  const std::string word = text::lower(text::strip(Instrm).substr(0, 8));
  // The name must stay a single part of the path: a separator or ".." would lead out of the
  // instrument's folder.
  if (word.empty() || word.find("..") != std::string::npos ||
      word.find_first_of("/\\") != std::string::npos) {
    set_error("Instrument name not usable in a path: " + text::strip(Instrm));
    return;
  }
  const std::string num = detail::numor6(Numor);
  // The group folder ends in the second character of num: for "012345" it is the instrument word
  // followed by "_1/".
  const std::string group = uses_group_folder(word) ? word + "_" + num.substr(1, 1) + "/" : std::string();
  const std::string root = as_directory(Data_Root_Dir);
  auto candidate = [&](const std::string& folder) { return root + folder + "/" + word + "/" + group + num; };
  // Named by the number alone, so equal numbers of two instruments share one scratch name.
  const std::string scratch = Scratch_Dir + num;

  // The plain file, then (when allowed) its compressed form unpacked.
  auto try_folder = [&](const std::string& folder, bool compressed) {
    // A result of true ends the search; it does not promise a usable Path.
    const std::string plain = candidate(folder);
    if (platform::file_exists(plain)) {
      Path = plain;
      if (Actual_Path) *Actual_Path = plain;
      return true;
    }
    if (!compressed || !platform::file_exists(plain + ".Z")) return false;
    if (!unpack(plain + ".Z", scratch)) return true;  // found, but not usable: Path stays blank
    Path = scratch;
    if (Actual_Path) *Actual_Path = plain + ".Z";
    return true;
  };
  // Used only when both year and cycle are given. A miss here is not final: the search goes on
  // through the folders below.
  if (Year && Cycle && try_folder(cycle_folder(*Year, *Cycle), true)) return;
  // Only plain files are looked for in these two folders; a ".Z" file there is passed over.
  if (try_folder("data", false) || try_folder("data-1", false)) return;
  Search_Year = year_source() % 100;
  Search_Cycle = 7;
  // Walks back from cycle 7 of the current year, through the wrap from 0 to 99, and stops on
  // reaching year 72, so cycle 1 of year 73 is the last folder tried. A numor found nowhere leaves
  // Path blank without setting an error.
  while (Search_Year != 72) {
    if (try_folder(cycle_folder(Search_Year, Search_Cycle), true)) return;
    step_back();
  }
  Path.clear();
  if (Actual_Path) Actual_Path->clear();
}

void Count_Numor_Header_Frame(const std::string& File_Name, int& Header_Lines, int& Lines_Per_Frame) {
  Init_Err_Instrument_Data();
  Header_Lines = 0;
  Lines_Per_Frame = 1;
  const std::string name = text::strip(File_Name);
  if (!platform::file_exists(name)) return set_error(" The file " + name + " does not exist.");
  // The file stays open on its unit: rewound on success, where the count
  // stopped on failure.  A caller reads it again through unit_of_file.
  int lun = fortran_io::unit_of_file(name);
  // A file already open is reused from its start; a new unit is asked for only if there is none or
  // the rewind fails.
  if (lun < 1 || !fortran_io::rewind_unit(lun)) {
    std::string why;
    TELK_String_Utilities::Get_LogUnit(lun);
    if (lun < 1 || !fortran_io::open_unit(lun, name, fortran_io::UnitMode::Read, &why))
      return set_error(" The file " + name + " cannot be opened" + (why.empty() ? "." : ": " + why));
  }
  std::string line;
  auto frame_start = [&]() { return line.compare(0, 10, "SSSSSSSSSS") == 0; };
  bool found = false;
  while (fortran_io::read_line(lun, line) == 0) {
    if (frame_start()) {
      found = true;
      break;
    }
    ++Header_Lines;
  }
  // Covers an empty file as well as one whose first line is already an S header.
  if (Header_Lines == 0) return set_error(" " + name + " has no header.");
  if (found)
    while (fortran_io::read_line(lun, line) == 0 && !frame_start()) ++Lines_Per_Frame;
  // Still 1 when no S header was found, or when nothing stands between it and the next one or the
  // end of the file.
  if (Lines_Per_Frame == 1) return set_error(" " + name + " has no frame.");
  fortran_io::rewind_unit(lun);
}

void Set_Data_Root_Directory(const std::string& Directory) {
  Init_Err_Instrument_Data();
  if (text::strip(Directory).empty()) {
    Data_Root_Dir.clear();
    // A blank name counts as existing: with an empty root, the paths built from it are relative to
    // the current directory.
    Data_Root_Exists = true;
    return;
  }
  Data_Root_Dir = as_directory(Directory);
  Data_Root_Exists = TELK_Directory_Date::Directory_Exists(Data_Root_Dir);
  if (!Data_Root_Exists)
    set_error("The " + site_setting("TREE_WORD", "raw-data") + " directory: '" + Data_Root_Dir + "' doesn't exist");
}

void Set_Instrm_Directory(const std::string* Working_Dir, const std::string* Instrm, const int* Year,
                          const int* Cycle) {
  Init_Err_Instrument_Data();
  // Working_Dir takes precedence; the instrument, year and cycle are then ignored.
  if (Working_Dir) {
    Instrm_Dir = text::strip(*Working_Dir);
    if (Instrm_Dir.empty()) return set_error("Provided working directory string is empty");
    Instrm_Dir = as_directory(Instrm_Dir);
  } else {
    if (!Instrm) return set_error("A working directory or an instrument name must be at least provided.");
    const std::string name = text::strip(*Instrm);
    if (name.empty()) return set_error("An instrument name must be at least provided");
    // Year and cycle count only as a pair: 2011 and 3 give "113", while one alone falls back to
    // "data".
    const std::string folder = Year && Cycle ? cycle_folder(*Year, *Cycle) : std::string("data");
    Instrm_Dir = as_directory(Data_Root_Dir) + folder + "/" + name + "/";
  }
  Instrm_Dir_Exists = TELK_Directory_Date::Directory_Exists(Instrm_Dir);
  if (!Instrm_Dir_Exists) {
    set_error("The INSTRM directory: '" + Instrm_Dir + "' doesn't exist");
    // Cleared only after the message has been built from it.
    Instrm_Dir.clear();
  }
}

void Set_Instrm_Geometry_Directory(const std::string* Directory) {
  if (!Directory || text::strip(*Directory).empty()) {
    Geometry_Dir.clear();
    Geometry_Dir_Exists = true;
    return;
  }
  Geometry_Dir = as_directory(*Directory);
  Init_Err_Instrument_Data();
  Geometry_Dir_Exists = TELK_Directory_Date::Directory_Exists(Geometry_Dir);
  if (!Geometry_Dir_Exists) {
    set_error("The INSTRM Geometry directory doesn't exist, current directory assumed");
    // The empty name stands for the current directory, as in the blank case above, but here the
    // flag stays false to show that the requested directory was not found.
    Geometry_Dir.clear();
  }
}

}  // namespace TELK_Instrument_Data
