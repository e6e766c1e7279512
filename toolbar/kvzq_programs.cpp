// Program starts: the argument vectors of the toolbar, the editor, browser,
// documents and scripts; the starters on the current code's result files;
// the run of the main program and the programs that follow it.
#include <unistd.h>

#include <iostream>

#include "kits/wkit/wkit.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/model/job_start.h"
#include "platform/os.h"
#include "toolbar/kvzq_state.h"

namespace Kvzq {
namespace {

using text::strip;

// Existence alone is not enough, since a file without execute permission would be found here and
// then fail at the start.
bool executable(const std::string& path) { return platform::file_exists(path) && ::access(path.c_str(), X_OK) == 0; }

bool holds_separator(const std::string& s) { return s.find('/') != std::string::npos; }

// Where the program is: its own path, the suite directory or the PATH
// (console programs are looked for in the suite directory first); blank
// when it is nowhere.
std::string find_program(const Toolbar_State& T, const std::string& program, bool console) {
  // A name with a slash is a path: it is taken as it stands or refused, and no other place is
  // searched. A relative one counts from the current directory.
  if (holds_separator(program)) return executable(program) ? program : std::string();
  const std::string in_suite = T.Suite_Directory.empty() ? std::string() : T.Suite_Directory + program;
  // When a program lies both in the suite directory and on the PATH, the suite copy wins for a
  // console program and the PATH copy for any other.
  if (console && !in_suite.empty() && executable(in_suite)) return in_suite;
  // The bare name is returned, not its full path, so finding the file on the PATH is left to the
  // start.
  if (platform::program_on_path(program)) return program;
  if (!in_suite.empty() && executable(in_suite)) return in_suite;
  return {};
}

// The role goes directly behind the program's name, so a text given here brings its own leading
// blank.
void not_installed(const Toolbar_State& T, const std::string& program, const std::string& role) {
  Error_Message("The program " + program + role + " is not installed: it is neither " +
                (T.Suite_Directory.empty() ? std::string("in the suite directory (ZANDROVI is not set)")
                                           : "in the suite directory " + T.Suite_Directory) +
                " nor on the PATH.");
}

// This text is for display only: a word with a blank is put in quotes, as in vi "my file", but
// quotes inside a word are not escaped. Starts use the argument vector itself.
std::string joined(const std::vector<std::string>& argv) {
  std::string s;
  for (const std::string& a : argv) s += (s.empty() ? "" : " ") + (a.find(' ') == std::string::npos ? a : '"' + a + '"');
  return s;
}

// Starts an argument vector whose program is found; a box when it cannot.
bool start(Toolbar_State& T, std::vector<std::string> argv, int flags) {
  // Recorded before the attempt, so the list also holds vectors whose start fails.
  T.Started.push_back(argv);
  wkit::CommandOption options = (flags & Wait) ? wkit::CommandOption::Wait : wkit::CommandOption::None;
  int status = 0;
  // While the toolbar waits its window is repainted; commands are refused.
  const bool serve = (flags & Wait) && wkit::initialised();
  if (serve) platform::set_busy_hook([] { wkit::serve_while_busy(); });
  // The exit status is received but not looked at: true means that the program was started, not
  // that it did its work.
  const bool started = wkit::IOsCommand(argv, options, &status);
  // The hook is taken away before the error box below can open, so it covers nothing but the wait.
  if (serve) platform::clear_busy_hook();
  if (started) {
    wkit::clear_error();
    return true;
  }
  // The text must be fetched before clear_error, which drops it.
  Error_Message("The program " + argv[0] + " cannot be started: " + wkit::error_text());
  wkit::clear_error();
  return false;
}

// The first <code><ext> that exists in the current directory; blank when none.
std::string first_existing(const std::string& code, const std::vector<std::string>& exts) {
  // The list order is the priority, and an entry is a plain suffix, not just an extension: abc
  // with {".prf", "_1.prf"} tries abc.prf, then abc_1.prf.
  for (const std::string& e : exts)
    if (platform::file_exists(code + e)) return code + e;
  return {};
}

std::string code_of(const Toolbar_State& T) { return strip(T.Current_Code); }

// The part of the code before its first "_new" (the code when it has none).
std::string base_of(const std::string& code) {
  // The cut drops whatever follows as well, so abc_new2 gives abc.
  const auto n = code.find("_new");
  return n == std::string::npos ? code : code.substr(0, n);
}

void start_on(Toolbar_State& T, const std::string& program, const std::string& file) {
  // Without a file the argument list is empty, so the program opens with nothing loaded.
  Run_Program(T, program, 0, file.empty() ? std::vector<std::string>{} : std::vector<std::string>{file});
}

// The build is told by the first letter of the file name alone, in either case: /opt/wprog counts
// as windowed, /opt/prog as console. Renaming the main program can therefore change how
// Run_Main_Program starts it.
bool windowed_build(const std::string& program) {
  const std::string p = platform::file_name_part(strip(program));
  return !p.empty() && (p[0] == 'w' || p[0] == 'W');
}

}  // namespace

std::vector<std::string> Program_Words(const std::string& setting);

namespace {

void run_prefix_alone(Toolbar_State& T) {
  std::vector<std::string> argv = Program_Words(T.Console_Prefix);
  // With no prefix set there is nothing to run, and no box is shown.
  if (argv.empty()) return;
  const std::string found = find_program(T, argv[0], false);
  if (found.empty()) return not_installed(T, argv[0], " (the console prefix of the settings)");
  argv[0] = found;
  start(T, argv, 0);
}

}  // namespace

// Cuts a setting into the program and its options. Callers take the first word as the program, and
// an empty result means that there is nothing to start.
std::vector<std::string> Program_Words(const std::string& setting) {
  const std::string s = strip(setting);
  if (s.empty()) return {};
  std::vector<std::string> words;
  std::string why;
  // One quote anywhere makes the whole setting follow the kit's splitting rules; a text that
  // cannot be split gives no words at all.
  if (s.find('"') != std::string::npos) {
    if (!wkit::split_command_line(s, words, why)) return {};
    return words;
  }
  // Without quotes, blanks belong to the program's path up to the first blank followed by a dash:
  // /opt/My Tool/edit -n 5 gives /opt/My Tool/edit, -n and 5. A text with no such option is one
  // word, blanks and all.
  const auto opt = s.find(" -");
  if (opt == std::string::npos) return {s};
  words = {strip(s.substr(0, opt))};
  std::vector<std::string> options;
  // Options that cannot be split are left out, and the program is still returned alone.
  if (wkit::split_command_line(s.substr(opt + 1), options, why)) words.insert(words.end(), options.begin(), options.end());
  return words;
}

bool Run_Program(Toolbar_State& T, const std::string& name, int flags, const std::vector<std::string>& arguments,
                 bool console) {
  std::vector<std::string> program = Program_Words(name);
  // A blank setting ends here without a box; a caller that wants to tell the user must check the
  // setting itself.
  if (program.empty()) return false;
  const std::string found = find_program(T, program[0], console);
  if (found.empty()) {
    not_installed(T, program[0], "");
    return false;
  }
  program[0] = found;
  std::vector<std::string> argv;
  if (console) {
    // The prefix words go in front of the program: prefix xterm -e with program prog and argument
    // abc gives xterm, -e, prog, abc. An empty prefix starts the console program directly.
    argv = Program_Words(T.Console_Prefix);
    if (!argv.empty()) {
      // The prefix is looked up as a program that is not a console one, so the PATH is tried
      // before the suite directory.
      const std::string prefix = find_program(T, argv[0], false);
      if (prefix.empty()) {
        not_installed(T, argv[0], " (the console prefix of the settings)");
        return false;
      }
      argv[0] = prefix;
    }
  }
  argv.insert(argv.end(), program.begin(), program.end());
  // Arguments are stripped and blank ones left out, so an empty argument cannot be passed on to
  // hold a position.
  for (const std::string& a : arguments)
    if (!strip(a).empty()) argv.push_back(strip(a));
  return start(T, argv, flags);
}

void Edit_File(Toolbar_State& T, const std::string& path) {
  const std::string file = strip(path);
  // An editor in the settings takes precedence; the kit's own editor window is used only when that
  // setting is blank.
  if (!strip(T.Editor_Program).empty()) {
    std::vector<std::string> argv = Program_Words(T.Editor_Program);
    const std::string found = find_program(T, argv[0], false);
    if (found.empty()) {
      not_installed(T, argv[0], " (the editor of the settings)");
      return;
    }
    argv[0] = found;
    if (!file.empty()) argv.push_back(file);
    std::cout << "Prog_Editor: " << joined(argv) << std::endl;
    start(T, argv, 0);
    return;
  }
  // There is one kit editor window at a time: while it is open a further request is dropped, even
  // for another file. Once it has been closed, window_exists fails and a new window is made.
  if (T.Kit_Editor_Handle > 0 && wkit::window_exists(T.Kit_Editor_Handle)) return;
  T.Kit_Editor_Handle = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu | wkit::WindowOption::Resizable,
                                              wkit::DefaultPosition, wkit::DefaultPosition, 700, 500,
                                              "Zandrovi Suite Editor");
  // A negative handle means that no window was opened, so nothing must be selected or loaded.
  if (T.Kit_Editor_Handle < 0) return;
  wkit::WindowSelect(T.Kit_Editor_Handle);
  if (!file.empty() && !platform::file_exists(file)) Error_Message("File not found: " + file);
  else wkit::WEditFile(file, wkit::EditorOption::None, wkit::EditorFont::Fixed);
  wkit::clear_error();
  // Window 0 is selected again, or later window calls would act on the editor.
  wkit::WindowSelect(0);
}

void Open_Browser(Toolbar_State& T, const std::string& address) {
  // Without a browser in the settings the request ends silently.
  if (strip(T.Browser_Program).empty()) return;
  std::vector<std::string> argv = Program_Words(T.Browser_Program);
  const std::string found = find_program(T, argv[0], false);
  if (found.empty()) {
    not_installed(T, argv[0], " (the browser of the settings)");
    return;
  }
  argv[0] = found;
  argv.push_back(strip(address));
  start(T, argv, 0);
}

bool Open_Document(Toolbar_State& T, const std::string& path) {
  const std::string file = strip(path);
  if (!platform::file_exists(file)) {
    std::cout << "File not found: " << file << std::endl;
    Error_Message("File not found:\n" + file);
    return false;
  }
  // Any platform code other than MACO takes xdg-open.
  const std::string opener = T.Platform == "MACO" ? "open" : "xdg-open";
  if (!platform::program_on_path(opener)) {
    not_installed(T, opener, " (the opener of documents)");
    return false;
  }
  // The wait lasts until the opener itself returns, and start keeps the toolbar's window served
  // meanwhile. True means that the opener was started, not that the document was shown.
  return start(T, {opener, file}, Wait);
}

void Run_Script_Dialog(Toolbar_State& T) {
  if (!wkit::WDialogLoad(Script_Dialog_Id)) return;
  wkit::WDialogShow(wkit::DefaultPosition, wkit::DefaultPosition, wkit::DialogMode::SemiModeless);
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    // A close request counts only for window 0 or after a failed script; one for another window
    // leaves the dialog open.
    if (m.kind == wkit::MessageKind::CloseRequest && (m.window == 0 || wkit::script_failed())) break;
    if (m.kind != wkit::MessageKind::PushButton || m.value2 != Script_Dialog_Id) continue;
    if (m.value1 == 1047) {
      // The working directory shown stays the one programs run in.
      std::string chosen;
      const std::string here = platform::current_directory();
      const bool ok = wkit::WSelectFile("Programs/Scripts files|*.exe;*;*.bat|", wkit::SelectOption::MustExist,
                                        chosen, "Select Script/Program");
      platform::change_directory(here);
      if (ok) {
        // The dialog is selected again before the field is written, since the file selector has
        // been up in between.
        wkit::WDialogSelect(Script_Dialog_Id);
        wkit::WDialogPutString(1046, chosen);
      }
      wkit::WDialogSelect(Script_Dialog_Id);
    } else if (m.value1 == 1) {
      std::string field;
      wkit::WDialogGetString(1046, field);
      field = strip(field);
      // The dialog goes away before the program starts, once its field has been read. This branch
      // then returns instead of breaking, because the code after the loop would unload it a second
      // time.
      wkit::WDialogUnload(Script_Dialog_Id);
      // A chosen file is one program, blanks and all; a typed text its words;
      // no text runs the console prefix alone.
      if (field.empty()) run_prefix_alone(T);
      else if (platform::file_exists(field)) Run_Program(T, field.find('/') == std::string::npos ? "./" + field : field, 0, {}, true);
      else Run_Program(T, field, 0, {}, true);
      return;
    } else if (m.value1 == 2) {
      break;
    }
  }
  wkit::WDialogUnload(Script_Dialog_Id);
}

// ---- Starters on the current code

void Run_Vesta(Toolbar_State& T, bool from_menu) {
  const std::string code = code_of(T), base = base_of(code);
  const bool is_new = code.find("_new") != std::string::npos;
  const bool first = is_new && platform::file_exists(base + ".cif");
  const bool second = is_new ? platform::file_exists(base + ".vesta") : platform::file_exists(code + ".vesta");
  std::string file;
  if (second && first) file = base + ".vesta";
  else if (second) file = code + ".vesta";
  else file = first_existing(code, {".cif", ".pgrid", "1.mcif", "2.mcif", "3.mcif"});
  // After a run a missing file means no start; from the menu the program is opened without one.
  if (file.empty() && !from_menu) return;
  if (strip(T.Vesta_Path).empty()) {
    Error_Message("VESTA is not set: give its program in the Settings (key VESTA of kvzq.set).");
    return;
  }
  start_on(T, T.Vesta_Path, file);
}

void Run_Cardomex(Toolbar_State& T, bool from_menu) {
  // The order is the preference: a .prf file, then the one with _1, and the .dat file last.
  const std::string file = first_existing(code_of(T), {".prf", "_1.prf", ".dat"});
  // From the menu the message does not stop the start: the program still opens, just without a
  // file. Any other call ends quietly.
  if (file.empty() && from_menu) Error_Message("Sorry, good file for Cardomex not found!");
  if (!file.empty() || from_menu) start_on(T, "cardomex", file);
}

void Run_Cardomex_After_Run(Toolbar_State& T) {
  const std::string file = first_existing(code_of(T), {".prf", "_1.prf", ".dat"});
  if (!file.empty()) start_on(T, "cardomex", file);
}

void Run_Cardomex_2006(Toolbar_State& T, bool from_menu) {
  const std::string code = code_of(T);
  std::string file = first_existing(code, {".prf", "_1.prf", ".dat", ".xys", ".xy", "1.prf"});
  // For code abc_new the search goes on to abc.prf, and the next line tries abc_NP01.prf. A code
  // without _new skips this step, as its base is the code itself.
  if (file.empty() && code.find("_new") != std::string::npos) file = first_existing(base_of(code), {".prf"});
  if (file.empty()) file = first_existing(base_of(code), {"_NP01.prf"});
  if (file.empty()) {
    if (!from_menu) return;
    Error_Message("Sorry, good file for Cardomex-2006 not found!");
  }
  start_on(T, "cardomex-2006", file);
}

void Run_Lumidor(Toolbar_State& T, bool from_menu) {
  const std::string file = first_existing(code_of(T), {".ykvx", "1.ykvx", ".tkr"});
  if (!file.empty() || from_menu) start_on(T, "lumidor", file);
}

void Run_Lumidor_After_Run(Toolbar_State& T) { Run_Lumidor(T, false); }

void Run_Tandimor(Toolbar_State& T, bool from_menu) {
  const std::string file = first_existing(code_of(T), {".inp", ".bin"});
  if (!file.empty() || from_menu) start_on(T, "tandimor", file);
}

// Each file is run to its end before the next begins, so the results are there when the viewers of
// Run_After_Main_Program look for them.
void Run_Quendal_After_Run(Toolbar_State& T) {
  const std::string code = code_of(T);
  // A file named after the code alone is the only one run; numbered files beside it are not looked
  // at.
  if (platform::file_exists(code + ".inp")) {
    Run_Program(T, "quendal", Hidden | Wait, {code + ".inp"});
    return;
  }
  for (int n = 1; n <= 9; ++n) {
    const std::string file = code + "_" + std::to_string(n) + ".inp";
    // The first gap ends the series: with abc_1.inp and abc_3.inp only the first is run.
    if (!platform::file_exists(file)) return;
    Run_Program(T, "quendal", Hidden | Wait, {file});
  }
}

// ---- The main program

bool Needs_Data_File(const std::string& code) {
  // Five lines of 20 columns; "!Job" anywhere, its value on the next line.
  const Refinement_Job::Control_File_Head h =
      Refinement_Job::Scan_Control_File_Head(code + ".pcr", Refinement_Job::Head_Probe{5, 20, true});
  // True for several patterns or a job value outside -1 to 1, such as 2 or -2; Run_Main_Program
  // then does not open the data file selector. A control file that cannot be read gives false.
  return h.Read && (h.Multi_Pattern || std::abs(h.Job) > 1);
}

void Run_After_Main_Program(Toolbar_State& T) {
  // This one comes first because it waits for its program; the viewers below are started without
  // waiting and may open what it wrote.
  if (T.Run_After_Quendal) Run_Quendal_After_Run(T);
  if (T.Run_After_Cardomex_2006) Run_Cardomex_2006(T, false);
  if (T.Run_After_Cardomex) Run_Cardomex_After_Run(T);
  if (T.Run_After_Lumidor) Run_Lumidor_After_Run(T);
  if (T.Run_After_Vesta) Run_Vesta(T, false);
}

void Run_Main_Program(Toolbar_State& T) {
  const bool windowed = windowed_build(T.Main_Program);
  const std::string code = code_of(T);
  // Without a control file the program starts bare, the console build in its console.
  if (code.empty() || !platform::file_exists(code + ".pcr")) {
    if (!code.empty()) {
      // The code has no control file in the current directory, so it is forgotten and the display
      // brought into line before the bare start.
      T.Current_Code.clear();
      T.Current_Type.clear();
      Show_Current_File(T);
    }
    Run_Program(T, T.Main_Program, 0, {}, !windowed);
    Update_File_Type_Menu();
    return;
  }
  std::string data;
  // Only the existence of such a file matters here; its name is not passed on, since the code is
  // enough for the main program to be started on it.
  const bool named_data = !first_existing(code, {".dat", ".xys", ".uxd", ".udf", ".csv", ".xrdml", ".int"}).empty();
  if (!named_data && !Needs_Data_File(code)) {
    // The selector offers .xy files too (the main program reads them), and
    // leaves the run in the control file's folder.
    const std::string here = platform::current_directory();
    std::string chosen;
    const bool ok = wkit::WSelectFile("Data files|*.dat; *.xys; *.xy; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|",
                                      wkit::SelectOption::MustExist, chosen, "Select data file");
    // Where the selector ended up must be read before the next line goes back, or a bare chosen
    // name could not be given its folder.
    const std::string there = platform::current_directory();
    platform::change_directory(here);
    // A cancelled selector gives up the whole run; neither the main program nor its followers
    // start.
    if (!ok) return;
    T.Data_File = platform::file_name_part(chosen);
    const bool same_folder = platform::directory_exists(there) && there == here;
    // A file from the current folder is passed by name alone, as abc.dat. One from elsewhere keeps
    // the chosen path if it has a slash, and otherwise gets the folder put in front.
    data = same_folder ? T.Data_File : (holds_separator(chosen) ? chosen : there + "/" + T.Data_File);
  }
  std::vector<std::string> args = Refinement_Job::Main_Program_Arguments(T.Main_Program, code, "");
  // The first element is the program itself, which Run_Program puts in again from its own name
  // argument; left here it would appear twice.
  args.erase(args.begin());
  if (windowed) {
    if (!data.empty()) args.push_back(data);
  } else {
    // The console build gets a name in this place in every case, the code standing in when no file
    // was chosen, so that lprompt stays behind it. The windowed build gets a further argument only
    // for a chosen file.
    args.push_back(data.empty() ? code : data);
    args.push_back("lprompt");
  }
  // The wait is needed because the programs after the run look for the files it writes.
  Run_Program(T, T.Main_Program, Wait, args, !windowed);
  // The result of the run is not looked at: the followers are tried as long as a code is set, and
  // each checks for its own files.
  if (!code_of(T).empty()) Run_After_Main_Program(T);
  Update_File_Type_Menu();
}

}  // namespace Kvzq
