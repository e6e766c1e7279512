/*
 * Runs a one-window front end for a console program: a dialog edits an input file, the program is
 * run on that file by name, and the result file is shown. Main deals with the command line and an
 * optional script, while Run_Program opens the window and passes messages to Command or to the
 * Document_View until the user leaves. Load_Input_File brings a file into the document and dialog
 * and also takes the snapshot by which Run later decides whether the file must be written again.
 * Input and result files go by bare name, so the current directory is shared state that has to be
 * right before they are used.
 */
#include "kits/wkit/front_end_shell.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include <unistd.h>

#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "kits/wkit/wkit.h"

namespace Front_End {
namespace {
// The three box functions below look at this first. It is a plain flag and not a count, so quiet
// stretches must not nest: the inner one would end the silence of the outer.
bool quiet_boxes = false;  // a probe write of the document is under way
}  // namespace

void Error_Message(const std::string& text) {
  if (quiet_boxes) return;
  wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1, text, "Error Message");
}

void Info_Message(const std::string& text) {
  if (quiet_boxes) return;
  wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Information, 1, text, "Information Message");
}

// Only an answer of 1 counts as yes. During a quiet stretch no box opens and the answer is no.
bool Yes_No(const std::string& text, const std::string& title) {
  if (quiet_boxes) return false;
  return wkit::WMessageBox(wkit::BoxButtons::YesNo, wkit::BoxIcon::Question, 2, text, title) == 1;
}

// An empty result means that no file was chosen, so callers test for that alone; whatever a failed
// selection left in the path is dropped.
std::string Select_File(const std::string& filter, const std::string& title, bool save) {
  std::string path;
  const auto options = save ? wkit::SelectOption::Save | wkit::SelectOption::OverwritePrompt
                            : wkit::SelectOption::MustExist;
  return wkit::WSelectFile(filter, options, path, title) ? path : std::string();
}

std::string Select_Directory(const std::string& title) {
  std::string dir;
  return wkit::WSelectDir(wkit::SelectOption::None, dir, title) ? dir : std::string();
}

// Blocks until the viewer is closed, then returns true; false comes back at once when the window
// or the file could not be opened.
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
  // Both outcomes pass here, so the child window also goes when the file could not be shown.
  // Window 0 is selected again because later calls act on the main window.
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

namespace {

// Texts chooses how a missing result is handled: either a box says so, or the viewer is opened
// with an empty file name.
void View_Result(const std::string& file, const Texts& t) {
  if (t.missing_result_box) View_Existing_File(file, t.editor_title);
  else View_Text_File(platform::file_exists(file) ? file : std::string(), t.editor_title);
}

}  // namespace

// The slash is added only where needed: "/data" and "beam" give "/data/beam", while a directory of
// "/" gives "/beam".
std::string In_Current_Directory(const std::string& name) {
  std::string dir = platform::current_directory();
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + name;
}

// Changes the current directory of the whole process as well as returning a name. With
// "/data/beam" it enters "/data" and returns the full name built from there. When there is no
// folder, or it cannot be entered, the argument comes back as it was.
std::string Enter_Folder_Of(const std::string& full_code) {
  const std::string folder = platform::folder_part(full_code);
  if (folder.empty() || !platform::directory_exists(folder) || !platform::change_directory(folder)) return full_code;
  return In_Current_Directory(platform::file_name_part(full_code));
}

namespace {

// Reads the bytes unchanged, so two results can be compared exactly. A file that cannot be opened
// gives an empty string, just as an empty file does.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream body;
  body << in.rdbuf();
  return body.str();
}

// The message lines (" => ...") that a console program wrote last, at most
// six; its last lines when it wrote none.
std::string last_messages(const std::string& output) {
  std::vector<std::string> all, marked;
  std::istringstream in(output);
  for (std::string l; std::getline(in, l);) {
    l = text::rtrim(l, " \t\r");
    if (l.find_first_not_of(' ') == std::string::npos) continue;
    all.push_back(l);
    // Marked lines lose their indentation, whereas the plain lines kept as a fallback hold theirs.
    if (text::ltrim(l).rfind("=>", 0) == 0) marked.push_back(text::strip(l));
  }
  const std::vector<std::string>& from = marked.empty() ? all : marked;
  std::string s;
  // Eight lines start at index 2 and so keep the last six; six or fewer start at 0. Each line is
  // led by a line break, so the result can be appended straight to a message, and no output adds
  // nothing.
  for (std::size_t i = from.size() > 6 ? from.size() - 6 : 0; i < from.size(); ++i) s += "\n" + from[i];
  return s;
}

}  // namespace

// True only for an exit status of zero. Failures are reported here, so the caller need not show a
// box of its own.
bool Run_Console_Program(const std::string& program, const std::string& code, int notice_dialog) {
  wkit::WCursorShape(wkit::CursorShape::Wait);
  if (notice_dialog != 0 && wkit::WDialogLoad(notice_dialog)) wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless);
  wkit::process_events();
  // A negative value stands for no exit status: if the call fails and this is still negative, the
  // program is reported as not started; otherwise a nonzero status is reported as an error of the
  // program itself.
  int status = -1;
  // Its console lines are kept to say why it failed.
  const platform::Scratch_File screen((std::filesystem::temp_directory_path() / (program + ".screen")).string(), "");
  // The hook is set just for the waiting call below and cleared right after it, so the shell is
  // served while the program runs.
  platform::set_busy_hook([] { wkit::serve_while_busy(); });
  const bool ran = wkit::IOsCommand({program, code}, wkit::CommandOption::Hidden | wkit::CommandOption::Wait, &status,
                                    screen.ok() ? screen.path() : std::string());
  platform::clear_busy_hook();
  const std::string output = screen.ok() ? file_text(screen.path()) : std::string();
  // The text is copied before the error is cleared, and the notice and wait cursor are removed
  // before any box opens.
  const std::string why = wkit::error_text();
  wkit::clear_error();
  if (notice_dialog != 0) wkit::WDialogUnload(notice_dialog);
  wkit::WCursorShape(wkit::CursorShape::Arrow);
  if (!ran && status < 0) {
    Error_Message("The program " + program + " cannot be started: " + why);
    return false;
  }
  if (status != 0) {
    Error_Message("The program " + program + " finished in error (exit status " + std::to_string(status) +
                  ") on " + code + last_messages(output));
    return false;
  }
  return true;
}

// Does not wait for the program, so true means that it was started, not that it succeeded.
bool Start_Program(const std::vector<std::string>& argv) {
  if (wkit::IOsCommand(argv, wkit::CommandOption::None)) return true;
  Error_Message("The program " + (argv.empty() ? std::string() : argv[0]) + " cannot be started: " +
                wkit::error_text());
  wkit::clear_error();
  return false;
}

void Show_Help(const std::string& suite_dir, const std::string& page) {
  if (suite_dir.find_first_not_of(' ') == std::string::npos) {
    Error_Message("The help page " + page + " cannot be shown: ZANDROVI (the folder of the suite, with Html/" + page +
                  ") is not set");
    return;
  }
  // The blank test above guarantees one character that is not a space, so the trimmed text is
  // never empty and back() is valid. "/opt/suite  " becomes "/opt/suite/" after the next line.
  std::string dir = suite_dir.substr(0, suite_dir.find_last_not_of(' ') + 1);
  if (dir.back() != '/') dir += '/';
  wkit::WHelpFile(dir + "Html/" + page);
  // A page that fails to open is not reported; clearing keeps its error from turning up in a later
  // message.
  wkit::clear_error();
}

namespace {

// The full code keeps the folder and the name code does not. For an extension of ".dat",
// "/data/beam.dat" gives "/data/beam" and the stem "beam". Other functions append the extension
// from Texts to these.
void Set_Codes(Document_View& doc, const std::string& path) {
  const std::string ext = platform::file_extension(path);
  doc.Full_Code() = path.substr(0, path.size() - ext.size());
  doc.Name_Code() = platform::file_stem(path);
}

// Uses the bare name, so the file lands in the current directory; the box spells out the full path
// for the user.
void Write_Input_File(Document_View& doc, const Texts& t) {
  std::string why;
  const std::string file = doc.Name_Code() + t.extension;
  if (!doc.Write_File(file, why))
    Error_Message("The file " + In_Current_Directory(file) + " cannot be written: " + why);
}

// An input file that is empty, no text or not of the program's format gets
// a box naming it; false then.
bool Usable_Input(Document_View& doc, const std::string& path) {
  std::string fault = platform::text_file_fault(path);
  // The format is examined only once the file has passed as text.
  if (fault.empty()) fault = doc.Format_Fault(path);
  if (fault.empty()) return true;
  Error_Message("The file " + path + " " + fault);
  return false;
}

void Open_File(Document_View& doc, const Texts& t) {
  const std::string path = Select_File(t.filter, t.selector_title, false);
  if (path.empty()) return;  // a cancelled selector changes nothing
  if (!Usable_Input(doc, path)) return;  // nor does a file that holds no input
  // The old document is given up only after the new file has been accepted. The codes follow the
  // clearing because Load_Input_File finds the file through them.
  doc.Clear();
  Set_Codes(doc, path);
  Load_Input_File(doc, t);
}

// Cancelled: nothing written.  Confirmed: the fields show the new file.
void Save_As(Document_View& doc, const Texts& t) {
  const std::string path = Select_File(t.filter, t.selector_title, true);
  if (path.empty()) return;
  // The codes come first, since Write_Input_File builds the file name from them.
  Set_Codes(doc, path);
  Write_Input_File(doc, t);
  wkit::WDialogSelect(Input_Dialog);
  wkit::WDialogPutString(1002, doc.Name_Code());
  wkit::WDialogPutString(1022, platform::current_directory());
}

// Whether Run may write the dialog over the input file: yes when there is
// none or it holds the same text, else as the user answers.
// What the document writes, as text (empty when it cannot be written).
std::string written_text(Document_View& doc, const Texts& t) {
  // The process id in the name keeps two running front ends from using the same probe file.
  const std::string probe =
      (std::filesystem::temp_directory_path() / ("front-end-" + std::to_string(::getpid()) + t.extension)).string();
  std::string why;
  const std::string text = doc.Write_File(probe, why) ? file_text(probe) : std::string();
  std::error_code ec;
  // The error code form does not throw when the probe was never written. The text has already been
  // read by now.
  std::filesystem::remove(probe, ec);
  return text;
}

// A probe write shows no box: its failure only means "changed".
std::string quietly_written_text(Document_View& doc, const Texts& t) {
  // The destructor lifts the silence on every way out, an exception included, and only after the
  // return value has been built.
  struct Quiet {
    Quiet() { quiet_boxes = true; }
    ~Quiet() { quiet_boxes = false; }
  } quiet;
  return written_text(doc, t);
}

// The input file as loaded and the document it gave: Run writes the file
// only when the dialog or the file changed since.
struct Loaded_Input {
  std::string path, file, document;
};
// One snapshot for the whole process, filled by Load_Input_File and empty until a first load
// succeeds.
Loaded_Input& loaded() {
  static Loaded_Input l;
  return l;
}

// Compares the document's output now with its output at load time, not with the file itself. A
// file laid out differently from what the document writes therefore still counts as unchanged and
// is left alone.
bool Input_Unchanged(Document_View& doc, const Texts& t) {
  const std::string file = doc.Name_Code() + t.extension;
  const Loaded_Input& l = loaded();
  // An empty document text means that nothing was loaded or the probe write failed, and is treated
  // as changed.
  if (!platform::file_exists(file) || l.document.empty()) return false;
  std::error_code ec;
  // On an error equivalent returns false, so a loaded file that has since gone counts as changed.
  if (!std::filesystem::equivalent(l.path, file, ec) || file_text(file) != l.file) return false;
  return quietly_written_text(doc, t) == l.document;
}

bool Replacing_Confirmed(Document_View& doc, const Texts& t) {
  const std::string file = doc.Name_Code() + t.extension;
  if (!platform::file_exists(file)) return true;
  // Equal text makes the question pointless, so it is skipped.
  if (written_text(doc, t) == file_text(file)) return true;
  return Yes_No("Run writes the input of the dialog into " + In_Current_Directory(file) +
                    ", which holds something else. Replace the file?",
                t.selector_title);
}

// When a file was last written; nothing for a missing one.
std::optional<std::filesystem::file_time_type> written_at(const std::string& file) {
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(file, ec);
  if (ec) return std::nullopt;
  return t;
}

void Run(Document_View& doc, const Texts& t) {
  if (!doc.Read_Dialog()) return;  // the dialog stays as the user left it
  if (!Input_Unchanged(doc, t)) {
    if (t.ask_before_replacing && !Replacing_Confirmed(doc, t)) return;
    Write_Input_File(doc, t);
  }
  const std::string result = doc.Name_Code() + t.result_extension;
  // Must be taken before the program starts. If a failed run leaves the time as it was, the result
  // is old and stays hidden; if the file is new, an empty value before differs from a time after,
  // and it is shown.
  const auto before = written_at(result);
  // A failed run that left the result of an earlier one is not shown as its own.
  const bool ok = Run_Console_Program(t.program, doc.Name_Code(), t.notice_dialog);
  const auto after = written_at(result);
  if (ok || (after && after != before)) View_Result(result, t);
  if (t.reload_after_run) {
    // Load_Input_File goes by the full code, so that is rebuilt from the name and directory the
    // run has just used.
    doc.Full_Code() = In_Current_Directory(doc.Name_Code());
    Load_Input_File(doc, t);
  }
}

void Select_Working_Directory(const Texts& t) {
  wkit::WDialogSelect(Input_Dialog);
  if (t.blank_directory_first) wkit::WDialogPutString(1022, "");
  // The chosen folder is entered only when the dialog is next read.
  const std::string here = platform::current_directory();
  const std::string dir = Select_Directory("Select Working Directory");
  // Undoes any change of directory made during the selection.
  platform::change_directory(here);
  wkit::WDialogSelect(Input_Dialog);
  // After a cancelled selection the field stays blank if it was blanked first; otherwise it keeps
  // its former text.
  if (t.blank_directory_first || !dir.empty()) wkit::WDialogPutString(1022, dir);
}

// One menu command; false for Exit.
bool Command(Document_View& doc, const Texts& t, const std::string& suite_dir, int id) {
  switch (id) {
    case 40005:
      doc.Clear();
      doc.Fill_Dialog();
      return true;
    case 40006: Open_File(doc, t); return true;
    case 40008:
      // Nothing is written when the dialog cannot be read; the same holds for saving under another
      // name.
      if (doc.Read_Dialog()) Write_Input_File(doc, t);
      return true;
    case 40009:
      if (doc.Read_Dialog()) Save_As(doc, t);
      return true;
    case 40002: Run(doc, t); return true;
    case 40003: Show_Help(suite_dir, t.menu_help_page.empty() ? t.help_page : t.menu_help_page); return true;
    case 40004:
    case 40011: return false;
    default: break;
  }
  // Ids not handled above are first taken as requests for a result file; only when the document
  // names none does it get the command itself.
  const std::string file = doc.Result_File(id);
  if (!file.empty()) View_Result(file, t);
  else doc.Command(id);
  return true;
}

}  // namespace

// Serves the start, the Open command and the reload after a run, hence its own checks. A blank
// code is no error and returns silently, and each early return leaves the document and the
// snapshot as they were.
void Load_Input_File(Document_View& doc, const Texts& t) {
  if (text::strip(doc.Full_Code()).empty()) return;
  const std::string path = doc.Full_Code() + t.extension;
  if (!platform::file_exists(path)) {
    Error_Message(t.missing_file);
    return;
  }
  if (!Usable_Input(doc, path)) return;
  doc.Read_File(path);
  doc.Fill_Dialog();
  // Taken after Read_File, because the third part is what the document writes in its new state.
  loaded() = {path, file_text(path), quietly_written_text(doc, t)};
}

// Returns 1 when the window cannot be opened and 0 after a normal end.
int Run_Program(Document_View& doc, const Texts& t, const std::vector<std::string>& args) {
  const std::string suite_dir = platform::get_env("ZANDROVI").value_or("");
  if (!args.empty() && !text::strip(args[0]).empty()) Set_Codes(doc, args[0]);
  using wkit::WindowOption;
  if (!wkit::WindowOpen(WindowOption::SystemMenu | WindowOption::MinButton | WindowOption::Resizable, 15, 15, 30001,
                        t.window_title, Input_Dialog))
    return 1;
  if (!t.status_parts.empty()) wkit::status_bar_parts(0, t.status_parts);
  // As small as the dialog's fields allow: the grids take their rows.
  wkit::window_resize(0, t.width, 1);
  wkit::WDialogSelect(Input_Dialog);
  doc.Window_Opened();
  // The document's folder is the current directory.
  if (!doc.Full_Code().empty()) doc.Full_Code() = Enter_Folder_Of(doc.Full_Code());
  // The folder has been entered by now, so later reads and writes by bare name happen beside the
  // input file.
  Load_Input_File(doc, t);
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::Command && !Command(doc, t, suite_dir, m.value1)) break;
    // Only a close request for the main window, number 0, ends the loop.
    if (m.kind == wkit::MessageKind::CloseRequest && m.window == 0) break;
    if (m.kind == wkit::MessageKind::PushButton && m.value2 == Input_Dialog) {
      // Button 9 is help. Other buttons go to the document first, and one it does not take opens
      // the directory selector.
      if (m.value1 == 9) Show_Help(suite_dir, t.help_page);
      else if (!doc.Push_Button(m.value1)) Select_Working_Directory(t);
    }
    if (m.kind == wkit::MessageKind::FieldChanged && m.value2 == Input_Dialog) doc.Field_Changed(m.value1);
    // A handler may have left something else selected, so the input dialog is selected again
    // before the next message.
    wkit::WDialogSelect(Input_Dialog);
  }
  wkit::WindowClose();
  return 0;
}

// Exit status 1 stands for an unknown option and 2 for a script that cannot be read, parsed or
// carried through; otherwise the status of run is passed on.
int Main(int argc, char** argv, const std::string& script_variable, const std::string& name,
         const std::function<int(const std::vector<std::string>&)>& run) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const std::string bad = platform::unknown_option(args); !bad.empty()) {
    std::cout << platform::unknown_option_line(name, bad) << "\nUsage: " << name << " [file]\n";
    return 1;
  }
  if (const auto script = platform::get_env(script_variable)) {
    std::ifstream in(*script);
    std::stringstream body;
    body << in.rdbuf();
    wkit::Script steps;
    std::string why;
    if (!in || !wkit::parse_script(body.str(), steps, why)) {
      std::cerr << name << ": " << (in ? why : "cannot read the script " + *script) << "\n";
      return 2;
    }
    // The steps must be in place before run is called, since that is where they are used.
    wkit::set_script(steps);
  }
  const int status = run(args);
  // A failed script outranks the status that run returned.
  if (wkit::script_failed()) {
    std::cerr << name << ": " << wkit::script_failure() << "\n";
    return 2;
  }
  return status;
}

// Members not set here keep the defaults of wkit::DialogField.
wkit::DialogField Field(int id, wkit::FieldKind kind, const std::string& caption, int group, int width,
                        bool same_row) {
  wkit::DialogField f;
  f.id = id;
  f.kind = kind;
  f.caption = caption;
  f.group = group;
  f.width = width;
  f.same_row = same_row;
  return f;
}

wkit::MenuItem Menu_Item(int id, const std::string& text, const std::string& prompt) {
  wkit::MenuItem m;
  m.id = id;
  m.text = text;
  m.prompt = prompt;
  return m;
}

}  // namespace Front_End
