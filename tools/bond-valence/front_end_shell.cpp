/*
 * Wraps the window kit's boxes, selectors, child windows and process calls in plain functions that
 * take and return strings and bools. Failures of the viewer and of started programs end in
 * Error_Message, which shows the kit's error text; that text is the kit's shared state, so it is
 * read first and then cleared. The path helpers work on the process's current directory, which
 * Enter_Folder_Of changes.
 */
#include "tools/bond-valence/front_end_shell.h"

#include "platform/os.h"
#include "platform/wkit/wkit.h"

namespace Front_End {

void Error_Message(const std::string& text) {
  wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1, text, "Error Message");
}

void Info_Message(const std::string& text) {
  wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Information, 1, text, "Information Message");
}

bool Yes_No(const std::string& text, const std::string& title) {
  // Result 1 stands for the first button, Yes; any other result gives false.
  return wkit::WMessageBox(wkit::BoxButtons::YesNo, wkit::BoxIcon::Question, 2, text, title) == 1;
}

std::string Select_File(const std::string& filter, const std::string& title, bool save) {
  std::string path;
  const auto options = save ? wkit::SelectOption::Save | wkit::SelectOption::OverwritePrompt
                            : wkit::SelectOption::MustExist;
  // The path counts only when the selector reports success, so callers test for an empty string.
  return wkit::WSelectFile(filter, options, path, title) ? path : std::string();
}

std::string Select_Directory(const std::string& title) {
  std::string dir;
  return wkit::WSelectDir(wkit::SelectOption::None, dir, title) ? dir : std::string();
}

bool View_Text_File(const std::string& file, const std::string& window_title) {
  using wkit::WindowOption;
  const int h = wkit::WindowOpenChild(WindowOption::SystemMenu | WindowOption::Resizable | WindowOption::MinButton |
                                          WindowOption::MaxButton,
                                      wkit::DefaultPosition, wkit::DefaultPosition, 760, 560, window_title);
  if (h < 0) {
    Error_Message("The file " + file + " cannot be shown: " + wkit::error_text());
    wkit::clear_error();
    return false;
  }
  wkit::WindowSelect(h);
  const bool shown = wkit::WEditFile(file, wkit::EditorOption::None, wkit::EditorFont::Fixed);
  if (!shown) {
    Error_Message("The file " + file + " cannot be shown: " + wkit::error_text());
    wkit::clear_error();
  } else {
    // Everything but a close request is dropped until the viewer goes.
    while (wkit::wait_message().kind != wkit::MessageKind::CloseRequest) {
    }
  }
  // Reached after a failed load as well as after the loop, so the child window never outlives the
  // call; window 0 is then selected again.
  wkit::WindowCloseChild(h);
  wkit::WindowSelect(0);
  return shown;
}

void View_Existing_File(const std::string& file, const std::string& window_title) {
  if (!platform::file_exists(file)) {
    Info_Message("The file " + file + " does not exist!");
    return;
  }
  View_Text_File(file, window_title);
}

std::string In_Current_Directory(const std::string& name) {
  std::string dir = platform::current_directory();
  // Adds a slash only where one is needed: "/data" gives "/data/name", "/" gives "/name", and an
  // empty directory leaves the bare name.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + name;
}

std::string Enter_Folder_Of(const std::string& full_code) {
  const std::string folder = platform::folder_part(full_code);
  // The directory change is tried last; if any test fails, the code comes back as given. From
  // /data, "run/abc" enters /data/run and returns "/data/run/abc".
  if (folder.empty() || !platform::directory_exists(folder) || !platform::change_directory(folder)) return full_code;
  return In_Current_Directory(platform::file_name_part(full_code));
}

bool Run_Console_Program(const std::string& program, const std::string& code, int notice_dialog) {
  wkit::WCursorShape(wkit::CursorShape::Wait);
  if (notice_dialog != 0 && wkit::WDialogLoad(notice_dialog)) wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless);
  // Lets the kit handle pending events, such as drawing the notice, before the waiting call below
  // blocks.
  wkit::process_events();
  int status = -1;
  const bool ran = wkit::IOsCommand({program, code}, wkit::CommandOption::Hidden | wkit::CommandOption::Wait, &status);
  // Copied before the dialog and cursor calls, which use the kit too.
  const std::string why = wkit::error_text();
  wkit::clear_error();
  if (notice_dialog != 0) wkit::WDialogUnload(notice_dialog);
  wkit::WCursorShape(wkit::CursorShape::Arrow);
  // A status still at -1 means no exit status came back; a program that ran and failed falls to
  // the next test.
  if (!ran && status < 0) {
    Error_Message("The program " + program + " cannot be started: " + why);
    return false;
  }
  if (status != 0) {
    Error_Message("The program " + program + " finished in error (exit status " + std::to_string(status) +
                  ") on " + code);
    return false;
  }
  return true;
}

bool Start_Program(const std::vector<std::string>& argv) {
  if (wkit::IOsCommand(argv, wkit::CommandOption::None)) return true;
  Error_Message("The program " + (argv.empty() ? std::string() : argv[0]) + " cannot be started: " +
                wkit::error_text());
  wkit::clear_error();
  return false;
}

void Show_Help(const std::string& suite_dir, const std::string& page) {
  if (suite_dir.find_first_not_of(' ') == std::string::npos) return;
  // The test above ensures a non-blank character, so dir cannot be empty when back() is called.
  std::string dir = suite_dir.substr(0, suite_dir.find_last_not_of(' ') + 1);
  if (dir.back() != '/') dir += '/';
  wkit::WHelpFile(dir + "Html/" + page);
  // A help page that fails to open is passed over silently.
  wkit::clear_error();
}

}  // namespace Front_End
