// The kit's operating-system calls, passed on to platform/os, and its text
// conversions through fortran_io.
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "kits/wkit/kit_state.h"

namespace wkit {

using namespace detail;

namespace {

// Carries file, folder, program, argument, clock and number-conversion requests to the system or
// to helper libraries, and reports failure through return values. Some failures only leave a
// message, through done; others, through failed or set_service_error, also store a code in this
// variable. The code stays until take_service_error collects it, and a later success does not
// reset it, so it is best read right after the call that failed. Command text is split into words
// and handed to IOsCommand, and the two folder listing calls share one matching routine.
ServiceError last_service_error = ServiceError::None;

// Passes the result through and stores no service code.
bool done(bool ok, const std::string& what, const std::string& why) {
  if (!ok) set_error(what + ": " + why);
  return ok;
}

bool failed(ServiceError code, const std::string& text) {
  last_service_error = code;
  set_error(text);
  return false;
}

}  // namespace

void detail::set_service_error(ServiceError code, const std::string& text) {
  last_service_error = code;
  set_error(text);
}

// Reading clears the code, so a second call gives None until another failure is recorded.
ServiceError take_service_error() {
  const ServiceError e = last_service_error;
  last_service_error = ServiceError::None;
  return e;
}

bool IOsVariable(const std::string& name, std::string& value) {
  const auto v = platform::get_env(name);
  // The text is empty when nothing was found, so the return value and not the text tells whether
  // the variable exists.
  value = v.value_or("");
  return v.has_value();
}

std::string IOsDirName() { return platform::current_directory(); }

bool IOsDirChange(const std::string& dir) {
  std::string why;
  return done(platform::change_directory(dir, &why), "IOsDirChange", why);
}

bool IOsCopyFile(const std::string& from, const std::string& to) {
  std::string why;
  return done(platform::copy_file(from, to, &why), "IOsCopyFile", why);
}

bool IOsDeleteFile(const std::string& path) {
  std::string why;
  return done(platform::delete_file(path, &why), "IOsDeleteFile", why);
}

bool IOsCommand(const std::vector<std::string>& argv, CommandOption options, int* exit_status,
                const std::string& output_file) {
  if (argv.empty() || argv[0].empty())
    return failed(ServiceError::CommandNotStarted, "IOsCommand: no program named");
  std::vector<std::string> run;
  // The terminal becomes the program that is started, and the caller's words follow as its
  // arguments: vi notes turns into x-terminal-emulator -e vi notes.
  if (has_option(options, CommandOption::Console)) run = {"x-terminal-emulator", "-e"};
  run.insert(run.end(), argv.begin(), argv.end());
  const bool wait = has_option(options, CommandOption::Wait);
  // The output file is used only when waiting; a program left running on its own is started
  // without it.
  const platform::RunResult r = wait ? platform::run_program(run, output_file) : platform::start_program(run);
  // Stored before the checks below, so the caller gets the status of a failed run too.
  if (exit_status) *exit_status = r.exit_status;
  // A program that was started and ended abnormally still ran.
  if (!r.ok && r.exit_status < 0)
    return failed(ServiceError::CommandNotStarted, "IOsCommand " + argv[0] + ": " + r.error);
  // A program that ran but did not end well leaves a message here and no service code.
  return done(r.ok, "IOsCommand " + argv[0], r.error);
}

// Splits at blanks, tabs and line ends outside double quotes. There is no escape character, so a
// quote cannot be part of a word.
bool split_command_line(const std::string& text, std::vector<std::string>& argv, std::string& why) {
  argv.clear();
  std::string word;
  // in_word is kept apart from the word's length so that a pair of quotes with nothing between
  // them still gives an empty argument.
  bool in_word = false, quoted = false;
  for (const char c : text) {
    if (c == '"') {
      // Quotes may open and close inside a word: a"b c"d is the single word ab cd.
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
      if (in_word) argv.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  // The list is emptied on failure, so no half-read command is left for the caller to run.
  if (quoted) {
    why = "unclosed double quote in the command \"" + text + "\"";
    argv.clear();
    return false;
  }
  if (in_word) argv.push_back(word);
  if (argv.empty() || argv[0].empty()) {
    why = "no program named in the command \"" + text + "\"";
    argv.clear();
    return false;
  }
  return true;
}

bool run_command_text(const CommandText& command, CommandOption options, int* exit_status) {
  std::vector<std::string> argv;
  std::string why;
  if (!split_command_line(command.text, argv, why)) {
    // Nothing was started, and IOsCommand too takes a negative status as that sign.
    if (exit_status) *exit_status = -1;
    return failed(ServiceError::CommandNotStarted, "IOsCommand: " + why);
  }
  return IOsCommand(argv, options, exit_status);
}

// ---- Folders and files

namespace {

// The folder to list and the name pattern, from a folder and a pattern that
// may hold a folder part of its own.
void split_pattern(const std::string& dir, const std::string& pattern, std::string& folder,
                   std::string& prefix, std::string& name) {
  prefix = platform::folder_part(pattern);
  name = platform::file_name_part(pattern);
  // Trailing blanks are cut, and a name of nothing but blanks stands for the current directory.
  std::string d = dir;
  while (!d.empty() && d.back() == ' ') d.pop_back();
  if (d.empty()) d = ".";
  // When the pattern's own folder is absolute, the path operator drops d and uses that folder
  // alone.
  folder = prefix.empty() ? d : (std::filesystem::path(d) / prefix).string();
}

std::vector<std::string> list_matching(const std::string& dir, const std::string& pattern) {
  std::string folder, prefix, name;
  split_pattern(dir, pattern, folder, prefix, name);
  std::vector<std::string> out;
  std::error_code ec;
  // A folder that cannot be opened sets ec, so the loop does not run and the result is empty, with
  // no message recorded.
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    // A separate error code lets one unreadable entry be skipped without ending the listing.
    std::error_code fe;
    if (!it->is_regular_file(fe)) continue;
    const std::string n = it->path().filename().string();
    // With no flags set, a star also matches a leading dot, so hidden files are listed. The
    // pattern's folder part is put back in front, which keeps the names relative to dir.
    if (::fnmatch(name.c_str(), n.c_str(), 0) == 0) out.push_back(prefix + n);
  }
  // The system returns entries in no fixed order; sorting makes the list, and what a limit cuts
  // from it, repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// Reads the folder anew, so a later IOsDirInfo can differ if files come or go in between.
int IOsDirCount(const std::string& dir, const std::string& pattern) {
  return static_cast<int>(list_matching(dir, pattern).size());
}

std::vector<std::string> IOsDirInfo(const std::string& dir, const std::string& pattern, int max_names) {
  std::vector<std::string> names = list_matching(dir, pattern);
  // A negative limit means no limit and 0 gives an empty list. The sign is tested first, because a
  // negative number cast to size_t would be huge.
  if (max_names >= 0 && names.size() > static_cast<std::size_t>(max_names)) names.resize(max_names);
  return names;
}

bool IOsDirMake(const std::string& dir) {
  std::string why;
  if (platform::make_directory(dir, &why)) return true;
  return failed(ServiceError::NoFile, "IOsDirMake: " + why);
}

bool IOsDirExists(const std::string& dir) { return platform::directory_exists(dir); }

FileInfo IOsFileInfo(const std::string& path) {
  FileInfo info;
  struct stat st {};
  // A missing path and one that is not a regular file, such as a folder, both return the untouched
  // defaults. Symbolic links are followed.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return info;
  info.size = static_cast<long long>(st.st_size);
  std::tm t{};
  const std::time_t when = st.st_mtime;
  if (::localtime_r(&when, &t)) {
    // The C library counts years from 1900 and months from 0, hence the two additions.
    info.year = t.tm_year + 1900;
    info.month = t.tm_mon + 1;
    info.day = t.tm_mday;
    info.hour = t.tm_hour;
    info.minute = t.tm_min;
    info.second = t.tm_sec;
  }
  return info;
}

// ---- The system

SystemKind os_kind() { return SystemKind::Unix; }

SystemFlavour os_flavour() {
#if defined(__APPLE__)
  return SystemFlavour::MacOs;
#else
  return SystemFlavour::Linux;
#endif
}

char os_separator() { return '/'; }

namespace {
std::vector<std::string> process_arguments() {
  std::vector<std::string> args;
  // The system keeps the arguments here, each ended by a zero byte, so they can be had without
  // main passing them on. Without this file the list is empty.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string a;
  while (std::getline(in, a, '\0')) args.push_back(a);
  return args;
}
}  // namespace

int command_argument_count() {
  const auto a = process_arguments();
  // The first entry is the program's name and does not count; an empty list gives 0 and not -1.
  return a.empty() ? 0 : static_cast<int>(a.size()) - 1;
}

// Index 0 is the program's name, and an index out of range gives an empty string.
std::string command_argument(int index) {
  const auto a = process_arguments();
  return index >= 0 && index < static_cast<int>(a.size()) ? a[index] : std::string();
}

Date IOsDate() {
  const platform::DateTime t = platform::local_date_time();
  return {t.year, t.month, t.day};
}

Time IOsTime() {
  const platform::DateTime t = platform::local_date_time();
  return {t.hour, t.minute, t.second};
}

// ---- Text conversions

namespace {

bool blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

bool put_formatted(const char* what, const fortran_io::Value& v, std::string& text, const std::string& format) {
  // A blank format asks for list-directed output, whose padding is stripped.
  if (blank(format)) {
    text = text::strip(fortran_io::write_list({v}), " \t");
    return true;
  }
  const fortran_io::Format f = fortran_io::Format::parse(format);
  if (!f.ok()) return failed(ServiceError::BadFormat, std::string(what) + ": bad format \"" + format + "\": " + f.error());
  const auto records = f.write({v});
  // A format can produce several records; only the first is returned.
  text = records.empty() ? std::string() : records.front();
  return true;
}

// One word as a number, as list-directed input reads it.
bool word_to_real(const std::string& word, double& value) {
  // These characters have meanings of their own in list-directed input: a comma separates, a slash
  // ends the input, and 2*5 is the value 5 given twice. A word holding one is therefore not taken
  // as a number.
  if (word.empty() || word.find_first_of(",/*") != std::string::npos) return false;
  double v = 0;
  const auto r = fortran_io::read_list(word, {&v});
  if (r.status != 0 || r.count != 1) return false;
  value = v;
  return true;
}

}  // namespace

bool IRealToString(double value, std::string& text, const std::string& format) {
  return put_formatted("IRealToString", value, text, format);
}

bool IntegerToString(long long value, std::string& text, const std::string& format) {
  return put_formatted("IntegerToString", value, text, format);
}

bool IStringToReal(const std::string& text, double& value) {
  value = 0;
  const std::string w = text::strip(text, " \t");
  // Blanks inside the text, as in 1 2, are refused, so a second number is not silently ignored.
  if (w.find_first_of(" \t") == std::string::npos && word_to_real(w, value)) return true;
  value = 0;
  return failed(ServiceError::NotANumber, "IStringToReal: \"" + text + "\" is not a number");
}

bool IStringToInteger(const std::string& text, long long& value) {
  value = 0;
  const std::string w = text::strip(text, " \t");
  long long v = 0;
  if (!w.empty() && w.find_first_of(" \t,/*") == std::string::npos) {
    const auto r = fortran_io::read_list(w, {&v});
    if (r.status == 0 && r.count == 1) {
      value = v;
      return true;
    }
  }
  return failed(ServiceError::NotANumber, "IStringToInteger: \"" + text + "\" is not a whole number");
}

namespace {
// The next word of the text: its start and its end, after blanks and (when
// `commas`) commas.
bool next_word(const std::string& text, bool commas, std::size_t& start, std::size_t& end) {
  // A run of separators counts as one, so an empty field between two commas is passed over and not
  // reported.
  const char* skip = commas ? " \t," : " \t";
  start = text.find_first_not_of(skip);
  if (start == std::string::npos) return false;
  end = text.find_first_of(skip, start);
  if (end == std::string::npos) end = text.size();
  return true;
}
}  // namespace

bool INextReal(std::string& text, double& value) {
  value = 0;
  std::size_t a = 0, b = 0;
  if (!next_word(text, true, a, b))
    return failed(ServiceError::NotANumber, "INextReal: no number left in the text");
  if (!word_to_real(text.substr(a, b - a), value)) {
    value = 0;
    return failed(ServiceError::NotANumber, "INextReal: \"" + text.substr(a, b - a) + "\" is not a number");
  }
  // Removes the word and one separator after it: from 1.5, 2 the blank and the 2 remain, and the
  // next call skips the blank. On failure the text is left as it was.
  text.erase(0, b < text.size() ? b + 1 : b);
  return true;
}

// Running out of words is an ordinary end here, so no error is recorded. Commas do not separate:
// a,b c gives a,b first.
bool INextString(std::string& text, std::string& word) {
  word.clear();
  std::size_t a = 0, b = 0;
  if (!next_word(text, false, a, b)) return false;
  word = text.substr(a, b - a);
  text.erase(0, b < text.size() ? b + 1 : b);
  return true;
}

std::string IUpperCase(const std::string& text) { return TELK_String_Utilities::U_Case(text); }
std::string ILowerCase(const std::string& text) { return TELK_String_Utilities::L_Case(text); }

}  // namespace wkit
