// Start-up configuration: identity, platform, tools, file names, suite and
// settings directories, the last directory and the main program's last job.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/model/directory_file.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "plot/shell/plot_state.h"
#include "plot/writers/text_files.h"

namespace cardomex {

void Platform_Defaults(Plot_Program_Config& C) {
  C.Path_Separator = '/';
  if (C.Platform_Word == "WIND") {
    C.Path_Separator = '\\';
    C.Text_Editor = "notepad.exe", C.File_Explorer = "explorer.exe";
    C.Browser_Path = "C:\\Program Files\\Internet Explorer\\iexplore.exe", C.Pdf_Reader = "";
    C.Compression = "7zFM ", C.Terminal = "conhost.exe", C.Console_Prefix = "conhost.exe";  // a console, no interpreter
    C.Program_Table = {"wzdvk.exe",   "ovrin.exe",  "lumidor.exe", "vesmaran.exe", "gkirenza.exe", "tandimor.exe",
                       "wmarbix06.exe", "qorvex.exe", "wtreor90.exe", "Yelbrick",     "wito15.exe"};
  } else if (C.Platform_Word == "MACO") {
    C.Text_Editor = "bbedit", C.File_Explorer = "open .", C.Browser_Path = "open -a firefox";
    C.Pdf_Reader = "open -a acroread", C.Compression = "", C.Terminal = "xterm", C.Console_Prefix = "xterm -e";
  }
}

void init_configure(Plot_State& S) {
  auto& C = S.Config;
  C = Plot_Program_Config{};
#ifdef _WIN32
  C.Platform_Word = "WIND";
#elif defined(__APPLE__)
  C.Platform_Word = "MACO";
#else
  C.Platform_Word = "LINU";
#endif
  Platform_Defaults(C);
  C.Start_Directory = platform::current_directory();
  // cdmxp050.set for version 0.50: the character before the point and two after it.
  const auto dot = C.Program_Version.find_last_of('.');
  const std::string before = dot > 0 ? C.Program_Version.substr(dot - 1, 1) : "";
  C.Preferences_File_Name = "cdmxp" + before + C.Program_Version.substr(dot + 1, 2) + ".set";
}

namespace {

// The next line cut to n characters, without trailing blanks.
bool raw_line(std::istream& in, std::string& text, std::size_t n) {
  text.clear();
  if (!std::getline(in, text)) return false;
  if (!text.empty() && text.back() == '\r') text.pop_back();
  text = text::rtrim(text.substr(0, std::min(text.size(), n)));
  return true;
}

// Line 1 of a file, 512 characters (blank when it has none); false when it
// cannot be opened.
bool first_line(const std::string& path, std::string& text) {
  std::ifstream in(path);
  text.clear();
  if (!in) return false;
  raw_line(in, text, 512);
  text = plot_files::file_text(text);
  return true;
}

}  // namespace

void Read_Directory_Settings(Plot_State& S) {
  auto& C = S.Config;
  if (!platform::directory_exists(C.Suite_Directory)) {
    C.Suite_Directory = platform::get_env("ZANDROVI").value_or("");
    if (!platform::directory_exists(C.Suite_Directory)) C.Suite_Directory.clear();
  }
  const std::string home = platform::get_env("HOME").value_or("");
  C.Settings_Directory = C.Platform_Word == "WIND" ? C.Suite_Directory : home + "/.qmx";
  if (C.Platform_Word != "WIND" && !home.empty() && !platform::directory_exists(C.Settings_Directory))
    platform::make_directory(C.Settings_Directory);
  C.Last_Directory.clear();
  C.Last_Control_File.clear();
  if (C.Suite_Directory.empty()) return;
  while (C.Suite_Directory.size() > 1 && C.Suite_Directory.back() == C.Path_Separator) C.Suite_Directory.pop_back();
  while (C.Settings_Directory.size() > 1 && C.Settings_Directory.back() == C.Path_Separator)
    C.Settings_Directory.pop_back();
  const std::string dir = C.Settings_Directory + C.Path_Separator;
  // The toolbar's settings file, when there is one, owns the last directory.
  // A settings file that cannot be opened ends the reading.
  if (platform::file_exists(dir + "kvzq.set")) {
    std::vector<platform::Settings_Line> lines;
    if (!platform::read_settings_file(dir + "kvzq.set", lines, 132)) return;
    for (const auto& l : lines) {
      if (!platform::settings_key_is(l, "LASTD", true)) continue;
      C.Last_Directory = l.has_value ? text::strip(l.value) : std::string();
      if (!C.Last_Directory.empty()) platform::change_directory(C.Last_Directory);
      break;
    }
  } else if (platform::file_exists(dir + "cardomex.dir")) {
    if (!first_line(dir + "cardomex.dir", C.Last_Directory)) return;
    if (!C.Last_Directory.empty()) platform::change_directory(C.Last_Directory);
  }
  // The main program's record of its last run, where it writes it.  Line 2
  // is a path, or a bare code that belongs in the directory of line 1
  // (joined as written, no separator added).
  const std::string job_file = Job_Directory_File::Directory_File_Path();
  std::ifstream in(job_file);
  std::string work, code;
  if (job_file.empty() || !in || !raw_line(in, work, 512)) return;
  // Lines are taken without trailing blanks; leading blanks stay.
  if (!raw_line(in, code, 132) || code.empty()) C.Last_Control_File.clear();
  else if (code.find(C.Path_Separator) != std::string::npos) C.Last_Control_File = code;
  else C.Last_Control_File = work + code;
}

void Read_Command_Line(Plot_State& S, const std::vector<std::string>& args) {
  if (!args.empty()) {
    // A double quote first and one last (part of the argument) become
    // blanks, and the name is left-adjusted.
    std::string name = args[0];
    const auto last = text::len_trim(name);
    if (!name.empty() && name[0] == '"') name[0] = ' ';
    if (last >= 1 && name[last - 1] == '"') name[last - 1] = ' ';
    S.Command_Line_File = text::strip(name);
  }
  if (args.size() >= 3) {
    int w = 0, h = 0;
    const bool wok = fortran_io::read_list(args[1], {&w}).status == 0 && w > 0;
    const bool hok = fortran_io::read_list(args[2], {&h}).status == 0 && h > 0;
    if (wok) S.Config.Main_Width = w;
    if (hok) S.Config.Main_Height = h;
    S.Have_Size_Arguments = wok || hok;
  }
}

}  // namespace cardomex
