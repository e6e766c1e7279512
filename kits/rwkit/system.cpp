// Operating-system calls of the call-back kit, on platform/os and the first
// kit's services.
#include <sys/stat.h>

#include <ctime>

#include "platform/os.h"
#include "kits/rwkit/rwkit_system.h"
#include "kits/wkit/wkit.h"

namespace rwkit {

namespace {

// Wraps process, file, time and help calls of the platform layer in this kit's own return
// conventions. spawn and open_terminal both go through start, which answers 0 for started and 1
// for not started. delete_file and list_files refuse wildcards in the folder part, and a pattern
// deletion takes its names from list_files.
bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// The folder reaches only the branch that does not wait. An exit status of 3 with ok false still
// returns 0; -1 with ok false returns 1.
int start(const std::vector<std::string>& argv, bool wait, const std::string& folder, int* exit_status) {
  const platform::RunResult r = wait ? platform::run_program(argv) : platform::start_program(argv, folder);
  if (exit_status) *exit_status = r.exit_status;
  // A program that was started and then ended abnormally still ran.
  return r.ok || r.exit_status >= 0 ? 0 : 1;
}

}  // namespace

int spawn(const std::string& command_line, bool wait, int* exit_status) {
  std::vector<std::string> argv;
  std::string why;
  if (!wkit::split_command_line(command_line, argv, why)) {
    if (exit_status) *exit_status = -1;
    return 1;
  }
  return start(argv, wait, std::string(), exit_status);
}

int open_terminal(const std::string& folder) {
  if (!folder.empty() && !platform::directory_exists(folder)) return 1;
  return start({"x-terminal-emulator"}, false, folder, nullptr);
}

bool copy_file(const std::string& from, const std::string& to) { return platform::copy_file(from, to); }

int delete_file(const std::string& name) {
  const platform::PathSplit p = platform::split_path(name);
  if (!has_wildcard(p.name)) {
    if (has_wildcard(p.folder)) return -1;
    return platform::delete_file(name) ? 1 : 0;
  }
  if (has_wildcard(p.folder) || p.name.find_first_of("/\\") != std::string::npos) return -1;
  int deleted = 0;
  // The list is complete before the first deletion. A file that cannot be deleted is skipped, so
  // the result may be below the number of matches.
  for (const std::string& f : list_files(name))
    if (platform::delete_file(f)) ++deleted;
  return deleted;
}

std::vector<std::string> list_files(const std::string& pattern) {
  if (has_wildcard(platform::split_path(pattern).folder)) return {};
  return wkit::IOsDirInfo(std::string(), pattern);
}

std::string get_current_directory() { return platform::current_directory(); }

bool get_file_time(const std::string& name, FileTime& time) {
  time.fill(0);
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return false;
  std::tm t{};
  const std::time_t when = st.st_mtim.tv_sec;
  if (!::localtime_r(&when, &t)) return false;
  // tm_year counts from 1900 and tm_mon from 0: 116 and 4 become 2016 and 5. The weekday stands
  // before the day of the month, and 123456789 ns become 123 ms.
  time = {t.tm_year + 1900, t.tm_mon + 1, t.tm_wday, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
          static_cast<int>(st.st_mtim.tv_nsec / 1000000)};
  return true;
}

// Failure shows as eight zeros; a real time has a month of at least 1.
FileTime get_file_time(const std::string& name) {
  FileTime t{};
  get_file_time(name, t);
  return t;
}

void lower_case(std::string& text) { text = wkit::ILowerCase(text); }

void upper_case(std::string& text) { text = wkit::IUpperCase(text); }

PlatformKind platform_kind() { return {}; }

bool start_win_help(const std::string& help_file) {
  const std::string stem = platform::split_path(help_file).folder + platform::file_stem(help_file);
  // The order decides: an .html page wins over a .pdf of the same stem.
  for (const char* ext : {".html", ".htm", ".pdf"})
    if (platform::file_exists(stem + ext)) return wkit::WHelpFile(stem + ext);
  wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Information, 1,
                    "No help page for " + help_file + ": neither " + stem + ".html nor " + stem +
                        ".pdf exists.",
                    "Help");
  return false;
}

}  // namespace rwkit
