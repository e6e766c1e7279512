// Help files in outside viewers, and the clipboard.
#include <QClipboard>
#include <QGuiApplication>

#include <unistd.h>

#include <cctype>

#include "platform/os.h"
#include "kits/wkit/kit_state.h"

namespace wkit {

using namespace detail;

namespace {

// Shows help files and documents by starting outside programs, and moves text to and from the
// clipboard. A request first passes a check of the file, then its extension picks the tool, and
// opener_argv builds the argument vector that is started. The two viewer commands and the help
// folder are kept here for the life of the process; a blank command means the system's own opener.
// Failures are noted in the kit's error state, and the help calls also show a box.
std::string browser_command;
std::string pdf_viewer_command;
std::string help_pages;

// The extension keeps its dot, so callers compare with ".pdf". The cast to unsigned char is needed
// because tolower is undefined for negative values, which bytes above 127 can be.
std::string lower_extension(const std::string& file) {
  std::string e = platform::file_extension(file);
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

// Whether a program is on the search path.
bool on_path(const std::string& program) {
  const auto path = platform::get_env("PATH");
  if (!path) return false;
  std::size_t a = 0;
  // The test is <= so that an empty last entry is still looked at: for "/bin:" the second round
  // starts at 5, the size, and finds an empty name.
  while (a <= path->size()) {
    const auto b = path->find(':', a);
    std::string dir = path->substr(a, b == std::string::npos ? std::string::npos : b - a);
    // By the rule of the search path, an empty entry stands for the current directory.
    if (dir.empty()) dir = ".";
    if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (b == std::string::npos) break;
    a = b + 1;
  }
  return false;
}

void help_box(const std::string& text) {
  // Without a started kit or a running script no box is shown, and the caller's error state alone
  // carries the failure.
  if (state().started || state().script_on)
    WMessageBox(BoxButtons::Ok, BoxIcon::Exclamation, 1, text, "Help");
}

// The tool's argument vector (the system's opener when blank) with the files.
bool opener_argv(const std::string& tool, const std::vector<std::string>& files, std::vector<std::string>& argv,
                 std::string& why) {
  argv.clear();
  // A string of blanks and tabs counts as no tool, just as an empty one does.
  if (tool.find_first_not_of(" \t") == std::string::npos) {
#if defined(__APPLE__)
    argv = {"open"};
#else
    argv = {"xdg-open"};
#endif
  } else if (!split_command_line(tool, argv, why)) {
    return false;
  }
  // The files are added after the command line was split, so a file name with blanks stays one
  // argument.
  argv.insert(argv.end(), files.begin(), files.end());
  return true;
}

// Starts the tool on the file; a box when it cannot, or when it gives up at
// once (an opener that finds no browser only says so on its error stream).
bool open_with(const std::string& tool, const std::string& file) {
  std::vector<std::string> argv;
  std::string why;
  if (!opener_argv(tool, {file}, argv, why)) {
    set_service_error(ServiceError::CommandNotStarted, "WHelpFile: " + why);
    help_box("The help file " + file + " cannot be shown: " + why);
    return false;
  }
  const platform::RunResult r = platform::start_program(argv, std::string(), 1000);
  // Two failures are told apart: the program did not run properly (r.error says why), or it ran
  // and ended with a status other than 0.
  if (!r.ok || r.exit_status != 0) {
    const std::string reason = !r.ok ? r.error
                                     : argv[0] + " ended with status " + std::to_string(r.exit_status) +
                                           " (no web browser found?)";
    set_service_error(ServiceError::CommandNotStarted, "WHelpFile: " + reason);
    help_box("The help page " + file + " cannot be shown: " + reason);
    return false;
  }
  return true;
}

}  // namespace

// Unlike open_with, this shows no box: a bad command line is left in the service error, and the
// result is that of IOsCommand.
bool open_document(const std::string& tool, const std::vector<std::string>& files, CommandOption options) {
  std::vector<std::string> argv;
  std::string why;
  if (!opener_argv(tool, files, argv, why)) {
    set_service_error(ServiceError::CommandNotStarted, "open_document: " + why);
    return false;
  }
  return IOsCommand(argv, options);
}

void help_browser(const std::string& command) { browser_command = command; }
void help_pdf_viewer(const std::string& command) { pdf_viewer_command = command; }
std::string help_browser() { return browser_command; }
std::string help_pdf_viewer() { return pdf_viewer_command; }
void help_folder(const std::string& dir) { help_pages = dir; }
std::string help_folder() { return help_pages; }

// Returns true once a viewer was started without a failure being reported. A missing file is
// caught first, so that no viewer is started on it.
bool WHelpFile(const std::string& file, int /*topic*/) {
  if (!platform::file_exists(file)) {
    set_error("WHelpFile: no help file " + file);
    help_box("The help file " + file + " does not exist.");
    return false;
  }
  const std::string ext = lower_extension(file);
  if (ext == ".pdf") return open_with(pdf_viewer_command, file);
  if (ext == ".chm") {
    // The search path is asked beforehand so that the user is told which viewer is needed, rather
    // than that a program failed to start.
    if (on_path("xchm")) return open_with("xchm", file);
    set_error("WHelpFile: no viewer of .chm files for " + file);
    help_box("The help file " + file + " needs a viewer of .chm files (xchm), which is not installed.");
    return false;
  }
  // .htm, .html, .txt and anything else: the browser.
  return open_with(browser_command, file);
}

bool clipboard_put_text(const std::string& text) {
  // The clipboard belongs to the Qt application, which is there for certain only once the kit has
  // started.
  if (!state().started) {
    set_error("clipboard_put_text: the kit is not started");
    return false;
  }
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  return true;
}

std::string clipboard_text() {
  // An empty result can mean a kit not started or a clipboard without text; no error is set to
  // tell them apart.
  if (!state().started) return {};
  return QGuiApplication::clipboard()->text().toStdString();
}

}  // namespace wkit
