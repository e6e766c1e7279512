/*
 * Loads and saves a two-line text record and derives its path from an environment variable,
 * stripping each field both when writing and when reading.
 */
#include "main/model/directory_file.h"

#include <fstream>

#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace Job_Directory_File {

namespace {
std::string clean(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return text::strip(line);
}
}  // namespace

bool Read_Directory_File(const std::string& path, Directory_Record& rec) {
  // Cleared before the file is opened, so a failed read cannot leave the values of an earlier one
  // behind.
  rec = Directory_Record{};
  std::ifstream in(path);
  std::string first, second;
  if (!in || !std::getline(in, first)) return false;
  rec.Working_Directory = clean(first);
  if (std::getline(in, second)) rec.Last_Job = clean(second);
  return true;
}

bool Write_Directory_File(const std::string& path, const Directory_Record& rec, std::string* error) {
  return platform::replace_file(path, text::strip(rec.Working_Directory) + "\n" + text::strip(rec.Last_Job) + "\n",
                                error);
}

std::string Directory_File_Path(bool windows) {
  const char sep = windows ? '\\' : '/';
  std::string dir = text::strip(platform::get_env(windows ? "ZANDROVI" : "HOME").value_or(""));
  if (dir.empty()) return {};
  // The separator is added only when missing: a HOME of /home/u or of /home/u/ gives
  // /home/u/.zandrovi_dir both times.
  if (dir.back() != sep) dir += sep;
  return dir + (windows ? "zandrovi.dir" : ".zandrovi_dir");
}

std::string Directory_File_Path() {
#ifdef _WIN32
  return Directory_File_Path(true);
#else
  return Directory_File_Path(false);
#endif
}

}  // namespace Job_Directory_File
